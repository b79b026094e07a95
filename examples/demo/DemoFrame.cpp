/*
 * Implements the demo's top-level window: a history of views above a status bar with a progress
 * pane. Menu commands arrive through the message map and either move through or extend the view
 * history, or are passed on to DemoApp. Worker values arrive as WM_APP_COUNTER messages; the frame
 * updates its own progress first and then sets the shared model, which informs the observing
 * views. Painting fills the area left by the bars and lets the current view draw into it.
 */
#include "examples/demo/DemoFrame.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "examples/demo/DemoApp.h"
#include "examples/demo/DemoIds.h"
#include "examples/demo/DemoViews.h"
#include "examples/demo/OptionsDialog.h"
#include "platform/framework/CPaintDC.h"
#include "platform/gdi/WindowImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Pane 0 holds the message text and pane 1 makes room for the progress bar. OnCreate passes the
// count 4 by hand, so it has to follow any change here, as does kProgressPane.
const UINT kIndicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
constexpr int kProgressPane = 1;
constexpr int kProgressWidth = 120;

} // namespace

BEGIN_MESSAGE_MAP(DemoFrame, AFXFrame)
ON_WM_CREATE()
ON_COMMAND(ID_VIEW_BACK, OnViewBack)
ON_COMMAND(ID_VIEW_FORWARD, OnViewForward)
ON_COMMAND(ID_VIEW_NOTES, OnViewNotes)
ON_COMMAND(ID_VIEW_COUNTER, OnViewCounter)
ON_COMMAND(ID_VIEW_HELP, OnViewHelp)
ON_COMMAND(ID_EDIT_COPY_VIEW, OnCopyViewText)
ON_COMMAND(ID_WORKER_START, OnWorkerStart)
ON_COMMAND(ID_AUTOMATION_WALK, OnAutomationWalk)
ON_COMMAND(ID_FILE_OPEN_MISSING, OnOpenMissingFile)
ON_COMMAND(ID_TOOLS_OPTIONS, OnToolsOptions)
ON_MESSAGE(WM_APP_COUNTER, OnCounter)
ON_WM_PAINT()
ON_UPDATE_COMMAND_UI(ID_VIEW_COUNTER, OnUpdateViewCounter)
END_MESSAGE_MAP()

int DemoFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 makes the creation of the window fail, so a frame never runs without its status
    // bar and progress control.
    if (AFXFrame::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4))
        return -1;
    m_wndStatusBar.SetPaneInfo(kProgressPane, ID_SEPARATOR, SBPS_NORMAL, kProgressWidth);
    if (!m_wndProgress.Create(WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 0, 0), &m_wndStatusBar, 1) ||
        !m_wndStatusBar.SetPaneControl(kProgressPane, &m_wndProgress))
        return -1;
    // Only a starting range; OnWorkerStart replaces it with the count from the options.
    m_wndProgress.SetRange(0, DemoApp::kWorkerSteps);
    // The status bar was created after the base class's OnCreate, so the layout is worked out
    // again to include it.
    RecalcLayout();
    return 0;
}

AFXView* DemoFrame::CreateDefaultView() {
    return new HomeView(this, &DemoApp::Get()->GetModel());
}

BOOL DemoFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!AFXFrame::PreCreateWindow(cs))
        return FALSE;
    // Frames wear the single-instance class, so that a second start of the program finds them.
    const CString& className = DemoApp::Get()->GetFrameClassName();
    // Without a single-instance class name the frame keeps the class the base has chosen.
    if (!className.IsEmpty())
        cs.lpszClass = className;
    return TRUE;
}

DemoView* DemoFrame::GetCurrentDemoView() {
    // Null when there is no current view or it is not a DemoView, so callers have to test the
    // result.
    return dynamic_cast<DemoView*>(GetView(-1));
}

void DemoFrame::UpdateFrameTitle() {
    if (!m_hWnd)
        return;
    DemoView* view = GetCurrentDemoView();
    std::string title = "afxdemo - " + (view ? view->GetText() : std::string("(no view)"));
    SetWindowText(title.c_str());
}

std::string DemoFrame::DescribeHistory() {
    std::string out;
    for (int i = 0; i < GetViewCount(); ++i) {
        auto* view = dynamic_cast<DemoView*>(GetView(i));
        const std::string name = view ? view->GetName() : "?";
        if (i)
            out += ' ';
        // Brackets mark the current view: three views a, b and c with the second one current give
        // "a [b] c".
        const bool current = i == GetViewIndex();
        if (current)
            out += '[';
        out += name;
        if (current)
            out += ']';
    }
    return out;
}

