// Windows of another process, reached through the ordinary window calls.
#include "platform/Win32.h"
#include "platform/backend/DesktopDirectory.h"
#include "platform/user/ForeignWindows.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace afx::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kClass = "Owner Class";

std::vector<std::string> journal;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SHOWWINDOW:
        journal.push_back(wParam ? "show" : "hide");
        break;
    case WM_SIZE:
        journal.push_back(wParam == SIZE_RESTORED ? "size restored" : "size other");
        break;
    case WM_ACTIVATE:
        journal.push_back(LOWORD(wParam) == WA_INACTIVE ? "inactive" : "active");
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND createWindow(const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL, NULL,
                           NULL);
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    MSG msg;
    for (;;) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::waitMessageFor(50);
    }
}

// A program whose window the user has minimized; it reports what its loop saw once the window
// is back and active, and stays until it is killed.
AFX_CHILD_MAIN(window_owner) {
    HWND hwnd = createWindow("owner");
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    pumpUntil([] { return false; }, 20ms);
    journal.clear();
    std::printf("ready\n");
    std::fflush(stdout);
    bool back = pumpUntil(
        [&] {
            return !IsIconic(hwnd) && GetForegroundWindow() == hwnd && GetActiveWindow() == hwnd;
        },
        20s);
    std::string seen;
    for (const auto& j : journal)
        seen += (seen.empty() ? "" : ",") + j;
    std::printf("%s %s\n", back ? "back" : "still-minimized", seen.c_str());
    std::fflush(stdout);
    // Still there for whatever else the test asks, until it ends this process.
    pumpUntil([] { return false; }, 30s);
    return 0;
}

// A program with a dialog-like pop-up that was last active before the program lost the
// activation; the pop-up is what should come to the foreground.
AFX_CHILD_MAIN(popup_owner) {
    HWND main = createWindow("main");
    ShowWindow(main, SW_SHOWNORMAL);
    HWND popup =
        CreateWindowExA(0, kClass, "popup", WS_POPUP, 0, 0, 100, 100, main, NULL, NULL, NULL);
    ShowWindow(popup, SW_SHOW);
    SetActiveWindow(popup);
    SetActiveWindow(NULL);
    pumpUntil([] { return false; }, 20ms);
    if (GetLastActivePopup(main) != popup || GetActiveWindow() != NULL)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    bool front = pumpUntil([&] { return GetForegroundWindow() == popup; }, 20s);
    std::printf("%s\n", front ? "popup in front" : "popup behind");
    std::fflush(stdout);
    pumpUntil([] { return false; }, 30s);
    return 0;
}

// A program that retitles its window when the test creates the file named by its argument.
AFX_CHILD_MAIN(retitling_owner) {
    HWND hwnd = createWindow("before");
    ShowWindow(hwnd, SW_SHOWNORMAL);
    std::printf("ready\n");
    std::fflush(stdout);
    if (!pumpUntil([&] { return ::access(args.at(0).c_str(), F_OK) == 0; }, 20s))
        return 1;
    SetWindowTextA(hwnd, "after");
    std::printf("retitled\n");
    std::fflush(stdout);
    pumpUntil([] { return false; }, 30s);
    return 0;
}

