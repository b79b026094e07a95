// The common dialogs on the GTK backend under the Xvfb of scripts/test-gtk.sh: the desktop's
// file and colour choosers, answered by keys injected into the X server (XTest through
// xdotool), as a person would answer them.
#include "platform/Win32.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "tests/support/PlatformTest.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace afx::test {
namespace {

using namespace std::chrono_literals;

int run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ownerEnabledMeanwhile = true;
int appMessages = 0;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        ++appMessages;
        ownerEnabledMeanwhile = IsWindowEnabled(hwnd) != FALSE;
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A person at the display: once a window of that title is there, gives it the focus and
// presses the keys (xdotool's words: "key ctrl+l", "type /tmp/a", ...), one after another.
class Person {
public:
    Person(std::string title, std::vector<std::string> steps)
        : thread_([title = std::move(title), steps = std::move(steps), this] {
              std::string find = "xdotool search --name '^" + title + "$' windowfocus --sync";
              for (int i = 0; i < 200 && !found_; ++i) {
                  if (run(find + " >/dev/null 2>&1") == 0)
                      found_ = true;
                  else
                      std::this_thread::sleep_for(50ms);
              }
              if (!found_)
                  return;
              // The chooser takes keys once it has laid out its widgets.
              std::this_thread::sleep_for(500ms);
              // The window is focused before each step, and the keys go to the focus rather
              // than to the window found: a key that closes the window must still be
              // released, or the server repeats it into whatever window comes next. A step
              // marked '@' goes to whatever has the focus now (a window the chooser opened).
              for (const auto& step : steps) {
                  bool here = !step.empty() && step.front() == '@';
                  if (!here && run(find + " >/dev/null 2>&1") != 0)
                      break;
                  run("xdotool " + step.substr(here ? 1 : 0) + " >/dev/null 2>&1");
                  std::this_thread::sleep_for(300ms);
              }
          }) {}
    ~Person() {
        if (thread_.joinable())
            thread_.join();
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
    // Whether the window came up, once the person is done.
    bool found() {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }

private:
    bool found_ = false;
    std::thread thread_;
};

class GtkDialogsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!std::getenv("AFXKIT_TEST_DISPLAY"))
            GTEST_SKIP() << "needs the display that scripts/test-gtk.sh starts";
        // The choosers keep what they were last shown in their settings: the tests' go to
        // memory, not to the user's.
        ::setenv("GSETTINGS_BACKEND", "memory", 0);
        std::string problem;
        auto gtkBackend = afx::platform::openGtkBackend(problem);
        ASSERT_TRUE(gtkBackend) << problem;
        ASSERT_TRUE(afx::platform::setBackend(std::move(gtkBackend)));
        WNDCLASSA wc{};
        wc.lpfnWndProc = &ownerProc;
        wc.lpszClassName = "GtkDialogOwner";
        ASSERT_TRUE(RegisterClassA(&wc));
        owner_ = CreateWindowExA(0, "GtkDialogOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 240, 160, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        pumpFor(300ms);
        appMessages = 0;
        ownerEnabledMeanwhile = true;
    }
    void TearDown() override {
        afx::platform::clearMessageBoxes();
        if (owner_) {
            DestroyWindow(owner_);
            pumpFor(50ms);
            UnregisterClassA("GtkDialogOwner", nullptr);
            afx::platform::setBackend(nullptr);
        }
        PlatformTest::TearDown();
    }
    static void pumpFor(std::chrono::milliseconds span) {
        auto end = std::chrono::steady_clock::now() + span;
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    OPENFILENAMEA request(const char* title, DWORD flags) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner_;
        ofn.lpstrFile = file_;
        ofn.nMaxFile = sizeof file_;
        ofn.lpstrTitle = title;
        ofn.lpstrInitialDir = temp().path().c_str();
        ofn.Flags = flags | OFN_NOCHANGEDIR;
        return ofn;
    }

    HWND owner_ = nullptr;
    char file_[4096] = {};
};

TEST_F(GtkDialogsTest, AFileTypedIntoTheOpenChooserIsTheOneChosen) {
    std::string path = temp().file("chosen.txt");
    std::ofstream(path) << "x";
    OPENFILENAMEA ofn = request("Open a report", OFN_FILEMUSTEXIST);
    static const char filter[] = "Text\0*.txt\0All\0*.*\0";
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    PostMessageA(owner_, WM_APP, 0, 0);
    Person person("Open a report", {"key ctrl+l", "type --delay 20 '" + path + "'", "key Return"});
    ASSERT_TRUE(GetOpenFileNameA(&ofn)) << CommDlgExtendedError();
    EXPECT_TRUE(person.found());
    EXPECT_EQ(std::string(file_), path);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(appMessages, 1) << "the caller's windows got their messages meanwhile";
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(GtkDialogsTest, ANameTypedIntoTheSaveChooserGetsTheDefaultExtension) {
    OPENFILENAMEA ofn = request("Export", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    ofn.lpstrDefExt = "csv";
    std::strcpy(file_, "draft");
    Person person("Export",
                  {"key ctrl+a", "type --delay 20 '" + temp().file("table") + "'", "key Return"});
    ASSERT_TRUE(GetSaveFileNameA(&ofn)) << CommDlgExtendedError();
    EXPECT_TRUE(person.found());
    EXPECT_EQ(std::string(file_), temp().file("table.csv"));
}

TEST_F(GtkDialogsTest, ReplacingAFileIsAskedOnceByTheChooserItself) {
    std::string path = temp().file("old.csv");
    std::ofstream(path) << "x";
    OPENFILENAMEA ofn = request("Export again", OFN_OVERWRITEPROMPT);
    afx::platform::clearMessageBoxes();
    afx::platform::queueMessageBoxAnswer(IDYES); // a second question is answered, and counted
    Person person("Export again", {"key ctrl+a", "type --delay 20 '" + path + "'", "key Return",
                                   "@key alt+r"});
    ASSERT_TRUE(GetSaveFileNameA(&ofn)) << CommDlgExtendedError();
    EXPECT_TRUE(person.found());
    EXPECT_EQ(std::string(file_), path);
    EXPECT_TRUE(afx::platform::shownMessageBoxes().empty()) << "asked a second time";
}

TEST_F(GtkDialogsTest, EscapeCancelsTheChooserWithNoError) {
    OPENFILENAMEA ofn = request("Pick one", 0);
    Person person("Pick one", {"key Escape"});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_TRUE(person.found());
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(GtkDialogsTest, TheColourChooserOpensOnTheColourAndAnswersTheOneTyped) {
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner_;
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(0x12, 0x34, 0x56);
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    // The editor's colour entry has the focus; Alt+S is the Select button.
    Person person("Color",
                  {"key ctrl+a", "type --delay 20 '#336699'", "key Return", "key alt+s"});
    ASSERT_TRUE(ChooseColorA(&cc)) << CommDlgExtendedError();
    EXPECT_TRUE(person.found());
    EXPECT_EQ(cc.rgbResult, RGB(0x33, 0x66, 0x99));
}

} // namespace
} // namespace afx::test
