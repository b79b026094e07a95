// The combo box: a selection field or an edit over a list of items. CBS_SIMPLE keeps its list
// below the edit as a child; CBS_DROPDOWN and CBS_DROPDOWNLIST open it over the other controls of
// their window, where it holds the mouse capture until an item is chosen or the list dismissed. The
// items live in the list box (platform/user/ListBox.cpp), which the combo box drives with its
// messages, and the edit is the platform's "Edit", driven by its messages too.
#include "platform/user/ComboBox.h"

#include "platform/base/Errors.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Accelerator.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Keyboard.h"
#include "platform/user/ListBox.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace afx::platform {
namespace {

constexpr int kButtonWidth = 16;
constexpr int kEditId = 1001; // the edit's identifier, as programs look it up
constexpr int kFieldPadding = 6;

// How an open list is dismissed, which decides what closeDropDown does with the highlighted row.
// Chosen makes it the selection. Cancelled and Program both put the highlight back, but Cancelled
// also sends CBN_SELENDCANCEL, while Program, used for closing by message, disabling and
// destruction, sends nothing beyond CBN_CLOSEUP.
enum class Close { Chosen, Cancelled, Program };

struct ComboState {
    HFONT font = nullptr;
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr; // the edit's own procedure, under the combo box's
    // The item last selected, or -1 for none. It is kept apart from the list's own current row,
    // which serves as the highlight while the list is open and may differ until the list closes.
    int selected = -1;
    bool dropped = false;
    // Taken from the creation height and from later resizes, since layout shrinks the window
    // itself to its field.
    int droppedHeight = 0; // the whole height asked for: the field and the open list
    // A lower bound for the open list's width; with 0 the list is as wide as the combo box.
    int droppedWidth = 0;
    int fieldHeight = 0; // set by CB_SETITEMHEIGHT -1; 0 follows the font
    // True while layout resizes the window, so that the nested WM_SIZE neither records the field's
    // height as droppedHeight nor starts another resize.
    bool sizing = false;
    // While true, EN_CHANGE still updates the mirrored text but is not passed to the parent as an
    // edit by the user.
    bool settingText = false; // the combo box writes its edit itself
};

// Callers hold the shared pointer for the length of a message, so the state outlives a
// notification handler that destroys the window and makes WM_NCDESTROY forget it.
std::shared_ptr<ComboState> combo(HWND hwnd) {
    return controlStates<ComboState>().of(hwnd);
}

// Unlike the lookup in comboProc, the result here is tested for null by its callers, which may be
// handed a window that is no combo box.
std::shared_ptr<ComboState> findCombo(HWND hwnd) {
    return controlStates<ComboState>().find(hwnd);
}

LONG styleOf(HWND hwnd) {
    return GetWindowLongA(hwnd, GWL_STYLE);
}

// The low two style bits hold the kind: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3 CBS_DROPDOWNLIST. A
// 0 is turned into CBS_SIMPLE by create before the children are made.
LONG kindOf(HWND hwnd) {
    return styleOf(hwnd) & 0x3;
}

bool isSimple(HWND hwnd) {
    return kindOf(hwnd) == CBS_SIMPLE;
}

// The message is sent, not posted, so the parent's handler runs before this returns and may
// destroy the combo box. Code that goes on to notify again checks IsWindow first.
void notify(HWND hwnd, int code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), WORD(code)), LPARAM(hwnd));
}

