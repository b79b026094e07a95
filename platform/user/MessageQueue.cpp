#include "platform/user/MessageQueue.h"

#include "platform/base/Errors.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Process.h"
#include "platform/user/Accelerator.h"
#include "platform/user/UserState.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <chrono>

using namespace afx::platform;

#define AFX_THREAD_MESSAGES_ONLY ((HWND)(LONG_PTR)-1)

namespace afx::platform {
bool messageWindowMatches(HWND filter, HWND hwnd) {
    if (!filter)
        return true;
    if (filter == AFX_THREAD_MESSAGES_ONLY)
        return hwnd == nullptr;
    if (hwnd == filter)
        return true;
    // Under the lock: walk the parents directly.
    auto w = windowTable().find(hwnd);
    for (int depth = 0; w && (w->style & WS_CHILD) && depth < 256; ++depth) {
        if (w->parent == filter)
            return true;
        w = windowTable().find(w->parent);
    }
    return false;
}
} // namespace afx::platform

namespace {

bool rangeMatches(UINT min, UINT max, UINT message) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

enum class Fetch { Message, Nothing, InvalidFilter };

// Runs the input entry's cook with the lock released and puts the message it made in the entry's
// place; the entry is skipped meanwhile, should the window procedures retrieve messages.
void cookEntry(std::unique_lock<std::mutex>& lock, ThreadQueue& q, QueueEntry& entry) {
    auto cook = std::move(entry.cook);
    entry.cook = nullptr;
    std::uint64_t seq = entry.seq;
    MSG msg = entry.msg;
    entry.cooking = true;
    lock.unlock();
    bool keep = cook(msg);
    lock.lock();
    auto it = std::find_if(q.posted.begin(), q.posted.end(),
                           [&](const QueueEntry& e) { return e.seq == seq; });
    if (it == q.posted.end())
        return;
    it->cooking = false;
    if (keep)
        it->msg = msg;
    else
        q.posted.erase(it);
}

// One pass over the calling thread's sources in the system's order: sent messages, posted
// messages and input (in the order they came), the quit flag, paint, then timers. Called with
// the lock held.
Fetch fetch(std::unique_lock<std::mutex>& lock, ThreadQueue& q, MSG& out, HWND filter, UINT min,
            UINT max, bool remove) {
    q.changesSeen = q.changes;
    q.lastLook = Clock::now();
    // A thread that keeps busy still takes in what arrives on the descriptors it watches.
    q.wake.lookIfDue(lock, q.lastLook);
    for (;;) {
        handleSentMessages(lock, q);
        bool ranSomething = false;
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (it->action) {
                auto action = std::move(it->action);
                q.posted.erase(it);
                lock.unlock();
                action();
                lock.lock();
                ranSomething = true;
                break;
            }
            if (it->cook) {
                cookEntry(lock, q, *it);
                ranSomething = true;
                break;
            }
            if (it->cooking)
                continue;
            if (!messageWindowMatches(filter, it->msg.hwnd) ||
                !rangeMatches(min, max, it->msg.message))
                continue;
            out = it->msg;
            if (remove) {
                q.posted.erase(it);
                updateKeyStateLocked(q, out);
            }
            q.messageTime = LONG(out.time);
            return Fetch::Message;
        }
        if (ranSomething)
            continue;
        break;
    }
    if (q.quit) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = WPARAM(q.quitCode);
        out.time = GetTickCount();
        if (remove)
            q.quit = false;
        return Fetch::Message;
    }
    if (rangeMatches(min, max, WM_PAINT) && filter != AFX_THREAD_MESSAGES_ONLY) {
        if (HWND hwnd = paintTargetLocked(q, filter)) {
            out = MSG{};
            out.hwnd = hwnd;
            out.message = WM_PAINT;
            out.time = GetTickCount();
            // A paint asked for without an update region is one message, not one per look.
            if (auto w = windowTable().find(hwnd); w && remove && w->update.empty())
                w->internalPaint = false;
            q.messageTime = LONG(out.time);
            return Fetch::Message;
        }
    }
    if (rangeMatches(min, max, WM_TIMER) && takeTimerLocked(q, filter, remove, out)) {
        q.messageTime = LONG(out.time);
        return Fetch::Message;
    }
    return Fetch::Nothing;
}

bool validFilter(HWND filter) {
    return !filter || filter == AFX_THREAD_MESSAGES_ONLY || windowTable().contains(filter);
}

bool hasWork(ThreadQueue& q) {
    if (!q.sent.empty() || !q.posted.empty() || q.quit)
        return true;
    return paintTargetLocked(q, nullptr) || nextTimerDueLocked(q) <= Clock::now();
}

