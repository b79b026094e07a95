/*
 * Takes the program from start to exit and keeps its settings in an INI file. The constructor
 * registers the application object, so one must exist before AfxWinMain looks it up, passes it the
 * start values through AfxWinInit, calls InitInstance and then Run, and ends with AfxWinTerm.
 * Integers and binary data are written as text through WriteProfileString. The profile path is
 * worked out anew on each access from m_pszRegistryKey and m_pszProfileName, so SetRegistryKey
 * belongs before the first read; it does not carry over values already stored.
 */
#include "platform/framework/CWinApp.h"

#include "platform/framework/CDynLinkLibrary.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/ThreadState.h"
#include "platform/kernel/Kernel.h"

#include "platform/framework/CException.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(0xE141, OnAppExit) // ID_APP_EXIT
END_MESSAGE_MAP()

namespace {

// Set by the first constructor to get here and reset by that same object's destructor; null before
// and after.
std::atomic<CWinApp*> theApp{nullptr};

// The executable's name without directory and extension.
CString exeBaseName() {
    const char* path = (__argv && __argc > 0 && __argv[0]) ? __argv[0] : "";
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    // Only the last extension goes: "demo.x.bin" gives "demo.x". A dot in first place is kept, so
    // ".demo" does not become empty.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return {name};
}

// A malloc'ed copy, as the classic members hold (programs free and replace them).
LPCTSTR duplicate(const CString& text) {
    // The copy has to come from malloc, because the destructor and SetRegistryKey release these
    // strings with free.
    LPTSTR copy = ::strdup(text);
    if (!copy)
        AfxThrowMemoryException();
    return copy;
}

// A name as one path component: no directory separators, not "." or "..".
CString pathComponent(LPCTSTR name) {
    // "Acme/Tools" becomes "Acme_Tools", ".." becomes "_..", and a null or empty name becomes "_".
    CString part(name ? name : "");
    part.Replace('/', '_');
    if (part.IsEmpty() || part == "." || part == "..")
        part = "_" + part;
    return part;
}

} // namespace

CWinApp* AFXAPI AfxGetApp() {
    return theApp.load();
}

// The pointer returned is the application object's own string, so callers must neither free it nor
// keep it beyond that object's life.
LPCTSTR AFXAPI AfxGetAppName() {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->m_pszAppName : "";
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszProfileName(nullptr),
      m_pszRegistryKey(nullptr), m_hInstance(nullptr), m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL), m_nMaxMRU(0), m_nNumPreviewPages(0) {
    // The process has one application object: a second one leaves the first in charge.
    CWinApp* expected = nullptr;
    if (theApp.compare_exchange_strong(expected, this)) {
        // From here AfxGetThread on the constructing thread answers this object, so it has to be
        // constructed on the thread that will run it.
        afx::platform::setCurrentThreadObject(this);
        AfxGetModuleState()->m_pCurrentWinApp = this;
    }
    CString exeName = exeBaseName();
    CString appName = lpszAppName ? CString(lpszAppName) : exeName;
    m_pszExeName = duplicate(exeName);
    m_pszAppName = duplicate(appName);
    // For an executable "/opt/demo.bin" and no name given, the three strings are "demo", "demo"
    // and "demo.ini".
    m_pszProfileName = duplicate(appName + ".ini");
    m_hInstance = AfxGetInstanceHandle();
    AfxGetModuleState()->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // The exchange fails for an object that was not the registered one, so destroying it leaves
    // the registration alone.
    if (theApp.compare_exchange_strong(self, nullptr)) {
        AFX_MODULE_STATE* state = AfxGetModuleState();
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
    // NOLINTBEGIN(cppcoreguidelines-no-malloc): the classic members are malloc'ed strings
    std::free(const_cast<LPTSTR>(m_pszAppName));
    std::free(const_cast<LPTSTR>(m_pszExeName));
    std::free(const_cast<LPTSTR>(m_pszProfileName));
    // Still null if SetRegistryKey was never called, which free accepts.
    std::free(const_cast<LPTSTR>(m_pszRegistryKey));
    // NOLINTEND(cppcoreguidelines-no-malloc)
}

// The base class answers FALSE, which would end the program at once; TRUE lets AfxWinMain go on to
// Run.
BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    return CWinThread::Run();
}

// Pass 0 asks for another pass and pass 1 ends the idle period. An override with work for later
// passes must return TRUE itself.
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
    m_nNumPreviewPages = int(GetProfileInt("Settings", "PreviewPages", 0));
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    if (!lpszRegistryKey || !*lpszRegistryKey)
        return;
    // Both copies are made before the old strings are freed, so the members stay valid if a copy
    // throws, and the caller may even pass m_pszRegistryKey itself.
    LPCTSTR key = duplicate(lpszRegistryKey);
    // The ".ini" is absent from this name because GetProfileFilePath appends it once a key is set.
    LPCTSTR name = duplicate(m_pszAppName ? m_pszAppName : "");
    std::free(const_cast<LPTSTR>(m_pszRegistryKey)); // NOLINT(cppcoreguidelines-no-malloc)
    std::free(const_cast<LPTSTR>(m_pszProfileName)); // NOLINT(cppcoreguidelines-no-malloc)
    m_pszRegistryKey = key;
    m_pszProfileName = name;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    // If the string cannot be loaded, the profile stays where it was.
    if (key.LoadString(nIDRegistryKey))
        SetRegistryKey(key);
}

