/*
 * Implements the Win32 menu calls over one process-wide handle table, with a single mutex guarding
 * the menus' item lists. Items refer to their pop-ups by handle rather than by pointer, so each
 * descent looks the handle up again and copes with a pop-up that is already gone. Calls that
 * address an item by position or command go through one search, which reports the item, the menu
 * holding it and its index, and then act on the result under the same lock. That mutex is not
 * recursive, so helpers that take it are called only after it is released. Window messages and
 * backend calls are likewise made with no lock held here.
 */
#include "platform/user/Menu.h"

#include "platform/backend/Backend.h"
#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/Input.h"
#include "platform/user/MenuObject.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserState.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace afx::platform {

namespace {
// The lock covers the items inside the menus as well as lookups that must agree with each other;
// an item pointer or index means something only while it is held.
struct MenuGlobals {
    std::mutex lock;
    HandleTable<MenuObject> menus{HandleKind::Menu};
};
// Built on first use and never deleted, so menu calls made from static destructors at exit still
// find a live table.
MenuGlobals& menuGlobals() {
    static auto* g = new MenuGlobals;
    return *g;
}

// The flags an item stores. Bits that only steer a call, such as MF_BYPOSITION, and the MF_BITMAP
// and MF_OWNERDRAW content kinds are dropped before storing.
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                            MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_DEFAULT | MF_HELP;

// Takes no lock itself, so it can be called with the menu lock held. A failed lookup sets the last
// error, unlike menuObject.
std::shared_ptr<MenuObject> findMenu(HMENU menu) {
    auto m = menuGlobals().menus.find(menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Under the menu lock: the item a position or command names, searching pop-ups for commands
// as Win32 does. Answers the menu that holds it too.
MenuItem* locate(HMENU menu, UINT position, UINT flags, std::shared_ptr<MenuObject>* holder,
                 std::size_t* index, int depth = 0) {
    // The depth limit ends the search when pop-ups form a cycle, which insertItem rules out only
    // for a menu placed directly in itself.
    auto m = menuGlobals().menus.find(menu);
    if (!m || depth > 32)
        return nullptr;
    // A position counts only within the menu passed in; pop-ups are never entered for it.
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size())
            return nullptr;
        if (holder)
            *holder = m;
        if (index)
            *index = position;
        return &m->items[position];
    }
    // Direct items are tried before any pop-up. If command 5 sits in a pop-up at index 0 and also
    // directly at index 3, the one at index 3 is found.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& item = m->items[i];
        if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == position) {
            if (holder)
                *holder = m;
            if (index)
                *index = i;
            return &item;
        }
    }
    for (auto& item : m->items)
        if (item.flags & MF_POPUP)
            if (MenuItem* found = locate(item.submenu, position, flags, holder, index, depth + 1))
                return found;
    return nullptr;
}

// Adds an item before index `at`, taking the menu lock itself, so the caller must not hold it. The
// pop-up handle is checked before the list is touched, and a failure leaves the menu as it was.
BOOL insertItem(HMENU menu, std::size_t at, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    std::lock_guard lock(menuGlobals().lock);
    auto m = findMenu(menu);
    if (!m)
        return FALSE;
    MenuItem item;
    item.flags = flags & kStateMask;
    if (flags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(idOrPopup);
        if (!menuGlobals().menus.contains(sub) || sub == menu) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        item.submenu = sub;
    } else {
        item.id = UINT(idOrPopup);
    }
    // For bitmap and owner-drawn items the text argument need not point to a string, so it is not
    // read as one.
    if (!(flags & MF_SEPARATOR) && !(flags & (MF_BITMAP | MF_OWNERDRAW)) && text)
        item.text = text;
    // An index past the end is clamped to an append: with three items, both 7 and size_t(-1)
    // insert at 3.
    m->items.insert(m->items.begin() + std::ptrdiff_t(std::min(at, m->items.size())), item);
    return TRUE;
}

HMENU createMenu(bool popup) {
    auto m = std::make_shared<MenuObject>();
    m->popup = popup;
    std::lock_guard lock(menuGlobals().lock);
    // The object learns its own handle under the same lock as the insertion, so a lock holder
    // never finds it in the table without one; InsertMenuA relies on this to name the menu that
    // holds an item.
    m->self = menuGlobals().menus.insert<HMENU>(m);
    return m->self;
}
} // namespace

// Lets a caller keep menus steady across several menuObject calls and item accesses. While holding
// it, do not call findMenuPath, menuCommandState or destroyMenuInternal, which lock the same mutex
// and would deadlock.
std::mutex& menuLock() {
    return menuGlobals().lock;
}
// Neither locks nor sets the last error, so callers already under the lock use it to tell a bad
// menu handle from a missing item.
std::shared_ptr<MenuObject> menuObject(HMENU menu) {
    return menuGlobals().menus.find(menu);
}

