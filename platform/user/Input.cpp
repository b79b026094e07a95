/*
 * Turns simulated user actions into queued work for the thread that owns the target window, and
 * stores scripted answers for pop-up menus and dialogs. Keys and text are built into a batch of
 * entries under the user lock and posted once it is released. Menu picks and activation post a
 * closure that checks the window again when it runs, while close, minimize, restore and palette
 * changes are plain posted messages. A TRUE from these therefore means queued, not carried out.
 * The scripted answers are separate: first-in, first-out queues behind their own locks, filled by
 * one caller and emptied by another.
 */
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
#include <mutex>

namespace afx::platform::input {

namespace {

// Allocated once and never deleted, so a thread still running while the process exits cannot find
// the mutex already destroyed. The queue below is kept the same way and is touched only with this
// lock held.
std::mutex& popupLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::deque<UINT>& popupChoices() {
    static auto* d = new std::deque<UINT>;
    return *d;
}

// The text an item is picked by: without mnemonics and without its accelerator text.
std::string plainText(const std::string& text) {
    std::string out;
    // Without a tab, find gives npos and substr keeps the whole text. "&Open\tCtrl+O" becomes
    // "open". The cast matters because tolower is undefined for negative char values, which UTF-8
    // bytes can be.
    for (char c : text.substr(0, text.find('\t')))
        if (c != '&')
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// Runs as the action pickMenuItem posts, so the menu may have changed since the pick; the path is
// looked up afresh and nothing is sent if the command has gone.
void runMenuLoop(HWND hwnd, UINT command) {
    HMENU bar = GetMenu(hwnd);
    std::vector<std::pair<HMENU, UINT>> path;
    if (!bar || !findMenuPath(bar, command, path))
        return;
    SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(hwnd, WM_INITMENU, WPARAM(bar), 0);
    // Handlers of the sent messages may destroy the window or a pop-up, so both are checked before
    // each step rather than once.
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

// Walks the menu tree one path part per level: "File/New frame" is split into "file" and "new
// frame", the first of which must be a pop-up and the last an ordinary item. command is written
// only on success.
bool resolvePath(HMENU menu, const std::string& path, UINT& command) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        // On the last part slash is npos, and the resulting huge count is cut by substr to the end
        // of the path.
        parts.push_back(plainText(path.substr(start, slash - start)));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Held for the whole descent, so the menus cannot change between finding an item and following
    // its submenu.
    std::lock_guard lock(menuLock());
    for (std::size_t level = 0; level < parts.size(); ++level) {
        auto m = menuObject(menu);
        if (!m)
            return false;
        const MenuItem* found = nullptr;
        // The first match wins when several items share a text. Separators are passed over, so an
        // empty path part cannot pick one.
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
    std::shared_ptr<ThreadQueue> queue;
    std::vector<QueueEntry> entries;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(target ? target : foregroundWindow());
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        HWND to = keyboardWindowLocked(*w);
        entries = modifierEntriesLocked(to, modifiers, false);
        // Down first, then up, between the modifier entries: Control with S gives Control down, S
        // down, S up, Control up.
        for (bool up : {false, true}) {
            QueueEntry key;
            key.msg = keyMessageLocked(to, virtualKey, up, false);
            entries.push_back(std::move(key));
        }
        for (auto& e : modifierEntriesLocked(to, modifiers, true))
            entries.push_back(std::move(e));
        // The shared pointer keeps the queue alive after the lock is released, even if the window
        // is destroyed before the entries are posted.
        queue = w->queue;
    }
    return postEntries(queue, std::move(entries)) ? TRUE : FALSE;
}

namespace {
// Whether text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool isUtf8(const std::string& text) {
    std::size_t i = 0, n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; 0 marks a continuation byte or a value from
        // 0xF8 up, neither of which can start a character.
        std::size_t len = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        // Also keeps the loop below from reading past the end when the last character is cut
        // short.
        if (len == 0 || i + len > n)
            return false;
        // The shift leaves just the lead byte's payload bits. For E2 82 AC, len is 3 and the mask
        // 0x0F, so cp goes 0x2, 0x82, 0x20AC.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length, the least code point that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += len;
    }
    return true;
}
} // namespace

BOOL typeText(HWND target, const std::string& text) {
    if (!isUtf8(text)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
    }
    std::shared_ptr<ThreadQueue> queue;
    std::vector<QueueEntry> entries;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(target ? target : foregroundWindow());
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        HWND to = keyboardWindowLocked(*w);
        for (char c : text) {
            QueueEntry entry;
            entry.msg.hwnd = to;
            entry.msg.message = WM_CHAR;
            // Without the unsigned cast, bytes from 0x80 up could sign-extend into huge values.
            // "é" arrives as 0xC3, then 0xA9.
            entry.msg.wParam = WPARAM(static_cast<unsigned char>(c));
            entry.msg.lParam = 1;
            entries.push_back(std::move(entry));
        }
        queue = w->queue;
    }
    return postEntries(queue, std::move(entries)) ? TRUE : FALSE;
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
    // The closure holds copies because it runs after this function has returned. TRUE does not
    // promise a WM_COMMAND: runMenuLoop may still find the item grayed.
    return postAction(window, [window, commandId] { runMenuLoop(window, commandId); }) ? TRUE
                                                                                       : FALSE;
}

