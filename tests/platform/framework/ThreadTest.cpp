// Framework threads: the thread entry, the current thread object, exit codes and Delete.
#include "platform/framework/Afx.h"

#include "tests/support/PlatformTest.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace afx::test {
namespace {

// Counts finished destructors. It is atomic because an auto-deleting object can be destroyed on
// its own thread while the test thread reads the count.
std::atomic<int> destroyed{0};

class TrackedThread : public CWinThread {
public:
    using CWinThread::CWinThread;
    ~TrackedThread() override { ++destroyed; }
};

// Returning TRUE from InitInstance lets the thread go on to Run, whose result, 17, becomes the
// exit code.
class RunningThread : public TrackedThread {
public:
    BOOL InitInstance() override { return TRUE; }
    int Run() override {
        sawItself = AfxGetThread() == this;
        return 17;
    }
    // Starts false, so a Run that was not reached fails the check as surely as a wrong current
    // thread does.
    std::atomic<bool> sawItself{false};
};

// Lives on the test's stack, so each test has to wait for the thread's end before the object
// leaves scope.
struct Param {
    std::atomic<CWinThread*> current{nullptr};
    std::atomic<bool> ran{false};
};

UINT threadFunction(LPVOID p) {
    auto* param = static_cast<Param*>(p);
    param->current = AfxGetThread();
    param->ran = true;
    return 42;
}

// Each handler adds its own command ID to hits, so one total shows whether the commands reached
// the right handlers. The counter is atomic because several threads route through the same object.
class Router : public CCmdTarget {
public:
    std::atomic<long> hits{0};
    void OnOne() { ++hits; }
    void OnTwo() { hits += 2; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Router, CCmdTarget)
ON_COMMAND(1, OnOne)
ON_COMMAND(2, OnTwo)
END_MESSAGE_MAP()

// A window whose handler of WM_APP throws, as a program's handler may.
class ThrowingWnd : public CWnd {
public:
    LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    // Answers one more than it was given, which tells a real answer from the 0 of a failed send.
    LRESULT OnAnswer(WPARAM wParam, LPARAM) { return LRESULT(wParam) + 1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ThrowingWnd, CWnd)
ON_MESSAGE(WM_APP, OnThrow)
ON_MESSAGE(WM_APP + 1, OnAnswer)
END_MESSAGE_MAP()

class ThreadTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        destroyed = 0;
    }
    // Starts suspended, keeps a handle of its own, lets the thread run and waits for its end.
    static DWORD runToEnd(CWinThread* thread) {
        // Starting suspended keeps the thread from finishing, and an auto-deleting object from
        // vanishing, while its members are still being read. After ResumeThread the object may be
        // gone at any moment, so the rest uses just the duplicated handle.
        EXPECT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
        HANDLE mine = nullptr;
        EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(),
                                    &mine, 0, FALSE, DUPLICATE_SAME_ACCESS));
        EXPECT_NE(thread->m_nThreadID, 0u);
        // ResumeThread returns the previous suspend count: 1 means suspended once and running now.
        EXPECT_EQ(thread->ResumeThread(), 1u);
        EXPECT_EQ(WaitForSingleObject(mine, 10000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(mine, &code));
        CloseHandle(mine);
        return code;
    }
};

TEST_F(ThreadTest, AFunctionThreadRunsAsItsObjectAndDeletesIt) {
    Param param;
    auto* thread = new TrackedThread(&threadFunction, &param);
    EXPECT_TRUE(thread->m_bAutoDelete);
    // Converted to the base pointer while the object still exists. Afterwards it serves as a value
    // to compare and is not dereferenced, because the object has deleted itself by then.
    CWinThread* expected = thread;
    EXPECT_EQ(runToEnd(thread), 42u);
    EXPECT_TRUE(param.ran);
    EXPECT_EQ(param.current.load(), expected);
    // No further wait is needed: the object is deleted before its thread handle becomes signaled.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ThreadTest, WithoutAutoDeleteTheObjectOutlivesItsThread) {
    Param param;
    auto* thread = new TrackedThread(&threadFunction, &param);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(runToEnd(thread), 42u);
    EXPECT_EQ(destroyed, 0);
    // A timeout of 0 merely asks for the state. The handle still being valid shows that the end of
    // the thread did not close it.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    delete thread; // closes its handle
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ThreadTest, WithoutAFunctionTheObjectRunsItsOwnInstance) {
    // The plain thread refuses InitInstance and ends at once with ExitInstance's code.
    auto* plain = new TrackedThread;
    plain->m_bAutoDelete = FALSE;
    EXPECT_EQ(runToEnd(plain), 0u);
    delete plain;

    auto* running = new RunningThread;
    running->m_bAutoDelete = FALSE;
    EXPECT_EQ(runToEnd(running), 17u);
    EXPECT_TRUE(running->sawItself);
    delete running;
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ThreadTest, AStartedObjectCannotStartAgainAndOtherThreadsHaveNoObject) {
    Param param;
    CWinThread thread(&threadFunction, &param);
    // The object is on the stack, so it must not delete itself when the thread ends.
    thread.m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_FALSE(thread.CreateThread());
    // Both the thread object and param are locals, so the thread has to be over before the test
    // returns.
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(AfxGetThread(), nullptr); // no application object on this thread
}

