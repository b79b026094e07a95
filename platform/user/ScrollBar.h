// Scroll bars: the "ScrollBar" control class and the bars a window keeps for itself (SB_HORZ,
// SB_VERT), with the same state, drawing and mouse handling for both.
//
// A window's own bars are kept by the platform for every window, but windows have no
// non-client area here: a window's bar is drawn by the windows that draw their own (the edit,
// inside its client area along the right and bottom edges), and is otherwise state only.
#pragma once

#include "platform/base/Types.h"
#include "platform/compat/afxkit/ResourceConstants.h"

#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115

// Which bar.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// Scroll requests in WM_HSCROLL and WM_VSCROLL.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#ifndef SBS_HORZ
#define SBS_HORZ 0x0000L
#endif
#ifndef SBS_VERT
#define SBS_VERT 0x0001L
#endif

// The control's messages.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// EnableScrollBar and SBM_ENABLE_ARROWS.
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif
#ifndef ERROR_INVALID_SCROLLBAR_RANGE
#define ERROR_INVALID_SCROLLBAR_RANGE 1448L
#endif

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI GetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);

namespace afx::platform {

// The width of a vertical bar and the height of a horizontal one, and their arrows' length.
constexpr int kScrollBarSize = 16;

void registerScrollBarClass();

// Where a window's own bar lies in its client area, given its WS_HSCROLL and WS_VSCROLL styles;
// false when the window shows no such bar.
bool windowScrollBarRect(HWND hwnd, int bar, RECT& out);

// For a window that draws its own bars: paints the bar, and takes the mouse on it. The bar
// sends its requests to the window itself, as WM_HSCROLL or WM_VSCROLL with a null lParam.
// scrollBarMouseDown answers false when the point is on no bar of the window; the others
// answer whether the bar took the message (it holds the mouse, or the timer is its own).
void paintWindowScrollBars(HWND hwnd, HDC dc);
bool scrollBarMouseDown(HWND hwnd, POINT client);
bool scrollBarMouseMove(HWND hwnd, POINT client);
bool scrollBarMouseUp(HWND hwnd, POINT client);
bool scrollBarTimer(HWND hwnd, UINT_PTR id);
// The bar lets go of the mouse (the window lost the capture).
void scrollBarCancel(HWND hwnd);
// Drops what the platform keeps of a window's bars, as the window goes (WM_NCDESTROY); the bars
// of a window that does not call it go when the next window's bars are made.
void forgetScrollBars(HWND hwnd);

} // namespace afx::platform
