// The implementation interface behind AFXThread, and the start record that a worker thread
// receives so that a thread object made for a function can delete itself when it returns.
#pragma once

#include "platform/base/Types.h"

class AFXThread;

// What the thread entry needs to run a function and then delete the thread object that owns it.
struct ThreadStartInfo {
    // The argument for the function.
    void* pParam;
    // The program's function, run on the new thread.
    UINT (*pfnThreadProc)(void*);
    // The thread object deleted when the function returns.
    AFXThread* pOwner;
};

// The entry every implementation made for a function gives its platform thread: runs the
// function on the new thread, then deletes the owning AFXThread (and with it the implementation
// and this record). Answers the function's result, which becomes the thread's exit code.
UINT ThreadEntry(void* pStart);

// The implementation interface of AFXThread: each operation of AFXThread goes to the
// implementation's operation of the same name.
class AFXBaseThread {
public:
    // An implementation without a function: its start record names none.
    AFXBaseThread();
    // An implementation for a function: makes the start record for pfnThreadProc, pParam and
    // pOwner, and takes ThreadEntry as the entry of its platform thread.
    AFXBaseThread(UINT (*pfnThreadProc)(void*), void* pParam, AFXThread* pOwner);
    AFXBaseThread(const AFXBaseThread&) = delete;
    AFXBaseThread& operator=(const AFXBaseThread&) = delete;

    // Starts the platform thread (suspended when dwCreateFlags holds CREATE_SUSPENDED, with a stack
    // of nStackSize bytes, 0 for the default); the last argument is not used. TRUE when it runs.
    virtual BOOL CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs, int) = 0;
    // Deletes the start record, if any.
    virtual ~AFXBaseThread();
    // Suspends the thread; answers the previous suspend count, 0xFFFFFFFF on failure.
    virtual DWORD SuspendThread() = 0;
    // Undoes one suspension; answers the previous suspend count, 0xFFFFFFFF on failure.
    virtual DWORD ResumeThread() = 0;
    // The thread's priority (THREAD_PRIORITY_...), THREAD_PRIORITY_ERROR_RETURN on failure.
    virtual int GetThreadPriority() = 0;
    // Sets the thread's priority; FALSE when the system refuses it (a raise the process may not
    // make, a thread that has ended).
    virtual BOOL SetThreadPriority(int nPriority) = 0;
    // Releases what an unstarted thread holds, as the implementation's automatic-deletion rule says.
    virtual void Delete() = 0;

    // The start record handed to the new thread; null only when it could not be allocated.
    ThreadStartInfo* m_pStartInfo;
    // The function the platform thread runs: ThreadEntry.
    UINT (*m_pfnEntry)(void*);
};

namespace afx {

// The three parts of a running thread object, each counted while it is alive.
enum class ThreadPart { Thread, Implementation, StartInfo };

// How many thread objects, implementations and start records are alive now, so that tests
// can show a finished thread leaves none of them behind and none is deleted twice.
long liveThreadParts(ThreadPart part);

namespace detail {
// Called by the parts' constructors (+1) and destructors (-1).
void countThreadPart(ThreadPart part, long delta);
} // namespace detail

} // namespace afx
