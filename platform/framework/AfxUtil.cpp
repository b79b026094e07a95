/*
 * Cuts one piece out of a separated string, and shows message boxes whose string-resource form
 * loads its text and passes it to the plain-text form, where owner and caption are settled.
 */
#include "platform/framework/AfxUtil.h"

#include "platform/framework/CWinApp.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"

#include <cstring>
#include <vector>

BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString,
                                TCHAR chSep) {
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    const char* p = lpszFullString;
    for (int i = 0; i < iSubString; ++i) {
        p = std::strchr(p, chSep);
        // strchr finds the terminator when asked for '\0', and stepping past it would leave the
        // string.
        if (!p || chSep == '\0')
            return FALSE;
        ++p;
    }
    // "a\n" has two pieces, the second empty: index 1 returns TRUE with "", index 2 FALSE.
    const char* end = chSep ? std::strchr(p, chSep) : nullptr;
    rString = end ? CString(p, int(end - p)) : CString(p);
    return TRUE;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    CWnd* pOwner = AfxGetMainWnd();
    HWND owner = pOwner ? pOwner->m_hWnd : nullptr;
    return ::MessageBoxA(owner, lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    // Strings are stored in blocks of 16, numbered from 1: string 100 is in block 100 / 16 + 1 =
    // 7.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE((nIDPrompt >> 4) + 1), RT_STRING);
    std::vector<char> buf(256);
    int n = 0;
    for (;;) {
        n = ::LoadStringA(hInst, nIDPrompt, buf.data(), int(buf.size()));
        // A result that fills the buffer may have been cut, so 255 characters in 256 bytes lead to
        // another try with 512.
        if (n < int(buf.size()) - 1)
            break;
        buf.resize(buf.size() * 2);
    }
    // No string, no box: the failure answer of a box that could not be shown.
    if (n <= 0)
        return 0;
    return AfxMessageBox(buf.data(), nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}
