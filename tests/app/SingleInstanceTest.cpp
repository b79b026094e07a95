// The single-instance guard, across real processes: the first start holds the name, a later
// start brings the first one's window forward and gives up.
#include "app/AFXSingleInstance.h"
#include "platform/Win32.h"
#include "platform/backend/Backend.h"
#include "platform/framework/Afx.h"
#include "platform/user/Input.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resources.h"
#include "tests/support/PlatformTest.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT IDS_SAMPLE = 100;
constexpr UINT IDS_PLAIN = 101;
constexpr UINT IDS_TOO_LONG = 102;
constexpr UINT IDS_ESCAPING = 103;
constexpr UINT IDS_MISSING = 999;

// Longer than a window-class name may be.
constexpr std::size_t kTooLong = 300;

} // namespace

AFX_RESOURCES(r) {
    r.string(IDS_SAMPLE, "Sample\nSample files");
    r.string(IDS_PLAIN, "Plain");
    r.string(IDS_TOO_LONG, std::string(kTooLong, 'x'));
    r.string(IDS_ESCAPING, "../../escaped");
    r.icon(IDS_SAMPLE, "sample icon");
}

namespace afx::test {
namespace {

using namespace std::chrono_literals;

// Lets a test see which handle the guard holds.
class Guard : public AFXSingleInstance {
public:
    HANDLE heldMutex() const { return m_hMutex; }
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What the first instance's window is told, in order.
std::vector<std::string>* journal = nullptr;
WNDPROC classProcedure = nullptr;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (journal) {
        switch (msg) {
        case WM_SHOWWINDOW:
            journal->push_back(wParam ? "WM_SHOWWINDOW shown" : "WM_SHOWWINDOW hidden");
            break;
        case WM_SIZE:
            journal->push_back(wParam == SIZE_RESTORED    ? "WM_SIZE restored"
                               : wParam == SIZE_MINIMIZED ? "WM_SIZE minimized"
                                                          : "WM_SIZE other");
            break;
        case WM_ACTIVATE:
            journal->push_back(LOWORD(wParam) == WA_INACTIVE ? "WM_ACTIVATE inactive"
                                                             : "WM_ACTIVATE active");
            break;
        default:
            break;
        }
    }
    return CallWindowProcA(classProcedure, hwnd, msg, wParam, lParam);
}

// Creates the guard's window the way a program does, with a recorder in front of the class's
// procedure.
HWND createMainWindow(const Guard& guard) {
    HWND hwnd =
        CreateWindowExA(0, guard.GetClassNameA(), "Sample", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                        NULL, NULL, AfxGetModuleState()->m_hCurrentInstanceHandle, NULL);
    if (hwnd)
        classProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingProc)));
    return hwnd;
}

// Runs this thread's loop until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    MSG msg;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!done())
            platform::waitMessageFor(50);
    }
    return true;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : ",") + l;
    return out;
}

// The first instance: takes the name, shows its window minimized, and waits for another start
// to bring it back. Prints what its window was told.
AFX_CHILD_MAIN(first_instance) {
    Guard guard;
    if (!guard.Create(IDS_SAMPLE))
        return 10;
    std::vector<std::string> seen;
    HWND hwnd = createMainWindow(guard);
    if (!hwnd)
        return 11;
    // Shown, then minimized by its user: minimizing gives up the activation.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    pumpUntil([] { return false; }, 50ms);
    if (!IsIconic(hwnd))
        return 12;
    journal = &seen;
    say("ready");
    bool restored = pumpUntil(
        [&] {
            return !IsIconic(hwnd) && GetForegroundWindow() == hwnd && GetActiveWindow() == hwnd;
        },
        20s);
    journal = nullptr;
    say(std::string(restored ? "restored " : "still minimized ") + joined(seen));
    if (args.empty() || args[0] != "stay")
        return 0;
    pumpUntil([] { return false; }, 30s);
    return 0;
}

// A start that only takes the name and keeps it until it is killed.
AFX_CHILD_MAIN(holder) {
    Guard guard;
    if (!guard.Create(IDS_SAMPLE))
        return 10;
    say("ready");
    std::this_thread::sleep_for(30s);
    return 0;
}

// A later start: its answer is the exit status, 2 meaning it still held a handle.
AFX_CHILD_MAIN(later_instance) {
    Guard guard;
    BOOL first = guard.Create(IDS_SAMPLE);
    if (!first && guard.heldMutex() != NULL)
        return 2;
    return first ? 1 : 0;
}

// Create twice on one guard in one process: the second finds the first's mutex.
AFX_CHILD_MAIN(twice) {
    Guard guard;
    if (!guard.Create(IDS_SAMPLE) || guard.heldMutex() == NULL)
        return 10;
    HWND hwnd = createMainWindow(guard);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    pumpUntil([] { return false; }, 20ms);
    if (GetForegroundWindow() == hwnd)
        return 15;
    if (guard.Create(IDS_SAMPLE) != FALSE)
        return 11;
    if (guard.heldMutex() != NULL)
        return 12;
    if (IsIconic(hwnd) || GetForegroundWindow() != hwnd)
        return 13;
    if (guard.GetClassNameA() != "Sample Class")
        return 14;
    say("done");
    std::this_thread::sleep_for(30s);
    return 0;
}

