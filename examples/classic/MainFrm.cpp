// MainFrm.cpp : implementation of the CMainFrame class
//
#include "stdafx.h"
#include "Classic.h"
#include "MainFrm.h"

#ifdef _DEBUG
#define new DEBUG_NEW
#endif

#define ID_TIMER_CLOCK 1
#define ID_TIMER_TOUR 2
#define WORK_STEPS 5

// What the worker thread is given: the window it reports to and how much to do.
struct WORKPARAMS {
    HWND hWndNotify;
    int nSteps;
};

// The worker thread: does its steps and reports each to the frame.
static UINT WorkerThreadProc(LPVOID pParam) {
    // The thread owns this block once it has started and deletes it after its last post.
    WORKPARAMS* pParams = (WORKPARAMS*)pParam;
    int nDone = 0;
    for (int i = 1; i <= pParams->nSteps; i++) {
        // Progress is posted, not sent, so the worker does not wait for the frame, and the frame
        // handles the reports on its own thread in the order they were posted.
        Sleep(20); // the work
        TRACE(_T("worker: step %d of %d\n"), i, pParams->nSteps);
        ::PostMessage(pParams->hWndNotify, WM_WORK_PROGRESS, (WPARAM)i, (LPARAM)pParams->nSteps);
        nDone = i;
    }
    ::PostMessage(pParams->hWndNotify, WM_WORK_DONE, (WPARAM)nDone, 0);
    delete pParams;
    return 0;
}

// CMainFrame

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(ID_VIEW_CLOCK, ID_VIEW_LOG, OnViewSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_CLOCK, ID_VIEW_LOG, OnUpdateViewSwitch)
    ON_COMMAND(ID_COUNTER_ADD, OnCounterAdd)
    ON_UPDATE_COMMAND_UI(ID_COUNTER_ADD, OnUpdateCounterAdd)
    ON_COMMAND(ID_EDIT_RESET, OnEditReset)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_COMMAND(ID_WORK_START, OnWorkStart)
    ON_UPDATE_COMMAND_UI(ID_WORK_START, OnUpdateWorkStart)
    ON_MESSAGE(WM_WORK_PROGRESS, OnWorkProgress)
    ON_MESSAGE(WM_WORK_DONE, OnWorkDone)
END_MESSAGE_MAP()

// CMainFrame construction/destruction

CMainFrame::CMainFrame() {
    // SwitchView reads m_nView through GetActiveView before it sets it, so it needs a valid view
    // from the start.
    m_nView = ID_VIEW_CLOCK;
    m_pWorker = NULL;
    m_bWorking = FALSE;
    m_nTourStep = 0;
    m_nTourWait = 0;
}

CMainFrame::~CMainFrame() {}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    // create the views to occupy the client area of the frame
    if (!m_wndClock.CreateView(_T("Clock"), this, AFX_IDW_PANE_FIRST) ||
        !m_wndCounter.CreateView(_T("Counter"), this, AFX_IDW_PANE_FIRST + 1) ||
        !m_wndLog.CreateView(_T("Log"), this, AFX_IDW_PANE_FIRST + 2)) {
        TRACE0("Failed to create the views\n");
        return -1;
    }
    m_wndCounter.SetCount(theApp.m_nStartCounter);
    m_wndClock.Tick(CTime::GetCurrentTime());
    // The first switch hides the clock view, which is still hidden, and then shows the restored
    // one. InitInstance has already forced the stored ID into the range from ID_VIEW_CLOCK to
    // ID_VIEW_LOG.
    SwitchView(theApp.m_nStartView);

    // the clock: once a second
    if (SetTimer(ID_TIMER_CLOCK, 1000, NULL) == 0) {
        TRACE0("Failed to start the clock\n");
        return -1;
    }
    Log(_T("started; the settings come from %s"), (LPCTSTR)theApp.GetProfileFilePath());
    return 0;
}

void CMainFrame::OnDestroy() {
    KillTimer(ID_TIMER_CLOCK);
    KillTimer(ID_TIMER_TOUR);
    // ExitInstance writes these two values to the profile, so they must be handed over before the
    // frame is gone.
    theApp.m_nStartView = m_nView;
    theApp.m_nStartCounter = m_wndCounter.GetCount();
    CFrameWnd::OnDestroy();
}

CInfoView* CMainFrame::GetActiveView() {
    switch (m_nView) {
    case ID_VIEW_COUNTER:
        return &m_wndCounter;
    case ID_VIEW_LOG:
        return &m_wndLog;
    default:
        return &m_wndClock;
    }
}

