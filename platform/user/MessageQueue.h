// Message queues, one per thread: posting, sending, retrieval and the keyboard state.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/WindowMessages.h"

#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Sleeps until something new arrives for the thread after its last GetMessageA or PeekMessageA:
// a message, input, an invalidation, a timer falling due.
BOOL WINAPI WaitMessage();
LONG WINAPI GetMessageTime();
DWORD WINAPI GetQueueStatus(UINT flags);
BOOL WINAPI InSendMessage();
SHORT WINAPI GetKeyState(int nVirtKey);

namespace afx::platform {

// Waits until the calling thread's queue holds something to retrieve (a sent or posted message,
// input, a paint or a due timer), at most timeoutMs milliseconds; TRUE when it does. Unlike
// WaitMessage, which waits for something new since the thread last looked, what is already
// waiting answers at once.
BOOL waitMessageFor(DWORD timeoutMs);

} // namespace afx::platform
