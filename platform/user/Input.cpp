#include "platform/user/Input.h"

#include "platform/base/Errors.h"
#include "platform/user/Accelerator.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuObject.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserState.h"
#include "platform/user/Window.h"

#include <cctype>
#include <deque>

namespace afx::platform::input {

namespace {

std::mutex& popupLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::deque<UINT>& popupChoices() {
    static auto* d = new std::deque<UINT>;
    return *d;
}

// Where the thread that owns target takes keyboard input: its focus window, else its active
// window, else target itself.
HWND keyboardWindow(HWND target) {
    auto w = findWindow(target);
    if (!w)
        return nullptr;
    std::lock_guard lock(userLock());
    if (w->queue->focus && windowTable().contains(w->queue->focus))
        return w->queue->focus;
    if (w->queue->active && windowTable().contains(w->queue->active))
        return w->queue->active;
    return target;
}

LPARAM keyData(UINT vk, bool alt, bool up) {
    LPARAM data = 1 | (LPARAM(vk & 0xFF) << 16);
    if (alt)
        data |= LPARAM(1) << 29;
    if (up)
        data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    return LPARAM(DWORD(data));
}

// The text an item is picked by: without mnemonics and without its accelerator text.
std::string plainText(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, text.find('\t')))
        if (c != '&')
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

void runMenuLoop(HWND hwnd, UINT command) {
    HMENU bar = GetMenu(hwnd);
    std::vector<std::pair<HMENU, UINT>> path;
    if (!bar || !findMenuPath(bar, command, path))
        return;
    SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(hwnd, WM_INITMENU, WPARAM(bar), 0);
    for (auto& [popupMenu, position] : path)
        if (IsWindow(hwnd) && IsMenu(popupMenu))
            SendMessageA(hwnd, WM_INITMENUPOPUP, WPARAM(popupMenu), MAKELPARAM(position, FALSE));
    // The state after WM_INITMENUPOPUP counts: that is where owners enable and gray items.
    UINT state = IsMenu(bar) ? menuCommandState(bar, command) : UINT(-1);
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_EXITMENULOOP, FALSE, 0);
    if (state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED)) && IsWindow(hwnd))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool resolvePath(HMENU menu, const std::string& path, UINT& command) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        parts.push_back(plainText(path.substr(start, slash - start)));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::lock_guard lock(menuLock());
    for (std::size_t level = 0; level < parts.size(); ++level) {
        auto m = menuObject(menu);
        if (!m)
            return false;
        const MenuItem* found = nullptr;
        for (const auto& item : m->items)
            if (!(item.flags & MF_SEPARATOR) && plainText(item.text) == parts[level]) {
                found = &item;
                break;
            }
        if (!found)
            return false;
        bool last = level + 1 == parts.size();
        if (last) {
            if (found->flags & MF_POPUP)
                return false;
            command = found->id;
            return true;
        }
        if (!(found->flags & MF_POPUP))
            return false;
        menu = found->submenu;
    }
    return false;
}

} // namespace

HWND defaultTarget() {
    return GetForegroundWindow();
}

BOOL pressKey(HWND target, UINT virtualKey, unsigned modifiers) {
    HWND to = keyboardWindow(target ? target : defaultTarget());
    if (!to) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool alt = modifiers & Alt;
    UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    bool ok = true;
    auto post = [&](UINT message, UINT vk, bool altBit, bool release) {
        ok = ok && PostMessageA(to, message, vk, keyData(vk, altBit, release));
    };
    if (modifiers & Control)
        post(WM_KEYDOWN, VK_CONTROL, false, false);
    if (modifiers & Shift)
        post(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, VK_SHIFT, alt, false);
    if (alt)
        post(WM_SYSKEYDOWN, VK_MENU, true, false);
    post(down, virtualKey, alt, false);
    post(up, virtualKey, alt, true);
    if (alt)
        post(WM_KEYUP, VK_MENU, false, true);
    if (modifiers & Shift)
        post(WM_KEYUP, VK_SHIFT, false, true);
    if (modifiers & Control)
        post(WM_KEYUP, VK_CONTROL, false, true);
    return ok ? TRUE : FALSE;
}

BOOL typeText(HWND target, const std::string& text) {
    HWND to = keyboardWindow(target ? target : defaultTarget());
    if (!to) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (char c : text)
        if (!PostMessageA(to, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1))
            return FALSE;
    return TRUE;
}

BOOL pickMenuItem(HWND window, UINT commandId) {
    HMENU bar = GetMenu(window);
    if (!bar) {
        SetLastError(IsWindow(window) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Whether the item may be chosen is known only once its pop-ups have been brought up to
    // date on the window's thread (the menu loop): there a disabled item posts nothing.
    if (menuCommandState(bar, commandId) == UINT(-1)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    return postAction(window, [window, commandId] { runMenuLoop(window, commandId); }) ? TRUE
                                                                                       : FALSE;
}

BOOL pickMenuPath(HWND window, const std::string& path) {
    UINT command = 0;
    HMENU bar = GetMenu(window);
    if (!bar || !resolvePath(bar, path, command)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    return pickMenuItem(window, command);
}

void choosePopupItem(UINT commandId) {
    std::lock_guard lock(popupLock());
    popupChoices().push_back(commandId);
}

UINT takePopupChoice() {
    std::lock_guard lock(popupLock());
    if (popupChoices().empty())
        return 0;
    UINT choice = popupChoices().front();
    popupChoices().pop_front();
    return choice;
}

bool takeScriptedPopupChoice(UINT& commandId) {
    std::lock_guard lock(popupLock());
    if (popupChoices().empty())
        return false;
    commandId = popupChoices().front();
    popupChoices().pop_front();
    return true;
}

BOOL requestClose(HWND window) {
    return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}
BOOL minimize(HWND window) {
    return PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}
BOOL restore(HWND window) {
    return PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
}

BOOL activate(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return postAction(window,
                      [window] {
                          if (IsWindow(window) && IsWindowEnabled(window))
                              activateWindow(window);
                      })
               ? TRUE
               : FALSE;
}

BOOL paletteChanged(HWND changedBy) {
    return PostMessageA(HWND_BROADCAST, WM_PALETTECHANGED, WPARAM(changedBy), 0);
}

} // namespace afx::platform::input