void DemoFrame::OnViewBack() {
    BackView();
}
void DemoFrame::OnViewForward() {
    ForwardView();
}
void DemoFrame::OnViewNotes() {
    auto* view = new NotesView(this);
    // AddView returns false when the view was not taken, and only then is it deleted here. The
    // other two commands that add a view follow the same rule.
    if (!AddView(view, -1))
        delete view; // the current view refused to be left; the new view stays ours
}
void DemoFrame::OnViewCounter() {
    auto* view = new CounterView(this, &DemoApp::Get()->GetModel());
    if (!AddView(view, -1))
        delete view;
}
void DemoFrame::OnViewHelp() {
    auto* view = new HelpView(this);
    if (!AddView(view, -1))
        delete view;
}

void DemoFrame::OnCopyViewText() {
    DemoView* view = GetCurrentDemoView();
    AFXGlobalClipboard* clipboard = AFXGetGlobalClipboard();
    if (!view || !clipboard)
        return;
    std::string text = view->GetCopyText();
    clipboard->SetString(text);
    std::printf("  clipboard: copied \"%s\"\n", text.c_str());
}

void DemoFrame::OnWorkerStart() {
    m_wndProgress.SetPos(0);
    SetMessageText("Worker: counting...");
    // The values are posted to this same thread, so they wait in the queue until this handler
    // returns, and the range is set before the first one is handled. If the worker does not start,
    // the 0 it returns leaves the old range in place.
    if (int steps = DemoApp::Get()->StartWorker(m_hWnd))
        m_wndProgress.SetRange32(0, steps);
}

void DemoFrame::OnAutomationWalk() {
    DemoApp::Get()->WalkAutomation();
}

void DemoFrame::OnOpenMissingFile() {
    DemoApp::Get()->OpenMissingFile();
}

void DemoFrame::OnToolsOptions() {
    OptionsDialog::Run(this, DemoApp::Get()->GetProfilePath());
}

LRESULT DemoFrame::OnCounter(WPARAM wParam, LPARAM) {
    m_wndProgress.SetPos(int(wParam));
    int lower = 0;
    int upper = 0;
    m_wndProgress.GetRange(lower, upper);
    std::printf("  status bar: progress pane at %d of %d\n", m_wndProgress.GetPos(), upper);
    // The upper limit is the worker's count, so its last value ends the run: with a range of 0 to
    // 5, value 5 brings the "done" text.
    if (int(wParam) >= upper)
        SetMessageText("Worker: done");
    // Calls every observer before it returns, including views in other frames, whose own progress
    // panes do not move.
    DemoApp::Get()->GetModel().Set(int(wParam));
    return 0;
}

std::string DemoFrame::DescribeStatusBar() {
    if (!m_wndStatusBar.m_hWnd || !m_wndProgress.m_hWnd)
        return "(none)";
    char message[256] = "";
    ::SendMessageA(m_wndStatusBar.m_hWnd, SB_GETTEXTA, 0, LPARAM(message));
    int low = 0, high = 0;
    m_wndProgress.GetRange(low, high);
    // The pixels of the bar's colour along the middle of the progress pane, as drawn.
    UpdateWindow();
    CRect bar;
    m_wndProgress.GetWindowRect(&bar);
    ScreenToClient(&bar);
    afx::platform::ImageCopy row;
    // One row of pixels halfway down the bar is enough to measure its fill. With a top of 400 and
    // a height of 20 that is row 410, taken without the outermost pixel at either end.
    const int y = bar.top + bar.Height() / 2;
    int filled = 0;
    if (afx::platform::copyWindowImage(m_hWnd, RECT{bar.left + 1, y, bar.right - 1, y + 1}, row))
        for (std::uint32_t p : row.pixels)
            filled +=
                RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == GetSysColor(COLOR_HIGHLIGHT);
    // The same two edge pixels are taken off here, and the minimum of 1 prevents a division by
    // zero for a very narrow pane. A pane 120 wide gives 118, so 59 matching pixels are reported
    // as 50%.
    const int width = std::max(1, bar.Width() - 2);
    char text[400];
    std::snprintf(text, sizeof text, "\"%s\", progress %d of %d, pane %d%% filled", message,
                  m_wndProgress.GetPos() - low, high - low, filled * 100 / width);
    return text;
}

void DemoFrame::OnUpdateViewCounter(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(dynamic_cast<CounterView*>(GetView(-1)) != nullptr ? 1 : 0);
}

void DemoFrame::OnPaint() {
    // Needed even if there is no view to draw: constructing it validates the update region,
    // without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    // The view has the client area above the status bar.
    CRect rect;
    // reposQuery moves nothing; it only calculates the rectangle that the bars leave free.
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0, reposQuery, &rect);
    dc.FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
    if (DemoView* view = GetCurrentDemoView())
        view->Draw(&dc, rect);
}
