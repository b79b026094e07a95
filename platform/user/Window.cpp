/*
 * Keeps the window classes and carries windows through their life: creation, showing, placing,
 * activation, focus, lookup and destruction. The records sit in windowTable and in each thread's
 * queue; functions read or change them under userLock, let it go, and only then call the backend
 * or send messages. Because a window procedure may destroy windows or move the focus, state is
 * captured before a send and often checked again after it. Destruction sends its messages in two
 * passes over the tree, and freeWindow finally takes a handle out of every list that names it.
 * Some calls first pass handles of other processes' windows to ForeignWindows.
 */
#include "platform/user/Window.h"

#include "platform/backend/Backend.h"
#include "platform/base/Errors.h"
#include "platform/gdi/WindowImage.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Process.h"
#include "platform/user/Cursor.h"
#include "platform/user/ForeignWindows.h"
#include "platform/user/Menu.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Paint.h"
#include "platform/user/Resources.h"
#include "platform/user/UserState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

namespace afx::platform {

namespace {

// The longest name RegisterClassA takes, terminator not counted: 256 characters pass, 257 do not.
constexpr std::size_t kMaxClassName = 256;

// Guarded by userLock. The classes stay in order of registration, which decides which one
// findClass falls back on.
struct ClassRegistry {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
};

// Made on first use and never freed, so it outlives static destructors.
ClassRegistry& classRegistry() {
    static auto* r = new ClassRegistry;
    return *r;
}

// Class names may be atoms (integer names) or strings; strings match without regard to case.
bool classNameMatches(const WindowClass& cls, LPCSTR name) {
    // An integer name is the atom itself in pointer form and must not be read as a string.
    if (IS_INTRESOURCE(name))
        return cls.atom == ATOM(reinterpret_cast<ULONG_PTR>(name));
    return ::strcasecmp(cls.name.c_str(), name) == 0;
}

// Under the lock. An exact instance match first, then a class of any instance.
std::shared_ptr<WindowClass> findClass(LPCSTR name, HINSTANCE instance, bool exactInstance) {
    if (!name)
        return nullptr;
    // The first match of another instance, remembered while the search goes on for an exact one.
    std::shared_ptr<WindowClass> any;
    for (auto& cls : classRegistry().classes) {
        if (!classNameMatches(*cls, name))
            continue;
        if (cls->info.hInstance == instance)
            return cls;
        if (!any)
            any = cls;
    }
    return exactInstance ? nullptr : any;
}

// Decided by the style alone, so changing WS_CHILD changes which list withSiblingsLocked picks.
bool isTopLevel(const WindowObject& w) {
    return (w.style & WS_CHILD) == 0;
}

// Searched from the newest, which are in front and so destroyed first when their owner goes.
void eraseOwned(std::vector<HWND>& owned, HWND hwnd) {
    // base() of a reverse iterator lies one past the element it names, hence the step back. The
    // rest keep their order, oldest first, and a handle that is not listed changes nothing.
    auto it = std::find(owned.rbegin(), owned.rend(), hwnd);
    if (it != owned.rend())
        owned.erase(std::prev(it.base()));
}

// Under the lock: calls visit with the sibling list a window is ordered in; false when it has
// none (a child whose parent is gone).
template <class Visit> bool withSiblingsLocked(const WindowObject& w, Visit&& visit) {
    if (isTopLevel(w)) {
        visit(topLevelOrder());
        return true;
    }
    auto parent = windowTable().find(w.parent);
    if (!parent)
        return false;
    visit(parent->children);
    return true;
}

// Does nothing for a child whose parent is gone.
void raiseLocked(WindowObject& w) {
    withSiblingsLocked(w, [&](auto& siblings) { siblings.pushFront(w.hwnd); });
}

// Under the lock: the window a handle names, or null. Windows are retired only under the lock,
// so the pointer is good until it is let go; the calling thread's own windows are found without
// the table's lock.
WindowObject* windowLocked(HWND hwnd) {
    if (WindowObject* own = ownWindow(hwnd))
        return own;
    return windowTable().find(hwnd).get();
}

// Under the lock: a window's children, front to back; none for a window that is gone.
std::vector<HWND> childrenLocked(HWND hwnd) {
    // A copy, so the caller can drop the lock and send messages while the real list changes.
    const WindowObject* w = windowLocked(hwnd);
    return w ? std::vector<HWND>(w->children) : std::vector<HWND>{};
}

// Under the lock: the windows a window owns, front to back.
std::vector<HWND> ownedWindowsLocked(const WindowObject& w) {
    // With none or one there is no order to find, so the walk over all top-level windows is
    // skipped.
    if (w.owned.size() < 2)
        return w.owned;
    // Several: their order is their place in the Z order, found in one walk of it.
    std::vector<HWND> mine = w.owned;
    // Sorted by handle value only for the binary search below; the result takes its order from the
    // walk.
    std::sort(mine.begin(), mine.end());
    std::vector<HWND> out;
    out.reserve(mine.size());
    for (HWND h : topLevelOrder())
        if (std::binary_search(mine.begin(), mine.end(), h))
            out.push_back(h);
    return out;
}

// Frees a window's handle and everything that hangs off it, once its messages are done.
void freeWindow(HWND hwnd) {
    // Noted under the lock but destroyed after it is released, when the window can no longer be
    // found.
    HMENU menu = nullptr;
    bool topLevel = false;
    {
        std::lock_guard lock(userLock());
        // Retired first; what hangs off it is cleared while the lock is still held.
        auto w = windowTable().remove(hwnd);
        // Already freed, perhaps by a nested call: a second free does nothing.
        if (!w)
            return;
        topLevel = isTopLevel(*w);
        // Only a top-level window has a menu; a child's hMenu argument was its control id.
        if (topLevel)
            menu = w->menu;
        killWindowTimersLocked(*w->queue, hwnd);
        windowDestroyedForInput(hwnd);
        // Out of whichever order it is in, even one its style no longer names.
        topLevelOrder().erase(hwnd);
        if (w->parent)
            if (WindowObject* parent = windowLocked(w->parent))
                parent->children.erase(hwnd);
        // Children still listed are those of a thread that ended, freed in no order.
        w->children.clear();
        // The queue must not go on naming a handle that is no longer valid.
        if (w->queue->active == hwnd)
            w->queue->active = nullptr;
        if (w->queue->focus == hwnd)
            w->queue->focus = nullptr;
        if (foregroundWindow() == hwnd)
            foregroundWindow() = nullptr;
        // Only a window's owner can name it as its last active pop-up, and only an owner
        // lists it among its owned windows.
        if (w->owner)
            if (WindowObject* owner = windowLocked(w->owner)) {
                if (owner->lastActivePopup == hwnd)
                    owner->lastActivePopup = nullptr;
                eraseOwned(owner->owned, hwnd);
            }
        // Pairs with the increment in CreateWindowExA. UnregisterClassA refuses a class while this
        // count is above zero.
        if (w->cls)
            --w->cls->windows;
    }
    // The lock is released by now. The painting hook and the backend must be called without it.
    if (menu)
        destroyMenuInternal(menu);
    windowDestroyedForPaint(hwnd, topLevel);
    backend().destroyWindow(hwnd);
}

// WM_DESTROY reaches a parent before its children. The children are read after the parent has
// handled its message, so those it destroyed itself are not visited.
void sendDestroyTree(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(userLock());
        children = childrenLocked(hwnd);
    }
    for (HWND child : children)
        sendDestroyTree(child);
}

// The second pass runs from the leaves up. For P with children A and B the whole order is
// WM_DESTROY to P, A, B, then WM_NCDESTROY to A, B, P. Each handle is freed right after its own
// WM_NCDESTROY, so a parent still exists while its children finish. The children are listed again
// because handlers of the first pass may have changed them.
void finishDestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(userLock());
        children = childrenLocked(hwnd);
    }
    for (HWND child : children)
        finishDestroyTree(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    freeWindow(hwnd);
}

