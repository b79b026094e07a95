// The kernel object behind a file, device or standard-stream handle: a Linux file descriptor.
#pragma once

#include "platform/kernel/KernelObject.h"

namespace afx::platform {

class FileObject : public KernelObject {
public:
    // Takes the descriptor; it is closed with the object when `owned`, and left open otherwise
    // (the standard streams 0, 1 and 2 belong to the process, not to a handle).
    FileObject(int fd, DWORD access, bool owned) : fd_(fd), access_(access), owned_(owned) {}
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return fd_; }
    DWORD access() const { return access_; }
    bool owned() const { return owned_; }

private:
    int fd_;
    DWORD access_;
    bool owned_;
};

} // namespace afx::platform
