// CWinApp: the program's one application object, which runs on the main thread.
#pragma once

#include "platform/base/CString.h"
#include "platform/framework/CWinThread.h"

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName null: the name of the executable, without directory and extension.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;
    LPCTSTR m_pszProfileName; // "<app name>.ini"
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    UINT m_nMaxMRU;
    int m_nNumPreviewPages;

    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

    // Reads the standard settings from the application's profile file; nMaxMRU 0 keeps no
    // list of recent files.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);

    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;

    DECLARE_MESSAGE_MAP()

private:
    CString appName_;
    CString exeName_;
    CString profileName_;
};

CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();

// The framework's program entry, which main() of the afxmain library calls.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow);
void AFXAPI AfxWinTerm();
