/*
 * Copies a menu into plain values, so that the result can be read without touching the menu again,
 * and interprets the '&' marks in the copied labels. The labels keep their marks in the copy;
 * mnemonicMarkup and mnemonicOf each read them later and agree that the first single '&' decides.
 */
#include "platform/backend/gtk/GtkMenus.h"

#include "platform/user/Menu.h"

#include <glib.h>

#include <cctype>

namespace afx::platform::gtk {
namespace {

// The top menu has depth 0 and a pop-up is entered while depth < 16, so at most 17 levels are
// copied; a pop-up below that keeps an empty item list.
constexpr int kDeepest = 16; // a menu that contains itself ends here

MenuList copyMenu(HMENU menu, bool deep, int depth) {
    MenuList items;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuEntry entry;
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        // A skipped item leaves no gap, so an index in the list can differ from the position in
        // the menu.
        if (state == UINT(-1))
            continue;
        entry.separator = state & MF_SEPARATOR;
        entry.grayed = state & (MF_GRAYED | MF_DISABLED);
        entry.checked = state & MF_CHECKED;
        entry.popup = state & MF_POPUP;
        entry.id = entry.popup ? 0 : GetMenuItemID(menu, i);
        // The first call only measures; the second gets one more byte for the terminating zero.
        int length = GetMenuStringA(menu, UINT(i), nullptr, 0, MF_BYPOSITION);
        std::string text(std::size_t(std::max(0, length)), '\0');
        if (length > 0)
            GetMenuStringA(menu, UINT(i), text.data(), length + 1, MF_BYPOSITION);
        auto tab = text.find('\t');
        entry.label = text.substr(0, tab);
        if (tab != std::string::npos)
            entry.accelerator = text.substr(tab + 1);
        if (entry.popup && deep && depth < kDeepest)
            if (HMENU inner = GetSubMenu(menu, i))
                entry.items = copyMenu(inner, deep, depth + 1);
        items.push_back(std::move(entry));
    }
    return items;
}

} // namespace

MenuList snapshotMenu(HMENU menu, bool deep) {
    return copyMenu(menu, deep, 0);
}

std::string mnemonicMarkup(const std::string& label) {
    std::string markup;
    bool underlined = false;
    auto escaped = [](char c) {
        gchar* text = g_markup_escape_text(&c, 1);
        std::string out = text;
        g_free(text);
        return out;
    };
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        if (c == '&' && i + 1 < label.size()) {
            char next = label[++i];
            // Only the first mark underlines. A later one is dropped and its letter stays plain,
            // and a lone '&' at the very end is kept as text.
            if (next != '&' && !underlined) {
                markup += "<u>" + escaped(next) + "</u>";
                underlined = true;
                continue;
            }
            markup += escaped(next);
            continue;
        }
        markup += escaped(c);
    }
    return markup;
}

char mnemonicOf(const std::string& label) {
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] != '&')
            return char(std::tolower(static_cast<unsigned char>(label[i + 1])));
        // Steps over both halves of "&&": in "A&&B&C" the second '&' would otherwise make B the
        // mnemonic instead of C.
        ++i;
    }
    return 0;
}

} // namespace afx::platform::gtk
