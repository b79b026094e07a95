// <windows.h> for ported programs: the platform's Win32 names, with the unsuffixed names (
// SendMessage, CreateFile, GetPrivateProfileInt...) mapped to their A forms, as a build without
// UNICODE does. The framework's classes are declared here too, before the mappings, so that every
// member of a mapped name is seen as declared and reached through its A-named twin; the classic
// headers' order (<afxwin.h> first) therefore makes no difference here.
//
// In a resource script (RC_INVOKED) only the script's constants are defined.
#pragma once

#ifdef RC_INVOKED
#include "winresrc.h"
#else
#include "platform/Win32.h"
#include "platform/framework/Afx.h"
#include "winresrc.h"

#include "afxkit/AnsiNames.h"
#include "afxkit/CRuntime.h"
#include "commdlg.h"
#endif
