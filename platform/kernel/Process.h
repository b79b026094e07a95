// Process and thread identity and simple timing.
#pragma once

#include "platform/base/Types.h"

DWORD WINAPI GetCurrentThreadId();
void WINAPI Sleep(DWORD dwMilliseconds);
// Milliseconds of a steady clock; the 32-bit count wraps after 49.7 days, the 64-bit one never.
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
