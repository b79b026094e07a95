/*
 * Shows a program's top-level windows, menus, message boxes, file and colour choosers, cursor and
 * clipboard text through GTK. Calls on the backend run on the program's threads: they copy what
 * they need and post a lambda to the display thread, which alone works on the widgets and the
 * shared state behind shown(). What the person does comes back the other way, from GTK signal
 * handlers into the input functions. A call that needs an answer runs its own message loop until
 * the display thread has filled in a locked answer object and woken it. Sizes, activation and
 * minimizing are recorded before GTK is asked for them, so that the signals they cause are not
 * reported as the person's actions.
 */
#include "platform/backend/gtk/GtkBackend.h"

#include "platform/backend/DesktopMirror.h"
#include "platform/backend/gtk/DisplayThread.h"
#include "platform/backend/gtk/GtkDialogs.h"
#include "platform/backend/gtk/GtkIcon.h"
#include "platform/backend/gtk/GtkKeys.h"
#include "platform/backend/gtk/GtkMenus.h"
#include "platform/backend/gtk/GtkX11.h"
#include "platform/gdi/WindowImage.h"
#include "platform/kernel/Process.h"
#include "platform/user/DisplayInput.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/MessageBox.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace afx::platform {
namespace gtk {
namespace {

// --- What the display thread keeps of each top-level window -------------------------------

struct TopWindow {
    // The address of a TopWindow is handed to signal handlers as their data, so the object must
    // stay in place from createShown to destroyShown. The HWND is what delayed work uses instead,
    // because it can be looked up again after the window has gone.
    HWND hwnd = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* area = nullptr;
    cairo_surface_t* frame = nullptr; // the last presented image of the client area
    int width = 0, height = 0;        // the client size afxkit last knew of
    int x = 0, y = 0;                 // where afxkit placed the client area on the screen
    // The last state known to either side. setMinimized writes it before asking GTK, and
    // surfaceStateChanged reports just the changes that differ from it.
    bool minimized = false;
    // Kept for describeWindow to report; the bar itself is built from the copied items in
    // barItems.
    HMENU menu = nullptr;
    MenuList barItems;
    // One button for each item of barItems that is not a separator, in the same order, so the two
    // lists can have different indexes for the same item. barButtonAt converts between them.
    std::vector<GtkWidget*> barButtons;
    GtkWidget* popup = nullptr;      // the menu bar's pop-up that is open
    std::vector<GtkWidget*> closing; // closed pop-ups still parented, held until let go
    unsigned presents = 0;           // images presented, and the damage of the last one
    RECT lastDamage{};
};

// Everything the display thread shares between its handlers and the lambdas posted to it. It has
// no lock, because access stays on that one thread.
struct DisplayState {
    // Holding the windows by unique_ptr keeps each TopWindow at its address when the map changes,
    // which the signal handlers rely on.
    std::map<HWND, std::unique_ptr<TopWindow>> windows;
    // The window last activated by either side. activeChanged compares against it, so that a
    // window already known as active is not reported a second time.
    HWND active = nullptr;
    // Windows presented because afxkit activated them, oldest first: the display's answer to
    // each is an echo, not the person's doing.
    std::deque<HWND> presented;
    // One cursor name serves all the windows; it is kept here so that a window created later
    // starts with the current cursor.
    std::string cursor = "arrow";
};

// Only the display thread touches it.
DisplayState& shown() {
    // The object is allocated once and not deleted, so no destructor runs on it while the process
    // exits.
    static auto* state = new DisplayState;
    return *state;
}

// Null is an ordinary result. Posted work can run after its window was destroyed, and child
// windows are not entered in the map at all, so callers have to test for it.
TopWindow* shownWindow(HWND hwnd) {
    auto it = shown().windows.find(hwnd);
    return it == shown().windows.end() ? nullptr : it->second.get();
}

// For callers without a backend object at hand. The reason for a failure is dropped, and a null
// result is all they learn.
DisplayThread* display() {
    std::string ignored;
    return DisplayThread::open(ignored);
}

// Turns a cursor name of ours into the CSS name GTK expects, by a linear search: "ibeam" gives
// "text", while a name not in the table gives "default".
const char* cssCursorName(const std::string& name) {
    static const std::pair<const char*, const char*> names[] = {
        {"arrow", "default"},   {"ibeam", "text"},      {"wait", "wait"},
        {"cross", "crosshair"}, {"uparrow", "default"}, {"sizeall", "move"},
        {"no", "not-allowed"},  {"hand", "pointer"},    {"appstarting", "progress"}};
    for (const auto& [ours, css] : names)
        if (name == ours)
            return css;
    return "default";
}

void applyCursor(TopWindow& top) {
    gtk_widget_set_cursor_from_name(top.area, cssCursorName(shown().cursor));
}

// --- Pixels ---------------------------------------------------------------------------------

void drawFrame(GtkDrawingArea*, cairo_t* cr, int, int, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    // Until the first blit there is no image, and the area is left unpainted.
    if (!top->frame)
        return;
    // SOURCE replaces what is on the target instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, top->frame, 0, 0);
    cairo_paint(cr);
}

// Copies presented pixels into the window's frame, which follows the client area's size.
void blit(TopWindow& top, int clientWidth, int clientHeight, const RECT& at, int width, int height,
          const std::vector<std::uint32_t>& pixels) {
    // The frame is replaced when the client size differs from it. The old picture is painted into
    // the new frame first, because a present can bring just a damaged part and the rest has to
    // keep its pixels.
    if (!top.frame || cairo_image_surface_get_width(top.frame) != clientWidth ||
        cairo_image_surface_get_height(top.frame) != clientHeight) {
        // A size of zero is raised to 1, so that there is a pixel to hold.
        cairo_surface_t* next = cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, std::max(1, clientWidth), std::max(1, clientHeight));
        if (top.frame) {
            cairo_t* cr = cairo_create(next);
            cairo_set_source_surface(cr, top.frame, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(top.frame);
        }
        top.frame = next;
    }
    // Cairo requires a flush before the pixels are written directly and a mark_dirty afterwards;
    // otherwise it may work from stale copies of them.
    cairo_surface_flush(top.frame);
    auto* base = cairo_image_surface_get_data(top.frame);
    int stride = cairo_image_surface_get_stride(top.frame);
    int frameWidth = cairo_image_surface_get_width(top.frame);
    int frameHeight = cairo_image_surface_get_height(top.frame);
    // Clips each row to the frame, since the frame and the rectangle can disagree. With at.left =
    // -3, width = 10 and a frame 100 wide, left is 0 and right is 7, so 7 pixels (28 bytes) are
    // copied, starting at the fourth pixel of the source row.
    for (int y = 0; y < height; ++y) {
        int row = int(at.top) + y;
        if (row < 0 || row >= frameHeight)
            continue;
        int left = std::max(0, int(at.left));
        int right = std::min(frameWidth, int(at.left) + width);
        if (left >= right)
            continue;
        // The frame is addressed by its stride, which may be larger than four bytes times the
        // width. The source rows are packed with no gap, so they are addressed by width alone.
        std::memcpy(base + std::ptrdiff_t(row) * stride + std::ptrdiff_t(left) * 4,
                    pixels.data() + std::size_t(y) * std::size_t(width) +
                        std::size_t(left - int(at.left)),
                    std::size_t(right - left) * 4);
    }
    cairo_surface_mark_dirty(top.frame);
    gtk_widget_queue_draw(top.area);
}

// --- Geometry ---------------------------------------------------------------------------------

int barHeight(TopWindow& top) {
    // A hidden bar takes no room. For a visible one, the natural height is measured rather than
    // read from the layout, so it is available before the window has been laid out.
    if (!gtk_widget_get_visible(top.bar))
        return 0;
    int minimum = 0, natural = 0;
    gtk_widget_measure(top.bar, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
    return natural;
}

// Asks for a window that leaves the client area its wanted size under the menu bar: a client of
// 200 by 100 with a bar 30 high gives 200 by 130. It has to be called again whenever the bar's
// height changes.
void applySize(TopWindow& top) {
    gtk_window_set_default_size(GTK_WINDOW(top.window), std::max(1, top.width),
                                std::max(1, top.height) + barHeight(top));
}

// GTK leaves placement to the window manager; on X11 afxkit's position is asked for directly,
// so that a window appears where the program put it (the manager may still decide otherwise).
// Wayland places windows itself.
void applyPosition(TopWindow& top) {
    // There is no surface before the window is realized, and then nothing happens; windowRealized
    // calls this again. The stored y is that of the client area, so the bar's height is taken off:
    // 100 with a bar of 25 gives 75, and 10 gives 0 because of the clamp.
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(top.window)))
        moveX11Surface(surface, top.x, std::max(0, top.y - barHeight(top)));
}

// The person resized the window: afxkit learns the new client size through the input API.
void areaResized(GtkDrawingArea*, int width, int height, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    // The signal also follows sizes that afxkit asked for. moveWindow stores those before applying
    // them, so they compare equal here and are not sent back.
    if (width == top->width && height == top->height)
        return;
    // The new size is stored before it is reported, so that a moveWindow with the same size in
    // response finds nothing to change.
    top->width = width;
    top->height = height;
    input::resizeClient(top->hwnd, width, height);
}

// --- Menus ---------------------------------------------------------------------------------

void rebuildBar(TopWindow& top);

// One menu opened from the bar or by TrackPopupMenu, until it closes.
struct MenuSession {
    // The window is held by handle rather than by pointer, as it can be destroyed while the
    // session is still referenced by its handlers.
    HWND hwnd = nullptr;
    bool fromBar = false;
    // Makes the first answer final. A chosen item answers before the pop-up closes, and the close
    // handler then tries to answer 0.
    bool answered = false;
    // The outermost popover. Closing this one closes the whole chain, also when the item was
    // picked in a submenu.
    GtkWidget* root = nullptr;
    // TrackPopupMenu's waiting thread: its answer and how to wake it.
    std::shared_ptr<struct PopupAnswer> answer;
};

// Shared by the thread waiting in trackPopupMenuAt and the display thread. The lock covers done
// and command; thread is filled in before the object is posted and not changed afterwards, so it
// is read without the lock.
struct PopupAnswer {
    std::mutex lock;
    bool done = false;
    UINT command = 0;
    DWORD thread = 0;
};

// Delivers the result of a menu once, by one of two ways: a bar menu reports through the input
// functions, a tracked menu fills in its PopupAnswer. Command 0 means that nothing was chosen.
void answerSession(MenuSession& session, UINT command) {
    if (session.answered)
        return;
    session.answered = true;
    if (session.fromBar) {
        input::closeMenuBarPopup(session.hwnd, command);
    } else if (session.answer) {
        {
            std::lock_guard guard(session.answer->lock);
            session.answer->done = true;
            session.answer->command = command;
        }
        // Woken after done is set and the lock released. The waiting loop tests done only between
        // messages, so without this call it could stay blocked in GetMessageA.
        input::wakeThread(session.answer->thread);
    }
}

GtkWidget* buildMenuBox(const MenuList& items, const std::shared_ptr<MenuSession>& session);

// Owned by the signal connection of its button. Its share of the session keeps the session alive
// as long as a button can still be clicked.
struct ItemClick {
    std::shared_ptr<MenuSession> session;
    UINT command;
};

void itemClicked(GtkButton*, gpointer data) {
    auto* click = static_cast<ItemClick*>(data);
    // A copy, so that the session outlives the popdown below even if the click data is released
    // with its button.
    auto session = click->session;
    // The answer has to come before the popdown. Closing runs popupClosed, whose answer of 0 would
    // otherwise win over the chosen command.
    answerSession(*session, click->command);
    if (session->root)
        gtk_popover_popdown(GTK_POPOVER(session->root));
}

// GLib calls this when the closure of the connection is released, so the data lives exactly as
// long as the handler that uses it.
void freeClick(gpointer data, GClosure*) {
    delete static_cast<ItemClick*>(data);
}

// The data is the submenu's popover, which buildMenuBox connected to this button. Opening it
// answers nothing; the session stays open until an item is clicked or the root closes.
void openSubmenu(GtkButton* button, gpointer data) {
    gtk_popover_popup(GTK_POPOVER(data));
    (void)button;
}

// The label is set as Pango markup, so mnemonicMarkup has to return well-formed markup even for
// text that contains an ampersand or an angle bracket.
GtkWidget* labelWithMnemonic(const std::string& text) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), mnemonicMarkup(text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

// A letter typed into an open pop-up picks the item it is the mnemonic of, as in the system's
// menus.
gboolean popupKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                         gpointer data) {
    // Control and Alt combinations are not mnemonics here and go on to other handlers.
    if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK))
        return FALSE;
    // Lowering the key first makes Shift and Caps Lock irrelevant. Mnemonics are stored as a
    // single byte, so a key without a character and one outside ASCII are both passed on.
    gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (!c || c > 0x7F)
        return FALSE;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(data)); child;
         child = gtk_widget_get_next_sibling(child)) {
        // A separator carries no such data and an item without a mnemonic carries 0; both read as
        // 0 and are skipped. The first sensitive match wins when two items share a letter.
        auto mnemonic = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child), "afx-mnemonic"));
        if (mnemonic && mnemonic == int(c) && gtk_widget_get_sensitive(child)) {
            // Emitting the button's own signal sends the key down the same path as a mouse click,
            // whether the item is a command or opens a submenu.
            g_signal_emit_by_name(child, "clicked");
            return TRUE;
        }
    }
    return FALSE;
}

