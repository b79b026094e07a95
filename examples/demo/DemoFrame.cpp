#include "examples/demo/DemoFrame.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "examples/demo/DemoApp.h"
#include "examples/demo/DemoIds.h"
#include "examples/demo/DemoViews.h"
#include "examples/demo/OptionsDialog.h"
#include "platform/framework/CPaintDC.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(DemoFrame, AFXFrame)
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

AFXView* DemoFrame::CreateDefaultView() {
    return new HomeView(this, &DemoApp::Get()->GetModel());
}

BOOL DemoFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!AFXFrame::PreCreateWindow(cs))
        return FALSE;
    // Frames wear the single-instance class, so that a second start of the program finds them.
    const CString& className = DemoApp::Get()->GetFrameClassName();
    if (!className.IsEmpty())
        cs.lpszClass = className;
    return TRUE;
}

DemoView* DemoFrame::GetCurrentDemoView() {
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
    DemoApp::Get()->StartWorker(m_hWnd);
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
    DemoApp::Get()->GetModel().Set(int(wParam));
    return 0;
}

void DemoFrame::OnUpdateViewCounter(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(dynamic_cast<CounterView*>(GetView(-1)) != nullptr ? 1 : 0);
}

void DemoFrame::OnPaint() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    dc.FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
    if (DemoView* view = GetCurrentDemoView())
        view->Draw(&dc, rect);
}