std::string itemText(const ComboState& s, int index) {
    if (!s.list || index < 0)
        return {};
    LRESULT n = SendMessageA(s.list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (n < 0)
        return {};
    // One byte more than the length leaves room for the terminator, which the resize below cuts
    // off again: "Red" needs a buffer of 4 and ends as a string of 3.
    std::string text(std::size_t(n) + 1, '\0');
    n = SendMessageA(s.list, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(n < 0 ? 0 : std::size_t(n));
    return text;
}

std::string windowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string text(std::size_t(n) + 1, '\0');
    text.resize(std::size_t(GetWindowTextA(hwnd, text.data(), n + 1)));
    return text;
}

// The combo box's own text follows its field, so that GetWindowTextA reads what is shown.
void mirrorText(HWND hwnd, const std::string& text) {
    // Calls the default procedure directly, because a WM_SETTEXT sent to the window would reach
    // comboProc, which writes the edit or changes the selection.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

// A height set by the program wins; otherwise it is the font's text height plus the padding, so a
// tmHeight of 13 gives 19. Without usable metrics 16 stands in for the text height, giving 22.
int fieldHeight(HWND hwnd, ComboState& s) {
    if (s.fieldHeight > 0)
        return s.fieldHeight;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return (tm.tmHeight > 0 ? int(tm.tmHeight) : 16) + kFieldPadding;
}

// In a client area 100 wide and 22 high with a field of 22, the button is {84, 0, 100, 22}. A
// simple combo box gets a rectangle of no width at the right edge, so fieldRect, which ends where
// the button begins, spans the full width and no click can land on the button.
RECT buttonRect(HWND hwnd, ComboState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (isSimple(hwnd))
        return RECT{r.right, 0, r.right, 0};
    int h = std::min(int(r.bottom), fieldHeight(hwnd, s));
    return RECT{std::max(r.left, r.right - kButtonWidth), 0, r.right, h};
}

RECT fieldRect(HWND hwnd, ComboState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    int h = std::min(int(r.bottom), fieldHeight(hwnd, s));
    RECT button = buttonRect(hwnd, s);
    return RECT{0, 0, button.left, h};
}

// Places the edit and a simple combo box's list; a drop-down combo box is as tall as its field.
void layout(HWND hwnd, ComboState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    int h = fieldHeight(hwnd, s);
    // A drop-down combo box created 200 high shrinks to its field here. The nested WM_SIZE runs
    // layout again with sizing set, which skips this branch; that stops the recursion even when
    // the window does not reach the height asked for.
    if (!isSimple(hwnd) && r.bottom != h && !s.sizing) {
        s.sizing = true;
        SetWindowPos(hwnd, nullptr, 0, 0, int(r.right), h,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        s.sizing = false;
        GetClientRect(hwnd, &r);
    }
    RECT field = fieldRect(hwnd, s);
    if (s.edit) {
        // A simple combo box's edit has a border of its own. The other kind is inset by one pixel,
        // so that the frame drawn by paint stays visible around it.
        if (isSimple(hwnd))
            MoveWindow(s.edit, 0, 0, int(r.right), h, TRUE);
        else
            MoveWindow(s.edit, 1, 1, std::max(0, int(field.right) - 2), std::max(0, h - 2), TRUE);
    }
    if (isSimple(hwnd) && s.list)
        MoveWindow(s.list, 0, h, int(r.right), std::max(0, int(r.bottom) - h), TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The selection: the list's, the edit's or field's text, and the combo box's own text.
void setSelected(HWND hwnd, ComboState& s, int index) {
    // Sends the parent no notification of its own: callers compare the selection before and after
    // and decide what to report, so a selection set by the program stays silent.
    if (s.list)
        SendMessageA(s.list, LB_SETCURSEL, WPARAM(index), 0);
    // Reads the row back rather than trusting the index, so the state matches what the list
    // accepted; a negative answer is stored as -1, and the text then becomes empty.
    s.selected = s.list ? int(SendMessageA(s.list, LB_GETCURSEL, 0, 0)) : -1;
    if (s.selected < 0)
        s.selected = -1;
    std::string text = itemText(s, s.selected);
    if (s.edit) {
        // Setting the text can raise EN_CHANGE, which the flag keeps from reaching the parent as
        // CBN_EDITUPDATE and CBN_EDITCHANGE.
        s.settingText = true;
        SetWindowTextA(s.edit, text.c_str());
        s.settingText = false;
        if (GetFocus() == s.edit)
            SendMessageA(s.edit, EM_SETSEL, 0, -1);
    }
    mirrorText(hwnd, text);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// A selection the user made: set, and told to the parent when it changed.
void userSelect(HWND hwnd, ComboState& s, int index) {
    int before = s.selected;
    setSelected(hwnd, s, index);
    if (s.selected != before) {
        // A simple combo box has no drop-down to close, so CBN_SELENDOK is sent here. For the
        // other kinds closeDropDown sends it.
        if (isSimple(hwnd))
            notify(hwnd, CBN_SELENDOK);
        notify(hwnd, CBN_SELCHANGE);
    }
}

int itemCount(const ComboState& s) {
    return s.list ? int(SendMessageA(s.list, LB_GETCOUNT, 0, 0)) : 0;
}

void showDropDown(HWND hwnd, ComboState& s) {
    if (isSimple(hwnd) || s.dropped || !s.list || !IsWindowEnabled(hwnd))
        return;
    notify(hwnd, CBN_DROPDOWN); // programs fill the list here
    // The handler of CBN_DROPDOWN may have destroyed the combo box or opened the list itself, so
    // the conditions are checked again before anything is measured. The row count is read only
    // after this point, to include the items just added.
    if (!IsWindow(hwnd) || !IsWindow(s.list) || s.dropped)
        return;
    // The list opens below the combo box, or above it when there is more room there, inside
    // the window it is drawn in.
    HWND canvas = GetParent(s.list);
    RECT r;
    GetWindowRect(hwnd, &r);
    // The corners go from screen coordinates to those of the list's parent, in which the list is
    // placed.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, canvas, corners, 2);
    RECT area;
    GetClientRect(canvas, &area);
    // At least 1, as it divides the heights below.
    int itemH = std::max(1, int(SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0)));
    // The height asked for covers the field too, so the field and the list's border are taken off.
    // With 200 asked for, a field of 22 and rows of 16, 176 remain, which is 11 rows. A shorter
    // list opens with just its items, and an empty one with a single row.
    int room = std::max(itemH, s.droppedHeight - int(r.bottom - r.top) - 2);
    int rows = std::clamp(itemCount(s), 1, std::max(1, room / itemH));
    int fitBelow = (int(area.bottom) - int(corners[1].y) - 2) / itemH;
    int fitAbove = (int(corners[0].y) - 2) / itemH;
    // Continuing with 11 rows, a window 300 high and the combo box from 200 to 222: below fit (300
    // - 222 - 2) / 16 = 4 rows, above (200 - 2) / 16 = 12. The list opens upwards with all 11
    // rows, 178 high, its top at 22. Where neither side fits them all, the larger side sets the
    // number of rows.
    bool up = fitBelow < rows && fitAbove > fitBelow;
    rows = std::clamp(rows, 1, std::max(1, up ? fitAbove : fitBelow));
    int height = rows * itemH + 2;
    int width = std::max(int(r.right - r.left), s.droppedWidth);
    // Items may have been inserted or removed since the list was last open, so the highlight is
    // set from the selection again.
    SendMessageA(s.list, LB_SETCURSEL, WPARAM(s.selected), 0);
    s.dropped = true;
    SetWindowPos(s.list, HWND_TOP, int(corners[0].x),
                 up ? int(corners[0].y) - height : int(corners[1].y), width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Done after the list has its size, since how far it can scroll depends on the rows it shows.
    // Without a selection it starts at the first item.
    SendMessageA(s.list, LB_SETTOPINDEX, WPARAM(std::max(0, s.selected)), 0);
    // With the capture the list also receives presses outside its own area, which it reports
    // through comboListCancelled.
    SetCapture(s.list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void closeDropDown(HWND hwnd, ComboState& s, Close how) {
    // Does nothing on a closed list, so focus loss, disabling and destruction can call this
    // without checking.
    if (!s.dropped)
        return;
    // Cleared first, so that a call made again while the list is hidden or the capture released
    // returns at once instead of closing twice.
    s.dropped = false;
    int chosen = int(SendMessageA(s.list, LB_GETCURSEL, 0, 0));
    ShowWindow(s.list, SW_HIDE);
    // The capture may have passed to another window by now, which must keep it.
    if (GetCapture() == s.list)
        ReleaseCapture();
    InvalidateRect(hwnd, nullptr, TRUE);
    int before = s.selected;
    // With no row highlighted there is nothing to choose, and the list closes with CBN_CLOSEUP
    // alone.
    if (how == Close::Chosen && chosen >= 0) {
        // The selection is set before the parent hears of it, so a handler that sends CB_GETCURSEL
        // reads the new item. The parent gets CBN_SELENDOK, then CBN_SELCHANGE if the item
        // differs, then CBN_CLOSEUP.
        setSelected(hwnd, s, chosen);
        notify(hwnd, CBN_SELENDOK);
        // Arrow keys in an open list have already changed the selection and reported it. Moving
        // from item 2 to 3 sends CBN_SELCHANGE at once, and Enter then finds 3 in both places and
        // does not send it again.
        if (s.selected != before && IsWindow(hwnd))
            notify(hwnd, CBN_SELCHANGE);
    } else {
        // The highlight goes back to the selection.
        SendMessageA(s.list, LB_SETCURSEL, WPARAM(s.selected), 0);
        if (how == Close::Cancelled)
            notify(hwnd, CBN_SELENDCANCEL);
    }
    if (IsWindow(hwnd))
        notify(hwnd, CBN_CLOSEUP);
}

void toggleDropDown(HWND hwnd, ComboState& s) {
    // Closing with the button, F4 or Alt with an arrow accepts the highlighted row, as Enter does.
    if (s.dropped)
        closeDropDown(hwnd, s, Close::Chosen);
    else
        showDropDown(hwnd, s);
}

// Keys the combo box takes, from itself or from its edit; false for the others.
bool comboKey(HWND hwnd, ComboState& s, UINT msg, WPARAM key) {
    // With Alt held, only Up and Down are taken. Alt+F4 also arrives as WM_SYSKEYDOWN and must be
    // refused here, or the F4 case below would open the list instead of leaving the key to the
    // system.
    bool alt = msg == WM_SYSKEYDOWN;
    if (alt) {
        if (key != VK_DOWN && key != VK_UP)
            return false;
        if (!isSimple(hwnd))
            toggleDropDown(hwnd, s);
        // A simple combo box takes the key too, though it has no list to open.
        return true;
    }
    int n = itemCount(s);
    // While the list is open the highlight moves; the selection follows it.
    int at = s.dropped ? int(SendMessageA(s.list, LB_GETCURSEL, 0, 0)) : s.selected;
    int target = at;
    switch (key) {
    case VK_F4:
        if (!isSimple(hwnd))
            toggleDropDown(hwnd, s);
        return true;
    case VK_RETURN:
        // With the list closed, Enter and Escape are not the combo box's, and the caller passes
        // them on.
        if (!s.dropped)
            return false;
        closeDropDown(hwnd, s, Close::Chosen);
        return true;
    case VK_ESCAPE:
        if (!s.dropped)
            return false;
        closeDropDown(hwnd, s, Close::Cancelled);
        return true;
    case VK_UP:
    case VK_LEFT:
        // Without a selection either direction starts at the first item. Stepping past an end is
        // cut back by the clamp below.
        target = at < 0 ? 0 : at - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        target = at < 0 ? 0 : at + 1;
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        int page = 1;
        if (s.list) {
            RECT lr;
            GetClientRect(s.list, &lr);
            int itemH = std::max(1, int(SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0)));
            // A page is one row less than the list shows, so one row stays in view as a landmark:
            // 160 pixels of 16 make 10 rows and a page of 9. A list that has not been given a size
            // yet moves by 1.
            page = std::max(1, int(lr.bottom) / itemH - 1);
        }
        target = key == VK_PRIOR ? std::max(0, at - page) : at + page;
        break;
    }
    case VK_HOME:
        // Home and End move the caret where there is an edit, and the selection in a drop-down
        // list's field.
        if (s.edit)
            return false; // the edit's own
        target = 0;
        break;
    case VK_END:
        if (s.edit)
            return false;
        target = n - 1;
        break;
    default:
        return false;
    }
    if (n == 0)
        return true;
    // Left and right move the edit's caret, not the selection.
    if (s.edit && (key == VK_LEFT || key == VK_RIGHT))
        return false;
    // std::clamp needs an upper bound no smaller than the lower one, which holds because the case
    // of no items has returned above.
    target = std::clamp(target, 0, n - 1);
    if (s.dropped)
        SendMessageA(s.list, LB_SETCURSEL, WPARAM(target), 0);
    userSelect(hwnd, s, target);
    return true;
}

// The focus entered or left the combo box with its edit and list.
bool inCombo(HWND hwnd, const ComboState& s, HWND other) {
    // A null window, as when the focus goes to another program, counts as outside.
    return other && (other == hwnd || other == s.edit || other == s.list);
}

void focusGained(HWND hwnd, ComboState& s, HWND from) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // Moves between the combo box, its edit and its list are not reported, so the parent sees one
    // control gaining and losing the focus.
    if (!inCombo(hwnd, s, from))
        notify(hwnd, CBN_SETFOCUS);
}

void focusLost(HWND hwnd, ComboState& s, HWND to) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (inCombo(hwnd, s, to))
        return;
    // Closed before the parent is told of the lost focus, so CBN_SELENDCANCEL and CBN_CLOSEUP come
    // ahead of CBN_KILLFOCUS. Those handlers may destroy the window, hence the check that follows.
    closeDropDown(hwnd, s, Close::Cancelled);
    if (IsWindow(hwnd))
        notify(hwnd, CBN_KILLFOCUS);
}

bool isDialog(HWND hwnd) {
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    return std::strcmp(cls, WC_DIALOG) == 0;
}

// The edit inside a combo box, under the combo box's procedure first: the keys of the list go
// to the combo box, and in a dialog Tab moves on from the combo box as a whole.
LRESULT CALLBACK comboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = GetParent(edit);
    auto state = findCombo(hwnd);
    if (!state || !state->editProc)
        return DefWindowProcA(edit, msg, wParam, lParam);
    ComboState& s = *state;
    WNDPROC base = s.editProc;
    switch (msg) {
    case WM_GETDLGCODE: {
        // The edit's own answer comes first, and the keys the combo box needs are added to it.
        LRESULT code = CallWindowProcA(base, edit, msg, wParam, lParam);
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        if (m && m->message == WM_KEYDOWN) {
            // Only while the list is open: otherwise the dialog must keep Enter and Escape for its
            // default and cancel buttons.
            if (s.dropped && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            if (m->wParam == VK_TAB && isDialog(GetParent(hwnd)))
                code |= DLGC_WANTTAB;
        }
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            HWND dlg = GetParent(hwnd);
            if (isDialog(dlg)) {
                // The search starts from the combo box, not the edit, because the edit is not the
                // dialog's direct child. Shift reverses the direction.
                HWND next = GetNextDlgTabItem(dlg, hwnd, GetKeyState(VK_SHIFT) < 0);
                if (next)
                    SendMessageA(dlg, WM_NEXTDLGCTL, WPARAM(next), TRUE);
            }
            // Tab is swallowed outside dialogs as well, so it never becomes an edit command here.
            return 0;
        }
        if (comboKey(hwnd, s, msg, wParam))
            return 0;
        break;
    case WM_SYSKEYDOWN:
        if (comboKey(hwnd, s, msg, wParam))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        // Sent on to comboProc, which scrolls an open list and ignores the wheel otherwise.
        return SendMessageA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS: {
        // The edit handles the change of focus before the parent is notified, so a handler finds
        // it already updated.
        LRESULT r = CallWindowProcA(base, edit, msg, wParam, lParam);
        focusGained(hwnd, s, reinterpret_cast<HWND>(wParam));
        return r;
    }
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProcA(base, edit, msg, wParam, lParam);
        focusLost(hwnd, s, reinterpret_cast<HWND>(wParam));
        return r;
    }
    default:
        break;
    }
    return CallWindowProcA(base, edit, msg, wParam, lParam);
}

void paintButton(HDC dc, const RECT& r, bool pushed, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(pushed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    // A triangle pointing down around the centre. For the button {84, 0, 100, 22} the centre is
    // (92, 11) and the points are (88, 9), (96, 9) and (92, 13). The null pen leaves it without an
    // outline.
    POINT tip[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tip, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void paint(HWND hwnd, HDC dc, ComboState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = nullptr;
    // The parent may supply the background brush and set colours in the device context, which is
    // why the default colours are set before it is asked.
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(hwnd)));
    if (!brush)
        brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    // Set again after the parent had its turn, so a disabled combo box shows grey text whatever
    // colour the parent chose.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (isSimple(hwnd)) {
        // The edit and list draw themselves; only the background behind them is left.
        FillRect(dc, &client, brush);
        return;
    }
    RECT field = fieldRect(hwnd, s);
    RECT whole{0, 0, client.right, field.bottom};
    FillRect(dc, &whole, brush);
    FrameRect(dc, &whole, GetSysColorBrush(COLOR_WINDOWFRAME));
    paintButton(dc, buttonRect(hwnd, s), s.dropped, enabled);
    if (s.edit)
        return; // the edit draws the rest
    // The selection field: the selected item, highlighted while the combo box has the focus.
    RECT inner{field.left + 2, field.top + 2, field.right - 1, field.bottom - 2};
    bool focused = GetFocus() == hwnd;
    // While the list is open its highlighted row shows the choice, so the field is drawn plain.
    if (focused && !s.dropped && enabled) {
        FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    HGDIOBJ oldFont = s.font ? SelectObject(dc, s.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    std::string text = itemText(s, s.selected);
    RECT label{inner.left + 2, inner.top, inner.right, inner.bottom};
    DrawTextA(dc, text.c_str(), int(text.size()), &label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Items added or removed before the selection move it.
void itemInserted(ComboState& s, LRESULT at) {
    // The position comes from the list, since a sorted one picks its own. With item 2 selected, an
    // insertion at 1 or 2 makes it 3 and one at 5 leaves it; a negative error code changes
    // nothing.
    if (at >= 0 && s.selected >= 0 && at <= s.selected)
        ++s.selected;
}

// A drop-down list is a child of the combo box's top-level window, above its other children
// while it is open, so that it is drawn into that window's image on every backend.
HWND canvasOf(HWND hwnd) {
    HWND top = hwnd;
    // Climbs until a window that is not a child, or has no parent. The depth limit ends the loop
    // if the chain does not.
    for (int depth = 0; depth < 256 && (styleOf(top) & WS_CHILD) && GetParent(top); ++depth)
        top = GetParent(top);
    return top;
}

LRESULT create(HWND hwnd, ComboState& s, const CREATESTRUCTA* cs) {
    // Read once for the option bits. The kind is read from the window again below, as the missing
    // kind may be filled in just after this.
    LONG style = styleOf(hwnd);
    HINSTANCE instance = cs ? cs->hInstance : nullptr;
    // Kept before layout shrinks the window to its field and the height asked for is lost.
    s.droppedHeight = cs ? cs->cy : 0;
    if (kindOf(hwnd) == 0) // no kind given: a simple one, as the style value 0 reads
        SetWindowLongA(hwnd, GWL_STYLE, LONG(DWORD(style) | DWORD(CBS_SIMPLE)));
    DWORD listStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    // A simple list is a visible child of the combo box, while a drop-down list starts hidden
    // under the top-level window. Both get the combo box's handle as their creation parameter,
    // since the parent alone does not identify it for a drop-down list.
    if (isSimple(hwnd))
        s.list = CreateWindowExA(0, kComboListClass, "", listStyle | WS_CHILD | WS_VISIBLE, 0, 0, 0,
                                 0, hwnd, nullptr, instance, hwnd);
    else
        s.list = CreateWindowExA(0, kComboListClass, "", listStyle | WS_CHILD, 0, 0, 0, 0,
                                 canvasOf(hwnd), nullptr, instance, hwnd);
    // Answering -1 to WM_CREATE makes the creation of the combo box fail.
    if (!s.list)
        return -1;
    if (kindOf(hwnd) != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE;
        if (style & CBS_AUTOHSCROLL)
            editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE)
            editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE)
            editStyle |= ES_LOWERCASE;
        if (isSimple(hwnd))
            editStyle |= WS_BORDER;
        s.edit =
            CreateWindowExA(0, "Edit", cs && cs->lpszName ? cs->lpszName : "", editStyle, 0, 0, 0,
                            0, hwnd, reinterpret_cast<HMENU>(INT_PTR(kEditId)), instance, nullptr);
        if (!s.edit)
            return -1;
        // comboEditProc passes messages to the procedure saved here, and needs it set before it
        // acts for the combo box.
        s.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&comboEditProc)));
    } else {
        // Nothing is selected yet, so the text given at creation is cleared to match the empty
        // field.
        mirrorText(hwnd, "");
    }
    // Last, because it places both children.
    layout(hwnd, s);
    return 0;
}

LRESULT CALLBACK comboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto state = combo(hwnd);
    ComboState& s = *state;
    switch (msg) {
    case WM_CREATE:
        return create(hwnd, s, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        // The drop-down list belongs to the top-level window; the edit and a simple list are
        // the combo box's children.
        closeDropDown(hwnd, s, Close::Program);
        // The top-level window may be going away too and have destroyed the list already.
        if (s.list && !isSimple(hwnd) && IsWindow(s.list))
            DestroyWindow(s.list);
        // Item messages that arrive later find no list and answer with an error or an empty
        // result.
        s.list = nullptr;
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        if (m && m->message == WM_KEYDOWN && s.dropped &&
            (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        if (!s.list)
            return CB_ERR;
        LRESULT at = SendMessageA(s.list, msg == CB_ADDSTRING ? LB_ADDSTRING : LB_INSERTSTRING,
                                  wParam, lParam);
        if (at == LB_ERRSPACE)
            notify(hwnd, CBN_ERRSPACE);
        itemInserted(s, at);
        return at;
    }
    case CB_DELETESTRING: {
        if (!s.list)
            return CB_ERR;
        LRESULT left = SendMessageA(s.list, LB_DELETESTRING, wParam, 0);
        // A refused deletion must leave the selection as it is. On success the answer is the
        // number of items left.
        if (left == LB_ERR)
            return CB_ERR;
        int index = int(wParam);
        // With item 3 selected, deleting 1 makes it 2, and deleting 3 clears the selection
        // together with the shown text. Neither is reported to the parent.
        if (index == s.selected)
            setSelected(hwnd, s, -1);
        else if (index < s.selected)
            --s.selected;
        InvalidateRect(hwnd, nullptr, TRUE);
        return left;
    }
    case CB_RESETCONTENT:
        if (s.list)
            SendMessageA(s.list, LB_RESETCONTENT, 0, 0);
        setSelected(hwnd, s, -1);
        return CB_OKAY;
    case CB_GETCOUNT:
        return s.list ? SendMessageA(s.list, LB_GETCOUNT, 0, 0) : CB_ERR;
    case CB_GETLBTEXT:
        return s.list ? SendMessageA(s.list, LB_GETTEXT, wParam, lParam) : CB_ERR;
    case CB_GETLBTEXTLEN:
        return s.list ? SendMessageA(s.list, LB_GETTEXTLEN, wParam, 0) : CB_ERR;
    case CB_FINDSTRING:
        return s.list ? SendMessageA(s.list, LB_FINDSTRING, wParam, lParam) : CB_ERR;
    case CB_FINDSTRINGEXACT:
        return s.list ? SendMessageA(s.list, LB_FINDSTRINGEXACT, wParam, lParam) : CB_ERR;
    case CB_GETITEMDATA:
        return s.list ? SendMessageA(s.list, LB_GETITEMDATA, wParam, 0) : CB_ERR;
    case CB_SETITEMDATA:
        return s.list ? SendMessageA(s.list, LB_SETITEMDATA, wParam, lParam) : CB_ERR;
    case CB_GETTOPINDEX:
        return s.list ? SendMessageA(s.list, LB_GETTOPINDEX, 0, 0) : CB_ERR;
    case CB_SETTOPINDEX:
        return s.list ? SendMessageA(s.list, LB_SETTOPINDEX, wParam, 0) : CB_ERR;
    case CB_SELECTSTRING: {
        LRESULT found = s.list ? SendMessageA(s.list, LB_FINDSTRING, wParam, lParam) : CB_ERR;
        // Without a match the present selection and text stay as they are.
        if (found >= 0)
            setSelected(hwnd, s, int(found));
        return found < 0 ? CB_ERR : found;
    }
    case CB_GETCURSEL:
        return s.selected;
    case CB_SETCURSEL: {
        // -1, or an index past the items, clears the selection and answers CB_ERR.
        bool inRange = INT_PTR(wParam) >= 0 && INT_PTR(wParam) < itemCount(s);
        setSelected(hwnd, s, inRange ? int(wParam) : -1);
        return inRange ? LRESULT(wParam) : CB_ERR;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            showDropDown(hwnd, s);
        else
            closeDropDown(hwnd, s, Close::Program);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam)
            return CB_ERR;
        RECT r;
        GetWindowRect(hwnd, &r);
        if (s.dropped && s.list) {
            RECT lr;
            GetWindowRect(s.list, &lr);
            r.right = lr.right;
            r.bottom = lr.bottom;
        } else if (!isSimple(hwnd)) {
            // A closed drop-down combo box answers with the area it would take when open: with its
            // top at 50 and 200 asked for, the bottom is 250.
            r.right = std::max(r.right, r.left + s.droppedWidth);
            r.bottom = std::max(r.bottom, r.top + s.droppedHeight);
        }
        *reinterpret_cast<RECT*>(lParam) = r;
        return TRUE;
    }
    case CB_GETDROPPEDWIDTH: {
        RECT r;
        GetWindowRect(hwnd, &r);
        return std::max(int(r.right - r.left), s.droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
        // A negative width counts as none. The answer is the width in effect, which is not less
        // than the combo box's own.
        s.droppedWidth = std::max(0, int(INT_PTR(wParam)));
        RECT r;
        GetWindowRect(hwnd, &r);
        return std::max(int(r.right - r.left), s.droppedWidth);
    }
    case CB_GETITEMHEIGHT:
        if (INT_PTR(wParam) == -1)
            return fieldHeight(hwnd, s);
        return s.list ? SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0) : CB_ERR;
    case CB_SETITEMHEIGHT:
        // Heights from 1 to 255 are accepted. Index -1 means the field, which resizes the combo
        // box; any other index sets the one height shared by the list's rows.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return CB_ERR;
        if (INT_PTR(wParam) == -1) {
            s.fieldHeight = LOWORD(lParam);
            layout(hwnd, s);
            return CB_OKAY;
        }
        return s.list ? SendMessageA(s.list, LB_SETITEMHEIGHT, 0, lParam) : CB_ERR;
    case CB_LIMITTEXT:
        if (!s.edit)
            return CB_ERR;
        SendMessageA(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        return SendMessageA(s.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL: {
        if (!s.edit)
            return CB_ERR;
        // The two halves are signed, so a high word of 0xFFFF reads as -1; from 0 to -1 selects
        // the whole text.
        int from = short(LOWORD(lParam));
        int to = short(HIWORD(lParam));
        SendMessageA(s.edit, EM_SETSEL, WPARAM(INT_PTR(from)), LPARAM(to));
        return TRUE;
    }
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        // Checked before writing, as a structure of another size may not have room for the fields
        // below.
        if (!info || info->cbSize != sizeof(COMBOBOXINFO))
            return FALSE;
        info->rcItem = fieldRect(hwnd, s);
        info->rcButton = buttonRect(hwnd, s);
        info->stateButton =
            isSimple(hwnd) ? STATE_SYSTEM_INVISIBLE : (s.dropped ? STATE_SYSTEM_PRESSED : 0);
        info->hwndCombo = hwnd;
        info->hwndItem = s.edit;
        info->hwndList = s.list;
        return TRUE;
    }
    case WM_SETTEXT: {
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (s.edit) {
            s.settingText = true;
            SetWindowTextA(s.edit, text.c_str());
            s.settingText = false;
            // Read back from the edit, which may have altered the text, for example to upper case.
            mirrorText(hwnd, windowText(s.edit));
            return TRUE;
        }
        // Without an edit the text names an item, which becomes the selection.
        LRESULT found = s.list ? SendMessageA(s.list, LB_FINDSTRINGEXACT, WPARAM(-1), lParam) : -1;
        // Text that matches no item leaves the selection unchanged.
        if (found < 0)
            return CB_ERR;
        setSelected(hwnd, s, int(found));
        return TRUE;
    }
    case WM_COMMAND:
        // The edit's changes, as the combo box's.
        if (s.edit && reinterpret_cast<HWND>(lParam) == s.edit && HIWORD(wParam) == EN_CHANGE) {
            std::string text = windowText(s.edit);
            // Mirrored before the parent is notified, so a handler that reads the combo box's text
            // gets what was just typed.
            mirrorText(hwnd, text);
            if (s.dropped) { // the list follows what is typed
                LRESULT at = SendMessageA(s.list, LB_FINDSTRING, WPARAM(-1), LPARAM(text.c_str()));
                // Only the highlight moves; the selection stays until the list closes with a
                // choice. Empty text is left out so that clearing the edit does not move the
                // highlight.
                if (at >= 0 && !text.empty()) {
                    SendMessageA(s.list, LB_SETCURSEL, WPARAM(at), 0);
                    SendMessageA(s.list, LB_SETTOPINDEX, WPARAM(at), 0);
                }
            }
            if (!s.settingText) {
                notify(hwnd, CBN_EDITUPDATE);
                if (IsWindow(hwnd))
                    notify(hwnd, CBN_EDITCHANGE);
            }
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (comboKey(hwnd, s, msg, wParam))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        // A drop-down list's field moves to the next item that starts with the character.
        if (!s.edit && wParam > ' ' && wParam <= 0xFF && s.list) {
            int n = itemCount(s);
            // The search starts after the current item, so pressing the same letter again steps
            // through the items that begin with it. With "Ant", "Bat" and "Ball" and item 1
            // selected, b goes to item 2.
            int from = s.dropped ? int(SendMessageA(s.list, LB_GETCURSEL, 0, 0)) : s.selected;
            char wanted[2] = {char(wParam), '\0'};
            LRESULT at = SendMessageA(s.list, LB_FINDSTRING, WPARAM(from), LPARAM(wanted));
            if (at >= 0 && n > 0) {
                if (s.dropped)
                    SendMessageA(s.list, LB_SETCURSEL, WPARAM(at), 0);
                userSelect(hwnd, s, int(at));
            }
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (s.dropped)
            return SendMessageA(s.list, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (s.edit) {
            if (GetFocus() != s.edit)
                SetFocus(s.edit);
        } else if (GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        // Taking the focus sends CBN_SETFOCUS, and its handler may have destroyed the combo box.
        if (!IsWindow(hwnd))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT button = buttonRect(hwnd, s);
        bool onButton =
            p.x >= button.left && p.x < button.right && p.y >= button.top && p.y < button.bottom;
        // A drop-down list opens from a click anywhere on it; with an edit only the button does,
        // as clicks on the text belong to the edit.
        if (kindOf(hwnd) == CBS_DROPDOWNLIST || onButton)
            toggleDropDown(hwnd, s);
        return 0;
    }
    case WM_SETFOCUS:
        if (s.edit) {
            // The edit takes the focus; it came from outside the combo box when the edit did
            // not have it before.
            SetFocus(s.edit);
            SendMessageA(s.edit, EM_SETSEL, 0, -1);
            // Handing the focus on is silent in focusLost and focusGained, since both ends lie
            // inside the combo box. The parent is therefore told here, judged by the window that
            // had the focus first.
            if (!inCombo(hwnd, s, reinterpret_cast<HWND>(wParam)))
                notify(hwnd, CBN_SETFOCUS);
            return 0;
        }
        focusGained(hwnd, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_KILLFOCUS:
        focusLost(hwnd, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.edit)
            SendMessageA(s.edit, WM_SETFONT, wParam, lParam);
        if (s.list)
            SendMessageA(s.list, WM_SETFONT, wParam, lParam);
        // Without a height set by the program the field follows the font, so the combo box may
        // need a new size.
        layout(hwnd, s);
        return 0;
    case WM_GETFONT:
        return LRESULT(s.font);
    case WM_SIZE:
        // Making the window 150 high while its field is 22 records 150 for the open list, and
        // layout then shrinks the window back to 22.
        if (!s.sizing && !isSimple(hwnd) && HIWORD(lParam) != fieldHeight(hwnd, s))
            s.droppedHeight = HIWORD(lParam); // a new height is the open list's
        layout(hwnd, s);
        return 0;
    case WM_ENABLE:
        // Closed first, as showDropDown refuses to open a disabled combo box and none should be
        // left open. A drop-down list therefore needs no disabling of its own.
        if (!wParam)
            closeDropDown(hwnd, s, Close::Program);
        if (s.edit)
            EnableWindow(s.edit, BOOL(wParam));
        if (s.list && isSimple(hwnd))
            EnableWindow(s.list, BOOL(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased beforehand, because paint fills the background itself.
        return 1;
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paint(hwnd, dc, s); });
    case WM_NCDESTROY: {
        // The local pointer in this procedure keeps the state alive until the call returns.
        controlStates<ComboState>().forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void comboListPicked(HWND hwnd, int index, bool close) {
    auto state = findCombo(hwnd);
    if (!state)
        return;
    if (close) {
        // closeDropDown takes the choice from the list's highlighted row, so the picked index is
        // put there first. If the list is already closed, that call changes nothing.
        if (state->list)
            SendMessageA(state->list, LB_SETCURSEL, WPARAM(index), 0);
        closeDropDown(hwnd, *state, Close::Chosen);
    } else {
        userSelect(hwnd, *state, index);
    }
}

void comboListDoubleClicked(HWND hwnd) {
    // A drop-down list closes on a choice and has no double click to report.
    if (auto state = findCombo(hwnd); state && isSimple(hwnd))
        notify(hwnd, CBN_DBLCLK);
}

void comboListCancelled(HWND hwnd) {
    if (auto state = findCombo(hwnd))
        closeDropDown(hwnd, *state, Close::Cancelled);
}

void registerComboBoxClass() {
    WNDCLASSA wc{};
    // CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which comboProc treats
    // like a first one, so fast clicks still toggle the list.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &comboProc;
    wc.lpszClassName = "ComboBox";
    RegisterClassA(&wc);
}

} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
    if (!findCombo(hwndCombo)) {
        // The error tells a live window that is no combo box from a handle that is no window.
        SetLastError(IsWindow(hwndCombo) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the message, so the size check and the filling in exist once, in comboProc.
    return SendMessageA(hwndCombo, CB_GETCOMBOBOXINFO, 0, LPARAM(pcbi)) ? TRUE : FALSE;
}
