#include "platform/user/Timer.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/UserState.h"

#include <algorithm>

using namespace afx::platform;

namespace {

// Ids of thread timers: process-wide, so that one thread's id is never another's.
UINT_PTR nextThreadTimerId = 0x7FF0;

std::vector<TimerEntry>::iterator findTimer(ThreadQueue& q, HWND hwnd, UINT_PTR id) {
    return std::find_if(q.timers.begin(), q.timers.end(),
                        [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
}

// The queue whose timer it is: the window's (which must be the caller's), or the caller's.
std::shared_ptr<ThreadQueue> timerQueueLocked(HWND hwnd, const std::shared_ptr<ThreadQueue>& self) {
    if (!hwnd)
        return self;
    auto w = windowTable().find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->queue != self) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return self;
}

} // namespace

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    auto self = currentQueue();
    std::lock_guard lock(userLock());
    auto q = timerQueueLocked(hWnd, self);
    if (!q)
        return 0;
    auto elapse = std::chrono::milliseconds(
        std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    auto it = findTimer(*q, hWnd, nIDEvent);
    if (it == q->timers.end() && !hWnd) {
        // A fresh id for the thread, never 0 and never one a live thread timer holds.
        do {
            nIDEvent = ++nextThreadTimerId;
            if (nIDEvent == 0)
                nIDEvent = nextThreadTimerId = 0x7FF1;
        } while (findTimer(*q, nullptr, nIDEvent) != q->timers.end());
    }
    if (it == q->timers.end()) {
        q->timers.push_back(TimerEntry{});
        it = q->timers.end() - 1;
    }
    // Replacing a timer resets it: its next WM_TIMER comes a full new period from now.
    *it = TimerEntry{hWnd, nIDEvent, lpTimerFunc, elapse, Clock::now() + elapse};
    q->signal();
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto self = currentQueue();
    std::lock_guard lock(userLock());
    auto q = timerQueueLocked(hWnd, self);
    if (!q)
        return FALSE;
    auto it = findTimer(*q, hWnd, uIDEvent);
    if (it == q->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->timers.erase(it);
    return TRUE;
}

namespace afx::platform {

namespace {
bool timerMatches(const ThreadQueue& q, const TimerEntry& t, HWND filter) {
    if (!filter || t.hwnd == filter)
        return true;
    // A filter window takes its children's timers too, as it takes their other messages.
    for (auto w = windowTable().find(t.hwnd); w && (w->style & WS_CHILD);
         w = windowTable().find(w->parent)) {
        if (w->parent == filter)
            return true;
        if (w->queue.get() != &q)
            break;
    }
    return false;
}
} // namespace

bool takeTimerLocked(ThreadQueue& q, HWND filter, bool remove, MSG& out) {
    auto now = Clock::now();
    TimerEntry* first = nullptr;
    for (auto& t : q.timers)
        if (t.due <= now && (!first || t.due < first->due) && timerMatches(q, t, filter))
            first = &t;
    if (!first)
        return false;
    out = MSG{};
    out.hwnd = first->hwnd;
    out.message = WM_TIMER;
    out.wParam = first->id;
    out.lParam = reinterpret_cast<LPARAM>(first->proc);
    out.time = GetTickCount();
    if (remove) {
        // Periods that went by while the thread was busy fold into this one message; the next
        // one keeps the timer's phase.
        auto late = now - first->due;
        first->due += first->elapse * (late / first->elapse + 1);
    }
    return true;
}

Clock::time_point nextTimerDueLocked(const ThreadQueue& q, HWND filter) {
    auto next = Clock::time_point::max();
    for (const auto& t : q.timers)
        if (messageWindowMatches(filter, t.hwnd))
            next = std::min(next, t.due);
    return next;
}

void killWindowTimersLocked(ThreadQueue& q, HWND hwnd) {
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const TimerEntry& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
}

bool isTimerProcLocked(const ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    return std::any_of(q.timers.begin(), q.timers.end(), [&](const TimerEntry& t) {
        return t.hwnd == hwnd && t.id == id && t.proc == proc;
    });
}

} // namespace afx::platform
