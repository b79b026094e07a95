// The GTK backend on a real X server (the Xvfb of scripts/test-gtk.sh): what the screen shows,
// and what input injected into the X server (XTest through xdotool, the window manager's close
// message, another X client's clipboard) does to the windows.
#include "platform/Win32.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/gdi/WindowImage.h"
#include "platform/user/Resources.h"
#include "tests/support/PlatformTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

// Handed to posix_spawnp in XclipServer, so that the child finds the same display as the tests.
// POSIX has the program declare it itself.
extern char** environ;

namespace afx::test {
namespace {

namespace gtk = afx::platform::gtk;
using namespace std::chrono_literals;

struct Message {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The window procedure is a free function and cannot see the fixture, so it reaches the running
// test's messages_ through this pointer. SetUp sets it and TearDown clears it before messages_ is
// destroyed.
std::vector<Message>* journal;

// Records a message before handling it, so messages sent from inside DefWindowProcA stand after
// the one that caused them. The close test relies on this to find WM_SYSCOMMAND first and WM_CLOSE
// second.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (journal)
        journal->push_back(Message{hwnd, message, wParam, lParam});
    // BeginPaint validates the update region. Without it WM_PAINT would be generated again and
    // again, and pumpOnce, which runs until the queue is empty, would not return.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Blocks the calling thread until the shell has finished, and no window messages are handled on it
// meanwhile. A command that needs an answer from the windows must therefore run on another thread.
// Returns -1 when the command did not exit normally.
int run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string hex(unsigned long xid) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", xid);
    return text;
}

class GtkDisplayTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Skipping returns from SetUp and leaves out the test body, but TearDown still runs. That
        // is why registered_ is set only after the class is registered: TearDown reads it to know
        // whether there is anything to undo.
        if (!std::getenv("AFXKIT_TEST_DISPLAY"))
            GTEST_SKIP() << "needs the display that scripts/test-gtk.sh starts";
        std::string problem;
        auto gtkBackend = afx::platform::openGtkBackend(problem);
        ASSERT_TRUE(gtkBackend) << problem;
        ASSERT_TRUE(afx::platform::setBackend(std::move(gtkBackend)));
        journal = &messages_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = &recordingProc;
        wc.lpszClassName = "GtkTestWindow";
        ASSERT_TRUE(RegisterClassA(&wc));
        registered_ = true;
    }
    // The order matters: windows go while their backend and class still exist, the pump lets the
    // destruction be worked off, and only then are the class and the backend removed. The journal
    // is cut last, as DestroyWindow still sends messages to recordingProc.
    void TearDown() override {
        if (registered_) {
            for (HWND hwnd : made_)
                if (IsWindow(hwnd))
                    DestroyWindow(hwnd);
            pumpFor(50ms);
            UnregisterClassA("GtkTestWindow", nullptr);
            afx::platform::setBackend(nullptr);
        }
        journal = nullptr;
        PlatformTest::TearDown();
    }

