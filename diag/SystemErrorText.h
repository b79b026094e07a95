// The system's own text for an error code, and the last error shown to the user.
//
// The text is the system's exactly, its closing line break kept. A code the system has no text
// for gives an empty text (or a null buffer), and the code is handed back unchanged.
#pragma once

#include "platform/Win32.h"

#include <string>

DWORD GetSystemErrorText(DWORD dwError, std::string& strMessage);
DWORD GetSystemErrorText(DWORD dwError, CString& strMessage);

// The system's buffer itself, or null when there is no text; the caller frees it with
// LocalFree.
char* GetSystemErrorText(DWORD dwError);
