#include "platform/kernel/Thread.h"

#include "platform/kernel/NoParkRegion.h"
#include "platform/kernel/Process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <linux/futex.h>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace afx::platform {

namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(LONG_PTR(-2));

int suspendSignal() {
    return SIGRTMIN + 6;
}
int resumeSignal() {
    return SIGRTMIN + 7;
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Raw futex calls: the suspend handler must wake its suspender with nothing but a system call.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::chrono::nanoseconds timeout) {
    timespec relative{};
    relative.tv_sec = time_t(timeout.count() / 1000000000);
    relative.tv_nsec = long(timeout.count() % 1000000000);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
              &relative, nullptr, 0);
}

// How long SuspendThread waits for its target to stop.
constexpr std::chrono::milliseconds kSuspendTimeout{2000};

void futexWakeAll(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX,
              nullptr, nullptr, 0);
}

class ThreadObject : public KernelObject {
public:
    DWORD wait(DWORD milliseconds) override {
        std::unique_lock lock(mutex_);
        auto ended = [this] { return ended_; };
        if (milliseconds == INFINITE)
            changed_.wait(lock, ended);
        else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ended))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    // Runs on the thread itself as it ends, before it stops existing for the kernel: from here
    // on no signal is sent to it and its thread id is not used again.
    void finish() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, suspendSignal());
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            exitCode_ = pendingExitCode_;
            // A suspender that signalled before the signal was blocked waits for a handler that
            // will never run; counting this as a handler entry releases it. Under the lock, so
            // a suspender either sees the thread ended or sees this change after its snapshot.
            handlerEntries_.fetch_add(1);
        }
        futexWakeAll(handlerEntries_);
        changed_.notify_all();
    }

    // Shared with the signal handler, so atomics only.
    std::atomic<DWORD> suspendCount_{0};
    std::atomic<std::uint32_t> handlerEntries_{0};

    // Guards the rest; held whenever the thread is signalled or its id is used, so both refer
    // to a thread that has not passed finish().
    std::mutex mutex_;
    std::condition_variable changed_;
    pthread_t pthread_{};
    pid_t tid_ = 0;
    bool ready_ = false;   // pthread_ and tid_ are published
    bool running_ = false; // past the CREATE_SUSPENDED gate
    bool ended_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
    // The level last set, and the nice value it gave: where two levels clamp to one nice value
    // (a process started with a nice value of its own), the one set is the one read back.
    int priority_ = THREAD_PRIORITY_NORMAL;
    int priorityNice_ = INT_MIN;

    // Touched only by the thread itself.
    LPTHREAD_START_ROUTINE start_ = nullptr;
    LPVOID parameter_ = nullptr;
    DWORD pendingExitCode_ = 0;
};

// What the signal handler finds: initial-exec, so reading it is a plain load with no lazy TLS
// allocation behind it.
thread_local ThreadObject* t_current __attribute__((tls_model("initial-exec"))) = nullptr;

// Keeps the thread's own object alive while the thread runs. Threads the platform did not start
// are adopted on first use and end their object when their thread-local storage goes.
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    bool adopted = false;
    ~CurrentThread() {
        if (object && adopted) {
            object->finish();
            t_current = nullptr;
        }
    }
};
thread_local CurrentThread t_self;

// How deep the thread is in regions where it is not parked, and whether a suspension waits for
// the outermost to end. Read and written by the thread and its own signal handler only.
thread_local int t_noParkDepth __attribute__((tls_model("initial-exec"))) = 0;
thread_local bool t_parkDeferred __attribute__((tls_model("initial-exec"))) = false;

