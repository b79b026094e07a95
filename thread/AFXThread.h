// AFXThread: runs a function of the program on a worker thread and controls that thread. It
// holds no platform state itself; every operation goes to its implementation (AFXBaseThread;
// the one implementation is Win32Thread). A thread object made for a function deletes itself,
// with its implementation, on its thread when the function returns, so it must be made with
// new and not touched once the function may have returned. With automatic deletion off, the
// platform thread object (Win32Thread's m_pThread) and its handle outlive it and belong to the
// creator, who deletes them once the thread has ended.
//
// Copies: a copy is a new, unstarted thread object for the same function and parameter, with
// the same automatic-deletion flag and an implementation of its own (a copy of a thread object
// without a function, or without an implementation, is one too). Copy assignment replaces the
// target's implementation, which it deletes, with such a new one. So every implementation
// belongs to exactly one thread object, and is deleted exactly once. Copy only from an object
// whose function is certain not to have returned, and assign only to one that was never
// started.
#pragma once

#include "platform/base/Types.h"

class AFXBaseThread;

class AFXThread {
public:
    AFXThread();
    AFXThread(UINT (*pfnThreadProc)(void*), void* pParam, int bAutoDelete);
    AFXThread(const AFXThread& other);
    AFXThread& operator=(const AFXThread& other);
    virtual ~AFXThread();

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr, int = 0);
    DWORD SuspendThread();
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    // For an object whose thread was never started: with automatic deletion on, releases the
    // platform thread object and the implementation.
    virtual void Delete();

    AFXBaseThread* m_pImpl;
};
