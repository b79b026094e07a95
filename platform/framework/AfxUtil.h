// Framework helpers on strings and message boxes.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// The iSubString-th piece of lpszFullString between chSep separators. FALSE, with rString
// empty, when there are fewer pieces.
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString,
                                TCHAR chSep = '\n');

// A message box owned by the main window, captioned with the application's name.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
// The same with the text of string resource nIDPrompt.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = 0, UINT nIDHelp = (UINT)-1);
