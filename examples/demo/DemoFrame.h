// The demo's frame: a history of demo views, its title naming the current one.
#pragma once

#include "frame/AFXFrame.h"
#include "platform/framework/CProgressCtrl.h"
#include "platform/framework/CStatusBar.h"

#include <string>

class DemoView;

class DemoFrame : public AFXFrame {
public:
    AFXView* CreateDefaultView() override;
    void UpdateFrameTitle() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    DemoView* GetCurrentDemoView();
    // "[Home] Notes *Counter*": the history, the current view marked.
    std::string DescribeHistory();
    // What the status bar shows: its message, and the worker's progress by the control's
    // position and by the pixels its pane has filled.
    std::string DescribeStatusBar();

protected:
    // Adds the status bar: a message pane, the worker's progress pane and the CAP and NUM
    // indicators.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnViewBack();
    void OnViewForward();
    void OnViewNotes();
    void OnViewCounter();
    void OnViewHelp();
    void OnCopyViewText();
    void OnWorkerStart();
    void OnAutomationWalk();
    void OnOpenMissingFile();
    void OnToolsOptions();
    LRESULT OnCounter(WPARAM wParam, LPARAM lParam);
    // Paints the current view.
    void OnPaint();
    // View > Counter carries a check mark while a counter view is current.
    void OnUpdateViewCounter(CCmdUI* pCmdUI);

    CStatusBar m_wndStatusBar;
    CProgressCtrl m_wndProgress;

    DECLARE_MESSAGE_MAP()
};