void CMainFrame::SwitchView(UINT nID) {
    // The old view has to be hidden before m_nView changes, because GetActiveView picks the view
    // by m_nView.
    GetActiveView()->ShowWindow(SW_HIDE);
    m_nView = nID;
    CInfoView* pView = GetActiveView();
    pView->ShowWindow(SW_SHOW);
    TRACE(_T("view: %s\n"), pView->GetName());
}

void CMainFrame::Log(LPCTSTR lpszFormat, ...) {
    CString strLine;
    va_list args;
    va_start(args, lpszFormat);
    strLine.FormatV(lpszFormat, args);
    va_end(args);
    m_wndLog.AddLine(strLine);
    TRACE(_T("log: %s\n"), strLine);
}

// CMainFrame message handlers

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == ID_TIMER_CLOCK)
        m_wndClock.Tick(CTime::GetCurrentTime());
    else if (nIDEvent == ID_TIMER_TOUR)
        TourStep();
    else
        CFrameWnd::OnTimer(nIDEvent);
}

// One handler serves the whole command range: the command's ID is also the value kept in m_nView.
void CMainFrame::OnViewSwitch(UINT nID) {
    SwitchView(nID);
    Log(_T("switched to the %s view"), (LPCTSTR)GetActiveView()->GetName());
}

void CMainFrame::OnUpdateViewSwitch(CCmdUI* pCmdUI) {
    pCmdUI->SetRadio(pCmdUI->m_nID == m_nView);
}

void CMainFrame::OnCounterAdd() {
    m_wndCounter.SetCount(m_wndCounter.GetCount() + 1);
}

void CMainFrame::OnUpdateCounterAdd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nView == ID_VIEW_COUNTER);
}

void CMainFrame::OnEditReset() {
    m_wndCounter.SetCount(0);
    Log(_T("counter reset"));
}

void CMainFrame::OnEditCopy() {
    // This is a copy, so the Log call below can change the log view's text without changing what
    // is reported as copied.
    CString strText = GetActiveView()->GetText();
    if (!OpenClipboard()) {
        AfxMessageBox(_T("Cannot open the Clipboard"));
        return;
    }
    // Emptying the clipboard also makes this window its owner, which must happen before data is
    // set.
    EmptyClipboard();
    // The extra character is for the terminating zero: "Counter: 3" has 10 characters and needs
    // 11. The clipboard requires movable memory.
    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)strText.GetLength() + 1);
    if (hData != NULL) {
        LPTSTR pszData = (LPTSTR)GlobalLock(hData);
        _tcscpy(pszData, strText);
        GlobalUnlock(hData);
        // After a successful call the system owns the memory, so it is freed here only on failure.
        if (SetClipboardData(CF_TEXT, hData) == NULL)
            GlobalFree(hData);
    }
    CloseClipboard();
    Log(_T("copied \"%s\""), (LPCTSTR)strText);
}

void CMainFrame::OnEditPaste() {
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard())
        return;
    CString strText;
    // The handle still belongs to the clipboard: the text is copied out before CloseClipboard, and
    // the memory is not freed here.
    HGLOBAL hData = GetClipboardData(CF_TEXT);
    if (hData != NULL) {
        LPCTSTR pszData = (LPCTSTR)GlobalLock(hData);
        if (pszData != NULL)
            strText = pszData;
        GlobalUnlock(hData);
    }
    CloseClipboard();

    // "Counter: n" sets the counter; any other text goes to the log.
    CString strNumber = strText;
    // The prefix counts only at the very start. For "Counter: 3", deleting its 8 characters leaves
    // " 3", trimming leaves "3", and the counter becomes 3; with no number after the prefix _ttoi
    // gives 0. The edits are made on a copy, so strText stays whole for the log and for
    // m_strLastPaste.
    if (strNumber.Find(_T("Counter:")) == 0) {
        strNumber.Delete(0, 8);
        strNumber.Trim();
        m_wndCounter.SetCount(_ttoi(strNumber));
        Log(_T("pasted %d into the counter"), m_wndCounter.GetCount());
    } else {
        Log(_T("pasted \"%s\""), (LPCTSTR)strText);
    }
    theApp.m_strLastPaste = strText;
}

void CMainFrame::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsClipboardFormatAvailable(CF_TEXT));
}