// Builds the rows of one menu level and calls itself for submenus. All levels get the same
// session, so a command picked at any depth answers the one menu that was opened.
GtkWidget* buildMenuBox(const MenuList& items, const std::shared_ptr<MenuSession>& session) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(popupKeyPressed), box);
    gtk_widget_add_controller(box, keys);
    for (const auto& item : items) {
        if (item.separator) {
            gtk_box_append(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
            continue;
        }
        // Each row holds the check mark, the text and the right-hand column, in this order.
        // describePopup takes the second child as the text, so the order cannot change without
        // changing it too.
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        GtkWidget* mark = gtk_label_new(item.checked ? "\u2713" : "");
        // A minimum width for the mark keeps the texts aligned whether or not an item is checked.
        gtk_widget_set_size_request(mark, 14, -1);
        gtk_box_append(GTK_BOX(row), mark);
        GtkWidget* text = labelWithMnemonic(item.label);
        gtk_widget_set_hexpand(text, TRUE);
        gtk_box_append(GTK_BOX(row), text);
        // The last column shows an arrow for a submenu and the shortcut text for a command.
        GtkWidget* right = gtk_label_new(item.popup ? "\u25B8" : item.accelerator.c_str());
        gtk_label_set_xalign(GTK_LABEL(right), 1);
        gtk_widget_add_css_class(right, "dim-label");
        gtk_box_append(GTK_BOX(row), right);

        GtkWidget* button = gtk_button_new();
        gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
        gtk_button_set_child(GTK_BUTTON(button), row);
        gtk_widget_set_sensitive(button, !item.grayed);
        // The cast through unsigned char keeps the stored value from being negative.
        // popupKeyPressed reads it back, with 0 standing for no mnemonic.
        g_object_set_data(G_OBJECT(button), "afx-mnemonic",
                          GINT_TO_POINTER(int(static_cast<unsigned char>(mnemonicOf(item.label)))));
        // A submenu is a popover parented by hand to its button. Its item id is not used, as
        // clicking it opens the level below instead of answering.
        if (item.popup) {
            GtkWidget* inner = gtk_popover_new();
            gtk_popover_set_has_arrow(GTK_POPOVER(inner), FALSE);
            gtk_popover_set_position(GTK_POPOVER(inner), GTK_POS_RIGHT);
            gtk_popover_set_child(GTK_POPOVER(inner), buildMenuBox(item.items, session));
            gtk_widget_set_parent(inner, button);
            g_signal_connect(button, "clicked", G_CALLBACK(openSubmenu), inner);
            // The popover is the button's child outside its layout: unparent it with the button.
            g_signal_connect_swapped(button, "destroy", G_CALLBACK(gtk_widget_unparent), inner);
        } else {
            g_signal_connect_data(button, "clicked", G_CALLBACK(itemClicked),
                                  new ItemClick{session, item.id}, freeClick, GConnectFlags(0));
        }
        gtk_box_append(GTK_BOX(box), button);
    }
    return box;
}

