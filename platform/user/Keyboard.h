// The keyboard: key state, translation of keys into characters for a US layout, and input that
// programs synthesize (keybd_event, SendInput).
//
// TranslateMessage makes WM_CHAR from a WM_KEYDOWN (WM_SYSCHAR from a WM_SYSKEYDOWN, that is with
// Alt) for every key of the US layout that types something: letters (Shift and Caps Lock decide
// the case), digits and their shifted symbols, the punctuation keys (VK_OEM_*), the keypad, space,
// Return ('\r'; Ctrl: '\n'), Backspace ('\b'; Ctrl: 0x7F), Tab and Escape; with Ctrl, letters give
// their control characters 0x01..0x1A and [ \ ] give 0x1B..0x1D, Shift+2, Shift+6 and Shift+-
// give 0x00, 0x1E and 0x1F. Ctrl+Alt types nothing. Text from an input method (VK_PACKET) becomes
// the UTF-8 bytes of its character, UTF-8 being the platform's ANSI code page.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Accelerator.h"

#define VK_MBUTTON 0x04
#define VK_CLEAR 0x0C
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_SEPARATOR 0x6C
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2
#define VK_PACKET 0xE7

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

typedef struct tagMOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} MOUSEINPUT, *PMOUSEINPUT, *LPMOUSEINPUT;

typedef struct tagKEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} KEYBDINPUT, *PKEYBDINPUT, *LPKEYBDINPUT;

typedef struct tagHARDWAREINPUT {
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
} HARDWAREINPUT, *PHARDWAREINPUT, *LPHARDWAREINPUT;

typedef struct tagINPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
} INPUT, *PINPUT, *LPINPUT;

// The state of a key or mouse button now, as input left it (GetKeyState answers the state as
// far as the calling thread has retrieved its messages): 0x8000 while it is down.
SHORT WINAPI GetAsyncKeyState(int vKey);
// The calling thread's key state for all 256 keys: bit 0x80 down, bit 0x01 toggled.
BOOL WINAPI GetKeyboardState(LPBYTE lpKeyState);

// A key going down or up, delivered to the focus window of the foreground window's thread.
// Left and right modifier keys (VK_LSHIFT...) arrive as VK_SHIFT, VK_CONTROL and VK_MENU.
void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
// Keyboard and mouse input, in order; KEYEVENTF_UNICODE keys type the UTF-16 unit in wScan.
// Answers how many were inserted: 0 for a bad size or array (ERROR_INVALID_PARAMETER), and
// hardware input, which has no device here, is not inserted.
UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);
