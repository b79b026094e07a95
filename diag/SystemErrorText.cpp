/*
 * Copies the system's text for an error code into a string or shows it to the user. Each path goes
 * through the overload that returns the raw buffer: the string versions copy from it and free it
 * with LocalFree, and the reporting functions build on those versions.
 */
#include "diag/SystemErrorText.h"

char* GetSystemErrorText(DWORD dwError) {
    char* pszText = NULL;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a buffer's address in pszText, hence the
    // cast. When it fails, pszText keeps its NULL.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                       FORMAT_MESSAGE_FROM_SYSTEM,
                   NULL, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPSTR>(&pszText), 0, NULL);
    return pszText;
}

DWORD GetSystemErrorText(DWORD dwError, std::string& strMessage) {
    char* pszText = GetSystemErrorText(dwError);
    if (pszText) {
        strMessage = pszText;
        LocalFree(pszText);
    } else {
        strMessage.clear();
    }
    return dwError;
}

DWORD GetSystemErrorText(DWORD dwError, CString& strMessage) {
    char* pszText = GetSystemErrorText(dwError);
    if (pszText) {
        strMessage = pszText;
        LocalFree(pszText);
    } else {
        strMessage.Empty();
    }
    return dwError;
}

int ReportLastError(DWORD& dwLastError, std::string& strMessage, UINT nType) {
    const DWORD dwError = GetLastError();
    GetSystemErrorText(dwError, strMessage);
    dwLastError = dwError;
    return AfxMessageBox(strMessage.c_str(), nType, 0);
}

int ReportLastError(DWORD& dwLastError, CString& strMessage, UINT nType) {
    const DWORD dwError = GetLastError();
    GetSystemErrorText(dwError, strMessage);
    dwLastError = dwError;
    return AfxMessageBox(strMessage, nType, 0);
}