// Owned by the connection of the "closed" signal, which gives popupClosed its share of the
// session.
struct SessionHolder {
    std::shared_ptr<MenuSession> session;
};

// Unparents a closed pop-up and drops the window's hold on it.
void releasePopup(TopWindow& top, GtkWidget* popover) {
    // Both the idle callback and destroyShown release pop-ups, so one may come second. The list
    // tells: a popover no longer on it has been dealt with, and its reference must not be dropped
    // twice.
    auto it = std::find(top.closing.begin(), top.closing.end(), popover);
    if (it == top.closing.end())
        return;
    top.closing.erase(it);
    if (gtk_widget_get_parent(popover))
        gtk_widget_unparent(popover);
    // Gives back the reference that popupClosed took for the closing list.
    g_object_unref(popover);
}

void popupClosed(GtkPopover* popover, gpointer data) {
    auto* holder = static_cast<SessionHolder*>(data);
    auto session = holder->session;
    // Covers a menu dismissed without a choice. After a click the session is answered already and
    // this does nothing.
    answerSession(*session, 0);
    if (TopWindow* top = shownWindow(session->hwnd); top && top->popup == GTK_WIDGET(popover))
        top->popup = nullptr;
    // Let go once GTK is done with the signal, or with the window if that goes first.
    TopWindow* top = shownWindow(session->hwnd);
    // With the window gone there is no list to put the popover on, and nothing is left to release
    // here.
    if (!top)
        return;
    // Two references are taken. This one belongs to the closing list and goes with releasePopup;
    // the one in Release keeps the pointer valid for the idle callback even if destroyShown
    // empties the list first.
    top->closing.push_back(GTK_WIDGET(g_object_ref(popover)));
    struct Release {
        HWND hwnd;
        GtkWidget* popover;
    };
    g_idle_add_once(
        [](gpointer data) {
            auto* release = static_cast<Release*>(data);
            // The window is looked up again, because it can be destroyed between the signal and
            // this callback.
            if (TopWindow* owner = shownWindow(release->hwnd))
                releasePopup(*owner, release->popover);
            g_object_unref(release->popover);
            delete release;
        },
        new Release{session->hwnd, GTK_WIDGET(g_object_ref(popover))});
}

void freeHolder(gpointer data, GClosure*) {
    delete static_cast<SessionHolder*>(data);
}

// Builds a root popover under its parent without opening it. The caller stores it in
// TopWindow::popup, which marks a menu as open until popupClosed clears it, and then pops it up.
GtkWidget* makePopup(GtkWidget* parent, const MenuList& items,
                     const std::shared_ptr<MenuSession>& session) {
    GtkWidget* popover = gtk_popover_new();
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    gtk_widget_set_halign(popover, GTK_ALIGN_START);
    gtk_popover_set_child(GTK_POPOVER(popover), buildMenuBox(items, session));
    // A popover parented by hand is not removed with a container's children, so releasePopup has
    // to unparent it once it has closed.
    gtk_widget_set_parent(popover, parent);
    session->root = popover;
    g_signal_connect_data(popover, "closed", G_CALLBACK(popupClosed), new SessionHolder{session},
                          freeHolder, GConnectFlags(0));
    return popover;
}

struct BarClick {
    HWND hwnd;
    // The index in the menu, with separators counted, as openMenuBarPopup is given it.
    UINT position;
    UINT command; // an item of the bar itself; 0 for a pop-up
};

// A bar item with a command is picked at once. A pop-up is not opened here: the request goes to
// afxkit, and the popover appears when showMenuBarPopup is called.
void barClicked(GtkButton*, gpointer data) {
    auto* click = static_cast<BarClick*>(data);
    if (click->command)
        input::pickMenuItem(click->hwnd, click->command);
    else
        input::openMenuBarPopup(click->hwnd, click->position);
}

void freeBarClick(gpointer data, GClosure*) {
    delete static_cast<BarClick*>(data);
}

// Replaces all the bar's buttons from barItems. Removing the old buttons drops their connections
// and with them the BarClick data.
void rebuildBar(TopWindow& top) {
    for (GtkWidget* button : top.barButtons)
        gtk_box_remove(GTK_BOX(top.bar), button);
    top.barButtons.clear();
    UINT position = 0;
    for (const auto& item : top.barItems) {
        if (!item.separator) {
            GtkWidget* button = gtk_button_new();
            gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
            gtk_button_set_child(GTK_BUTTON(button), labelWithMnemonic(item.label));
            // Clicking the bar must not take the keyboard focus away from the client area.
            gtk_widget_set_focus_on_click(button, FALSE);
            gtk_widget_set_sensitive(button, !item.grayed);
            g_signal_connect_data(button, "clicked", G_CALLBACK(barClicked),
                                  new BarClick{top.hwnd, position, item.popup ? 0 : item.id},
                                  freeBarClick, GConnectFlags(0));
            gtk_box_append(GTK_BOX(top.bar), button);
            top.barButtons.push_back(button);
        } else {
            top.barButtons.push_back(nullptr);
        }
        // Counts separators as well, so for File, a separator and Edit, the position given to Edit
        // is 2.
        ++position;
    }
    // Leaves real buttons alone in the list, which is the layout that barButtonAt and
    // describeWindow expect.
    std::erase(top.barButtons, nullptr);
    // A window without menu items has no bar, and barHeight then gives 0.
    gtk_widget_set_visible(top.bar, !top.barItems.empty());
}

// Finds the button for a menu position by counting the items that have one. For File, a separator
// and Edit, position 2 gives the second button, at index 1. A separator's position or one past the
// end gives null.
GtkWidget* barButtonAt(TopWindow& top, UINT position) {
    std::size_t shownIndex = 0;
    for (UINT i = 0; i < top.barItems.size(); ++i) {
        if (top.barItems[i].separator)
            continue;
        if (i == position)
            return shownIndex < top.barButtons.size() ? top.barButtons[shownIndex] : nullptr;
        ++shownIndex;
    }
    return nullptr;
}

// --- Keyboard -------------------------------------------------------------------------------

gboolean keyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                    GdkModifierType state, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    if (top->popup)
        return FALSE; // the open menu takes the keys
    // The menu shortcuts and virtual keys are matched against the key without Shift, while the
    // modifiers are passed separately.
    guint plain = unshiftedKeyval(gtk_widget_get_display(top->window), keycode, keyval);
    unsigned modifiers = modifiersOf(state);
    // Alt with a mnemonic of the menu bar, and F10, open the bar's pop-up as the system does.
    if (modifiers == input::Alt || (plain == GDK_KEY_F10 && modifiers == input::None)) {
        gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(plain));
        // The first match is taken. F10 skips plain commands and so opens the first pop-up that is
        // not grayed; Alt with a letter can also pick a command that sits on the bar.
        for (UINT i = 0; i < top->barItems.size(); ++i) {
            const auto& item = top->barItems[i];
            if (item.separator || item.grayed || (plain == GDK_KEY_F10 && !item.popup))
                continue;
            // A key without a character gives c = 0, and the test keeps it from matching a label
            // that has no mnemonic.
            if (plain == GDK_KEY_F10 || (c && mnemonicOf(item.label) == char(c))) {
                if (item.popup)
                    input::openMenuBarPopup(top->hwnd, i);
                else
                    input::pickMenuItem(top->hwnd, item.id);
                return TRUE;
            }
        }
    }
    // A virtual key is consumed here. As this controller runs in the capture phase, GTK's own use
    // of the key, such as moving the focus, does not happen.
    if (UINT vk = virtualKeyOf(plain)) {
        input::pressKey(top->hwnd, vk, modifiers);
        return TRUE;
    }
    // Everything else is text for the input method.
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    // The input method was attached to the window by createShown, which also ties its lifetime to
    // the window's.
    auto* im =
        static_cast<GtkIMContext*>(g_object_get_data(G_OBJECT(top->window), "afx-im-context"));
    // The input method may hold keys back while it composes a character. The finished text arrives
    // later in imCommitted, so one key press need not give one character.
    return event && im && gtk_im_context_filter_keypress(im, event);
}