// Only the identifier survives the lookup. If two items share it, the pop-ups announced are those
// findMenuPath finds for the identifier, not necessarily those named in path.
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

// A scripted dismissal is also 0, so a caller that must tell it from an empty queue needs
// takeScriptedPopupChoice.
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

namespace {
struct ScriptedFileAnswer {
    bool chosen;
    std::vector<std::string> paths;
    unsigned filterIndex;
};
struct ScriptedColorAnswer {
    bool chosen;
    COLORREF color;
};
// One lock guards both queues, but their orders are independent: a colour answer never uses up a
// file answer.
struct DialogScripts {
    std::mutex lock;
    std::deque<ScriptedFileAnswer> files;
    std::deque<ScriptedColorAnswer> colors;
};
DialogScripts& dialogScripts() {
    static auto* s = new DialogScripts;
    return *s;
}
} // namespace

void answerFileDialog(const std::string& path, unsigned filterIndex) {
    // Takes no lock here, since the overload it calls does and std::mutex cannot be locked twice
    // by one thread.
    answerFileDialog(std::vector<std::string>{path}, filterIndex);
}

void answerFileDialog(const std::vector<std::string>& paths, unsigned filterIndex) {
    std::lock_guard lock(dialogScripts().lock);
    dialogScripts().files.push_back(ScriptedFileAnswer{true, paths, filterIndex});
}

// A cancellation takes its own place in the queue: after answer, cancel, answer, the second dialog
// shown is the cancelled one.
void cancelFileDialog() {
    std::lock_guard lock(dialogScripts().lock);
    dialogScripts().files.push_back(ScriptedFileAnswer{false, {}, 0});
}

void answerColorDialog(COLORREF color) {
    std::lock_guard lock(dialogScripts().lock);
    dialogScripts().colors.push_back(ScriptedColorAnswer{true, color});
}

void cancelColorDialog() {
    std::lock_guard lock(dialogScripts().lock);
    dialogScripts().colors.push_back(ScriptedColorAnswer{false, 0});
}

// The outputs are left alone when nothing was scripted. A scripted cancel returns true and
// overwrites them with no paths and filter 0, so check chosen before using them.
bool takeScriptedFileDialog(bool& chosen, std::vector<std::string>& paths, unsigned& filterIndex) {
    std::lock_guard lock(dialogScripts().lock);
    auto& files = dialogScripts().files;
    if (files.empty())
        return false;
    chosen = files.front().chosen;
    paths = std::move(files.front().paths);
    filterIndex = files.front().filterIndex;
    files.pop_front();
    return true;
}

// True means an answer was scripted, not that a colour was picked; on a cancel, color is set to 0.
bool takeScriptedColorDialog(bool& chosen, COLORREF& color) {
    std::lock_guard lock(dialogScripts().lock);
    auto& colors = dialogScripts().colors;
    if (colors.empty())
        return false;
    chosen = colors.front().chosen;
    color = colors.front().color;
    colors.pop_front();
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
    // Only windows without WS_CHILD can be activated here; a child is refused at once, before
    // anything is queued.
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return postAction(window,
                      [window] {
                          // Checked again on the window's thread, as the window may have been
                          // destroyed or disabled since the post. In that case nothing happens,
                          // although the caller already got TRUE.
                          if (IsWindow(window) && IsWindowEnabled(window))
                              activateWindow(window);
                      })
               ? TRUE
               : FALSE;
}

BOOL paletteChanged(HWND changedBy) {
    // wParam names the window that caused the change, so that window can recognise its own
    // broadcast and not realise its palette again.
    return PostMessageA(HWND_BROADCAST, WM_PALETTECHANGED, WPARAM(changedBy), 0);
}

} // namespace afx::platform::input
