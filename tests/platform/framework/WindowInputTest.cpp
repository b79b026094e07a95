// A window object's painting, timers, geometry, mouse and keyboard members and message-map
// entries, driven the way a program is: invalidation, the input API and the message loop.
#include "platform/framework/Afx.h"
#include "platform/framework/CRgn.h"
#include "platform/user/Input.h"

#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

namespace input = afx::platform::input;

// Handlers append here in the order they run, so comparing the whole vector checks order as well
// as content. Everything runs on the test's thread, so no lock is needed.
std::vector<std::string> journal;

std::string point(CPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class InputWnd : public CWnd {
public:
    RECT painted{};
    // The entry is written before BeginPaint, which sends the erase message, so "paint" comes
    // before "erase". BeginPaint also validates the update region; without it WM_PAINT would be
    // generated again and again.
    void OnPaint() {
        journal.push_back("paint");
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        painted = ps.rcPaint;
        ::EndPaint(m_hWnd, &ps);
    }
    BOOL OnEraseBkgnd(CDC* pDC) {
        journal.push_back(pDC && pDC->m_hDC ? "erase with dc" : "erase without dc");
        // TRUE says the background has been erased, so BeginPaint does not leave the erase
        // pending.
        return TRUE;
    }
    void OnSize(UINT type, int cx, int cy) {
        journal.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" +
                          std::to_string(cy));
    }
    void OnMove(int x, int y) {
        journal.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnTimer(UINT_PTR id) {
        journal.push_back("timer " + std::to_string(id));
        // Killing the timer from its own handler ensures that one tick is all that gets recorded.
        if (killInHandler)
            KillTimer(id);
    }
    void OnMouseMove(UINT flags, CPoint p) { mouse("move", flags, p); }
    void OnLButtonDown(UINT flags, CPoint p) { mouse("ldown", flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) { mouse("lup", flags, p); }
    void OnLButtonDblClk(UINT flags, CPoint p) { mouse("ldbl", flags, p); }
    void OnRButtonDown(UINT flags, CPoint p) { mouse("rdown", flags, p); }
    void OnRButtonUp(UINT flags, CPoint p) { mouse("rup", flags, p); }
    void OnMButtonDown(UINT flags, CPoint p) { mouse("mdown", flags, p); }
    void OnMButtonUp(UINT flags, CPoint p) { mouse("mup", flags, p); }
    // Unlike the other mouse messages, the wheel carries a screen position: at screen 0,0 it
    // records "0,0" where a move records "-10,-20".
    BOOL OnMouseWheel(UINT flags, short delta, CPoint p) {
        journal.push_back("wheel " + std::to_string(flags) + " " + std::to_string(delta) + " " +
                          point(p));
        return TRUE;
    }
    BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT message) {
        // The hit code is printed as an int so that negative codes, such as HTTRANSPARENT (-1),
        // stay readable instead of becoming large unsigned numbers.
        journal.push_back(std::string("cursor ") + (pWnd == this ? "self" : "other") + " " +
                          std::to_string(int(hit)) + " " + std::to_string(message));
        return TRUE;
    }
    void OnCaptureChanged(CWnd* pWnd) {
        journal.push_back(pWnd ? "capture to other" : "capture released");
    }
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) { key("keydown", ch, repeat, flags); }
    void OnKeyUp(UINT ch, UINT repeat, UINT flags) { key("keyup", ch, repeat, flags); }
    void OnChar(UINT ch, UINT repeat, UINT flags) { key("char", ch, repeat, flags); }
    void OnSetFocus(CWnd*) { journal.push_back("setfocus"); }
    void OnKillFocus(CWnd*) { journal.push_back("killfocus"); }

    bool killInHandler = false;
    DECLARE_MESSAGE_MAP()

private:
    void mouse(const char* what, UINT flags, CPoint p) {
        journal.push_back(std::string(what) + " " + std::to_string(flags) + " " + point(p));
    }
    // The low byte of the flags is the scan code. The mask drops the bits for extended key,
    // previous state and release, so 0x001E on pressing A and 0xC01E on releasing it both print as
    // 30.
    void key(const char* what, UINT ch, UINT repeat, UINT flags) {
        journal.push_back(std::string(what) + " " + std::to_string(ch) + " " +
                          std::to_string(repeat) + " " + std::to_string(flags & 0xFF));
    }
};

