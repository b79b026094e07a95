// The frame's status bar as a program makes it: created in the frame's OnCreate with its
// indicators from the string table, laid out below the view, brought up to date at idle time
// by the frame's update handlers through the program's Run loop, shown and hidden from the View
// menu, with a progress bar in one of its panes.
#include "platform/framework/Afx.h"
#include "platform/user/DisplayInput.h"
#include "platform/user/Input.h"
#include "platform/user/Resources.h"
#include "tests/support/PlatformTest.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace afx::test {
namespace {

enum : UINT {
    IDR_BARS_FRAME = 128,
    ID_INDICATOR_JOBS = 0x8101,
    ID_INDICATOR_MISSING = 0x8102, // no string
    IDS_WORKING = 0x8103,
};

AFX_RESOURCES(r) {
    r.string(IDR_BARS_FRAME, "Bars frame");
    r.string(ID_INDICATOR_CAPS, "CAP");
    r.string(ID_INDICATOR_NUM, "NUM");
    r.string(ID_INDICATOR_JOBS, "Jobs: 000");
    r.string(IDS_WORKING, "Working...");
    r.string(AFX_IDS_IDLEMESSAGE, "Ready");
    r.menu(IDR_BARS_FRAME, {afx::platform::popup(
                               "&View", {afx::platform::item("&Status Bar", ID_VIEW_STATUS_BAR)})});
}

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_JOBS, ID_SEPARATOR, ID_INDICATOR_CAPS,
                            ID_INDICATOR_NUM};
constexpr int kProgressPane = 2;

class BarsApp : public CWinApp {
public:
    BarsApp() : CWinApp("StatusBarTestApp") {}
    // Run ends at the first idle time, once the idle pass has been made.
    BOOL OnIdle(LONG lCount) override {
        BOOL more = CWinApp::OnIdle(lCount);
        if (lCount == 0)
            PostQuitMessage(0);
        return more;
    }
};

class BarsFrame : public CFrameWnd {
public:
    int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        // A view: the pane the layout gives what the bars leave.
        if (!m_view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this,
                           AFX_IDW_PANE_FIRST))
            return -1;
        if (!m_status.Create(this) || !m_status.SetIndicators(kIndicators, 5))
            return -1;
        if (!m_progress.Create(WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 1, 1), &m_status, 1) ||
            !m_status.SetPaneControl(kProgressPane, &m_progress))
            return -1;
        m_status.SetPaneInfo(kProgressPane, ID_SEPARATOR, SBPS_NORMAL, 100);
        return 0;
    }
    void OnUpdateJobs(CCmdUI* pCmdUI) {
        char text[32];
        std::snprintf(text, sizeof text, "Jobs: %d", jobs);
        pCmdUI->SetText(text);
        pCmdUI->SetCheck(jobs > 0 ? 1 : 0);
    }

    CWnd m_view;
    CStatusBar m_status;
    CProgressCtrl m_progress;
    int jobs = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarsFrame, CFrameWnd)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(ID_INDICATOR_JOBS, OnUpdateJobs)
END_MESSAGE_MAP()

std::string describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class StatusBarTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        app_ = std::make_unique<BarsApp>();
        frame_ = new BarsFrame;
        ASSERT_TRUE(frame_->LoadFrame(IDR_BARS_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        app_->m_pMainWnd = frame_;
        hFrame_ = frame_->m_hWnd;
    }
    void TearDown() override {
        if (::IsWindow(hFrame_))
            ::DestroyWindow(hFrame_);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        app_.reset();
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
        PlatformTest::TearDown();
    }

    // The program's loop, until what is queued has been handled and the idle pass made.
    void run() { EXPECT_EQ(app_->Run(), 0); }

    // A child's rectangle in the frame's client coordinates.
    RECT placed(HWND child) const {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT origin{0, 0};
        ::ClientToScreen(hFrame_, &origin);
        return RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    }

    std::string controlText(int pane) const {
        char text[256] = "";
        ::SendMessageA(frame_->m_status.m_hWnd, SB_GETTEXTA, WPARAM(pane), LPARAM(text));
        return text;
    }

    std::unique_ptr<BarsApp> app_;
    BarsFrame* frame_ = nullptr;
    HWND hFrame_ = nullptr;
};

