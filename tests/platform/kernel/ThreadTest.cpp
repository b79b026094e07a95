/*
 * Drives the platform's Win32 thread calls on real threads: creation, exit codes, suspension,
 * priorities and bad handles. In a typical test CreateThread starts a small function with a
 * pointer to atomics on the test's stack, the test steers and watches the thread through them,
 * waits for its handle to be signalled, then checks the result and closes the handle. The wait
 * must come before those atomics go out of scope, because the thread still uses them. Two
 * scenarios run in a child process, one because a suspend could hang and one because it gives up
 * privileges for good; the child's exit code tells which step failed.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Limit for waits that are expected to succeed. They return as soon as the thread ends, so the
// length costs time only when a thread is stuck.
constexpr DWORD kWaitMs = 10000;

class KernelThread : public afx::test::PlatformTest {};

// Shared by a test and returnSevenWhenOpen. While entered is 0 the function has not begun, and
// setting open lets it return.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
};

DWORD WINAPI returnSevenWhenOpen(LPVOID p) {
    auto* gate = static_cast<Gate*>(p);
    gate->entered.fetch_add(1);
    afx::test::waitUntil([&] { return gate->open.load(); });
    return 7;
}

TEST_F(KernelThread, ExitCodeIsStillActiveUntilTheFunctionReturnsThenStaysReadable) {
    Gate gate;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(h), id);

    DWORD code = 0;
    // There is no race here: the thread cannot return before the gate opens, so it counts as
    // active whether or not it has been scheduled yet.
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(h, 20), DWORD(WAIT_TIMEOUT));

    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    // Closing the first handle neither ends the thread nor loses its result. The duplicate refers
    // to the same thread object and is enough to wait on and to read the 7 from.
    ASSERT_TRUE(CloseHandle(h));
    gate.open = true;
    ASSERT_EQ(WaitForSingleObject(dup, kWaitMs), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(dup, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(dup, 0), DWORD(WAIT_OBJECT_0)) << "stays signalled";
    EXPECT_FALSE(GetExitCodeThread(dup, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(CloseHandle(dup));
}

// Leaves a mark when its scope is left, which shows that a stack was unwound.
struct Unwound {
    std::atomic<bool>* flag;
    ~Unwound() { flag->store(true); }
};

// The guard lives in the frame that calls ExitThread, so the flag is set only if ExitThread
// unwinds the stack instead of ending the thread on the spot. Control does not come back from the
// call, and 42 becomes the exit code.
DWORD WINAPI exitEarly(LPVOID p) {
    Unwound guard{static_cast<std::atomic<bool>*>(p)};
    ExitThread(42);
}

TEST_F(KernelThread, ExitThreadEndsTheThreadWithItsCodeAfterUnwinding) {
    std::atomic<bool> unwound{false};
    HANDLE h = CreateThread(nullptr, 0, exitEarly, &unwound, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    // Read after the wait has succeeded, so the unwinding must be complete by the time the handle
    // is signalled.
    EXPECT_TRUE(unwound.load());
    CloseHandle(h);
}

// Sends the thread's real stack size back as its exit code, in KiB: 1052672 bytes become 1028. If
// the attributes cannot be read the answer is 0, which fails the caller's lower bound.
DWORD WINAPI reportStackSize(LPVOID) {
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return DWORD(size / 1024);
}

TEST_F(KernelThread, StackSizeIsHonouredAndRoundedUpToTheMinimum) {
    // A request of 1 byte is raised to the minimum, 1 MiB + 1 byte must give at least one more
    // 4096-byte page (1048577 becomes 1052672), and 8 MiB is already a whole number of pages.
    struct Case {
        SIZE_T requested;
        SIZE_T atLeast;
    } cases[] = {
        {1, SIZE_T(PTHREAD_STACK_MIN)},
        {1024 * 1024 + 1, 1024 * 1024 + 4096},
        {8 * 1024 * 1024, 8 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        HANDLE h = CreateThread(nullptr, c.requested, reportStackSize, nullptr, 0, nullptr);
        ASSERT_NE(h, nullptr) << c.requested;
        ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
        DWORD kib = 0;
        GetExitCodeThread(h, &kib);
        EXPECT_GE(SIZE_T(kib) * 1024, c.atLeast) << c.requested;
        // Sanitizer runtimes raise small stacks; a large request is taken as it is.
        if (c.requested > 1024 * 1024) {
            // Leaves 64 KiB of slack above the expected size. For the 8 MiB request the result
            // must be at least 8388608 and below 8454144 bytes.
            EXPECT_LT(SIZE_T(kib) * 1024, c.atLeast + 64 * 1024) << c.requested;
        }
        CloseHandle(h);
    }
}

TEST_F(KernelThread, CreateThreadRefusesWhatItCannotRun) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    Gate gate;
    // The function and its argument are good here, so only the creation flag can be the reason for
    // the refusal.
    EXPECT_EQ(CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, 0x80000000u, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(gate.entered.load(), 0);
}

TEST_F(KernelThread, StartedSuspendedRunsNothingUntilTheCountReachesZero) {
    Gate gate;
    // Opened in advance, so that the suspend count is the only thing holding the thread back.
    gate.open = true;
    HANDLE h = CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    // Both calls answer with the count from before the call. Creation leaves it at 1, so this
    // suspend answers 1 and makes it 2, the next resume answers 2 and makes it 1, and the last
    // resume answers 1 and makes it 0, which lets the function start.
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(ResumeThread(h), 2u);
    // Gives a thread released too early the time to show itself in entered.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(gate.entered.load(), 0);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(ResumeThread(h), 1u);
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(gate.entered.load(), 1);
    EXPECT_EQ(ResumeThread(h), DWORD(-1)) << "the thread has ended";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

TEST_F(KernelThread, SuspendCountStopsAtTheMaximum) {
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    // Creation was the first suspension, so the call in round i finds the count at i. The last
    // round answers MAXIMUM_SUSPEND_COUNT - 1 and leaves the count at the maximum, and the call
    // after the loop is the first one too many.
    for (DWORD i = 1; i < MAXIMUM_SUSPEND_COUNT; ++i)
        ASSERT_EQ(SuspendThread(h), i);
    EXPECT_EQ(SuspendThread(h), DWORD(-1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SIGNAL_REFCOUNT_EXCEEDED));
    // The refused call must not have changed the count: the first resume still answers the
    // maximum, and the last answers 1 and releases the thread.
    for (DWORD i = MAXIMUM_SUSPEND_COUNT; i > 0; --i)
        ASSERT_EQ(ResumeThread(h), i);
    EXPECT_EQ(ResumeThread(h), 0u) << "a running thread is not resumed further";
    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    CloseHandle(h);
}

// The count is a heartbeat: it grows while the thread runs and stands still while it is suspended.
struct Counter {
    std::atomic<long> count{0};
    std::atomic<bool> stop{false};
};

// The race detector's runtime holds a signal sent to a running thread back until that thread
// enters a call it knows may block, and under load it has held one back for seconds:
// suspensions of a busy thread time out there that a plain build never sees time out. The
// tests that suspend a busy thread over and over are left to the other builds; the other
// suspension tests still run under it.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHERE_SIGNALS_ARE_HELD_BACK()                                                         \
    GTEST_SKIP() << "signal delivery to a running thread is deferred by the race detector"
#else
// An expression that does nothing, so the macro takes a semicolon in either build. GTEST_SKIP
// returns from the function it stands in, so the macro belongs directly in a test body.
#define SKIP_WHERE_SIGNALS_ARE_HELD_BACK() static_cast<void>(0)
#endif

// The sleep keeps the thread from spinning, and it means that 100 steps take at least 5 ms.
DWORD WINAPI countUntilStopped(LPVOID p) {
    auto* c = static_cast<Counter*>(p);
    while (!c->stop.load()) {
        c->count.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return 0;
}

TEST_F(KernelThread, SuspendStopsARunningThreadAndResumeLetsItGoOn) {
    SKIP_WHERE_SIGNALS_ARE_HELD_BACK();
    Counter counter;
    HANDLE h = CreateThread(nullptr, 0, countUntilStopped, &counter, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Makes sure that the suspensions below meet a thread in the middle of its loop and not one
    // that is still starting.
    ASSERT_TRUE(afx::test::waitUntil([&] { return counter.count.load() > 100; }));

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(SuspendThread(h), 0u);
        EXPECT_EQ(SuspendThread(h), 1u);
        // Relies on the thread having stopped by the time SuspendThread returns. If the call only
        // asked it to stop, one late increment would break the comparisons below.
        long frozen = counter.count.load();
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(counter.count.load(), frozen) << "the count moved while suspended";
        EXPECT_EQ(ResumeThread(h), 2u);
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(counter.count.load(), frozen) << "still suspended once";
        EXPECT_EQ(ResumeThread(h), 1u);
        EXPECT_TRUE(afx::test::waitUntil([&] { return counter.count.load() > frozen + 100; }));
    }
    // Set after the last resume has brought the count to 0. A suspended thread could not see the
    // flag, and the wait would run out.
    counter.stop = true;
    EXPECT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(SuspendThread(h), DWORD(-1)) << "the thread has ended";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

// The handshake with blockSuspendSignal: the thread sets blocked once its mask is in place, the
// main thread sets unblock to have the mask lifted, and counter then shows whether the thread is
// running.
struct Blocker {
    std::atomic<bool> blocked{false};
    std::atomic<bool> unblock{false};
    Counter counter;
};

// Keeps the suspend signal (SIGRTMIN+6, which the platform reserves) blocked until told, then
// counts like any other thread.
DWORD WINAPI blockSuspendSignal(LPVOID p) {
    auto* b = static_cast<Blocker*>(p);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGRTMIN + 6);
    // Changes the mask of the calling thread alone. The flag is set afterwards, so whoever sees
    // blocked as true knows that the signal can no longer get through.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    b->blocked = true;
    // The generous limit keeps the signal blocked while the main thread's SuspendThread runs into
    // its own timeout.
    afx::test::waitUntil([&] { return b->unblock.load(); }, 30s);
    // A signal left pending by the failed suspension is delivered here, before the counting
    // starts.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return countUntilStopped(&b->counter);
}

// In a child, so that a suspend that never returns fails the test instead of hanging it.
AFX_CHILD_MAIN(suspendABlockedThread) {
    // The parent sees only the exit status, so each step has its own code from 10 to 17, and 0
    // means that all of them held.
    Blocker b;
    HANDLE h = CreateThread(nullptr, 0, blockSuspendSignal, &b, 0, nullptr);
    if (!h || !afx::test::waitUntil([&] { return b.blocked.load(); }))
        return 10;
    // The thread cannot answer the signal, so the call has to give up by itself with
    // ERROR_TIMEOUT.
    if (SuspendThread(h) != DWORD(-1) || GetLastError() != ERROR_TIMEOUT)
        return 11;
    if (ResumeThread(h) != 0)
        return 12; // the failed suspension was not taken back
    // The signal still pending when the thread unblocks it must not stop the thread.
    b.unblock = true;
    if (!afx::test::waitUntil([&] { return b.counter.count.load() > 100; }))
        return 13;
    // And the thread can be suspended as usual now.
    if (SuspendThread(h) != 0)
        return 14;
    long frozen = b.counter.count.load();
    std::this_thread::sleep_for(30ms);
    if (b.counter.count.load() != frozen)
        return 15;
    if (ResumeThread(h) != 1 ||
        !afx::test::waitUntil([&] { return b.counter.count.load() > frozen + 100; }))
        return 16;
    b.counter.stop = true;
    if (WaitForSingleObject(h, kWaitMs) != WAIT_OBJECT_0)
        return 17;
    CloseHandle(h);
    return 0;
}

TEST_F(KernelThread, SuspendingAThreadThatBlocksTheSignalFailsInBoundedTime) {
    afx::test::ChildProcess child("suspendABlockedThread");
    EXPECT_EQ(child.wait(30s), 0);
}

struct SelfSuspend {
    std::atomic<bool> resumed{false};
};

// SuspendThread returns here only once another thread has resumed this one. Its answer, the count
// before the call, is 0 and becomes the exit code.
DWORD WINAPI suspendMyself(LPVOID p) {
    DWORD previous = SuspendThread(GetCurrentThread());
    static_cast<SelfSuspend*>(p)->resumed = true;
    return previous;
}

TEST_F(KernelThread, AThreadCanSuspendItself) {
    SelfSuspend state;
    HANDLE h = CreateThread(nullptr, 0, suspendMyself, &state, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // ResumeThread answers 0 until the thread has suspended itself.
    DWORD previous = 0;
    // The resume may come before the thread has suspended itself, and then changes nothing, so it
    // is repeated. The assignment keeps the first answer other than 0, which is from the call that
    // released the thread.
    ASSERT_TRUE(afx::test::waitUntil([&] { return (previous = ResumeThread(h)) != 0; }));
    EXPECT_EQ(previous, 1u);
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(state.resumed.load());
    // Starts at a value other than the expected 0, so that a failed query cannot pass for the
    // right answer.
    DWORD code = 99;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
}

// Asks the platform about itself and opens and closes handles to itself, over and over, until
// told to stop: most of its time is spent holding the locks of its own thread object and of
// the handle table.
DWORD WINAPI queryMyselfUntilStopped(LPVOID p) {
    auto* stop = static_cast<std::atomic<bool>*>(p);
    // The pseudo handle stands for whichever thread uses it and needs no closing. Each duplicate
    // made from it is a real handle and is closed at once, or the table would grow with every
    // pass.
    HANDLE self = GetCurrentThread();
    while (!stop->load()) {
        DWORD code = 0;
        GetExitCodeThread(self, &code);
        GetThreadPriority(self);
        SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
        GetThreadId(self);
        for (int k = 0; k < 10; ++k) {
            HANDLE copy = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), self, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS))
                CloseHandle(copy);
        }
    }
    return 0;
}

// A thread suspended while it asks the platform about itself must not keep anything that
// ResumeThread needs, and a suspension that follows a resume at once must be seen: each
// suspension and resume comes back, and the thread runs on to its end.
TEST_F(KernelThread, ResumingAThreadSuspendedWhileItAsksAboutItselfComesBack) {
    SKIP_WHERE_SIGNALS_ARE_HELD_BACK();
    std::atomic<bool> stop{false};
    HANDLE h = CreateThread(nullptr, 0, queryMyselfUntilStopped, &stop, 0, nullptr);
    ASSERT_NE(h, nullptr);
    std::atomic<int> resumed{0};
    std::atomic<bool> done{false};
    // The suspensions run on a thread of their own so that the test thread stays free to keep
    // time. If one of the calls never returns, the wait below still ends after 20 s.
    std::thread driver([&] {
        for (int i = 0; i < 1000; ++i) {
            // A failed suspension has nothing to resume. Skipping it leaves resumed short of 1000,
            // which the check at the end reports.
            if (SuspendThread(h) == DWORD(-1))
                continue;
            std::this_thread::sleep_for(100us);
            // The next round suspends again without a pause, which produces the suspension right
            // after a resume that this test is about.
            ResumeThread(h);
            resumed.fetch_add(1);
        }
        done = true;
    });
    const bool finished = afx::test::waitUntil([&] { return done.load(); }, 20s);
    stop = true;
    if (!finished) {
        // Still stuck: report, and leave the process rather than hang it.
        ADD_FAILURE() << "a suspension or resume never came back; " << resumed.load()
                      << " of 1000 did";
        driver.detach();
        return;
    }
    driver.join();
    EXPECT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(resumed.load(), 1000) << "every suspension took";
    CloseHandle(h);
}

DWORD WINAPI endAtOnce(LPVOID) {
    return 3;
}

TEST_F(KernelThread, SuspendingAThreadAsItEndsNeitherHangsNorLies) {
    // Many short-lived threads let the suspension land at different moments: before the function
    // runs, while it runs, or after it has ended.
    for (int i = 0; i < 300; ++i) {
        HANDLE h = CreateThread(nullptr, 0, endAtOnce, nullptr, 0, nullptr);
        ASSERT_NE(h, nullptr);
        // Two outcomes are right: the thread has already ended and the call says so with
        // ERROR_ACCESS_DENIED, or the suspension took and the earlier count was 0.
        DWORD suspended = SuspendThread(h);
        if (suspended == DWORD(-1)) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        } else {
            EXPECT_EQ(suspended, 0u);
            // Answers 1 when it takes that suspension back. A failure is accepted too, for a
            // thread that has ended in the meantime. Either way the thread must then finish with
            // its code of 3.
            DWORD resumed = ResumeThread(h);
            EXPECT_TRUE(resumed == 1u || resumed == DWORD(-1)) << resumed;
        }
        ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
        DWORD code = 0;
        GetExitCodeThread(h, &code);
        EXPECT_EQ(code, 3u);
        CloseHandle(h);
    }
}

TEST_F(KernelThread, BadHandlesGetTheWin32Failures) {
    HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1234)};
    for (HANDLE h : bad) {
        // Clears what an earlier call left behind, so that the first check sees an error set by
        // this SuspendThread.
        SetLastError(0);
        EXPECT_EQ(SuspendThread(h), DWORD(-1));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(ResumeThread(h), DWORD(-1));
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
        EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_NORMAL));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        DWORD code;
        EXPECT_FALSE(GetExitCodeThread(h, &code));
        EXPECT_EQ(GetThreadId(h), 0u);
        EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_FAILED));
    }
}

TEST_F(KernelThread, TheCurrentThreadNamesItselfThroughThePseudoHandle) {
    HANDLE self = nullptr;
    // Turns the pseudo handle, whose meaning depends on the caller, into a real handle to this
    // thread, which has to be closed.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                                0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(self, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // Zero timeout, because the thread is asking about itself: its handle cannot be signalled
    // while it is running this line.
    EXPECT_EQ(WaitForSingleObject(self, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_NE(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ERROR_RETURN);
    CloseHandle(self);
}

// Linux keeps a nice value for each thread, so PRIO_PROCESS with a thread id reads that thread's
// own. As -1 is both a valid nice value and the failure result, errno is cleared first to tell the
// two apart.
int niceOf(DWORD tid) {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(tid));
}

TEST_F(KernelThread, PriorityLevelsAreTheThreadsNiceValue) {
    // New threads inherit the nice value of the thread that creates them, so the expected values
    // are counted from the process's own and not from 0.
    const int base = niceOf(DWORD(::getpid()));
    // The offset is added to the base and held within -20 to 19. With a base of 5,
    // THREAD_PRIORITY_LOWEST gives 15, and THREAD_PRIORITY_IDLE would give 24 and ends at 19.
    struct Case {
        int level;
        int niceOffset;
    } cases[] = {
        {THREAD_PRIORITY_IDLE, 19},           {THREAD_PRIORITY_LOWEST, 10},
        {THREAD_PRIORITY_BELOW_NORMAL, 5},    {THREAD_PRIORITY_NORMAL, 0},
        {THREAD_PRIORITY_ABOVE_NORMAL, -5},   {THREAD_PRIORITY_HIGHEST, -10},
        {THREAD_PRIORITY_TIME_CRITICAL, -20},
    };
    for (const auto& c : cases) {
        Gate gate;
        DWORD tid = 0;
        HANDLE h = CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, CREATE_SUSPENDED, &tid);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
        if (SetThreadPriority(h, c.level)) {
            EXPECT_EQ(GetThreadPriority(h), c.level);
            EXPECT_EQ(niceOf(tid), std::clamp(base + c.niceOffset, -20, 19)) << c.level;
        } else {
            // Only a raise may be refused, and only for want of the right.
            EXPECT_LT(c.niceOffset, 0) << c.level;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
            // A refused change must leave the reported level as it was.
            EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
        }
        EXPECT_EQ(gate.entered.load(), 0) << "set while suspended";
        gate.open = true;
        ResumeThread(h);
        EXPECT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN) << "the thread has ended";
        CloseHandle(h);
    }
    // 3 lies between THREAD_PRIORITY_HIGHEST (2) and THREAD_PRIORITY_TIME_CRITICAL (15) and is no
    // level of its own; it is refused and not rounded to a neighbour.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Gives up every capability and any allowance to raise a nice value, then shows that lowering
// a thread's priority works and raising it again is refused.
AFX_CHILD_MAIN(priorityWithoutPrivilege) {
    // The hard limit goes to 0 along with the soft one, so no allowance is left to raise a
    // priority with.
    rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NICE, &none) != 0)
        return 10;
    // Process id 0 means the calling thread, the same one that calls SetThreadPriority below.
    // Version 3 of the interface spreads the capability sets over two data elements, and zeros in
    // both give up everything.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0)
        return 11;
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, returnSevenWhenOpen, &gate, CREATE_SUSPENDED, nullptr);
    if (!h)
        return 12;
    // Lowering needs no right, so this must work even now. It also gives the refused raise below a
    // level to start from.
    if (!SetThreadPriority(h, THREAD_PRIORITY_LOWEST) ||
        GetThreadPriority(h) != THREAD_PRIORITY_LOWEST)
        return 13;
    if (SetThreadPriority(h, THREAD_PRIORITY_ABOVE_NORMAL))
        return 14;
    DWORD error = GetLastError();
    if (error != ERROR_PRIVILEGE_NOT_HELD && error != ERROR_ACCESS_DENIED)
        return 15;
    // The refusal must not disturb the level that was set before it.
    if (GetThreadPriority(h) != THREAD_PRIORITY_LOWEST)
        return 16;
    gate.open = true;
    ResumeThread(h);
    if (WaitForSingleObject(h, kWaitMs) != WAIT_OBJECT_0)
        return 17;
    CloseHandle(h);
    return 0;
}

// Needs a child process because the dropped limit and capabilities cannot be regained, and later
// tests in this process would run without them.
TEST_F(KernelThread, ARaiseTheProcessMayNotMakeIsRefused) {
    afx::test::ChildProcess child("priorityWithoutPrivilege");
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
