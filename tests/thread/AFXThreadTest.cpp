/*
 * Runs AFXThread through starting, suspending, copying, failed allocation and deletion, and checks
 * who owns what afterwards. The fixture records the live counts of thread objects, implementations
 * and start records before a test and expects the same counts at its end. Worker functions report
 * through atomics in the test's own frame, so a test must see its threads finish before it
 * returns. An object that deletes itself may vanish as soon as its thread runs; tests therefore
 * start it suspended, or hold the function back, while they take a handle or platform pointer from
 * it. Replaced allocation functions let one test fail a chosen part by its size.
 */
#include "thread/AFXThread.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"
#include "thread/Win32Thread.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>
#include <vector>

// Allocation failure on demand: the next allocation of exactly the armed size on this thread
// fails, so a test can make one particular part of a thread object fail to allocate.
namespace {
// Zero means disarmed. Being thread-local, an armed size cannot make an allocation on a worker
// thread fail.
thread_local std::size_t t_failSize = 0;

bool failsNow(std::size_t size) {
    if (t_failSize == 0 || size != t_failSize)
        return false;
    // Disarms before failing, so one arming costs one allocation: with 64 armed, a request for 32
    // passes, the first for 64 fails and the next for 64 succeeds. The zero left here also tells
    // the test that the failure took place.
    t_failSize = 0;
    return true;
}
} // namespace

void* operator new(std::size_t size) {
    if (failsNow(size))
        throw std::bad_alloc();
    // malloc may answer null for zero bytes, which would look like exhaustion, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The nothrow form must report the armed failure as null; an exception leaving a noexcept function
// would end the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return failsNow(size) ? nullptr : std::malloc(size ? size : 1);
}
// Forwards to the scalar form, so an armed size catches array allocations as well.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// Replaced together with the new operators: their memory comes from malloc, so it has to go back
// through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace std::chrono_literals;
using afx::ThreadPart;

constexpr DWORD kWaitMs = 10000;

class AFXThreadTest : public afx::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The part's numeric value is the index into atStart_, here and in live(), so a further
        // part needs both this bound and the array enlarged.
        for (int p = 0; p < 3; ++p)
            atStart_[p] = afx::liveThreadParts(ThreadPart(p));
    }
    void TearDown() override {
        // Runs after the test body has returned, so AFXThread objects local to the body are
        // already destroyed and count as gone.
        EXPECT_TRUE(nothingLeftBehind())
            << "thread objects " << live(ThreadPart::Thread) << ", implementations "
            << live(ThreadPart::Implementation) << ", records " << live(ThreadPart::StartInfo);
        PlatformTest::TearDown();
    }

    // Relative to the start of the test, so parts that were alive before it do not matter; a
    // negative result would mean more releases than creations.
    long live(ThreadPart part) const { return afx::liveThreadParts(part) - atStart_[int(part)]; }
    bool nothingLeftBehind() const {
        return live(ThreadPart::Thread) == 0 && live(ThreadPart::Implementation) == 0 &&
               live(ThreadPart::StartInfo) == 0;
    }

    // Null when the object has no implementation, since dynamic_cast passes null through, or when
    // it is not a Win32Thread. The pointer has to be fetched while t still exists.
    static CWinThread* platformThread(AFXThread* t) {
        auto* impl = dynamic_cast<Win32Thread*>(t->m_pImpl);
        return impl ? impl->m_pThread : nullptr;
    }

    // A handle of our own to the thread, good after the thread object has gone.
    static HANDLE duplicateHandle(AFXThread* t) {
        HANDLE h = nullptr;
        // Needs a thread that CreateThread has already made, because the platform object is
        // dereferenced unchecked. The caller closes the duplicate, otherwise the kernel handle
        // count checked by the base fixture stays one too high.
        DuplicateHandle(GetCurrentProcess(), platformThread(t)->m_hThread, GetCurrentProcess(), &h,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
        return h;
    }

private:
    long atStart_[3] = {};
};

// Shared by the test and its workers, hence the atomics. stop begins as true, so countUntilStopped
// returns at once unless a test clears it first.
struct Work {
    std::atomic<int> calls{0};
    std::atomic<long> count{0};
    std::atomic<bool> stop{true};
};

