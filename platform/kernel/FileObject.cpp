/*
 * Holds a descriptor with its access rights and time limits, and closes it on destruction only
 * when it is owned. Setters of the limits take turns under setMutex_, while readers load them
 * without a lock, and the descriptor's blocking mode changes along with them. The write helper
 * turns a broken pipe into a plain EPIPE for the calling thread.
 */
#include "platform/kernel/FileObject.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::platform {

namespace {

bool isPipeLike(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

} // namespace

FileObject::FileObject(int fd, DWORD access, bool owned)
    : fd_(fd), access_(access), owned_(owned), pipeLike_(owned && isPipeLike(fd)) {}

FileObject::~FileObject() {
    if (owned_ && fd_ >= 0)
        ::close(fd_); // also drops the sharing records, which live on this open
}

bool FileObject::mayBreakPipe() const {
    return owned_ ? pipeLike_ : isPipeLike(fd_);
}

bool FileObject::setTimeouts(const TransferTimeouts& timeouts) {
    if (!owned_)
        return false;
    const bool any = timeouts.readInterval || timeouts.readMultiplier || timeouts.readConstant ||
                     timeouts.writeMultiplier || timeouts.writeConstant;
    std::lock_guard lock(setMutex_);
    int flags = ::fcntl(fd_, F_GETFL);
    // The mode changes before the limits are stored, so a failed fcntl leaves the old limits in
    // force. With all five at zero O_NONBLOCK is cleared and transfers block again.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, any ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0)
        return false;
    readInterval_.store(timeouts.readInterval, std::memory_order_relaxed);
    readMultiplier_.store(timeouts.readMultiplier, std::memory_order_relaxed);
    readConstant_.store(timeouts.readConstant, std::memory_order_relaxed);
    writeMultiplier_.store(timeouts.writeMultiplier, std::memory_order_relaxed);
    writeConstant_.store(timeouts.writeConstant, std::memory_order_relaxed);
    // Stored last, with release order: a thread whose acquire load in hasTimeouts() sees this
    // value also sees the limits stored above.
    hasTimeouts_.store(any, std::memory_order_release);
    return true;
}

TransferTimeouts FileObject::timeouts() const {
    return {readInterval_.load(std::memory_order_relaxed),
            readMultiplier_.load(std::memory_order_relaxed),
            readConstant_.load(std::memory_order_relaxed),
            writeMultiplier_.load(std::memory_order_relaxed),
            writeConstant_.load(std::memory_order_relaxed)};
}

ssize_t writeWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipe, old, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigemptyset(&pending);
    ::sigpending(&pending);
    // Pending SIGPIPEs do not queue up, so one that was already waiting would be lost if the wait
    // below consumed it.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    ssize_t n = ::write(fd, data, size);
    const int err = errno;
    if (n < 0 && err == EPIPE && !alreadyPending) {
        // The signal this write raised is waiting for the thread: take it before unblocking.
        const timespec now{};
        while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // sigtimedwait may overwrite errno, while the caller needs the error of the write itself.
    errno = err;
    return n;
}

} // namespace afx::platform
