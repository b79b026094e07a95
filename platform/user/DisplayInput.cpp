/*
 * Turns events from a display backend into work on the window's own thread. The functions that
 * take a window check the handle at once and report a bad one through the last error, then hand a
 * lambda to postAction, so TRUE means queued, not done. Time passes before the lambda runs, so it
 * looks up the window's size or menu afresh. Opening a pop-up sends the menu messages before the
 * backend shows it; closing one ends the menu loop before a command is posted.
 */
#include "platform/user/DisplayInput.h"

#include "platform/backend/Backend.h"
#include "platform/base/Errors.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuObject.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserState.h"

namespace afx::platform::input {
namespace {

bool isTopLevel(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Works outermost first: the item count is read after the handler returns, so items it has just
// added are visited too. The handler may also destroy the window or the menu, hence the checks on
// each round.
void initPopups(HWND window, HMENU popup, UINT position) {
    SendMessageA(window, WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(position, FALSE));
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count && IsWindow(window) && IsMenu(popup); ++i)
        if (HMENU inner = GetSubMenu(popup, i))
            initPopups(window, inner, UINT(i));
}

} // namespace

BOOL resizeClient(HWND window, int width, int height) {
    if (!isTopLevel(window))
        return FALSE;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return postAction(window,
                      [window, width, height] {
                          RECT client{};
                          // A client rectangle starts at 0,0, so right and bottom are its width
                          // and height; an unchanged size causes no messages or repaint.
                          if (!GetClientRect(window, &client) ||
                              (client.right == width && client.bottom == height))
                              return;
                          SetWindowPos(window, nullptr, 0, 0, width, height,
                                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                          InvalidateRect(window, nullptr, TRUE);
                      })
               ? TRUE
               : FALSE;
}

BOOL openMenuBarPopup(HWND window, UINT position) {
    if (!isTopLevel(window))
        return FALSE;
    return postAction(window,
                      [window, position] {
                          HMENU bar = GetMenu(window);
                          HMENU popup = bar ? GetSubMenu(bar, int(position)) : nullptr;
                          if (!popup)
                              return;
                          SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
                          SendMessageA(window, WM_INITMENU, WPARAM(bar), 0);
                          initPopups(window, popup, position);
                          // The handlers above ran program code that may have destroyed either
                          // one.
                          if (IsWindow(window) && IsMenu(popup))
                              backend().showMenuBarPopup(window, position, popup);
                      })
               ? TRUE
               : FALSE;
}

BOOL closeMenuBarPopup(HWND window, UINT command) {
    if (!isTopLevel(window))
        return FALSE;
    return postAction(window,
                      [window, command] {
                          SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
                          HMENU bar = GetMenu(window);
                          // A command of 0 means nothing was picked, so the work ends after
                          // WM_EXITMENULOOP.
                          if (!command || !bar || !IsWindow(window))
                              return;
                          // Read after the WM_EXITMENULOOP handler, so an item it disabled sends
                          // no command.
                          UINT state = menuCommandState(bar, command);
                          if (state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED)))
                              PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
                      })
               ? TRUE
               : FALSE;
}

BOOL wakeThread(DWORD threadId) {
    // WM_NULL asks for nothing; its arrival alone makes a waiting GetMessage return.
    return PostThreadMessageA(threadId, WM_NULL, 0, 0);
}

} // namespace afx::platform::input