TEST_F(ThreadTest, AnExceptionWhileHandlingAMessageFromAnotherThreadAnswersTheSender) {
    WNDCLASS wc{};
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "ThrowingWnd";
    ASSERT_TRUE(AfxRegisterClass(&wc));

    // Hands the window and its thread's ID to the test thread; get() blocks until the window has
    // been created.
    std::promise<std::pair<HWND, DWORD>> created;
    std::atomic<int> caught{0};
    // Starts true, so the final check passes only if the catch block has stored false.
    std::atomic<bool> inSendAfterwards{true};
    // The window is created, served and destroyed on this one thread, since messages sent to a
    // window run on the thread that created it and DestroyWindow works from that thread alone.
    std::thread receiver([&] {
        ThrowingWnd wnd;
        wnd.CreateEx(0, "ThrowingWnd", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr);
        created.set_value({wnd.m_hWnd, GetCurrentThreadId()});
        MSG msg;
        for (;;) {
            try {
                // Messages sent from another thread are handled inside GetMessageA, so it has to
                // be within the try as well. A result of 0 means WM_QUIT and -1 an error; both end
                // the loop.
                if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
                    break;
                DispatchMessageA(&msg);
            } catch (const std::runtime_error&) {
                ++caught; // the exception goes on in the receiving thread
                inSendAfterwards = InSendMessage() != FALSE;
            }
        }
        wnd.DestroyWindow();
    });
    auto [hwnd, receiverThread] = created.get_future().get();
    ASSERT_NE(hwnd, nullptr);

    // The init capture makes an ordinary copy, because C++17 does not let a lambda capture a
    // structured binding directly.
    auto sent = std::async(std::launch::async, [hwnd = hwnd] {
        LRESULT failed = SendMessageA(hwnd, WM_APP, 0, 0);
        return std::make_pair(failed, SendMessageA(hwnd, WM_APP + 1, 41, 0));
    });
    if (sent.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The sender hangs for good: nothing can end it, so the test ends here.
        std::fprintf(stderr, "the sender never got its answer\n");
        // Returning would not help: the future from std::async waits for its task when destroyed.
        // _Exit leaves without running destructors.
        std::_Exit(1);
    }
    auto [failed, answered] = sent.get();
    EXPECT_EQ(failed, 0) << "the sender gets 0";
    EXPECT_EQ(answered, 42) << "and the queue goes on answering";
    EXPECT_TRUE(PostThreadMessageA(receiverThread, WM_QUIT, 0, 0));
    receiver.join();
    EXPECT_EQ(caught, 1);
    EXPECT_FALSE(inSendAfterwards) << "the send counter is back down";
}

TEST_F(ThreadTest, MapsAreIndexedAndResolvedSafelyFromManyThreads) {
    Router router;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&router, t] {
            for (UINT i = 0; i < 500; ++i)
                router.OnCmdMsg(1 + (i + UINT(t)) % 3, CN_COMMAND, nullptr, nullptr);
        });
    }
    for (auto& th : threads)
        th.join();
    // Each thread routes IDs 1, 2, 3 in turn; 3 has no handler.
    long expected = 0;
    // Repeats the threads' sequence on one thread. Each run of three IDs adds 1 + 2 + 0 = 3; with
    // the two left over after 498 steps the threads add 501, 500, 499 and 501, so 2001 in all.
    for (int t = 0; t < 4; ++t) {
        for (UINT i = 0; i < 500; ++i) {
            UINT id = 1 + (i + UINT(t)) % 3;
            expected += id == 3 ? 0 : long(id);
        }
    }
    EXPECT_EQ(router.hits, expected);
}

} // namespace
} // namespace afx::test
