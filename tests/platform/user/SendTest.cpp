// SendMessageA's handle checks and lifetimes: a send to a window of the calling thread is
// answered without a lock, and must still refuse stale handles, survive a window destroyed by its
// own handler and keep working while other threads make, destroy and subclass windows.
#include "tests/platform/user/UserFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace afx::test {
namespace {

class SendTest : public UserTest {};

LRESULT CALLBACK otherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER)
        return 1000 + LRESULT(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(SendTest, AStaleHandleIsRefusedEvenWhenItsSlotHoldsANewWindow) {
    HWND old = makeWindow("old");
    ASSERT_TRUE(DestroyWindow(old));
    // The slot is taken again at once; the old handle's generation no longer matches it.
    HWND fresh = makeWindow("fresh");
    ASSERT_NE(fresh, old);
    answer(WM_USER, [](HWND, WPARAM wParam, LPARAM) { return LRESULT(wParam + 1); });
    clearReceived();

    SetLastError(0);
    EXPECT_EQ(SendMessageA(old, WM_USER, 41, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(received(WM_USER).empty()) << "the new window must not get the stale send";

    MSG stale{old, WM_USER, 41, 0, 0, {}};
    SetLastError(0);
    EXPECT_EQ(DispatchMessageA(&stale), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));

    EXPECT_EQ(SendMessageA(fresh, WM_USER, 41, 0), 42);
    // Forged values: another kind, and an index past every slot.
    EXPECT_EQ(
        SendMessageA(reinterpret_cast<HWND>(std::uintptr_t(0x0200000100000001ull)), WM_USER, 1, 0),
        0);
    EXPECT_EQ(
        SendMessageA(reinterpret_cast<HWND>(std::uintptr_t(0x01000001FFFFFFF0ull)), WM_USER, 1, 0),
        0);
    DestroyWindow(fresh);
}

TEST_F(SendTest, AWindowDestroyedByItsOwnHandlerAnswersAndIsGone) {
    HWND w = makeWindow();
    HWND inner = nullptr;
    answer(WM_USER, [&](HWND hwnd, WPARAM, LPARAM) {
        // A nested send first, then the window goes while its message is still on the stack.
        inner = hwnd;
        EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 0, 0), 5);
        DestroyWindow(hwnd);
        return LRESULT(7);
    });
    answer(WM_USER + 1, [](HWND, WPARAM, LPARAM) { return LRESULT(5); });
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 7);
    EXPECT_EQ(inner, w);
    EXPECT_FALSE(IsWindow(w));
    auto numbers = messageNumbers(w);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), UINT(WM_NCDESTROY)), numbers.end());
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
}

TEST_F(SendTest, SendsStayRightWhileOtherThreadsMakeDestroyAndSubclassWindows) {
    HWND mine = makeWindow();
    answer(WM_USER, [](HWND, WPARAM wParam, LPARAM) { return LRESULT(wParam); });
    std::atomic<bool> stop{false};
    std::atomic<HWND> churned{nullptr};
    std::atomic<long> wrongAnswers{0};

    // Makes and destroys windows as fast as it can, so that slots are retired and reused (and
    // new pages made) while the main thread reads them without a lock.
    std::thread churn([&] {
        for (int i = 0; i < 3000 && !stop; ++i) {
            HWND h = CreateWindowExA(0, kClass, "churn", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
            churned = h;
            if (SendMessageA(h, WM_USER, WPARAM(i), 0) != LRESULT(i))
                ++wrongAnswers;
            DestroyWindow(h);
        }
        stop = true;
    });
    // Subclasses the main thread's window from outside, back and forth.
    std::thread subclass([&] {
        auto original = reinterpret_cast<LONG_PTR>(&UserTest::recordingProc);
        while (!stop) {
            SetWindowLongPtrA(mine, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&otherProc));
            SetWindowLongPtrA(mine, GWLP_WNDPROC, original);
        }
    });
    long sends = 0;
    while (!stop) {
        LRESULT r = SendMessageA(mine, WM_USER, 3, 0);
        if (r != 3 && r != 1003)
            ++wrongAnswers;
        // Another thread's window, live or just destroyed, looked up while its slot churns.
        if (HWND other = churned.load())
            PostMessageA(other, WM_NULL, 0, 0);
        ++sends;
    }
    churn.join();
    subclass.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_GT(sends, 0);
    SetWindowLongPtrA(mine, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UserTest::recordingProc));
    EXPECT_EQ(SendMessageA(mine, WM_USER, 9, 0), 9);
    DestroyWindow(mine);
}

} // namespace
} // namespace afx::test
