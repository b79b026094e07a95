/*
 * Runs a thread's message loop and keeps track of which object belongs to the calling thread. Run
 * alternates between idle passes and PumpMessage, which offers a message to PreTranslateMessage
 * before dispatching it, until WM_QUIT arrives. The steps share m_msgCur: it holds the message
 * just handled when IsIdleMessage judges it, and the quit message when ExitInstance takes the exit
 * code from it.
 */
#include "platform/framework/CWinThread.h"

#include "platform/framework/CFrameWnd.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ThreadState.h"
#include "platform/kernel/Kernel.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

using afx::platform::threadState;

namespace {

constexpr UINT kSysTimer = 0x0118; // the system's caret timer: never idle-worthy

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
    // The slot is cleared only if it holds this object, so deleting another thread's object leaves
    // the caller's own in place.
    if (threadState().thread == this)
        threadState().thread = nullptr;
}

CWnd* CWinThread::GetMainWnd() {
    return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

// Without a thread function or an override, the thread therefore ends without entering Run.
BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return int(m_msgCur.wParam);
}

// The object may be gone on return, so callers must not touch it afterwards.
void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // PM_NOREMOVE leaves the waiting message in the queue for PumpMessage to fetch.
        while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        // The body runs at least once, so when idle work is finished the thread sleeps in
        // GetMessage instead of spinning.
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
        // Windows without a permanent CWnd are passed over, but the climb goes on through their
        // parents.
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
    // Painting and caret blinking would otherwise start a new round of idle work each time.
    return pMsg->message != WM_PAINT && pMsg->message != kSysTimer;
}

// Pass 0 updates the windows and pass 1 deletes temporary objects, so pointers to those must not
// be kept across idle time.
BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        afx::platform::sendIdleUpdates(m_pMainWnd);
        return TRUE;
    }
    afx::platform::deleteTemporaryObjects();
    return FALSE;
}