BEGIN_MESSAGE_MAP(InputWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_WM_CAPTURECHANGED()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

class WindowInputTest : public PlatformTest {
protected:
    // The class has to exist before the window does. Creating a visible window produces size,
    // paint and focus messages of its own, so the queue is drained and the journal cleared again
    // to give each test an empty start.
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
        WNDCLASS wc{};
        // Without this style the second press of a double click arrives as another WM_LBUTTONDOWN
        // and OnLButtonDblClk is not called.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = "InputTestWnd";
        ASSERT_TRUE(AfxRegisterClass(&wc));
        // Left 10, top 20, right 210, bottom 120: a 200 by 100 window. The tests rely on its
        // client area starting at the window's own corner.
        ASSERT_TRUE(wnd_.CreateEx(0, "InputTestWnd", "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(10, 20, 210, 120), nullptr, 0));
        pump();
        journal.clear();
    }
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    // The framework's temporary objects are released before the base fixture is torn down.
    void TearDown() override {
        wnd_.DestroyWindow();
        pump();
        UnregisterClassA("InputTestWnd", AfxGetInstanceHandle());
        CWnd::DeleteTempMap();
        PlatformTest::TearDown();
    }
    // Empties the queue without waiting for more. The limit of 1000 keeps a window that repaints
    // endlessly from hanging the test. TranslateMessage is what turns key presses into WM_CHAR.
    static void pump() {
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the line.
    std::vector<std::string> only(const char* prefix) const {
        std::vector<std::string> out;
        for (const auto& line : journal)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    InputWnd wnd_;
};

TEST_F(WindowInputTest, PaintingThroughTheMembers) {
    CRect part(5, 6, 25, 16);
    wnd_.InvalidateRect(&part, TRUE);
    CRect update;
    EXPECT_TRUE(wnd_.GetUpdateRect(&update));
    EXPECT_EQ(update, part);
    // Sends WM_PAINT straight to the window procedure, so the journal is complete without pumping.
    wnd_.UpdateWindow();
    EXPECT_EQ(journal, (std::vector<std::string>{"paint", "erase with dc"}))
        << "OnPaint's BeginPaint erases";
    EXPECT_EQ(CRect(wnd_.painted), part);

    journal.clear();
    CRgn rgn;
    ASSERT_TRUE(rgn.CreateRectRgn(1, 2, 3, 4));
    wnd_.InvalidateRgn(&rgn, FALSE);
    CRgn updateRgn;
    // GetUpdateRgn fills an existing region rather than creating one, so an empty one is made
    // first.
    ASSERT_TRUE(updateRgn.CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(wnd_.GetUpdateRgn(&updateRgn), SIMPLEREGION);
    EXPECT_TRUE(::EqualRgn(updateRgn, rgn));
    // Two pairs that cancel out: the region is validated by the same region, then the whole client
    // area by a null rectangle. Nothing is left to paint, so pumping leaves the journal empty.
    wnd_.ValidateRgn(&rgn);
    wnd_.Invalidate(FALSE);
    wnd_.ValidateRect(nullptr);
    pump();
    EXPECT_TRUE(journal.empty());
    wnd_.RedrawWindow();
    EXPECT_EQ(journal, (std::vector<std::string>{"paint", "erase with dc"}))
        << "erased and painted before it returns";

    CDC* dc = wnd_.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(::WindowFromDC(dc->m_hDC), wnd_.m_hWnd);
    EXPECT_EQ(wnd_.ReleaseDC(dc), 1);
}

TEST_F(WindowInputTest, TimersReachOnTimerAndEndWhenKilled) {
    wnd_.killInHandler = true;
    ASSERT_EQ(wnd_.SetTimer(42, 10), UINT_PTR(42));
    MSG msg;
    // GetMessageA waits for the timer instead of polling. The loop stops at the first recorded
    // tick, or on WM_QUIT or an error.
    while (only("timer").empty() && GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(only("timer"), (std::vector<std::string>{"timer 42"}));
    EXPECT_FALSE(wnd_.KillTimer(42)) << "killed in the handler";
}

TEST_F(WindowInputTest, GeometryMembersAndTheirMessages) {
    // The move and size messages are sent during the call, so no pump is needed. The leading 0 in
    // the size entry is SIZE_RESTORED.
    wnd_.MoveWindow(30, 40, 150, 90);
    EXPECT_EQ(only("move"), (std::vector<std::string>{"move 30,40"}));
    EXPECT_EQ(only("size"), (std::vector<std::string>{"size 0 150x90"}));
    // The client origin is now at screen 30,40, so the corner 1,2 becomes 31,42 and 3,4 becomes
    // 33,44.
    CRect r(1, 2, 3, 4);
    wnd_.ClientToScreen(&r);
    EXPECT_EQ(r, CRect(31, 42, 33, 44));
    wnd_.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
    CPoint p(100, 50);
    // The window covers 30 to 180 across and 40 to 130 down, so 100,50 lies inside. It has no
    // children, so the child lookup on the next line gives the window itself.
    EXPECT_EQ(CWnd::WindowFromPoint(p), &wnd_);
    EXPECT_EQ(wnd_.ChildWindowFromPoint(CPoint(5, 5)), &wnd_);
}

TEST_F(WindowInputTest, MouseMessagesAreCrackedIntoTheClassicHandlers) {
    input::click(wnd_.m_hWnd, POINT{5, 6}, input::Button::Left, input::Shift);
    input::doubleClick(wnd_.m_hWnd, POINT{50, 60}); // away from the first click
    input::click(wnd_.m_hWnd, POINT{9, 10}, input::Button::Right);
    input::click(wnd_.m_hWnd, POINT{11, 12}, input::Button::Middle);
    input::mouseMove(wnd_.m_hWnd, POINT{13, 14});
    pump();
    // The Shift key's own messages and the cursor queries are interleaved with the mouse messages;
    // they are left out so that the button sequence can be compared as a whole.
    std::vector<std::string> mouse;
    for (const auto& line : journal)
        if (line.rfind("key", 0) != 0 && line.rfind("cursor", 0) != 0)
            mouse.push_back(line);
    // The first number holds the buttons and keys down after the event: 5 is left button (1) plus
    // Shift (4), and on release just the 4 remains. Right is 2 and middle is 16.
    EXPECT_EQ(mouse,
              (std::vector<std::string>{"ldown 5 5,6", "lup 4 5,6", "ldown 1 50,60", "lup 0 50,60",
                                        "ldbl 1 50,60", "lup 0 50,60", "rdown 2 9,10", "rup 0 9,10",
                                        "mdown 16 11,12", "mup 0 11,12", "move 0 13,14"}));
    EXPECT_EQ(only("cursor").front(), "cursor self 1 513") << "HTCLIENT, WM_LBUTTONDOWN";

    journal.clear();
    // SetCapture returns the previous holder, here none. With the capture held, input outside the
    // window still arrives and no cursor queries are sent, so the journal can be compared
    // unfiltered.
    EXPECT_EQ(wnd_.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &wnd_);
    // Screen 0,0 minus the client origin 10,20 gives -10,-20, which checks that coordinates keep
    // their sign when unpacked from the message.
    input::mouseMove(POINT{0, 0}); // left of and above the window: negative client points
    input::wheel(POINT{0, 0}, WHEEL_DELTA);
    pump();
    ReleaseCapture();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"move 0 -10,-20", "wheel 0 120 0,0", "capture released"}));
}

TEST_F(WindowInputTest, KeysAndCharactersAreCrackedIntoTheClassicHandlers) {
    input::pressKey(wnd_.m_hWnd, 'A', input::Shift);
    pump();
    // Shift (virtual key 16, scan code 42) encloses the A key. The character follows its key press
    // because TranslateMessage posts it, and it is 65, a capital A, because Shift is down.
    EXPECT_EQ(journal, (std::vector<std::string>{"keydown 16 1 42", "keydown 65 1 30",
                                                 "char 65 1 30", "keyup 65 1 30", "keyup 16 1 42"}))
        << "virtual key, repeat count, scan code";

    // It shares the window class but is a plain CWnd without InputWnd's map, so its own focus
    // messages record nothing. Each entry below therefore comes from wnd_.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, "InputTestWnd", "other", WS_CHILD | WS_VISIBLE,
                               CRect(0, 0, 10, 10), &wnd_, 1));
    journal.clear();
    other.SetFocus();
    EXPECT_EQ(journal, (std::vector<std::string>{"killfocus"}));
    journal.clear();
    wnd_.SetFocus();
    EXPECT_EQ(journal, (std::vector<std::string>{"setfocus"}));
    other.DestroyWindow();
}

} // namespace
} // namespace afx::test
