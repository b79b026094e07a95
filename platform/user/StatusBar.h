// The status bar ("msctls_statusbar32"): a strip along the bottom (or top) of its parent,
// divided into parts that each show a text, or one simple part. It places itself on WM_SIZE:
// the parent passes its own WM_SIZE on, and the bar takes the parent's width and its own
// height (CCS_NORESIZE and CCS_NOPARENTALIGN keep the size or the place it is given).
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Progress.h"
#include "platform/user/WindowMessages.h"

#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME STATUSCLASSNAMEA

// The placement styles the common controls share.
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_NODIVIDER 0x00000040L

#define SBARS_SIZEGRIP 0x0100

#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETBKCOLOR CCM_SETBKCOLOR
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA

// The part index SB_SETTEXT and SB_GETTEXT take for the simple part.
#define SB_SIMPLEID 0x00FF

// Drawing types, in the high byte of SB_SETTEXT's part index.
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
#define SBT_NOTABPARSING 0x0800
#define SBT_OWNERDRAW 0x1000

// Creates a status bar child of hwndParent with text in its first part; null on failure.
HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID);
#define CreateStatusWindow CreateStatusWindowA

namespace afx::platform {

// Registers "msctls_statusbar32" (once).
void registerStatusBarClass();

} // namespace afx::platform