// Many windows of one process, published as their records, for walks to go through.
AFX_CHILD_MAIN(many_windows) {
    const int count = std::stoi(args.at(0));
    for (int i = 0; i < count; ++i) {
        platform::DesktopRecord r;
        r.window = 0x1000 + std::uint64_t(i);
        r.className = "Walked";
        r.title = std::to_string(i);
        if (!platform::DesktopDirectory::publish(r))
            return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(30s);
    return 0;
}

// Walks every window of the class from the first to the last, as a program looking for one
// would, and prints how many different ones it met.
AFX_CHILD_MAIN(walker) {
    std::set<HWND> seen;
    int steps = 0;
    for (HWND h = FindWindowExA(NULL, NULL, "Walked", NULL); h && steps < 100000;
         h = FindWindowExA(NULL, h, "Walked", NULL), ++steps)
        seen.insert(h);
    std::printf("%d %zu\n", steps, seen.size());
    std::fflush(stdout);
    return 0;
}

// Runs an entry point of this binary in a child under strace, counting the calls of one kind
// it makes; nothing where strace is missing or cannot trace. The child's output goes to `out`.
std::optional<int> countCalls(const std::string& syscall, const std::string& entry,
                              const std::string& log, const std::string& out) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        return std::nullopt;
    ChildCommand command(entry, {});
    const std::string traced = "trace=" + syscall;
    std::vector<const char*> argv = {"/usr/bin/strace", "-f", "-qq",          "-o",
                                     log.c_str(),       "-e", traced.c_str(), "--"};
    for (char* const* a = command.argv(); *a; ++a)
        argv.push_back(*a);
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(log);
    int calls = 0;
    for (std::string line; std::getline(in, line);)
        calls += line.find(syscall + "(") != std::string::npos ? 1 : 0;
    return calls;
}

// A window kept hidden: others find it once the quiet change is published.
AFX_CHILD_MAIN(hidden_owner) {
    HWND hwnd = createWindow("hidden");
    std::printf("%s\n", hwnd ? "ready" : "failed");
    std::fflush(stdout);
    pumpUntil([] { return false; }, 30s);
    return 0;
}

// One window's life: created hidden, shown, retitled, minimized, destroyed; and one created
// and destroyed at once, which no other process needs to hear of.
AFX_CHILD_MAIN(window_life) {
    HWND hwnd = createWindow("life");
    ShowWindow(hwnd, SW_SHOW);
    SetWindowTextA(hwnd, "renamed");
    SetWindowTextA(hwnd, "renamed");
    ShowWindow(hwnd, SW_MINIMIZE);
    DestroyWindow(hwnd);
    DestroyWindow(createWindow("brief"));
    return 0;
}

// Hidden windows made one every 10 ms and then all destroyed: the windows never settle for the
// quiet delay, so none of them needs a record. Says "stalled" when a pause between two steps
// was long enough to let the windows settle after all.
AFX_CHILD_MAIN(window_burst) {
    using Clock = std::chrono::steady_clock;
    std::vector<HWND> windows;
    auto last = Clock::now();
    auto longest = Clock::duration::zero();
    auto step = [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    };
    for (int i = 0; i < 20; ++i) {
        windows.push_back(createWindow("burst"));
        step();
        std::this_thread::sleep_for(10ms);
    }
    for (HWND h : windows) {
        DestroyWindow(h);
        step();
    }
    std::printf("%s\n", longest >= 40ms ? "stalled" : "steady");
    return 0;
}

// A window kept hidden while others come and go every 10 ms, until the file named by the
// argument exists.
AFX_CHILD_MAIN(busy_owner) {
    createWindow("kept");
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 2000 && ::access(args.at(0).c_str(), F_OK) != 0; ++i) {
        DestroyWindow(createWindow("passing"));
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

class ForeignWindowTest : public PlatformTest {};

TEST_F(ForeignWindowTest, AWindowKeptHiddenIsFoundByOthers) {
    ChildProcess owner("hidden_owner", {}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "ready");
    HWND theirs = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (theirs = FindWindowExA(NULL, NULL, kClass, "hidden")); }));
    EXPECT_TRUE(IsWindow(theirs));
}

TEST_F(ForeignWindowTest, EachChangeOthersCanSeeIsOneRecordWrite) {
    auto renames =
        countCalls("renameat", "window_life", temp().file("strace.log"), temp().file("life.txt"));
    if (!renames)
        GTEST_SKIP() << "strace cannot trace here";
    // Created and shown: one write; retitled: one (the same title again: none); minimized: one.
    // Hidden and destroyed: none but the removal. Created and destroyed at once: none. (A
    // machine that stalls this child for the whole quiet delay between two steps may let one
    // quiet write through; writing every change would take six.)
    EXPECT_GE(*renames, 3);
    EXPECT_LE(*renames, 4);
}