UINT returnSeven(void* p) {
    static_cast<Work*>(p)->calls.fetch_add(1);
    return 7;
}

UINT countUntilStopped(void* p) {
    auto* work = static_cast<Work*>(p);
    work->calls.fetch_add(1);
    while (!work->stop.load()) {
        work->count.fetch_add(1);
        std::this_thread::sleep_for(50us);
    }
    return 0;
}

TEST_F(AFXThreadTest, AFunctionsResultIsTheExitCodeAndTheObjectDeletesItself) {
    for (int autoDelete : {TRUE, FALSE}) {
        SCOPED_TRACE(autoDelete);
        Work work;
        auto* t = new AFXThread(returnSeven, &work, autoDelete);
        // Suspended, so that t cannot run and delete itself before the handle is duplicated.
        ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED, 0, nullptr, 0));
        HANDLE h = duplicateHandle(t);
        ASSERT_NE(h, nullptr);
        // Without automatic deletion the platform object is the creator's to delete.
        CWinThread* kept = autoDelete ? nullptr : platformThread(t);
        EXPECT_EQ(live(ThreadPart::Thread), 1);
        // ResumeThread answers the suspend count from before the call, 1 for a thread created
        // suspended. From here on t must not be touched: it deletes itself with either setting.
        EXPECT_EQ(t->ResumeThread(), 1u);
        ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(code, 7u);
        EXPECT_EQ(work.calls.load(), 1);
        // Checked without polling: the library's parts must already be released by the time the
        // thread's handle is signalled.
        EXPECT_TRUE(nothingLeftBehind());
        CloseHandle(h);
        delete kept;
    }
}

UINT returnEight(LPVOID) {
    return 8;
}

TEST_F(AFXThreadTest, WithAutomaticDeletionOffThePlatformObjectAndHandleStayWithTheCreator) {
    const std::size_t handles = afx::platform::liveHandleCount(afx::platform::HandleKind::Kernel);
    // The classic pattern, through the library's thread object and through the framework's own
    // entry: keep the object, wait on its handle, read the exit code, then delete it.
    Work work;
    auto* t = new AFXThread(returnSeven, &work, FALSE);
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED, 0, nullptr, 0));
    CWinThread* kept = platformThread(t);
    CWinThread* begun = AfxBeginThread(returnEight, nullptr, 0, 0, CREATE_SUSPENDED);
    ASSERT_NE(begun, nullptr);
    // Set while the thread is still suspended, so it is in force before the function can end.
    begun->m_bAutoDelete = FALSE;
    t->ResumeThread();
    begun->ResumeThread();
    for (auto [thread, expected] : {std::pair{kept, 7u}, std::pair{begun, 8u}}) {
        ASSERT_EQ(WaitForSingleObject(thread->m_hThread, kWaitMs), DWORD(WAIT_OBJECT_0));
        // Still the creator's after the thread has ended: nothing released behind its back.
        std::this_thread::sleep_for(20ms);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
        EXPECT_EQ(code, expected);
    }
    // One kernel handle for each of the two finished threads; the deletes below must close them
    // and bring the count back.
    EXPECT_EQ(afx::platform::liveHandleCount(afx::platform::HandleKind::Kernel), handles + 2);
    EXPECT_TRUE(nothingLeftBehind()) << "the library's own parts went with the function";
    delete kept;
    delete begun;
    EXPECT_EQ(afx::platform::liveHandleCount(afx::platform::HandleKind::Kernel), handles);
}

