#include "platform/backend/DesktopChannel.h"

#include "platform/base/Errors.h"
#include "platform/kernel/RuntimeDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace afx::platform {

namespace {

constexpr std::uint32_t kRequestMagic = 0x41465852; // "AFXR"
constexpr std::uint32_t kReplyMagic = 0x41465841;   // "AFXA"

struct RequestWire {
    std::uint32_t magic;
    std::uint32_t op;
    std::uint64_t window;
    std::int64_t arg;
};

struct ReplyWire {
    std::uint32_t magic;
    std::int32_t result;
    std::uint32_t lastError;
    std::uint32_t state;
    std::uint64_t value;
};

bool knownOp(std::uint32_t op) {
    return op >= std::uint32_t(DesktopOp::Query) && op <= std::uint32_t(DesktopOp::SetForeground);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::string socketName(const DesktopProcess& p) {
    return DesktopDirectory::processStem(p) + ".sock";
}

// Socket addresses hold about a hundred bytes; a deeper runtime directory is reached through
// this process's descriptor of it instead. `dirFd` must stay open while the address is used.
bool makeAddress(const std::string& dir, int dirFd, const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string path = dir + "/" + name;
    if (path.size() >= sizeof addr.sun_path)
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof addr.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : int(left.count());
}

// Waits until fd is readable or hung up, or the deadline passes (false).
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

bool peerCredentials(int fd, ucred& cred) {
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
}

} // namespace

bool DesktopChannel::acceptsPeer(const ucred& credentials) {
    return credentials.pid > 0 && credentials.uid == ::geteuid();
}

struct DesktopChannel::Service {
    Handler handler;
    pid_t owner = ::getpid();
    std::string directory;
    std::string path;
    Fd listenFd;
    Fd stopFd;
    std::thread thread;

    void serveOne(int fd) {
        ucred cred{};
        if (!peerCredentials(fd, cred) || !acceptsPeer(cred))
            return;
        auto deadline = Clock::now() + kReceiveTimeout;
        if (!waitFor(fd, POLLIN, deadline))
            return;
        RequestWire in{};
        ssize_t n = ::recv(fd, &in, sizeof in, MSG_DONTWAIT | MSG_TRUNC);
        if (n != ssize_t(sizeof in) || in.magic != kRequestMagic || !knownOp(in.op))
            return;
        DesktopReply reply = handler(DesktopRequest{DesktopOp(in.op), in.window, in.arg});
        ReplyWire out{kReplyMagic, reply.result, reply.lastError, reply.state, reply.value};
        ::send(fd, &out, sizeof out, MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    void run() {
        for (;;) {
            pollfd p[2] = {{listenFd.get(), POLLIN, 0}, {stopFd.get(), POLLIN, 0}};
            int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (p[1].revents & POLLIN))
                return;
            if (p[0].revents & POLLIN) {
                Fd conn(::accept4(listenFd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (conn.get() >= 0)
                    serveOne(conn.get());
            }
        }
    }
};

DesktopChannel::DesktopChannel(Handler handler) {
    auto dir = runtimeDirectory("desktop");
    if (!dir)
        return;
    Fd dirFd(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        setLastErrorFromErrno();
        return;
    }
    auto service = std::make_unique<Service>();
    service->handler = std::move(handler);
    const std::string name = socketName(DesktopDirectory::self());
    service->directory = *dir;
    service->path = *dir + "/" + name;
    sockaddr_un addr;
    if (!makeAddress(*dir, dirFd.get(), name, addr))
        return;
    service->listenFd.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    service->stopFd.reset(::eventfd(0, EFD_CLOEXEC));
    if (service->listenFd.get() < 0 || service->stopFd.get() < 0) {
        setLastErrorFromErrno();
        return;
    }
    // A socket left by an earlier process that had this pid and start time cannot exist (the
    // pair names one process), so whatever is there is our own leftover.
    ::unlinkat(dirFd.get(), name.c_str(), 0);
    if (::bind(service->listenFd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(service->listenFd.get(), 16) != 0) {
        setLastErrorFromErrno();
        ::unlinkat(dirFd.get(), name.c_str(), 0);
        return;
    }
    service->thread = std::thread([s = service.get()] { s->run(); });
    service_ = std::move(service);
}

DesktopChannel::~DesktopChannel() {
    if (!service_)
        return;
    if (service_->owner != ::getpid()) {
        // A forked child has the object but neither the thread nor the right to stop the
        // parent's service (the stop descriptor is shared): it lets the copy go unused.
        (void)service_.release();
        return;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(service_->stopFd.get(), &one, sizeof one);
    service_->thread.join();
    ::unlink(service_->path.c_str());
}

bool DesktopChannel::listening() const {
    return service_ != nullptr && service_->owner == ::getpid();
}

std::string DesktopChannel::directory() const {
    return service_ ? service_->directory : "";
}

std::optional<DesktopReply> DesktopChannel::send(const DesktopProcess& peer,
                                                 const DesktopRequest& request,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    if (!DesktopDirectory::isAlive(peer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    }
    auto dir = runtimeDirectory("desktop");
    if (!dir)
        return std::nullopt;
    Fd dirFd(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        setLastErrorFromErrno();
        return std::nullopt;
    }
    sockaddr_un addr;
    if (!makeAddress(*dir, dirFd.get(), socketName(peer), addr))
        return std::nullopt;
    Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        setLastErrorFromErrno();
        return std::nullopt;
    }
    // A full backlog answers EAGAIN at once on a non-blocking Unix socket: try again until the
    // deadline rather than wait on the peer's mercy.
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && remainingMs(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : win32ErrorFromErrno(errno));
        return std::nullopt;
    }
    ucred cred{};
    if (!peerCredentials(fd.get(), cred) || !acceptsPeer(cred) || cred.pid != peer.pid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return exchange(fd.get(), request,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

std::optional<DesktopReply> DesktopChannel::exchange(int socket, const DesktopRequest& request,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    RequestWire out{kRequestMagic, std::uint32_t(request.op), request.window, request.arg};
    if (::send(socket, &out, sizeof out, MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(sizeof out)) {
        SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : win32ErrorFromErrno(errno));
        return std::nullopt;
    }
    if (!waitFor(socket, POLLIN, deadline)) {
        SetLastError(ERROR_TIMEOUT);
        return std::nullopt;
    }
    ReplyWire in{};
    ssize_t n = ::recv(socket, &in, sizeof in, MSG_DONTWAIT | MSG_TRUNC);
    if (n != ssize_t(sizeof in) || in.magic != kReplyMagic) {
        // The peer closed without answering: it refused us or went away.
        SetLastError(n <= 0 ? ERROR_ACCESS_DENIED : ERROR_INVALID_DATA);
        return std::nullopt;
    }
    return DesktopReply{in.result, in.lastError, in.state, in.value};
}

} // namespace afx::platform