bool isMenuHandle(HMENU menu) {
    return menuGlobals().menus.contains(menu);
}

BOOL destroyMenuInternal(HMENU menu) {
    // A menu and the pop-ups it leads to, each retired as it is reached, so that a pop-up
    // listed twice (or a cycle) is let go once. The objects are let go outside the lock. A
    // tree as deep or as wide as menus usually are is held without allocating: destroying a
    // window's menu bar runs while a program tears down thousands of windows.
    constexpr std::size_t kInline = 16;
    constexpr std::size_t kMaxDepth = 32;
    // Both containers are declared outside the locked block, so the references they hold are
    // dropped after the mutex is released.
    std::array<std::shared_ptr<MenuObject>, kInline> inlineReleased;
    std::vector<std::shared_ptr<MenuObject>> moreReleased;
    std::size_t released = 0;
    {
        std::lock_guard lock(menuGlobals().lock);
        auto root = menuGlobals().menus.remove(menu);
        if (!root) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // Takes ownership and returns a reference to the heap object itself, which stays valid
        // even when the overflow vector reallocates.
        auto keep = [&](std::shared_ptr<MenuObject> m) -> const MenuObject& {
            const MenuObject& held = *m;
            if (released < kInline)
                inlineReleased[released] = std::move(m);
            else
                moreReleased.push_back(std::move(m));
            ++released;
            return held;
        };
        // Depth first, with the path from the root kept as (menu, next item) pairs.
        struct Step {
            const MenuObject* menu;
            std::size_t next;
        };
        // The root is depth 0, so descending to depth kMaxDepth needs one slot more than that
        // number.
        std::array<Step, kMaxDepth + 1> path{};
        std::size_t depth = 0;
        path[0] = Step{&keep(std::move(root)), 0};
        for (;;) {
            Step& step = path[depth];
            if (step.next >= step.menu->items.size()) {
                if (depth == 0)
                    break;
                --depth;
                continue;
            }
            // The position moves on before descending, so returning to this level resumes at the
            // following item.
            const MenuItem& item = step.menu->items[step.next++];
            if (!(item.flags & MF_POPUP) || depth == kMaxDepth)
                continue;
            // Removal doubles as the visited mark. With pop-up B listed twice in A, the first
            // entry removes B and walks it; the second finds no handle and is passed over.
            if (auto sub = menuGlobals().menus.remove(item.submenu))
                path[++depth] = Step{&keep(std::move(sub)), 0};
        }
    }
    return TRUE;
}

// Records the pop-ups to open, outermost first, each with its index in its parent; the bar itself
// is not listed. A command in Q, the first item of P, which is third on the bar, gives (P, 2), (Q,
// 0). If nothing is found, the path is left as it was passed in. Here items are visited strictly
// in order, so a pop-up is searched before the direct items after it.
bool findMenuPath(HMENU bar, UINT command, std::vector<std::pair<HMENU, UINT>>& path, int depth) {
    std::lock_guard lock(menuGlobals().lock);
    std::function<bool(HMENU, int)> walk = [&](HMENU menu, int level) -> bool {
        auto m = menuGlobals().menus.find(menu);
        if (!m || level > 32)
            return false;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& item = m->items[i];
            if (item.flags & MF_POPUP) {
                path.emplace_back(item.submenu, UINT(i));
                if (walk(item.submenu, level + 1))
                    return true;
                path.pop_back();
            } else if (!(item.flags & MF_SEPARATOR) && item.id == command) {
                return true;
            }
        }
        return false;
    };
    return walk(bar, depth);
}

// Answers the stored flags, or UINT(-1) when the command is not found. Since that value has all
// bits set, compare against it before testing any flag.
UINT menuCommandState(HMENU menu, UINT command) {
    std::lock_guard lock(menuGlobals().lock);
    MenuItem* item = locate(menu, command, MF_BYCOMMAND, nullptr, nullptr);
    return item ? item->flags : UINT(-1);
}

} // namespace afx::platform

using namespace afx::platform;

HMENU WINAPI CreateMenu() {
    return createMenu(false);
}
HMENU WINAPI CreatePopupMenu() {
    return createMenu(true);
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    return destroyMenuInternal(hMenu);
}

