// CWinThread: a thread of the program, with the framework's message loop and idle protocol.
#pragma once

#include "platform/framework/CCmdTarget.h"
#include "platform/user/User.h"

class CWnd;

#ifndef AFX_CDECL
#define AFX_CDECL
#endif

typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    // Closes the thread handle.
    ~CWinThread() override;

    // Starts the thread; CREATE_SUSPENDED leaves it waiting for ResumeThread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

    CWnd* m_pMainWnd;
    CWnd* m_pActiveWnd;
    BOOL m_bAutoDelete;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    operator HANDLE() const { return m_hThread; }

    // The active window if one is set, else the main window.
    virtual CWnd* GetMainWnd();

    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    DWORD SuspendThread();
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The name ported code reaches through the compatibility headers' A mappings.
    BOOL PostThreadMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
        return PostThreadMessage(message, wParam, lParam);
    }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    // Called on the thread after its function returns: deletes the object when m_bAutoDelete.
    virtual void Delete();

    MSG m_msgCur;
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

protected:
    POINT m_ptCursorLast;
    UINT m_nMsgLast;
};

// The calling thread's object: the one whose thread it is, or the application object on the
// thread that runs it. Null on other threads.
CWinThread* AFXAPI AfxGetThread();
// The calling thread's active window if set, else its main window.
CWnd* AFXAPI AfxGetMainWnd();
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = 0,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

namespace afx::platform {
// Makes an object the calling thread's current one (the entry of the program's main thread).
void setCurrentThreadObject(CWinThread* pThread);
} // namespace afx::platform
