// Timers through the message loop: when WM_TIMER comes, how many, in which order, and to whom.
// Times are only ever checked from below (never early), so a loaded machine cannot fail them.
#include "tests/platform/user/UserFixture.h"

#include <future>
#include <thread>

namespace afx::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets real timers, lets time pass by sleeping or by running the message loop, and then checks
// what the thread's queue hands out. One helper runs the loop up to a given timer's message and
// gives its time; the other empties the queue without waiting and keeps the order. A sleep
// retrieves nothing, so a timer that falls due during it shows up only at the next retrieval. What
// reached the window procedure is checked separately, through the fixture's record of received
// messages.
class TimerTest : public UserTest {
protected:
    // Handles messages until a WM_TIMER of the id, answering the time it was retrieved.
    Clock::time_point nextTimer(UINT_PTR id) {
        Clock::time_point at{};
        runLoopUntil([&](const MSG& m) {
            if (m.message == WM_TIMER && m.wParam == id) {
                at = Clock::now();
                return true;
            }
            return false;
        });
        return at;
    }

    // Everything waiting now, in order, dispatched.
    std::vector<MSG> drain() {
        std::vector<MSG> out;
        MSG msg;
        // The limit of 100 ends the loop even when messages are generated without end, as WM_PAINT
        // is for a window that stays invalid.
        for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            out.push_back(msg);
            DispatchMessageA(&msg);
        }
        return out;
    }
};

struct PeriodCase {
    UINT elapse;
    std::chrono::milliseconds period; // what the system makes of it
};

class TimerPeriods : public TimerTest, public ::testing::WithParamInterface<PeriodCase> {};

// Both bounds count from a time taken before SetTimer, so a late first message cannot upset the
// second check: for 35 ms the messages may come no sooner than 35 and 70 ms after the start.
TEST_P(TimerPeriods, WmTimerIsNeverEarlyAndKeepsItsPhase) {
    HWND h = makeWindow();
    auto start = Clock::now();
    ASSERT_EQ(SetTimer(h, 7, GetParam().elapse, nullptr), UINT_PTR(7));
    auto first = nextTimer(7);
    EXPECT_GE(first - start, GetParam().period);
    auto second = nextTimer(7);
    EXPECT_GE(second - start, 2 * GetParam().period);
    EXPECT_TRUE(KillTimer(h, 7));
}

// Cases are named by position, not by elapse: Elapse3 is the 35 ms one.
INSTANTIATE_TEST_SUITE_P(Elapses, TimerPeriods,
                         ::testing::Values(PeriodCase{0, 10ms}, PeriodCase{1, 10ms},
                                           PeriodCase{10, 10ms}, PeriodCase{35, 35ms}),
                         [](const auto& info) { return "Elapse" + std::to_string(info.index); });

TEST_F(TimerTest, TheLargestElapseIsClampedNotWrapped) {
    HWND h = makeWindow();
    ASSERT_TRUE(SetTimer(h, 1, 0xFFFFFFFFu, nullptr));
    ASSERT_TRUE(SetTimer(h, 2, 20, nullptr));
    nextTimer(2);
    for (const MSG& m : drain())
        EXPECT_FALSE(m.message == WM_TIMER && m.wParam == 1);
}

TEST_F(TimerTest, OnePendingWmTimerPerTimerHoweverManyPeriodsWentBy) {
    HWND h = makeWindow();
    SetTimer(h, 1, 10, nullptr);
    SetTimer(h, 2, 10, nullptr);
    // About eight periods pass for each timer with nothing retrieved, yet each may leave a single
    // message.
    std::this_thread::sleep_for(80ms);
    int ones = 0, twos = 0;
    for (const MSG& m : drain())
        if (m.message == WM_TIMER)
            (m.wParam == 1 ? ones : twos) += 1;
    EXPECT_EQ(ones, 1);
    EXPECT_EQ(twos, 1);
}

TEST_F(TimerTest, TimersComeAfterPostedMessagesAndPaint) {
    HWND h = makeWindow("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Clears what creating and showing the window queued, so that the exact comparison below sees
    // only the three messages made here.
    pump();
    SetTimer(h, 1, 10, nullptr);
    // The timer falls due first, then the window is invalidated, then the message is posted: the
    // reverse of the expected order, so order of arrival cannot pass for priority.
    std::this_thread::sleep_for(30ms);
    InvalidateRect(h, nullptr, FALSE);
    PostMessageA(h, WM_USER, 0, 0);
    std::vector<UINT> order;
    for (const MSG& m : drain())
        order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

TEST_F(TimerTest, AWindowThatNeverValidatesStarvesItsTimers) {
    // As on the original system: WM_PAINT is generated while the region is not empty.
    answer(WM_PAINT, [](HWND, WPARAM, LPARAM) { return LRESULT(0); });
    HWND h = makeWindow("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetTimer(h, 1, 10, nullptr);
    std::this_thread::sleep_for(30ms);
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_PAINT));
        DispatchMessageA(&msg);
    }
    // Empties the region by hand; the timer, due all along, now gets its turn.
    ValidateRect(h, nullptr);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
}

