// Scroll bars: the control from a dialog's template, driven with the input API and read back by
// the requests its parent receives and the pixels it draws; its state through its messages and
// the scroll functions, which also keep a window's own bars.
#include "platform/user/ScrollBar.h"
#include "platform/user/Dialog.h"
#include "tests/platform/user/UserFixture.h"
#include "tests/platform/user/rc/edit.h"

#include <climits>
#include <vector>

namespace afx::test {
namespace {

namespace input = afx::platform::input;
// The arrows are as wide as the system says a scroll bar's arrows are.
int arrowSize() {
    return GetSystemMetrics(SM_CXHSCROLL);
}

struct Request {
    UINT message;
    int code;
    int pos;
    HWND bar;
    int trackPos; // what GetScrollInfo answered for SIF_TRACKPOS when the request came
};
std::vector<Request> requests;

INT_PTR CALLBACK barDialog(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(HWND(lParam), SB_CTL, &si);
        requests.push_back(
            {msg, LOWORD(wParam), short(HIWORD(wParam)), HWND(lParam), si.nTrackPos});
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class ScrollBarTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        requests.clear();
    }
    void TearDown() override {
        if (IsWindow(dlg_))
            DestroyWindow(dlg_);
        UserTest::TearDown();
    }

    void openBars() {
        dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_BARS), nullptr,
                                  &barDialog, 0);
        ASSERT_TRUE(dlg_);
        hbar_ = GetDlgItem(dlg_, IDC_HBAR);
        vbar_ = GetDlgItem(dlg_, IDC_VBAR);
        ASSERT_TRUE(hbar_ && vbar_);
        for (HWND bar : {hbar_, vbar_}) {
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
            SetScrollInfo(bar, SB_CTL, &si, TRUE);
        }
    }

    void loop() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dlg_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }

    // A bar's rectangle in the dialog's client area.
    RECT rectOf(HWND bar) const {
        RECT r{};
        GetClientRect(bar, &r);
        MapWindowPoints(bar, dlg_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    void clickAt(POINT p) {
        input::click(dlg_, p);
        loop();
    }

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const auto& r : requests)
            out.push_back(r.code);
        return out;
    }

    // The thumb's left edge on a horizontal bar: the first pixel of its frame along the middle.
    int thumbLeft(HWND bar) {
        UpdateWindow(dlg_);
        RECT r = rectOf(bar);
        LONG y = (r.top + r.bottom) / 2;
        for (LONG x = r.left + arrowSize(); x < r.right - arrowSize(); ++x)
            if (windowPixel(dlg_, POINT{x, y}) == GetSysColor(COLOR_WINDOWFRAME))
                return int(x - r.left);
        return -1;
    }

    // Its right edge: the last pixel of the frame.
    int thumbRight(HWND bar) {
        UpdateWindow(dlg_);
        RECT r = rectOf(bar);
        LONG y = (r.top + r.bottom) / 2;
        for (LONG x = r.right - arrowSize() - 1; x >= r.left + arrowSize(); --x)
            if (windowPixel(dlg_, POINT{x, y}) == GetSysColor(COLOR_WINDOWFRAME))
                return int(x - r.left);
        return -1;
    }

    HWND dlg_ = nullptr;
    HWND hbar_ = nullptr;
    HWND vbar_ = nullptr;
};