    HWND make(const char* title, int x, int y, int width, int height) {
        HWND hwnd = CreateWindowExA(0, "GtkTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                    y, width, height, nullptr, nullptr, nullptr, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }

    // Handles what is queued and returns as soon as the queue is empty, where GetMessageA would
    // block and keep the callers from looking at their clock.
    void pumpOnce() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Runs for the whole span even if nothing arrives. The short sleep keeps the wait from
    // spinning.
    void pumpFor(std::chrono::milliseconds span) {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pumpOnce();
            std::this_thread::sleep_for(5ms);
        }
    }
    // Runs the loop until ready() holds; false after five seconds.
    bool pumpUntil(const std::function<bool()>& ready) {
        // The deadline is looked at only between rounds, so a slow ready(), such as one that takes
        // a screenshot, can overrun it. Whatever ready() stored in its captures stays there from
        // the last try, and tests go on to read it.
        auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            pumpOnce();
            if (ready())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // A window that cannot be described fails the test without stopping it, and a default
    // ShownWindow is returned.
    gtk::ShownWindow shown(HWND hwnd) {
        gtk::ShownWindow out;
        EXPECT_TRUE(gtk::describeWindow(hwnd, out));
        return out;
    }
    // The window shown on the screen, with its client area laid out.
    gtk::ShownWindow onScreen(HWND hwnd) {
        // The backend may know the window's id before the server answers for it, so xdotool is
        // asked as well. The wait's result is not reported: after a timeout the last description
        // comes back, which is why several tests assert that xid is not 0.
        gtk::ShownWindow out;
        pumpUntil([&] {
            return gtk::describeWindow(hwnd, out) && out.xid && out.clientWidth > 0 &&
                   run("xdotool getwindowgeometry " + hex(out.xid) + " >/dev/null 2>&1") == 0;
        });
        return out;
    }
    // Looks at everything recorded since messages_ was last cleared, so tests clear it just before
    // the input whose effect they check.
    bool received(UINT message, WPARAM wParam) const {
        return std::any_of(messages_.begin(), messages_.end(), [&](const Message& m) {
            return m.message == message && m.wParam == wParam;
        });
    }
    // Gives the first such message, or messages_.size() if there is none. So "less than size()"
    // means it arrived, and in a comparison of two messages an absent one counts as last.
    std::size_t indexOf(UINT message) const {
        for (std::size_t i = 0; i < messages_.size(); ++i)
            if (messages_[i].message == message)
                return i;
        return messages_.size();
    }

    // The screen's pixels in a rectangle of an X window, as 0x00RRGGBB.
    std::vector<std::uint32_t> screenshot(unsigned long xid, const RECT& area) {
        std::string file = tempFile("shot.rgb");
        // The crop is width x height + left + top: an area of {10, 20, 110, 70} becomes
        // 100x50+10+20.
        std::string command =
            "import -window " + hex(xid) + " -crop " + std::to_string(area.right - area.left) +
            "x" + std::to_string(area.bottom - area.top) + "+" + std::to_string(area.left) + "+" +
            std::to_string(area.top) + " +repage -depth 8 rgb:" + file;
        std::vector<std::uint32_t> pixels;
        // An empty result means the shot failed. It equals no real image, so a caller inside
        // pumpUntil simply tries again.
        if (run(command) != 0)
            return pixels;
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // The raw file has three bytes a pixel, red first: 200, 30, 40 becomes 0xC81E28. The bound
        // i + 2 leaves out an incomplete pixel at the end.
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
            pixels.push_back(std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 |
                             bytes[i + 2]);
        return pixels;
    }
    std::string tempFile(const std::string& name) { return temp().file(name); }

    std::vector<Message> messages_;
    std::vector<HWND> made_;
    bool registered_ = false;
};

// Draws outside WM_PAINT; ReleaseDC presents what was drawn.
void drawScene(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 40));
    FillRect(dc, &client, white);
    // Right and bottom are exclusive, so the box covers x from 10 to 89 and y from 10 to 49.
    RECT box{10, 10, 90, 50};
    FillRect(dc, &box, red);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 20, 70, "afxkit on X", 11);
    ReleaseDC(hwnd, dc);
    DeleteObject(white);
    DeleteObject(red);
}

TEST_F(GtkDisplayTest, TheClientAreaOnTheScreenIsTheWindowsImagePixelForPixel) {
    HWND hwnd = make("Pixels", 40, 60, 220, 140);
    auto screen = onScreen(hwnd);
    ASSERT_NE(screen.xid, 0u);
    drawScene(hwnd);
    // The image is copied once, after the drawing, while the screenshot is repeated below: the
    // server may show the new pixels a little later.
    afx::platform::ImageCopy image;
    ASSERT_TRUE(afx::platform::copyWindowImage(hwnd, RECT{0, 0, 220, 140}, image));
    ASSERT_EQ(image.width, 220);
    ASSERT_EQ(image.height, 140);
    // The X window also holds what lies above the client area, such as a menu bar, so the client
    // area's offset is added before cropping.
    RECT area{screen.clientX, screen.clientY, screen.clientX + 220, screen.clientY + 140};
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(pumpUntil([&] {
        pixels = screenshot(screen.xid, area);
        return pixels == image.pixels;
    })) << "the screen shows other pixels than the window's image";
    ASSERT_EQ(pixels.size(), image.pixels.size());
    // Index 4420 is column 20 of row 20. Its fixed colour shows that the scene was drawn, which
    // two equal but blank images would not.
    EXPECT_EQ(pixels[std::size_t(20 * 220 + 20)], 0xC81E28u) << "inside the red box";
}

