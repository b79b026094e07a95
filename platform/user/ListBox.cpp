// The list box: items with their data, single, multiple and extended selection, the keyboard
// and the mouse, a vertical scroll bar it draws itself, and the list a combo box shows.
#include "platform/user/ListBox.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/Accelerator.h"
#include "platform/user/ComboBox.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Keyboard.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace afx::platform {
namespace {

constexpr int kScrollWidth = 16; // the scroll bar's column, and the height of its arrows
// Keeps the thumb large enough to grab in a long list.
constexpr int kMinThumb = 8;
constexpr int kTextMargin = 2;
// Rows scrolled for each full notch of the wheel.
constexpr int kWheelLines = 3;

struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false; // in a multiple- or extended-selection list
};

// The state of one list window. A single-selection list uses current and the other kinds use the
// flag in each Item; isSelected hides the difference. Indexes count from 0, and caret and anchor
// rest at 0 in an empty list.
struct ListState {
    HFONT font = nullptr;
    std::vector<Item> items;
    int current = -1; // the selection of a single-selection list
    int caret = 0;    // the item with the focus rectangle
    int anchor = 0;   // where an extended selection's range starts
    int top = 0;
    int itemHeight = 0;    // set by LB_SETITEMHEIGHT; 0 follows the font
    int fontHeight = 0;    // measured from the font, 0 until then
    HWND combo = nullptr;  // the combo box a combo box's list reports to
    bool tracking = false; // the left button is held down over the items
    bool thumbDrag = false;
    // How far below the thumb's top edge it was grabbed, so that the thumb does not jump to the
    // pointer.
    int dragOffset = 0;
    // Set while fitHeight resizes the window, to stop it from entering itself again through
    // WM_SIZE.
    bool sizing = false;
    int wheel = 0; // a wheel's turn not yet scrolled
};

std::shared_ptr<ListState> list(HWND hwnd) {
    return controlStates<ListState>().of(hwnd);
}

LONG styleOf(HWND hwnd) {
    return GetWindowLongA(hwnd, GWL_STYLE);
}

int countOf(const ListState& s) {
    return int(s.items.size());
}

// The index arrives unsigned; the signed cast turns a passed -1 back into a negative number, which
// is refused.
bool valid(const ListState& s, WPARAM index) {
    return INT_PTR(index) >= 0 && INT_PTR(index) < INT_PTR(s.items.size());
}

bool isMulti(HWND hwnd) {
    return (styleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// A drop-down list: a combo box's list that opens over the other controls, not its own child.
bool isDropDown(HWND hwnd, const ListState& s) {
    return s.combo && GetParent(hwnd) != s.combo;
}

int lower(char c) {
    // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
    // negative.
    return std::tolower(static_cast<unsigned char>(c));
}

// Items compare without regard to case, as the classic lists sort them.
int compareText(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int d = lower(a[i]) - lower(b[i]))
            return d;
    // When one text is the start of the other, the shorter comes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // An empty prefix matches every text.
    return text.size() >= prefix.size() && compareText(text.substr(0, prefix.size()), prefix) == 0;
}

// A height set by the program wins. Otherwise the font is measured once and the result kept until
// WM_SETFONT clears it. The answer is at least 1, with 16 as the fallback, so callers may divide
// by it.
int itemHeight(HWND hwnd, ListState& s) {
    if (s.itemHeight > 0)
        return s.itemHeight;
    if (s.fontHeight <= 0) {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The old font goes back before the DC is released.
        if (old)
            SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        s.fontHeight = tm.tmHeight > 0 ? int(tm.tmHeight) : 16;
    }
    return s.fontHeight;
}

// The client area inside the border.
RECT innerRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (styleOf(hwnd) & WS_BORDER)
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    return r;
}

int rowsIn(HWND hwnd, ListState& s, const RECT& inner) {
    // Only whole rows count: 50 pixels of 16-pixel items hold 3. The minimum of 1 keeps paging and
    // scrolling moving in a very low window.
    return std::max(1, int(inner.bottom - inner.top) / itemHeight(hwnd, s));
}

bool hasScrollBar(HWND hwnd, ListState& s) {
    LONG style = styleOf(hwnd);
    if (!(style & WS_VSCROLL))
        return false;
    // Rows are counted in innerRect because itemsArea itself asks this function and the two would
    // call each other without end. The bar takes width, not height, so the count is the same.
    return (style & LBS_DISABLENOSCROLL) || countOf(s) > rowsIn(hwnd, s, innerRect(hwnd));
}

// Where the items are drawn: the inner area less the scroll bar's column.
RECT itemsArea(HWND hwnd, ListState& s) {
    RECT r = innerRect(hwnd);
    if (hasScrollBar(hwnd, s))
        r.right = std::max(r.left, r.right - kScrollWidth);
    return r;
}

int visibleRows(HWND hwnd, ListState& s) {
    return rowsIn(hwnd, s, innerRect(hwnd));
}

int maxTop(HWND hwnd, ListState& s) {
    // The highest top that still fills the window: 10 items in 3 rows give 7. It is 0 when
    // everything fits.
    return std::max(0, countOf(s) - visibleRows(hwnd, s));
}

// An index above top gives a rectangle above the area, and one far below lies under it; callers
// clip where that matters.
RECT itemRect(HWND hwnd, ListState& s, int index) {
    RECT area = itemsArea(hwnd, s);
    int h = itemHeight(hwnd, s);
    int y = area.top + (index - s.top) * h;
    return RECT{area.left, y, area.right, y + h};
}

