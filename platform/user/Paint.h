// Painting rules: every window has an update region, the part of its client area that needs
// drawing. Invalidation adds to it and validation takes from it; while it is not empty (or an
// internal paint is asked for) the owning thread's GetMessage/PeekMessage generate WM_PAINT for
// it, after sent, posted and input messages and before timers. BeginPaint erases (WM_ERASEBKGND)
// when asked, answers a device context clipped to the update region, and validates it.
//
// Child windows draw into their top-level window's image at their offset; a window with
// WS_CLIPCHILDREN does not draw over its children, one with WS_CLIPSIBLINGS not over the
// siblings in front of it. Parents are painted before their children and siblings back to front,
// so whatever is not clipped is overdrawn in Z order.
#pragma once

#include "platform/base/Types.h"
#include "platform/gdi/Gdi.h"

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Null lpRect: the whole client area. A null window: every top-level window of the process.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// A null window: every window is invalidated and erased now, as the system does.
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn);
// The update region's bounding rectangle (empty when there is none); with bErase, a due erase
// is done now. Nonzero when the region is not empty.
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Sets hRgn to the update region: NULLREGION, SIMPLEREGION, COMPLEXREGION, or ERROR.
int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Sends WM_PAINT now, to the window and then to its children, to each whose update region is
// not empty.
BOOL WINAPI UpdateWindow(HWND hWnd);
// Without RDW_ALLCHILDREN or RDW_NOCHILDREN, children take part unless the window has
// WS_CLIPCHILDREN. RDW_FRAME and RDW_NOFRAME change nothing: the platform draws no frame.
BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// Painting in WM_PAINT. The DC draws into the window's part of its top-level image, clipped to
// the update region; EndPaint hands what was drawn to the backend to present. Only the thread
// that owns the window draws into its image: another thread is refused (ERROR_ACCESS_DENIED).
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Drawing outside WM_PAINT, clipped to what of the window is visible. The window rectangle is
// the client area, so GetWindowDC is GetDC. A null window gives a DC for measuring and for
// making compatible objects, which draws nowhere.
HDC WINAPI GetDC(HWND hWnd);
HDC WINAPI GetWindowDC(HWND hWnd);
// 1 when the DC was one of GetDC's or GetWindowDC's and is released now, else 0.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
HWND WINAPI WindowFromDC(HDC hDC);
