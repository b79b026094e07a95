#include "platform/kernel/DebugOutput.h"

#include "platform/base/Errors.h"
#include "platform/kernel/FileObject.h"
#include "platform/kernel/RuntimeDir.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace afx::platform {

namespace {

constexpr std::int64_t kRenewNs = 100'000'000;
constexpr int kMonitorPatienceMs = 500;

std::int64_t coarseNow() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool debuggerAttached() {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    const char* p = std::strstr(buf, "TracerPid:");
    return p && std::atol(p + 10) != 0;
}

struct Stream {
    // Read on every message without a lock; renewed by one thread at a time.
    std::atomic<bool> monitor{false};
    std::atomic<bool> debugger{false};
    std::atomic<int> listenerCount{0};
    std::atomic<std::int64_t> renewAt{0};

    std::mutex renewMutex; // one renewal at a time
    std::mutex sendMutex;  // the socket and the writes: one message at a time
    int socket = -1;
    bool monitorPatient = true;
    std::string socketPath;
    dev_t socketDev = 0;
    ino_t socketIno = 0;

    std::mutex listenerMutex;
    std::vector<std::pair<int, DebugOutputListener>> listeners;
    int nextListener = 1;
};

Stream& stream() {
    static Stream s;
    return s;
}

void dropSocket(Stream& s) {
    if (s.socket >= 0)
        ::close(s.socket);
    s.socket = -1;
    s.socketPath.clear();
    s.monitor.store(false, std::memory_order_release);
}

// Connects to the monitor's socket if one of ours is there; keeps a connection that still
// leads to the same socket file. Runs with sendMutex held.
void renewMonitor(Stream& s) {
    auto path = debugMonitorPath();
    struct stat st;
    if (!path || ::lstat(path->c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        st.st_uid != ::geteuid() || path->size() >= sizeof(sockaddr_un::sun_path)) {
        dropSocket(s);
        return;
    }
    if (s.socket >= 0 && s.socketPath == *path && s.socketDev == st.st_dev &&
        s.socketIno == st.st_ino)
        return;
    dropSocket(s);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path->c_str(), path->size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return;
    }
    s.socket = fd;
    s.monitorPatient = true;
    s.socketPath = *path;
    s.socketDev = st.st_dev;
    s.socketIno = st.st_ino;
    s.monitor.store(true, std::memory_order_release);
}

void renew(Stream& s, std::int64_t now) {
    std::unique_lock renewing(s.renewMutex, std::try_to_lock);
    if (!renewing.owns_lock())
        return; // another thread is at it; this message goes by what is known
    s.debugger.store(debuggerAttached(), std::memory_order_release);
    {
        std::lock_guard lock(s.sendMutex);
        renewMonitor(s);
    }
    s.renewAt.store(now + kRenewNs, std::memory_order_release);
}

// Sends one datagram; a full queue is waited for a while, a vanished monitor looked for once.
void sendToMonitor(Stream& s, const char* text, std::size_t length) {
    for (int attempt = 0; attempt < 2 && s.socket >= 0; ++attempt) {
        ssize_t n = ::send(s.socket, text, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            s.monitorPatient = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            // A monitor that stopped reading (suspended, say) is waited for once; until it
            // takes a message again, what does not fit its queue is dropped rather than
            // slowing the program down.
            pollfd p{s.socket, POLLOUT, 0};
            if (s.monitorPatient && ::poll(&p, 1, kMonitorPatienceMs) > 0)
                continue;
            s.monitorPatient = false;
            return;
        }
        // The monitor went away or was replaced: a new one gets this message.
        dropSocket(s);
        renewMonitor(s);
    }
}

} // namespace

std::optional<std::string> debugMonitorPath() {
    auto dir = runtimeDirectory("debug");
    if (!dir)
        return std::nullopt;
    return *dir + "/monitor";
}

int addDebugOutputListener(DebugOutputListener listener) {
    Stream& s = stream();
    std::lock_guard lock(s.listenerMutex);
    int id = s.nextListener++;
    s.listeners.emplace_back(id, std::move(listener));
    s.listenerCount.store(int(s.listeners.size()), std::memory_order_release);
    return id;
}

void removeDebugOutputListener(int id) {
    Stream& s = stream();
    std::lock_guard lock(s.listenerMutex);
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
    s.listenerCount.store(int(s.listeners.size()), std::memory_order_release);
}

} // namespace afx::platform

using namespace afx::platform;

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString)
        return;
    Stream& s = stream();
    std::int64_t now = coarseNow();
    const int savedErrno = errno;
    const DWORD savedError = GetLastError();
    if (now >= s.renewAt.load(std::memory_order_acquire))
        renew(s, now);

    const bool monitor = s.monitor.load(std::memory_order_acquire);
    const bool debugger = s.debugger.load(std::memory_order_acquire);
    if (monitor || debugger) {
        std::size_t length = std::strlen(lpOutputString);
        std::lock_guard lock(s.sendMutex);
        if (monitor)
            sendToMonitor(s, lpOutputString, length);
        for (std::size_t done = 0; debugger && done < length;) {
            // A debugger's stream that was closed must not take the program with it.
            ssize_t n = writeWithoutSigpipe(STDERR_FILENO, lpOutputString + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
    }
    if (s.listenerCount.load(std::memory_order_acquire) > 0) {
        std::lock_guard lock(s.listenerMutex);
        for (const auto& [id, listener] : s.listeners)
            listener(lpOutputString);
    }
    errno = savedErrno;
    SetLastError(savedError);
}
