// What a display backend reports beyond the keys, clicks and menu picks of the input API: the
// person resizing a window, opening and closing its menu bar's pop-ups, and the answer to a
// modal question (a message box, a popup menu) arriving for a waiting thread. Like the rest of
// the input API, each is queued to the thread that owns the window and takes effect there.
#pragma once

#include "platform/base/Types.h"

namespace afx::platform::input {

// The person resized a top-level window to a client area of width x height: SetWindowPos
// with the new size (WM_SIZE) and the whole client area invalidated.
BOOL resizeClient(HWND window, int width, int height);

// The person opened the pop-up at a position of the window's menu bar: the window's thread
// starts the menu loop (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP for the pop-up and
// for each pop-up inside it, outermost first) and then has the backend show the pop-up as
// those handlers left it.
BOOL openMenuBarPopup(HWND window, UINT position);
// The pop-up closed, on an item (its command) or on nothing (0): WM_EXITMENULOOP, then
// WM_COMMAND posted when the item is still there and enabled.
BOOL closeMenuBarPopup(HWND window, UINT command);

// Wakes a thread that waits in its message loop for an answer the display has set aside.
BOOL wakeThread(DWORD threadId);

} // namespace afx::platform::input
