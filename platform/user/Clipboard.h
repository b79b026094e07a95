// The clipboard: one per user, shared by every process of the user, kept in the runtime
// directory's "clipboard" area.
//
// - OpenClipboard takes an open-file-description write lock on the area's lock file and holds
//   it until CloseClipboard, so one thread of one process has the clipboard open at a time; the
//   kernel drops the lock of a process that dies. The thread that holds it may open it again.
// - The content is read when the clipboard is opened and, if it was changed, published whole
//   when it is closed: written to a temporary file and renamed over the content file, so no
//   reader ever sees half a content, and the content outlives the program that set it.
// - Data is global memory. SetClipboardData takes the caller's block over; GetClipboardData
//   hands out a block that the clipboard owns and frees when the clipboard is closed.
//   SetClipboardData without EmptyClipboard first adds the format to the content the clipboard
//   held when it was opened (replacing that format if it was there). Delayed rendering (a NULL
//   handle) is not offered, and no formats are synthesised from others.
// - Registered format names live in a registry file that is rewritten under a lock, so a name
//   has one number (0xC000..0xFFFF) in every process, without regard to case.
// - Window handles belong to their process, so GetClipboardOwner and GetOpenClipboardWindow
//   name only windows of the calling process.
#pragma once

#include "platform/base/Errors.h"
#include "platform/base/Types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
BOOL WINAPI CloseClipboard();
BOOL WINAPI EmptyClipboard();
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE WINAPI GetClipboardData(UINT uFormat);
int WINAPI CountClipboardFormats();
UINT WINAPI EnumClipboardFormats(UINT format);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat);
int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
HWND WINAPI GetClipboardOwner();
HWND WINAPI GetOpenClipboardWindow();