void imCommitted(GtkIMContext*, const char* text, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    // The text is UTF-8 and can hold several characters at once.
    input::typeText(top->hwnd, text);
}

// --- Pointer ---------------------------------------------------------------------------------

unsigned pointerModifiers(GtkEventController* controller) {
    return modifiersOf(gtk_event_controller_get_current_event_state(controller));
}

// The conversion cuts the fraction off towards zero: 12.9 becomes 12.
POINT clientPoint(double x, double y) {
    return POINT{LONG(x), LONG(y)};
}

// The gesture listens to all buttons, so this has to tell them apart. Buttons other than the
// secondary and the middle one are reported as Left.
input::Button buttonOf(GtkGestureSingle* gesture) {
    switch (gtk_gesture_single_get_current_button(gesture)) {
    case GDK_BUTTON_SECONDARY:
        return input::Button::Right;
    case GDK_BUTTON_MIDDLE:
        return input::Button::Middle;
    default:
        return input::Button::Left;
    }
}

void pointerPressed(GtkGestureClick* gesture, int, double x, double y, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    // The focus goes to the client area before the press is reported, so that keys typed next
    // reach the input method's widget.
    gtk_widget_grab_focus(top->area);
    input::mouseDown(top->hwnd, clientPoint(x, y), buttonOf(GTK_GESTURE_SINGLE(gesture)),
                     pointerModifiers(GTK_EVENT_CONTROLLER(gesture)));
}

void pointerReleased(GtkGestureClick* gesture, int, double x, double y, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    input::mouseUp(top->hwnd, clientPoint(x, y), buttonOf(GTK_GESTURE_SINGLE(gesture)),
                   pointerModifiers(GTK_EVENT_CONTROLLER(gesture)));
}

void pointerMoved(GtkEventControllerMotion* motion, double x, double y, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    input::mouseMove(top->hwnd, clientPoint(x, y), pointerModifiers(GTK_EVENT_CONTROLLER(motion)));
}

gboolean wheelTurned(GtkEventControllerScroll* scroll, double, double dy, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    double x = 0, y = 0;
    // A scroll signal carries no position, so it is taken from the event. Without an event it
    // stays at 0, 0.
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(scroll));
    if (event)
        gdk_event_get_position(event, &x, &y);
    // Where the event is reported in the surface's coordinates, the client area starts below
    // the menu bar.
    graphene_point_t inArea;
    graphene_point_t inWindow = GRAPHENE_POINT_INIT(float(x), float(y));
    // Moves the point from the window's coordinates to the client area's. If the two cannot be
    // related, the window's coordinates are used as they are.
    if (gtk_widget_compute_point(top->window, top->area, &inWindow, &inArea)) {
        x = inArea.x;
        y = inArea.y;
    }
    // One notch away from the user is +WHEEL_DELTA (120); GDK counts it as -1.
    input::wheel(top->hwnd, clientPoint(x, y), int(-dy * 120),
                 pointerModifiers(GTK_EVENT_CONTROLLER(scroll)));
    return TRUE;
}

// Attaches the mouse handlers to the client area, which takes ownership of the controllers. They
// get the address of top, which is why the TopWindow must not move.
void addPointer(TopWindow& top) {
    GtkGesture* clicks = gtk_gesture_click_new();
    // Button 0 makes the gesture answer to every button; by default it would follow the primary
    // one alone.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(clicks), 0);
    g_signal_connect(clicks, "pressed", G_CALLBACK(pointerPressed), &top);
    g_signal_connect(clicks, "released", G_CALLBACK(pointerReleased), &top);
    gtk_widget_add_controller(top.area, GTK_EVENT_CONTROLLER(clicks));
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(pointerMoved), &top);
    gtk_widget_add_controller(top.area, motion);
    // DISCRETE asks for whole steps instead of the small amounts a touchpad sends, which suits the
    // notches that wheelTurned computes with.
    GtkEventController* scroll = gtk_event_controller_scroll_new(GtkEventControllerScrollFlags(
        GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
    g_signal_connect(scroll, "scroll", G_CALLBACK(wheelTurned), &top);
    gtk_widget_add_controller(top.area, scroll);
}

// --- Window signals -------------------------------------------------------------------------

gboolean closeRequested(GtkWindow*, gpointer data) {
    input::requestClose(static_cast<TopWindow*>(data)->hwnd);
    return TRUE; // afxkit decides; it destroys the window when WM_CLOSE lets it
}

void activeChanged(GObject* object, GParamSpec*, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    // The property also changes when the window loses the focus, and that is not reported from
    // here.
    if (!gtk_window_is_active(GTK_WINDOW(object)))
        return;
    auto& presented = shown().presented;
    // An activation that afxkit asked for is dropped together with the older entries, since the
    // display may skip windows presented in quick succession. With A, B and C waiting, an answer
    // for B removes A and B and leaves C.
    if (auto echo = std::find(presented.begin(), presented.end(), top->hwnd);
        echo != presented.end()) {
        presented.erase(presented.begin(), echo + 1);
        return;
    }
    // What remains is the person's doing, and it is reported unless the window counts as active
    // already.
    if (shown().active != top->hwnd) {
        shown().active = top->hwnd;
        input::activate(top->hwnd);
    }
}

void presentForAfxkit(TopWindow& top) {
    // The display sends no answer for a window that is active already.
    if (gtk_window_is_active(GTK_WINDOW(top.window))) {
        gtk_window_present(GTK_WINDOW(top.window));
        return;
    }
    auto& presented = shown().presented;
    // Noted before presenting, so that activeChanged finds the entry even if the answer comes
    // during the call.
    presented.push_back(top.hwnd);
    // A display that never answers (no window manager to hand out focus) leaves no backlog.
    while (presented.size() > 16)
        presented.pop_front();
    gtk_window_present(GTK_WINDOW(top.window));
}

void surfaceStateChanged(GObject* object, GParamSpec*, gpointer data) {
    auto* top = static_cast<TopWindow*>(data);
    bool minimized = gdk_toplevel_get_state(GDK_TOPLEVEL(object)) & GDK_TOPLEVEL_STATE_MINIMIZED;
    // The state property changes for other reasons too, such as focus or maximizing. Comparing
    // with the stored flag filters those out, along with the changes that setMinimized asked for.
    if (minimized == top->minimized)
        return;
    top->minimized = minimized;
    if (minimized)
        input::minimize(top->hwnd);
    else
        input::restore(top->hwnd);
}

void windowRealized(GtkWidget* widget, gpointer data) {
    // The surface first exists when the window is realized, so its state handler is connected here
    // and not in createShown. The same holds for the position, which needs a surface to move.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    g_signal_connect(surface, "notify::state", G_CALLBACK(surfaceStateChanged), data);
    applyPosition(*static_cast<TopWindow*>(data));
}

// Makes the display's icon theme search a directory of ours (once each).
void searchIcons(const std::string& directory) {
    static std::set<std::string> searched;
    GdkDisplay* display = gdk_display_get_default();
    // The order of the tests matters: a directory is entered in the set only when there is a
    // display to give it to, so a call without one does not use up its single chance.
    if (directory.empty() || !display || !searched.insert(directory).second)
        return;
    gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), directory.c_str());
}

