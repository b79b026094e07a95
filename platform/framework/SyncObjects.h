// The framework's synchronisation classes: CSyncObject, the base of objects a thread waits for
// through their handle; CCriticalSection, over the platform's critical sections; and
// CSingleLock, which holds one of them for a scope. (The platform's mutexes are not waited on,
// so CMutex is not provided.)
#pragma once

#include "platform/framework/CObject.h"
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/KernelObject.h"

class CSyncObject : public CObject {
public:
    CSyncObject() = default;
    ~CSyncObject() override {
        if (m_hObject)
            ::CloseHandle(m_hObject);
    }
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    // TRUE once the object is held; FALSE when the time ran out or the object is unusable.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE) {
        if (!m_hObject)
            return FALSE;
        DWORD result = ::WaitForSingleObject(m_hObject, dwTimeout);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() override { ::DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // A critical section waits without a time limit, whatever the timeout.
    BOOL Lock(DWORD dwTimeout = INFINITE) override {
        (void)dwTimeout;
        ::EnterCriticalSection(&m_sect);
        return TRUE;
    }
    BOOL Unlock() override {
        ::LeaveCriticalSection(&m_sect);
        return TRUE;
    }
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE) : m_pObject(pObject) {
        if (bInitialLock)
            Lock();
    }
    // Lets go of the object if it is held.
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD dwTimeout = INFINITE) {
        if (!m_pObject || m_bAcquired)
            return m_bAcquired;
        m_bAcquired = m_pObject->Lock(dwTimeout);
        return m_bAcquired;
    }
    BOOL Unlock() {
        if (!m_bAcquired)
            return FALSE;
        m_bAcquired = !m_pObject->Unlock();
        return !m_bAcquired;
    }
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};
