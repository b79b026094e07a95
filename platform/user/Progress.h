// The progress bar ("msctls_progress32"): a range, a position in it and a step, drawn as a bar
// filled from its start (left, or bottom with PBS_VERTICAL) in proportion to the position. Also
// the registration of the common controls a program asks for with InitCommonControlsEx.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/WindowMessages.h"

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_GETSTEP (WM_USER + 13)
#define PBM_GETBKCOLOR (WM_USER + 14)
#define PBM_GETBARCOLOR (WM_USER + 15)

#ifndef CCM_SETBKCOLOR
#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#endif
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

#ifndef CLR_DEFAULT
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L
#endif

// PBM_GETRANGE fills one.
typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

// Which classes InitCommonControlsEx registers.
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_BAR_CLASSES 0x00000004      // the status bar (and the toolbar and tool tips)
#define ICC_PROGRESS_CLASS 0x00000020   // the progress bar
#define ICC_STANDARD_CLASSES 0x00004000 // the controls of the user layer
#define ICC_WIN95_CLASSES 0x000000FF

// Registers the progress bar and the status bar.
void WINAPI InitCommonControls();
// Registers the classes dwICC names; FALSE (ERROR_INVALID_PARAMETER) for a null pointer or a
// wrong dwSize.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

namespace afx::platform {

// Registers "msctls_progress32" (once).
void registerProgressClass();
// A one-pixel edge along the inside of r, sunken (shadow above and left) or raised, as the
// progress bar and the status bar's parts wear it.
void drawControlEdge(HDC dc, const RECT& r, bool sunken);

} // namespace afx::platform
