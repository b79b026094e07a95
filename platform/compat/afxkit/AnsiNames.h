// The unsuffixed Win32 names, mapped to their A forms as a build without UNICODE does. They are
// macros, as in the classic headers, and are defined here only: the platform's own sources never
// see them. Everything that declares a member of one of these names (CWnd::SendMessage,
// CWinApp::GetProfileInt...) is declared before this point, and carries the A-named member the
// mapping turns a call into.
#pragma once

#ifdef UNICODE
#error "afxkit provides the ANSI build of the Win32 names only: build without UNICODE"
#endif

// Windows and window classes.
#define CallWindowProc CallWindowProcA
#define CreateWindow CreateWindowA
#define CreateWindowEx CreateWindowExA
#define DefWindowProc DefWindowProcA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define GetClassInfo GetClassInfoA
#define GetClassName GetClassNameA
#define GetWindowLong GetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define RegisterClass RegisterClassA
#define SetWindowLong SetWindowLongA
#define SetWindowLongPtr SetWindowLongPtrA
#define SetWindowText SetWindowTextA
#define UnregisterClass UnregisterClassA

// Messages.
#define DispatchMessage DispatchMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define SendMessage SendMessageA

// Menus, accelerators, resources, modules, message boxes, the clipboard.
#define AppendMenu AppendMenuA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define FindResource FindResourceA
#define GetClipboardFormatName GetClipboardFormatNameA
#define GetMenuString GetMenuStringA
#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define InsertMenu InsertMenuA
#define LoadAccelerators LoadAcceleratorsA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define LoadMenu LoadMenuA
#define LoadString LoadStringA
#define MessageBox MessageBoxA
#define ModifyMenu ModifyMenuA
#define RegisterClipboardFormat RegisterClipboardFormatA
#define TranslateAccelerator TranslateAcceleratorA

// The drawing layer's names (TextOut, DrawText, CreateFont, GetObject...) are mapped by
// platform/gdi/Gdi.h itself, for the platform's sources too, so the drawing classes' members
// carry the A names everywhere.

// Kernel objects, files, profiles, debug output, error texts.
#define CopyFile CopyFileA
#define CreateDirectory CreateDirectoryA
#define CreateFile CreateFileA
#define CreateMutex CreateMutexA
#define DeleteFile DeleteFileA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define FormatMessage FormatMessageA
#define GetFileAttributes GetFileAttributesA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetProfileInt GetProfileIntA
#define GetProfileString GetProfileStringA
#define MoveFile MoveFileA
#define OutputDebugString OutputDebugStringA
#define RemoveDirectory RemoveDirectoryA
#define WritePrivateProfileString WritePrivateProfileStringA
#define WriteProfileString WriteProfileStringA

// Text helpers of the Win32 API (afxkit/CRuntime.h).
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrlen lstrlenA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