TEST_F(AFXThreadTest, StartedSuspendedItRunsNothingAndTakesItsPriorityMeanwhile) {
    Work work;
    auto* t = new AFXThread(returnSeven, &work, TRUE);
    // Unstarted: the answers of the Win32 calls for an invalid handle.
    EXPECT_EQ(t->SuspendThread(), DWORD(-1));
    EXPECT_EQ(t->ResumeThread(), DWORD(-1));
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_FALSE(t->SetThreadPriority(THREAD_PRIORITY_LOWEST));

    // The fourth argument has no effect.
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED, 256 * 1024, nullptr, 12345));
    HANDLE h = duplicateHandle(t);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(t->SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // Gives a thread that wrongly ignored CREATE_SUSPENDED time to show itself in calls.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(work.calls.load(), 0);
    EXPECT_EQ(t->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(work.calls.load(), 1);
    CloseHandle(h);
}

TEST_F(AFXThreadTest, SuspendStopsARunningThreadUntilResumed) {
    Work work;
    // Cleared before the thread starts; otherwise the function could return at once and t would
    // delete itself during the test.
    work.stop = false;
    auto* t = new AFXThread(countUntilStopped, &work, TRUE);
    ASSERT_TRUE(t->CreateThread(0, 0, nullptr, 0));
    HANDLE h = duplicateHandle(t); // the function cannot return before stop is set
    // More than 50 rounds show that the loop is really running before it is suspended.
    ASSERT_TRUE(afx::test::waitUntil([&] { return work.count.load() > 50; }));
    // Answers the previous suspend count, 0 for a running thread. The count read next stays valid
    // only if the thread has stopped by the time this returns.
    EXPECT_EQ(t->SuspendThread(), 0u);
    long frozen = work.count.load();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(work.count.load(), frozen);
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_TRUE(afx::test::waitUntil([&] { return work.count.load() > frozen + 50; }));
    work.stop = true; // t may be gone from here on
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    CloseHandle(h);
}

TEST_F(AFXThreadTest, DeleteOnAnUnstartedObjectReleasesOnlyWithAutomaticDeletion) {
    Work work;
    auto* kept = new AFXThread(returnSeven, &work, FALSE);
    // Remembered so that the test can tell an untouched implementation from one that was released
    // and replaced.
    AFXBaseThread* impl = kept->m_pImpl;
    kept->Delete();
    EXPECT_EQ(kept->m_pImpl, impl) << "automatic deletion off: nothing changes";
    EXPECT_EQ(live(ThreadPart::Implementation), 1);
    delete kept;

    auto* released = new AFXThread(returnSeven, &work, TRUE);
    released->Delete();
    EXPECT_EQ(released->m_pImpl, nullptr);
    EXPECT_EQ(live(ThreadPart::Implementation), 0);
    EXPECT_EQ(live(ThreadPart::StartInfo), 0);
    // Once its implementation is released the object cannot be started again, and its calls answer
    // as for an invalid handle.
    EXPECT_FALSE(released->CreateThread(0, 0, nullptr, 0));
    EXPECT_EQ(released->SuspendThread(), DWORD(-1));
    released->Delete(); // nothing left to release
    delete released;
    EXPECT_EQ(work.calls.load(), 0);
}

// Fails one of the three allocations at a time. Without an implementation m_pImpl is null; when
// the platform object or the start record is missing, the implementation exists but cannot start a
// thread.
TEST_F(AFXThreadTest, APartThatFailedToAllocateMakesCreateThreadAnswerFalse) {
    struct Case {
        const char* part;
        std::size_t size;
        bool hasImpl;
    } cases[] = {
        {"implementation", sizeof(Win32Thread), false},
        {"platform thread object", sizeof(CWinThread), true},
        {"start record", sizeof(ThreadStartInfo), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Work work;
        // Armed directly before the construction, because matching goes by size alone and an
        // unrelated allocation of the same size would use it up.
        t_failSize = c.size;
        auto* t = new AFXThread(returnSeven, &work, TRUE);
        // Zero straight after the constructor shows that the part is allocated there and not later
        // in CreateThread.
        EXPECT_EQ(t_failSize, 0u) << "the armed allocation was made";
        // Disarms in case the expectation failed, so that a leftover size does not hit some later
        // allocation.
        t_failSize = 0;
        EXPECT_EQ(t->m_pImpl != nullptr, c.hasImpl);
        EXPECT_FALSE(t->CreateThread(0, 0, nullptr, 0));
        EXPECT_EQ(t->SuspendThread(), DWORD(-1));
        EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_ERROR_RETURN);
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(work.calls.load(), 0) << "nothing started";
        t->Delete();
        // No thread ever ran, so nothing deletes the object but the test.
        delete t;
    }
}

TEST_F(AFXThreadTest, AnObjectWithoutAFunctionRunsNoProgramCodeAndStaysForItsCreator) {
    auto* t = new AFXThread();
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED, 0, nullptr, 0));
    HANDLE h = duplicateHandle(t);
    EXPECT_EQ(t->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    // Unlike an object with a function, this one is still alive after its thread has ended, so the
    // test deletes it.
    EXPECT_EQ(live(ThreadPart::Thread), 1);
    EXPECT_NE(t->m_pImpl, nullptr);
    delete t;
    CloseHandle(h);
}