// The windows a window owns, front to back.
std::vector<HWND> ownedWindows(HWND owner) {
    // Takes the lock itself; callers that already hold it use ownedWindowsLocked.
    std::lock_guard lock(userLock());
    const WindowObject* w = windowLocked(owner);
    return w ? ownedWindowsLocked(*w) : std::vector<HWND>{};
}

// A rectangle with its edges crossed counts as empty, not as a negative size.
void clientSize(const RECT& r, int& cx, int& cy) {
    cx = std::max<LONG>(0, r.right - r.left);
    cy = std::max<LONG>(0, r.bottom - r.top);
}

} // namespace

// Does not take userLock: the procedure is atomic, and the reference from the table keeps the
// record alive for the read.
WNDPROC windowProcedure(HWND hwnd) {
    auto w = windowTable().find(hwnd);
    return w ? w->proc.load(std::memory_order_acquire) : nullptr;
}

HWND nextActivationCandidate(HWND leaving) {
    // Under the lock the windows are read in place, without taking a reference: the candidates
    // are often windows nobody has touched for a long time, and a reference count is a write
    // the reads after it would wait for.
    std::lock_guard lock(userLock());
    auto self = currentQueue();
    const WindowObject* left = windowLocked(leaving);
    // The owner first, as Win32 hands activation back to the owner of a closing pop-up.
    if (left && left->owner) {
        const WindowObject* owner = windowLocked(left->owner);
        if (owner && owner->queue == self && (owner->style & WS_VISIBLE) &&
            !(owner->style & (WS_MINIMIZE | WS_DISABLED)) && !owner->destroying)
            return owner->hwnd;
    }
    // From the front, so the foremost window of this thread that is visible, enabled, not
    // minimized and not being destroyed wins.
    for (HWND h : topLevelOrder()) {
        if (h == leaving)
            continue;
        const WindowObject* w = windowLocked(h);
        if (w && w->queue == self && (w->style & WS_VISIBLE) &&
            !(w->style & (WS_MINIMIZE | WS_DISABLED)) && !w->destroying)
            return h;
    }
    // No candidate: activateWindow takes this null as deactivation.
    return nullptr;
}

// Acts on the calling thread's queue. All state changes under one lock before any message goes
// out, so handlers already see the new active window and focus. The messages then go in this
// order: WM_ACTIVATE to the loser, WM_KILLFOCUS, WM_ACTIVATE to the gainer, WM_SETFOCUS.
void activateWindow(HWND hwnd, WORD how) {
    auto self = currentQueue();
    HWND previous, previousFocus;
    BOOL previousMinimized = FALSE, newMinimized = FALSE;
    {
        std::lock_guard lock(userLock());
        previous = self->active;
        previousFocus = self->focus;
        // Already active: only the foreground is claimed again, with no messages and the focus
        // left where it is.
        if (previous == hwnd) {
            if (hwnd)
                foregroundWindow() = hwnd;
            return;
        }
        if (const WindowObject* p = windowLocked(previous))
            previousMinimized = (p->style & WS_MINIMIZE) != 0;
        self->active = hwnd;
        if (hwnd) {
            WindowObject* w = windowLocked(hwnd);
            if (!w) {
                // The window is gone, so the old active window is put back; nothing else has been
                // changed yet.
                self->active = previous;
                return;
            }
            newMinimized = (w->style & WS_MINIMIZE) != 0;
            raiseLocked(*w);
            foregroundWindow() = hwnd;
            self->focus = hwnd;
            // GetLastActivePopup reads this back, after checking that the pop-up is still visible
            // and owned.
            if (w->owner)
                if (WindowObject* owner = windowLocked(w->owner))
                    owner->lastActivePopup = hwnd;
        } else {
            self->focus = nullptr;
            // The foreground window may belong to another thread by now; only this thread's own
            // claim is withdrawn.
            if (foregroundWindow() == previous)
                foregroundWindow() = nullptr;
        }
    }
    // Checked again before each send, since the previous handler may have destroyed the window.
    if (previous && IsWindow(previous))
        SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previousMinimized),
                     LPARAM(hwnd));
    // The keyboard focus goes with the activation.
    if (previousFocus && previousFocus != hwnd && IsWindow(previousFocus))
        SendMessageA(previousFocus, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd) {
        backend().activateWindow(hwnd);
        SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(how, newMinimized), LPARAM(previous));
        // A WM_ACTIVATE handler often moves the focus on to a child. SetFocus has then sent its
        // own WM_SETFOCUS, and sending one here would announce a focus the window no longer has.
        if (hwnd != previousFocus && GetFocus() == hwnd)
            SendMessageA(hwnd, WM_SETFOCUS, WPARAM(previousFocus), 0);
    }
}