TEST_F(StatusBarTest, TheBarLiesBelowTheViewAtEverySize) {
    HWND bar = frame_->m_status.m_hWnd;
    HWND view = frame_->m_view.m_hWnd;
    EXPECT_EQ(frame_->GetMessageBar(), &frame_->m_status);
    EXPECT_EQ(frame_->GetControlBar(AFX_IDW_STATUS_BAR), &frame_->m_status);
    for (SIZE size : {SIZE{0, 0}, SIZE{640, 400}, SIZE{333, 257}}) {
        // As the display reports a person resizing the window.
        if (size.cx) {
            ASSERT_TRUE(afx::platform::input::resizeClient(hFrame_, size.cx, size.cy));
            run();
        }
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        RECT client;
        ::GetClientRect(hFrame_, &client);
        if (size.cx) {
            EXPECT_EQ(client.right, size.cx);
            EXPECT_EQ(client.bottom, size.cy);
        }
        RECT b = placed(bar), v = placed(view);
        EXPECT_EQ(b.left, 0);
        EXPECT_EQ(b.right, client.right);
        EXPECT_EQ(b.bottom, client.bottom);
        EXPECT_GT(b.bottom - b.top, 10);
        EXPECT_EQ(v.left, 0);
        EXPECT_EQ(v.top, 0);
        EXPECT_EQ(v.right, client.right);
        EXPECT_EQ(v.bottom, b.top);
        // Painted where it now lies: its face above the parts, along the top border.
        ::UpdateWindow(hFrame_);
        EXPECT_EQ(windowPixel(hFrame_, POINT{client.right / 2, b.top}), GetSysColor(COLOR_BTNFACE));
        // The area a frame without a view window draws its view in is the same.
        CRect rest;
        frame_->RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0,
                               CFrameWnd::reposQuery, &rest);
        EXPECT_EQ(describe(rest), describe(CRect(0, 0, client.right, b.top)));
        // The first pane stretches; the last ends before the grip.
        RECT first{}, last{};
        frame_->m_status.GetItemRect(0, &first);
        frame_->m_status.GetItemRect(4, &last);
        EXPECT_GT(first.right - first.left, 0);
        EXPECT_LE(last.right, client.right - (b.bottom - b.top));
        EXPECT_GT(last.right, client.right - (b.bottom - b.top) - 4);
    }
}

TEST_F(StatusBarTest, TheViewMenuHidesAndShowsTheBar) {
    HWND bar = frame_->m_status.m_hWnd;
    HWND view = frame_->m_view.m_hWnd;
    HMENU menu = ::GetMenu(hFrame_);
    run();
    EXPECT_TRUE(::GetMenuState(menu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
    RECT client;
    ::GetClientRect(hFrame_, &client);
    struct Step {
        bool visible;
        LONG viewBottom;
    } steps[] = {{false, client.bottom}, {true, placed(bar).top}};
    for (const Step& s : steps) {
        ASSERT_TRUE(afx::platform::input::pickMenuPath(hFrame_, "View/Status Bar"));
        run();
        EXPECT_EQ(::IsWindowVisible(bar) != FALSE, s.visible);
        EXPECT_EQ(placed(view).bottom, s.viewBottom);
        EXPECT_EQ((::GetMenuState(menu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED) != 0,
                  s.visible);
    }
    // A bar hidden by the program itself: the frame lays out again at its next idle time.
    frame_->m_status.ShowWindow(SW_HIDE);
    run();
    EXPECT_EQ(placed(view).bottom, client.bottom);
}

TEST_F(StatusBarTest, TheIdlePassSetsThePanesAsTheHandlersAndKeysSay) {
    HWND bar = frame_->m_status.m_hWnd;
    EXPECT_EQ(frame_->m_status.GetCount(), 5);
    EXPECT_EQ(frame_->m_status.CommandToIndex(ID_INDICATOR_CAPS), 3);
    EXPECT_EQ(frame_->m_status.CommandToIndex(ID_INDICATOR_SCRL), -1);
    EXPECT_EQ(frame_->m_status.GetItemID(1), UINT(ID_INDICATOR_JOBS));
    // An indicator's pane is as wide as its string and no narrower.
    UINT id = 0, style = 0;
    int width = 0;
    frame_->m_status.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, UINT(ID_INDICATOR_JOBS));
    EXPECT_GT(width, 20);
    RECT jobsRect{};
    frame_->m_status.GetItemRect(1, &jobsRect);
    EXPECT_GE(jobsRect.right - jobsRect.left, width);

    // The message pane shows the idle message from the first idle time on.
    EXPECT_EQ(controlText(0), "");
    frame_->jobs = 3;
    run();
    EXPECT_EQ(controlText(0), "Ready");
    EXPECT_EQ(frame_->m_status.GetPaneText(1), CString("Jobs: 3"));
    EXPECT_EQ(controlText(1), "Jobs: 3");
    // Checked: drawn raised.
    EXPECT_EQ(HIWORD(::SendMessageA(bar, SB_GETTEXTLENGTHA, 1, 0)), SBT_POPOUT);
    frame_->jobs = 0;
    run();
    EXPECT_EQ(controlText(1), "Jobs: 0");
    EXPECT_EQ(HIWORD(::SendMessageA(bar, SB_GETTEXTLENGTHA, 1, 0)), 0);

    // CAP shows while Caps Lock is on, whatever state the keyboard started in.
    for (int press = 0; press < 3; ++press) {
        const bool on = (::GetKeyState(VK_CAPITAL) & 1) != 0;
        SCOPED_TRACE(testing::Message() << "caps lock " << (on ? "on" : "off"));
        EXPECT_EQ(controlText(3), on ? "CAP" : "");
        EXPECT_EQ((frame_->m_status.GetPaneStyle(3) & SBPS_DISABLED) == 0, on);
        EXPECT_EQ(frame_->m_status.GetPaneText(3), CString("CAP")); // kept while disabled
        ASSERT_TRUE(afx::platform::input::pressKey(hFrame_, VK_CAPITAL));
        run();
        EXPECT_NE((::GetKeyState(VK_CAPITAL) & 1) != 0, on);
    }
}

TEST_F(StatusBarTest, IndicatorsAndPanesRefuseWhatIsMissingOrOutOfRange) {
    CStatusBar& bar = frame_->m_status;
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_MISSING, ID_INDICATOR_NUM};
    EXPECT_FALSE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.GetCount(), 3); // the panes are there, the missing one empty
    EXPECT_EQ(bar.GetPaneText(1), CString());
    EXPECT_EQ(bar.GetPaneText(2), CString("NUM"));
    EXPECT_EQ(::SendMessageA(bar.m_hWnd, SB_GETPARTS, 0, 0), 3);
    EXPECT_FALSE(bar.SetIndicators(nullptr, 2));
    EXPECT_FALSE(bar.SetPaneText(3, "x"));
    EXPECT_FALSE(bar.SetPaneText(-1, "x"));
    EXPECT_EQ(bar.GetItemID(7), 0u);
    CRect r(1, 2, 3, 4);
    bar.GetItemRect(9, &r);
    EXPECT_TRUE(r.IsRectEmpty());
    EXPECT_FALSE(bar.SetPaneControl(0, &frame_->m_view)); // not the bar's child
    CStatusBar unmade;
    EXPECT_FALSE(unmade.SetIndicators(ids, 3));
    EXPECT_FALSE(unmade.Create(nullptr));

    // The message pane: a text, or a string of the table.
    frame_->SetMessageText(IDS_WORKING);
    EXPECT_EQ(bar.GetPaneText(0), CString("Working..."));
    EXPECT_EQ(controlText(0), "Working...");
    frame_->SetMessageText("Done");
    EXPECT_EQ(controlText(0), "Done");
    run(); // a message the program set is not replaced by the idle message
    EXPECT_EQ(controlText(0), "Done");
}

