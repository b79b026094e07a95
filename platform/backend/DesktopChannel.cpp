#include "platform/backend/DesktopChannel.h"

#include "platform/base/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    return op >= std::uint32_t(DesktopOp::Query) && op <= std::uint32_t(DesktopOp::Session);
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
    void release() { fd_ = -1; }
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

struct Job {
    int fd;
    DesktopRequest request;
};

bool peerCredentials(int fd, ucred& cred) {
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
}

} // namespace

bool DesktopChannel::acceptsPeer(const ucred& credentials) {
    return credentials.pid > 0 && credentials.uid == ::geteuid();
}

// The service: one thread receives (accepts, checks each peer, waits for its request, each
// connection against a deadline of its own), and a few workers carry requests out, so neither a
// silent peer nor a slow handler holds up anybody else's request.
struct DesktopChannel::Service {
    Handler handler;
    SessionHandler sessions;
    pid_t owner = DesktopDirectory::self().pid;
    std::string directory;
    std::string path;
    Fd listenFd;
    Fd stopFd;
    std::thread receiver;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    std::size_t idleWorkers = 0;
    bool stopping = false;

    // The receiver's own: connections that have not sent their request yet, and what it polls.
    struct Pending {
        int fd;
        Clock::time_point deadline;
    };
    std::vector<Pending> pending;
    std::vector<pollfd> polled;

    Service* nextInherited = nullptr; // in a forked child, the copies it keeps

    ~Service() {
        for (Job& job : jobs)
            ::close(job.fd);
    }

    void receive() {
        for (;;) {
            // A full table stops accepting: further peers wait in the backlog, and senders give
            // up at their own deadline rather than crowd out the ones already connected.
            const bool accepting = pending.size() < kMaxPendingConnections;
            polled.clear();
            polled.push_back({stopFd.get(), POLLIN, 0});
            polled.push_back({accepting ? listenFd.get() : -1, POLLIN, 0});
            auto next = Clock::time_point::max();
            for (const Pending& p : pending) {
                polled.push_back({p.fd, POLLIN, 0});
                next = std::min(next, p.deadline);
            }
            int n = ::poll(polled.data(), nfds_t(polled.size()),
                           next == Clock::time_point::max() ? -1 : remainingMs(next));
            if (n < 0 && errno != EINTR)
                break;
            if (n > 0 && (polled[0].revents & POLLIN))
                break;
            const auto now = Clock::now();
            // Walked backwards so that removing an entry keeps the rest in step with `polled`.
            for (std::size_t i = pending.size(); i-- > 0;) {
                const bool ready = n > 0 && polled[i + 2].revents != 0;
                if (ready)
                    takeRequest(pending[i].fd);
                else if (now < pending[i].deadline)
                    continue;
                else
                    ::close(pending[i].fd);
                pending.erase(pending.begin() + std::ptrdiff_t(i));
            }
            if (n > 0 && (polled[1].revents & POLLIN))
                acceptAll(now + kReceiveTimeout);
        }
        for (const Pending& p : pending)
            ::close(p.fd);
        pending.clear();
    }

    void acceptAll(Clock::time_point deadline) {
        while (pending.size() < kMaxPendingConnections) {
            int fd = ::accept4(listenFd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // EAGAIN: nobody else waiting; anything else: tried again on the next poll
            }
            ucred cred{};
            if (!peerCredentials(fd, cred) || !acceptsPeer(cred)) {
                ::close(fd);
                continue;
            }
            pending.push_back({fd, deadline});
        }
    }

    // Reads the request a peer sent and queues it for a worker; takes the descriptor over.
    void takeRequest(int fd) {
        RequestWire in{};
        ssize_t n = ::recv(fd, &in, sizeof in, MSG_DONTWAIT | MSG_TRUNC);
        if (n != ssize_t(sizeof in) || in.magic != kRequestMagic || !knownOp(in.op)) {
            ::close(fd);
            return;
        }
        std::lock_guard lock(mutex);
        jobs.push_back({fd, DesktopRequest{DesktopOp(in.op), in.window, in.arg}});
        if (jobs.size() > idleWorkers && workers.size() < kMaxWorkers)
            workers.emplace_back([this] { work(); });
        wake.notify_one();
    }

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idleWorkers;
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            --idleWorkers;
            if (stopping)
                return;
            Job job = jobs.front();
            jobs.pop_front();
            lock.unlock();
            serve(job);
            lock.lock();
        }
    }

    void serve(const Job& job) {
        // A sender that gave up while the request waited for a worker has closed its end:
        // what it no longer waits for is not done behind its back.
        pollfd p{job.fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) != 0) {
            ::close(job.fd);
            return;
        }
        DesktopReply reply;
        if (job.request.op == DesktopOp::Session)
            reply = sessions ? DesktopReply{TRUE, 0, 0, 0}
                             : DesktopReply{FALSE, DWORD(ERROR_NOT_SUPPORTED), 0, 0};
        else
            reply = handler(job.request);
        ReplyWire out{kReplyMagic, reply.result, reply.lastError, reply.state, reply.value};
        const bool sent =
            ::send(job.fd, &out, sizeof out, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(sizeof out);
        if (sent && job.request.op == DesktopOp::Session && sessions)
            sessions(job.fd); // the session handler owns the connection from here
        else
            ::close(job.fd);
    }

    void stop() {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd.get(), &one, sizeof one);
        receiver.join();
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }
};