// Waits, with the suspend signal blocked, for the count to come back to 0. Each time it goes to
// sleep with the count above 0 it counts an entry, which is what releases a suspender: also
// when a resume and a new suspension both came while it slept, so that it never stays parked
// for a suspension that was not told. The resume signal must be blocked on entry, so that one
// sent between the check and sigsuspend stays pending and ends the wait at once.
void parkWhileSuspended(ThreadObject& self, sigset_t waitMask) {
    sigaddset(&waitMask, suspendSignal());
    sigdelset(&waitMask, resumeSignal());
    while (self.suspendCount_.load() > 0) {
        self.handlerEntries_.fetch_add(1);
        futexWakeAll(self.handlerEntries_);
        sigsuspend(&waitMask);
    }
}

// A signal that finds the count at 0 (its suspension was taken back, or resumed) does nothing.
extern "C" void onSuspendSignal(int) {
    int savedErrno = errno;
    ThreadObject* self = t_current;
    if (self && self->suspendCount_.load() > 0) {
        if (t_noParkDepth > 0) {
            t_parkDeferred = true;
        } else {
            sigset_t mask; // both signals are blocked while the handler runs
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            parkWhileSuspended(*self, mask);
        }
    }
    errno = savedErrno;
}

extern "C" void onResumeSignal(int) {}

void installSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, suspendSignal());
        sigaddset(&action.sa_mask, resumeSignal());
        action.sa_flags = SA_RESTART;
        action.sa_handler = onSuspendSignal;
        sigaction(suspendSignal(), &action, nullptr);
        action.sa_handler = onResumeSignal;
        sigaction(resumeSignal(), &action, nullptr);
    });
}

std::shared_ptr<ThreadObject> currentThreadObject() {
    if (!t_self.object) {
        installSignalHandlers();
        auto object = std::make_shared<ThreadObject>();
        object->pthread_ = pthread_self();
        object->tid_ = pid_t(GetCurrentThreadId());
        object->ready_ = true;
        object->running_ = true;
        t_self.object = object;
        t_self.adopted = true;
        t_current = object.get();
    }
    return t_self.object;
}

std::shared_ptr<KernelObject> resolvePseudoHandle(HANDLE handle) {
    if (handle == kCurrentThread)
        return currentThreadObject();
    return nullptr;
}

[[maybe_unused]] const bool g_resolverInstalled =
    (setPseudoHandleResolver(&resolvePseudoHandle), true);

std::shared_ptr<ThreadObject> findThread(HANDLE handle) {
    return findKernelObjectAs<ThreadObject>(handle);
}

// A thread object's lock, held in a region where its own thread is not parked.
class ThreadObjectLock {
public:
    explicit ThreadObjectLock(ThreadObject& object) : lock_(object.mutex_) {}
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

private:
    NoParkRegion region_; // made before the lock and ended after it
    std::unique_lock<std::mutex> lock_;
};

