// Process and thread identity and simple timing.
#pragma once

#include "platform/base/Types.h"

DWORD WINAPI GetCurrentThreadId();
void WINAPI Sleep(DWORD dwMilliseconds);
DWORD WINAPI GetTickCount();