TEST_F(ForeignWindowTest, ABurstOfWindowsMadeAndDestroyedWritesNoRecord) {
    const std::string out = temp().file("burst.txt");
    auto renames = countCalls("renameat", "window_burst", temp().file("strace.log"), out);
    if (!renames)
        GTEST_SKIP() << "strace cannot trace here";
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    if (line == "stalled")
        GTEST_SKIP() << "the child was held up for the whole quiet delay";
    EXPECT_EQ(line, "steady");
    EXPECT_EQ(*renames, 0);
}

TEST_F(ForeignWindowTest, AHiddenWindowIsFoundWhileOthersKeepComingAndGoing) {
    const std::string stop = temp().file("stop");
    ChildProcess owner("busy_owner", {stop}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "ready");
    EXPECT_TRUE(waitUntil([&] { return FindWindowExA(NULL, NULL, kClass, "kept") != nullptr; }))
        << "a busy process still publishes its quiet changes";
    std::fclose(std::fopen(stop.c_str(), "w"));
    EXPECT_EQ(owner.wait(20s), 0);
}

TEST_F(ForeignWindowTest, AWalkListsTheDesktopOnceNotOncePerStep) {
    constexpr int kWindows = 200;
    ChildProcess owner("many_windows", {std::to_string(kWindows)}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "ready");
    const std::string out = temp().file("walk.txt");
    auto reads = countCalls("getdents64", "walker", temp().file("strace.log"), out);
    if (!reads)
        GTEST_SKIP() << "strace cannot trace here";
    std::ifstream in(out);
    std::getline(in, line);
    EXPECT_EQ(line, std::to_string(kWindows) + " " + std::to_string(kWindows))
        << "every window once";
    // One listing takes a few reads of the directory; a listing per step would take hundreds.
    EXPECT_LT(*reads, 20);

    // And in the order they were published.
    std::string titles;
    for (HWND h = FindWindowExA(NULL, NULL, "Walked", NULL); h;
         h = FindWindowExA(NULL, h, "Walked", NULL)) {
        char title[32];
        GetWindowTextA(h, title, sizeof title);
        titles += std::string(titles.empty() ? "" : ",") + title;
    }
    std::string expected;
    for (int i = 0; i < kWindows; ++i)
        expected += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(titles, expected);
}