TEST_F(TimerTest, KillingATimerInItsOwnHandlerEndsIt) {
    answer(WM_TIMER, [](HWND h, WPARAM id, LPARAM) {
        EXPECT_TRUE(KillTimer(h, id));
        return LRESULT(0);
    });
    HWND h = makeWindow();
    SetTimer(h, 3, 10, nullptr);
    nextTimer(3);
    std::this_thread::sleep_for(40ms);
    drain();
    EXPECT_EQ(received(WM_TIMER).size(), 1u);
    EXPECT_FALSE(KillTimer(h, 3)) << "already gone";
}

// A timer procedure gets no context argument, so the test lends it a local vector through this
// pointer and sets it back to null before the vector goes; calls after that are not recorded.
std::vector<std::pair<HWND, UINT_PTR>>* procCalls;
void CALLBACK recordTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, UINT(WM_TIMER));
    if (procCalls)
        procCalls->emplace_back(hwnd, id);
}
void CALLBACK neverCalledProc(HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "a forged WM_TIMER called a procedure";
}

TEST_F(TimerTest, TimerProceduresAreCalledByDispatchInsteadOfTheWindow) {
    std::vector<std::pair<HWND, UINT_PTR>> calls;
    procCalls = &calls;
    HWND h = makeWindow();
    ASSERT_EQ(SetTimer(h, 4, 10, &recordTimerProc), UINT_PTR(4));
    // Without a window the system picks the id, so the returned value is the one to compare and to
    // kill with.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, &recordTimerProc);
    ASSERT_NE(threadTimer, 0u);
    UINT_PTR another = SetTimer(nullptr, 0, 10, &recordTimerProc);
    EXPECT_NE(another, threadTimer) << "id 0 makes a new timer each time";
    KillTimer(nullptr, another);
    runLoopUntil([&](const MSG&) { return calls.size() >= 2; });
    procCalls = nullptr;
    EXPECT_TRUE(received(WM_TIMER).empty()) << "the window procedure is not called";
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(h, UINT_PTR(4))), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(HWND(nullptr), threadTimer)),
              calls.end());
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));

    // Timer 4 is still set on this window, so only the procedure in lParam differs from the real
    // one; dispatch must not call it on the message's word alone.
    MSG forged{h, WM_TIMER, 4, reinterpret_cast<LPARAM>(&neverCalledProc), 0, {}};
    DispatchMessageA(&forged);
}

TEST_F(TimerTest, SettingATimerAgainReplacesAndRestartsIt) {
    HWND h = makeWindow();
    SetTimer(h, 5, 10, nullptr);
    // Lets the 10 ms timer fall due without retrieving it. Setting it again must also drop that
    // waiting message, or the next one would come well before 60 ms.
    std::this_thread::sleep_for(15ms);
    auto restart = Clock::now();
    SetTimer(h, 5, 60, nullptr);
    auto at = nextTimer(5);
    EXPECT_GE(at - restart, 60ms);
    EXPECT_EQ(received(WM_TIMER).size(), 1u);
}

TEST_F(TimerTest, AWindowsTimersEndWithIt) {
    HWND h = makeWindow();
    SetTimer(h, 6, 10, nullptr);
    DestroyWindow(h);
    EXPECT_FALSE(KillTimer(h, 6));
    std::this_thread::sleep_for(30ms);
    for (const MSG& m : drain())
        EXPECT_NE(m.message, UINT(WM_TIMER));
}

TEST_F(TimerTest, TimersBelongToTheWindowsThread) {
    HWND h = makeWindow();
    auto result = std::async(std::launch::async, [h] {
                      UINT_PTR id = SetTimer(h, 1, 10, nullptr);
                      // The last error is kept per thread, so it has to be read here, before the
                      // worker ends.
                      return std::make_pair(id, GetLastError());
                  }).get();
    EXPECT_EQ(result.first, 0u);
    EXPECT_EQ(result.second, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(KillTimer(h, 99));
}

TEST_F(TimerTest, GetMessageSleepsUntilATimerIsDue) {
    HWND h = makeWindow();
    auto start = Clock::now();
    SetTimer(h, 8, 50, nullptr);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_GE(Clock::now() - start, 50ms);
    KillTimer(h, 8);
}

} // namespace
} // namespace afx::test