BOOL WINAPI IsMenu(HMENU hMenu) {
    return isMenuHandle(hMenu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    return insertItem(hMenu, std::size_t(-1), uFlags, uIDNewItem, lpNewItem);
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCSTR lpNewItem) {
    auto at = std::size_t(-1);
    if (uFlags & MF_BYPOSITION) {
        // UINT(-1) as a position means append, which the initial value of `at` already expresses.
        if (uPosition != UINT(-1))
            at = uPosition;
    } else {
        // Before the item with that command, in whichever menu holds it.
        std::shared_ptr<MenuObject> holder;
        std::size_t index = 0;
        HMENU target = hMenu;
        {
            std::lock_guard lock(menuLock());
            // A valid menu without that command is no error: the item is appended to hMenu itself.
            // The block ends before insertItem is called because that locks the same mutex.
            if (!locate(hMenu, uPosition, MF_BYCOMMAND, &holder, &index)) {
                if (!menuObject(hMenu)) {
                    SetLastError(ERROR_INVALID_MENU_HANDLE);
                    return FALSE;
                }
            } else {
                at = index;
                target = holder->self;
            }
        }
        return insertItem(target, at, uFlags & ~UINT(MF_BYPOSITION), uIDNewItem, lpNewItem);
    }
    return insertItem(hMenu, at, uFlags & ~UINT(MF_BYPOSITION), uIDNewItem, lpNewItem);
}

BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCSTR lpNewItem) {
    std::lock_guard lock(menuLock());
    MenuItem* item = locate(hMnu, uPosition, uFlags, nullptr, nullptr);
    if (!item) {
        SetLastError(menuObject(hMnu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (uFlags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(uIDNewItem);
        // Checked before anything is written, so a bad pop-up handle leaves the item unchanged.
        if (!menuObject(sub)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        item->submenu = sub;
        item->id = 0;
    } else {
        item->submenu = nullptr;
        item->id = UINT(uIDNewItem);
    }
    item->flags = uFlags & kStateMask;
    item->text = (lpNewItem && !(uFlags & MF_SEPARATOR)) ? lpNewItem : "";
    return TRUE;
}

// Shared by DeleteMenu and RemoveMenu. The item may lie in a nested pop-up, so it is erased from
// the menu that holds it, not necessarily from hMenu.
static BOOL takeOut(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroyPopup) {
    HMENU popup = nullptr;
    {
        std::lock_guard lock(menuLock());
        std::shared_ptr<MenuObject> holder;
        std::size_t index = 0;
        MenuItem* item = locate(hMenu, uPosition, uFlags, &holder, &index);
        if (!item) {
            SetLastError(menuObject(hMenu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        if (item->flags & MF_POPUP)
            popup = item->submenu;
        holder->items.erase(holder->items.begin() + std::ptrdiff_t(index));
    }
    // Done after the lock is released, since destroyMenuInternal takes it again. Without
    // destroyPopup the pop-up's handle stays valid for reuse.
    if (destroyPopup && popup)
        destroyMenuInternal(popup);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return takeOut(hMenu, uPosition, uFlags, true);
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return takeOut(hMenu, uPosition, uFlags, false);
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    std::lock_guard lock(menuLock());
    auto m = findMenu(hMenu);
    return m ? int(m->items.size()) : -1;
}

// UINT(-1) stands for a bad handle, a position out of range and a pop-up alike; only the bad
// handle sets the last error.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    std::lock_guard lock(menuLock());
    auto m = findMenu(hMenu);
    if (!m || nPos < 0 || std::size_t(nPos) >= m->items.size())
        return UINT(-1);
    const MenuItem& item = m->items[std::size_t(nPos)];
    return (item.flags & MF_POPUP) ? UINT(-1) : item.id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    std::lock_guard lock(menuLock());
    auto m = findMenu(hMenu);
    if (!m || nPos < 0 || std::size_t(nPos) >= m->items.size())
        return nullptr;
    const MenuItem& item = m->items[std::size_t(nPos)];
    return (item.flags & MF_POPUP) ? item.submenu : nullptr;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    std::lock_guard lock(menuLock());
    MenuItem* item = locate(hMenu, uIDItem, flags, nullptr, nullptr);
    if (!item) {
        SetLastError(menuObject(hMenu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    // Without a usable buffer the answer is the full length, not counting the terminator.
    if (!lpString || cchMax <= 0)
        return int(item->text.size());
    // One place is kept for the terminator: "Open" with cchMax 3 copies "Op" and returns 2.
    std::size_t n = std::min<std::size_t>(item->text.size(), std::size_t(cchMax) - 1);
    std::memcpy(lpString, item->text.data(), n);
    lpString[n] = '\0';
    return int(n);
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    std::lock_guard lock(menuLock());
    MenuItem* item = locate(hMenu, uId, uFlags, nullptr, nullptr);
    if (!item)
        return UINT(-1);
    UINT state = item->flags & ~UINT(MF_POPUP);
    if (item->flags & MF_POPUP) {
        // Only the low byte of the flags is kept, so that higher bits cannot mix with the count. A
        // grayed pop-up with three items gives 0x10 | 0x01 | 0x300 = 0x311; a pop-up that no
        // longer exists counts as empty.
        auto sub = menuObject(item->submenu);
        // A pop-up's state carries its item count in the high byte.
        return MF_POPUP | (state & 0xFF) | (UINT(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

// uEnable carries both the lookup mode and the new state. The result is the previous gray and
// disabled bits, so 0 means the item was enabled and -1 that it was not found.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    std::lock_guard lock(menuLock());
    MenuItem* item = locate(hMenu, uIDEnableItem, uEnable, nullptr, nullptr);
    if (!item)
        return -1;
    UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags =
        (item->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return BOOL(previous);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    std::lock_guard lock(menuLock());
    MenuItem* item = locate(hMenu, uIDCheckItem, uCheck, nullptr, nullptr);
    if (!item)
        return DWORD(-1);
    DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~UINT(MF_CHECKED)) | (uCheck & MF_CHECKED);
    // Clears the radio mark that CheckMenuRadioItem may have left, so the item counts as plainly
    // checked.
    item->radio = false;
    return previous;
}

// Works on the menu that holds the `check` item, with `first` and `last` both inclusive. For 10 to
// 12 with 11 chosen, 11 gets the mark and 10 and 12 lose theirs. If `check` lies outside the
// range, the range is cleared and nothing is marked.
BOOL WINAPI CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard lock(menuLock());
    std::shared_ptr<MenuObject> holder;
    std::size_t checkIndex = 0;
    if (!locate(hMenu, check, flags, &holder, &checkIndex)) {
        SetLastError(menuObject(hMenu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    const bool byPosition = (flags & MF_BYPOSITION) != 0;
    for (std::size_t i = 0; i < holder->items.size(); ++i) {
        MenuItem& item = holder->items[i];
        const UINT key = byPosition ? UINT(i) : item.id;
        if (key < first || key > last || (item.flags & (MF_POPUP | MF_SEPARATOR)))
            continue;
        // Compares indexes rather than ids, so when several items share the command only the one
        // found is marked.
        const bool on = i == checkIndex;
        item.flags = on ? (item.flags | MF_CHECKED) : (item.flags & ~UINT(MF_CHECKED));
        item.radio = on;
    }
    return TRUE;
}

// A null menu takes the bar away. The previous menu is merely replaced, not destroyed, and remains
// a valid handle.
BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    if (hMenu && !IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(userLock());
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        w->menu = hMenu;
    }
    // Called after the user lock is released, so the backend is free to call back into window
    // code.
    backend().setMenu(hWnd, hMenu);
    return TRUE;
}

HMENU WINAPI GetMenu(HWND hWnd) {
    auto w = findWindow(hWnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    // A child window answers null whatever its menu field holds, matching SetMenu's refusal to
    // give it one.
    return (w->style & WS_CHILD) ? nullptr : w->menu;
}

// The calls that edit items do not notify the backend, so this passes the window's menu to it
// again.
BOOL WINAPI DrawMenuBar(HWND hWnd) {
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    HMENU menu;
    {
        std::lock_guard lock(userLock());
        menu = w->menu;
    }
    backend().setMenu(hWnd, menu);
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int /*nReserved*/, HWND hWnd,
                           const RECT* /*prcRect*/) {
    if (!IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SendMessageA(hWnd, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageA(hWnd, WM_INITMENUPOPUP, WPARAM(hMenu), MAKELPARAM(0, FALSE));
    // The WM_INITMENUPOPUP handler runs program code that may destroy the menu, so the handle is
    // checked again before tracking.
    UINT chosen = IsMenu(hMenu) ? backend().trackPopupMenuAt(hWnd, hMenu, POINT{x, y}) : 0;
    if (chosen) {
        // Looked up after tracking, when the menu may have changed: a command that is gone, grayed
        // or disabled counts as no choice.
        UINT state = menuCommandState(hMenu, chosen);
        if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)))
            chosen = 0;
    }
    SendMessageA(hWnd, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the command is the return value, 0 for none, and nothing is posted.
    // Otherwise WM_COMMAND is posted after the menu loop has been announced as over, and TRUE is
    // returned even when nothing was chosen.
    if (uFlags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen && !(uFlags & TPM_NONOTIFY))
        PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}
