/*
 * Keeps a table of what it was last told about each window and draws nothing. Creation,
 * destruction, visibility, minimizing and titles go first to DesktopMirror, for other processes,
 * and then into the table; menus, raising, activation, invalidations and presents stay here. One
 * mutex guards the table, the active and top handles and the lists of dialogs. Updates to a window
 * without an entry are ignored, so createWindow has to come first. Popup menus and dialogs are
 * answered from the input API's script.
 */
#include "platform/backend/HeadlessBackend.h"

#include "platform/backend/DesktopMirror.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"

namespace afx::platform {

void HeadlessBackend::createWindow(const BackendWindow& window) {
    // The desktop is told before mutex_ is taken, as in the other methods that do both, so a
    // record write does not keep callers of this table waiting.
    DesktopMirror::instance().windowCreated(window);
    std::lock_guard lock(mutex_);
    Entry& entry = windows_.insert(window.hwnd);
    entry.title = window.title;
    entry.className = &classNames_.intern(window.className);
    entry.parent = window.parent;
    entry.rect = window.rect;
    entry.visible = window.visible;
}

void HeadlessBackend::destroyWindow(HWND hwnd) {
    DesktopMirror::instance().windowDestroyed(hwnd);
    std::lock_guard lock(mutex_);
    windows_.erase(hwnd);
    // Neither handle may outlive its window. They become null; no other window takes over the
    // role.
    if (active_ == hwnd)
        active_ = nullptr;
    if (top_ == hwnd)
        top_ = nullptr;
}

void HeadlessBackend::showWindow(HWND hwnd, bool visible) {
    DesktopMirror::instance().windowShown(hwnd, visible);
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(hwnd))
        m->visible = visible;
}

void HeadlessBackend::setMinimized(HWND hwnd, bool minimized) {
    DesktopMirror::instance().windowMinimized(hwnd, minimized);
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(hwnd))
        m->minimized = minimized;
}

void HeadlessBackend::raiseWindow(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (windows_.contains(hwnd))
        top_ = hwnd;
}

// Activating also raises: after raising A and activating B, both handles are B, while raising A
// again moves top_ alone.
void HeadlessBackend::activateWindow(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (windows_.contains(hwnd))
        active_ = top_ = hwnd;
}

void HeadlessBackend::setMenu(HWND hwnd, HMENU menu) {
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(hwnd))
        m->menu = menu;
}

void HeadlessBackend::setWindowTitle(HWND hwnd, const std::string& title) {
    DesktopMirror::instance().windowTitled(hwnd, title);
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(hwnd))
        m->title = title;
}

void HeadlessBackend::invalidateWindow(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(hwnd))
        ++m->invalidations;
}

UINT HeadlessBackend::trackPopupMenu(HWND, HMENU) {
    return input::takePopupChoice();
}

void HeadlessBackend::presentWindow(HWND top, const RECT& damage) {
    std::lock_guard lock(mutex_);
    if (Entry* m = windows_.find(top)) {
        // The damage is replaced, not joined: after two presents the count is 2 and only the
        // second rectangle is kept.
        ++m->presents;
        m->lastDamage = damage;
    }
}

std::vector<ForeignWindow> HeadlessBackend::findForeignWindows(LPCSTR className, LPCSTR title) {
    return DesktopMirror::instance().findForeignWindows(className, title);
}

bool HeadlessBackend::requestForeignWindow(const ForeignWindow& window, ForeignRequest request) {
    return DesktopMirror::instance().requestForeignWindow(window, request);
}

namespace {
// The dialog's loop while it is shown: what is queued now is dispatched; false when WM_QUIT
// came (posted again for the loop outside). A window that keeps posting to itself does not
// hold the dialog open for ever.
bool dispatchQueued() {
    MSG msg;
    // The null window takes messages for any window of the calling thread. With 10001 messages
    // waiting, the last one stays queued for the outer loop.
    for (int handled = 0; handled < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
         ++handled) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}
} // namespace

DialogOutcome HeadlessBackend::runFileDialog(HWND, const FileDialogRequest& request,
                                             FileDialogAnswer& answer) {
    {
        // Recorded before dispatching, so a handler run from the queue already finds this request
        // in fileDialogsShown. The lock ends with the block because such a handler may call back
        // into the backend, and mutex_ is not recursive.
        std::lock_guard lock(mutex_);
        fileDialogs_.push_back(request);
    }
    if (!dispatchQueued())
        return DialogOutcome::Cancelled;
    bool chosen = false;
    unsigned filterIndex = 0;
    if (!input::takeScriptedFileDialog(chosen, answer.paths, filterIndex) || !chosen ||
        answer.paths.empty())
        return DialogOutcome::Cancelled;
    // The scripted index counts from 1, the answer from 0: with three filters, 2 becomes 1, while
    // 0 or 4 keeps the request's own filter.
    answer.filter = filterIndex > 0 && filterIndex <= request.filters.size() ? filterIndex - 1
                                                                              : request.filter;
    return DialogOutcome::Chosen;
}

DialogOutcome HeadlessBackend::runColorDialog(HWND, const ColorDialogRequest& request,
                                              COLORREF& chosen) {
    {
        std::lock_guard lock(mutex_);
        colorDialogs_.push_back(request);
    }
    // WM_QUIT cancels before the script is read, so this dialog takes no scripted answer.
    if (!dispatchQueued())
        return DialogOutcome::Cancelled;
    bool answered = false;
    if (!input::takeScriptedColorDialog(answered, chosen) || !answered)
        return DialogOutcome::Cancelled;
    return DialogOutcome::Chosen;
}

std::vector<FileDialogRequest> HeadlessBackend::fileDialogsShown() const {
    std::lock_guard lock(mutex_);
    return fileDialogs_;
}

std::vector<ColorDialogRequest> HeadlessBackend::colorDialogsShown() const {
    std::lock_guard lock(mutex_);
    return colorDialogs_;
}

bool HeadlessBackend::mirror(HWND hwnd, Mirror& out) const {
    std::lock_guard lock(mutex_);
    const Entry* m = windows_.find(hwnd);
    // On false, out keeps what the caller had in it.
    if (!m)
        return false;
    out.window = BackendWindow{hwnd, m->parent, *m->className, m->title, m->rect, m->visible};
    out.minimized = m->minimized;
    out.menu = m->menu;
    out.invalidations = m->invalidations;
    out.presents = m->presents;
    out.lastDamage = m->lastDamage;
    return true;
}

HWND HeadlessBackend::activeWindow() const {
    std::lock_guard lock(mutex_);
    return active_;
}

HWND HeadlessBackend::topWindow() const {
    std::lock_guard lock(mutex_);
    return top_;
}

} // namespace afx::platform