void CMainFrame::OnWorkStart() {
    if (m_bWorking)
        return;
    WORKPARAMS* pParams = new WORKPARAMS;
    pParams->hWndNotify = GetSafeHwnd();
    pParams->nSteps = WORK_STEPS;
    // Cleared for each run, so the list holds the steps of the latest run only.
    m_progress.RemoveAll();
    m_pWorker = AfxBeginThread(WorkerThreadProc, pParams);
    // No thread took over the parameters, so they are deleted here; after a successful start they
    // must not be touched.
    if (m_pWorker == NULL) {
        delete pParams;
        AfxMessageBox(_T("Cannot start the work"));
        return;
    }
    // Setting this after the thread starts is early enough: the worker's messages wait in this
    // thread's queue until the handler returns, so OnWorkDone cannot run first.
    m_bWorking = TRUE;
    Log(_T("work started"));
}

void CMainFrame::OnUpdateWorkStart(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_bWorking);
}

LRESULT CMainFrame::OnWorkProgress(WPARAM wParam, LPARAM lParam) {
    m_progress.Add((int)wParam);
    Log(_T("work: step %d of %d"), (int)wParam, (int)lParam);
    return 0;
}

LRESULT CMainFrame::OnWorkDone(WPARAM wParam, LPARAM /*lParam*/) {
    m_bWorking = FALSE;
    // By default a thread object made by AfxBeginThread deletes itself when its thread ends, so
    // the pointer must not be kept.
    m_pWorker = NULL;
    CString strFormat, strDone;
    strFormat.LoadString(IDS_WORK_DONE);
    strDone.Format(strFormat, (int)wParam);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
    Log(_T("%s"), (LPCTSTR)strDone);
    return 0;
}

// The tour: what a user would do, one step per tick, each printed.

void CMainFrame::StartTour() {
    _tprintf(_T("Classic: scripted tour\n"));
    SetTimer(ID_TIMER_TOUR, 50, NULL);
}

// An item's text and state, as the menu shows it once its pop-up has been brought up to date.
CString CMainFrame::DescribeMenuItem(int nPopup, UINT nID) {
    CMenu* pMenu = GetMenu();
    CMenu* pPopup = pMenu != NULL ? pMenu->GetSubMenu(nPopup) : NULL;
    if (pPopup == NULL)
        return _T("(no menu)");
    // Sent, not posted, so the update handlers have set the item's state before it is read below.
    // nPopup is the pop-up's zero-based position in the menu bar, and FALSE says it is not the
    // system menu.
    SendMessage(WM_INITMENUPOPUP, (WPARAM)pPopup->m_hMenu, MAKELPARAM(nPopup, FALSE));
    TCHAR szText[64];
    ::GetMenuString(pPopup->m_hMenu, nID, szText, _countof(szText), MF_BYCOMMAND);
    UINT nState = ::GetMenuState(pPopup->m_hMenu, nID, MF_BYCOMMAND);
    CString strItem(szText);
    // Drops the mnemonic mark and the shortcut after the tab: "&Add\t+" would become "Add".
    strItem.Remove('&');
    int nTab = strItem.Find('\t');
    if (nTab >= 0)
        strItem = strItem.Left(nTab);
    if (nState & MF_GRAYED)
        strItem += _T(" (grayed)");
    if (nState & MF_CHECKED)
        strItem += _T(" (checked)");
    return strItem;
}

