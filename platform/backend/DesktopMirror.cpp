#include "platform/backend/DesktopMirror.h"

#include "platform/backend/Desktop.h"
#include "platform/base/Errors.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace afx::platform {

namespace {

std::uint64_t idOf(HWND hwnd) {
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(hwnd));
}
HWND windowOf(std::uint64_t id) {
    return reinterpret_cast<HWND>(std::uintptr_t(id));
}

} // namespace

DesktopMirror& DesktopMirror::instance() {
    static DesktopMirror mirror;
    return mirror;
}

DesktopMirror::DesktopMirror() {
    // Made first, so that it outlives the mirror's publisher at exit.
    Desktop::instance();
}

DesktopMirror::~DesktopMirror() {
    std::thread publisher;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        publisher = std::move(publisher_);
    }
    wake_.notify_all();
    // A forked child has the object but not the thread, which it must not join.
    if (publisher.joinable() && publisherPid_ == DesktopDirectory::self().pid)
        publisher.join();
    else if (publisher.joinable())
        publisher.detach();
}

DesktopMirror::Clock::time_point DesktopMirror::changeTime() {
    // Windows change in bursts of thousands, and each change is timed: the coarse clock costs a
    // fraction of the precise one. It runs on the precise clock's timeline (steady_clock reads
    // CLOCK_MONOTONIC) up to one tick behind, so a reading rounded up by a tick is never earlier
    // than the change, and a quiet change never goes out before its delay.
    static const Clock::duration tick = [] {
        timespec resolution{};
        ::clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec));
    }();
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return Clock::now();
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
               std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec))) +
           tick;
}

void DesktopMirror::windowCreated(const BackendWindow& window) {
    if (window.parent != nullptr)
        return;
    timespec created{};
    ::clock_gettime(CLOCK_REALTIME, &created);
    static std::once_flag serving;
    std::call_once(serving, [this] {
        Desktop::instance().setExecutor(
            [this](const DesktopRequest& request) { return carryOut(request); });
    });
    {
        std::lock_guard lock(mutex_);
        lastChange_ = changeTime();
        // Made in its place, so that the class name and title are copied once.
        Window& entry = windows_.insert(window.hwnd);
        entry.className = &classNames_.intern(window.className);
        entry.title = window.title;
        entry.state = (window.visible ? kDesktopVisible : 0) | kDesktopEnabled;
        entry.created =
            std::uint64_t(created.tv_sec) * 1000000000ull + std::uint64_t(created.tv_nsec);
        entry.dirty = true;
        entry.due = lastChange_ + kQuietDelay;
        if (!window.visible) {
            quiet_.push_back(Quiet{window.hwnd, entry.due});
            schedule(entry.due);
            return;
        }
    }
    flush(window.hwnd);
}

void DesktopMirror::windowDestroyed(HWND hwnd) {
    {
        std::lock_guard lock(mutex_);
        const Window* w = windows_.find(hwnd);
        if (!w)
            return;
        const bool published = w->published;
        windows_.erase(hwnd);
        lastChange_ = changeTime();
        // Never published, and now no writer will: there is nothing to withdraw (and no
        // writer of other windows to wait for).
        if (!published)
            return;
    }
    // A writer may be publishing this window's record still: the removal comes after it.
    std::lock_guard writing(writing_);
    Desktop::instance().withdraw(idOf(hwnd));
}

void DesktopMirror::windowShown(HWND hwnd, bool visible) {
    // Hiding is quiet: a window being destroyed is hidden first, and its record then simply
    // goes.
    change(hwnd, visible, [visible](Window& w) {
        const std::uint32_t state =
            visible ? w.state | kDesktopVisible : w.state & ~kDesktopVisible;
        return std::exchange(w.state, state) != state;
    });
}

void DesktopMirror::windowMinimized(HWND hwnd, bool minimized) {
    change(hwnd, true, [minimized](Window& w) {
        const std::uint32_t state =
            minimized ? w.state | kDesktopIconic : w.state & ~kDesktopIconic;
        return std::exchange(w.state, state) != state;
    });
}

void DesktopMirror::windowTitled(HWND hwnd, const std::string& title) {
    change(hwnd, true, [&title](Window& w) {
        if (w.title == title)
            return false;
        w.title = title;
        return true;
    });
}

void DesktopMirror::change(HWND hwnd, bool now, const std::function<bool(Window&)>& edit) {
    {
        std::lock_guard lock(mutex_);
        Window* found = windows_.find(hwnd);
        if (!found)
            return;
        Window& w = *found;
        if (!edit(w))
            return;
        lastChange_ = changeTime();
        if (!now) {
            if (!w.dirty) {
                w.due = lastChange_ + kQuietDelay;
                quiet_.push_back(Quiet{hwnd, w.due});
            }
            w.dirty = true;
            schedule(w.due);
            return;
        }
        w.dirty = true;
    }
    flush(hwnd);
}

