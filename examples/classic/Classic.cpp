// Classic.cpp : Defines the class behaviors for the application.
//
#include "stdafx.h"
#include "Classic.h"
#include "MainFrm.h"

#ifdef _DEBUG
#define new DEBUG_NEW
#endif

// CClassicApp

BEGIN_MESSAGE_MAP(CClassicApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

// CClassicApp construction

CClassicApp::CClassicApp() : CWinApp(_T("Classic")) {
    m_nStartView = ID_VIEW_CLOCK;
    m_nStartCounter = 0;
    m_bTour = FALSE;
}

// The one and only CClassicApp object

CClassicApp theApp;

// CClassicApp initialization

BOOL CClassicApp::InitInstance() {
    CWinApp::InitInstance();

    m_bTour = m_lpCmdLine != NULL && _tcsstr(m_lpCmdLine, _T("--tour")) != NULL;

    // Standard initialization: the settings live under a registry key named after the company.
    CString strKey;
    VERIFY(strKey.LoadString(IDS_REGISTRY_KEY));
    SetRegistryKey(strKey);
    LoadStdProfileSettings(0); // no MRU list

    m_nStartView = GetProfileInt(_T("Settings"), _T("View"), ID_VIEW_CLOCK);
    if (m_nStartView < ID_VIEW_CLOCK || m_nStartView > ID_VIEW_LOG)
        m_nStartView = ID_VIEW_CLOCK;
    m_nStartCounter = (int)GetProfileInt(_T("Settings"), _T("Counter"), 0);
    m_strLastPaste = GetProfileString(_T("Settings"), _T("LastPaste"));
    TRACE(_T("Classic: settings from %s: view %u, counter %d\n"), GetProfileFilePath(),
          m_nStartView, m_nStartCounter);

    // To create the main window, this code creates a new frame window object and then sets it
    // as the application's main window object.
    CMainFrame* pFrame = new CMainFrame;
    if (!pFrame)
        return FALSE;
    m_pMainWnd = pFrame;
    // create and load the frame with its resources
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, NULL)) {
        TRACE0("Failed to create the main frame\n");
        m_pMainWnd = NULL;
        return FALSE;
    }
    // The one and only window has been initialized, so show and update it
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    if (m_bTour)
        pFrame->StartTour();
    return TRUE;
}

int CClassicApp::ExitInstance() {
    TRACE(_T("Classic: saving settings to %s\n"), GetProfileFilePath());
    WriteProfileInt(_T("Settings"), _T("View"), (int)m_nStartView);
    WriteProfileInt(_T("Settings"), _T("Counter"), m_nStartCounter);
    WriteProfileString(_T("Settings"), _T("LastPaste"), m_strLastPaste);
    if (m_bTour) {
        _tprintf(_T("profile: saved view %u, counter %d to %s\n"), m_nStartView, m_nStartCounter,
                 GetProfileFilePath());
        _tprintf(_T("Classic ending\n"));
    }
    return CWinApp::ExitInstance();
}

// App command to run the dialog
void CClassicApp::OnAppAbout() {
    CString strAbout;
    strAbout.Format(_T("%s, a classic program on afxkit"), m_pszAppName);
    AfxMessageBox(strAbout, MB_OK | MB_ICONINFORMATION);
}
