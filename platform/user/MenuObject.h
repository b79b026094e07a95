// A menu's items, shared by the menu functions, the resource loader and the rendering.
// Internal to the user layer.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    bool radio = false; // a checked item shows a radio bullet instead of a check mark
    HMENU submenu = nullptr;
    std::string text;
};

struct MenuObject {
    HMENU self = nullptr;
    bool popup = false;
    std::vector<MenuItem> items;
};

// Guards every menu's items.
std::mutex& menuLock();
std::shared_ptr<MenuObject> menuObject(HMENU menu);

// The pop-ups (with their positions) leading from a menu bar to a command; false when the
// command is not in it.
bool findMenuPath(HMENU bar, UINT command, std::vector<std::pair<HMENU, UINT>>& path,
                  int depth = 0);
// The flags of the item with a command, searching pop-ups; UINT(-1) when none.
UINT menuCommandState(HMENU menu, UINT command);

} // namespace afx::platform