TEST_F(ForeignWindowTest, TitleChangesAreSeenByOtherProcesses) {
    const std::string go = temp().file("go");
    ChildProcess owner("retitling_owner", {go}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "ready");
    HWND theirs = FindWindowExA(NULL, NULL, kClass, "before");
    ASSERT_NE(theirs, nullptr);
    char text[64];
    EXPECT_EQ(GetWindowTextA(theirs, text, sizeof text), 6);
    EXPECT_STREQ(text, "before");
    EXPECT_EQ(GetClassNameA(theirs, text, sizeof text), int(std::strlen(kClass)));
    EXPECT_STREQ(text, kClass);
    EXPECT_EQ(GetClassNameA(theirs, text, 6), 5) << "cut to the buffer, with its zero";
    EXPECT_STREQ(text, "Owner");

    std::fclose(std::fopen(go.c_str(), "w"));
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "retitled");
    EXPECT_EQ(FindWindowExA(NULL, NULL, kClass, "after"), theirs);
    EXPECT_EQ(FindWindowExA(NULL, NULL, kClass, "before"), nullptr);
    EXPECT_EQ(GetWindowTextA(theirs, text, sizeof text), 5);
    EXPECT_STREQ(text, "after");
    EXPECT_EQ(GetWindowTextLengthA(theirs), 5);

    owner.kill(SIGKILL);
    owner.wait(20s);
    std::strcpy(text, "stale");
    EXPECT_EQ(GetWindowTextA(theirs, text, sizeof text), 0);
    EXPECT_EQ(GetClassNameA(theirs, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(ForeignWindowTest, ForegroundGoesToTheLastActivePopupOfTheOtherProcess) {
    ChildProcess owner("popup_owner", {}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s)) << "exit " << owner.wait(1s);
    ASSERT_EQ(line, "ready");
    HWND theirs = FindWindowExA(NULL, NULL, kClass, "main");
    ASSERT_NE(theirs, nullptr);
    EXPECT_TRUE(SetForegroundWindow(GetLastActivePopup(theirs)));
    ASSERT_TRUE(owner.readLine(line, 20s));
    EXPECT_EQ(line, "popup in front");
}

TEST_F(ForeignWindowTest, WindowOfAnotherProcessIsFoundAfterOwnAndBroughtBack) {
    ChildProcess owner("window_owner", {}, true);
    std::string line;
    ASSERT_TRUE(owner.readLine(line, 20s));
    ASSERT_EQ(line, "ready");

    HWND mine = createWindow("mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(FindWindowExA(NULL, NULL, "OWNER class", NULL), mine) << "own windows come first";
    HWND theirs = FindWindowExA(NULL, mine, kClass, NULL);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(FindWindowExA(NULL, NULL, kClass, "owner"), theirs);
    EXPECT_EQ(FindWindowExA(NULL, theirs, kClass, NULL), nullptr);
    EXPECT_EQ(FindWindowExA(NULL, NULL, "No Such Class", NULL), nullptr);
    EXPECT_EQ(FindWindowExA(NULL, mine, kClass, NULL), theirs)
        << "the same window, the same handle";

    EXPECT_TRUE(IsWindow(theirs));
    EXPECT_TRUE(IsIconic(theirs));
    EXPECT_EQ(GetLastActivePopup(theirs), theirs);
    EXPECT_FALSE(ShowWindow(theirs, SW_HIDE)) << "another process's window is not hidden from here";
    EXPECT_TRUE(ShowWindow(theirs, SW_RESTORE));
    EXPECT_TRUE(BringWindowToTop(theirs));
    EXPECT_TRUE(SetForegroundWindow(GetLastActivePopup(theirs)));

    ASSERT_TRUE(owner.readLine(line, 20s));
    EXPECT_EQ(line.rfind("back ", 0), 0u) << line;
    const std::string seen = "," + line.substr(5) + ",";
    EXPECT_NE(seen.find(",size restored,"), std::string::npos) << line;
    EXPECT_NE(seen.find(",active,"), std::string::npos) << line;
    owner.kill(SIGKILL);
    owner.wait(20s);

    EXPECT_FALSE(IsWindow(theirs));
    EXPECT_FALSE(IsIconic(theirs));
    EXPECT_FALSE(SetForegroundWindow(theirs));
    EXPECT_EQ(FindWindowExA(NULL, mine, kClass, NULL), nullptr);
    EXPECT_TRUE(DestroyWindow(mine));
}

TEST_F(ForeignWindowTest, ForgedForeignHandlesNameNothing) {
    // Handles in the foreign range that were never handed out, and one of a stale generation.
    HWND forged = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        platform::detail::encodeHandle(platform::HandleKind::Window, 0x80001234u, 1)));
    HWND staleGeneration = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        platform::detail::encodeHandle(platform::HandleKind::Window, 0x80000000u, 7)));
    for (HWND h : {forged, staleGeneration}) {
        EXPECT_TRUE(platform::ForeignWindows::isForeignHandle(h));
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(IsIconic(h));
        EXPECT_FALSE(ShowWindow(h, SW_RESTORE));
        EXPECT_FALSE(BringWindowToTop(h));
        EXPECT_FALSE(SetForegroundWindow(h));
        EXPECT_EQ(GetLastActivePopup(h), nullptr);
        EXPECT_EQ(FindWindowExA(NULL, h, NULL, NULL), nullptr);
    }
}

} // namespace
} // namespace afx::test
