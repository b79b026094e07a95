// The demo's frame: a history of demo views, its title naming the current one.
#pragma once

#include "frame/AFXFrame.h"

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

protected:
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

    DECLARE_MESSAGE_MAP()
};