TEST_F(StatusBarTest, TheProgressPaneHoldsAProgressBarThatFillsAsItMoves) {
    CProgressCtrl& progress = frame_->m_progress;
    HWND bar = frame_->m_status.m_hWnd;
    // Through the object's members, as a program drives it.
    progress.SetRange32(-50, 50);
    int low = 0, high = 0;
    progress.GetRange(low, high);
    EXPECT_EQ(low, -50);
    EXPECT_EQ(high, 50);
    EXPECT_EQ(progress.SetPos(-50), 0);
    EXPECT_EQ(progress.SetStep(25), 10);
    EXPECT_EQ(progress.GetStep(), 25);
    EXPECT_EQ(progress.StepIt(), -50);
    EXPECT_EQ(progress.OffsetPos(-100), -25);
    EXPECT_EQ(progress.GetPos(), -50);
    progress.SetRange(0, 10);
    EXPECT_EQ(progress.GetPos(), 0);
    CProgressCtrl unmade;
    EXPECT_EQ(unmade.SetPos(3), 0);
    EXPECT_FALSE(unmade.Create(WS_VISIBLE, CRect(0, 0, 5, 5), nullptr, 1));

    const COLORREF ink = GetSysColor(COLOR_HIGHLIGHT);
    int previous = -1;
    for (SIZE size : {SIZE{500, 300}, SIZE{700, 320}}) {
        ASSERT_TRUE(afx::platform::input::resizeClient(hFrame_, size.cx, size.cy));
        run();
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        // Inside its pane, wherever the layout puts the pane.
        RECT pane{};
        frame_->m_status.GetItemRect(kProgressPane, &pane);
        RECT barAt = placed(bar), at = placed(progress.m_hWnd);
        EXPECT_EQ(at.left, barAt.left + pane.left + 1);
        EXPECT_EQ(at.right, barAt.left + pane.right - 1);
        EXPECT_EQ(at.top, barAt.top + pane.top + 1);
        EXPECT_EQ(at.bottom, barAt.top + pane.bottom - 1);
        EXPECT_NE(previous, int(at.left));
        previous = int(at.left);
        // Its filled part grows with the position, as the loop paints it.
        int last = -1;
        for (int pos : {0, 5, 10}) {
            progress.SetPos(pos);
            run();
            int filled = 0;
            const int y = (at.top + at.bottom) / 2;
            for (int x = at.left; x < at.right; ++x)
                filled += windowPixel(hFrame_, POINT{x, y}) == ink;
            EXPECT_GT(filled, last) << "at " << pos;
            if (pos == 10) {
                EXPECT_EQ(filled, at.right - at.left - 2); // all of it inside the edge
            }
            last = filled;
        }
    }
}

} // namespace
} // namespace afx::test
