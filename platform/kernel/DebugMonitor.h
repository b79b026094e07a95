// The receiving end of the debug-output stream: binds the monitor socket in the runtime
// directory and hands out what processes of the same user send to it. Every datagram carries
// its sender's credentials (SCM_CREDENTIALS, filled in by the kernel); one from another user
// is dropped unread. One monitor listens at a time; the socket is removed when it goes.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace afx::platform {

class DebugMonitor {
public:
    struct Message {
        pid_t pid = 0;
        std::string text;
    };

    // Starts listening. Null, with the last error set, when the runtime directory cannot be
    // had or another monitor already listens (ERROR_ALREADY_EXISTS).
    static std::unique_ptr<DebugMonitor> open();

    ~DebugMonitor();
    DebugMonitor(const DebugMonitor&) = delete;
    DebugMonitor& operator=(const DebugMonitor&) = delete;

    // Waits up to timeoutMs (-1: no limit) for the next message of the same user. False on
    // timeout or when the wait was interrupted.
    bool receive(Message& message, int timeoutMs);

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // One line for a terminal: the text without its trailing line end, every other byte that
    // is not printable ASCII shown as an escape, so no sender can move the cursor or fake a
    // line.
    static std::string printable(const std::string& text);

private:
    DebugMonitor(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace afx::platform
