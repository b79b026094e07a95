/*
 * Receives debug messages from processes of the same user over a Unix datagram socket. open()
 * binds the socket at the path debugMonitorPath() gives, clearing away a dead monitor's socket if
 * needed; receive() then returns one message at a time with its sender's process id, and
 * printable() turns the text into a single line. The destructor removes the socket file only if it
 * is still the one this monitor made.
 */
#include "platform/kernel/DebugMonitor.h"

#include "platform/base/Errors.h"
#include "platform/kernel/DebugOutput.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace afx::platform {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    // The terminating NUL must fit too, so a path as long as sun_path is already refused.
    if (path.size() >= sizeof addr.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Whether a monitor answers at the path; a socket nobody answers is left over from a monitor
// that died and may go.
bool someoneListens(const sockaddr_un& addr) {
    int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Connecting a datagram socket sends nothing; it succeeds only when a socket is bound at that
    // path, and a leftover file refuses it.
    bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    return answered;
}

} // namespace

std::unique_ptr<DebugMonitor> DebugMonitor::open() {
    auto path = debugMonitorPath();
    if (!path)
        return nullptr;
    sockaddr_un addr;
    if (!fillAddress(*path, addr))
        return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setLastErrorFromErrno();
        return nullptr;
    }
    int on = 1;
    // Asks the kernel to attach the sender's credentials. It is set before bind, so no message can
    // arrive without them being requested.
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        setLastErrorFromErrno();
        ::close(fd);
        return nullptr;
    }
    // The first attempt may meet a leftover socket and unlink it; the second then binds to the
    // free path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            ::chmod(path->c_str(), 0600);
            auto monitor = std::unique_ptr<DebugMonitor>(new DebugMonitor(fd, *path));
            struct stat st;
            if (::lstat(path->c_str(), &st) == 0) {
                // Device and inode identify this very file, which the path alone cannot do once
                // another monitor has replaced it.
                monitor->dev_ = st.st_dev;
                monitor->ino_ = st.st_ino;
            }
            return monitor;
        }
        if (errno != EADDRINUSE)
            break;
        struct stat st;
        // The file type check keeps anything that is not a socket from being deleted. EEXIST is
        // set by hand so that the error reported below describes this case.
        if (someoneListens(addr) || ::lstat(path->c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            break;
        }
        ::unlink(path->c_str());
    }
    setLastErrorFromErrno();
    ::close(fd);
    return nullptr;
}

DebugMonitor::~DebugMonitor() {
    // Only our own socket goes: a monitor started after this one replaced it keeps its own.
    struct stat there;
    if (::lstat(path_.c_str(), &there) == 0 && there.st_dev == dev_ && there.st_ino == ino_)
        ::unlink(path_.c_str());
    ::close(fd_);
}

// False covers both a timeout and an error; a negative timeoutMs waits without limit.
bool DebugMonitor::receive(Message& message, int timeoutMs) {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready <= 0)
            return false;
        // A datagram's size is known before it is read, so no message is ever cut.
        char probe;
        // MSG_TRUNC returns the full length despite the one-byte buffer, and MSG_PEEK leaves the
        // message queued: 300 waiting bytes give 300 here and are read below.
        ssize_t peeked = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (peeked < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        std::string text(std::size_t(peeked), '\0');
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec iov{text.data(), text.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        const ucred* cred = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
                cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        }
        // The kernel vouches for these credentials, so the user id can be compared with our own; a
        // message without them is skipped as well.
        if (!cred || cred->uid != ::geteuid())
            continue; // not ours to show
        text.resize(std::size_t(n));
        message.pid = cred->pid;
        message.text = std::move(text);
        return true;
    }
}

// Drops trailing line breaks and escapes the rest to plain ASCII. A tab between two letters,
// followed by CR LF, becomes a\x09b; backslashes are doubled so that real ones differ from
// escapes.
std::string DebugMonitor::printable(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            // The high four bits give the first digit and the low four the second: 0xE9 becomes
            // e9.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else
            out += char(c);
    }
    return out;
}

} // namespace afx::platform
