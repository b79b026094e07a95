/*
 * Builds a text snapshot of the top-level windows in two passes. The first copies what each line
 * needs from the window table under userLock. The second formats the copied rows and reads each
 * row's menu under menuLock. A last line gives the cursor, worked out from the wait count and the
 * current handle.
 */
#include "platform/user/Desktop.h"

#include "platform/user/Cursor.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuObject.h"
#include "platform/user/UserState.h"
#include "platform/user/Window.h"

#include <cstdio>
#include <sstream>

namespace afx::platform {

namespace {
// A checked item "Open" with id 101 gives "Open [101] (checked)". Grayed is tested before
// disabled, so an item with both flags reads as grayed.
std::string itemLabel(const MenuItem& item) {
    if (item.flags & MF_SEPARATOR)
        return "----";
    std::string s = item.text;
    if (!(item.flags & MF_POPUP))
        s += " [" + std::to_string(item.id) + "]";
    if (item.flags & MF_GRAYED)
        s += " (grayed)";
    else if (item.flags & MF_DISABLED)
        s += " (disabled)";
    if (item.flags & MF_CHECKED)
        s += " (checked)";
    return s;
}

// The caller holds menuLock for the whole walk. The depth starts at 0 and nothing deeper than 8 is
// printed, so a menu that contains itself cannot recurse for ever.
void renderPopup(std::ostringstream& out, HMENU menu, const std::string& indent, int depth) {
    auto m = menuObject(menu);
    if (!m || depth > 8)
        return;
    for (const auto& item : m->items) {
        out << indent << itemLabel(item) << "\n";
        if (item.flags & MF_POPUP)
            renderPopup(out, item.submenu, indent + "  ", depth + 1);
    }
}

std::string handleText(const void* h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h)));
    return buf;
}
} // namespace

std::string renderDesktop(bool withPopups) {
    struct Row {
        HWND hwnd;
        std::string cls, title;
        DWORD style;
        bool active, invalid;
        HMENU menu;
    };
    std::vector<Row> rows;
    HWND foreground;
    {
        // Copying first means userLock is released before menuLock is taken. Handles the table
        // does not find are left out, so the count in the heading matches the rows printed.
        std::lock_guard lock(userLock());
        foreground = foregroundWindow();
        for (HWND h : topLevelOrder())
            if (auto w = windowTable().find(h))
                rows.push_back(Row{h, w->cls ? w->cls->name : "", w->title, w->style,
                                   w->queue->active == h, w->needsPaint(), w->menu});
    }
    std::ostringstream out;
    out << "desktop: " << rows.size() << " window(s), front to back\n";
    for (const Row& r : rows) {
        out << "window " << handleText(r.hwnd) << " class \"" << r.cls << "\" title \"" << r.title
            << "\" " << ((r.style & WS_VISIBLE) ? "visible" : "hidden");
        if (r.style & WS_MINIMIZE)
            out << " minimized";
        if (r.style & WS_MAXIMIZE)
            out << " maximized";
        if (r.active)
            out << " active";
        if (r.hwnd == foreground)
            out << " foreground";
        if (r.style & WS_DISABLED)
            out << " disabled";
        if (r.invalid)
            out << " invalid";
        out << "\n";
        // Held to the end of this pass of the loop, since the bar's items and their pop-ups are
        // read below.
        std::lock_guard lock(menuLock());
        auto bar = menuObject(r.menu);
        if (!bar)
            continue;
        out << "  menu:";
        for (const auto& item : bar->items)
            out << " | " << itemLabel(item);
        out << " |\n";
        if (withPopups)
            for (const auto& item : bar->items)
                if (item.flags & MF_POPUP) {
                    out << "    " << item.text << ":\n";
                    renderPopup(out, item.submenu, "      ", 0);
                }
    }
    int waits = waitCursorCount();
    // The same choice as showCursor makes: a wait wins, and an empty name becomes the arrow.
    const char* shown = waits > 0 ? "wait" : cursorName(GetCursor());
    out << "cursor: " << (*shown ? shown : "arrow") << " (wait count " << waits << ")\n";
    return out.str();
}

} // namespace afx::platform
