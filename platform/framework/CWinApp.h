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

    // The names are malloc'ed and freed by the destructor, so a program may replace one with
    // free((void*)m_pszProfileName); m_pszProfileName = _tcsdup(...) as in the classic form.
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;
    // Without a registry key, the profile file: "<app name>.ini" in the configuration directory
    // unless it names a path. With one, the name of the application under that key.
    LPCTSTR m_pszProfileName;
    LPCTSTR m_pszRegistryKey;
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

    // The settings move from "<app name>.ini" to "<key>/<app name>.ini" in the configuration
    // directory: the classic registry branch HKCU\Software\<key>\<app>, as an INI file.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    // The file the profile members read and write.
    CString GetProfileFilePath() const;

    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    // A null value removes the entry; a null entry removes the section.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // Bytes as text of letters 'A' to 'P', low half of each byte first. *ppData is new[]'d.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

    // The names ported code reaches through the compatibility headers' A mappings.
    UINT GetProfileIntA(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
        return GetProfileInt(lpszSection, lpszEntry, nDefault);
    }
    CString GetProfileStringA(LPCTSTR lpszSection, LPCTSTR lpszEntry,
                              LPCTSTR lpszDefault = nullptr) {
        return GetProfileString(lpszSection, lpszEntry, lpszDefault);
    }
    BOOL WriteProfileStringA(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
        return WriteProfileString(lpszSection, lpszEntry, lpszValue);
    }
    HICON LoadIconA(LPCTSTR lpszResourceName) const { return LoadIcon(lpszResourceName); }
    HICON LoadIconA(UINT nIDResource) const { return LoadIcon(nIDResource); }
    HCURSOR LoadCursorA(LPCTSTR lpszResourceName) const { return LoadCursor(lpszResourceName); }
    HCURSOR LoadCursorA(UINT nIDResource) const { return LoadCursor(nIDResource); }

    // ID_APP_EXIT: closes the main window, which ends the program.
    void OnAppExit();

    DECLARE_MESSAGE_MAP()

private:
    // Makes the key's directory, for a write.
    void makeProfileDirectory() const;
};

CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();

// The framework's program entry, which main() of the afxmain library calls.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow);
void AFXAPI AfxWinTerm();