TEST_F(ScrollBarTest, StateThroughTheMessagesAndTheScrollFunctions) {
    HWND parent = makeWindow("parent", WS_OVERLAPPEDWINDOW);
    HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, 0, 0, 100, 16, parent,
                               nullptr, nullptr, nullptr);
    ASSERT_TRUE(bar);
    int min = -1, max = -1;
    // A control's range starts empty.
    SendMessageA(bar, SBM_GETRANGE, WPARAM(&min), LPARAM(&max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(SendMessageA(bar, SBM_SETRANGE, 0, 100), 0);
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 50, TRUE), 0); // the position before
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 500, TRUE), 50);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 100); // kept in the range
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, -5, FALSE), 100);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);

    // With a page, the last position is the one that shows the end: max - page + 1.
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 10, 100, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 91);
    SCROLLINFO got{sizeof got, SIF_ALL, -1, -1, 0, -1, -1};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 100);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 91);
    EXPECT_EQ(got.nTrackPos, 91); // not tracking: the position
    // A smaller range moves the position into it; SBM_SETRANGE answers the old one then.
    EXPECT_EQ(SendMessageA(bar, SBM_SETRANGE, 0, 50), 91);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 41);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, TRUE), 41);
    ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 10, 30, TRUE));
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 30);
    // A page is at most the whole range.
    si = SCROLLINFO{sizeof si, SIF_PAGE, 0, 0, 1000, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, FALSE);
    got.fMask = SIF_PAGE | SIF_POS;
    GetScrollInfo(bar, SB_CTL, &got);
    EXPECT_EQ(got.nPage, 21u);
    EXPECT_EQ(got.nPos, 10);
    EXPECT_TRUE(SendMessageA(bar, SBM_ENABLE_ARROWS, ESB_DISABLE_LEFT, 0));
    EXPECT_FALSE(SendMessageA(bar, SBM_ENABLE_ARROWS, ESB_DISABLE_LEFT, 0)); // already so
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH));

    // A window's own bar: 0 to 100 until set, shown while its range needs it.
    EXPECT_FALSE(GetScrollRange(parent, SB_VERT, &min, &max));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SCROLLBARS));
    HWND view = makeWindow("view", WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    ASSERT_TRUE(GetScrollRange(view, SB_VERT, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 500, 50, 0, 0};
    SetScrollInfo(parent, SB_HORZ, &si, TRUE);
    EXPECT_TRUE(GetWindowLongA(parent, GWL_STYLE) & WS_HSCROLL);
    si = SCROLLINFO{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    SetScrollInfo(parent, SB_HORZ, &si, TRUE);
    EXPECT_FALSE(GetWindowLongA(parent, GWL_STYLE) & WS_HSCROLL);
    SetScrollInfo(view, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL);
    ShowScrollBar(view, SB_VERT, TRUE);
    si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(view, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL); // kept, with nothing to scroll
    ASSERT_TRUE(ShowScrollBar(view, SB_BOTH, FALSE));
    EXPECT_FALSE(GetWindowLongA(view, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(SetScrollPos(view, SB_VERT, 0, TRUE), 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);

    // Bad requests fail with their errors and change nothing.
    HWND gone = makeWindow("gone");
    DestroyWindow(gone);
    EXPECT_EQ(SetScrollInfo(gone, SB_VERT, &si, TRUE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(GetScrollInfo(bar, 7, &got));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SCROLLINFO wrongSize{0, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &wrongSize));
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, nullptr, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(parent, SB_CTL, &got)); // not a scroll bar control
    EXPECT_FALSE(GetScrollRange(bar, SB_CTL, nullptr, &max));
    EXPECT_FALSE(SetScrollRange(bar, SB_CTL, INT_MIN, INT_MAX, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SCROLLBAR_RANGE));
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 30);
}

TEST_F(ScrollBarTest, ArrowsAndTheShaftAskTheParentAndTheBarStaysUntilTold) {
    openBars();
    RECT h = rectOf(hbar_);
    LONG mid = (h.top + h.bottom) / 2;
    clickAt(POINT{h.left + 4, mid});
    clickAt(POINT{h.right - 4, mid});
    clickAt(POINT{h.right - arrowSize() - 4, mid}); // the shaft, right of the thumb
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL,
                                         SB_PAGERIGHT, SB_ENDSCROLL}));
    for (const auto& r : requests) {
        EXPECT_EQ(r.message, UINT(WM_HSCROLL));
        EXPECT_EQ(r.bar, hbar_);
    }
    EXPECT_EQ(GetScrollPos(hbar_, SB_CTL), 0); // moving it is the program's

    // The parent moves it: the shaft left of the thumb now pages back.
    SetScrollPos(hbar_, SB_CTL, 50, TRUE);
    requests.clear();
    clickAt(POINT{h.left + arrowSize() + 2, mid});
    EXPECT_EQ(codes(), (std::vector<int>{SB_PAGELEFT, SB_ENDSCROLL}));

    // A vertical bar asks with WM_VSCROLL.
    RECT v = rectOf(vbar_);
    requests.clear();
    clickAt(POINT{(v.left + v.right) / 2, v.bottom - 4});
    ASSERT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(requests[0].message, UINT(WM_VSCROLL));
    EXPECT_EQ(requests[0].bar, vbar_);

    // A disabled arrow takes no click and is drawn grey; the other still works.
    POINT left{h.left + arrowSize() / 2, mid}, right{h.right - arrowSize() / 2, mid};
    UpdateWindow(dlg_);
    EXPECT_EQ(windowPixel(dlg_, left), GetSysColor(COLOR_BTNTEXT));
    ASSERT_TRUE(EnableScrollBar(hbar_, SB_CTL, ESB_DISABLE_LEFT));
    UpdateWindow(dlg_);
    EXPECT_EQ(windowPixel(dlg_, left), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(windowPixel(dlg_, right), GetSysColor(COLOR_BTNTEXT));
    requests.clear();
    clickAt(left);
    EXPECT_TRUE(requests.empty());
    clickAt(right);
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    openBars();
    RECT h = rectOf(hbar_);
    LONG mid = (h.top + h.bottom) / 2;
    int start = thumbLeft(hbar_);
    ASSERT_EQ(start, arrowSize());
    POINT grab{h.left + start + 3, mid};
    input::mouseDown(dlg_, grab);
    loop();
    input::mouseMove(dlg_, POINT{grab.x + 20, mid});
    loop();
    input::mouseMove(dlg_, POINT{grab.x + 40, mid});
    loop();
    // While it is dragged the thumb follows the pointer, and GetScrollInfo tells where.
    EXPECT_NEAR(thumbLeft(hbar_), start + 40, 1);
    input::mouseUp(dlg_, POINT{grab.x + 40, mid});
    loop();
    ASSERT_GE(requests.size(), 4u);
    std::size_t n = requests.size();
    EXPECT_EQ(requests[n - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(requests[n - 1].code, SB_ENDSCROLL);
    int last = -1;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        EXPECT_EQ(requests[i].code, SB_THUMBTRACK);
        EXPECT_GT(requests[i].pos, last);
        EXPECT_EQ(requests[i].trackPos, requests[i].pos);
        last = requests[i].pos;
    }
    EXPECT_EQ(requests[n - 2].pos, last);
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 91);
    // Let go, it shows the position again until the program sets the one it was told.
    EXPECT_EQ(thumbLeft(hbar_), start);
    SetScrollPos(hbar_, SB_CTL, last, TRUE);
    EXPECT_NEAR(thumbLeft(hbar_), start + 40, 1);
    SetScrollPos(hbar_, SB_CTL, 91, TRUE);
    EXPECT_EQ(thumbRight(hbar_), int(h.right - h.left) - arrowSize() - 1);
}

TEST_F(ScrollBarTest, ARangeOfEveryIntDrawsAndTracks) {
    openBars();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS | SIF_PAGE, INT_MIN, INT_MAX, 0, INT_MAX, 0};
    EXPECT_EQ(SetScrollInfo(hbar_, SB_CTL, &si, TRUE), INT_MAX);
    si = SCROLLINFO{sizeof si, SIF_PAGE, 0, 0, 0x80000000u, 0, 0};
    EXPECT_EQ(SetScrollInfo(hbar_, SB_CTL, &si, TRUE), INT_MAX - 0x7FFFFFFF);
    SetScrollPos(hbar_, SB_CTL, INT_MIN, TRUE);
    RECT h = rectOf(hbar_);
    LONG mid = (h.top + h.bottom) / 2;
    int start = thumbLeft(hbar_);
    ASSERT_EQ(start, arrowSize());
    POINT grab{h.left + start + 2, mid};
    input::mouseDown(dlg_, grab);
    input::mouseMove(dlg_, POINT{grab.x + 30, mid});
    input::mouseUp(dlg_, POINT{grab.x + 30, mid});
    loop();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 2].code, SB_THUMBPOSITION);
    int tracked = requests[0].trackPos; // the full position, from GetScrollInfo
    EXPECT_GT(tracked, INT_MIN);
    EXPECT_LT(tracked, 0);
}

