// MainFrm.h : interface of the CMainFrame class
//
#pragma once

#include "ChildView.h"

// Sent by the worker thread: wParam is the step done, lParam the number of steps.
#define WM_WORK_PROGRESS (WM_APP + 1)
// Sent by the worker thread when it is done: wParam is the number of steps done.
#define WM_WORK_DONE (WM_APP + 2)

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    virtual ~CMainFrame();

    // Runs the scripted tour (one step per tick of a timer).
    void StartTour();

    // Implementation
protected:
    CInfoView* GetActiveView();
    void SwitchView(UINT nID);
    void Log(LPCTSTR lpszFormat, ...);
    void TourStep();
    CString DescribeMenuItem(int nPopup, UINT nID);

    CClockView m_wndClock;
    CCounterView m_wndCounter;
    CLogView m_wndLog;
    UINT m_nView;
    CWinThread* m_pWorker;
    BOOL m_bWorking;
    CArray<int, int> m_progress; // the steps the worker reported
    int m_nTourStep;
    int m_nTourWait;

    // Generated message map functions
protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnViewSwitch(UINT nID);
    afx_msg void OnUpdateViewSwitch(CCmdUI* pCmdUI);
    afx_msg void OnCounterAdd();
    afx_msg void OnUpdateCounterAdd(CCmdUI* pCmdUI);
    afx_msg void OnEditReset();
    afx_msg void OnEditCopy();
    afx_msg void OnEditPaste();
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnWorkStart();
    afx_msg void OnUpdateWorkStart(CCmdUI* pCmdUI);
    afx_msg LRESULT OnWorkProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWorkDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