// Suspends the calling thread in place until its count is back to 0.
void parkCurrentThread(ThreadObject& self) {
    sigset_t resume, previous;
    sigemptyset(&resume);
    sigaddset(&resume, resumeSignal());
    pthread_sigmask(SIG_BLOCK, &resume, &previous);
    sigset_t waitMask = previous;
    sigdelset(&waitMask, resumeSignal());
    while (self.suspendCount_.load() > 0)
        sigsuspend(&waitMask);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

extern "C" void* threadEntry(void* start) {
    auto* handoff = static_cast<std::shared_ptr<ThreadObject>*>(start);
    std::shared_ptr<ThreadObject> object = std::move(*handoff);
    delete handoff;
    t_self.object = object;
    t_current = object.get();
    {
        std::unique_lock lock(object->mutex_);
        object->pthread_ = pthread_self();
        object->tid_ = pid_t(GetCurrentThreadId());
        object->ready_ = true;
        object->changed_.notify_all();
        object->changed_.wait(lock, [&] { return object->running_; });
    }
    // Also runs when ExitThread unwinds the thread.
    struct Finisher {
        ThreadObject& object;
        ~Finisher() {
            object.finish();
            t_current = nullptr;
        }
    } finisher{*object};
    object->pendingExitCode_ = object->start_(object->parameter_);
    return nullptr;
}

// The nice value of the process when the platform was loaded; levels count from it.
const int g_baseNice = [] {
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    return nice == -1 && errno != 0 ? 0 : nice;
}();

struct PriorityLevel {
    int level;
    int niceOffset;
};

// Nearest to normal first, so that a nice value two levels clamp to reads as the milder one.
constexpr PriorityLevel kLevels[] = {
    {THREAD_PRIORITY_NORMAL, 0},          {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_ABOVE_NORMAL, -5},   {THREAD_PRIORITY_LOWEST, 10},
    {THREAD_PRIORITY_HIGHEST, -10},       {THREAD_PRIORITY_IDLE, 19},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};

int niceForOffset(int offset) {
    return std::clamp(g_baseNice + offset, -20, 19);
}

const PriorityLevel* findLevel(int level) {
    for (const auto& l : kLevels)
        if (l.level == level)
            return &l;
    return nullptr;
}

int levelForNice(int nice) {
    const PriorityLevel* best = &kLevels[0];
    for (const auto& l : kLevels) {
        if (niceForOffset(l.niceOffset) == nice)
            return l.level;
        if (std::abs(niceForOffset(l.niceOffset) - nice) <
            std::abs(niceForOffset(best->niceOffset) - nice))
            best = &l;
    }
    return best->level;
}

} // namespace

