// Starting and controlling the thread of a CWinThread.
#include "platform/framework/CWinThread.h"

#include "platform/framework/ThreadState.h"
#include "platform/kernel/Kernel.h"

using afx::platform::threadState;

namespace {

// The framework's thread entry: the object becomes the thread's current one, runs its
// function (or its own InitInstance and Run), and is handed to Delete when done.
DWORD WINAPI threadEntry(LPVOID param) {
    auto* pThread = static_cast<CWinThread*>(param);
    threadState().thread = pThread;
    UINT code;
    if (pThread->m_pfnThreadProc) {
        code = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    } else if (!pThread->InitInstance()) {
        code = UINT(pThread->ExitInstance());
    } else {
        code = UINT(pThread->Run());
    }
    pThread->Delete();
    afx::platform::deleteTemporaryObjects();
    threadState().thread = nullptr;
    return code;
}

} // namespace

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (m_hThread) {
        SetLastError(ERROR_INVALID_PARAMETER); // one thread per object
        return FALSE;
    }
    // Always started suspended: the handle and ID are stored before the thread can run and,
    // with m_bAutoDelete, delete this object.
    DWORD id = 0;
    HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, &threadEntry, this,
                              dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        ::ResumeThread(h);
    return TRUE;
}

int CWinThread::GetThreadPriority() {
    return ::GetThreadPriority(m_hThread);
}
BOOL CWinThread::SetThreadPriority(int nPriority) {
    return ::SetThreadPriority(m_hThread, nPriority);
}
DWORD CWinThread::SuspendThread() {
    return ::SuspendThread(m_hThread);
}
DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                                  UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        pThread->ResumeThread();
    return pThread;
}