// Runs one step per timer tick. While m_nTourWait is positive, a tick only counts it down until
// the worker has finished and the clock has ticked twice; OnCreate's own Tick counts as the first.
// If the count reaches zero first, the tour says so and goes on with the next step.
void CMainFrame::TourStep() {
    if (m_nTourWait > 0) {
        // waiting for the worker or the clock
        if (m_bWorking || m_wndClock.GetTicks() < 2) {
            if (--m_nTourWait > 0)
                return;
            _tprintf(_T("tour: gave up waiting\n"));
        }
        m_nTourWait = 0;
    }
    CString strTitle;
    switch (m_nTourStep++) {
    case 0:
        GetWindowText(strTitle);
        _tprintf(_T("frame: \"%s\", main window %s, instance %s\n"), strTitle,
                 AfxGetMainWnd() == this ? _T("is this frame") : _T("is another"),
                 AfxGetInstanceHandle() == AfxGetResourceHandle() ? _T("holds the resources")
                                                                  : _T("has no resources"));
        _tprintf(_T("restored: view %s, counter %d, last paste \"%s\"\n"),
                 GetActiveView()->GetName(), m_wndCounter.GetCount(), theApp.m_strLastPaste);
        break;
    case 1:
        // Commands posted by a step run after it returns. Posted messages are taken from the queue
        // ahead of timer messages, so the next step sees their result.
        PostMessage(WM_COMMAND, ID_VIEW_COUNTER);
        break;
    case 2:
        _tprintf(_T("view: %s; View menu: %s, %s\n"), GetActiveView()->GetName(),
                 DescribeMenuItem(2, ID_VIEW_COUNTER), DescribeMenuItem(2, ID_VIEW_CLOCK));
        // Starting from zero makes the count in the next step independent of the restored setting.
        OnEditReset();
        // "+" three times, through the accelerator table as the message loop would
        for (int i = 0; i < 3; i++) {
            // A WM_CHAR message matches accelerators defined by character, while the F5 step needs
            // WM_KEYDOWN for a virtual key. TranslateAccelerator returns after the command has
            // been handled.
            MSG msg = {m_hWnd, WM_CHAR, '+', 0, 0, {0, 0}};
            if (!TranslateAccelerator(m_hWnd, m_hAccelTable, &msg))
                _tprintf(_T("accelerator: '+' was not translated\n"));
        }
        break;
    case 3:
        _tprintf(_T("counter: %d; %s\n"), m_wndCounter.GetCount(),
                 DescribeMenuItem(2, ID_COUNTER_ADD));
        // The counter view is active here, so its "Counter: n" text is what gets copied.
        PostMessage(WM_COMMAND, ID_EDIT_COPY);
        break;
    case 4:
        // The reset shows that the paste works: the counter goes to 0 and the pasted text brings
        // the copied number back.
        OnEditReset();
        _tprintf(_T("clipboard: copied; counter reset to %d; %s\n"), m_wndCounter.GetCount(),
                 DescribeMenuItem(1, ID_EDIT_PASTE));
        PostMessage(WM_COMMAND, ID_EDIT_PASTE);
        break;
    case 5:
        _tprintf(_T("clipboard: pasted, counter %d\n"), m_wndCounter.GetCount());
        {
            MSG msg = {m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
            _tprintf(_T("accelerator: F5 %s\n"), TranslateAccelerator(m_hWnd, m_hAccelTable, &msg)
                                                     ? _T("starts the work")
                                                     : _T("was not translated"));
        }
        break;
    case 6:
        // The worker sleeps 5 times 20 ms, at least about two ticks of this 50 ms timer, so this
        // step normally finds it still busy.
        _tprintf(_T("work: %s while working\n"), DescribeMenuItem(0, ID_WORK_START));
        m_nTourWait = 100; // up to five seconds
        break;
    case 7: {
        CString strSteps;
        for (INT_PTR i = 0; i < m_progress.GetSize(); i++)
            strSteps.AppendFormat(_T(" %d"), m_progress[i]);
        // The log view's text is its newest line, here the worker's closing message if nothing was
        // logged after it.
        _tprintf(_T("work: steps%s reported; %s\n"), strSteps, m_wndLog.GetText());
        _tprintf(_T("work: %s afterwards\n"), DescribeMenuItem(0, ID_WORK_START));
        m_nTourWait = 60; // the clock ticks once a second
        break;
    }
    case 8:
        _tprintf(_T("clock: ticked %d times, shows %s\n"), m_wndClock.GetTicks(),
                 m_wndClock.GetText());
        // The log view is shown now so that it can paint before the next step checks its paint
        // count.
        PostMessage(WM_COMMAND, ID_VIEW_LOG);
        break;
    case 9: {
        _tprintf(_T("paint: the Log view %s\n"),
                 m_wndLog.GetPaintCount() > 0 ? _T("painted its text") : _T("never painted"));
        _tprintf(_T("log: %d lines\n"), (int)m_wndLog.GetLineCount());
        // This refers to the live list, so nothing may be logged during the walk: AddLine can
        // remove the head.
        const CStringList& lines = m_wndLog.GetLines();
        for (POSITION pos = lines.GetHeadPosition(); pos != NULL;)
            _tprintf(_T("  %s\n"), lines.GetNext(pos));
        PostMessage(WM_COMMAND, ID_VIEW_COUNTER); // the view the next run starts with
        break;
    }
    default:
        // The timer stops first, so no further step runs while the exit command is waiting.
        KillTimer(ID_TIMER_TOUR);
        _tprintf(_T("tour: done\n"));
        PostMessage(WM_COMMAND, ID_APP_EXIT);
        break;
    }
    // Flushed at each step, so the output also appears promptly when stdout is a file or a pipe.
    fflush(stdout);
}