// With key "Acme" and application "demo" the path ends in "Acme/demo.ini"; without a key,
// m_pszProfileName goes to profilePath unchanged.
CString CWinApp::GetProfileFilePath() const {
    if (!m_pszRegistryKey)
        return {afx::platform::profilePath(m_pszProfileName).c_str()};
    CString directory(afx::platform::profilePath(pathComponent(m_pszRegistryKey)).c_str());
    return directory + "/" + pathComponent(m_pszProfileName) + ".ini";
}

void CWinApp::makeProfileDirectory() const {
    if (!m_pszRegistryKey)
        return;
    // mkdir creates one level at a time, so the parent is made before the key's directory. Mode
    // 0700 admits the owner only.
    CString directory(afx::platform::profilePath(pathComponent(m_pszRegistryKey)).c_str());
    // The configuration directory itself may not be there yet; existing ones are what is wanted.
    ::mkdir(directory.Left(directory.ReverseFind('/')), 0700);
    ::mkdir(directory, 0700);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, GetProfileFilePath());
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    // The longest int, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, text);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    CString path = GetProfileFilePath();
    // The value fits when fewer characters than the room came back.
    for (DWORD size = 256;; size *= 4) {
        CString value;
        DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "",
                                             value.GetBuffer(int(size)), size, path);
        value.ReleaseBuffer(int(n));
        // A cut value comes back as size - 1 characters, or size - 2 for a list of names, so only
        // a smaller count proves that everything fitted. A value of 254 characters is read again
        // with 1024. Growth stops at 16777216, where the result is returned as it stands.
        if (n + 2 < size || size >= (1u << 24))
            return value;
    }
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    // Writing can create the file but not its directory, so the directory comes first.
    makeProfileDirectory();
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, GetProfileFilePath());
}

// The outputs are reset first and the whole text is checked before anything is allocated, so after
// FALSE there is nothing to free. An empty value also gives FALSE, even one stored by
// WriteProfileBinary with zero bytes.
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData,
                               UINT* pBytes) {
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    CString text = GetProfileString(lpszSection, lpszEntry);
    int length = text.GetLength();
    if (length == 0 || length % 2 != 0)
        return FALSE;
    for (int i = 0; i < length; ++i)
        if (text[i] < 'A' || text[i] > 'P')
            return FALSE;
    *pBytes = UINT(length / 2);
    *ppData = new BYTE[*pBytes];
    for (std::size_t i = 0; i < *pBytes; ++i)
        (*ppData)[i] = BYTE((text[int(2 * i)] - 'A') | ((text[int(2 * i + 1)] - 'A') << 4));
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData,
                                 UINT nBytes) {
    if (!pData && nBytes > 0)
        return FALSE;
    CString text;
    LPTSTR p = text.GetBufferSetLength(int(nBytes * 2));
    for (std::size_t i = 0; i < nBytes; ++i) {
        // Byte 0x91 becomes "BJ": low half 1 is 'B', high half 9 is 'J'. GetProfileBinary depends
        // on this order.
        p[2 * i] = char('A' + (pData[i] & 0x0F));
        p[2 * i + 1] = char('A' + ((pData[i] >> 4) & 0x0F));
    }
    text.ReleaseBuffer(int(nBytes * 2));
    return WriteProfileString(lpszSection, lpszEntry, text);
}

// SendMessage returns only after the window has handled WM_CLOSE. Without a main window the
// command does nothing.
void CWinApp::OnAppExit() {
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const {
    // A null instance selects the system's predefined icons instead of a module's resources.
    return ::LoadIconA(nullptr, lpszIconName);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
    return ::LoadCursorA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR),
                         lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    // MAKEINTRESOURCE packs the number into a pointer, so the name overload serves both; such a
    // pointer must not be read as text.
    return LoadCursor(MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursorA(nullptr, lpszCursorName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return LoadIcon(MAKEINTRESOURCE(nIDResource));
}

// A null hInstance keeps the handle already in the module state. The call succeeds without an
// application object too.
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
        // A failed InitInstance may have created its main window already; it is destroyed before
        // ExitInstance is called.
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
            pApp->m_pMainWnd->DestroyWindow();
        // A start that failed never reports success, whatever ExitInstance answers.
        code = pApp->ExitInstance();
        if (code == 0)
            code = 1;
    } else {
        // Run calls ExitInstance itself when its loop ends, so it is not called again here.
        code = pApp->Run();
    }
    AfxWinTerm();
    return code;
}