// Builds the window with a hidden menu bar above the drawing area that shows the client image. The
// handlers all receive the TopWindow's address, which stays the same when the unique_ptr moves
// into the map at the end.
void createShown(const BackendWindow& made, const IconInTheme& icon) {
    auto top = std::make_unique<TopWindow>();
    top->hwnd = made.hwnd;
    // An empty or inverted rectangle still gives a client area of one pixel.
    top->width = std::max<LONG>(1, made.rect.right - made.rect.left);
    top->height = std::max<LONG>(1, made.rect.bottom - made.rect.top);
    top->x = made.rect.left;
    top->y = made.rect.top;
    top->window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(top->window), made.title.c_str());
    searchIcons(icon.searchPath);
    if (!icon.name.empty())
        gtk_window_set_icon_name(GTK_WINDOW(top->window), icon.name.c_str());
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    top->bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(top->bar, "menubar");
    // Hidden until setMenu brings items, so that applySize below adds no height for it.
    gtk_widget_set_visible(top->bar, FALSE);
    top->area = gtk_drawing_area_new();
    gtk_widget_set_hexpand(top->area, TRUE);
    gtk_widget_set_vexpand(top->area, TRUE);
    // A drawing area does not take the focus by default, and the focus calls elsewhere would fail.
    gtk_widget_set_focusable(top->area, TRUE);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(top->area), drawFrame, top.get(), nullptr);
    g_signal_connect(top->area, "resize", G_CALLBACK(areaResized), top.get());
    gtk_box_append(GTK_BOX(column), top->bar);
    gtk_box_append(GTK_BOX(column), top->area);
    gtk_window_set_child(GTK_WINDOW(top->window), column);

    GtkEventController* keys = gtk_event_controller_key_new();
    // In the capture phase the window sees a key before the focused widget does, so a menu bar
    // button with the focus cannot take it first.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), top.get());
    gtk_widget_add_controller(top->window, keys);
    GtkIMContext* im = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im, top->area);
    g_signal_connect(im, "commit", G_CALLBACK(imCommitted), top.get());
    // The window now owns the input method context and releases it when it is finalized.
    // keyPressed finds it by this name.
    g_object_set_data_full(G_OBJECT(top->window), "afx-im-context", im, g_object_unref);

    addPointer(*top);
    g_signal_connect(top->window, "close-request", G_CALLBACK(closeRequested), top.get());
    g_signal_connect(top->window, "notify::is-active", G_CALLBACK(activeChanged), top.get());
    g_signal_connect(top->window, "realize", G_CALLBACK(windowRealized), top.get());
    applySize(*top);
    applyCursor(*top);
    // The unique_ptr is empty after the next line, so the reference to its object is taken first.
    TopWindow& created = *top;
    // Entered in the map before presenting, so that work running because of the present can find
    // the window by its handle.
    shown().windows[made.hwnd] = std::move(top);
    if (made.visible)
        presentForAfxkit(created);
}

// Takes a window apart in an order that matters: pop-ups go first, then the handlers that point to
// the TopWindow, then the widgets, and last the map entry that owns the object.
void destroyShown(HWND hwnd) {
    auto it = shown().windows.find(hwnd);
    if (it == shown().windows.end())
        return;
    TopWindow& top = *it->second;
    if (GtkWidget* popup = top.popup)
        gtk_popover_popdown(GTK_POPOVER(popup)); // closing it puts it on the closing list
    // releasePopup removes the entry it is given, so the loop ends. Done here, it leaves the idle
    // callbacks with nothing but their own reference to drop.
    while (!top.closing.empty())
        releasePopup(top, top.closing.back());
    // The surface's state handler was connected separately in windowRealized, so disconnecting the
    // window's handlers would not cover it.
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(top.window)))
        g_signal_handlers_disconnect_by_data(surface, &top);
    // Destroying the window can change its properties, and the handlers must not report that as
    // input for a window that is going away.
    g_signal_handlers_disconnect_by_data(top.window, &top);
    gtk_window_destroy(GTK_WINDOW(top.window));
    // TopWindow holds the surface as a plain pointer and has no destructor to release it.
    if (top.frame)
        cairo_surface_destroy(top.frame);
    if (shown().active == hwnd)
        shown().active = nullptr;
    // Has to stay last, since top refers to the object that this deletes.
    shown().windows.erase(it);
}

// --- Message boxes --------------------------------------------------------------------------

struct BoxAnswer {
    std::mutex lock;
    bool done = false;
    int answer = 0;
    DWORD thread = 0;
    GtkWidget* dialog = nullptr; // display thread only
};

// Used for each button and also for the close request, where the answer is the one for Escape, or
// 0 if the box may not be closed that way.
struct BoxButton {
    std::shared_ptr<BoxAnswer> box;
    int answer;
};

// The first answer ends the box, and later ones return early. That lets messageBox send a default
// answer after a WM_QUIT without checking whether a button was clicked meanwhile.
void finishBox(const std::shared_ptr<BoxAnswer>& box, int answer) {
    {
        std::lock_guard guard(box->lock);
        if (box->done)
            return;
        box->done = true;
        box->answer = answer;
    }
    // The dialog is destroyed after the lock is released, so handlers that run during it cannot
    // meet a held lock. The pointer is null if the box was not shown.
    if (box->dialog)
        gtk_window_destroy(GTK_WINDOW(box->dialog));
    box->dialog = nullptr;
    input::wakeThread(box->thread);
}

void boxButtonClicked(GtkButton*, gpointer data) {
    auto* button = static_cast<BoxButton*>(data);
    finishBox(button->box, button->answer);
}

void freeBoxButton(gpointer data, GClosure*) {
    delete static_cast<BoxButton*>(data);
}

struct BoxSpec {
    std::vector<std::pair<const char*, int>> buttons;
    int escape; // the answer of Escape and the close box; 0 when neither closes the box
};

// Chooses the buttons from the type bits of the message box style. Abort/Retry/Ignore and Yes/No
// have no neutral answer, so their escape is 0 and a button must be clicked; a box with OK alone
// answers IDOK to Escape.
BoxSpec boxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{{"_OK", IDOK}, {"_Cancel", IDCANCEL}}, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {{{"_Abort", IDABORT}, {"_Retry", IDRETRY}, {"_Ignore", IDIGNORE}}, 0};
    case MB_YESNOCANCEL:
        return {{{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}}, IDCANCEL};
    case MB_YESNO:
        return {{{"_Yes", IDYES}, {"_No", IDNO}}, 0};
    case MB_RETRYCANCEL:
        return {{{"_Retry", IDRETRY}, {"_Cancel", IDCANCEL}}, IDCANCEL};
    default:
        return {{{"_OK", IDOK}}, IDOK};
    }
}

// The names are standard ones that icon themes provide. Null means the style asks for no icon, and
// showBox then leaves the image out.
const char* boxIcon(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return "dialog-error";
    case MB_ICONQUESTION:
        return "dialog-question";
    case MB_ICONEXCLAMATION:
        return "dialog-warning";
    case MB_ICONASTERISK:
        return "dialog-information";
    default:
        return nullptr;
    }
}

gboolean boxCloseRequested(GtkWindow*, gpointer data) {
    auto* holder = static_cast<BoxButton*>(data);
    if (holder->answer)
        finishBox(holder->box, holder->answer);
    // TRUE keeps GTK from destroying the dialog itself: finishBox does that when there is an
    // answer, and with answer 0 the box stays open.
    return TRUE;
}

// Builds and shows the dialog on the display thread and returns at once. The answer arrives later
// through finishBox, from a button or from the close request.
void showBox(const std::shared_ptr<BoxAnswer>& box, HWND owner, const std::string& text,
             const std::string& caption, UINT type) {
    BoxSpec spec = boxButtons(type);
    GtkWidget* dialog = gtk_window_new();
    box->dialog = dialog;
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    // The close button is offered only where closing has an answer.
    gtk_window_set_deletable(GTK_WINDOW(dialog), spec.escape != 0);
    // An owner that is not a top-level window known here is not found, and the dialog then has no
    // parent window.
    if (TopWindow* parent = owner ? shownWindow(owner) : nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent->window));
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_margin_top(column, 18);
    gtk_widget_set_margin_bottom(column, 12);
    gtk_widget_set_margin_start(column, 18);
    gtk_widget_set_margin_end(column, 18);
    GtkWidget* message = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if (const char* icon = boxIcon(type)) {
        GtkWidget* image = gtk_image_new_from_icon_name(icon);
        gtk_image_set_icon_size(GTK_IMAGE(image), GTK_ICON_SIZE_LARGE);
        gtk_box_append(GTK_BOX(message), image);
    }
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(message), label);
    gtk_box_append(GTK_BOX(column), message);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    // The default button is a number in bits 8 to 11 of the style: MB_DEFBUTTON2 is 0x100, which
    // gives index 1, the second button.
    UINT which = (type & MB_DEFMASK) >> 8;
    GtkWidget* chosen = nullptr;
    for (std::size_t i = 0; i < spec.buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_mnemonic(spec.buttons[i].first);
        g_signal_connect_data(button, "clicked", G_CALLBACK(boxButtonClicked),
                              new BoxButton{box, spec.buttons[i].second}, freeBoxButton,
                              GConnectFlags(0));
        gtk_box_append(GTK_BOX(buttons), button);
        // The first button is taken to begin with and replaced when the wanted index comes. If the
        // style names a third button in a box with one, the first stays chosen, so chosen is not
        // null after the loop.
        if (i == which || !chosen)
            chosen = button;
    }
    gtk_box_append(GTK_BOX(column), buttons);
    gtk_window_set_child(GTK_WINDOW(dialog), column);
    g_signal_connect_data(dialog, "close-request", G_CALLBACK(boxCloseRequested),
                          new BoxButton{box, spec.escape}, freeBoxButton, GConnectFlags(0));
    if (spec.escape) {
        GtkEventController* keys = gtk_shortcut_controller_new();
        // Escape triggers the window's close action, which raises the same close request as the
        // close button, so both give the same answer.
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(keys),
            gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                             gtk_named_action_new("window.close")));
        gtk_widget_add_controller(dialog, keys);
    }
    // Return then activates the chosen button, and the focus is put on it as well once the dialog
    // is visible.
    gtk_window_set_default_widget(GTK_WINDOW(dialog), chosen);
    gtk_widget_set_visible(dialog, TRUE);
    gtk_widget_grab_focus(chosen);
}

