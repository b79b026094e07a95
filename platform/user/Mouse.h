// The mouse: hit-testing, capture, the cursor position and the mouse messages.
//
// Mouse input (from the input API, mouse_event or SendInput) goes to the window under the pointer
// — the deepest visible, enabled child of the front-most top-level window there — or to the
// capture window while one has the capture. Its owning thread then sends WM_NCHITTEST and
// WM_SETCURSOR, activates an inactive window that is clicked (WM_MOUSEACTIVATE), and retrieves
// the message with client coordinates and MK_* flags. Classes with CS_DBLCLKS get
// WM_xBUTTONDBLCLK for a second press within the double-click time and rectangle. WM_MOUSEWHEEL
// goes to the focus window, with screen coordinates. Moves that follow each other to one window
// before its thread takes them arrive as one WM_MOUSEMOVE at the latest position.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/WindowMessages.h"

#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

#define WHEEL_DELTA 120
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_ABSOLUTE 0x8000

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_MOUSEPRESENT 19
#define SM_SWAPBUTTON 23
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_MOUSEWHEELPRESENT 75

// The capture: the window of the calling thread that takes all mouse input wherever the pointer
// is. Changing it sends WM_CAPTURECHANGED to the window that loses it.
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture(); // null unless a window of the calling thread has it

BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
// Moves the pointer, as a move of the mouse would (WM_MOUSEMOVE to the window under it).
BOOL WINAPI SetCursorPos(int X, int Y);

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// Null names the screen. Answers the offset added (x in the low word, y in the high word), 0 on
// failure with the last error set.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);

// The deepest visible, enabled window at a screen point; null over no window of the process.
HWND WINAPI WindowFromPoint(POINT Point);
// The child of hWndParent at a point of its client area (front-most first), hWndParent itself
// when no child is there, null outside it. ChildWindowFromPoint skips no child.
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);

UINT WINAPI GetDoubleClickTime();
BOOL WINAPI SetDoubleClickTime(UINT uInterval); // 0: the default, 500 ms

// SM_CXSCREEN/SM_CYSCREEN answer the screen the backend reported (1920 x 1080 until then).
int WINAPI GetSystemMetrics(int nIndex);

// Mouse input as a device reports it: relative moves in pixels, or with MOUSEEVENTF_ABSOLUTE
// coordinates normalised to 0..65535 over the screen.
void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo);