// Call it without the lock, which freeWindow takes for each window. The handles are collected
// first, so the freeing does not disturb the walk.
void destroyWindowsOfDeadThread(ThreadQueue& queue) {
    std::vector<HWND> mine;
    for (auto& [h, w] : windowTable().snapshot<HWND>())
        if (w->queue.get() == &queue)
            mine.push_back(h);
    for (HWND h : mine)
        freeWindow(h);
}

} // namespace afx::platform

using namespace afx::platform;

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        !lpWndClass->lpfnWndProc || std::strlen(lpWndClass->lpszClassName) > kMaxClassName ||
        !*lpWndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(userLock());
    // Only a class of the same instance is a duplicate; another instance may register the same
    // name.
    if (findClass(lpWndClass->lpszClassName, lpWndClass->hInstance, true)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = lpWndClass->lpszClassName;
    cls->info = *lpWndClass;
    // The caller's strings need not outlive the call, so the record keeps its own copies and drops
    // the pointers.
    cls->info.lpszClassName = nullptr;
    // An integer menu name is no pointer and stays in info; a string moves to menuName. Readers
    // look at menuName first.
    if (lpWndClass->lpszMenuName && !IS_INTRESOURCE(lpWndClass->lpszMenuName)) {
        cls->menuName = lpWndClass->lpszMenuName;
        cls->info.lpszMenuName = nullptr;
    }
    auto& registry = classRegistry();
    cls->atom = registry.nextAtom++;
    // When the counter wraps to zero it starts again at the base, so 0 remains the sign of
    // failure.
    if (registry.nextAtom == 0)
        registry.nextAtom = 0xC000;
    registry.classes.push_back(cls);
    return cls->atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    std::lock_guard lock(userLock());
    auto cls = findClass(lpClassName, hInstance, true);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows still use the class's record for their cursor, name and style.
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = classRegistry().classes;
    // Removed by identity, so a class with the same name but another instance stays.
    classes.erase(std::remove(classes.begin(), classes.end(), cls), classes.end());
    return TRUE;
}

// Falls back on a class of another instance when there is no exact match. The strings handed out
// belong to the class record, so the caller must not use them after the class is unregistered.
BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(userLock());
    auto cls = findClass(lpClassName, hInstance, false);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpWndClass = cls->info;
    lpWndClass->lpszClassName = cls->name.c_str();
    if (!cls->menuName.empty())
        lpWndClass->lpszMenuName = cls->menuName.c_str();
    return TRUE;
}

// Runs the procedure directly on the calling thread. A subclass uses it with the value
// SetWindowLongPtrA returned, to pass messages on.
LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// Answers what a procedure leaves unhandled. The text messages keep the window's title here, which
// is why a control can hold its text elsewhere by handling them itself.
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd))
        return 0;
    switch (Msg) {
    // Zero would make CreateWindowExA abandon the window.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps))
            EndPaint(hWnd, &ps);
        else
            ValidateRect(hWnd, nullptr); // painted or not, the region is done with
        return 0;
    }
    case WM_ERASEBKGND:
        return defaultEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_NCHITTEST: {
        RECT r;
        // Read as signed values, as screen coordinates can be negative. The right and bottom edges
        // lie outside: a window from 10 to 110 is hit at 10 but not at 110.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        GetWindowRect(hWnd, &r);
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom ? HTCLIENT
                                                                                : HTNOWHERE;
    }
    case WM_SETCURSOR: {
        // The parent has the first say; then the window under the pointer takes its class
        // cursor over its client area.
        HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        // A parent that uses this default asks its own parent first, so the question climbs to the
        // outermost window before anyone sets a default cursor.
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // wParam names the window under the pointer. An ancestor asked on its behalf declines
        // here, and the child then goes on.
        if (reinterpret_cast<HWND>(wParam) != hWnd)
            return FALSE;
        // The hit code is signed in its low word, so it is widened from SHORT before comparing.
        if (SHORT(LOWORD(lParam)) != HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        HCURSOR cursor = nullptr;
        if (auto w = findWindow(hWnd)) {
            // The handle is copied under the lock and SetCursor is called after it.
            std::lock_guard lock(userLock());
            cursor = w->cls ? w->cls->info.hCursor : nullptr;
        }
        if (!cursor)
            return FALSE;
        SetCursor(cursor);
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        // Any nonzero answer from the parent settles it; this window activates only when the
        // parent gave none.
        if (LRESULT answer = parent ? SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0)
            return answer;
        return MA_ACTIVATE;
    }
    case WM_MOUSEWHEEL: {
        // Unhandled turns go up to the parent, which may scroll.
        HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        // Each parent without its own handling passes it on, until a top-level window ends the
        // climb with 0.
        return parent ? SendMessageA(parent, WM_MOUSEWHEEL, wParam, lParam) : 0;
    }
    case WM_SETTEXT: {
        auto w = findWindow(hWnd);
        if (!w)
            return FALSE;
        // Copied before the lock is taken; a null pointer clears the title.
        std::string title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        {
            std::lock_guard lock(userLock());
            w->title = title;
        }
        backend().setWindowTitle(hWnd, title);
        return TRUE;
    }
    case WM_GETTEXTLENGTH: {
        auto w = findWindow(hWnd);
        if (!w)
            return 0;
        std::lock_guard lock(userLock());
        // In bytes, without the terminator.
        return LRESULT(w->title.size());
    }
    case WM_GETTEXT: {
        auto w = findWindow(hWnd);
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        if (!w || !buffer || wParam == 0)
            return 0;
        std::lock_guard lock(userLock());
        // Leaves room for the terminator: with wParam 5 the title "Untitled" gives "Unti" and the
        // answer 4.
        std::size_t n = std::min<std::size_t>(w->title.size(), wParam - 1);
        std::memcpy(buffer, w->title.data(), n);
        buffer[n] = '\0';
        return LRESULT(n);
    }
    case WM_SYSCOMMAND:
        // The low four bits of wParam are the system's own and are not part of the command.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            return 0;
        }
        return 0;
    case WM_QUERYENDSESSION:
        // Zero would object to the end of the session.
        return TRUE;
    default:
        return 0;
    }
}

