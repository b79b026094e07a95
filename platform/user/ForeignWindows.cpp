#include "platform/user/ForeignWindows.h"

#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <strings.h>
#include <utility>

namespace afx::platform {

namespace {

// Above any index the window table could reach.
constexpr std::uint32_t kForeignIndexBase = 0x80000000u;

std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}

// A window's identity across processes.
using WindowKey = std::pair<DWORD, std::uint64_t>;

WindowKey keyOf(const ForeignWindow& window) {
    return {window.processId, window.id};
}

// Every foreign window a handle was made for, by index; never shrinks, so a handle keeps
// naming the same window.
struct Table {
    std::vector<ForeignWindow> list;
    std::map<WindowKey, std::size_t> index;
};

Table& table() {
    static Table t;
    return t;
}

// The other processes' windows as this thread's last walk found them: each step of a walk
// (FindWindowExA from the previous window) resumes in it instead of listing the desktop
// again. A walk from the first window, or one resumed after a while, lists afresh.
struct Walk {
    std::vector<ForeignWindow> windows;
    std::map<WindowKey, std::size_t> position;
    std::chrono::steady_clock::time_point taken;
};

constexpr std::chrono::seconds kWalkFreshFor{1};

thread_local Walk t_walk;

void takeSnapshot() {
    t_walk.windows = backend().findForeignWindows(nullptr, nullptr);
    t_walk.position.clear();
    for (std::size_t i = 0; i < t_walk.windows.size(); ++i)
        t_walk.position.emplace(keyOf(t_walk.windows[i]), i);
    t_walk.taken = std::chrono::steady_clock::now();
}

// Where a walk goes on after `after` (the start for none), or nothing when that window is gone.
std::optional<std::size_t> resumePoint(const std::optional<ForeignWindow>& after) {
    if (!after) {
        takeSnapshot();
        return 0;
    }
    const bool fresh = std::chrono::steady_clock::now() - t_walk.taken < kWalkFreshFor;
    auto it = fresh ? t_walk.position.find(keyOf(*after)) : t_walk.position.end();
    if (it == t_walk.position.end()) {
        takeSnapshot();
        it = t_walk.position.find(keyOf(*after));
        if (it == t_walk.position.end())
            return std::nullopt;
    }
    return it->second + 1;
}

HWND handleAt(std::size_t index) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        detail::encodeHandle(HandleKind::Window, kForeignIndexBase + std::uint32_t(index), 1)));
}

int copyOut(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::size_t n = std::min(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

bool sameWindow(const ForeignWindow& a, const ForeignWindow& b) {
    return keyOf(a) == keyOf(b);
}

} // namespace

bool ForeignWindows::isForeignHandle(HWND hwnd) {
    auto d = detail::decodeHandle(hwnd);
    return d.valid && d.kind == HandleKind::Window && (d.index & kForeignIndexBase) != 0;
}

HWND ForeignWindows::handleFor(const ForeignWindow& window) {
    std::lock_guard lock(tableLock());
    Table& t = table();
    auto [it, added] = t.index.emplace(keyOf(window), t.list.size());
    if (added)
        t.list.push_back(window);
    else
        t.list[it->second] = window;
    return handleAt(it->second);
}

std::optional<ForeignWindow> ForeignWindows::known(HWND hwnd) {
    if (!isForeignHandle(hwnd))
        return std::nullopt;
    auto d = detail::decodeHandle(hwnd);
    std::lock_guard lock(tableLock());
    std::size_t index = d.index - kForeignIndexBase;
    if (d.generation != 1 || index >= table().list.size())
        return std::nullopt;
    return table().list[index];
}

std::optional<ForeignWindow> ForeignWindows::current(HWND hwnd) {
    auto window = known(hwnd);
    if (!window)
        return std::nullopt;
    for (auto& found : backend().findForeignWindows(nullptr, nullptr))
        if (sameWindow(found, *window))
            return std::move(found);
    return std::nullopt;
}

HWND ForeignWindows::findAfter(HWND after, LPCSTR className, LPCSTR title) {
    std::optional<ForeignWindow> start;
    if (after) {
        start = known(after);
        if (!start) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (auto from = resumePoint(start)) {
        for (std::size_t i = *from; i < t_walk.windows.size(); ++i) {
            const ForeignWindow& found = t_walk.windows[i];
            // The same matching rules as for this process's windows: class without regard to
            // case.
            if (className && ::strcasecmp(found.className.c_str(), className) != 0)
                continue;
            if (title && found.title != title)
                continue;
            return handleFor(found);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL ForeignWindows::isWindow(HWND hwnd) {
    return current(hwnd) ? TRUE : FALSE;
}

BOOL ForeignWindows::isIconic(HWND hwnd) {
    auto window = current(hwnd);
    return window && window->minimized ? TRUE : FALSE;
}

BOOL ForeignWindows::request(HWND hwnd, ForeignRequest what) {
    auto window = current(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return backend().requestForeignWindow(*window, what) ? TRUE : FALSE;
}

BOOL ForeignWindows::showWindow(HWND hwnd, int nCmdShow) {
    if (nCmdShow != SW_RESTORE && nCmdShow != SW_SHOWNORMAL) {
        // Another process's window is only ever brought back, never hidden or moved from here.
        SetLastError(isWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto window = current(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    backend().requestForeignWindow(*window, ForeignRequest::Restore);
    return window->visible ? TRUE : FALSE;
}

BOOL ForeignWindows::bringToTop(HWND hwnd) {
    return request(hwnd, ForeignRequest::BringToTop);
}

BOOL ForeignWindows::setForeground(HWND hwnd) {
    return request(hwnd, ForeignRequest::SetForeground);
}

HWND ForeignWindows::lastActivePopup(HWND hwnd) {
    // Which of its pop-ups was last active only the owning process knows; it activates that
    // pop-up itself when asked to bring the window to the foreground.
    if (!current(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return hwnd;
}

int ForeignWindows::getText(HWND hwnd, LPSTR buffer, int size) {
    auto window = current(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return copyOut(window->title, buffer, size);
}

int ForeignWindows::textLength(HWND hwnd) {
    auto window = current(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(window->title.size());
}

int ForeignWindows::getClassName(HWND hwnd, LPSTR buffer, int size) {
    auto window = current(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return copyOut(window->className, buffer, size);
}

} // namespace afx::platform