class SingleInstanceTest : public PlatformTest {
protected:
    // Starts a later instance and answers what its Create said: 1 TRUE, 0 FALSE.
    static int startLater() {
        ChildProcess later("later_instance");
        return later.wait(20s);
    }
};

TEST_F(SingleInstanceTest, SecondStartBringsTheMinimizedFirstForwardAndGivesUp) {
    ChildProcess first("first_instance", {}, true);
    std::string line;
    ASSERT_TRUE(first.readLine(line, 20s));
    ASSERT_EQ(line, "ready");

    EXPECT_EQ(startLater(), 0);

    ASSERT_TRUE(first.readLine(line, 20s));
    EXPECT_EQ(line.rfind("restored ", 0), 0u) << line;
    EXPECT_NE(line.find("WM_SIZE restored"), std::string::npos) << line;
    EXPECT_NE(line.find("WM_ACTIVATE active"), std::string::npos) << line;
    EXPECT_EQ(first.wait(20s), 0);

    EXPECT_EQ(startLater(), 1) << "the name is free once the first instance has ended";
}

TEST_F(SingleInstanceTest, KilledFirstInstanceLeavesTheNameFree) {
    ChildProcess holder("holder", {}, true);
    std::string line;
    ASSERT_TRUE(holder.readLine(line, 20s));
    ASSERT_EQ(line, "ready");
    // No window of the class exists: the later start gives up without activating anything.
    EXPECT_EQ(startLater(), 0);
    holder.kill(SIGKILL);
    holder.wait(20s);
    EXPECT_EQ(startLater(), 1);
}

TEST_F(SingleInstanceTest, SecondCreateOnOneGuardFindsItsOwnWindowAndHoldsNothing) {
    ChildProcess twice("twice", {}, true);
    std::string line;
    ASSERT_TRUE(twice.readLine(line, 20s)) << "exit " << twice.wait(1s);
    ASSERT_EQ(line, "done");
    // Neither handle was closed, so the name stays taken while that process runs.
    EXPECT_EQ(startLater(), 0);
    twice.kill(SIGKILL);
    twice.wait(20s);
    EXPECT_EQ(startLater(), 1);
}

TEST_F(SingleInstanceTest, NameComesFromTheFirstLineOfTheStringResource) {
    struct Case {
        UINT id;
        const char* name;
    } cases[] = {
        {IDS_SAMPLE, "Sample Class"},
        {IDS_PLAIN, "Plain Class"},
        {IDS_MISSING, " Class"},
    };
    for (const auto& c : cases) {
        Guard guard;
        EXPECT_EQ(guard.GetClassNameA(), "");
        ASSERT_EQ(guard.Create(c.id), TRUE) << c.id;
        EXPECT_EQ(guard.GetClassNameA(), c.name);
        EXPECT_NE(guard.heldMutex(), nullptr);

        WNDCLASSA wc{};
        HINSTANCE instance = AfxGetModuleState()->m_hCurrentInstanceHandle;
        ASSERT_TRUE(GetClassInfoA(instance, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.style, UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
        EXPECT_EQ(wc.lpfnWndProc, AfxGetAfxWndProc());
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.cbWndExtra, 0);
        EXPECT_EQ(wc.hCursor, LoadCursorA(NULL, IDC_ARROW));
        EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1)));
        EXPECT_EQ(platform::iconDescription(wc.hIcon), c.id == IDS_SAMPLE ? "sample icon" : "");
    }
}

TEST_F(SingleInstanceTest, NameCannotReachOutsideTheRuntimeDirectory) {
    Guard guard;
    ASSERT_EQ(guard.Create(IDS_ESCAPING), TRUE);
    EXPECT_EQ(guard.GetClassNameA(), "../../escaped Class");
    const std::filesystem::path runtime = temp().file("runtime");
    int named = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp().path())) {
        auto path = entry.path().string();
        if (path.find("escaped") != std::string::npos) {
            ++named;
            EXPECT_EQ(path.rfind(runtime.string() + "/", 0), 0u) << path;
        }
    }
    EXPECT_GT(named, 0) << "the mutex has no file of its own";
}

TEST_F(SingleInstanceTest, RefusedClassRegistrationIsReported) {
    platform::clearMessageBoxes();
    Guard guard;
    EXPECT_EQ(guard.Create(IDS_TOO_LONG), FALSE);
    auto boxes = platform::shownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to register window class!");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONHAND));
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_OK));
    platform::clearMessageBoxes();
}

} // namespace
} // namespace afx::test
