// A window class whose procedure records every message it receives, and helpers to pump the
// calling thread's queue with a bound.
#pragma once

#include "platform/Win32.h"
#include "platform/user/Input.h"
#include "tests/support/PlatformTest.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace afx::test {

// Resource statements written in C++, as a script's statement arrives from the resource
// compiler: numbers, quoted strings and bare words (style names the script leaves unresolved).
namespace script {

inline platform::ResourceValue num(DWORD n) {
    return {platform::ResourceValue::Kind::Number, n, {}};
}
inline platform::ResourceValue str(std::string s) {
    return {platform::ResourceValue::Kind::String, 0, std::move(s)};
}
inline platform::ResourceValue word(std::string s) {
    return {platform::ResourceValue::Kind::Word, 0, std::move(s)};
}
inline platform::ResourceStatement line(std::string keyword,
                                        std::vector<platform::ResourceValue> arguments) {
    platform::ResourceStatement s;
    s.keyword = std::move(keyword);
    s.arguments = std::move(arguments);
    return s;
}

} // namespace script

// Ends the process with a message if it is still alive after the timeout, so that a loop that
// hangs fails its test instead of stalling the suite.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds timeout);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class UserTest : public PlatformTest {
public:
    static constexpr const char* kClass = "RecordingWindow";

    void SetUp() override;
    void TearDown() override;

    // A visible or hidden top-level window of the recording class.
    HWND makeWindow(const char* title = "window", DWORD style = WS_OVERLAPPEDWINDOW,
                    HWND owner = nullptr, HMENU menu = nullptr);
    HWND makeChild(HWND parent, int id, DWORD style = WS_VISIBLE);

    // A program's modeless dialog loop over what the queue holds now: each message through
    // IsDialogMessageA first; stops at an empty queue or after a bound, never blocking.
    static void loop(HWND dlg);
    // A key pressed in a modeless dialog through the input API, then the dialog's loop.
    static void key(HWND dlg, UINT vk, unsigned modifiers = platform::input::None);

    // Handles what the queue holds now (keys through TranslateMessage, as a loop does);
    // stops at an empty queue or after a bound, never blocking.
    void pump(HACCEL accelerators = nullptr, HWND acceleratorWindow = nullptr);

    // Retrieves and dispatches the calling thread's messages with GetMessageA until one of
    // them satisfies done, as a program's loop does (the watchdog ends a wait that never does).
    void runLoopUntil(const std::function<bool(const MSG&)>& done);

    // The messages received so far, optionally only those of one number.
    std::vector<Received> received(UINT message = 0) const;
    std::vector<UINT> messageNumbers(HWND hwnd = nullptr) const;
    void clearReceived();

    // Answers for particular messages, instead of DefWindowProcA.
    static void answer(UINT message, std::function<LRESULT(HWND, WPARAM, LPARAM)> handler);

    static LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::unique_ptr<Watchdog> watchdog_;
    static std::mutex lock_;
    static std::vector<Received> log_;
    static std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> answers_;
};

} // namespace afx::test