TEST_F(GtkDisplayTest, TheMenuBarShowsItsLabelsAndAPointerClickSendsTheItemsCommand) {
    HWND hwnd = make("Menus", 0, 0, 300, 160);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 7, "&New\tCtrl+N");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING | MF_GRAYED, 8, "&Save");
    AppendMenuA(file, MF_STRING | MF_CHECKED, 9, "&Wrap");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_STRING, 10, "&Help");
    SetMenu(hwnd, bar);
    auto screen = onScreen(hwnd);
    ASSERT_TRUE(pumpUntil([&] { return shown(hwnd).menuBar.size() == 2; }));
    // Read again because the first description may predate the bar, whose height moves the client
    // area down and whose item rectangles are clicked below.
    screen = shown(hwnd);
    EXPECT_EQ(screen.menuBar, (std::vector<std::string>{"File", "Help"}));
    EXPECT_GT(screen.clientY, 0) << "the bar sits above the client area";

    // The bar's labels are drawn: its pixels are not all one colour.
    auto barPixels = screenshot(screen.xid, RECT{0, 0, 300, screen.clientY});
    ASSERT_FALSE(barPixels.empty());
    // The count of pixels equal to the first one reaches the total only if the bar is a single
    // colour.
    EXPECT_NE(std::count(barPixels.begin(), barPixels.end(), barPixels.front()),
              std::ptrdiff_t(barPixels.size()));

    messages_.clear();
    const RECT& fileItem = screen.menuBarItems[0];
    run("xdotool mousemove --window " + hex(screen.xid) + " " +
        std::to_string((fileItem.left + fileItem.right) / 2) + " " +
        std::to_string((fileItem.top + fileItem.bottom) / 2) + " click 1");
    // Four entries were appended but three are expected, as the separator is not listed. That
    // makes "Wrap" number 2. The greyed "Save" is listed as number 1.
    ASSERT_TRUE(pumpUntil([&] { return shown(hwnd).openMenu.size() == 3; }))
        << "the File pop-up opens";
    EXPECT_LT(indexOf(WM_INITMENUPOPUP), messages_.size()) << "initialised before it is shown";
    // A copy, since newItem refers into it and each call of shown() returns a new description.
    auto open = shown(hwnd).openMenu;
    EXPECT_EQ(open[0].first, "New");
    EXPECT_EQ(open[2].first, "Wrap");
    const RECT& newItem = open[0].second;
    run("xdotool mousemove --window " + hex(screen.xid) + " " +
        std::to_string((newItem.left + newItem.right) / 2) + " " +
        std::to_string((newItem.top + newItem.bottom) / 2) + " click 1");
    EXPECT_TRUE(pumpUntil([&] { return received(WM_COMMAND, 7); }));
    EXPECT_LT(indexOf(WM_EXITMENULOOP), messages_.size());
    EXPECT_TRUE(shown(hwnd).openMenu.empty());

    // A changed bar shows once DrawMenuBar says so; so does a new title.
    ModifyMenuA(bar, 1, MF_BYPOSITION | MF_STRING, 11, "&About");
    DrawMenuBar(hwnd);
    SetWindowTextA(hwnd, "Menus, changed");
    EXPECT_TRUE(pumpUntil([&] {
        auto now = shown(hwnd);
        return now.menuBar == std::vector<std::string>{"File", "About"} &&
               now.title == "Menus, changed";
    }));
}

