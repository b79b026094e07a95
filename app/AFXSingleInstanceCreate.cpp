#include "app/AFXSingleInstance.h"

#include "platform/Win32.h"
#include "platform/framework/Afx.h"

BOOL AFXSingleInstance::Create(UINT nID) {
    CString text;
    if (text.LoadString(nID))
        AfxExtractSubString(m_strClassName, text, 0, '\n');
    m_strClassName += " Class";

    m_hMutex = ::CreateMutexA(nullptr, FALSE, m_strClassName);
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        // The handle is forgotten, not closed: the mutex then outlives this guard for as long
        // as the process runs, so a second Create in the first instance cannot end the
        // exclusion its first Create set up.
        m_hMutex = nullptr;
        HWND hWnd = ::FindWindowExA(nullptr, nullptr, m_strClassName, nullptr);
        // The last error tells the caller whether the other instance came forward:
        // ERROR_ALREADY_EXISTS when it did, else what kept it back (ERROR_TIMEOUT when that
        // instance did not answer in time).
        DWORD dwError = ::GetLastError();
        if (hWnd != nullptr) {
            if (::IsIconic(hWnd))
                ::ShowWindow(hWnd, SW_RESTORE);
            BOOL bTop = ::BringWindowToTop(hWnd);
            DWORD dwTopError = ::GetLastError();
            BOOL bFront = ::SetForegroundWindow(::GetLastActivePopup(hWnd));
            dwError = !bTop ? dwTopError : !bFront ? ::GetLastError() : DWORD(ERROR_ALREADY_EXISTS);
        }
        ::SetLastError(dwError);
        return FALSE;
    }

    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    wc.hIcon = ::LoadIconA(wc.hInstance, MAKEINTRESOURCEA(LOWORD(nID)));
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = m_strClassName;
    if (!AfxRegisterClass(&wc)) {
        AfxMessageBox("Failed to register window class!", MB_ICONHAND);
        return FALSE;
    }
    return TRUE;
}