// Checks the arguments, enters the window in the table and its lists, tells the backend, runs the
// thread's hook, and then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE before showing it.
// From the insertion on, other threads can find the window; before it a failure only has to drop
// the record. The handlers may destroy the window, so it is checked again between the later steps.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
    auto self = currentQueue();
    auto w = std::make_shared<WindowObject>();
    {
        std::lock_guard lock(userLock());
        // A class registered by another instance will do when this instance has none of that name.
        w->cls = findClass(lpClassName, hInstance, false);
    }
    if (!w->cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (dwStyle & WS_CHILD) {
        if (!hWndParent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (!IsWindow(hWndParent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        w->parent = hWndParent;
        // For a child the menu argument carries the control id that GetDlgItem and GetDlgCtrlID
        // use.
        w->id = UINT_PTR(hMenu);
    } else {
        if (hWndParent) {
            if (!IsWindow(hWndParent)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // The owner of a top-level window is always a top-level window.
            HWND owner = hWndParent;
            // A child given as owner stands for the top-level window it lies in, found by climbing
            // its parents.
            while (GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD)
                owner = GetParent(owner);
            w->owner = owner;
        }
        if (hMenu) {
            if (!IsMenu(hMenu)) {
                SetLastError(ERROR_INVALID_MENU_HANDLE);
                return nullptr;
            }
            w->menu = hMenu;
        } else {
            // The class menu is used only when the caller gave none. It is loaded from the class's
            // instance, which may differ from hInstance.
            LPCSTR menuName =
                w->cls->menuName.empty() ? w->cls->info.lpszMenuName : w->cls->menuName.c_str();
            if (menuName)
                w->menu = LoadMenuA(w->cls->info.hInstance, menuName);
        }
    }
    w->queue = self;
    w->proc = w->cls->info.lpfnWndProc;
    w->title = lpWindowName ? lpWindowName : "";
    // The window starts hidden and in its normal state. ShowWindow sets these bits at the end, so
    // the backend, painting and activation all follow the change.
    w->style = dwStyle & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    int x = X == CW_USEDEFAULT ? 0 : X, y = Y == CW_USEDEFAULT ? 0 : Y;
    // The width alone decides on the default size: with CW_USEDEFAULT there, 640 by 480 is used
    // whatever the height says. Otherwise negative sizes become 0.
    int cx = nWidth == CW_USEDEFAULT ? 640 : std::max(0, nWidth);
    int cy = nWidth == CW_USEDEFAULT ? 480 : std::max(0, nHeight);
    w->rect = RECT{x, y, x + cx, y + cy};
    HWND hwnd;
    {
        std::lock_guard lock(userLock());
        // The queue goes in as owner tag, which lets ownWindow find the window without a lock on
        // this thread.
        hwnd = windowTable().insert<HWND>(w, w->queue.get());
        w->hwnd = hwnd;
        ++w->cls->windows;
        // In front of its siblings.
        if (isTopLevel(*w))
            topLevelOrder().pushFront(hwnd);
        else if (auto parent = windowTable().find(w->parent))
            parent->children.pushFront(hwnd);
        // Appended at the end, so the list stays oldest first. The owner may have gone since it
        // was checked.
        if (w->owner)
            if (auto owner = windowTable().find(w->owner))
                owner->owned.push_back(hwnd);
    }
    // Children have no image of their own; they draw into that of their top-level window.
    if (isTopLevel(*w))
        resizeWindowImage(hwnd, cx, cy);
    backend().createWindow(BackendWindow{hwnd, w->parent, w->cls->name, w->title, w->rect, false});

    CreateWindowHook hook;
    void* context;
    {
        std::lock_guard lock(userLock());
        // The hook serves one window. It is cleared before it is called, so windows created from
        // inside it or from the handlers below do not run it again.
        hook = self->hook;
        context = self->hookContext;
        self->hook = nullptr;
        self->hookContext = nullptr;
    }
    // Runs before the first message, so a hook that replaces the procedure sees WM_NCCREATE too.
    if (hook)
        hook(hwnd, context);

    // Hands on the caller's arguments, with style bits the record does not hold yet, but with
    // default positions and sizes already resolved.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.style = LONG(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, LPARAM(&cs))) {
        // Nothing was created as far as the window procedure knows: only WM_NCDESTROY.
        SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
        freeWindow(hwnd);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // Here the window did exist for its procedure, so it goes through the full destruction with
    // WM_DESTROY.
    if (SendMessageA(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // WM_CREATE may have destroyed the window and still answered success.
    if (!IsWindow(hwnd))
        return nullptr;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (!IsWindow(hwnd))
        return nullptr;
    // Maximized wins over minimized when both are asked for. A minimized window is activated only
    // if WS_VISIBLE was given as well.
    if (dwStyle & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (dwStyle & WS_MINIMIZE)
        ShowWindow(hwnd, (dwStyle & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
    else if (dwStyle & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    // This reference keeps the record readable to the end of the call, even after freeWindow has
    // retired the handle.
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    std::vector<HWND> owned;
    {
        std::lock_guard lock(userLock());
        // Only the owning thread may destroy a window; ownWindow relies on this for its pointers
        // to stay good without a lock.
        if (w->queue != currentQueue()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that calls DestroyWindow again for the same window gets success and starts
        // nothing twice.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
        owned = ownedWindowsLocked(*w);
    }
    // Owned windows go first, while their owner is still whole, and each takes its own owned
    // windows along.
    for (HWND h : owned)
        DestroyWindow(h);
    bool wasActive, wasVisible;
    {
        std::lock_guard lock(userLock());
        // Read only now, as the handlers run for the owned windows may have changed the activation
        // or hidden this one.
        wasActive = w->queue->active == hWnd;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        w->style &= ~DWORD(WS_VISIBLE);
    }
    // The backend has a hidden window as hidden already.
    if (wasVisible)
        backend().showWindow(hWnd, false);
    // Activation moves on before WM_DESTROY, so the window learns of losing it while it still
    // works. The window is hidden and marked as being destroyed, so it is not chosen again.
    if (wasActive)
        activateWindow(nextActivationCandidate(hWnd));
    // All of the tree hears WM_DESTROY before any handle in it is freed.
    sendDestroyTree(hWnd);
    finishDestroyTree(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    // Most often asked of a window of the calling thread, which takes no lock.
    if (ownWindow(hWnd))
        return TRUE;
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::isWindow(hWnd);
    return windowTable().contains(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    // Visible means the window and all its ancestors have WS_VISIBLE.
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hWnd);
    if (!w)
        return FALSE;
    while (w) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        // Reached the top level with every window on the way visible. A parent that is gone ends
        // the walk below with FALSE instead.
        if (!(w->style & WS_CHILD))
            return TRUE;
        w = windowTable().find(w->parent);
    }
    return FALSE;
}

// Looks at the window's own bit only; a disabled parent does not count.
BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hWnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND hWnd) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::isIconic(hWnd);
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hWnd) {
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

// True at any depth below hWndParent. A window is not its own child, and the walk ends at the top
// level, so an owned window is no child of its owner.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hWnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == hWndParent)
            return TRUE;
        w = windowTable().find(w->parent);
    }
    return FALSE;
}

// Works out the new state from the old one and the command, sends WM_SHOWWINDOW, changes the style
// bits, tells painting and the backend, and activates last. Returns whether the window was visible
// before, so FALSE does not by itself mean failure.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::showWindow(hWnd, nCmdShow);
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    bool wasVisible, wasMinimized, wasMaximized, topLevel, wasActive;
    {
        std::lock_guard lock(userLock());
        wasVisible = w->style & WS_VISIBLE;
        wasMinimized = w->style & WS_MINIMIZE;
        wasMaximized = w->style & WS_MAXIMIZE;
        topLevel = isTopLevel(*w);
        wasActive = w->queue->active == hWnd;
    }
    // Starts from the present state, so a command changes only what it names: SW_SHOW on a
    // minimized window leaves it minimized.
    bool visible = true, minimized = wasMinimized, maximized = wasMaximized;
    enum { Keep, Activate, Deactivate } activation = Keep;
    switch (nCmdShow) {
    case SW_HIDE:
        visible = false;
        activation = wasActive ? Deactivate : Keep;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        minimized = maximized = false;
        activation = Activate;
        break;
    case SW_SHOW:
        activation = Activate;
        break;
    case SW_SHOWMINIMIZED:
        minimized = true;
        maximized = false;
        activation = Activate;
        break;
    case SW_MINIMIZE:
        minimized = true;
        maximized = false;
        // Minimizing hands the activation on only when this window holds it; otherwise another
        // window's activation is left alone.
        activation = wasActive ? Deactivate : Keep;
        break;
    case SW_SHOWMINNOACTIVE:
        minimized = true;
        maximized = false;
        break;
    case SW_MAXIMIZE:
        minimized = false;
        maximized = true;
        activation = Activate;
        break;
    case SW_SHOWNOACTIVATE:
        minimized = maximized = false;
        break;
    case SW_SHOWNA:
        break;
    default:
        // An unknown command is refused before anything has been sent or changed.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A child is never active itself, so showing or hiding one leaves the activation alone.
    if (!topLevel && activation != Keep)
        activation = Keep;
    // Sent before the style changes, so the handler still sees the old state.
    if (visible && !wasVisible)
        SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
    if (!visible && wasVisible)
        SendMessageA(hWnd, WM_SHOWWINDOW, FALSE, 0);
    if (!IsWindow(hWnd))
        return wasVisible;
    {
        std::lock_guard lock(userLock());
        // The remaining bits are taken from the style as it is now, since the handler may have
        // changed some of them.
        w->style = (w->style & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) |
                   (visible ? WS_VISIBLE : 0) | (minimized ? WS_MINIMIZE : 0) |
                   (maximized ? WS_MAXIMIZE : 0);
    }
    if (visible != wasVisible) {
        windowShownForPaint(hWnd, visible);
        backend().showWindow(hWnd, visible);
    }
    if (minimized != wasMinimized) {
        backend().setMinimized(hWnd, minimized);
        RECT r;
        GetClientRect(hWnd, &r);
        SendMessageA(hWnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(r.right, r.bottom));
    }
    bool ownThread = w->queue == currentQueue();
    // activateWindow works on the calling thread's queue, so a window of another thread is shown
    // but not activated.
    if (ownThread) {
        if (activation == Activate)
            activateWindow(hWnd);
        else if (activation == Deactivate)
            activateWindow(nextActivationCandidate(hWnd));
    }
    return wasVisible ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    bool wasDisabled, wasActive;
    {
        std::lock_guard lock(userLock());
        wasDisabled = w->style & WS_DISABLED;
        if (bEnable)
            w->style &= ~DWORD(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
        wasActive = w->queue->active == hWnd;
    }
    // Already in the wanted state, so nothing is sent: enabling an enabled window compares false
    // with false and returns FALSE.
    if (wasDisabled == !bEnable)
        return wasDisabled ? TRUE : FALSE;
    // Disabling the thread's active window leaves the thread without a keyboard focus.
    if (!bEnable && wasActive && w->queue == currentQueue()) {
        std::lock_guard lock(userLock());
        w->queue->focus = nullptr;
    }
    // Sent after the bit has changed, so IsWindowEnabled agrees with the message.
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Changes the order and the rectangle under one lock, then passes on the difference: backend and
// image first, painting next, then WM_MOVE and WM_SIZE, and showing or activation last. A step
// whose flag or difference is absent is skipped.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    bool sized = false, moved = false, topLevel = false, classRedraw = false;
    RECT before{}, after{};
    {
        std::lock_guard lock(userLock());
        // A window cannot stand behind itself, so that request leaves the order as it is.
        if (!(uFlags & SWP_NOZORDER) && hWndInsertAfter != hWnd) {
            bool placed = true;
            withSiblingsLocked(*w, [&](auto& siblings) {
                // There is no separate topmost layer: both topmost values simply put the window in
                // front.
                if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST ||
                    hWndInsertAfter == HWND_NOTOPMOST)
                    siblings.pushFront(hWnd);
                else if (hWndInsertAfter == HWND_BOTTOM)
                    siblings.pushBack(hWnd);
                else
                    placed = siblings.insertAfter(hWndInsertAfter, hWnd);
            });
            // Left before the rectangle is touched, so a failed call changes nothing.
            if (!placed) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
        }
        RECT r = w->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            LONG width = r.right - r.left, height = r.bottom - r.top;
            // Moves with the size kept: a window at (10,10)-(110,60) put at 50,50 becomes
            // (50,50)-(150,100).
            r = RECT{X, Y, X + width, Y + height};
        }
        if (!(uFlags & SWP_NOSIZE)) {
            // Measured from the corner just set, so moving and sizing in one call combine.
            r.right = r.left + std::max(0, cx);
            r.bottom = r.top + std::max(0, cy);
        }
        // True for any change of width, narrower as well; taller works the same way for the
        // height.
        bool wider = (r.right - r.left) != (w->rect.right - w->rect.left);
        bool taller = (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        sized = wider || taller;
        moved = r.left != w->rect.left || r.top != w->rect.top;
        UINT classStyle = w->cls ? w->cls->info.style : 0;
        classRedraw = (wider && (classStyle & CS_HREDRAW)) || (taller && (classStyle & CS_VREDRAW));
        topLevel = isTopLevel(*w);
        before = w->rect;
        after = w->rect = r;
    }
    if ((sized || moved) && topLevel)
        backend().moveWindow(hWnd, after);
    if (!(uFlags & SWP_NOZORDER) && (hWndInsertAfter == HWND_TOP))
        backend().raiseWindow(hWnd);
    // Done before the window is marked for painting, so the drawing finds an image of the new
    // size.
    if (sized && topLevel)
        resizeWindowImage(hWnd, after.right - after.left, after.bottom - after.top);
    // Moving a top-level window moves its image with it, so nothing needs drawing. A child that
    // moves changes what its top-level window's image shows.
    if ((sized || (moved && !topLevel)) && !(uFlags & SWP_NOREDRAW))
        windowMovedForPaint(hWnd, before, after, classRedraw);
    if (moved)
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (sized && IsWindow(hWnd)) {
        // Read afresh, as the WM_MOVE handler may have sized the window again.
        RECT r;
        GetClientRect(hWnd, &r);
        SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    if (!IsWindow(hWnd))
        return TRUE;
    // Showing wins if both flags are set. With neither, a visible top-level window of this thread
    // is activated unless SWP_NOACTIVATE is given.
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    else if (!(uFlags & SWP_NOACTIVATE) && IsWindowVisible(hWnd) &&
             !(GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) && w->queue == currentQueue())
        activateWindow(hWnd);
    return TRUE;
}

// The null for hWndInsertAfter equals HWND_TOP; SWP_NOZORDER is what keeps a move from raising the
// window.
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    auto w = findWindow(hWnd);
    if (!w || !lpRect)
        return FALSE;
    std::lock_guard lock(userLock());
    // Children are kept relative to their parent; the screen rectangle adds the ancestors.
    RECT r = w->rect;
    auto p = w;
    // Only the parents' left and top are added: a child at 5,5 in a window at 100,50 lies at
    // 105,55. The stored rectangle is the client area, so no frame is included.
    while (p->style & WS_CHILD) {
        p = windowTable().find(p->parent);
        if (!p)
            break;
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    *lpRect = r;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    auto w = findWindow(hWnd);
    if (!w || !lpRect)
        return FALSE;
    std::lock_guard lock(userLock());
    int cx, cy;
    // The origin is 0,0 whatever the window's place, so right and bottom are the width and height.
    clientSize(w->rect, cx, cy);
    *lpRect = RECT{0, 0, cx, cy};
    return TRUE;
}

BOOL WINAPI ShowOwnedPopups(HWND hWnd, BOOL fShow) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Walks a copy taken under the lock, since ShowWindow sends messages. SW_SHOWNA leaves the
    // activation where it is.
    for (HWND owned : ownedWindows(hWnd))
        ShowWindow(owned, fShow ? SW_SHOWNA : SW_HIDE);
    return TRUE;
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::bringToTop(hWnd);
    // Without SWP_NOACTIVATE this also activates a visible top-level window of the calling thread.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// For a window of another thread, TRUE means only that the request was queued; the activation
// happens when that thread reaches it.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::setForeground(hWnd);
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    if (w->queue == currentQueue()) {
        activateWindow(hWnd);
        return TRUE;
    }
    // Another thread's window is activated by that thread, as its own input would do it.
    return postAction(hWnd, [hWnd] { activateWindow(hWnd); }) ? TRUE : FALSE;
}

HWND WINAPI GetForegroundWindow() {
    std::lock_guard lock(userLock());
    return foregroundWindow();
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    auto self = currentQueue();
    HWND previous;
    {
        std::lock_guard lock(userLock());
        previous = self->active;
        auto w = windowTable().find(hWnd);
        // Null is allowed and deactivates; only a handle that names no window is an error.
        if (hWnd && !w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w && w->queue != self) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return nullptr;
        }
        if (w && (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    activateWindow(hWnd);
    return previous;
}

HWND WINAPI GetActiveWindow() {
    auto self = currentQueue();
    std::lock_guard lock(userLock());
    return self->active;
}

// Returns the window that had the focus when the call began, even if activation moves it in
// between. With the focus on an edit in A and a request for an edit in B, B is activated and takes
// the focus first, then passes it to its edit, and the answer is the edit in A.
HWND WINAPI SetFocus(HWND hWnd) {
    auto self = currentQueue();
    HWND previous, root = nullptr;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(hWnd);
        // Null takes the focus away from every window; a window of another thread is refused like
        // an invalid handle.
        if (hWnd && (!w || w->queue != self)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = self->focus;
        if (previous == hWnd)
            return previous;
        if (w) {
            POINT origin;
            root = topLevelOfLocked(*w, origin);
            // From here on a null root means that no activation is needed.
            if (root == self->active)
                root = nullptr;
        }
    }
    // The focus lives in the active window: a window elsewhere activates its top level first.
    if (root)
        activateWindow(root);
    HWND losing;
    {
        std::lock_guard lock(userLock());
        // Read again, since activation gave the focus to the top-level window and its handlers may
        // have moved it further. This window, not previous, is the one to be told.
        losing = self->focus;
        // The handlers may have set this focus already, or destroyed the window.
        if (losing == hWnd || (hWnd && !windowTable().contains(hWnd)))
            return previous;
        self->focus = hWnd;
    }
    if (losing && IsWindow(losing))
        SendMessageA(losing, WM_KILLFOCUS, WPARAM(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; the message goes out only if it
    // is still here.
    if (hWnd && GetFocus() == hWnd)
        SendMessageA(hWnd, WM_SETFOCUS, WPARAM(losing), 0);
    return previous;
}

HWND WINAPI GetFocus() {
    auto self = currentQueue();
    std::lock_guard lock(userLock());
    return self->focus;
}

HWND WINAPI GetLastActivePopup(HWND hWnd) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::lastActivePopup(hWnd);
    auto w = findWindow(hWnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    auto popup = windowTable().find(w->lastActivePopup);
    // The remembered pop-up counts only while it is visible and still owned by this window;
    // otherwise the window names itself.
    if (popup && (popup->style & WS_VISIBLE) && popup->owner == hWnd)
        return popup->hwnd;
    return hWnd;
}

HWND WINAPI GetParent(HWND hWnd) {
    auto w = findWindow(hWnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    // A top-level window answers with its owner, so the result is not always a parent.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    auto w = findWindow(hWnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    if (uCmd == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // Checked before the switch below, whose default case then stands for GW_ENABLEDPOPUP alone.
    if (uCmd > GW_ENABLEDPOPUP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND found = nullptr;
    // A child whose parent is gone has no sibling list, so found stays null.
    withSiblingsLocked(*w, [&](const auto& siblings) {
        if (siblings.empty())
            return;
        switch (uCmd) {
        case GW_HWNDFIRST:
            found = siblings.front();
            break;
        case GW_HWNDLAST:
            found = siblings.back();
            break;
        case GW_HWNDNEXT:
            found = siblings.next(hWnd);
            break;
        case GW_HWNDPREV:
            found = siblings.previous(hWnd);
            break;
        default: // GW_ENABLEDPOPUP
            // The foremost visible and enabled window owned by hWnd; null when there is none.
            for (HWND h : siblings)
                if (auto o = windowTable().find(h);
                    o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) {
                    found = h;
                    break;
                }
            break;
        }
    });
    return found;
}

// No window stands for the desktop. The null fits FindWindowExA, where a null parent means the
// top-level windows.
HWND WINAPI GetDesktopWindow() {
    return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    auto w = findWindow(hWnd);
    if (!w)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    // Fixed when the window was created, so it is read without the lock.
    return w->queue->threadId;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

// searchedAll becomes true only when the search ran to its end without a match. That separates
// "not here" from a bad parent or starting window, after which other processes' windows must not
// be searched.
static HWND findOwnWindow(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow,
                          bool& searchedAll);

HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass,
                          LPCSTR lpszWindow) {
    // Top-level windows of other processes come after all of this process's own.
    if (!hWndParent && ForeignWindows::isForeignHandle(hWndChildAfter))
        return ForeignWindows::findAfter(hWndChildAfter, lpszClass, lpszWindow);
    bool searchedAll = false;
    HWND found = findOwnWindow(hWndParent, hWndChildAfter, lpszClass, lpszWindow, searchedAll);
    if (!found && searchedAll && !hWndParent)
        found = ForeignWindows::findAfter(nullptr, lpszClass, lpszWindow);
    return found;
}

static HWND findOwnWindow(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow,
                          bool& searchedAll) {
    std::lock_guard lock(userLock());
    // Copied to a vector so that one loop serves both the children of a window and the top-level
    // windows.
    std::vector<HWND> candidates;
    if (hWndParent) {
        auto parent = windowTable().find(hWndParent);
        if (!parent) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        candidates = parent->children;
    } else {
        candidates = topLevelOrder();
    }
    auto it = candidates.begin();
    if (hWndChildAfter) {
        // The starting window itself is skipped. One that is not in the list ends the search with
        // null instead of starting over from the front.
        it = std::find(candidates.begin(), candidates.end(), hWndChildAfter);
        if (it == candidates.end())
            return nullptr;
        ++it;
    }
    for (; it != candidates.end(); ++it) {
        auto w = windowTable().find(*it);
        // A window on its way out is not offered to callers.
        if (!w || w->destroying)
            continue;
        // A null class or title matches everything. The class also matches by atom and without
        // regard to case, while the title must be equal to the letter.
        if (lpszClass && !classNameMatches(*w->cls, lpszClass))
            continue;
        if (lpszWindow && w->title != lpszWindow)
            continue;
        return *it;
    }
    searchedAll = true;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window's procedure, so a control can take the text itself.
    return SendMessageA(hWnd, WM_SETTEXT, 0, LPARAM(lpString)) ? TRUE : FALSE;
}

// A window of this process is asked (WM_GETTEXT, WM_GETTEXTLENGTH), so a control that keeps its
// text elsewhere answers with what it shows; a window of another process is read from its record.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::getText(hWnd, lpString, nMaxCount);
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Emptied first, so a procedure that writes nothing leaves an empty string.
    lpString[0] = '\0';
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto n = SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString));
    // With nMaxCount 8 an answer of 20 becomes 7 and a negative one 0, so the terminator below
    // stays inside the buffer.
    n = std::clamp<LRESULT>(n, 0, nMaxCount - 1); // whatever the procedure answered
    lpString[n] = '\0';
    return int(n);
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::textLength(hWnd);
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    if (ForeignWindows::isForeignHandle(hWnd))
        return ForeignWindows::getClassName(hWnd, lpClassName, nMaxCount);
    auto w = findWindow(hWnd);
    if (!w || !lpClassName || nMaxCount <= 0)
        return 0;
    // The name as registered, cut to leave room for the terminator: a buffer of 4 gets "But" from
    // "Button".
    std::size_t n = std::min<std::size_t>(w->cls->name.size(), std::size_t(nMaxCount) - 1);
    std::memcpy(lpClassName, w->cls->name.data(), n);
    lpClassName[n] = '\0';
    return int(n);
}

// A result of 0 may be the value itself or a failure; an unknown index sets the last error.
LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    auto w = findWindow(hWnd);
    if (!w)
        return 0;
    std::lock_guard lock(userLock());
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return LONG_PTR(w->id);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE:
        return LONG_PTR(w->style);
    case GWL_EXSTYLE:
        return LONG_PTR(w->exStyle);
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    auto w = findWindow(hWnd);
    if (!w)
        return 0;
    std::lock_guard lock(userLock());
    LONG_PTR previous;
    // Cleared so that a caller can tell a previous value of 0 from a failure.
    SetLastError(0);
    switch (nIndex) {
    case GWLP_WNDPROC:
        if (!dwNewLong) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Exchanged in one atomic step, because sends read the procedure without the lock. The old
        // one is returned so that a subclass can call it.
        previous =
            reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(dwNewLong)));
        return previous;
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = dwNewLong;
        return previous;
    case GWLP_ID:
        previous = LONG_PTR(w->id);
        w->id = UINT_PTR(dwNewLong);
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        return previous;
    case GWL_STYLE:
        // Visibility, minimized and maximized state change through ShowWindow only, so the
        // state the backend mirrors never drifts from the style bits.
        previous = LONG_PTR(w->style);
        w->style = (DWORD(dwNewLong) & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) |
                   (w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE));
        return previous;
    case GWL_EXSTYLE:
        previous = LONG_PTR(w->exStyle);
        w->exStyle = DWORD(dwNewLong);
        return previous;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Cuts the value to a LONG; where pointers are wider, the procedure and user data need the Ptr
// form.
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    return LONG(GetWindowLongPtrA(hWnd, nIndex));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    return LONG(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    auto w = findWindow(hWnd);
    if (!w)
        return 0;
    std::lock_guard lock(userLock());
    // The id means something only for a child; a top-level window gives 0.
    return (w->style & WS_CHILD) ? int(w->id) : 0;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    auto w = findWindow(hDlg);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    // Looks at direct children only, front to back, so the foremost wins when two share an id.
    for (HWND h : w->children)
        if (auto c = windowTable().find(h); c && int(c->id) == nIDDlgItem)
            return h;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

namespace afx::platform {
// Arms the hook for the next window the calling thread creates; CreateWindowExA clears it when it
// takes it. Setting it again replaces the earlier one, and a null hook disarms it and drops the
// context.
void setCreateWindowHook(CreateWindowHook hook, void* context) {
    auto self = currentQueue();
    std::lock_guard lock(userLock());
    self->hook = hook;
    self->hookContext = hook ? context : nullptr;
}
} // namespace afx::platform
