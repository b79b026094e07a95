/*
 * Turns injected pointer events into mouse messages and keeps the pointer state they share:
 * cursor, capture, last press and double-click time. injectMouse picks the target under the user
 * lock and posts an entry to the queue of the target's thread. That thread later runs cookMouse,
 * which does the hit test, cursor and activation exchanges and may redirect, convert or drop the
 * message. Window procedures are called with the lock released, so handles are checked again after
 * they return. Coordinate conversion, capture and hit-testing calls use the same state and
 * helpers.
 */
#include "platform/user/Mouse.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/Accelerator.h"
#include "platform/user/DrawIcon.h"
#include "platform/user/Input.h"
#include "platform/user/Keyboard.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/UserState.h"

#include <algorithm>
#include <cstdlib>

using namespace afx::platform;

namespace {

constexpr UINT kDefaultDoubleClickTime = 500;
constexpr int kDoubleClickWidth = 4, kDoubleClickHeight = 4;

// The press that the next one is compared with to detect a double click. A null hwnd matches no
// target, so a cleared record makes the next press a single one.
struct LastPress {
    HWND hwnd = nullptr;
    UINT button = 0; // the button's WM_xBUTTONDOWN
    DWORD time = 0;
    POINT pt{};
};

// The pointer as input left it. Guarded by the user lock.
struct MouseState {
    POINT cursor{};
    // Kept as a handle, not a pointer, so users look it up in the window table before relying on
    // it.
    HWND capture = nullptr;
    LastPress lastPress;
    UINT doubleClickTime = kDefaultDoubleClickTime;
    int screenWidth = 1920, screenHeight = 1080;
};

MouseState& mouse() {
    // Allocated once and not freed, so it outlives static destruction. Callers take the user lock
    // before touching it.
    static auto* m = new MouseState;
    return *m;
}

// Under the lock: the screen position of the window's client origin.
POINT screenOriginLocked(const WindowObject& w) {
    // A child's rect is relative to its parent, a top-level window's to the screen, so the offsets
    // add up until a window without WS_CHILD. A child at (10,20) in a top-level window at (100,50)
    // gives (110,70).
    POINT origin{w.rect.left, w.rect.top};
    const WindowObject* at = &w;
    // Keeps the current ancestor alive while the raw pointer refers to it.
    std::shared_ptr<WindowObject> hold;
    // The depth limit ends the walk even if the parent links form a loop.
    for (int depth = 0; depth < 256 && (at->style & WS_CHILD); ++depth) {
        hold = windowTable().find(at->parent);
        if (!hold)
            break;
        origin.x += hold->rect.left;
        origin.y += hold->rect.top;
        at = hold.get();
    }
    return origin;
}

bool inRect(const RECT& r, POINT p) {
    // The right and bottom edges are outside: a rect from 0 to 10 holds 9 but not 10, and an empty
    // rect holds nothing. Adjacent windows therefore never both claim a pixel.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Windows being destroyed are refused whatever the flags; with no skip flags, hidden and disabled
// ones pass.
bool usable(const WindowObject& w, UINT skip) {
    if (w.destroying)
        return false;
    if ((skip & CWP_SKIPINVISIBLE) && !(w.style & WS_VISIBLE))
        return false;
    return !((skip & CWP_SKIPDISABLED) && (w.style & WS_DISABLED));
}

// Under the lock: the front-most child of w at a point of w's client area that passes skip.
std::shared_ptr<WindowObject> childAtLocked(const WindowObject& w, POINT client, UINT skip) {
    // The list runs front to back, so the first match is the one on top. Handles that no longer
    // resolve are passed over.
    for (HWND h : w.children)
        if (auto child = windowTable().find(h);
            child && usable(*child, skip) && inRect(child->rect, client))
            return child;
    return nullptr;
}

// Under the lock: the deepest visible, enabled descendant of w at a screen point (w itself when
// none is there). Disabled children let the input through to their parent.
HWND deepestAtLocked(std::shared_ptr<WindowObject> w, POINT screen) {
    for (int depth = 0; depth < 256; ++depth) {
        // The origin is worked out afresh for each level, because child rects are relative to the
        // window now being searched.
        POINT origin = screenOriginLocked(*w);
        auto child = childAtLocked(*w, POINT{screen.x - origin.x, screen.y - origin.y},
                                   CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
        if (!child)
            break;
        w = child;
    }
    return w->hwnd;
}

// Under the lock: where a mouse message goes when `hwnd`, a child window, answers HTTRANSPARENT
// to the hit test: the deepest window at the point among the siblings behind it, or else its
// parent. Null when there is none of the same thread (the message is then not delivered).
HWND beneathTransparentLocked(HWND hwnd, POINT screen) {
    auto w = windowTable().find(hwnd);
    if (!w || !(w->style & WS_CHILD))
        return nullptr;
    auto parent = windowTable().find(w->parent);
    // Windows of one thread share a queue, so comparing queues tells whether the threads match.
    if (!parent || parent->queue != w->queue)
        return nullptr;
    POINT origin = screenOriginLocked(*parent);
    POINT client{screen.x - origin.x, screen.y - origin.y};
    // Siblings listed before hwnd lie in front of it and were already passed over by routing, so
    // the search begins after it.
    bool behind = false;
    for (HWND h : parent->children) {
        if (h == hwnd) {
            behind = true;
            continue;
        }
        if (!behind)
            continue;
        auto sibling = windowTable().find(h);
        // The first usable sibling under the point decides. If it belongs to another thread the
        // result is null; siblings further back are not tried.
        if (sibling && usable(*sibling, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED) &&
            inRect(sibling->rect, client))
            return sibling->queue == w->queue ? deepestAtLocked(sibling, screen) : nullptr;
    }
    return parent->hwnd;
}

// Under the lock: the top-level window at a screen point, front to back; disabled ones too
// unless asked, since a disabled window still covers what is behind it.
std::shared_ptr<WindowObject> topLevelAtLocked(POINT screen, bool skipDisabled) {
    for (HWND h : topLevelOrder()) {
        auto w = windowTable().find(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || w->destroying)
            continue;
        // The first window containing the point ends the search, so a disabled one yields null
        // when skipped, not the window behind it.
        if (inRect(w->rect, screen))
            return skipDisabled && (w->style & WS_DISABLED) ? nullptr : w;
    }
    return nullptr;
}

// A double-click message replaces the second press, so it counts as a press for the cursor and
// activation steps.
bool isButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
           m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

UINT buttonVirtualKey(input::Button b) {
    switch (b) {
    case input::Button::Right:
        return VK_RBUTTON;
    case input::Button::Middle:
        return VK_MBUTTON;
    default:
        return VK_LBUTTON;
    }
}

UINT buttonDownMessage(input::Button b) {
    switch (b) {
    case input::Button::Right:
        return WM_RBUTTONDOWN;
    case input::Button::Middle:
        return WM_MBUTTONDOWN;
    default:
        return WM_LBUTTONDOWN;
    }
}

// Reads the key state as input left it. injectMouse updates the button first, so a press carries
// its own MK_ flag and a release no longer does.
WPARAM keyFlagsLocked() {
    WPARAM flags = 0;
    if (asyncKeyDownLocked(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (asyncKeyDownLocked(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (asyncKeyDownLocked(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (asyncKeyDownLocked(VK_SHIFT))
        flags |= MK_SHIFT;
    if (asyncKeyDownLocked(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

HWND rootOf(HWND hwnd) {
    std::lock_guard lock(userLock());
    auto w = windowTable().find(hwnd);
    // Climbs to the first window without WS_CHILD; a missing ancestor gives null, which cookMouse
    // treats as a reason to drop the message.
    for (int depth = 0; w && (w->style & WS_CHILD) && depth < 256; ++depth)
        w = windowTable().find(w->parent);
    return w ? w->hwnd : nullptr;
}

// Run by the owning thread when it reaches the input: the messages the system sends before a
// mouse message, and the message itself in the form the hit-test asks for.
bool cookMouse(MSG& m, bool captured) {
    // The window may have gone between queuing and retrieval. A false result drops the message.
    if (!IsWindow(m.hwnd))
        return false;
    // Wheel messages go to the focus window and captured ones to the capture window, so neither is
    // hit-tested, redirected or allowed to activate anything.
    if (m.message == WM_MOUSEWHEEL || captured)
        return true;
    LRESULT hit = SendMessageA(m.hwnd, WM_NCHITTEST, 0, MAKELPARAM(m.pt.x, m.pt.y));
    // A window that is transparent to the mouse (a group box, a static without SS_NOTIFY)
    // passes it on to what is behind it, as long as that belongs to the same thread.
    for (int hops = 0; hit == HTTRANSPARENT && IsWindow(m.hwnd) && hops < 256; ++hops) {
        HWND next;
        POINT origin{};
        {
            // The lock covers only the lookup and is released before the next hit test, whose
            // window procedure may call back into functions that take it.
            std::lock_guard lock(userLock());
            next = beneathTransparentLocked(m.hwnd, m.pt);
            if (auto n = windowTable().find(next))
                origin = screenOriginLocked(*n);
        }
        if (!next)
            return false;
        // The message now belongs to another window, so its client point is rebuilt: screen
        // (130,90) with an origin of (100,50) becomes (30,40).
        m.hwnd = next;
        if (m.message != WM_MOUSEWHEEL)
            m.lParam = MAKELPARAM(m.pt.x - origin.x, m.pt.y - origin.y);
        hit = SendMessageA(m.hwnd, WM_NCHITTEST, 0, MAKELPARAM(m.pt.x, m.pt.y));
    }
    // A hit-test handler can destroy the window, so the handle is checked again.
    if (!IsWindow(m.hwnd))
        return false;
    bool down = isButtonDown(m.message);
    // The low word carries the hit code and the high word the mouse message that caused it.
    // Releases do not ask for a cursor.
    if (m.message == WM_MOUSEMOVE || down)
        SendMessageA(m.hwnd, WM_SETCURSOR, WPARAM(m.hwnd), MAKELPARAM(WORD(hit), m.message));
    // Routing lets a disabled top-level window be the target so that it covers what is behind it;
    // the input is then dropped here.
    HWND top = rootOf(m.hwnd);
    if (!IsWindow(m.hwnd) || !top || !IsWindowEnabled(top))
        return false; // a disabled window takes no mouse input
    // Only a press into a window whose root is not yet active asks about activation.
    if (down && top != GetActiveWindow()) {
        LRESULT how =
            SendMessageA(m.hwnd, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(WORD(hit), m.message));
        if ((how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && IsWindow(top))
            activateWindow(top, WA_CLICKACTIVE);
        // The two "eat" answers drop the press. MA_ACTIVATEANDEAT has already activated the window
        // above, MA_NOACTIVATEANDEAT leaves activation as it was.
        if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
            return false;
    }
    // Client and non-client mouse messages are numbered in the same order, so one offset converts
    // them: WM_LBUTTONDOWN, one above WM_MOUSEMOVE, becomes WM_NCLBUTTONDOWN, one above
    // WM_NCMOUSEMOVE.
    if (hit != HTCLIENT) {
        // Outside the client area as the window sees it: the non-client form of the message.
        m.message = m.message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        // Non-client messages carry the hit code in place of the key flags, and a screen point in
        // place of a client point.
        m.wParam = WPARAM(hit);
        m.lParam = MAKELPARAM(m.pt.x, m.pt.y);
    }
    // The cursor and activation handlers may have destroyed the window.
    return IsWindow(m.hwnd);
}

enum class MouseKind { Move, Down, Up, Wheel };

// One mouse event at a screen point, or at a client point of `within`. Routed now, under the
// lock, so that events keep their order; cooked by the target's thread.
BOOL injectMouse(MouseKind kind, input::Button button, POINT at, HWND within, int delta,
                 unsigned modifiers) {
    // Filled under the lock but declared outside it, so that posting happens after the lock is
    // released.
    std::shared_ptr<ThreadQueue> queue;
    std::vector<QueueEntry> entries;
    {
        std::lock_guard lock(userLock());
        auto& ms = mouse();
        POINT screen = at;
        std::shared_ptr<WindowObject> base;
        if (within) {
            base = windowTable().find(within);
            // An unknown window fails before the cursor or a button state has changed.
            if (!base) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            POINT origin = screenOriginLocked(*base);
            screen = POINT{at.x + origin.x, at.y + origin.y};
        }
        // The cursor and the button state are updated before a target is sought, so they change
        // even when the event reaches no window.
        ms.cursor = screen;
        UINT vk = buttonVirtualKey(button);
        if (kind == MouseKind::Down)
            setAsyncKeyLocked(vk, true);
        else if (kind == MouseKind::Up)
            setAsyncKeyLocked(vk, false);

        auto captureWindow = windowTable().find(ms.capture);
        // A capture window that is being destroyed no longer attracts input; routing falls back to
        // the point.
        bool captured = captureWindow && !captureWindow->destroying;
        HWND target = nullptr;
        if (captured) {
            target = ms.capture;
        } else if (base) {
            // The search starts at the given window, so other windows that cover it on the screen
            // do not matter.
            target = deepestAtLocked(base, screen);
        } else if (auto top = topLevelAtLocked(screen, false)) {
            target = deepestAtLocked(top, screen);
        }
        if (kind == MouseKind::Wheel) {
            // The wheel turns what has the keyboard focus.
            auto under = windowTable().find(target);
            // With no window under the pointer, the foreground window's thread supplies the focus.
            if (!under) {
                auto fg = windowTable().find(foregroundWindow());
                under = fg;
            }
            // Focus is kept per queue. A handle that is no longer in the table is discarded, and
            // the event then ends without a message.
            target = under ? under->queue->focus : nullptr;
            if (!windowTable().contains(target))
                target = nullptr;
        }
        auto w = windowTable().find(target);
        if (!w)
            return TRUE; // over no window of the process: nobody hears of it

        MSG msg{};
        msg.hwnd = target;
        msg.time = GetTickCount();
        msg.pt = screen;
        POINT origin = screenOriginLocked(*w);
        switch (kind) {
        case MouseKind::Move:
            msg.message = WM_MOUSEMOVE;
            break;
        case MouseKind::Down: {
            msg.message = buttonDownMessage(button);
            auto& last = ms.lastPress;
            // The press must repeat the same button on the same window, in time and within half
            // the allowed size: after a press at x 100, 102 still counts and 103 does not. The
            // unsigned time difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms.
            bool dbl = w->cls && (w->cls->info.style & CS_DBLCLKS) && last.hwnd == target &&
                       last.button == msg.message && msg.time - last.time <= ms.doubleClickTime &&
                       std::abs(screen.x - last.pt.x) <= kDoubleClickWidth / 2 &&
                       std::abs(screen.y - last.pt.y) <= kDoubleClickHeight / 2;
            if (dbl) {
                // Each button's double-click message lies the same distance above its press
                // message, so the left button's difference serves them all.
                msg.message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                last = LastPress{}; // a third press starts over
            } else {
                // A press that completes no double click becomes the first half of a possible one.
                last = LastPress{target, msg.message, msg.time, screen};
            }
            break;
        }
        case MouseKind::Up:
            msg.message = buttonDownMessage(button) + (WM_LBUTTONUP - WM_LBUTTONDOWN);
            break;
        case MouseKind::Wheel:
            msg.message = WM_MOUSEWHEEL;
            break;
        }
        HWND keys = keyboardWindowLocked(*w);
        // Modifier presses are queued before the mouse message and their releases after it, so the
        // thread meets them in that order.
        if (modifiers)
            entries = modifierEntriesLocked(keys, modifiers, false);
        // Must come after the button update and the modifier presses, and before the releases are
        // made below.
        WPARAM flags = keyFlagsLocked();
        if (kind == MouseKind::Wheel) {
            // The delta sits in the high word as a signed 16-bit value: -120 becomes 0xFF88. The
            // point stays in screen coordinates, unlike the other mouse messages here.
            msg.wParam = MAKEWPARAM(flags, WORD(short(delta)));
            msg.lParam = MAKELPARAM(screen.x, screen.y);
        } else {
            msg.wParam = flags;
            // Under capture the point can lie outside the window, so each word holds a signed
            // value: -5 is stored as 0xFFFB.
            msg.lParam = MAKELPARAM(screen.x - origin.x, screen.y - origin.y);
        }
        QueueEntry entry;
        entry.msg = msg;
        // Whether the event was captured is fixed at routing; a capture set or released before
        // retrieval does not change how it is cooked.
        entry.cook = [captured](MSG& m) { return cookMouse(m, captured); };
        // Only moves are marked as mergeable; presses, releases and wheel turns keep their own
        // entries.
        entry.coalesces = kind == MouseKind::Move;
        entries.push_back(std::move(entry));
        if (modifiers) {
            auto ups = modifierEntriesLocked(keys, modifiers, true);
            for (auto& e : ups)
                entries.push_back(std::move(e));
        }
        queue = w->queue;
    }
    return postEntries(queue, std::move(entries)) ? TRUE : FALSE;
}

// Two rounds give down, up, down, up. The second press becomes a double click in injectMouse if
// the window's class asks for it, and the first failure stops the sequence.
BOOL clickAt(POINT at, HWND within, input::Button button, unsigned modifiers, int times) {
    for (int i = 0; i < times; ++i)
        if (!injectMouse(MouseKind::Down, button, at, within, 0, modifiers) ||
            !injectMouse(MouseKind::Up, button, at, within, 0, modifiers))
            return FALSE;
    return TRUE;
}

} // namespace

namespace afx::platform {

// Takes no lock itself, so the caller must hold the user lock. The capture ends here without a
// WM_CAPTURECHANGED.
void windowDestroyedForInput(HWND hwnd) {
    auto& ms = mouse();
    if (ms.capture == hwnd)
        ms.capture = nullptr;
    if (ms.lastPress.hwnd == hwnd)
        ms.lastPress = LastPress{};
}

namespace input {

BOOL mouseMove(POINT screen, unsigned modifiers) {
    // The button is only a filler: moves and wheel turns do not change any button state.
    return injectMouse(MouseKind::Move, Button::Left, screen, nullptr, 0, modifiers);
}
BOOL mouseDown(POINT screen, Button button, unsigned modifiers) {
    return injectMouse(MouseKind::Down, button, screen, nullptr, 0, modifiers);
}
BOOL mouseUp(POINT screen, Button button, unsigned modifiers) {
    return injectMouse(MouseKind::Up, button, screen, nullptr, 0, modifiers);
}
BOOL click(POINT screen, Button button, unsigned modifiers) {
    return clickAt(screen, nullptr, button, modifiers, 1);
}
BOOL doubleClick(POINT screen, Button button, unsigned modifiers) {
    return clickAt(screen, nullptr, button, modifiers, 2);
}
BOOL wheel(POINT screen, int delta, unsigned modifiers) {
    return injectMouse(MouseKind::Wheel, Button::Left, screen, nullptr, delta, modifiers);
}

// In the window forms the point is relative to the given window, yet the message may go to a
// descendant under it or to the capture window. A null window makes it a screen point.
BOOL mouseMove(HWND window, POINT client, unsigned modifiers) {
    return injectMouse(MouseKind::Move, Button::Left, client, window, 0, modifiers);
}
BOOL mouseDown(HWND window, POINT client, Button button, unsigned modifiers) {
    return injectMouse(MouseKind::Down, button, client, window, 0, modifiers);
}
BOOL mouseUp(HWND window, POINT client, Button button, unsigned modifiers) {
    return injectMouse(MouseKind::Up, button, client, window, 0, modifiers);
}
BOOL click(HWND window, POINT client, Button button, unsigned modifiers) {
    return clickAt(client, window, button, modifiers, 1);
}
BOOL doubleClick(HWND window, POINT client, Button button, unsigned modifiers) {
    return clickAt(client, window, button, modifiers, 2);
}
BOOL wheel(HWND window, POINT client, int delta, unsigned modifiers) {
    return injectMouse(MouseKind::Wheel, Button::Left, client, window, delta, modifiers);
}

void screenSize(int width, int height) {
    std::lock_guard lock(userLock());
    // At least one pixel, so the "size - 1" scaling in mouse_event does not go negative.
    mouse().screenWidth = std::max(1, width);
    mouse().screenHeight = std::max(1, height);
}

} // namespace input
} // namespace afx::platform

HWND WINAPI SetCapture(HWND hWnd) {
    HWND previous;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(hWnd);
        if (!w || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A thread can capture the mouse only for its own windows.
        if (w->queue != currentQueue()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        previous = mouse().capture;
        mouse().capture = hWnd;
    }
    // Sent after the lock is released, since the handler may call back into these functions.
    // Setting the same window again sends nothing.
    if (previous && previous != hWnd && IsWindow(previous))
        SendMessageA(previous, WM_CAPTURECHANGED, 0, LPARAM(hWnd));
    return previous;
}

BOOL WINAPI ReleaseCapture() {
    HWND previous = nullptr;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(mouse().capture);
        // A capture held by another thread's window is left alone, and the call still returns
        // TRUE.
        if (w && w->queue == currentQueue()) {
            previous = mouse().capture;
            mouse().capture = nullptr;
        }
    }
    if (previous)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() {
    std::lock_guard lock(userLock());
    auto w = windowTable().find(mouse().capture);
    // Another thread's capture is reported as null.
    return w && w->queue == currentQueue() ? w->hwnd : nullptr;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(userLock());
    *lpPoint = mouse().cursor;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
    // Goes through injection, so the cursor moves and the window that receives the input also gets
    // a WM_MOUSEMOVE.
    return input::mouseMove(POINT{X, Y});
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    auto w = findWindow(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    std::lock_guard lock(userLock());
    POINT origin = screenOriginLocked(*w);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    auto w = findWindow(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    std::lock_guard lock(userLock());
    POINT origin = screenOriginLocked(*w);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{}, to{};
    if ((hWndFrom && !ClientToScreen(hWndFrom, &from)) || (hWndTo && !ClientToScreen(hWndTo, &to)))
        return 0;
    // A null window stands for the screen and keeps a zero origin. From an origin of (100,50) to
    // one of (30,20), each point moves by (70,30), which is also what the result packs.
    LONG dx = from.x - to.x, dy = from.y - to.y;
    if (cPoints && !lpPoints) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (UINT i = 0; i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Two windows with the same origin give a result of 0, just as a failure does, so the last
    // error is cleared on success.
    SetLastError(0);
    return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

HWND WINAPI WindowFromPoint(POINT Point) {
    std::lock_guard lock(userLock());
    // A disabled top-level window gives null here, while a disabled child yields its parent.
    auto top = topLevelAtLocked(Point, true);
    return top ? deepestAtLocked(top, Point) : nullptr;
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
    auto w = findWindow(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    // The point is in client coordinates, so the rect is moved to start at 0,0 before the test.
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (!inRect(RECT{0, 0, width, height}, pt))
        return nullptr;
    auto child = childAtLocked(*w, pt, flags);
    // Only direct children are searched; a point inside the window but over no accepted child
    // gives the window itself.
    return child ? child->hwnd : hwnd;
}

UINT WINAPI GetDoubleClickTime() {
    std::lock_guard lock(userLock());
    return mouse().doubleClickTime;
}

BOOL WINAPI SetDoubleClickTime(UINT uInterval) {
    std::lock_guard lock(userLock());
    // Zero restores the default of 500, and values above 5000 are cut to 5000.
    mouse().doubleClickTime = uInterval ? std::min<UINT>(uInterval, 5000) : kDefaultDoubleClickTime;
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex) {
    std::lock_guard lock(userLock());
    switch (nIndex) {
    case SM_CXSCREEN:
        return mouse().screenWidth;
    case SM_CYSCREEN:
        return mouse().screenHeight;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
        return 1;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXDOUBLECLK:
        return kDoubleClickWidth;
    case SM_CYDOUBLECLK:
        return kDoubleClickHeight;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    // The sizes the platform's own controls draw at.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return kScrollBarSize;
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return kIconSize / 2;
    default:
        // An index not handled above reads as 0 and leaves the last error alone.
        return 0;
    }
}

void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR) {
    POINT at;
    {
        std::lock_guard lock(userLock());
        auto& ms = mouse();
        at = ms.cursor;
        // Absolute takes precedence when both flags are given. The block ends before any
        // injection, because injectMouse takes the user lock itself.
        if (dwFlags & MOUSEEVENTF_ABSOLUTE) {
            // Normalised: 0 is the first pixel and 65535 the last, on each axis.
            at.x = LONG((std::int64_t(dx & 0xFFFF) * (ms.screenWidth - 1) + 32767) / 65535);
            // Adding 32767 rounds to the nearest pixel. By the same formula on the x axis, 32768
            // on a 1920-wide screen gives 960, and 65535 gives 1919, the last column.
            at.y = LONG((std::int64_t(dy & 0xFFFF) * (ms.screenHeight - 1) + 32767) / 65535);
        } else if (dwFlags & MOUSEEVENTF_MOVE) {
            // The cast brings back negative steps: 0xFFFFFFFB moves by -5.
            at.x += LONG(dx);
            at.y += LONG(dy);
        }
    }
    using input::Button;
    // The move is injected first, so any press or release in the same call happens at the new
    // position.
    if (dwFlags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE))
        input::mouseMove(at);
    const std::pair<DWORD, Button> downs[] = {{MOUSEEVENTF_LEFTDOWN, Button::Left},
                                              {MOUSEEVENTF_RIGHTDOWN, Button::Right},
                                              {MOUSEEVENTF_MIDDLEDOWN, Button::Middle}};
    for (auto [flag, button] : downs) {
        if (dwFlags & flag)
            input::mouseDown(at, button);
        // Each release flag is the press flag shifted left by one bit. With both set, the press
        // comes first and the pair makes a click.
        if (dwFlags & (flag << 1))
            input::mouseUp(at, button);
    }
    if (dwFlags & MOUSEEVENTF_WHEEL)
        input::wheel(at, int(std::int32_t(dwData)));
}
