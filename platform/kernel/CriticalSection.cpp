/*
 * Maps critical sections onto recursive pthread mutexes, with a flag that turns calls on a null or
 * not initialized section into no-ops.
 */
#include "platform/kernel/CriticalSection.h"

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the owning thread enter again without deadlock; it must leave as many times as it
    // entered.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    cs->initialized = TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs && cs->initialized)
        pthread_mutex_lock(&cs->mutex);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    // False means another thread holds it, or it is unusable.
    return cs && cs->initialized && pthread_mutex_trylock(&cs->mutex) == 0;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs && cs->initialized)
        pthread_mutex_unlock(&cs->mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs && cs->initialized) {
        pthread_mutex_destroy(&cs->mutex);
        cs->initialized = FALSE;
    }
}