// --- Clipboard ------------------------------------------------------------------------------

struct ClipboardRead {
    // The lock covers the fields below. The object is shared, because the reader can give up
    // waiting while the display thread still has the answer to deliver.
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool found = false;
    std::string text;
};

void textRead(GObject* source, GAsyncResult* result, gpointer data) {
    // desktopClipboardText allocated this shared_ptr for the asynchronous call. This callback owns
    // it and deletes it when the result has been stored.
    auto* shared = static_cast<std::shared_ptr<ClipboardRead>*>(data);
    char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
    {
        std::lock_guard guard((*shared)->lock);
        (*shared)->done = true;
        (*shared)->found = text != nullptr;
        // A failed read gives null; found then stays false, yet done is set so that the waiting
        // thread does not sit out its time limit.
        if (text)
            (*shared)->text = text;
        (*shared)->answered.notify_all();
    }
    g_free(text);
    delete shared;
}

// --- The backend ----------------------------------------------------------------------------

class GtkBackend final : public Backend {
public:
    // The thread is kept by reference and not owned, so it must outlive the backend.
    explicit GtkBackend(DisplayThread& thread) : display_(thread) {}

    const char* name() const override { return "gtk"; }

    void createWindow(const BackendWindow& window) override {
        // The mirror is told on the calling thread, for child windows as well as top-level ones;
        // the display hears of top-level windows only.
        DesktopMirror::instance().windowCreated(window);
        if (window.parent)
            return; // children are drawn into their top-level window's image
        gtk::IconInTheme icon = applicationIcon();
        // The lambda holds copies, since it may run after this call has returned and its arguments
        // are gone.
        display_.post([window, icon] { createShown(window, icon); });
    }

    void destroyWindow(HWND hwnd) override {
        DesktopMirror::instance().windowDestroyed(hwnd);
        // Posted for child windows too; destroyShown does not find them and returns.
        display_.post([hwnd] { destroyShown(hwnd); });
    }

    void showWindow(HWND hwnd, bool visible) override {
        DesktopMirror::instance().windowShown(hwnd, visible);
        display_.post([hwnd, visible] {
            TopWindow* top = shownWindow(hwnd);
            // A window already in the wanted state is left alone, so that showing it again does
            // not take the focus.
            if (!top || gtk_widget_get_visible(top->window) == visible)
                return;
            if (visible)
                presentForAfxkit(*top); // mapping a window hands it the focus
            else
                gtk_widget_set_visible(top->window, FALSE);
        });
    }

    void setMinimized(HWND hwnd, bool minimized) override {
        DesktopMirror::instance().windowMinimized(hwnd, minimized);
        display_.post([hwnd, minimized] {
            TopWindow* top = shownWindow(hwnd);
            if (!top || top->minimized == minimized)
                return;
            // Stored before GTK is asked, so that surfaceStateChanged sees no difference when the
            // display confirms the change and does not report it as input.
            top->minimized = minimized;
            if (minimized)
                gtk_window_minimize(GTK_WINDOW(top->window));
            else
                gtk_window_unminimize(GTK_WINDOW(top->window));
        });
    }

    void raiseWindow(HWND hwnd) override {
        display_.post([hwnd] {
            if (TopWindow* top = shownWindow(hwnd); top && gtk_widget_get_visible(top->window))
                presentForAfxkit(*top);
        });
    }

    void activateWindow(HWND hwnd) override {
        display_.post([hwnd] {
            TopWindow* top = shownWindow(hwnd);
            if (!top)
                return;
            // Set before presenting, and also for a hidden window, so that activeChanged does not
            // report this window back as newly activated.
            shown().active = hwnd;
            if (gtk_widget_get_visible(top->window))
                presentForAfxkit(*top);
            gtk_widget_grab_focus(top->area);
        });
    }

    void setWindowTitle(HWND hwnd, const std::string& title) override {
        DesktopMirror::instance().windowTitled(hwnd, title);
        display_.post([hwnd, title] {
            if (TopWindow* top = shownWindow(hwnd))
                gtk_window_set_title(GTK_WINDOW(top->window), title.c_str());
        });
    }

    void moveWindow(HWND hwnd, const RECT& client) override {
        // The rectangle is that of the client area, without the menu bar. Its size is raised to at
        // least 1 in each direction.
        int width = std::max<LONG>(1, client.right - client.left);
        int height = std::max<LONG>(1, client.bottom - client.top);
        int x = client.left, y = client.top;
        display_.post([hwnd, width, height, x, y] {
            TopWindow* top = shownWindow(hwnd);
            if (!top)
                return;
            // Position and size are compared separately, so a move alone does not ask for a new
            // size. The new values are stored first, because applyPosition, applySize and
            // areaResized work from them.
            if (top->x != x || top->y != y) {
                top->x = x;
                top->y = y;
                applyPosition(*top);
            }
            if (top->width != width || top->height != height) {
                top->width = width;
                top->height = height;
                applySize(*top);
            }
        });
    }

    void setMenu(HWND hwnd, HMENU menu) override {
        // The menu is read on the calling thread, and the display thread works from the copy. A
        // null menu gives an empty list, which hides the bar.
        MenuList items = menu ? snapshotMenu(menu, false) : MenuList{};
        display_.post([hwnd, menu, items = std::move(items)]() mutable {
            TopWindow* top = shownWindow(hwnd);
            if (!top)
                return;
            // When the bar appears, goes or changes height, the window is resized by the
            // difference, so that the client area keeps its size. A bar going from 0 to 30 turns a
            // window 300 high into one of 330.
            int before = barHeight(*top);
            top->menu = menu;
            top->barItems = std::move(items);
            rebuildBar(*top);
            if (barHeight(*top) != before)
                applySize(*top);
        });
    }

    // Nothing to do on the display's side: new pixels arrive through presentWindow.
    void invalidateWindow(HWND) override {}

    void showMenuBarPopup(HWND hwnd, UINT position, HMENU popup) override {
        MenuList items = snapshotMenu(popup, true);
        display_.post([hwnd, position, items = std::move(items)] {
            TopWindow* top = shownWindow(hwnd);
            GtkWidget* anchor = top ? barButtonAt(*top, position) : nullptr;
            auto session = std::make_shared<MenuSession>();
            session->hwnd = hwnd;
            session->fromBar = true;
            // If the window is gone, anchor is null and top is not looked at. Whenever the menu
            // cannot open, 0 is still answered, so that afxkit learns that its pop-up is closed.
            if (!anchor || top->popup) {
                answerSession(*session, 0);
                return;
            }
            top->popup = makePopup(anchor, items, session);
            gtk_popover_popup(GTK_POPOVER(top->popup));
        });
    }

    // Without a given point, the menu opens at the top left corner of the owner, or at 0, 0 if the
    // owner has no rectangle.
    UINT trackPopupMenu(HWND owner, HMENU menu) override {
        POINT at{};
        RECT rect{};
        if (GetWindowRect(owner, &rect))
            at = POINT{rect.left, rect.top};
        return trackPopupMenuAt(owner, menu, at);
    }

