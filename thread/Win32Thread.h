// The implementation of AFXThread on the framework's CWinThread.
//
// Who releases the CWinThread: once its thread has been started, the platform deletes it when
// the thread ends if m_bAutoDelete is set then. With automatic deletion off it belongs to the
// creator, as a CWinThread does: the creator keeps m_pThread (taken while the function cannot
// have returned, say between a suspended start and ResumeThread), waits on its m_hThread and
// deletes it, which closes the handle. For a thread object without a function, deleting the
// AFXThread after its thread has ended deletes the CWinThread too. A CWinThread whose thread
// was never started is deleted by Delete() with automatic deletion on, and otherwise by this
// class's destructor, so an unstarted object never leaks.
#pragma once

#include "platform/framework/CWinThread.h"
#include "thread/AFXBaseThread.h"

// The one implementation of AFXThread: a CWinThread of the framework (see above).
class Win32Thread : public AFXBaseThread {
public:
    // An implementation without a function, holding a CWinThread that is never started.
    Win32Thread();
    // An implementation for pfnThreadProc(pParam) owned by pOwner, with the CWinThread's automatic
    // deletion set from bAutoDelete.
    Win32Thread(UINT (*pfnThreadProc)(void*), void* pParam, AFXThread* pOwner, int bAutoDelete);
    // Deletes the CWinThread when it is still this object's to delete (see above).
    ~Win32Thread() override;

    BOOL CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs,
                      int) override;
    DWORD SuspendThread() override;
    DWORD ResumeThread() override;
    int GetThreadPriority() override;
    BOOL SetThreadPriority(int nPriority) override;
    void Delete() override;

    // Whether Delete() will release the platform object and this implementation.
    bool DeletesItself() const;

    // The framework's thread object, whose m_hThread the operations act on.
    CWinThread* m_pThread;

private:
    // Who releases m_pThread; set before the thread can run, since from then on the thread
    // may delete this object at any moment.
    enum class Release { ByDestructor, ByPlatform, WithCreator };
    Release release_ = Release::ByDestructor;
};
