#include "platform/user/MessageQueue.h"

#include "platform/base/Errors.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Process.h"
#include "platform/user/Accelerator.h"
#include "platform/user/UserState.h"
#include "platform/user/Window.h"

#include <chrono>

using namespace afx::platform;

namespace {

#define AFX_THREAD_MESSAGES_ONLY ((HWND)(LONG_PTR)-1)

bool windowMatches(HWND filter, HWND hwnd) {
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

bool rangeMatches(UINT min, UINT max, UINT message) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

void updateKeyState(ThreadQueue& q, const MSG& msg) {
    UINT vk = UINT(msg.wParam) & 0xFF;
    auto press = [&](UINT key) {
        if (!(q.keys[key] & 0x80))
            q.keys[key] ^= 0x01;
        q.keys[key] |= 0x80;
    };
    auto release = [&](UINT key) { q.keys[key] &= BYTE(~0x80); };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(vk);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT)
            press(VK_SHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL)
            press(VK_CONTROL);
        if (vk == VK_LMENU || vk == VK_RMENU)
            press(VK_MENU);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        release(vk);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT)
            release(VK_SHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL)
            release(VK_CONTROL);
        if (vk == VK_LMENU || vk == VK_RMENU)
            release(VK_MENU);
        break;
    default:
        break;
    }
}

enum class Fetch { Message, Nothing, InvalidFilter };

// One pass over the calling thread's sources in Win32's order: sent messages, posted
// messages (input included), the quit flag, then paint. Called with the lock held.
Fetch fetch(std::unique_lock<std::mutex>& lock, ThreadQueue& q, MSG& out, HWND filter, UINT min,
            UINT max, bool remove) {
    for (;;) {
        handleSentMessages(lock, q);
        bool ranAction = false;
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (it->action) {
                auto action = std::move(it->action);
                q.posted.erase(it);
                lock.unlock();
                action();
                lock.lock();
                ranAction = true;
                break;
            }
            if (!windowMatches(filter, it->msg.hwnd) || !rangeMatches(min, max, it->msg.message))
                continue;
            out = it->msg;
            if (remove) {
                q.posted.erase(it);
                updateKeyState(q, out);
            }
            q.messageTime = LONG(out.time);
            return Fetch::Message;
        }
        if (ranAction)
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
        for (auto& [hwnd, w] : windowTable().snapshot<HWND>()) {
            if (w->queue.get() != &q || !w->invalid || !(w->style & WS_VISIBLE) || w->destroying)
                continue;
            if (filter && hwnd != filter && !(w->style & WS_CHILD && w->parent == filter))
                continue;
            out = MSG{};
            out.hwnd = hwnd;
            out.message = WM_PAINT;
            out.time = GetTickCount();
            return Fetch::Message;
        }
    }
    return Fetch::Nothing;
}

bool validFilter(HWND filter) {
    return !filter || filter == AFX_THREAD_MESSAGES_ONLY || windowTable().contains(filter);
}

bool hasWork(ThreadQueue& q) {
    if (!q.sent.empty() || !q.posted.empty() || q.quit)
        return true;
    for (auto& [hwnd, w] : windowTable().snapshot<HWND>())
        if (w->queue.get() == &q && w->invalid && (w->style & WS_VISIBLE))
            return true;
    return false;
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
        // Everything that can give this thread work notifies its queue's condition.
        q->wake.wait(lock);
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
    return waitMessageFor(INFINITE);
}

namespace afx::platform {
BOOL waitMessageFor(DWORD timeoutMs) {
    auto q = currentQueue();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(userLock());
    for (;;) {
        handleSentMessages(lock, *q);
        if (hasWork(*q))
            return TRUE;
        if (timeoutMs == INFINITE)
            q->wake.wait(lock);
        else if (q->wake.wait_until(lock, deadline) == std::cv_status::timeout && !hasWork(*q))
            return FALSE;
    }
}
} // namespace afx::platform

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg)
        return FALSE;
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)
        return lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYUP;
    UINT vk = UINT(lpMsg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    int ch = -1;
    if (vk >= 'A' && vk <= 'Z')
        ch = control ? int(vk - 'A' + 1) : int(shift ? vk : vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9' && !control)
        ch = int(vk);
    else if (vk == VK_SPACE)
        ch = ' ';
    else if (vk == VK_RETURN)
        ch = '\r';
    else if (vk == VK_BACK)
        ch = '\b';
    else if (vk == VK_TAB)
        ch = '\t';
    else if (vk == VK_ESCAPE)
        ch = 0x1B;
    if (ch < 0)
        return TRUE;
    QueueEntry entry;
    entry.msg.hwnd = lpMsg->hwnd;
    entry.msg.message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    entry.msg.wParam = WPARAM(ch);
    entry.msg.lParam = lpMsg->lParam;
    // The character comes before anything that followed the key.
    postEntry(currentQueue(), std::move(entry), true);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd)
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
    q->wake.notify_all();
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
    // Woken after the lock is let go, so that the receiver does not wake only to wait for it;
    // the reply is looked for under the lock before any wait, so none is missed.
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
        status |= (m >= WM_KEYFIRST && m <= WM_KEYLAST) ? QS_KEY : QS_POSTMESSAGE;
    }
    if (q->quit)
        status |= QS_POSTMESSAGE;
    if (!q->sent.empty())
        status |= QS_SENDMESSAGE;
    for (auto& [hwnd, w] : windowTable().snapshot<HWND>())
        if (w->queue == q && w->invalid && (w->style & WS_VISIBLE))
            status |= QS_PAINT;
    status &= flags;
    return status | (status << 16);
}

BOOL WINAPI InSendMessage() {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    return q->inSend > 0;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    BYTE state = q->keys[std::size_t(nVirtKey) & 0xFF];
    return SHORT(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}