    UINT trackPopupMenuAt(HWND owner, HMENU menu, POINT at) override {
        // A choice scripted through the input functions is returned without touching the display.
        if (UINT scripted = 0; input::takeScriptedPopupChoice(scripted))
            return scripted;
        HWND top = owner;
        // Climbs to the top-level window, because child windows have no TopWindow. The menu is
        // anchored in that window's client area.
        while (GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD)
            top = GetParent(top);
        RECT rect{};
        GetWindowRect(top, &rect);
        MenuList items = snapshotMenu(menu, true);
        auto answer = std::make_shared<PopupAnswer>();
        answer->thread = GetCurrentThreadId();
        // From screen to window coordinates: a point at 130, 90 in a window whose corner is at
        // 100, 50 becomes 30, 40.
        int x = at.x - rect.left, y = at.y - rect.top;
        display_.post([top, items = std::move(items), answer, x, y] {
            auto session = std::make_shared<MenuSession>();
            session->hwnd = top;
            session->answer = answer;
            TopWindow* shownTop = shownWindow(top);
            // With no window or with another menu open, the answer 0 goes out at once. Without it
            // the caller would wait for a menu that does not appear.
            if (!shownTop || shownTop->popup) {
                answerSession(*session, 0);
                return;
            }
            shownTop->popup = makePopup(shownTop->area, items, session);
            GdkRectangle point{x, y, 1, 1};
            gtk_popover_set_pointing_to(GTK_POPOVER(shownTop->popup), &point);
            gtk_popover_popup(GTK_POPOVER(shownTop->popup));
        });
        // The predicate runs on this thread, so it can refer to locals. It takes the lock each
        // time, as the display thread writes done.
        waitFor([&] {
            std::lock_guard guard(answer->lock);
            return answer->done;
        });
        std::lock_guard guard(answer->lock);
        // Still 0 if a WM_QUIT ended the wait before anything was chosen.
        return answer->command;
    }

    void presentWindow(HWND top, const RECT& damage) override {
        int width = 0, height = 0;
        if (!windowImageSize(top, width, height))
            return;
        // Cuts the damage to the image: for an image of 200 by 100, the damage -5, 10, 250, 40
        // becomes 0, 10, 200, 40. If nothing is left or the copy fails, nothing is posted.
        RECT area{std::max<LONG>(0, damage.left), std::max<LONG>(0, damage.top),
                  std::min<LONG>(width, damage.right), std::min<LONG>(height, damage.bottom)};
        ImageCopy copy;
        if (area.left >= area.right || area.top >= area.bottom || !copyWindowImage(top, area, copy))
            return;
        // The pixels are copied on this thread and moved into the lambda, so the program can go on
        // drawing while the display thread shows this state.
        display_.post([top, width, height, area, copy = std::move(copy)] {
            if (TopWindow* shownTop = shownWindow(top)) {
                blit(*shownTop, width, height, area, copy.width, copy.height, copy.pixels);
                ++shownTop->presents;
                shownTop->lastDamage = area;
            }
        });
    }

    std::vector<ForeignWindow> findForeignWindows(LPCSTR className, LPCSTR title) override {
        return DesktopMirror::instance().findForeignWindows(className, title);
    }

    bool requestForeignWindow(const ForeignWindow& window, ForeignRequest request) override {
        return DesktopMirror::instance().requestForeignWindow(window, request);
    }

    int messageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override {
        auto box = std::make_shared<BoxAnswer>();
        box->thread = GetCurrentThreadId();
        // Modal to its owner, as the system's box is.
        bool disabled = owner && IsWindow(owner) && !EnableWindow(owner, FALSE);
        display_.post(
            [box, owner, text, caption, type] { showBox(box, owner, text, caption, type); });
        bool quit = waitFor([&] {
            std::lock_guard guard(box->lock);
            return box->done;
        });
        // The program is quitting, so the box is closed with the default answer. finishBox ignores
        // this if a button was clicked first.
        if (quit)
            display_.post([box, type] { finishBox(box, defaultMessageBoxAnswer(type)); });
        // EnableWindow returns nonzero if the window was disabled before, so the flag is true only
        // when this call disabled the owner. An owner that was already disabled stays so.
        if (disabled)
            EnableWindow(owner, TRUE);
        std::lock_guard guard(box->lock);
        // After a WM_QUIT the posted finishBox may not have run yet; the same default is then
        // returned directly.
        return box->done ? box->answer : defaultMessageBoxAnswer(type);
    }

    // The common dialogs: an answer scripted through the input API first, as for popup menus;
    // else the desktop's chooser, while the caller's loop runs.
    DialogOutcome runFileDialog(HWND owner, const FileDialogRequest& request,
                                FileDialogAnswer& answer) override {
        bool chosen = false;
        unsigned filterIndex = 0;
        if (input::takeScriptedFileDialog(chosen, answer.paths, filterIndex)) {
            // The scripted filter counts from 1 and the answer from 0, so 2 becomes 1. With 0 or a
            // number past the list, answer.filter keeps its value.
            if (filterIndex > 0 && filterIndex <= request.filters.size())
                answer.filter = filterIndex - 1;
            // A scripted choice without any path counts as cancelled.
            return chosen && !answer.paths.empty() ? DialogOutcome::Chosen
                                                   : DialogOutcome::Cancelled;
        }
        auto wait = std::make_shared<gtk::DialogWait>();
        wait->thread = GetCurrentThreadId();
        display_.post([owner, request, wait] {
            TopWindow* top = owner ? shownWindow(owner) : nullptr;
            gtk::showFileChooser(top ? GTK_WINDOW(top->window) : nullptr, request, wait);
        });
        // The files are copied into the caller's answer only if the person chose some; after a
        // cancel it is left as it was.
        return awaitDialog(wait, [&] { answer = wait->files; });
    }

    DialogOutcome runColorDialog(HWND owner, const ColorDialogRequest& request,
                                 COLORREF& chosen) override {
        bool answered = false;
        // The scripted call writes the colour itself and tells in answered whether the dialog
        // counts as confirmed.
        if (input::takeScriptedColorDialog(answered, chosen))
            return answered ? DialogOutcome::Chosen : DialogOutcome::Cancelled;
        auto wait = std::make_shared<gtk::DialogWait>();
        wait->thread = GetCurrentThreadId();
        display_.post([owner, request, wait] {
            TopWindow* top = owner ? shownWindow(owner) : nullptr;
            gtk::showColorChooser(top ? GTK_WINDOW(top->window) : nullptr, request, wait);
        });
        return awaitDialog(wait, [&] { chosen = wait->color; });
    }

    void setCursor(const char* name) override {
        // A null or empty name falls back to the arrow. The name is copied, since the caller's
        // string need not last until the lambda runs.
        std::string cursor = name && *name ? name : "arrow";
        display_.post([cursor] {
            shown().cursor = cursor;
            for (auto& [hwnd, top] : shown().windows)
                applyCursor(*top);
        });
    }

    bool offerClipboardText(const std::string& text) override {
        display_.post([text] {
            GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
            if (!text.empty()) {
                gdk_clipboard_set_text(clipboard, text.c_str());
                return;
            }
            // No text: hold the desktop's clipboard with nothing in it, so that another
            // program's old text no longer stands for CF_TEXT.
            GdkContentProvider* nothing = gdk_content_provider_new_union(nullptr, 0);
            gdk_clipboard_set_content(clipboard, nothing);
            g_object_unref(nothing);
        });
        // True means the offer was posted; the result on the desktop's side is not waited for.
        return true;
    }

