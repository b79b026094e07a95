#include "thread/Win32Thread.h"

#include "platform/kernel/Thread.h"

#include <new>

Win32Thread::Win32Thread() : AFXBaseThread(), m_pThread(new (std::nothrow) CWinThread()) {}

Win32Thread::Win32Thread(UINT (*pfnThreadProc)(void*), void* pParam, AFXThread* pOwner,
                         int bAutoDelete)
    : AFXBaseThread(pfnThreadProc, pParam, pOwner),
      m_pThread(new (std::nothrow) CWinThread(m_pfnEntry, m_pStartInfo)) {
    if (m_pThread)
        m_pThread->m_bAutoDelete = bAutoDelete;
}

Win32Thread::~Win32Thread() {
    if (!m_pThread)
        return;
    switch (release_) {
    case Release::ByDestructor:
        delete m_pThread;
        break;
    case Release::ByPlatform:
        break; // deleted, or about to be, by its own thread
    case Release::WithCreator:
        // Made for a function, this runs on the ending thread, and the platform object stays
        // the creator's, who may still wait on its handle. Without a function, the creator is
        // deleting this object after the thread has ended, and the platform object with it.
        if (!m_pStartInfo || !m_pStartInfo->pOwner)
            delete m_pThread;
        break;
    }
}

BOOL Win32Thread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                               LPSECURITY_ATTRIBUTES lpSecurityAttrs, int) {
    // Made for a function but without its start record, the thread would run nothing and
    // leave its thread object to nobody; refuse it so that the object stays the creator's.
    if (!m_pThread || (m_pThread->m_pfnThreadProc && !m_pStartInfo))
        return FALSE;
    release_ = m_pThread->m_bAutoDelete ? Release::ByPlatform : Release::WithCreator;
    if (m_pThread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs))
        return TRUE; // the thread may already have deleted this object: touch nothing
    release_ = Release::ByDestructor;
    return FALSE;
}

DWORD Win32Thread::SuspendThread() {
    return m_pThread ? ::SuspendThread(m_pThread->m_hThread) : ::SuspendThread(nullptr);
}

DWORD Win32Thread::ResumeThread() {
    return m_pThread ? ::ResumeThread(m_pThread->m_hThread) : ::ResumeThread(nullptr);
}

int Win32Thread::GetThreadPriority() {
    return m_pThread ? ::GetThreadPriority(m_pThread->m_hThread) : ::GetThreadPriority(nullptr);
}

BOOL Win32Thread::SetThreadPriority(int nPriority) {
    return m_pThread ? ::SetThreadPriority(m_pThread->m_hThread, nPriority)
                     : ::SetThreadPriority(nullptr, nPriority);
}

bool Win32Thread::DeletesItself() const {
    return m_pThread && m_pThread->m_bAutoDelete;
}

void Win32Thread::Delete() {
    if (!m_pThread)
        return;
    const bool autoDelete = m_pThread->m_bAutoDelete;
    m_pThread->Delete();
    if (autoDelete) {
        m_pThread = nullptr;
        delete this;
    }
}