TEST_F(ScrollBarTest, AFocusedBarTakesTheKeys) {
    openBars();
    RECT h = rectOf(hbar_);
    clickAt(POINT{h.left + 4, (h.top + h.bottom) / 2});
    ASSERT_EQ(GetFocus(), hbar_);
    struct Case {
        UINT vk;
        int code;
    } cases[] = {{VK_LEFT, SB_LINEUP},   {VK_RIGHT, SB_LINEDOWN}, {VK_UP, SB_LINEUP},
                 {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},   {VK_NEXT, SB_PAGEDOWN},
                 {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
    for (const auto& c : cases) {
        requests.clear();
        input::pressKey(dlg_, c.vk);
        loop();
        EXPECT_EQ(codes(), (std::vector<int>{c.code, SB_ENDSCROLL})) << c.vk;
    }
    EXPECT_EQ(GetFocus(), hbar_); // the arrows stayed with the bar
}

TEST_F(ScrollBarTest, AHeldArrowRepeats) {
    openBars();
    RECT h = rectOf(hbar_);
    POINT arrow{h.right - 4, (h.top + h.bottom) / 2};
    input::mouseDown(dlg_, arrow);
    int steps = 0;
    runLoopUntil([&](const MSG&) {
        steps = 0;
        for (const auto& r : requests)
            steps += r.code == SB_LINERIGHT;
        return steps >= 3;
    });
    input::mouseUp(dlg_, arrow);
    loop();
    EXPECT_EQ(requests.back().code, SB_ENDSCROLL);
    EXPECT_GE(steps, 3);
}

} // namespace
} // namespace afx::test
