#include "platform/backend/DesktopMirror.h"

#include "platform/backend/Desktop.h"
#include "platform/base/Errors.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"

#include <ctime>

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

void DesktopMirror::windowCreated(const BackendWindow& window) {
    if (window.parent != nullptr)
        return;
    DesktopRecord record;
    record.window = idOf(window.hwnd);
    record.className = window.className;
    record.title = window.title;
    record.state = (window.visible ? kDesktopVisible : 0) | kDesktopEnabled;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    record.created = std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
    static std::once_flag serving;
    std::call_once(serving, [this] {
        Desktop::instance().setExecutor(
            [this](const DesktopRequest& request) { return carryOut(request); });
    });
    {
        std::lock_guard lock(mutex_);
        windows_[window.hwnd] = record;
    }
    // Published outside the lock: a request being served needs it to finish, and publishing
    // may wait for the old channel's service to end. A window that cannot be published still
    // works in this process; others just cannot see it.
    Desktop::instance().publish(record);
}

void DesktopMirror::windowDestroyed(HWND hwnd) {
    bool known;
    {
        std::lock_guard lock(mutex_);
        known = windows_.erase(hwnd) != 0;
    }
    if (known)
        Desktop::instance().withdraw(idOf(hwnd));
}

void DesktopMirror::windowShown(HWND hwnd, bool visible) {
    update(hwnd, visible ? kDesktopVisible : 0, visible ? 0 : kDesktopVisible);
}

void DesktopMirror::windowMinimized(HWND hwnd, bool minimized) {
    update(hwnd, minimized ? kDesktopIconic : 0, minimized ? 0 : kDesktopIconic);
}

void DesktopMirror::windowTitled(HWND hwnd, const std::string& title) {
    DesktopRecord record;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || it->second.title == title)
            return;
        it->second.title = title;
        record = it->second;
    }
    Desktop::instance().publish(record);
}

void DesktopMirror::update(HWND hwnd, std::uint32_t set, std::uint32_t clear) {
    DesktopRecord record;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        std::uint32_t state = (it->second.state | set) & ~clear;
        if (state == it->second.state)
            return;
        it->second.state = state;
        record = it->second;
    }
    Desktop::instance().publish(record);
}

DesktopReply DesktopMirror::carryOut(const DesktopRequest& request) {
    HWND hwnd = windowOf(request.window);
    std::uint32_t state = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return DesktopReply{FALSE, ERROR_INVALID_WINDOW_HANDLE, 0, 0};
        state = it->second.state;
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
