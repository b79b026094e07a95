// Mutexes.
//
// A named mutex is shared by every process of the user: it exists while any process holds a
// handle to it and is gone when the last holder closes it or dies, so a crash leaves nothing
// stale. On Linux each name is a file in runtimeDirectory("mutex") (the name encoded, case
// kept), opened with O_NOFOLLOW and checked to be the user's own regular file. Every process
// that holds the mutex keeps a read lock on it with an open-file-description lock; a process
// asks first for a write lock, and is granted it only when nobody else holds the mutex. The
// kernel drops a dead process's locks. Within one process all handles to one name share one
// object, as on Win32. The last holder removes the file on its way out.
//
// Ownership is kept within the process: bInitialOwner makes the creating thread the owner of a
// mutex that did not exist yet, and ReleaseMutex gives up ownership on the owner's thread. The
// platform does not wait on mutexes: WaitForSingleObject on one is refused with
// ERROR_NOT_SUPPORTED rather than pretending to have acquired it.
#pragma once

#include "platform/kernel/KernelObject.h"

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                           LPCSTR lpName);
BOOL WINAPI ReleaseMutex(HANDLE hMutex);
