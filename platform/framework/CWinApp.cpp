#include "platform/framework/CWinApp.h"

#include "platform/framework/CDynLinkLibrary.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/ThreadState.h"
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cstring>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

namespace {

std::atomic<CWinApp*> theApp{nullptr};

// The executable's name without directory and extension.
CString exeBaseName() {
    const char* path = (__argv && __argc > 0 && __argv[0]) ? __argv[0] : "";
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return {name};
}

} // namespace

CWinApp* AFXAPI AfxGetApp() {
    return theApp.load();
}

LPCTSTR AFXAPI AfxGetAppName() {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pszAppName : "";
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszProfileName(nullptr), m_hInstance(nullptr),
      m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL), m_nMaxMRU(0), m_nNumPreviewPages(0) {
    // The process has one application object: a second one leaves the first in charge.
    CWinApp* expected = nullptr;
    if (theApp.compare_exchange_strong(expected, this)) {
        afx::platform::setCurrentThreadObject(this);
        AfxGetModuleState()->m_pCurrentWinApp = this;
    }
    exeName_ = exeBaseName();
    appName_ = lpszAppName ? CString(lpszAppName) : exeName_;
    profileName_ = appName_ + ".ini";
    m_pszExeName = exeName_;
    m_pszAppName = appName_;
    m_pszProfileName = profileName_;
    m_hInstance = AfxGetInstanceHandle();
    AfxGetModuleState()->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    if (theApp.compare_exchange_strong(self, nullptr)) {
        AFX_MODULE_STATE* state = AfxGetModuleState();
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        return TRUE;
    }
    CWinThread::OnIdle(lCount);
    return FALSE;
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // No recent-file list is kept here: nMaxMRU only records how long it could be.
    m_nMaxMRU = nMaxMRU;
    m_nNumPreviewPages =
        int(::GetPrivateProfileIntA("Settings", "PreviewPages", 0, m_pszProfileName));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return LoadIcon(MAKEINTRESOURCE(nIDResource));
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (hInstance) {
        state->m_hCurrentInstanceHandle = hInstance;
        AfxSetResourceHandle(hInstance);
    }
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->m_hInstance = state->m_hCurrentInstanceHandle;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
    }
    return TRUE;
}

void AFXAPI AfxWinTerm() {
    afx::platform::deleteRemainingLibraries();
    afx::platform::deleteTemporaryObjects();
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                      int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;
    int code;
    if (!pApp->InitInstance()) {
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
            pApp->m_pMainWnd->DestroyWindow();
        // A start that failed never reports success, whatever ExitInstance answers.
        code = pApp->ExitInstance();
        if (code == 0)
            code = 1;
    } else {
        code = pApp->Run();
    }
    AfxWinTerm();
    return code;
}
