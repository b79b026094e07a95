// A window class whose procedure records every message it receives, and helpers to pump the
// calling thread's queue with a bound.
#pragma once

#include "platform/Win32.h"
#include "tests/support/PlatformTest.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace afx::test {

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

    // Handles what the queue holds now (keys through TranslateMessage, as a loop does);
    // stops at an empty queue or after a bound, never blocking.
    void pump(HACCEL accelerators = nullptr, HWND acceleratorWindow = nullptr);

    // The messages received so far, optionally only those of one number.
    std::vector<Received> received(UINT message = 0) const;
    std::vector<UINT> messageNumbers(HWND hwnd = nullptr) const;
    void clearReceived();

    // Answers for particular messages, instead of DefWindowProcA.
    static void answer(UINT message, std::function<LRESULT(HWND, WPARAM, LPARAM)> handler);

    static LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static std::mutex lock_;
    static std::vector<Received> log_;
    static std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> answers_;
};

} // namespace afx::test