TEST_F(AFXThreadTest, CopiesHaveImplementationsOfTheirOwn) {
    Work work;
    auto* original = new AFXThread(returnSeven, &work, TRUE);
    auto* copy = new AFXThread(*original);
    ASSERT_NE(copy->m_pImpl, nullptr);
    EXPECT_NE(copy->m_pImpl, original->m_pImpl);
    // One for the original and one for the copy; a shared implementation would count as 1 and be
    // released twice.
    EXPECT_EQ(live(ThreadPart::Implementation), 2);

    // The copy runs the same function for itself and deletes itself.
    ASSERT_TRUE(copy->CreateThread(CREATE_SUSPENDED, 0, nullptr, 0));
    HANDLE h = duplicateHandle(copy);
    copy->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(h, kWaitMs), DWORD(WAIT_OBJECT_0));
    CloseHandle(h);
    EXPECT_EQ(work.calls.load(), 1);
    // The copy has deleted itself, which leaves only the original.
    EXPECT_EQ(live(ThreadPart::Thread), 1);

    // Never started; it exists to be overwritten by the assignment below.
    AFXThread target(countUntilStopped, &work, FALSE);
    AFXBaseThread* own = target.m_pImpl;
    target = *original;
    EXPECT_NE(target.m_pImpl, own);
    EXPECT_NE(target.m_pImpl, original->m_pImpl);
    EXPECT_EQ(live(ThreadPart::Implementation), 2) << "the target's own implementation is gone";
    AFXThread& alias = target;
    // Self-assignment must neither lose the implementation (count 1) nor leave an extra one behind
    // (count 3).
    target = alias;
    EXPECT_EQ(live(ThreadPart::Implementation), 2);

    // Copying works without a function too: both objects still get separate implementations.
    AFXThread empty;
    AFXThread copyOfEmpty(empty);
    EXPECT_NE(copyOfEmpty.m_pImpl, empty.m_pImpl);
    original->Delete();
    delete original;
    target.Delete();
}

UINT countCall(void* p) {
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return 0;
}

TEST_F(AFXThreadTest, AThousandThreadsLeaveNothingBehind) {
    const std::size_t handlesAtStart =
        afx::platform::liveHandleCount(afx::platform::HandleKind::Kernel);
    std::atomic<int> calls{0};
    constexpr int kThreads = 1000;
    // Those without automatic deletion leave their platform objects to this creator.
    std::vector<CWinThread*> kept;
    for (int i = 0; i < kThreads; ++i) {
        // Odd numbers delete themselves and even ones do not, 500 of each, so both ways of
        // releasing run side by side.
        const bool autoDelete = i % 2 != 0;
        auto* t = new AFXThread(countCall, &calls, autoDelete ? TRUE : FALSE);
        // Those to be kept start suspended, because t may be gone once it runs and its platform
        // pointer must be read first.
        ASSERT_TRUE(t->CreateThread(autoDelete ? 0 : CREATE_SUSPENDED, 0, nullptr, 0)) << i;
        if (!autoDelete) {
            kept.push_back(platformThread(t));
            t->ResumeThread();
        }
    }
    for (CWinThread* thread : kept) {
        // The object owns the handle being waited on, so it can be deleted only after the wait.
        EXPECT_EQ(WaitForSingleObject(thread->m_hThread, kWaitMs), DWORD(WAIT_OBJECT_0));
        delete thread;
    }
    // No handle was kept for the self-deleting threads, so their end shows only in the counts. The
    // wait also keeps calls, a local variable, alive until they have used it.
    EXPECT_TRUE(afx::test::waitUntil(
        [&] {
            return calls.load() == kThreads && nothingLeftBehind() &&
                   afx::platform::liveHandleCount(afx::platform::HandleKind::Kernel) ==
                       handlesAtStart;
        },
        30s));
    EXPECT_EQ(calls.load(), kThreads);
}

} // namespace