    // Fetches another program's text from the desktop. False stands for no text, a failed read,
    // text that is this process's own, or no answer in time, and text is left unchanged in each of
    // these cases.
    bool desktopClipboardText(std::string& text) override {
        auto read = std::make_shared<ClipboardRead>();
        display_.post([read] {
            GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
            GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard);
            // Text this process offered is the system-wide clipboard's text already.
            if (gdk_clipboard_is_local(clipboard) ||
                !gdk_content_formats_contain_gtype(formats, G_TYPE_STRING)) {
                std::lock_guard guard(read->lock);
                // Reports done with found still false, so the caller stops waiting at once.
                read->done = true;
                read->answered.notify_all();
                return;
            }
            // The C callback takes a plain pointer, so a shared_ptr is allocated for it; textRead
            // deletes it. It keeps the result object alive if the caller has given up.
            gdk_clipboard_read_text_async(clipboard, nullptr, textRead,
                                          new std::shared_ptr<ClipboardRead>(read));
        });
        std::unique_lock guard(read->lock);
        // A program that owns the selection but never answers must not hang the caller.
        if (!read->answered.wait_for(guard, std::chrono::seconds(2), [&] { return read->done; }))
            return false;
        if (read->found)
            text = read->text;
        return read->found;
    }

private:
    // Runs the caller's message loop until ready() holds, so that its windows still paint
    // while it waits for the display's answer. True when WM_QUIT arrived (posted again).
    template <class Ready> bool waitFor(Ready ready) {
        // GetMessageA blocks until a message comes, so whoever makes ready() true also has to wake
        // this thread. ready() is tested before the first wait, in case the answer is there
        // already.
        MSG msg;
        while (!ready()) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                // WM_QUIT is posted again because this inner loop has taken it, and the program's
                // outer loop needs it in order to end.
                PostQuitMessage(int(msg.wParam));
                return true;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return false;
    }

    // Waits in the caller's loop for a dialog's answer; a WM_QUIT met meanwhile closes the
    // dialog as cancelled.
    template <class Take> DialogOutcome awaitDialog(const std::shared_ptr<gtk::DialogWait>& wait,
                                                    Take take) {
        if (waitFor([&] { return wait->finished(); })) {
            // The dialog is closed by a posted call, and this returns without waiting for it.
            display_.post([wait] { gtk::closeDialog(wait); });
            return DialogOutcome::Cancelled;
        }
        // take() copies fields that the display thread writes, so it runs under the lock.
        std::lock_guard guard(wait->lock);
        if (wait->outcome == DialogOutcome::Chosen)
            take();
        return wait->outcome;
    }

    static std::string programName() {
        char path[4096];
        // readlink writes no terminating zero, so one byte is kept back for it. A path such as
        // /usr/bin/editor gives "editor", and a failure gives an empty name.
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return {};
        path[n] = '\0';
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }

    // The module's icon written into our theme; without an image, the program's name, which a
    // theme installed for the program may hold.
    static gtk::IconInTheme applicationIcon() {
        gtk::IconInTheme icon;
        std::string program = programName();
        // The fallback has an empty search path, which searchIcons skips, so the name is looked
        // for in the themes already installed.
        if (!gtk::writeIconToTheme(applicationIconImages(), program, icon))
            icon = gtk::IconInTheme{program, {}};
        return icon;
    }

    DisplayThread& display_;
};

// A widget's rectangle in the coordinates of a native widget's surface.
RECT boundsIn(GtkWidget* widget, GtkWidget* native) {
    graphene_rect_t bounds;
    // Fails when the widgets have no common place in a window; the result is then an empty
    // rectangle.
    if (!gtk_widget_compute_bounds(widget, native, &bounds))
        return RECT{};
    // The surface can be larger than the widget, for instance by its shadow, so the widget's
    // offset in it is added: an origin of 10 with an offset of 12 gives 22.
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(native), &dx, &dy);
    auto left = LONG(bounds.origin.x + dx), top = LONG(bounds.origin.y + dy);
    return RECT{left, top, left + LONG(bounds.size.width), top + LONG(bounds.size.height)};
}

// The items of an open pop-up, in the coordinates of its window's surface.
void describePopup(GtkWidget* popover, std::vector<std::pair<std::string, RECT>>& out) {
    RECT inPopover{};
    GtkWidget* box = gtk_popover_get_child(GTK_POPOVER(popover));
    // A popover has a surface of its own. Its position relative to the parent's surface is added
    // to each item, so that the results share the window's coordinates.
    int px = gdk_popup_get_position_x(GDK_POPUP(gtk_native_get_surface(GTK_NATIVE(popover))));
    int py = gdk_popup_get_position_y(GDK_POPUP(gtk_native_get_surface(GTK_NATIVE(popover))));
    for (GtkWidget* child = gtk_widget_get_first_child(box); child;
         child = gtk_widget_get_next_sibling(child)) {
        // Separators are children of the box too, but they have no label and are left out.
        if (!GTK_IS_BUTTON(child))
            continue;
        GtkWidget* row = gtk_button_get_child(GTK_BUTTON(child));
        // Skips the check mark; the text is the second widget of the row, as buildMenuBox lays it
        // out.
        GtkWidget* text = gtk_widget_get_next_sibling(gtk_widget_get_first_child(row));
        inPopover = boundsIn(child, popover);
        out.emplace_back(gtk_label_get_text(GTK_LABEL(text)),
                         RECT{inPopover.left + px, inPopover.top + py, inPopover.right + px,
                              inPopover.bottom + py});
    }
}

} // namespace

// Takes a snapshot of what the display shows for a window. False means no display thread or no
// such window, and out is then untouched.
bool describeWindow(HWND hwnd, ShownWindow& out) {
    DisplayThread* thread = display();
    if (!thread)
        return false;
    bool found = false;
    // The lambda works on locals by reference and found is read straight afterwards, so this
    // depends on run() coming back after the lambda has finished, unlike post().
    thread->run([&] {
        TopWindow* top = shownWindow(hwnd);
        if (!top)
            return;
        found = true;
        out.visible = gtk_widget_get_visible(top->window);
        out.minimized = top->minimized;
        out.title = gtk_window_get_title(GTK_WINDOW(top->window));
        out.clientWidth = gtk_widget_get_width(top->area);
        GdkCursor* cursor = gtk_widget_get_cursor(top->area);
        const char* cursorName = cursor ? gdk_cursor_get_name(cursor) : nullptr;
        out.cursor = cursorName ? cursorName : "";
        out.clientHeight = gtk_widget_get_height(top->area);
        out.menu = top->menu;
        out.presents = top->presents;
        out.lastDamage = top->lastDamage;
        out.menuBar.clear();
        out.menuBarItems.clear();
        // Every entry is a real button whose child is its label, as rebuildBar leaves them. The
        // two output lists are filled together, so their indexes match.
        for (GtkWidget* button : top->barButtons) {
            out.menuBar.emplace_back(
                gtk_label_get_text(GTK_LABEL(gtk_button_get_child(GTK_BUTTON(button)))));
            out.menuBarItems.push_back(boundsIn(button, top->window));
        }
        RECT area = boundsIn(top->area, top->window);
        out.clientX = area.left;
        out.clientY = area.top;
        out.openMenu.clear();
        // Once laid out: a pop-up is mapped a frame before its items have a place.
        if (top->popup && gtk_widget_get_mapped(top->popup) && gtk_widget_get_width(top->popup) > 0)
            describePopup(top->popup, out.openMenu);
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(top->window)))
            out.xid = x11WindowOf(surface);
    });
    return found;
}

// Null when there is no display thread or no window counts as active. The value is the one that
// activation from either side leaves in the shared state.
HWND shownActiveWindow() {
    DisplayThread* thread = display();
    HWND active = nullptr;
    if (thread)
        thread->run([&] { active = shown().active; });
    return active;
}

} // namespace gtk

// Returns null with the reason in problem if the display thread cannot be opened. The screen size
// is passed on before the backend is handed out.
std::unique_ptr<Backend> openGtkBackend(std::string& problem) {
    gtk::DisplayThread* thread = gtk::DisplayThread::open(problem);
    if (!thread)
        return nullptr;
    // The first monitor is the screen that absolute mouse coordinates and the metrics mean.
    int width = 0, height = 0;
    thread->run([&] {
        GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
        // The list returns a reference of our own, which is dropped below. Without a monitor the
        // item is null, the size stays 0 and screenSize is not called.
        if (auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0))) {
            GdkRectangle area;
            gdk_monitor_get_geometry(monitor, &area);
            width = area.width;
            height = area.height;
            g_object_unref(monitor);
        }
    });
    if (width > 0 && height > 0)
        input::screenSize(width, height);
    return std::make_unique<gtk::GtkBackend>(*thread);
}

} // namespace afx::platform