DesktopChannel::DesktopChannel(Handler handler, SessionHandler sessions) {
    auto area = DesktopDirectory::area();
    if (!area)
        return;
    const std::string* dir = &area->path;
    const int dirFd = area->fd;
    auto service = std::make_unique<Service>();
    service->handler = std::move(handler);
    service->sessions = std::move(sessions);
    const std::string name = socketName(DesktopDirectory::self());
    service->directory = *dir;
    service->path = *dir + "/" + name;
    sockaddr_un addr;
    if (!makeAddress(*dir, dirFd, name, addr))
        return;
    service->listenFd.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    service->stopFd.reset(::eventfd(0, EFD_CLOEXEC));
    if (service->listenFd.get() < 0 || service->stopFd.get() < 0) {
        setLastErrorFromErrno();
        return;
    }
    // A socket left by an earlier process that had this pid and start time cannot exist (the
    // pair names one process), so whatever is there is our own leftover.
    ::unlinkat(dirFd, name.c_str(), 0);
    if (::bind(service->listenFd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(service->listenFd.get(), 16) != 0) {
        setLastErrorFromErrno();
        ::unlinkat(dirFd, name.c_str(), 0);
        return;
    }
    service->receiver = std::thread([s = service.get()] { s->receive(); });
    service_ = std::move(service);
}

DesktopChannel::~DesktopChannel() {
    if (!service_)
        return;
    if (service_->owner != DesktopDirectory::self().pid) {
        // A forked child has the object but neither its threads nor the right to stop the
        // parent's service (the stop descriptor is shared): it keeps the copy, unused, for as
        // long as it runs (its threads cannot be joined, so it cannot be destroyed).
        static std::atomic<Service*> inherited{nullptr};
        Service* kept = service_.release();
        kept->nextInherited = inherited.load();
        while (!inherited.compare_exchange_weak(kept->nextInherited, kept)) {
        }
        return;
    }
    service_->stop();
    ::unlink(service_->path.c_str());
}

bool DesktopChannel::listening() const {
    return service_ != nullptr && service_->owner == DesktopDirectory::self().pid;
}

std::string DesktopChannel::directory() const {
    return service_ ? service_->directory : "";
}

namespace {

// A socket connected to a live process's channel and checked to be that process, of this user;
// -1 with the last error set otherwise.
int connectTo(const DesktopProcess& peer, Clock::time_point deadline) {
    if (!DesktopDirectory::isAlive(peer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto area = DesktopDirectory::area();
    if (!area)
        return -1;
    sockaddr_un addr;
    if (!makeAddress(area->path, area->fd, socketName(peer), addr))
        return -1;
    Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        setLastErrorFromErrno();
        return -1;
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
        return -1;
    }
    ucred cred{};
    if (!peerCredentials(fd.get(), cred) || !DesktopChannel::acceptsPeer(cred) ||
        cred.pid != peer.pid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    int connected = fd.get();
    fd.release();
    return connected;
}

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

} // namespace

std::optional<DesktopReply> DesktopChannel::send(const DesktopProcess& peer,
                                                 const DesktopRequest& request,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Fd fd(connectTo(peer, deadline));
    if (fd.get() < 0)
        return std::nullopt;
    return exchange(fd.get(), request, leftUntil(deadline));
}

int DesktopChannel::openSession(const DesktopProcess& peer, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Fd fd(connectTo(peer, deadline));
    if (fd.get() < 0)
        return -1;
    auto reply = exchange(fd.get(), DesktopRequest{DesktopOp::Session, 0, 0}, leftUntil(deadline));
    if (!reply)
        return -1;
    if (!reply->result) {
        SetLastError(reply->lastError);
        return -1;
    }
    int session = fd.get();
    fd.release();
    return session;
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
