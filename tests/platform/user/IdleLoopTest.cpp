// A message loop with nothing to do sleeps: it uses no processor time, and whatever gives it
// work wakes it.
#include "tests/platform/user/UserFixture.h"

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace afx::test {
namespace {

using namespace std::chrono_literals;

// The processor time a thread of this process has used, in clock ticks (utime + stime).
long threadCpuTicks(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are plain.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

class IdleLoopTest : public UserTest {};

TEST_F(IdleLoopTest, AWaitingLoopUsesNoProcessorTimeAndAPostedMessageWakesIt) {
    std::promise<std::pair<pid_t, DWORD>> started;
    std::promise<UINT> woke;
    std::thread loop([&] {
        HWND h = CreateWindowExA(0, kClass, "idle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        MSG msg;
        // Whatever creation left to do (the first paint) is done before the quiet starts.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        started.set_value({pid_t(syscall(SYS_gettid)), GetCurrentThreadId()});
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageA(&msg);
            if (msg.message == WM_USER + 5) {
                woke.set_value(msg.message);
                break;
            }
        }
        DestroyWindow(h);
    });
    auto [tid, threadId] = started.get_future().get();
    std::this_thread::sleep_for(100ms); // into GetMessageA's wait
    long before = threadCpuTicks(tid);
    std::this_thread::sleep_for(2s);
    long used = threadCpuTicks(tid) - before;
    EXPECT_LE(used, 1) << "clock ticks used while waiting";

    auto wake = woke.get_future();
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_USER + 5, 0, 0));
    EXPECT_EQ(wake.wait_for(10s), std::future_status::ready);
    loop.join();
}

TEST_F(IdleLoopTest, InvalidationAndInputFromAnotherThreadWakeTheLoop) {
    HWND h = makeWindow("idle", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    clearReceived();
    std::thread other([h] {
        std::this_thread::sleep_for(50ms);
        InvalidateRect(h, nullptr, FALSE);
        std::this_thread::sleep_for(50ms);
        afx::platform::input::click(h, POINT{5, 5});
    });
    runLoopUntil([](const MSG& m) { return m.message == WM_LBUTTONUP; });
    other.join();
    EXPECT_EQ(received(WM_PAINT).size(), 1u);
    EXPECT_EQ(received(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(IdleLoopTest, AFilterThatLeavesADueTimerOutStillSleeps) {
    std::promise<pid_t> started;
    std::atomic<HWND> window{nullptr};
    std::thread loop([&] {
        HWND h = CreateWindowExA(0, kClass, "filtered", 0, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        window = h;
        UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
        std::this_thread::sleep_for(30ms); // the thread's timer is due from here on
        started.set_value(pid_t(syscall(SYS_gettid)));
        MSG msg;
        // Only the window's messages: the due thread timer is not for this call.
        while (GetMessageA(&msg, h, 0, 0) > 0 && msg.message != WM_USER + 6)
            DispatchMessageA(&msg);
        KillTimer(nullptr, timer);
        DestroyWindow(h);
    });
    pid_t tid = started.get_future().get();
    std::this_thread::sleep_for(100ms);
    long before = threadCpuTicks(tid);
    std::this_thread::sleep_for(1s);
    EXPECT_LE(threadCpuTicks(tid) - before, 1) << "clock ticks used while waiting";
    PostMessageA(window, WM_USER + 6, 0, 0);
    loop.join();
}

TEST_F(IdleLoopTest, WaitMessageWaitsForSomethingNewSinceTheLastLook) {
    HWND h = makeWindow("wait");
    pump();
    PostMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_TRUE(WaitMessage()) << "new since the last look";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 100, WM_USER + 200, PM_REMOVE));
    // What was left behind does not end the next wait; a message from another thread does.
    auto start = std::chrono::steady_clock::now();
    std::thread other([h] {
        std::this_thread::sleep_for(50ms);
        PostMessageA(h, WM_USER + 2, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    other.join();
    EXPECT_TRUE(afx::platform::waitMessageFor(0)) << "both are there to retrieve";
    pump();
    EXPECT_EQ(received(WM_USER + 1).size(), 1u);
    EXPECT_EQ(received(WM_USER + 2).size(), 1u);
}

} // namespace
} // namespace afx::test