TEST_F(GtkDisplayTest, KeysAndClicksInjectedIntoTheServerArriveAsTheWindowsMessages) {
    HWND hwnd = make("Keys", 0, 0, 200, 120);
    auto screen = onScreen(hwnd);
    ASSERT_NE(screen.xid, 0u);
    pumpFor(100ms);
    messages_.clear();
    // Without a window manager the keyboard follows the pointer.
    run("xdotool mousemove --window " + hex(screen.xid) + " 50 " +
        std::to_string(screen.clientY + 30) + " key ctrl+n");
    // Key messages carry the virtual key, which for a letter is its capital, whether or not Shift
    // is down. Ctrl is pressed before N, so the first WM_KEYDOWN recorded has to be VK_CONTROL.
    ASSERT_TRUE(pumpUntil([&] { return received(WM_KEYDOWN, 'N'); }));
    EXPECT_LT(indexOf(WM_KEYDOWN), messages_.size());
    EXPECT_EQ(messages_[indexOf(WM_KEYDOWN)].wParam, WPARAM(VK_CONTROL));
    messages_.clear();
    run("xdotool key shift+a");
    // TranslateMessage makes the character out of the key press, so once WM_CHAR is here the
    // WM_KEYDOWN checked next is already recorded.
    ASSERT_TRUE(pumpUntil([&] { return received(WM_CHAR, 'A'); }));
    EXPECT_TRUE(received(WM_KEYDOWN, 'A'));

    // Text that no key of the layout carries comes through the input method, as UTF-8.
    messages_.clear();
    run("xdotool type \xc3\xa9");
    // The two UTF-8 bytes arrive as two WM_CHAR messages, 0xC3 and then 0xA9. Waiting for the
    // second means the first can be checked without another wait.
    ASSERT_TRUE(pumpUntil([&] { return received(WM_CHAR, 0xA9); }));
    EXPECT_TRUE(received(WM_CHAR, 0xC3));

    // A click at a point of the client area arrives there, in client coordinates.
    messages_.clear();
    run("xdotool mousemove --window " + hex(screen.xid) + " 40 " +
        std::to_string(screen.clientY + 25) + " click 1");
    ASSERT_TRUE(pumpUntil([&] { return indexOf(WM_LBUTTONUP) < messages_.size(); }));
    ASSERT_LT(indexOf(WM_LBUTTONDOWN), indexOf(WM_LBUTTONUP));
    EXPECT_EQ(messages_[indexOf(WM_LBUTTONDOWN)].lParam, MAKELPARAM(40, 25));
}