void DesktopMirror::flush(HWND hwnd) {
    // One writer at a time, so that a record written late never follows its withdrawal.
    std::lock_guard writing(writing_);
    DesktopRecord record;
    {
        std::lock_guard lock(mutex_);
        Window* w = windows_.find(hwnd);
        if (!w || !w->dirty)
            return;
        w->dirty = false;
        w->published = true;
        record.window = idOf(hwnd);
        record.className = *w->className;
        record.title = w->title;
        record.state = w->state;
        record.created = w->created;
    }
    // Written outside the lock: a request being served needs it to finish, and publishing may
    // wait for an old channel's service to end. A window that cannot be published still works
    // in this process; others just cannot see it.
    Desktop::instance().publish(record);
}

void DesktopMirror::schedule(Clock::time_point due) {
    const pid_t self = DesktopDirectory::self().pid;
    if (!publisher_.joinable() || publisherPid_ != self) {
        if (publisher_.joinable())
            publisher_.detach(); // the parent's, inherited by a forked child: it does not run here
        publisherPid_ = self;
        publisherWakesAt_ = Clock::time_point::max();
        publisher_ = std::thread([this] { publishQuietChanges(); });
    }
    // Woken only when it would sleep past this change; most changes come after one already
    // waiting.
    if (due < publisherWakesAt_) {
        publisherWakesAt_ = due;
        wake_.notify_one();
    }
}

void DesktopMirror::publishQuietChanges() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Only the front of the queue is looked at: what falls due, and what no longer needs
        // publishing.
        std::vector<HWND> due;
        const auto now = Clock::now();
        const auto settled = lastChange_ + kQuietDelay;
        auto next = Clock::time_point::max();
        while (!quiet_.empty()) {
            const Quiet& q = quiet_.front();
            const Window* w = windows_.find(q.hwnd);
            const bool pending = w && w->dirty && w->due == q.due;
            if (pending) {
                // Once the windows have settled, or at the latest at the limit. The times only
                // grow along the queue, as the dues do.
                const auto at =
                    std::min(std::max(q.due, settled), q.due - kQuietDelay + kQuietLimit);
                if (at > now) {
                    next = at;
                    break;
                }
                due.push_back(q.hwnd);
            }
            quiet_.pop_front();
        }
        if (!due.empty()) {
            lock.unlock();
            for (HWND hwnd : due)
                flush(hwnd);
            lock.lock();
            continue;
        }
        publisherWakesAt_ = next;
        if (next == Clock::time_point::max())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, next);
    }
}

DesktopReply DesktopMirror::carryOut(const DesktopRequest& request) {
    HWND hwnd = windowOf(request.window);
    std::uint32_t state = 0;
    {
        std::lock_guard lock(mutex_);
        const Window* w = windows_.find(hwnd);
        if (!w)
            return DesktopReply{FALSE, ERROR_INVALID_WINDOW_HANDLE, 0, 0};
        state = w->state;
    }
    // Queued as input to the window's thread: its own loop makes the change and sends the
    // notifications, as it would for a click.
    BOOL done = FALSE;
    switch (request.op) {
    case DesktopOp::Query:
        done = TRUE;
        break;
    case DesktopOp::Restore:
        done = input::restore(hwnd);
        break;
    case DesktopOp::BringToTop:
        done = input::activate(hwnd);
        break;
    case DesktopOp::SetForeground:
        // A click on a window with an active pop-up goes to the pop-up.
        done = input::activate(GetLastActivePopup(hwnd));
        break;
    case DesktopOp::Session: // taken by the channel itself, never a window's request
        SetLastError(ERROR_NOT_SUPPORTED);
        break;
    }
    return DesktopReply{done, done ? 0 : GetLastError(), state, request.window};
}

std::vector<ForeignWindow> DesktopMirror::findForeignWindows(LPCSTR className, LPCSTR title) {
    std::vector<ForeignWindow> out;
    for (auto& record : Desktop::instance().findOthers(className, title))
        out.push_back(ForeignWindow{DWORD(record.process.pid), record.window,
                                    std::move(record.className), std::move(record.title),
                                    (record.state & kDesktopVisible) != 0,
                                    (record.state & kDesktopIconic) != 0});
    return out;
}

bool DesktopMirror::requestForeignWindow(const ForeignWindow& window, ForeignRequest request) {
    for (const auto& record : DesktopDirectory::listOthers()) {
        if (DWORD(record.process.pid) != window.processId || record.window != window.id)
            continue;
        DesktopOp op = request == ForeignRequest::Restore      ? DesktopOp::Restore
                       : request == ForeignRequest::BringToTop ? DesktopOp::BringToTop
                                                               : DesktopOp::SetForeground;
        auto reply = Desktop::instance().ask(record.process, record.window, op);
        if (!reply)
            return false;
        if (!reply->result)
            SetLastError(reply->lastError);
        return reply->result != FALSE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

} // namespace afx::platform
