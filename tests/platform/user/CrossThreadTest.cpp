#include "tests/platform/user/UserFixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace afx::test {
namespace {

using namespace std::chrono_literals;

// A thread with a window and a message loop that ends on WM_QUIT or after a bound.
class LoopThread {
public:
    explicit LoopThread(std::function<void(HWND)> onStart = {}) {
        thread_ = std::thread([this, onStart] {
            HWND w = CreateWindowExA(0, UserTest::kClass, "other thread", 0, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
            threadId_ = GetCurrentThreadId();
            if (onStart)
                onStart(w);
            window_.set_value(w);
            auto deadline = std::chrono::steady_clock::now() + 20s;
            MSG msg;
            while (std::chrono::steady_clock::now() < deadline) {
                if (!afx::platform::waitMessageFor(50))
                    continue;
                if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    if (msg.message == WM_QUIT)
                        break;
                    DispatchMessageA(&msg);
                }
            }
            DestroyWindow(w);
        });
        auto f = window_.get_future();
        if (f.wait_for(10s) == std::future_status::ready)
            hwnd_ = f.get();
    }
    ~LoopThread() { stop(); }
    void stop() {
        if (thread_.joinable()) {
            PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
            thread_.join();
        }
    }
    HWND hwnd() const { return hwnd_; }
    DWORD threadId() const { return threadId_; }

private:
    std::promise<HWND> window_;
    HWND hwnd_ = nullptr;
    std::atomic<DWORD> threadId_{0};
    std::thread thread_;
};

class CrossThreadTest : public UserTest {};

TEST_F(CrossThreadTest, SendMessageReturnsTheOtherThreadsAnswer) {
    std::atomic<DWORD> handledOn{0};
    answer(WM_USER + 9, [&](HWND, WPARAM wParam, LPARAM) {
        handledOn = GetCurrentThreadId();
        return LRESULT(wParam + 1);
    });
    LoopThread other;
    ASSERT_TRUE(other.hwnd());
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_USER + 9, 41, 0), 42);
    EXPECT_EQ(handledOn.load(), other.threadId());
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(other.hwnd(), &pid), other.threadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST_F(CrossThreadTest, ThreadsSendingToEachOtherDoNotDeadlock) {
    HWND mine = makeWindow("mine");
    // The other thread, while handling our message, sends one back to us.
    answer(WM_USER + 1,
           [mine](HWND, WPARAM, LPARAM) { return SendMessageA(mine, WM_USER + 2, 0, 0) + 1; });
    answer(WM_USER + 2, [](HWND, WPARAM, LPARAM) { return LRESULT(100); });
    LoopThread other;
    ASSERT_TRUE(other.hwnd());
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_USER + 1, 0, 0), 101);
    auto back = received(WM_USER + 2);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].hwnd, mine);
}

// A waiting thread first spins for a moment, then sleeps: a message that comes at any moment
// of its wait, before, during or after that moment, ends the wait.
TEST_F(CrossThreadTest, AMessagePostedAtAnyMomentOfAWaitEndsIt) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
    const DWORD self = GetCurrentThreadId();
    for (auto delay : {0us, 5us, 15us, 25us, 60us, 400us, 3000us}) {
        for (WPARAM i = 0; i < 40; ++i) {
            std::thread poster([&] {
                std::this_thread::sleep_for(delay);
                PostThreadMessageA(self, WM_APP + 1, i, 0);
            });
            ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0) << delay.count() << " us";
            EXPECT_EQ(msg.message, UINT(WM_APP + 1));
            EXPECT_EQ(msg.wParam, i) << delay.count() << " us";
            poster.join();
        }
    }
}

// Sends that follow each other closely find the other thread still spinning from the last one,
// and the sender spinning for the answer: every one comes back with its own answer.
TEST_F(CrossThreadTest, AStreamOfSendsToAnotherThreadGetsEveryAnswer) {
    answer(WM_USER + 7, [](HWND, WPARAM wParam, LPARAM) { return LRESULT(wParam * 3); });
    LoopThread other;
    ASSERT_TRUE(other.hwnd());
    int wrong = 0;
    for (WPARAM i = 0; i < 3000; ++i) {
        if (SendMessageA(other.hwnd(), WM_USER + 7, i, 0) != LRESULT(i * 3))
            ++wrong;
        if (i % 500 == 0)
            std::this_thread::sleep_for(2ms); // and now and then one that finds it asleep
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CrossThreadTest, WindowsOfAnEndedThreadAreGoneAndAnswerZero) {
    HWND stale;
    {
        LoopThread other;
        stale = other.hwnd();
        ASSERT_TRUE(stale);
        PostMessageA(stale, WM_USER + 3, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return !received(WM_USER + 3).empty(); }, 10s));
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(SendMessageA(stale, WM_USER, 0, 0), 0);
}

TEST_F(CrossThreadTest, ThreadWindowsDestroyedWhenTheThreadEndsWithoutDestroying) {
    std::size_t before = afx::platform::liveHandleCount(afx::platform::HandleKind::Window);
    HWND left = nullptr;
    std::thread([&] {
        left = CreateWindowExA(0, kClass, "left behind", 0, 0, 0, 1, 1, nullptr, CreateMenu(),
                               GetModuleHandleA(nullptr), nullptr);
        // Children too, which are freed with their parent in no particular order.
        for (int id = 1; id <= 3; ++id)
            CreateWindowExA(0, kClass, "child", WS_CHILD, 0, 0, 1, 1, left,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleA(nullptr), nullptr);
    }).join();
    ASSERT_TRUE(left);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(afx::platform::liveHandleCount(afx::platform::HandleKind::Window), before);

    // Windows made in the slots they leave are ordered as any others.
    HWND parent = makeWindow("parent");
    HWND a = makeChild(parent, 1), b = makeChild(parent, 2), c = makeChild(parent, 3);
    std::vector<HWND> order;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<HWND>{c, b, a}));
    DestroyWindow(parent);
}

TEST_F(CrossThreadTest, PostThreadMessageReachesTheOtherQueue) {
    std::promise<UINT> got;
    std::atomic<DWORD> id{0};
    std::thread t([&] {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        id = GetCurrentThreadId();
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                got.set_value(msg.message);
                return;
            }
            afx::platform::waitMessageFor(50);
        }
        got.set_value(0);
    });
    ASSERT_TRUE(waitUntil([&] { return id.load() != 0; }, 10s));
    EXPECT_TRUE(PostThreadMessageA(id, WM_APP + 4, 0, 0));
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(f.get(), UINT(WM_APP + 4));
    t.join();
    EXPECT_FALSE(PostThreadMessageA(id, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

} // namespace
} // namespace afx::test