TEST_F(GtkDisplayTest, TheCloseButtonSendsCloseAndResizingSendsSizeAndRepaints) {
    HWND hwnd = make("Close me", 0, 0, 200, 120);
    auto screen = onScreen(hwnd);
    ASSERT_NE(screen.xid, 0u);
    pumpFor(100ms);
    messages_.clear();

    // xdotool sizes the whole X window, so the height above the client area is added to leave
    // exactly 200 for the client.
    ASSERT_EQ(run("xdotool windowsize " + hex(screen.xid) + " 320 " +
                  std::to_string(200 + screen.clientY)),
              0);
    ASSERT_TRUE(pumpUntil([&] {
        RECT client{};
        GetClientRect(hwnd, &client);
        return client.right == 320 && client.bottom == 200 && indexOf(WM_PAINT) < messages_.size();
    })) << "the new size reaches the window and it repaints";
    EXPECT_LT(indexOf(WM_SIZE), indexOf(WM_PAINT));
    EXPECT_EQ(messages_[indexOf(WM_SIZE)].lParam, MAKELPARAM(320, 200));

    // What a window manager sends for the close button.
    messages_.clear();
    // A connection of its own, so the message reaches the backend from outside, as one from a
    // window manager does.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_TRUE(x);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = screen.xid;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(x, screen.xid, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
    // Guards the two indexed reads below. The default handling of SC_CLOSE sends WM_CLOSE, whose
    // default handling destroys the window.
    ASSERT_GE(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(messages_[0].wParam, WPARAM(SC_CLOSE));
    EXPECT_EQ(messages_[1].message, UINT(WM_CLOSE));
}

// A foreground xclip that serves its text until it is stopped.
class XclipServer {
public:
    // With -quiet xclip stays in the foreground. Otherwise it would go on in a forked child, and
    // pid_ would name a process that has already ended.
    explicit XclipServer(const std::string& file) {
        const char* argv[] = {"xclip", "-quiet",     "-selection", "clipboard",
                              "-i",    file.c_str(), nullptr};
        posix_spawnp(&pid_, "xclip", nullptr, nullptr, const_cast<char**>(argv), environ);
    }
    // Waiting after the signal reaps the child, so no zombie is left behind.
    ~XclipServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    XclipServer(const XclipServer&) = delete;
    XclipServer& operator=(const XclipServer&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// A clipboard that cannot be opened gives a marker rather than an empty string, so a test waiting
// for an empty clipboard does not take that for success. The text is copied before CloseClipboard,
// and the handle is not freed because it belongs to the clipboard.
std::string clipboardText(HWND owner) {
    std::string text;
    if (!OpenClipboard(owner))
        return "(not opened)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(GtkDisplayTest, TextCrossesTheClipboardToAndFromAnotherXClient) {
    HWND hwnd = make("Clipboard", 0, 0, 120, 80);
    onScreen(hwnd);
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    const char text[] = "set by afxkit";
    // CF_TEXT ends with a null, and sizeof counts it: 14 bytes for 13 characters. Once
    // SetClipboardData succeeds the block belongs to the clipboard and must not be freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    ASSERT_TRUE(SetClipboardData(CF_TEXT, block));
    ASSERT_TRUE(CloseClipboard());

    // xclip waits for the answer while this thread keeps its loop running.
    std::string out = tempFile("pasted.txt");
    std::thread reader([&] { run("xclip -selection clipboard -o > " + out); });
    pumpFor(300ms);
    reader.join();
    std::ifstream pasted(out);
    std::string got((std::istreambuf_iterator<char>(pasted)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "set by afxkit");

    std::string in = tempFile("copied.txt");
    std::ofstream(in) << "copied elsewhere";
    XclipServer server(in);
    ASSERT_TRUE(server.started());
    // Polled because xclip needs a moment after its start to take over the selection.
    EXPECT_TRUE(pumpUntil([&] { return clipboardText(hwnd) == "copied elsewhere"; }));

    // Emptied here, the clipboard no longer answers the other program's text.
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(pumpUntil([&] { return clipboardText(hwnd).empty(); }));
}

TEST_F(GtkDisplayTest, AMessageBoxIsAModalDialogThatAnswersTheButtonPressed) {
    HWND hwnd = make("Owner", 0, 0, 200, 120);
    onScreen(hwnd);
    // Posted before the box opens and not pumped here, so only a loop running inside MessageBoxA
    // can deliver it.
    PostMessageA(hwnd, WM_APP, 1, 0);
    // MessageBoxA blocks this thread until it is answered, so the key must come from another
    // thread that is started first. It retries because xdotool fails as long as no window of that
    // title exists.
    std::thread person([] {
        // Return presses the default button; the second one here.
        for (int i = 0; i < 100; ++i) {
            if (run("xdotool search --name '^Question$' windowfocus --sync key Return "
                    ">/dev/null 2>&1") == 0)
                return;
            std::this_thread::sleep_for(50ms);
        }
    });
    int answer =
        MessageBoxA(hwnd, "Keep going?", "Question", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    person.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(received(WM_APP, 1)) << "the caller's windows kept getting their messages";
    EXPECT_TRUE(IsWindowEnabled(hwnd)) << "the owner is enabled again";
}

TEST_F(GtkDisplayTest, APopupMenuOpensAtItsPointAndAnswersTheItemClicked) {
    HWND hwnd = make("Popup", 100, 100, 240, 160);
    auto screen = onScreen(hwnd);
    ASSERT_NE(screen.xid, 0u);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 41, "&Cut");
    AppendMenuA(popup, MF_STRING, 42, "&Paste");
    RECT cut{};
    // TrackPopupMenu blocks the test's thread, so this one watches for the open menu and clicks
    // it. It writes cut, which the test reads only after join.
    std::thread person([&] {
        gtk::ShownWindow open;
        for (int i = 0; i < 200; ++i) {
            if (gtk::describeWindow(hwnd, open) && open.openMenu.size() == 2) {
                cut = open.openMenu[0].second;
                const RECT& paste = open.openMenu[1].second;
                run("xdotool mousemove --window " + hex(screen.xid) + " " +
                    std::to_string((paste.left + paste.right) / 2) + " " +
                    std::to_string((paste.top + paste.bottom) / 2) + " click 1");
                return;
            }
            std::this_thread::sleep_for(25ms);
        }
    });
    // At a point of the client area, in screen coordinates.
    UINT chosen = UINT(TrackPopupMenu(popup, TPM_RETURNCMD, 100 + 30, 100 + 20, 0, hwnd, nullptr));
    person.join();
    EXPECT_EQ(chosen, 42u);
    // Below the point, in reach of it (the pop-up's frame and padding aside).
    EXPECT_GE(cut.top, screen.clientY + 20);
    // The window is at 100, 100, so the screen point 130, 120 is client point 30, 20. The first
    // item's top must lie less than 40 pixels below that point, and its left edge within 60 to
    // either side.
    EXPECT_LT(cut.top, screen.clientY + 20 + 40);
    EXPECT_LT(std::abs(cut.left - 30), 60);
    DestroyMenu(popup);
}

TEST_F(GtkDisplayTest, TheWaitCursorAndStockCursorsShowOverTheClientArea) {
    HWND hwnd = make("Cursors", 0, 0, 120, 80);
    onScreen(hwnd);
    auto cursorIs = [&](const std::string& name) {
        return pumpUntil([&] { return shown(hwnd).cursor == name; });
    };
    EXPECT_TRUE(cursorIs("default"));
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_TRUE(cursorIs("text"));
    // The wait cursor is laid over the I-beam set before it, and ending it must bring back "text",
    // not "default".
    afx::platform::beginWaitCursor();
    EXPECT_TRUE(cursorIs("wait"));
    afx::platform::endWaitCursor();
    EXPECT_TRUE(cursorIs("text"));
    SetCursor(previous);
}

// An .ico file of square 32-bit images, opaque, each pixel its own colour (0xAARRGGBB).
std::uint32_t iconPixel(int size, int x, int y) {
    // The colour depends on size as well as position, so pixels from an image of another size show
    // up as wrong. For size 48, x 10, y 20: red 53, green 106, blue (10 ^ 20) * 7 = 210, giving
    // 0xFF356AD2.
    return 0xff000000u | std::uint32_t(x * 255 / size) << 16 | std::uint32_t(y * 255 / size) << 8 |
           std::uint32_t((x ^ y) * 7 & 0xff);
}
// Writes the directory into file while the images gather in dibs, then appends them in the same
// order, which the offsets in the directory depend on.
std::vector<BYTE> icoFile(const std::vector<int>& sizes) {
    std::vector<BYTE> file;
    auto put = [&file](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(BYTE(v >> (8 * i)));
    };
    put(0, 2), put(1, 2), put(std::uint32_t(sizes.size()), 2);
    // The images start after the 6-byte header and 16 bytes for each entry. For sizes 16 and 48
    // the first is at 38. It takes 40 + 1024 + 64 = 1128 bytes, so the second is at 1166.
    std::size_t offset = 6 + 16 * sizes.size();
    std::vector<std::vector<BYTE>> dibs;
    for (int size : sizes) {
        std::vector<BYTE> dib;
        auto add = [&dib](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                dib.push_back(BYTE(v >> (8 * i)));
        };
        // The height is given doubled because an icon's bitmap counts the colour rows and the mask
        // rows together.
        add(40, 4), add(std::uint32_t(size), 4), add(std::uint32_t(2 * size), 4), add(1, 2);
        add(32, 2), add(0, 4), add(0, 4), add(0, 4), add(0, 4), add(0, 4), add(0, 4);
        // Bitmap rows are stored from the bottom up.
        for (int y = size - 1; y >= 0; --y)
            for (int x = 0; x < size; ++x)
                add(iconPixel(size, x, y), 4);
        // A mask row has one bit a pixel, padded to four bytes: 48 pixels need 8 bytes, so the
        // mask takes 384. resize fills it with zeros.
        dib.resize(dib.size() + std::size_t((size + 31) / 32 * 4 * size)); // the mask: all shown
        file.push_back(BYTE(size)), file.push_back(BYTE(size)), put(0, 2), put(1, 2), put(32, 2);
        put(std::uint32_t(dib.size()), 4), put(std::uint32_t(offset), 4);
        offset += dib.size();
        dibs.push_back(std::move(dib));
    }
    for (const auto& dib : dibs)
        file.insert(file.end(), dib.begin(), dib.end());
    return file;
}
// At namespace scope, so the bytes outlive the ResourceRegistration that is given a pointer to
// them.
std::vector<BYTE> compiledIcon;

// The window's _NET_WM_ICON as its images (width, height, pixels), read from the X server.
struct NetIcon {
    unsigned long width, height;
    std::vector<std::uint32_t> pixels;
};
// Returns an empty list when the display cannot be opened or the window has no such property, so a
// caller can poll until an icon appears.
std::vector<NetIcon> netWmIcon(unsigned long xid) {
    std::vector<NetIcon> icons;
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        return icons;
    Atom property = XInternAtom(x, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, xid, property, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        // Format 32 comes as longs, whatever their width.
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        // Each image is its width, its height and then its pixels: a 16x16 one takes 258 values,
        // and the next starts at index 258. The check against count - i stops at an image whose
        // pixels were not all read.
        for (unsigned long i = 0; i + 2 <= count;) {
            NetIcon icon{v[i], v[i + 1], {}};
            i += 2;
            if (icon.width * icon.height > count - i)
                break;
            for (unsigned long p = 0; p < icon.width * icon.height; ++p)
                icon.pixels.push_back(std::uint32_t(v[i + p]));
            i += icon.width * icon.height;
            icons.push_back(std::move(icon));
        }
    }
    if (data)
        XFree(data);
    XCloseDisplay(x);
    return icons;
}

TEST_F(GtkDisplayTest, TheWindowShowsTheModulesCompiledIconAsItsLargestImage) {
    compiledIcon = icoFile({16, 48});
    afx::platform::ResourceRegistration resources([](afx::platform::ResourceBuilder& r) {
        r.icon(afx::platform::ResourceName(1u), "a description only comes first");
        r.iconFile(afx::platform::ResourceName(2u), compiledIcon.data(), compiledIcon.size(),
                   "frame icon");
    });
    HWND hwnd = make("Icon", 30, 30, 200, 120);
    auto window = onScreen(hwnd);
    ASSERT_NE(window.xid, 0u);
    std::vector<NetIcon> icons;
    // The assignment inside the condition keeps the last list read for the checks below. It is not
    // empty once this passes, so largest can be dereferenced.
    ASSERT_TRUE(pumpUntil([&] { return !(icons = netWmIcon(window.xid)).empty(); }))
        << "no _NET_WM_ICON on the window";
    auto largest = std::max_element(icons.begin(), icons.end(), [](const auto& a, const auto& b) {
        return a.width * a.height < b.width * b.height;
    });
    ASSERT_EQ(largest->width, 48u);
    ASSERT_EQ(largest->height, 48u);
    // Counted first and checked once, so a wrong icon gives one failure instead of up to 2304.
    std::size_t wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            wrong += largest->pixels[std::size_t(y) * 48 + std::size_t(x)] != iconPixel(48, x, y);
    EXPECT_EQ(wrong, 0u) << "pixels of the icon's 48x48 image that differ on the X server";
}

TEST_F(GtkDisplayTest, AProgramWhoseIconHasNoImageStillOpensItsWindow) {
    afx::platform::ResourceRegistration resources([](afx::platform::ResourceBuilder& r) {
        r.icon(afx::platform::ResourceName(1u), "frame icon");
    });
    HWND hwnd = make("No icon", 30, 30, 200, 120);
    auto window = onScreen(hwnd);
    EXPECT_NE(window.xid, 0u);
    EXPECT_TRUE(window.visible);
    // Gives an icon time to appear before its absence is checked.
    pumpFor(100ms);
    EXPECT_TRUE(netWmIcon(window.xid).empty()) << "an icon without an image drew something";
}

TEST_F(GtkDisplayTest, AnIdleProgramWithAWindowUsesNoCpu) {
    HWND hwnd = make("Idle", 0, 0, 200, 120);
    onScreen(hwnd);
    // Lets the work of opening the window finish before the measurement starts.
    pumpFor(200ms);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    // Taken on this thread, since inside the lambda the call would give the stopper's own id.
    DWORD self = GetCurrentThreadId();
    std::thread stopper([self] {
        std::this_thread::sleep_for(2s);
        PostThreadMessageA(self, WM_QUIT, 0, 0);
    });
    MSG msg;
    // Blocks in GetMessageA rather than using pumpFor, whose waking every 5 ms would itself cost
    // CPU. WM_QUIT makes GetMessageA return 0 and ends the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    stopper.join();
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec; };
    // User and system time of the whole process, the backend's threads included. The limit is one
    // hundredth of the two seconds.
    std::int64_t used = micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) -
                        micros(before.ru_stime);
    EXPECT_LT(used, 20000) << "microseconds of CPU over two idle seconds";
}

} // namespace
} // namespace afx::test
