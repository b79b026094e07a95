/*
 * Forwards each thread operation to the implementation object that this one owns, and copes with
 * having none after a failed allocation or a self-deletion. Copying never shares an
 * implementation: both the copy constructor and assignment build a fresh one through
 * copyImplementation, which takes the function and parameter from the source but names the new
 * object as owner.
 */
#include "thread/AFXThread.h"

#include "platform/kernel/Thread.h"
#include "thread/Win32Thread.h"

#include <new>

using afx::ThreadPart;
using afx::detail::countThreadPart;

namespace {

// The implementation a copy of `source` gets, owned by `owner`.
AFXBaseThread* copyImplementation(const AFXThread& source, AFXThread* owner) {
    auto* impl = dynamic_cast<Win32Thread*>(source.m_pImpl);
    if (!impl)
        return nullptr;
    const ThreadStartInfo* info = impl->m_pStartInfo;
    // Without a function there is nothing to hand on, so the copy gets a default implementation.
    if (!info || !info->pfnThreadProc)
        return new (std::nothrow) Win32Thread();
    // The flag lives in the platform object; if that was never allocated, the copy falls back to
    // automatic deletion.
    BOOL autoDelete = impl->m_pThread ? impl->m_pThread->m_bAutoDelete : TRUE;
    return new (std::nothrow) Win32Thread(info->pfnThreadProc, info->pParam, owner, autoDelete);
}

} // namespace

AFXThread::AFXThread() : m_pImpl(new (std::nothrow) Win32Thread()) {
    countThreadPart(ThreadPart::Thread, +1);
}

AFXThread::AFXThread(UINT (*pfnThreadProc)(void*), void* pParam, int bAutoDelete)
    : m_pImpl(new (std::nothrow) Win32Thread(pfnThreadProc, pParam, this, bAutoDelete)) {
    countThreadPart(ThreadPart::Thread, +1);
}

AFXThread::AFXThread(const AFXThread& other) : m_pImpl(copyImplementation(other, this)) {
    countThreadPart(ThreadPart::Thread, +1);
}

AFXThread& AFXThread::operator=(const AFXThread& other) {
    if (this != &other) {
        // May be null, when other has no implementation or allocation fails; the old one is
        // deleted all the same.
        AFXBaseThread* replacement = copyImplementation(other, this);
        delete m_pImpl;
        m_pImpl = replacement;
    }
    return *this;
}

AFXThread::~AFXThread() {
    delete m_pImpl;
    countThreadPart(ThreadPart::Thread, -1);
}

BOOL AFXThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                             LPSECURITY_ATTRIBUTES lpSecurityAttrs, int nReserved) {
    if (!m_pImpl)
        return FALSE;
    return m_pImpl->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs, nReserved);
}

DWORD AFXThread::SuspendThread() {
    // With no implementation the platform call gets a null handle, so the failure answer comes
    // from it and not from a constant here.
    return m_pImpl ? m_pImpl->SuspendThread() : ::SuspendThread(nullptr);
}

DWORD AFXThread::ResumeThread() {
    return m_pImpl ? m_pImpl->ResumeThread() : ::ResumeThread(nullptr);
}

int AFXThread::GetThreadPriority() {
    return m_pImpl ? m_pImpl->GetThreadPriority() : ::GetThreadPriority(nullptr);
}

BOOL AFXThread::SetThreadPriority(int nPriority) {
    return m_pImpl ? m_pImpl->SetThreadPriority(nPriority)
                   : ::SetThreadPriority(nullptr, nPriority);
}

void AFXThread::Delete() {
    if (!m_pImpl)
        return;
    // An implementation that deletes itself leaves this object without one.
    auto* impl = dynamic_cast<Win32Thread*>(m_pImpl);
    // Asked before Delete(), which may destroy impl.
    const bool goes = impl && impl->DeletesItself();
    m_pImpl->Delete();
    if (goes)
        m_pImpl = nullptr;
}
