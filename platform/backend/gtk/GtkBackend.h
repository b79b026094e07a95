// The GTK 4 backend: a GTK window per top-level window, with the window's image as its client
// area, the window's menu as its menu bar, and the desktop's keyboard, pointer, clipboard and
// dialogs.
//
// Every call is made on the thread that owns the window; the backend reads what it needs there
// (menus, the image) and hands plain copies to the display thread (DisplayThread), which alone
// calls GTK. What the person does comes back only through the input API.
//
// Implements: create, destroy, show, minimize/restore, raise, activate, geometry, set menu (a
// menu bar with mnemonics, accelerator texts, separators, submenus, grayed and checked items),
// popup menus, message boxes, the file and colour choosers (GtkDialogs.h), cursors, the
// desktop's clipboard for text. Other processes: through the desktop shared by the user's
// processes (DesktopMirror), like the headless backend.
#pragma once

#include "platform/backend/Backend.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {

// The GTK backend with its display open; null, with the reason in problem, when the display
// cannot be opened.
std::unique_ptr<Backend> openGtkBackend(std::string& problem);

namespace gtk {

// What the display shows of a window, as a test asks it (gtk::describeWindow).
struct ShownWindow {
    bool visible = false;
    bool minimized = false;
    std::string title;
    int clientWidth = 0, clientHeight = 0;
    std::vector<std::string> menuBar; // the bar's labels as shown, mnemonics without '&'
    HMENU menu = nullptr;             // the menu the bar was built from
    std::string cursor;               // the client area's cursor, by its CSS name
    unsigned presents = 0;            // images presented so far, and the last one's damage
    RECT lastDamage{};
    // Where things are, in the coordinates of the window's own surface (its X window on X11).
    unsigned long xid = 0; // the X window, 0 on another display
    int clientX = 0, clientY = 0;
    std::vector<RECT> menuBarItems;
    std::vector<std::pair<std::string, RECT>> openMenu; // the open pop-up's items
};

// Asks the display thread what it shows for a window; false when it shows no such window.
bool describeWindow(HWND hwnd, ShownWindow& out);
// The window the backend was last told to activate (null when none).
HWND shownActiveWindow();

} // namespace gtk
} // namespace afx::platform
