/*
 * Holds what a thread object needs to start and to vanish again: the start record, the entry that
 * reads it and the counts of live parts. The constructor makes the record, and ThreadEntry runs
 * the function from it on the new thread. Deleting the owner there leads to the destructor below,
 * which frees the record. The counts are atomic because parts may be made on one thread and
 * destroyed on another.
 */
#include "thread/AFXBaseThread.h"

#include "thread/AFXThread.h"

#include <atomic>
#include <new>

namespace afx {

namespace {
std::atomic<long> g_live[3];
} // namespace

long liveThreadParts(ThreadPart part) {
    return g_live[int(part)].load();
}

void detail::countThreadPart(ThreadPart part, long delta) {
    g_live[int(part)].fetch_add(delta);
}

} // namespace afx

using afx::ThreadPart;
using afx::detail::countThreadPart;

UINT ThreadEntry(void* pStart) {
    auto* pInfo = static_cast<ThreadStartInfo*>(pStart);
    if (!pInfo)
        return 0;
    // Kept in a local because the record is gone by the time the result is returned.
    UINT result = 0;
    if (pInfo->pfnThreadProc)
        result = pInfo->pfnThreadProc(pInfo->pParam);
    // Deleting the owner deletes the record too: nothing of it is touched after this.
    if (AFXThread* pOwner = pInfo->pOwner)
        delete pOwner;
    return result;
}

AFXBaseThread::AFXBaseThread() : AFXBaseThread(nullptr, nullptr, nullptr) {}

AFXBaseThread::AFXBaseThread(UINT (*pfnThreadProc)(void*), void* pParam, AFXThread* pOwner)
    : m_pStartInfo(new (std::nothrow) ThreadStartInfo{pParam, pfnThreadProc, pOwner}),
      m_pfnEntry(ThreadEntry) {
    countThreadPart(ThreadPart::Implementation, +1);
    // The nothrow allocation may have failed; the destructor makes the same test, so the count
    // stays balanced.
    if (m_pStartInfo)
        countThreadPart(ThreadPart::StartInfo, +1);
}

AFXBaseThread::~AFXBaseThread() {
    if (m_pStartInfo)
        countThreadPart(ThreadPart::StartInfo, -1);
    delete m_pStartInfo;
    countThreadPart(ThreadPart::Implementation, -1);
}
