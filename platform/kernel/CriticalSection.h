// Critical sections: recursive locks within one process, as Win32 offers them.
#pragma once

#include "platform/base/Types.h"

#include <pthread.h>

typedef struct _CRITICAL_SECTION {
    pthread_mutex_t mutex;
    // Set by InitializeCriticalSection and cleared by DeleteCriticalSection. The other functions
    // touch the mutex only while it is TRUE, so a zero-filled section is ignored until it is
    // initialized.
    BOOL initialized;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
