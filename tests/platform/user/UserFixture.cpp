/*
 * Records the messages sent to windows of one test class and drives the calling thread's queue.
 * SetUp arms a watchdog, empties the shared log and answers, then registers the class; TearDown
 * destroys leftover windows, drains the queue and disarms the watchdog last. In between, messages
 * reach recordingProc, which logs them and hands them to a test's handler or to DefWindowProcA.
 * The log and the answers are static because a window procedure has no object, and lock_ guards
 * both.
 */
#include "tests/platform/user/UserFixture.h"

#include <cstdio>
#include <cstdlib>

namespace afx::test {

Watchdog::Watchdog(std::chrono::milliseconds timeout) {
    thread_ = std::thread([this, timeout] {
        std::unique_lock lock(lock_);
        // The predicate covers a destructor that sets finished_ before this wait begins, as well
        // as spurious wakeups; false means the time ran out with the flag still unset.
        if (!done_.wait_for(lock, timeout, [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: the test hung for %lld ms\n",
                         static_cast<long long>(timeout.count()));
            std::abort();
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(lock_);
        finished_ = true;
    }
    done_.notify_all();
    // The thread uses this object's members, so it must end before they are destroyed; destroying
    // a joinable std::thread would also terminate the process.
    thread_.join();
}

std::mutex UserTest::lock_;
std::vector<Received> UserTest::log_;
std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> UserTest::answers_;

void UserTest::loop(HWND dlg) {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        if (!IsDialogMessageA(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

void UserTest::key(HWND dlg, UINT vk, unsigned modifiers) {
    platform::input::pressKey(dlg, vk, modifiers);
    loop(dlg);
}

void UserTest::SetUp() {
    PlatformTest::SetUp();
    watchdog_ = std::make_unique<Watchdog>(std::chrono::seconds(60));
    clearReceived();
    {
        std::lock_guard lock(lock_);
        answers_.clear();
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = &recordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
}

void UserTest::TearDown() {
    // Whatever a test left behind is destroyed here, so a failing test does not leak into
    // the next one; the live-count check below still sees anything freed twice or leaked.
    for (HWND h = FindWindowExA(nullptr, nullptr, kClass, nullptr); h;
         h = FindWindowExA(nullptr, nullptr, kClass, nullptr))
        if (!DestroyWindow(h))
            break;
    pump();
    UnregisterClassA(kClass, GetModuleHandleA(nullptr));
    {
        std::lock_guard lock(lock_);
        answers_.clear();
    }
    // Kept until here so that a hang while destroying windows or pumping is caught too.
    watchdog_.reset();
    PlatformTest::TearDown();
}

void UserTest::runLoopUntil(const std::function<bool(const MSG&)>& done) {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        ASSERT_NE(got, -1);
        if (got == 0) {
            // GetMessageA has consumed WM_QUIT, so it is posted again for an outer loop; the wait
            // ends without done being satisfied.
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // Asked after dispatch, so done can also test what handling the message changed.
        if (done(msg))
            return;
    }
}

HWND UserTest::makeWindow(const char* title, DWORD style, HWND owner, HMENU menu) {
    return CreateWindowExA(0, kClass, title, style, 10, 20, 300, 200, owner, menu,
                           GetModuleHandleA(nullptr), nullptr);
}

HWND UserTest::makeChild(HWND parent, int id, DWORD style) {
    // For a child window the menu argument carries the control id.
    return CreateWindowExA(0, kClass, "child", WS_CHILD | style, 1, 2, 30, 40, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
}

void UserTest::pump(HACCEL accelerators, HWND acceleratorWindow) {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return;
        }
        if (accelerators && TranslateAcceleratorA(acceleratorWindow, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<Received> UserTest::received(UINT message) const {
    std::lock_guard lock(lock_);
    std::vector<Received> out;
    for (auto& r : log_)
        if (!message || r.message == message)
            out.push_back(r);
    return out;
}

std::vector<UINT> UserTest::messageNumbers(HWND hwnd) const {
    std::lock_guard lock(lock_);
    std::vector<UINT> out;
    for (auto& r : log_)
        if (!hwnd || r.hwnd == hwnd)
            out.push_back(r.message);
    return out;
}

void UserTest::clearReceived() {
    std::lock_guard lock(lock_);
    log_.clear();
}

void UserTest::answer(UINT message, std::function<LRESULT(HWND, WPARAM, LPARAM)> handler) {
    std::lock_guard lock(lock_);
    answers_[message] = std::move(handler);
}

LRESULT CALLBACK UserTest::recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handler is copied under the lock and called after its release: it may send messages that
    // re-enter this procedure, and std::mutex is not recursive.
    std::function<LRESULT(HWND, WPARAM, LPARAM)> handler;
    {
        std::lock_guard lock(lock_);
        log_.push_back(Received{hwnd, message, wParam, lParam});
        if (auto it = answers_.find(message); it != answers_.end())
            handler = it->second;
    }
    // An empty handler, as left by answer(message, nullptr), falls through to the default
    // procedure.
    if (handler)
        return handler(hwnd, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace afx::test