// Sleeps until the queue is notified, or the next timer the filter takes falls due, or the
// deadline passes. A timer the filter leaves out sets no deadline, or a due one would never let
// the thread sleep.
void sleepOnQueue(std::unique_lock<std::mutex>& lock, ThreadQueue& q, HWND filter = nullptr,
                  UINT min = 0, UINT max = 0,
                  Clock::time_point deadline = Clock::time_point::max()) {
    auto timer =
        rangeMatches(min, max, WM_TIMER) ? nextTimerDueLocked(q, filter) : Clock::time_point::max();
    auto until = std::min(deadline, timer);
    if (until == Clock::time_point::max())
        q.wake.wait(lock);
    else
        q.wake.wait_until(lock, until);
}

} // namespace

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto q = currentQueue();
    std::unique_lock lock(userLock());
    for (;;) {
        if (!validFilter(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        if (fetch(lock, *q, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true) == Fetch::Message)
            return lpMsg->message == WM_QUIT ? 0 : 1;
        // Everything that can give this thread work notifies its queue's condition; only timers
        // need a deadline.
        sleepOnQueue(lock, *q, hWnd, wMsgFilterMin, wMsgFilterMax);
    }
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
    if (!lpMsg || !validFilter(hWnd)) {
        SetLastError(lpMsg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = currentQueue();
    std::unique_lock lock(userLock());
    return fetch(lock, *q, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax,
                 (wRemoveMsg & PM_REMOVE) != 0) == Fetch::Message
               ? TRUE
               : FALSE;
}

BOOL WINAPI WaitMessage() {
    auto q = currentQueue();
    std::unique_lock lock(userLock());
    for (;;) {
        handleSentMessages(lock, *q);
        // Only what is new since the thread last looked: what it left in the queue then (outside
        // a filter, say) does not end the wait, or a loop that waits would never sleep.
        if (q->changes != q->changesSeen)
            return TRUE;
        auto timer = Clock::time_point::max();
        for (const auto& t : q->timers)
            if (t.due > q->lastLook)
                timer = std::min(timer, t.due);
        if (timer <= Clock::now())
            return TRUE;
        if (timer == Clock::time_point::max())
            q->wake.wait(lock);
        else
            q->wake.wait_until(lock, timer);
    }
}

namespace afx::platform {
BOOL waitMessageFor(DWORD timeoutMs) {
    auto q = currentQueue();
    auto deadline = timeoutMs == INFINITE ? Clock::time_point::max()
                                          : Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(userLock());
    for (;;) {
        handleSentMessages(lock, *q);
        if (hasWork(*q))
            return TRUE;
        if (Clock::now() >= deadline)
            return FALSE;
        sleepOnQueue(lock, *q, nullptr, 0, 0, deadline);
    }
}
} // namespace afx::platform

namespace {
// A WM_TIMER whose lParam is the procedure of a live timer of this thread goes to that
// procedure; any other lParam is never called.
bool dispatchTimerProc(const MSG& msg) {
    auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
    {
        auto q = currentQueue();
        std::lock_guard lock(userLock());
        if (!isTimerProcLocked(*q, msg.hwnd, msg.wParam, proc))
            return false;
    }
    proc(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
    return true;
}
} // namespace

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        dispatchTimerProc(*lpMsg);
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    if (WindowObject* own = ownWindow(lpMsg->hwnd)) {
        WNDPROC proc = own->proc.load(std::memory_order_acquire);
        return proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
    }
    if (!IsWindow(lpMsg->hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (GetWindowThreadProcessId(lpMsg->hwnd, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return 0;
    }
    return callWindow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd)
        return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            std::lock_guard lock(userLock());
            targets = topLevelOrder();
        }
        for (HWND h : targets)
            PostMessageA(h, Msg, wParam, lParam);
        return TRUE;
    }
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    QueueEntry entry;
    entry.msg.hwnd = hWnd;
    entry.msg.message = Msg;
    entry.msg.wParam = wParam;
    entry.msg.lParam = lParam;
    if (!postEntry(w->queue, std::move(entry))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q;
    if (idThread == GetCurrentThreadId()) {
        q = currentQueue();
    } else {
        std::lock_guard lock(userLock());
        q = queueOfThread(idThread);
    }
    QueueEntry entry;
    entry.msg.message = Msg;
    entry.msg.wParam = wParam;
    entry.msg.lParam = lParam;
    if (!q || !postEntry(q, std::move(entry))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    q->quit = true;
    q->quitCode = nExitCode;
    q->signal();
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            std::lock_guard lock(userLock());
            targets = topLevelOrder();
        }
        for (HWND h : targets)
            SendMessageA(h, Msg, wParam, lParam);
        return 0;
    }
    // The common case, a window of the calling thread, takes no lock and no reference: only
    // this thread can destroy it, and nothing of it is touched once its procedure returns.
    if (WindowObject* own = ownWindow(hWnd)) {
        WNDPROC proc = own->proc.load(std::memory_order_acquire);
        return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
    }
    auto w = findWindow(hWnd);
    if (!w)
        return 0;
    auto self = currentQueue();
    if (w->queue == self)
        return callWindow(hWnd, Msg, wParam, lParam);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = Msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    std::unique_lock lock(userLock());
    if (!w->queue->alive)
        return 0;
    w->queue->sent.push_back(sent);
    // As signal(), but woken after the lock is let go, so that the receiver does not wake only
    // to wait for it; the reply is looked for under the lock before any wait, so none is missed.
    ++w->queue->changes;
    lock.unlock();
    w->queue->wake.notify_all();
    lock.lock();
    // While waiting, answer what others send to us, so two threads sending to each other
    // cannot deadlock.
    while (!sent->done) {
        handleSentMessages(lock, *self);
        if (!sent->done)
            self->wake.wait(lock);
    }
    return sent->result;
}

LONG WINAPI GetMessageTime() {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    return q->messageTime;
}

DWORD WINAPI GetQueueStatus(UINT flags) {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    DWORD status = 0;
    for (auto& entry : q->posted) {
        UINT m = entry.msg.message;
        if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
            status |= QS_KEY;
        else if (m == WM_MOUSEMOVE)
            status |= QS_MOUSEMOVE;
        else if (m > WM_MOUSEMOVE && m <= WM_MOUSELAST)
            status |= QS_MOUSEBUTTON;
        else
            status |= QS_POSTMESSAGE;
    }
    if (q->quit)
        status |= QS_POSTMESSAGE;
    if (!q->sent.empty())
        status |= QS_SENDMESSAGE;
    if (paintTargetLocked(*q, nullptr))
        status |= QS_PAINT;
    if (nextTimerDueLocked(*q) <= Clock::now())
        status |= QS_TIMER;
    status &= flags;
    return status | (status << 16);
}

BOOL WINAPI InSendMessage() {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    return q->inSend > 0;
}