// Scrolling goes through here so that top stays within 0 and maxTop; nothing is repainted when the
// clamped value equals the old one.
void setTop(HWND hwnd, ListState& s, int top) {
    top = std::clamp(top, 0, maxTop(hwnd, s));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void ensureVisible(HWND hwnd, ListState& s, int index) {
    if (index < 0 || index >= countOf(s))
        return;
    // Scrolls no further than needed. With 3 rows and top at 0, item 5 moves top to 3 and appears
    // in the last row.
    int rows = visibleRows(hwnd, s);
    if (index < s.top)
        setTop(hwnd, s, index);
    else if (index >= s.top + rows)
        setTop(hwnd, s, index - rows + 1);
}

bool isSelected(HWND hwnd, const ListState& s, int index) {
    if (index < 0 || index >= countOf(s))
        return false;
    return isMulti(hwnd) ? s.items[std::size_t(index)].selected : s.current == index;
}

// A copy of what is selected. The input handlers take one before and one after their change and
// report only when the two differ, whichever way the list stores its selection.
std::vector<bool> selection(HWND hwnd, const ListState& s) {
    std::vector<bool> out(s.items.size());
    for (int i = 0; i < countOf(s); ++i)
        out[std::size_t(i)] = isSelected(hwnd, s, i);
    return out;
}

// The window that hears the list's notifications: its parent, or none for a combo box's list,
// which reports to the combo box directly.
void notify(HWND hwnd, const ListState& s, int code) {
    if (s.combo)
        return;
    // These three go to the parent even without LBS_NOTIFY; selection changes and double clicks
    // need that style.
    bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
    if (!always && !(styleOf(hwnd) & LBS_NOTIFY))
        return;
    // The parent's handler runs before this returns and may even destroy the list, so callers do
    // this last or check IsWindow afterwards.
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), WORD(code)), LPARAM(hwnd));
}

// The single selection; true when it changed.
bool selectOnly(HWND hwnd, ListState& s, int index) {
    // An index of -1 passes this test and clears the selection.
    if (index >= countOf(s))
        return false;
    bool changed = false;
    if (isMulti(hwnd)) {
        for (int i = 0; i < countOf(s); ++i) {
            bool want = i == index;
            if (s.items[std::size_t(i)].selected != want) {
                s.items[std::size_t(i)].selected = want;
                changed = true;
            }
        }
    } else if (s.current != index) {
        s.current = index;
        changed = true;
    }
    // Clearing the selection leaves caret and anchor where they were, so they keep pointing at an
    // item.
    if (index >= 0) {
        s.caret = index;
        s.anchor = index;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return changed;
}

// The ends may come in either order and are cut to the list: 5 to 2 in a list of 4 items sets
// items 2 and 3. Items outside the range keep their flags, so callers that want the range alone
// clear the flags first.
void selectRange(ListState& s, int from, int to, bool value) {
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, countOf(s) - 1);
    for (int i = from; i <= to; ++i)
        s.items[std::size_t(i)].selected = value;
}

// After an item went in at index, or came out of it: the indexes that follow it move.
void shiftIndexes(ListState& s, int index, int by) {
    // Inserting at 2 moves an index of 2 to 3. Removing item 2 moves 3 to 2, while an index of 2
    // becomes -1, or stays on the item that took the place when keepRemoved is true.
    auto shift = [&](int& v, bool keepRemoved) {
        if (by < 0 && v == index && !keepRemoved)
            v = -1;
        else if (v >= index + (by < 0 ? 1 : 0))
            v += by;
    };
    shift(s.current, false);
    int caret = s.caret;
    shift(caret, true);
    // The item removed may have been the last one. countOf already gives the new number, so the
    // change to items must come before this call.
    s.caret = std::clamp(caret, 0, std::max(0, countOf(s) - 1));
    int anchor = s.anchor;
    shift(anchor, true);
    s.anchor = std::clamp(anchor, 0, std::max(0, countOf(s) - 1));
}