NoParkRegion::NoParkRegion() noexcept {
    ++t_noParkDepth;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

NoParkRegion::~NoParkRegion() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (--t_noParkDepth != 0)
        return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!t_parkDeferred)
        return;
    t_parkDeferred = false;
    ThreadObject* self = t_current;
    if (!self)
        return;
    // As the handler would have: both signals blocked while the count is looked at.
    sigset_t both, previous;
    sigemptyset(&both);
    sigaddset(&both, suspendSignal());
    sigaddset(&both, resumeSignal());
    pthread_sigmask(SIG_BLOCK, &both, &previous);
    if (self->suspendCount_.load() > 0)
        parkWhileSuspended(*self, previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace afx::platform

using namespace afx::platform;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress ||
        (dwCreationFlags & ~DWORD(CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    installSignalHandlers();
    std::shared_ptr<ThreadObject> object;
    std::shared_ptr<ThreadObject>* handoff = nullptr;
    try {
        object = std::make_shared<ThreadObject>();
        handoff = new std::shared_ptr<ThreadObject>(object);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    object->start_ = lpStartAddress;
    object->parameter_ = lpParameter;
    if (dwCreationFlags & CREATE_SUSPENDED)
        object->suspendCount_.store(1);
    else
        object->running_ = true;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = 0;
    if (dwStackSize != 0) {
        const auto page = SIZE_T(::sysconf(_SC_PAGESIZE));
        SIZE_T size = std::max<SIZE_T>(dwStackSize, PTHREAD_STACK_MIN);
        size = (size + page - 1) / page * page;
        rc = pthread_attr_setstacksize(&attr, size);
    }
    pthread_t thread;
    if (rc == 0)
        rc = pthread_create(&thread, &attr, threadEntry, handoff);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete handoff;
        SetLastError(rc == EAGAIN ? DWORD(ERROR_NOT_ENOUGH_MEMORY) : win32ErrorFromErrno(rc));
        return nullptr;
    }
    {
        std::unique_lock lock(object->mutex_);
        object->changed_.wait(lock, [&] { return object->ready_; });
        if (lpThreadId)
            *lpThreadId = DWORD(object->tid_);
    }
    return insertKernelObject(object);
}

void WINAPI ExitThread(DWORD dwExitCode) {
    currentThreadObject()->pendingExitCode_ = dwExitCode;
    // Unwinds the thread, so its entry's clean-up and thread-local destructors record the code.
    pthread_exit(nullptr);
}

HANDLE WINAPI GetCurrentThread() {
    setPseudoHandleResolver(&resolvePseudoHandle);
    return kCurrentThread;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto object = findThread(hThread);
    if (!object)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadObjectLock lock(*object);
    *lpExitCode = object->ended_ ? object->exitCode_ : DWORD(STILL_ACTIVE);
    return TRUE;
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
    auto object = findThread(hThread);
    if (!object)
        return DWORD(-1);
    ThreadObjectLock lock(*object);
    if (object->ended_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return DWORD(-1);
    }
    DWORD previous = object->suspendCount_.load();
    if (previous >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(ERROR_SIGNAL_REFCOUNT_EXCEEDED);
        return DWORD(-1);
    }
    // Taken before the count goes up: the thread counts entries only while its count is above
    // 0, so one counted after this is the thread parked for this suspension.
    const std::uint32_t seen = object->handlerEntries_.load();
    object->suspendCount_.store(previous + 1);
    if (previous != 0 || !object->running_)
        return previous;
    if (object.get() == t_current) {
        lock.unlock();
        parkCurrentThread(*object);
        return previous;
    }
    pthread_kill(object->pthread_, suspendSignal());
    lock.unlock();
    // Not under the lock: the target may itself be waiting for it, and must reach the handler.
    const auto deadline = std::chrono::steady_clock::now() + kSuspendTimeout;
    for (;;) {
        if (object->handlerEntries_.load() != seen)
            return previous;
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero())
            break;
        futexWait(object->handlerEntries_, seen, left);
    }
    // The target has the signal blocked, or is never scheduled: take the suspension back. The
    // count goes down before the second look, so a handler that enters after that look finds
    // it already down; one that entered in between may have parked and is woken.
    lock.lock();
    if (object->handlerEntries_.load() != seen)
        return previous;
    DWORD count = object->suspendCount_.load();
    if (count > 0)
        object->suspendCount_.store(count - 1);
    if (object->handlerEntries_.load() != seen && object->suspendCount_.load() == 0 &&
        !object->ended_)
        pthread_kill(object->pthread_, resumeSignal());
    SetLastError(ERROR_TIMEOUT);
    return DWORD(-1);
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto object = findThread(hThread);
    if (!object)
        return DWORD(-1);
    ThreadObjectLock lock(*object);
    if (object->ended_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return DWORD(-1);
    }
    DWORD previous = object->suspendCount_.load();
    if (previous == 0)
        return 0;
    object->suspendCount_.store(previous - 1);
    if (previous == 1) {
        if (!object->running_) {
            object->running_ = true;
            object->changed_.notify_all();
        } else {
            pthread_kill(object->pthread_, resumeSignal());
        }
    }
    return previous;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
    auto object = findThread(hThread);
    if (!object)
        return THREAD_PRIORITY_ERROR_RETURN;
    ThreadObjectLock lock(*object);
    if (object->ended_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(object->tid_));
    if (nice == -1 && errno != 0) {
        setLastErrorFromErrno();
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return nice == object->priorityNice_ ? object->priority_ : levelForNice(nice);
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
    auto object = findThread(hThread);
    if (!object)
        return FALSE;
    const PriorityLevel* level = findLevel(nPriority);
    if (!level) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadObjectLock lock(*object);
    if (object->ended_) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const int nice = niceForOffset(level->niceOffset);
    if (::setpriority(PRIO_PROCESS, id_t(object->tid_), nice) != 0) {
        SetLastError(errno == EACCES || errno == EPERM ? DWORD(ERROR_PRIVILEGE_NOT_HELD)
                                                       : win32ErrorFromErrno(errno));
        return FALSE;
    }
    object->priority_ = level->level;
    object->priorityNice_ = nice;
    return TRUE;
}

DWORD WINAPI GetThreadId(HANDLE Thread) {
    auto object = findThread(Thread);
    if (!object)
        return 0;
    ThreadObjectLock lock(*object);
    return DWORD(object->tid_);
}
