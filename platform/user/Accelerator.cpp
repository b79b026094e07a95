#include "platform/user/Accelerator.h"

#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuObject.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace afx::platform {
namespace {
struct AcceleratorTable {
    std::vector<ACCEL> entries;
    bool fromResource = false;
};
HandleTable<AcceleratorTable>& accelerators() {
    static auto* t = new HandleTable<AcceleratorTable>(HandleKind::Accelerator);
    return *t;
}
// A command that the window's menu holds is brought up to date as if its menu were opened
// (WM_INITMENU, then WM_INITMENUPOPUP for each pop-up on the way to it); false when its item
// then is disabled or grayed, or the window went away. A disabled window gets no such messages.
bool commandEnabled(HWND hWnd, WORD command) {
    if (!IsWindowEnabled(hWnd))
        return true;
    HMENU bar = GetMenu(hWnd);
    std::vector<std::pair<HMENU, UINT>> path;
    if (bar == nullptr || !findMenuPath(bar, command, path))
        return true;
    SendMessageA(hWnd, WM_INITMENU, WPARAM(bar), 0);
    for (const auto& [popupMenu, position] : path)
        if (IsWindow(hWnd) && IsMenu(popupMenu))
            SendMessageA(hWnd, WM_INITMENUPOPUP, WPARAM(popupMenu), MAKELPARAM(position, FALSE));
    if (!IsWindow(hWnd))
        return false;
    // The item in the innermost pop-up is the one a user would have chosen.
    HMENU holder = path.empty() ? bar : path.back().first;
    UINT state = IsMenu(holder) ? GetMenuState(holder, command, MF_BYCOMMAND) : UINT(-1);
    return state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

} // namespace

// A module's table: made when the module registers its resources, gone when it unloads.
HACCEL createResourceAccelerators(const std::vector<ACCEL>& entries) {
    auto t = std::make_shared<AcceleratorTable>();
    t->entries = entries;
    t->fromResource = true;
    return accelerators().insert<HACCEL>(t);
}

void destroyResourceAccelerators(HACCEL table) {
    accelerators().remove(table);
}

} // namespace afx::platform

using namespace afx::platform;

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<AcceleratorTable>();
    t->entries.assign(paccel, paccel + cAccel);
    return accelerators().insert<HACCEL>(t);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
    auto t = accelerators().find(hAccel);
    if (!t) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    // A module's tables belong to the module and live as long as it is loaded.
    if (t->fromResource)
        return TRUE;
    accelerators().remove(hAccel);
    return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    auto t = accelerators().find(hAccelSrc);
    if (!t) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (!lpAccelDst)
        return int(t->entries.size());
    int n = std::min(cAccelEntries, int(t->entries.size()));
    std::copy_n(t->entries.begin(), std::max(0, n), lpAccelDst);
    return std::max(0, n);
}

int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    if (!lpMsg)
        return 0;
    auto t = accelerators().find(hAccTable);
    if (!t) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT message = lpMsg->message;
    bool keyMessage = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool charMessage = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyMessage && !charMessage)
        return 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0 || (lpMsg->lParam & (1 << 29)) != 0;
    for (const ACCEL& a : t->entries) {
        bool match = false;
        if (keyMessage && (a.fVirt & FVIRTKEY)) {
            match = a.key == WORD(lpMsg->wParam) && shift == bool(a.fVirt & FSHIFT) &&
                    control == bool(a.fVirt & FCONTROL) && alt == bool(a.fVirt & FALT);
        } else if (charMessage && !(a.fVirt & FVIRTKEY)) {
            // The character already carries Shift and Control; only Alt tells entries apart.
            match = a.key == WORD(lpMsg->wParam) && alt == bool(a.fVirt & FALT);
        }
        if (match) {
            // The key is taken either way: a disabled command is not fired.
            const WORD command = a.cmd;
            if (commandEnabled(hWnd, command))
                SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
            return 1;
        }
    }
    return 0;
}
