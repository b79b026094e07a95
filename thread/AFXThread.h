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

// A worker thread for a function of the program (see above).
class AFXThread {
public:
    // A thread object without a function; its implementation is a default Win32Thread.
    AFXThread();
    // A thread object for pfnThreadProc(pParam), not yet started. bAutoDelete nonzero: the
    // platform's thread object and its handle are released when the thread ends; zero: they stay
    // until this object is deleted, so m_hThread can be waited on.
    AFXThread(UINT (*pfnThreadProc)(void*), void* pParam, int bAutoDelete);
    // A new, unstarted thread object for the same function and parameter (see above).
    AFXThread(const AFXThread& other);
    // Replaces this object's implementation with a new one like other's (see above).
    AFXThread& operator=(const AFXThread& other);
    // Deletes the implementation.
    virtual ~AFXThread();

    // Starts the thread: CREATE_SUSPENDED in dwCreateFlags starts it suspended; nStackSize 0 means
    // the default stack; the last argument is not used. FALSE without an implementation or when
    // the thread cannot be made.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr, int = 0);
    // Suspends the thread; the previous suspend count, or 0xFFFFFFFF on failure.
    DWORD SuspendThread();
    // Undoes one suspension; the previous suspend count, or 0xFFFFFFFF on failure.
    DWORD ResumeThread();
    // The thread's priority, THREAD_PRIORITY_ERROR_RETURN on failure.
    int GetThreadPriority();
    // Sets the thread's priority; FALSE when refused.
    BOOL SetThreadPriority(int nPriority);
    // For an object whose thread was never started: with automatic deletion on, releases the
    // platform thread object and the implementation.
    virtual void Delete();

    // The implementation every operation goes to; owned by this object.
    AFXBaseThread* m_pImpl;
};
