// The kernel object behind a file, device or standard-stream handle: a Linux file descriptor.
#pragma once

#include "platform/kernel/KernelObject.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <sys/types.h>

namespace afx::platform {

// How long a read or a write on the handle may take, in the terms of COMMTIMEOUTS (all zero: no
// limit, the call waits for the device).
struct TransferTimeouts {
    DWORD readInterval = 0;
    DWORD readMultiplier = 0;
    DWORD readConstant = 0;
    DWORD writeMultiplier = 0;
    DWORD writeConstant = 0;
};

class FileObject : public KernelObject {
public:
    // Takes the descriptor; it is closed with the object when `owned`, and left open otherwise
    // (the standard streams 0, 1 and 2 belong to the process, not to a handle).
    FileObject(int fd, DWORD access, bool owned);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return fd_; }
    DWORD access() const { return access_; }
    bool owned() const { return owned_; }

    // Whether a write may meet a reader that has gone (a pipe, a FIFO, a socket), which would
    // raise SIGPIPE. Asked of the descriptor each time for the standard streams, which the
    // program may redirect.
    bool mayBreakPipe() const;

    // Time limits; setting any makes the descriptor non-blocking (only an owned one: the
    // standard streams' descriptions are shared with the rest of the program).
    bool setTimeouts(const TransferTimeouts& timeouts);
    TransferTimeouts timeouts() const;
    bool hasTimeouts() const { return hasTimeouts_.load(std::memory_order_acquire); }

    // A terminal opened by path becomes a serial line (binary transfer) when the program first
    // treats it as one; this says whether that has happened.
    std::atomic<bool> serialLine{false};

private:
    int fd_;
    DWORD access_;
    bool owned_;
    bool pipeLike_ = false;
    // Read on every transfer without a lock; a change races only with transfers already under
    // way, which keep the limits they started with or take the new ones.
    std::atomic<bool> hasTimeouts_{false};
    std::mutex setMutex_;
    std::atomic<DWORD> readInterval_{0}, readMultiplier_{0}, readConstant_{0};
    std::atomic<DWORD> writeMultiplier_{0}, writeConstant_{0};
};

// write(2) that never raises SIGPIPE: a write to a pipe or socket whose reader has gone fails
// with EPIPE and the process lives. A SIGPIPE that was already pending stays pending.
ssize_t writeWithoutSigpipe(int fd, const void* data, std::size_t size);

} // namespace afx::platform
