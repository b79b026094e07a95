#include "platform/framework/CWinThread.h"

#include "platform/framework/CWnd.h"
#include "platform/framework/ThreadState.h"
#include "platform/kernel/Kernel.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

using afx::platform::threadState;

namespace {

constexpr UINT kSysTimer = 0x0118;        // the system's caret timer: never idle-worthy
constexpr UINT kIdleUpdateCmdUI = 0x0363; // asks the main window to bring its UI up to date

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

void afx::platform::setCurrentThreadObject(CWinThread* pThread) {
    threadState().thread = pThread;
}

CWinThread* AFXAPI AfxGetThread() {
    return threadState().thread;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

CWinThread::CWinThread() : CWinThread(nullptr, nullptr) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pMainWnd(nullptr), m_pActiveWnd(nullptr), m_bAutoDelete(TRUE), m_hThread(nullptr),
      m_nThreadID(0), m_msgCur{}, m_pfnThreadProc(pfnThreadProc),
      m_pThreadParams(pParam), m_ptCursorLast{-1, -1}, m_nMsgLast(0) {}

CWinThread::~CWinThread() {
    if (m_hThread)
        ::CloseHandle(m_hThread);
    if (threadState().thread == this)
        threadState().thread = nullptr;
}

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

CWnd* CWinThread::GetMainWnd() {
    return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd;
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
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return int(m_msgCur.wParam);
}

void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (!pMsg)
        return FALSE;
    // From the message's window up through its parents, stopping at the main window.
    CWnd* pMainWnd = GetMainWnd();
    HWND hWndStop = pMainWnd ? pMainWnd->m_hWnd : nullptr;
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A mouse that reports the same place again has not done anything new.
        if (pMsg->message == m_nMsgLast && pMsg->pt.x == m_ptCursorLast.x &&
            pMsg->pt.y == m_ptCursorLast.y)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != kSysTimer;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible())
            ::SendMessageA(pMainWnd->m_hWnd, kIdleUpdateCmdUI, TRUE, 0);
        return TRUE;
    }
    afx::platform::deleteTemporaryObjects();
    return FALSE;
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
