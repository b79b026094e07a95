// The system's own text for an error code, and the last error shown to the user.
//
// The text is the system's exactly, its closing line break kept. A code the system has no text
// for gives an empty text (or a null buffer), and the code is handed back unchanged.
#pragma once

#include "platform/Win32.h"
#include "platform/framework/AfxUtil.h"

#include <string>

// Sets strMessage to the system's text for dwError, or empties it when there is none; answers
// dwError unchanged.
DWORD GetSystemErrorText(DWORD dwError, std::string& strMessage);
// The same, into a CString.
DWORD GetSystemErrorText(DWORD dwError, CString& strMessage);

// The system's buffer itself, or null when there is no text; the caller frees it with
// LocalFree.
char* GetSystemErrorText(DWORD dwError);

// Shows the calling thread's last error to the user: reads GetLastError() before anything can
// change it, sets strMessage to its text (empty when there is none), stores the code in
// dwLastError, then shows the text in AfxMessageBox(text, nType, 0). Answers the button with
// which the box was closed.
int ReportLastError(DWORD& dwLastError, std::string& strMessage, UINT nType);
// The same, with a CString.
int ReportLastError(DWORD& dwLastError, CString& strMessage, UINT nType);