// A null pointer counts as an empty text.
std::string textArgument(LPARAM lParam) {
    return lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

LRESULT insertItem(HWND hwnd, ListState& s, int index, const std::string& text) {
    // The count is kept within an int, since indexes are ints everywhere. The index passed in must
    // already lie between 0 and the count.
    if (countOf(s) == INT_MAX - 1) {
        notify(hwnd, s, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    // Running out of memory becomes the list's own error code, so the exception does not leave
    // through the window procedure.
    try {
        s.items.insert(s.items.begin() + index, Item{text, 0, false});
    } catch (const std::bad_alloc&) {
        notify(hwnd, s, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    // The first item needs no shift: caret and anchor already stand at 0, which is now that item.
    if (countOf(s) > 1)
        shiftIndexes(s, index, 1);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

// The first item at or after start (wrapping round) that matches; LB_ERR when none does.
LRESULT findItem(const ListState& s, WPARAM start, LPARAM lParam, bool exact) {
    if (!lParam || s.items.empty())
        return LB_ERR;
    std::string wanted = textArgument(lParam);
    int n = countOf(s);
    // The search begins one past start and tries start itself last: with 4 items and start 2 the
    // order is 3, 0, 1, 2. An invalid start such as -1 begins at item 0.
    int from = valid(s, start) ? int(start) + 1 : 0;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const std::string& text = s.items[std::size_t(i)].text;
        if (exact ? compareText(text, wanted) == 0 : startsWith(text, wanted))
            return i;
    }
    return LB_ERR;
}

// --- the scroll bar ---------------------------------------------------------------------------

struct ScrollParts {
    RECT up, down, track, thumb;
};

ScrollParts scrollParts(HWND hwnd, ListState& s) {
    // Works out the bar from the current sizes each time, so painting, pressing and dragging agree
    // on where its parts are.
    RECT inner = innerRect(hwnd);
    RECT column{std::max(inner.left, inner.right - kScrollWidth), inner.top, inner.right,
                inner.bottom};
    // In a column lower than two full arrows, each arrow takes half and the track is left with
    // next to nothing.
    int arrow = std::min(kScrollWidth, int(column.bottom - column.top) / 2);
    ScrollParts p;
    p.up = RECT{column.left, column.top, column.right, column.top + arrow};
    p.down = RECT{column.left, column.bottom - arrow, column.right, column.bottom};
    p.track = RECT{column.left, p.up.bottom, column.right, p.down.top};
    int track = int(p.track.bottom - p.track.top);
    int count = std::max(1, countOf(s));
    int rows = visibleRows(hwnd, s);
    // The thumb's share of the track is the visible share of the items: a track of 100 with 5 rows
    // of 20 items gives 25. The lower bound is cut to the track because std::clamp needs its
    // bounds in order.
    int thumb =
        std::clamp(track * std::min(rows, count) / count, std::min(kMinThumb, track), track);
    int range = maxTop(hwnd, s);
    // At top 15 of a range of 15, the thumb of 25 starts at 75 and ends exactly at the track's
    // end. A range of 0 would divide by zero and is caught here.
    int y = p.track.top + (range ? (track - thumb) * s.top / range : 0);
    p.thumb = RECT{column.left, y, column.right, y + thumb};
    return p;
}

bool inside(const RECT& r, POINT p) {
    // The right and bottom edges are outside, so parts that touch do not both claim a pixel.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void scroll(HWND hwnd, ListState& s, int code, int position) {
    // A page is one row less than the window shows, so one row stays in view for the reader.
    int page = std::max(1, visibleRows(hwnd, s) - 1);
    switch (code) {
    case SB_LINEUP:
        setTop(hwnd, s, s.top - 1);
        break;
    case SB_LINEDOWN:
        setTop(hwnd, s, s.top + 1);
        break;
    case SB_PAGEUP:
        setTop(hwnd, s, s.top - page);
        break;
    case SB_PAGEDOWN:
        setTop(hwnd, s, s.top + page);
        break;
    // Any position may arrive here; setTop clamps it.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        setTop(hwnd, s, position);
        break;
    case SB_TOP:
        setTop(hwnd, s, 0);
        break;
    case SB_BOTTOM:
        setTop(hwnd, s, maxTop(hwnd, s));
        break;
    default:
        break;
    }
}

// A press in the scroll bar's column: a line at an arrow, a page in the track, or the thumb.
void pressScrollBar(HWND hwnd, ListState& s, POINT p) {
    ScrollParts parts = scrollParts(hwnd, s);
    if (inside(parts.up, p))
        scroll(hwnd, s, SB_LINEUP, 0);
    else if (inside(parts.down, p))
        scroll(hwnd, s, SB_LINEDOWN, 0);
    else if (inside(parts.thumb, p)) {
        // With the capture, the drag goes on when the pointer leaves the narrow column. A
        // drop-down list already holds the capture, and it is not taken a second time.
        s.thumbDrag = true;
        s.dragOffset = int(p.y - parts.thumb.top);
        if (GetCapture() != hwnd)
            SetCapture(hwnd);
    } else if (p.y < parts.thumb.top)
        scroll(hwnd, s, SB_PAGEUP, 0);
    else
        scroll(hwnd, s, SB_PAGEDOWN, 0);
}

void dragThumb(HWND hwnd, ListState& s, POINT p) {
    ScrollParts parts = scrollParts(hwnd, s);
    // The inverse of the thumb's position in scrollParts: free is the distance the thumb can
    // travel, and it stands for the whole range of top.
    int free =
        int(parts.track.bottom - parts.track.top) - int(parts.thumb.bottom - parts.thumb.top);
    int range = maxTop(hwnd, s);
    if (free <= 0 || range <= 0)
        return;
    int y = int(p.y) - s.dragOffset - int(parts.track.top);
    // Half of free is added to round to the nearest row. With free 75 and range 15, y = 12 gives 2
    // and y = 13 gives 3.
    setTop(hwnd, s, (y * range + free / 2) / free);
}

void paintArrow(HDC dc, const RECT& r, bool up, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    // The sign turns the triangle over: for the up arrow the base lies 2 pixels below the centre
    // and the tip 2 above it.
    int d = up ? -1 : 1;
    POINT tip[3] = {{cx - 4, cy - 2 * d}, {cx + 4, cy - 2 * d}, {cx, cy + 2 * d}};
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HGDIOBJ oldBrush = SelectObject(dc, ink);
    // Polygon also outlines with the current pen; the null pen leaves just the filled shape.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tip, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void paintScrollBar(HWND hwnd, HDC dc, ListState& s) {
    ScrollParts parts = scrollParts(hwnd, s);
    // A bar with nothing to scroll, as LBS_DISABLENOSCROLL can show, has grey arrows and no thumb,
    // as does that of a disabled list.
    bool scrolls = maxTop(hwnd, s) > 0 && IsWindowEnabled(hwnd);
    FillRect(dc, &parts.track, GetSysColorBrush(COLOR_SCROLLBAR));
    paintArrow(dc, parts.up, true, scrolls);
    paintArrow(dc, parts.down, false, scrolls);
    if (scrolls) {
        FillRect(dc, &parts.thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &parts.thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

// --- painting ---------------------------------------------------------------------------------

// A dotted rectangle, every other pixel, in the colour given.
void focusRect(HDC dc, const RECT& r, COLORREF colour) {
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, colour);
        SetPixel(dc, x, r.bottom - 1, colour);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left, y, colour);
        SetPixel(dc, r.right - 1, y, colour);
    }
}

HBRUSH background(HWND hwnd, const ListState& s, HDC dc) {
    // A combo box's list asks the window around the combo box for its colours, since its own
    // parent may be the combo box itself.
    HWND parent = s.combo ? GetParent(s.combo) : GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLORLISTBOX, WPARAM(dc), LPARAM(hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_WINDOW);
}

void paint(HWND hwnd, HDC dc, ListState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // The default colours go in before the call to background, so that the parent can replace them
    // in the DC while it answers WM_CTLCOLORLISTBOX.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, background(hwnd, s, dc));
    if (!enabled) // the parent chose colours for the enabled look only
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Read back after the parent has had its say; this is the ink for rows that are not selected.
    COLORREF text = GetTextColor(dc);
    if (styleOf(hwnd) & WS_BORDER)
        FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = s.font ? SelectObject(dc, s.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    RECT area = itemsArea(hwnd, s);
    // The clipping for the items must be undone before the scroll bar is painted, because the bar
    // lies outside the clipped area.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    bool focused = GetFocus() == hwnd;
    // DT_NOPREFIX shows an ampersand in an item as it is, where it would otherwise underline the
    // next letter.
    UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (styleOf(hwnd) & LBS_USETABSTOPS)
        format |= DT_EXPANDTABS;
    int h = itemHeight(hwnd, s);
    // Runs on while a row starts above the bottom edge, so a last row that fits only in part is
    // drawn and clipped.
    for (int i = s.top; i < countOf(s) && area.top + (i - s.top) * h < area.bottom; ++i) {
        RECT row = itemRect(hwnd, s, i);
        COLORREF ink = text;
        if (isSelected(hwnd, s, i)) {
            FillRect(dc, &row, GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            ink = GetSysColor(enabled ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT);
        }
        SetTextColor(dc, ink);
        RECT label{row.left + kTextMargin, row.top, row.right, row.bottom};
        const std::string& t = s.items[std::size_t(i)].text;
        DrawTextA(dc, t.c_str(), int(t.size()), &label, format);
        if (focused && i == s.caret && !isDropDown(hwnd, s))
            focusRect(dc, row, ink);
    }
    // An empty list with the focus shows the rectangle where its first item would be.
    if (focused && s.items.empty())
        focusRect(dc, itemRect(hwnd, s, 0), text);
    RestoreDC(dc, saved);
    if (hasScrollBar(hwnd, s))
        paintScrollBar(hwnd, dc, s);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Without LBS_NOINTEGRALHEIGHT the list is as tall as a whole number of items.
void fitHeight(HWND hwnd, ListState& s) {
    if (s.sizing || s.combo || (styleOf(hwnd) & LBS_NOINTEGRALHEIGHT))
        return;
    RECT r;
    GetClientRect(hwnd, &r);
    int border = (styleOf(hwnd) & WS_BORDER) ? 2 : 0;
    int h = itemHeight(hwnd, s);
    // A client height of 53 with a border and 16-pixel items holds 3 rows, and the window becomes
    // 3 * 16 + 2 = 50 high.
    int rows = (int(r.bottom) - border) / h;
    // A window too low for one item keeps its height and is not shrunk to nothing.
    if (rows < 1)
        return;
    int want = rows * h + border;
    if (want == r.bottom)
        return;
    // SetWindowPos sends WM_SIZE before it returns, and that handler calls this function again;
    // the flag makes the inner call leave at once.
    s.sizing = true;
    SetWindowPos(hwnd, nullptr, 0, 0, int(r.right), want,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.sizing = false;
}

// --- the user's input -------------------------------------------------------------------------

// The caret moves to target as a key moves it, selecting by the list's kind.
void keyTo(HWND hwnd, ListState& s, int target, bool shift, bool control) {
    int n = countOf(s);
    if (n == 0)
        return;
    // Callers may pass a target beyond either end, such as caret - 1 at the top; it stops at the
    // first or last item.
    target = std::clamp(target, 0, n - 1);
    LONG style = styleOf(hwnd);
    auto before = selection(hwnd, s);
    bool extended = (style & LBS_EXTENDEDSEL) != 0;
    // Keys move only the focus rectangle of a multiple-selection list, and with Ctrl of an
    // extended one.
    if ((style & (LBS_NOSEL | LBS_MULTIPLESEL)) || (extended && control)) {
        // The selection stays as it is; Space then acts on the item the caret has reached.
        s.caret = target;
    } else if (extended && shift) {
        // The range is rebuilt from the anchor each time, so it can shrink too: from anchor 2,
        // reaching 5 and going back to 4 leaves 2 to 4. The anchor must not move here.
        for (auto& item : s.items)
            item.selected = false;
        selectRange(s, s.anchor, target, true);
        s.caret = target;
    } else {
        selectOnly(hwnd, s, target);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    ensureVisible(hwnd, s, target);
    // The report comes last, after the state and the scrolling are settled, because the receiver
    // may query the list from inside it.
    if (selection(hwnd, s) != before) {
        if (s.combo)
            comboListPicked(s.combo, s.current, false);
        else
            notify(hwnd, s, LBN_SELCHANGE);
    }
}

void keyDown(HWND hwnd, ListState& s, WPARAM key) {
    int n = countOf(s);
    if (n == 0)
        return;
    // GetKeyState belongs to the messages this thread has retrieved, so it gives the modifiers
    // that went with this key and not those of the present moment.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    int page = std::max(1, visibleRows(hwnd, s) - 1);
    // With nothing selected yet, the first arrow selects the item with the focus rectangle.
    bool none = !isMulti(hwnd) && s.current < 0;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        keyTo(hwnd, s, none ? s.caret : s.caret - 1, shift, control);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        keyTo(hwnd, s, none ? s.caret : s.caret + 1, shift, control);
        break;
    case VK_HOME:
        keyTo(hwnd, s, 0, shift, control);
        break;
    case VK_END:
        keyTo(hwnd, s, n - 1, shift, control);
        break;
    case VK_PRIOR:
        keyTo(hwnd, s, s.caret - page, shift, control);
        break;
    case VK_NEXT:
        keyTo(hwnd, s, s.caret + page, shift, control);
        break;
    case VK_SPACE: {
        LONG style = styleOf(hwnd);
        // In a single-selection list the arrow keys already select, so Space has nothing to do.
        if (!(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) || (style & LBS_NOSEL))
            break;
        auto& item = s.items[std::size_t(std::clamp(s.caret, 0, n - 1))];
        // Toggling also starts a new range here: a later Shift selection in an extended list
        // stretches from this item.
        if (style & LBS_MULTIPLESEL || control) {
            item.selected = !item.selected;
            s.anchor = s.caret;
        } else if (shift) {
            for (auto& i : s.items)
                i.selected = false;
            selectRange(s, s.anchor, s.caret, true);
        } else {
            selectOnly(hwnd, s, s.caret);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        // Unlike keyTo, this does not compare first: Space reports even when the same item stays
        // selected.
        notify(hwnd, s, LBN_SELCHANGE);
        break;
    }
    default:
        break;
    }
}

// A typed character moves to the next item that starts with it.
void typed(HWND hwnd, ListState& s, WPARAM ch) {
    // Space and the control characters are left to keyDown. A code above 0xFF would not fit in the
    // char compared below.
    if (ch <= ' ' || ch > 0xFF || s.items.empty())
        return;
    int n = countOf(s);
    // Starts one past the caret and ends on the caret itself, so typing the same letter again
    // steps through the items that begin with it and wraps round.
    for (int k = 1; k <= n; ++k) {
        int i = (s.caret + k) % n;
        const std::string& text = s.items[std::size_t(i)].text;
        if (!text.empty() && lower(text[0]) == lower(char(ch))) {
            keyTo(hwnd, s, i, false, false);
            return;
        }
    }
}

// The item under a point of the client area, and whether the point is on an item.
int itemAt(HWND hwnd, ListState& s, POINT p, bool& onItem) {
    RECT area = itemsArea(hwnd, s);
    int h = itemHeight(hwnd, s);
    // A point just above the area needs its own case, because integer division rounds toward zero
    // and would put it in the first row.
    int row = p.y < area.top ? -1 : int(p.y - area.top) / h;
    int index = s.top + row;
    onItem = inside(area, p) && index < countOf(s);
    // The index is clamped even for a miss, so a drag outside can still use the nearest item;
    // onItem tells a real hit. An empty list gives 0 with onItem false.
    return std::clamp(index, 0, std::max(0, countOf(s) - 1));
}

void press(HWND hwnd, ListState& s, POINT p, WPARAM keys, bool dbl) {
    // The bar is drawn in the client area, so its presses arrive here as well and must be sorted
    // out before items are hit.
    if (hasScrollBar(hwnd, s) && p.x >= itemsArea(hwnd, s).right) {
        pressScrollBar(hwnd, s, p);
        return;
    }
    bool onItem = false;
    int index = itemAt(hwnd, s, p, onItem);
    if (!onItem)
        return;
    LONG style = styleOf(hwnd);
    auto before = selection(hwnd, s);
    if (style & LBS_NOSEL) {
        s.caret = index;
    } else if (style & LBS_MULTIPLESEL) {
        auto& item = s.items[std::size_t(index)];
        // Each press toggles one item, and tracking stays off, so moving the mouse afterwards
        // changes nothing.
        item.selected = !item.selected;
        s.caret = s.anchor = index;
    } else if (style & LBS_EXTENDEDSEL) {
        if (keys & MK_SHIFT) {
            // With Shift alone the range replaces the selection; with Ctrl held as well it is
            // added to what was selected.
            if (!(keys & MK_CONTROL))
                for (auto& item : s.items)
                    item.selected = false;
            selectRange(s, s.anchor, index, true);
            s.caret = index;
        } else if (keys & MK_CONTROL) {
            auto& item = s.items[std::size_t(index)];
            item.selected = !item.selected;
            s.caret = s.anchor = index;
        } else {
            selectOnly(hwnd, s, index);
        }
        s.tracking = true;
    } else {
        selectOnly(hwnd, s, index);
        s.tracking = true;
    }
    // With the capture, the moves and the release reach the list even when the pointer is outside
    // it.
    if (s.tracking && GetCapture() != hwnd)
        SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    bool changed = selection(hwnd, s) != before;
    if (s.combo) {
        // The handle is copied first, so the second call below does not depend on what the first
        // did to the state.
        HWND combo = s.combo;
        if (changed)
            comboListPicked(combo, s.current, false);
        if (dbl)
            comboListDoubleClicked(combo);
        return;
    }
    if (changed)
        notify(hwnd, s, LBN_SELCHANGE);
    // The handler of LBN_SELCHANGE may have destroyed the list, so the window is checked before
    // the second notification.
    if (dbl && IsWindow(hwnd))
        notify(hwnd, s, LBN_DBLCLK);
}

// The button held down and moved: a single selection follows it, an extended one stretches.
void track(HWND hwnd, ListState& s, POINT p) {
    if (s.items.empty())
        return;
    RECT area = itemsArea(hwnd, s);
    // Scrolls one row for each mouse move that arrives while the pointer is above or below the
    // items.
    if (p.y < area.top && s.top > 0)
        setTop(hwnd, s, s.top - 1);
    else if (p.y >= area.bottom)
        setTop(hwnd, s, s.top + 1);
    bool onItem = false;
    int index = itemAt(hwnd, s, p, onItem);
    // Limited to the rows now in view, so that the selection does not run ahead of the scrolling.
    index = std::clamp(index, s.top, std::min(countOf(s) - 1, s.top + visibleRows(hwnd, s) - 1));
    LONG style = styleOf(hwnd);
    auto before = selection(hwnd, s);
    if (style & LBS_EXTENDEDSEL) {
        // Cleared and selected again from the anchor on each move, so the range shrinks when the
        // pointer turns back.
        for (auto& item : s.items)
            item.selected = false;
        selectRange(s, s.anchor, index, true);
        s.caret = index;
    } else if (!(style & (LBS_MULTIPLESEL | LBS_NOSEL))) {
        // selectOnly would move the anchor along with the selection; it is put back to where it
        // was before the drag.
        int anchor = s.anchor;
        selectOnly(hwnd, s, index);
        s.anchor = anchor;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    if (selection(hwnd, s) != before) {
        if (s.combo)
            comboListPicked(s.combo, s.current, false);
        else
            notify(hwnd, s, LBN_SELCHANGE);
    }
}

// A combo box's drop-down list holds the capture while it is open: the pointer's item is
// highlighted, a release over an item chooses it and a press outside the list closes it.
bool dropDownMouse(HWND hwnd, ListState& s, UINT msg, POINT p) {
    RECT client;
    GetClientRect(hwnd, &client);
    bool in = inside(client, p);
    // itemsArea ends where the bar's column begins, so its right edge divides items from bar.
    bool inScroll = hasScrollBar(hwnd, s) && in && p.x >= itemsArea(hwnd, s).right;
    switch (msg) {
    case WM_MOUSEMOVE:
        // A thumb drag goes first and continues even when the pointer has left the list.
        if (s.thumbDrag) {
            dragThumb(hwnd, s, p);
        } else if (in && !inScroll) {
            bool onItem = false;
            int index = itemAt(hwnd, s, p, onItem);
            if (onItem && index != s.current) {
                // The highlight is set directly and the combo box hears nothing yet: passing over
                // items is not choosing one.
                s.current = s.caret = index;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Presses outside arrive here because of the capture. A press on an item does nothing by
        // itself; the release chooses.
        if (!in)
            comboListCancelled(s.combo);
        else if (inScroll)
            pressScrollBar(hwnd, s, p);
        return true;
    case WM_LBUTTONUP:
        // Letting go of the thumb ends the drag and must not choose the item that happens to lie
        // under the pointer.
        if (s.thumbDrag) {
            s.thumbDrag = false;
            return true;
        }
        if (in && !inScroll) {
            bool onItem = false;
            int index = itemAt(hwnd, s, p, onItem);
            // This is the one place that passes true, for a final choice; keys, presses and drags
            // in the list pass false.
            if (onItem)
                comboListPicked(s.combo, index, true);
        }
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK listProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This copy of the shared pointer keeps s usable until the procedure returns, even if a
    // handler destroys the window and WM_NCDESTROY forgets the state in the meantime.
    auto state = list(hwnd);
    ListState& s = *state;
    switch (msg) {
    case WM_CREATE: {
        char cls[16] = {};
        GetClassNameA(hwnd, cls, sizeof cls);
        // Only a window of the combo list class gets its combo box in the creation parameter; for
        // an ordinary list that value is the creator's own and is not read.
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (cs && std::strcmp(cls, kComboListClass) == 0)
            s.combo = static_cast<HWND>(cs->lpCreateParams);
        fitHeight(hwnd, s);
        return 0;
    }
    case WM_GETDLGCODE:
        // Tells a dialog to leave arrow keys and characters to the list instead of using them to
        // move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A click in the drop-down list must not take the activation from the window that holds
        // the combo box.
        return isDropDown(hwnd, s) ? MA_NOACTIVATE : DefWindowProcA(hwnd, msg, wParam, lParam);
    case LB_ADDSTRING: {
        std::string text = textArgument(lParam);
        int index = countOf(s);
        // upper_bound puts a text after those equal to it. It expects the items to be in order,
        // which LB_INSERTSTRING does not keep, as it inserts wherever it is told.
        if (styleOf(hwnd) & LBS_SORT)
            index = int(std::upper_bound(s.items.begin(), s.items.end(), text,
                                         [](const std::string& t, const Item& item) {
                                             return compareText(t, item.text) < 0;
                                         }) -
                        s.items.begin());
        return insertItem(hwnd, s, index, text);
    }
    case LB_INSERTSTRING: {
        // Both -1 and the count itself append to the end.
        int index = INT_PTR(wParam) == -1 ? countOf(s) : int(INT_PTR(wParam));
        if (INT_PTR(wParam) < -1 || INT_PTR(wParam) > INT_PTR(s.items.size()))
            return LB_ERR;
        return insertItem(hwnd, s, index, textArgument(lParam));
    }
    case LB_DELETESTRING: {
        if (!valid(s, wParam))
            return LB_ERR;
        int index = int(wParam);
        // The item goes first, because shiftIndexes and maxTop below read the new count.
        s.items.erase(s.items.begin() + index);
        shiftIndexes(s, index, -1);
        s.top = std::clamp(s.top, 0, maxTop(hwnd, s));
        InvalidateRect(hwnd, nullptr, TRUE);
        return countOf(s);
    }
    case LB_RESETCONTENT:
        // Only the values stored with the items go; if they are pointers, the program must free
        // what they point to.
        s.items.clear();
        s.current = -1;
        s.caret = s.anchor = s.top = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETCOUNT:
        return countOf(s);
    case LB_GETTEXT: {
        if (!valid(s, wParam) || !lParam)
            return LB_ERR;
        const std::string& text = s.items[wParam].text;
        // The message carries no buffer size, so the caller's buffer must hold the length from
        // LB_GETTEXTLEN plus one byte for the terminator.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return LRESULT(text.size());
    }
    case LB_GETTEXTLEN:
        return valid(s, wParam) ? LRESULT(s.items[wParam].text.size()) : LB_ERR;
    case LB_FINDSTRING:
        return findItem(s, wParam, lParam, false);
    case LB_FINDSTRINGEXACT:
        return findItem(s, wParam, lParam, true);
    case LB_SELECTSTRING: {
        if (isMulti(hwnd))
            return LB_ERR;
        LRESULT found = findItem(s, wParam, lParam, false);
        if (found != LB_ERR) {
            selectOnly(hwnd, s, int(found));
            ensureVisible(hwnd, s, int(found));
        }
        return found;
    }
    case LB_GETCURSEL:
        // A list with several selections has no single answer, so the caret's index is given.
        if (isMulti(hwnd))
            return s.items.empty() ? LB_ERR : s.caret;
        return s.current;
    case LB_SETCURSEL:
        if (isMulti(hwnd))
            return LB_ERR;
        // Clearing the selection answers LB_ERR even though it has worked.
        if (INT_PTR(wParam) == -1) {
            selectOnly(hwnd, s, -1);
            return LB_ERR;
        }
        if (!valid(s, wParam))
            return LB_ERR;
        // A selection made by message sends no LBN_SELCHANGE; that is kept for the user's own
        // input.
        selectOnly(hwnd, s, int(wParam));
        ensureVisible(hwnd, s, int(wParam));
        return LRESULT(wParam);
    case LB_GETSEL:
        return valid(s, wParam) ? LRESULT(isSelected(hwnd, s, int(wParam)) ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
        if (!isMulti(hwnd))
            return LB_ERR;
        int index = int(lParam);
        // The index -1 sets or clears every item and leaves caret and anchor alone.
        if (index == -1) {
            for (auto& item : s.items)
                item.selected = wParam != 0;
        } else if (valid(s, WPARAM(lParam))) {
            s.items[std::size_t(index)].selected = wParam != 0;
            s.caret = index;
            // Deselecting an item moves the caret to it but leaves the anchor of the range.
            if (wParam)
                s.anchor = index;
            ensureVisible(hwnd, s, index);
        } else {
            return LB_ERR;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!isMulti(hwnd))
            return LB_ERR;
        // The two messages pack the range differently: one has both ends in lParam and the value
        // in wParam, the other one end in each. In the second form the order is the value: 2 and 5
        // select items 2 to 5, while 5 and 2 deselect them.
        int first = msg == LB_SELITEMRANGE ? LOWORD(lParam) : int(INT_PTR(wParam));
        int last = msg == LB_SELITEMRANGE ? HIWORD(lParam) : int(lParam);
        bool value = msg == LB_SELITEMRANGE ? wParam != 0 : first <= last;
        if (s.items.empty() || std::max(first, last) < 0)
            return LB_ERR;
        selectRange(s, first, last, value);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (!isMulti(hwnd))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(),
                             [](const Item& item) { return item.selected; });
    }
    case LB_GETSELITEMS: {
        if (!isMulti(hwnd) || !lParam)
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // Writes the indexes in rising order and stops at the number of entries the caller gave in
        // wParam.
        for (int i = 0; i < countOf(s) && n < int(wParam); ++i)
            if (s.items[std::size_t(i)].selected)
                out[n++] = i;
        return n;
    }
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted in an empty list, although no item has it.
        if (!valid(s, wParam) && !(wParam == 0 && s.items.empty()))
            return LB_ERR;
        setTop(hwnd, s, int(wParam));
        return LB_OKAY;
    case LB_GETITEMDATA:
        return valid(s, wParam) ? LRESULT(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(s, wParam))
            return LB_ERR;
        s.items[wParam].data = ULONG_PTR(lParam);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return itemHeight(hwnd, s);
    case LB_SETITEMHEIGHT:
        // Zero is refused because a stored height of 0 means that the font decides.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        s.itemHeight = LOWORD(lParam);
        // Taller or lower items change how many fit, so the old top may now be past the last full
        // page.
        s.top = std::clamp(s.top, 0, maxTop(hwnd, s));
        fitHeight(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (!valid(s, wParam) || !lParam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = itemRect(hwnd, s, int(wParam));
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool onItem = false;
        int index = itemAt(hwnd, s, p, onItem);
        // The low word is the nearest item even for a miss, and the high word is 1 to say so.
        return MAKELONG(WORD(index), WORD(onItem ? 0 : 1));
    }
    case LB_GETCARETINDEX:
        return s.caret;
    case LB_SETCARETINDEX:
        if (!valid(s, wParam))
            return LB_ERR;
        s.caret = int(wParam);
        ensureVisible(hwnd, s, s.caret);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return s.anchor;
    case LB_SETANCHORINDEX:
        if (!valid(s, wParam))
            return LB_ERR;
        s.anchor = int(wParam);
        return LB_OKAY;
    case WM_VSCROLL:
        scroll(hwnd, s, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, s, wParam);
        return 0;
    case WM_CHAR:
        typed(hwnd, s, wParam);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The drop-down list has its own rules for the mouse; the code below is for ordinary lists
        // and for a list that is its combo box's child.
        if (isDropDown(hwnd, s) && dropDownMouse(hwnd, s, msg, p))
            return 0;
        if (msg == WM_MOUSEMOVE) {
            if (s.thumbDrag)
                dragThumb(hwnd, s, p);
            else if (s.tracking)
                track(hwnd, s, p);
            return 0;
        }
        if (msg == WM_LBUTTONUP) {
            // The flags are cleared before the release, because ReleaseCapture sends
            // WM_CAPTURECHANGED back to this procedure.
            bool held = s.tracking || s.thumbDrag;
            s.tracking = s.thumbDrag = false;
            if (held && GetCapture() == hwnd)
                ReleaseCapture();
            return 0;
        }
        // A combo box's own list leaves the focus with the combo box.
        HWND focus = GetFocus();
        if (s.combo) {
            // The focus may already be in a child of the combo box, and taking it from there would
            // disturb the user.
            if (focus != s.combo && !IsChild(s.combo, focus))
                SetFocus(s.combo);
        } else if (focus != hwnd) {
            SetFocus(hwnd);
        }
        // SetFocus runs the handlers of both windows concerned, and one of them may have destroyed
        // the list.
        if (!IsWindow(hwnd))
            return 0;
        press(hwnd, s, p, wParam, msg == WM_LBUTTONDBLCLK);
        return 0;
    }
    case WM_CAPTURECHANGED:
        s.tracking = s.thumbDrag = false;
        // When another window takes the capture, the open list can no longer see presses outside
        // it and closes. A hidden list has nothing to cancel.
        if (isDropDown(hwnd, s) && IsWindowVisible(hwnd) && HWND(lParam) != hwnd)
            comboListCancelled(s.combo);
        return 0;
    case WM_MOUSEWHEEL: {
        // Small turns add up: with 120 to a notch, three turns of 50 give one notch and leave 30
        // waiting. Turning forward is positive and lowers top.
        s.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
        int notches = s.wheel / WHEEL_DELTA;
        s.wheel -= notches * WHEEL_DELTA;
        setTop(hwnd, s, s.top - notches * kWheelLines);
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, s, LBN_KILLFOCUS);
        return 0;
    case WM_SETFONT:
        // The list keeps the handle but does not delete it, so whoever set the font must keep it
        // alive while the list uses it.
        s.font = reinterpret_cast<HFONT>(wParam);
        // Zero makes itemHeight measure the new font, which fitHeight needs on the next line.
        s.fontHeight = 0;
        fitHeight(hwnd, s);
        s.top = std::clamp(s.top, 0, maxTop(hwnd, s));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(s.font);
    case WM_SIZE:
        fitHeight(hwnd, s);
        // A taller window shows more rows, so a list scrolled to its end would leave blank space
        // below without this.
        s.top = std::clamp(s.top, 0, maxTop(hwnd, s));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paint(hwnd, dc, s); });
    case WM_NCDESTROY: {
        // Last message of the window's life: the stored state goes, while the local pointer still
        // holds it for the rest of this call.
        controlStates<ListState>().forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// Both classes share one procedure, and WM_CREATE tells them apart by class name. Without
// CS_DBLCLKS the windows would get no WM_LBUTTONDBLCLK, and so send no LBN_DBLCLK.
void registerListBoxClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &listProc;
    wc.lpszClassName = "ListBox";
    RegisterClassA(&wc);
    // The combo list is open briefly over other windows, and CS_SAVEBITS lets the system restore
    // what it covered.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpszClassName = kComboListClass;
    RegisterClassA(&wc);
}

} // namespace afx::platform
