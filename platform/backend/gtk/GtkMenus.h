// Menus as the display thread shows them: a plain copy of a menu's items, taken on the thread
// that owns the window, since the display thread never reads the menus themselves.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace afx::platform::gtk {

struct MenuEntry {
    std::string label;       // the text before the tab, with its '&' mnemonic marks
    std::string accelerator; // the text after the tab, shown right-aligned
    UINT id = 0;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    bool popup = false;
    std::vector<MenuEntry> items; // a pop-up's items, when copied deep
};
using MenuList = std::vector<MenuEntry>;

// The items of a menu; with deep, the items of its pop-ups too.
MenuList snapshotMenu(HMENU menu, bool deep);
// Pango markup of a label: "&File" underlines the F, "&&" is one ampersand.
std::string mnemonicMarkup(const std::string& label);
// The mnemonic character of a label, lower case; 0 when none.
char mnemonicOf(const std::string& label);

} // namespace afx::platform::gtk
