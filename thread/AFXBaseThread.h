// The implementation interface behind AFXThread, and the start record that a worker thread
// receives so that a thread object made for a function can delete itself when it returns.
#pragma once

#include "platform/base/Types.h"

class AFXThread;

struct ThreadStartInfo {
    void* pParam;
    UINT (*pfnThreadProc)(void*);
    AFXThread* pOwner;
};

// The entry every implementation made for a function gives its platform thread: runs the
// function on the new thread, then deletes the owning AFXThread (and with it the implementation
// and this record). Answers the function's result, which becomes the thread's exit code.
UINT ThreadEntry(void* pStart);

class AFXBaseThread {
public:
    AFXBaseThread();
    AFXBaseThread(UINT (*pfnThreadProc)(void*), void* pParam, AFXThread* pOwner);
    AFXBaseThread(const AFXBaseThread&) = delete;
    AFXBaseThread& operator=(const AFXBaseThread&) = delete;

    virtual BOOL CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs, int) = 0;
    virtual ~AFXBaseThread();
    virtual DWORD SuspendThread() = 0;
    virtual DWORD ResumeThread() = 0;
    virtual int GetThreadPriority() = 0;
    virtual BOOL SetThreadPriority(int nPriority) = 0;
    virtual void Delete() = 0;

    ThreadStartInfo* m_pStartInfo;
    UINT (*m_pfnEntry)(void*);
};

namespace afx {

enum class ThreadPart { Thread, Implementation, StartInfo };

// How many thread objects, implementations and start records are alive now, so that tests
// can show a finished thread leaves none of them behind and none is deleted twice.
long liveThreadParts(ThreadPart part);

namespace detail {
void countThreadPart(ThreadPart part, long delta);
} // namespace detail

} // namespace afx
