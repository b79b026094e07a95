// The edit control, single-line and multi-line: typing, the caret and selection, lines and
// word wrap, scrolling, undo, the clipboard, and its styles.
// Positions are byte offsets into the UTF-8 text; the caret moves over whole characters, and a
// line break ("\r\n", as the text keeps it) counts as one step.
#include "platform/user/Edit.h"

#include "platform/compat/afxkit/ResourceConstants.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Accelerator.h"
#include "platform/user/Clipboard.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace afx::platform {
namespace {

constexpr std::size_t kDefaultLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;
constexpr int kWheelLines = 3;

// A line as shown: [start, end) is drawn, next is where the following line starts (after a
// line break, or at the same place where the line was wrapped).
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    int width = 0; // of what is drawn, in pixels
};

struct EditState {
    HFONT font = nullptr;
    std::size_t anchor = 0; // where the selection started; the caret is its other end
    std::size_t caret = 0;
    std::size_t limit = kDefaultLimit;
    char password = '*';
    bool selecting = false; // the mouse is held down
    bool modified = false;
    // One level of undo: the text and selection before the last change. Undoing swaps them
    // with the current ones, so a second undo restores what the first took back.
    bool canUndo = false;
    std::string undoText;
    std::size_t undoAnchor = 0;
    std::size_t undoCaret = 0;
    bool typing = false; // the last change was typing, which the next typed character extends
    std::size_t typedEnd = 0;
    int firstLine = 0; // the top line shown
    int xOffset = 0;   // pixels scrolled off to the left
    int goalX = -1;    // where Up and Down aim, kept over lines of different lengths
    // The last layout, and what it was made for.
    std::string laidText;
    int laidWidth = -2;
    LONG laidStyle = 0;
    HFONT laidFont = nullptr;
    char laidPassword = 0;
    std::vector<Line> lines;
};

std::shared_ptr<EditState> edit(HWND hwnd) {
    return controlStates<EditState>().of(hwnd);
}

LONG styleOf(HWND hwnd) {
    return GetWindowLongA(hwnd, GWL_STYLE);
}

std::string textOf(HWND hwnd) {
    int n = int(DefWindowProcA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::string text(std::size_t(n) + 1, '\0');
    text.resize(std::size_t(DefWindowProcA(hwnd, WM_GETTEXT, WPARAM(n) + 1, LPARAM(text.data()))));
    return text;
}

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool lineBreakAt(const std::string& s, std::size_t at) {
    return at < s.size() && (s[at] == '\n' || s[at] == '\r');
}

// The length of the line break at a position: "\r\n", or a lone "\n" or "\r" that a program put
// in; 0 where there is none.
std::size_t breakLength(const std::string& s, std::size_t at) {
    if (at >= s.size())
        return 0;
    if (s[at] == '\r')
        return at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
    return s[at] == '\n' ? 1 : 0;
}

std::size_t nextChar(const std::string& s, std::size_t at) {
    if (at >= s.size())
        return s.size();
    if (std::size_t b = breakLength(s, at))
        return at + b;
    ++at;
    while (at < s.size() && continuation(s[at]))
        ++at;
    return at;
}

std::size_t previousChar(const std::string& s, std::size_t at) {
    if (at == 0)
        return 0;
    if (at >= 2 && s[at - 2] == '\r' && s[at - 1] == '\n')
        return at - 2;
    --at;
    while (at > 0 && continuation(s[at]))
        --at;
    return at;
}

// A position from a program, kept inside the text, on a character's first byte and never
// inside a line break.
std::size_t clampPosition(const std::string& s, long long at) {
    if (at < 0 || std::size_t(at) > s.size())
        return s.size();
    auto p = std::size_t(at);
    while (p > 0 && p < s.size() && continuation(s[p]))
        --p;
    if (p > 0 && p < s.size() && s[p - 1] == '\r' && s[p] == '\n')
        --p;
    return p;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

void notify(HWND hwnd, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

// Text measurement in the edit's font, on a DC of its own or on the one being painted.
class Measure {
public:
    Measure(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)), owned_(true) { select(font); }
    Measure(HDC dc, HFONT font) : dc_(dc) { select(font); }
    ~Measure() {
        if (old_)
            SelectObject(dc_, old_);
        if (owned_)
            ReleaseDC(hwnd_, dc_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int width(const std::string& s, std::size_t from, std::size_t to) const {
        if (to <= from)
            return 0;
        SIZE size{};
        GetTextExtentPoint32A(dc_, s.c_str() + from, int(to - from), &size);
        return size.cx;
    }
    int height() const { return std::max<int>(1, tm_.tmHeight); }
    int average() const { return std::max<int>(1, tm_.tmAveCharWidth); }

private:
    void select(HFONT font) {
        if (font)
            old_ = SelectObject(dc_, font);
        GetTextMetricsA(dc_, &tm_);
    }

    HWND hwnd_ = nullptr;
    HDC dc_;
    bool owned_ = false;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICA tm_{};
};

// The character boundaries of [from, to], in order.
std::vector<std::size_t> boundaries(const std::string& s, std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < to; i = nextChar(s, i))
        out.push_back(i);
    out.push_back(to);
    return out;
}

// Breaks a paragraph (text without line breaks) into lines no wider than width, after blanks
// where it can and inside a word that is wider than the line by itself.
void wrap(const Measure& m, const std::string& s, std::size_t from, std::size_t to, int width,
          std::size_t next, std::vector<Line>& out) {
    for (;;) {
        int whole = m.width(s, from, to);
        if (width <= 0 || whole <= width) {
            out.push_back({from, to, next, whole});
            return;
        }
        std::vector<std::size_t> b = boundaries(s, from, to);
        // The longest run that fits, at least one character.
        std::size_t lo = 1, hi = b.size() - 1;
        while (lo < hi) {
            std::size_t mid = (lo + hi + 1) / 2;
            if (m.width(s, from, b[mid]) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        std::size_t cut = b[lo];
        if (blank(s[cut])) {
            while (cut < to && blank(s[cut]))
                ++cut; // blanks at the wrap stay at the end of the line
        } else {
            std::size_t word = cut;
            while (word > from && !blank(s[word - 1]))
                --word;
            if (word > from)
                cut = word;
        }
        if (cut >= to) {
            out.push_back({from, to, next, whole});
            return;
        }
        out.push_back({from, cut, cut, m.width(s, from, cut)});
        from = cut;
    }
}

// Lays out the paragraphs from start (a paragraph's start) until one begins at or after stop.
void layOutFrom(const Measure& m, const std::string& text, std::size_t start, std::size_t stop,
                int wrapWidth, std::vector<Line>& lines) {
    for (;;) {
        std::size_t end = start;
        while (end < text.size() && !lineBreakAt(text, end))
            ++end;
        std::size_t next = end + breakLength(text, end);
        wrap(m, text, start, end, wrapWidth, next, lines);
        if (end >= text.size() || next >= stop)
            return;
        start = next;
    }
}

std::vector<Line> layOut(const Measure& m, const std::string& text, bool multi, int wrapWidth) {
    std::vector<Line> lines;
    if (!multi) {
        lines.push_back({0, text.size(), text.size(), m.width(text, 0, text.size())});
        return lines;
    }
    layOutFrom(m, text, 0, std::string::npos, wrapWidth, lines);
    return lines;
}

// After an edit, lays out again only the paragraphs the change touched: the lines before them
// stay, and those after them move by the change in length.
std::vector<Line> layOutChange(const Measure& m, const std::vector<Line>& old,
                               const std::string& before, const std::string& text, int wrapWidth) {
    std::size_t prefix = 0;
    std::size_t most = std::min(before.size(), text.size());
    while (prefix < most && before[prefix] == text[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix &&
           before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    auto lineOf = [&](std::size_t pos) {
        auto it = std::upper_bound(old.begin(), old.end(), pos,
                                   [](std::size_t p, const Line& line) { return p < line.start; });
        return std::size_t(std::max<std::ptrdiff_t>(0, (it - old.begin()) - 1));
    };
    // From the start of the paragraph before the change (a line break just before it may join
    // the change), to the end of the paragraph where the change ends.
    std::size_t first = lineOf(prefix > 0 ? prefix - 1 : 0);
    while (first > 0 && old[first - 1].next == old[first - 1].end)
        --first;
    std::size_t last = lineOf(before.size() - suffix);
    while (last + 1 < old.size() && old[last].next == old[last].end)
        ++last;
    std::vector<Line> lines(old.begin(), old.begin() + std::ptrdiff_t(first));
    auto delta = std::ptrdiff_t(text.size()) - std::ptrdiff_t(before.size());
    bool toEnd = last + 1 >= old.size();
    std::size_t stop =
        toEnd ? std::string::npos : std::size_t(std::ptrdiff_t(old[last].next) + delta);
    layOutFrom(m, text, old[first].start, stop, wrapWidth, lines);
    if (!toEnd && lines.back().next != stop)
        return layOut(m, text, true, wrapWidth); // the change reached further: all of it again
    for (std::size_t i = last + 1; i < old.size(); ++i) {
        Line moved = old[i];
        moved.start = std::size_t(std::ptrdiff_t(moved.start) + delta);
        moved.end = std::size_t(std::ptrdiff_t(moved.end) + delta);
        moved.next = std::size_t(std::ptrdiff_t(moved.next) + delta);
        lines.push_back(moved);
    }
    return lines;
}

// One message's view of an edit: its text, its layout and its geometry.
class Editor {
public:
    explicit Editor(HWND hwnd, HDC paintDc = nullptr)
        : hwnd(hwnd), state(edit(hwnd)), style(styleOf(hwnd)), multi((style & ES_MULTILINE) != 0),
          masked(!multi && (style & ES_PASSWORD) != 0),
          measure_(paintDc ? std::make_unique<Measure>(paintDc, state->font)
                           : std::make_unique<Measure>(hwnd, state->font)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        RECT bar{};
        if (windowScrollBarRect(hwnd, SB_VERT, bar))
            client.right = bar.left;
        if (windowScrollBarRect(hwnd, SB_HORZ, bar))
            client.bottom = bar.top;
        clip = client;
        area = RECT{client.left + kMargin, client.top + kMargin, client.right - kMargin,
                    client.bottom - kMargin};
        if (!multi) {
            area.top = client.top + (client.bottom - client.top - lineHeight()) / 2;
            area.bottom = area.top + lineHeight();
        }
        reload();
    }

    // Reads the text again after a change, and lays it out where the last layout is stale.
    void reload() {
        text = textOf(hwnd);
        drawn = text;
        if (masked) {
            drawn.clear();
            for (std::size_t i = 0; i < text.size(); i = nextChar(text, i))
                drawn += state->password;
        }
        int width = wraps() ? area.right - area.left : -1;
        bool sameShape = state->laidWidth == width && state->laidStyle == style &&
                         state->laidFont == state->font && state->laidPassword == state->password &&
                         !state->lines.empty();
        if (!sameShape || state->laidText != text) {
            if (sameShape && multi)
                state->lines = layOutChange(*measure_, state->lines, state->laidText, text, width);
            else
                state->lines = layOut(*measure_, text, multi, width);
            if (masked)
                state->lines[0].width = measure_->width(drawn, 0, drawn.size());
            state->laidPassword = state->password;
            state->laidText = text;
            state->laidWidth = width;
            state->laidStyle = style;
            state->laidFont = state->font;
        }
    }

    bool wraps() const { return multi && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)); }
    bool scrollsAcross() const {
        return !wraps() && (multi || (style & (ES_AUTOHSCROLL | WS_HSCROLL)));
    }
    const std::vector<Line>& lines() const { return state->lines; }
    int lineCount() const { return int(state->lines.size()); }
    int lineHeight() const { return measure_->height(); }
    int averageWidth() const { return measure_->average(); }
    int visibleLines() const { return std::max(1, int(area.bottom - area.top) / lineHeight()); }
    int lastFirstLine() const { return std::max(0, lineCount() - visibleLines()); }

    int lineOf(std::size_t pos) const {
        const auto& l = lines();
        auto it = std::upper_bound(l.begin(), l.end(), pos,
                                   [](std::size_t p, const Line& line) { return p < line.start; });
        return std::max(0, int(it - l.begin()) - 1);
    }

    // A position's distance from the left of its line, unscrolled.
    int xOf(std::size_t pos) const {
        const Line& line = lines()[std::size_t(lineOf(pos))];
        pos = std::min(pos, line.end);
        if (masked)
            return measure_->width(drawn, 0, drawnOffset(pos));
        return measure_->width(text, line.start, pos);
    }
    int width(std::size_t from, std::size_t to) const {
        if (masked)
            return measure_->width(drawn, drawnOffset(from), drawnOffset(to));
        return measure_->width(text, from, to);
    }

    // Where a byte offset of the text lies in the string drawn.
    std::size_t drawnOffset(std::size_t at) const {
        if (!masked)
            return at;
        std::size_t n = 0;
        for (std::size_t i = 0; i < at && i < text.size(); i = nextChar(text, i))
            ++n;
        return n;
    }

    // The position of a line nearest to a distance from its left.
    std::size_t hit(int lineIndex, int x) const {
        const Line& line =
            lines()[std::size_t(std::clamp(lineIndex, 0, std::max(0, lineCount() - 1)))];
        std::vector<std::size_t> b = boundaries(text, line.start, line.end);
        std::size_t lo = 0, hi = b.size() - 1;
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (width(line.start, b[mid]) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && x - width(line.start, b[lo - 1]) < width(line.start, b[lo]) - x)
            --lo;
        std::size_t at = b[lo];
        // A wrapped line's end is the next line's start: the caret stays on this line before it.
        if (at == line.end && line.next == line.end && at > line.start && at < text.size())
            at = previousChar(text, at);
        return at;
    }

    // The line under a point of the client area, and the position there.
    int lineAt(int y) const {
        int row = y >= area.top ? (y - area.top) / lineHeight() : -1;
        return std::clamp(state->firstLine + row, 0, std::max(0, lineCount() - 1));
    }
    std::size_t positionAt(POINT p) const { return hitAt(lineAt(p.y), p.x); }
    // The position of a line nearest to a point of the client area across it.
    std::size_t hitAt(int line, int clientX) const {
        return hit(line, clientX - int(area.left) - lineLeft(line) + state->xOffset);
    }
    POINT pointOf(std::size_t pos) const {
        int line = lineOf(pos);
        return POINT{area.left + lineLeft(line) + xOf(pos) - state->xOffset,
                     area.top + (line - state->firstLine) * lineHeight()};
    }

    // Where a line starts across the text area: ES_CENTER and ES_RIGHT place a line that fits.
    int lineLeft(int line) const {
        LONG align = style & LONG(ES_CENTER | ES_RIGHT);
        if (!align || line < 0 || line >= lineCount())
            return 0;
        const Line& l = lines()[std::size_t(line)];
        int room = int(area.right - area.left) - l.width;
        if (room <= 0)
            return 0;
        return align == ES_RIGHT ? room - 1 : room / 2; // the caret after the end stays inside
    }

    // The furthest the text scrolls to the left: the end of the widest line and the caret after
    // it at the right edge.
    int lastOffset() const {
        if (!scrollsAcross())
            return 0;
        return std::max(0, widestLine() + 2 - int(area.right - area.left));
    }

    int widestLine() const {
        int widest = 0;
        for (const auto& line : lines())
            widest = std::max(widest, line.width);
        return widest;
    }

    std::size_t selectionStart() const { return std::min(state->anchor, state->caret); }
    std::size_t selectionEnd() const { return std::max(state->anchor, state->caret); }

    HWND hwnd;
    std::shared_ptr<EditState> state;
    LONG style;
    bool multi;
    bool masked;
    RECT clip{};
    RECT area{}; // where the text goes
    std::string text;
    std::string drawn; // the text as drawn: a password's characters as the password character

private:
    std::unique_ptr<Measure> measure_;
};

void updateScrollBars(const Editor& e) {
    if (e.style & WS_VSCROLL) {
        SCROLLINFO si{sizeof si,
                      SIF_ALL | SIF_DISABLENOSCROLL,
                      0,
                      e.lineCount() - 1,
                      UINT(e.visibleLines()),
                      e.state->firstLine,
                      0};
        SetScrollInfo(e.hwnd, SB_VERT, &si, TRUE);
    }
    if (e.style & WS_HSCROLL) {
        int page = std::max<int>(1, e.area.right - e.area.left);
        // The range ends one pixel past the widest line, where the caret after it is drawn.
        SCROLLINFO si{sizeof si,  SIF_ALL | SIF_DISABLENOSCROLL,
                      0,          e.widestLine() + 1,
                      UINT(page), e.state->xOffset,
                      0};
        SetScrollInfo(e.hwnd, SB_HORZ, &si, TRUE);
    }
}

// Scrolls to a top line and a horizontal offset, kept within the text; true if it moved.
bool scrollTo(const Editor& e, int firstLine, int xOffset) {
    auto& s = *e.state;
    firstLine = e.multi ? std::clamp(firstLine, 0, e.lastFirstLine()) : 0;
    xOffset = std::clamp(xOffset, 0, e.lastOffset());
    if (firstLine == s.firstLine && xOffset == s.xOffset)
        return false;
    s.firstLine = firstLine;
    s.xOffset = xOffset;
    InvalidateRect(e.hwnd, nullptr, TRUE);
    updateScrollBars(e);
    return true;
}

void scrollToCaret(const Editor& e) {
    const auto& s = *e.state;
    int first = s.firstLine;
    if (e.multi) {
        int line = e.lineOf(s.caret);
        if (line < first)
            first = line;
        else if (line >= first + e.visibleLines())
            first = line - e.visibleLines() + 1;
    }
    int xOffset = s.xOffset;
    if (e.scrollsAcross()) {
        int x = e.xOf(s.caret);
        int width = int(e.area.right - e.area.left);
        // Past an edge, the text moves by a quarter of the width, so typing does not scroll at
        // every character.
        if (x < xOffset)
            xOffset = std::max(0, x - width / 4);
        else if (x > xOffset + width - 1)
            xOffset = x - width + width / 4;
    }
    scrollTo(e, first, xOffset);
}

void setSelection(const Editor& e, std::size_t anchor, std::size_t caret, bool keepGoal = false) {
    auto& s = *e.state;
    s.typing = false;
    if (!keepGoal)
        s.goalX = -1;
    if (s.anchor != anchor || s.caret != caret) {
        s.anchor = anchor;
        s.caret = caret;
        InvalidateRect(e.hwnd, nullptr, TRUE);
    }
}

// The part of insert that may go in, in whole characters (and whole line breaks).
std::size_t fitting(const std::string& insert, std::size_t room) {
    if (insert.size() <= room)
        return insert.size();
    std::size_t cut = room;
    while (cut > 0 && continuation(insert[cut]))
        --cut;
    if (cut > 0 && insert[cut - 1] == '\r' && insert[cut] == '\n')
        --cut;
    return cut;
}

// The longest start of insert for which fits answers true (fits is true for nothing).
template <typename Fits> std::size_t longestFitting(const std::string& insert, Fits fits) {
    if (fits(insert.size()))
        return insert.size();
    std::vector<std::size_t> b = boundaries(insert, 0, insert.size());
    std::size_t lo = 0, hi = b.size() - 1;
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (fits(b[mid]))
            lo = mid;
        else
            hi = mid - 1;
    }
    return b[lo];
}

enum class Source { User, Typed, Program, ProgramNoUndo };

// Replaces the selection. What the user types or pastes meets the styles and the limits: the
// text limit, and without ES_AUTOHSCROLL (one line) or ES_AUTOVSCROLL (several; a scroll bar
// counts as either) the room the control has; a program's text meets the limit only.
bool replaceSelection(Editor& e, std::string insert, Source source) {
    auto& s = *e.state;
    bool user = source == Source::User || source == Source::Typed;
    if (user && (e.style & ES_READONLY))
        return false;
    if (e.style & ES_UPPERCASE)
        for (auto& c : insert)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    else if (e.style & ES_LOWERCASE)
        for (auto& c : insert)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    // A single line keeps only what comes before a line break.
    if (!e.multi)
        if (auto end = insert.find_first_of("\r\n"); end != std::string::npos)
            insert.resize(end);
    std::size_t from = e.selectionStart();
    std::size_t to = e.selectionEnd();
    std::size_t room = s.limit - std::min(s.limit, e.text.size() - (to - from));
    bool truncated = false;
    if (std::size_t keep = fitting(insert, room); keep < insert.size()) {
        insert.resize(keep);
        truncated = true;
    }
    if (user && !insert.empty()) {
        auto candidate = [&](std::size_t n) {
            std::string t = e.text;
            t.replace(from, to - from, insert, 0, n);
            return t;
        };
        std::size_t keep = insert.size();
        if (!e.multi && !(e.style & (ES_AUTOHSCROLL | WS_HSCROLL))) {
            int room = int(e.area.right - e.area.left);
            int before = e.width(0, e.text.size());
            Measure m(e.hwnd, s.font);
            keep = longestFitting(insert, [&](std::size_t n) {
                std::string t = candidate(n);
                std::string shown = t;
                if (e.masked)
                    shown.assign(boundaries(t, 0, t.size()).size() - 1, s.password);
                int w = m.width(shown, 0, shown.size());
                return w <= room || w <= before;
            });
        } else if (e.multi && !(e.style & (ES_AUTOVSCROLL | WS_VSCROLL))) {
            int most = std::max(e.visibleLines(), e.lineCount());
            Measure m(e.hwnd, s.font);
            int wrapWidth = e.wraps() ? int(e.area.right - e.area.left) : -1;
            keep = longestFitting(insert, [&](std::size_t n) {
                return int(layOut(m, candidate(n), true, wrapWidth).size()) <= most;
            });
        }
        if (keep < insert.size()) {
            insert.resize(keep);
            truncated = true;
        }
    }
    if (truncated)
        notify(e.hwnd, EN_MAXTEXT);
    if (insert.empty() && from == to)
        return false;
    bool typed = source == Source::Typed;
    if (source == Source::ProgramNoUndo) {
        s.canUndo = false;
        s.undoText.clear();
    } else if (!(typed && s.typing && from == to && from == s.typedEnd && s.canUndo)) {
        s.canUndo = true;
        s.undoText = e.text;
        s.undoAnchor = s.anchor;
        s.undoCaret = s.caret;
    }
    std::string text = e.text;
    text.replace(from, to - from, insert);
    DefWindowProcA(e.hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
    s.anchor = s.caret = from + insert.size();
    s.typing = typed;
    s.typedEnd = s.caret;
    s.goalX = -1;
    s.modified = true;
    e.reload();
    InvalidateRect(e.hwnd, nullptr, TRUE);
    scrollTo(e, e.state->firstLine, e.state->xOffset); // kept within the new text
    scrollToCaret(e);
    updateScrollBars(e);
    notify(e.hwnd, EN_UPDATE);
    notify(e.hwnd, EN_CHANGE);
    return true;
}

bool undo(Editor& e) {
    auto& s = *e.state;
    if (!s.canUndo)
        return false;
    std::string redo = e.text;
    std::size_t redoAnchor = s.anchor, redoCaret = s.caret;
    DefWindowProcA(e.hwnd, WM_SETTEXT, 0, LPARAM(s.undoText.c_str()));
    s.undoText = std::move(redo);
    e.reload();
    s.anchor = clampPosition(e.text, (long long)s.undoAnchor);
    s.caret = clampPosition(e.text, (long long)s.undoCaret);
    s.undoAnchor = redoAnchor;
    s.undoCaret = redoCaret;
    s.typing = false;
    s.goalX = -1;
    s.modified = true;
    InvalidateRect(e.hwnd, nullptr, TRUE);
    scrollTo(e, s.firstLine, s.xOffset);
    scrollToCaret(e);
    updateScrollBars(e);
    notify(e.hwnd, EN_UPDATE);
    notify(e.hwnd, EN_CHANGE);
    return true;
}

std::string selectedText(const Editor& e) {
    return e.text.substr(e.selectionStart(), e.selectionEnd() - e.selectionStart());
}

void copyToClipboard(const Editor& e) {
    // A password is never handed out.
    if (e.masked)
        return;
    std::string text = selectedText(e);
    if (text.empty() || !OpenClipboard(e.hwnd))
        return;
    EmptyClipboard();
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* p = GlobalLock(mem)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(mem);
            if (!SetClipboardData(CF_TEXT, mem))
                GlobalFree(mem);
        } else {
            GlobalFree(mem);
        }
    }
    CloseClipboard();
}

// Lone "\n" and "\r" from another program become the "\r\n" the control keeps.
std::string withLineBreaks(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            out += "\r\n";
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

void pasteFromClipboard(Editor& e) {
    if (e.style & ES_READONLY)
        return;
    if (!OpenClipboard(e.hwnd))
        return;
    std::string text;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            text.assign(p, strnlen(p, GlobalSize(mem)));
            GlobalUnlock(mem);
        }
    }
    CloseClipboard();
    if (e.style & ES_NUMBER)
        if (!std::all_of(text.begin(), text.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return;
    replaceSelection(e, e.multi ? withLineBreaks(text) : text, Source::User);
}

// The word around a position (or the run of blanks), within its line.
void selectWord(const Editor& e, std::size_t at) {
    const Line& line = e.lines()[std::size_t(e.lineOf(at))];
    if (line.start == line.end)
        return;
    std::size_t probe = at < line.end ? at : previousChar(e.text, at);
    bool blanks = blank(e.text[probe]);
    std::size_t from = probe, to = probe;
    while (from > line.start && blank(e.text[from - 1]) == blanks)
        from = previousChar(e.text, from);
    while (to < line.end && blank(e.text[to]) == blanks)
        to = nextChar(e.text, to);
    setSelection(e, from, to);
}

std::size_t wordLeft(const std::string& t, std::size_t at) {
    while (at > 0 && (blank(t[at - 1]) || lineBreakAt(t, at - 1)))
        at = previousChar(t, at);
    while (at > 0 && !blank(t[at - 1]) && !lineBreakAt(t, at - 1))
        at = previousChar(t, at);
    return at;
}

std::size_t wordRight(const std::string& t, std::size_t at) {
    while (at < t.size() && !blank(t[at]) && !lineBreakAt(t, at))
        at = nextChar(t, at);
    while (at < t.size() && (blank(t[at]) || lineBreakAt(t, at)))
        at = nextChar(t, at);
    return at;
}

void paint(HWND hwnd, HDC dc) {
    Editor e(hwnd, dc);
    const auto& s = *e.state;
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool readOnly = (e.style & ES_READONLY) != 0;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, enabled && !readOnly ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                         WPARAM(dc), LPARAM(hwnd)));
    RECT text = e.clip;
    FillRect(dc, &text,
             brush ? brush : GetSysColorBrush(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    COLORREF ink = GetTextColor(dc);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, text.left + 1, text.top + 1, text.right - 1, text.bottom - 1);
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == hwnd;
    bool showSelection = focused || (e.style & ES_NOHIDESEL);
    std::size_t from = e.selectionStart(), to = e.selectionEnd();
    int h = e.lineHeight();
    int last = std::min(e.lineCount(), s.firstLine + e.visibleLines() + 1);
    for (int i = s.firstLine; i < last; ++i) {
        const Line& line = e.lines()[std::size_t(i)];
        int x = int(e.area.left) + e.lineLeft(i) - s.xOffset;
        int y = int(e.area.top) + (i - s.firstLine) * h;
        std::size_t a = e.drawnOffset(line.start), b = e.drawnOffset(line.end);
        SetTextColor(dc, ink);
        TextOutA(dc, x, y, e.drawn.c_str() + a, int(b - a));
        // The selection in the highlight colours, drawn over the plain text.
        std::size_t sa = std::max(from, line.start), sb = std::min(to, line.end);
        if (showSelection && from != to && sa <= sb && (sa < sb || (from <= sa && to > sb))) {
            RECT sel{x + e.width(line.start, sa), y, x + e.width(line.start, sb), y + h};
            if (sb == line.end && to > line.end)
                sel.right += e.averageWidth() / 2; // the line break is selected too
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::size_t da = e.drawnOffset(sa), db = e.drawnOffset(sb);
            TextOutA(dc, int(sel.left), y, e.drawn.c_str() + da, int(db - da));
        }
    }
    if (focused) {
        POINT at = e.pointOf(s.caret);
        RECT caret{at.x, at.y, at.x + 1, at.y + h};
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, saved);
    if (e.style & WS_BORDER)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    paintWindowScrollBars(hwnd, dc);
}

void moveCaret(Editor& e, std::size_t caret, bool extend, bool keepGoal = false) {
    setSelection(e, extend ? e.state->anchor : caret, caret, keepGoal);
    scrollToCaret(e);
}

// Up and Down (and the page keys) move by lines, aiming at the same distance from the left.
void moveLines(Editor& e, int by, bool extend) {
    auto& s = *e.state;
    if (s.goalX < 0)
        s.goalX = e.xOf(s.caret);
    int line = std::clamp(e.lineOf(s.caret) + by, 0, e.lineCount() - 1);
    moveCaret(e, e.hit(line, s.goalX), extend, true);
}

void keyDown(HWND hwnd, WPARAM key) {
    Editor e(hwnd);
    auto& s = *e.state;
    const std::string& text = e.text;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    std::size_t caret = s.caret;
    const Line& line = e.lines()[std::size_t(e.lineOf(caret))];
    switch (key) {
    case VK_LEFT:
        if (control)
            caret = wordLeft(text, caret);
        else
            caret = !shift && s.anchor != s.caret ? e.selectionStart() : previousChar(text, caret);
        break;
    case VK_RIGHT:
        if (control)
            caret = wordRight(text, caret);
        else
            caret = !shift && s.anchor != s.caret ? e.selectionEnd() : nextChar(text, caret);
        break;
    case VK_UP:
    case VK_DOWN:
        if (!e.multi) {
            caret = key == VK_UP ? previousChar(text, caret) : nextChar(text, caret);
            break;
        }
        moveLines(e, key == VK_UP ? -1 : 1, shift);
        return;
    case VK_PRIOR:
    case VK_NEXT:
        if (!e.multi)
            return;
        {
            int page = e.visibleLines();
            int by = key == VK_PRIOR ? -page : page;
            scrollTo(e, s.firstLine + by, s.xOffset);
            moveLines(e, by, shift);
        }
        return;
    case VK_HOME:
        caret = control ? 0 : line.start;
        break;
    case VK_END:
        caret = control ? text.size() : line.end;
        if (!control && line.next == line.end && line.end < text.size() && line.end > line.start)
            caret = previousChar(text, line.end); // before the wrap, on this line
        break;
    case VK_DELETE:
        if (s.anchor == s.caret)
            setSelection(e, s.caret, nextChar(text, s.caret));
        if (shift)
            SendMessageA(hwnd, WM_CUT, 0, 0);
        else
            replaceSelection(e, {}, Source::User);
        return;
    case VK_INSERT:
        if (control)
            SendMessageA(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    default:
        return;
    }
    moveCaret(e, caret, shift);
}

void typed(HWND hwnd, WPARAM ch) {
    switch (ch) {
    case 0x01: { // Ctrl+A
        Editor e(hwnd);
        setSelection(e, 0, e.text.size());
        return;
    }
    case 0x03: // Ctrl+C
        SendMessageA(hwnd, WM_COPY, 0, 0);
        return;
    case 0x16: // Ctrl+V
        SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case 0x18: // Ctrl+X
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
    case 0x1A: // Ctrl+Z
        SendMessageA(hwnd, WM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    Editor e(hwnd);
    if (ch == VK_BACK) {
        if (e.style & ES_READONLY)
            return;
        if (e.state->anchor == e.state->caret)
            setSelection(e, previousChar(e.text, e.state->caret), e.state->caret);
        replaceSelection(e, {}, Source::User);
        return;
    }
    // Enter (and Ctrl+Enter) and Tab reach a multi-line edit only when it wants them: outside a
    // dialog, or with ES_WANTRETURN inside one.
    if (e.multi && (ch == '\r' || ch == '\n')) {
        replaceSelection(e, "\r\n", Source::Typed);
        return;
    }
    if (e.multi && ch == '\t') {
        replaceSelection(e, "\t", Source::Typed);
        return;
    }
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF)
        return; // control characters (0x7F is Ctrl+Backspace) are not text
    // ES_NUMBER takes digits only; the bytes of other characters are refused too.
    if ((e.style & ES_NUMBER) && !std::isdigit(int(ch)))
        return;
    replaceSelection(e, std::string(1, char(ch)), Source::Typed);
}

// A request of the edit's own scroll bar, or of EM_SCROLL.
bool scrollRequest(Editor& e, bool vertical, int code) {
    auto& s = *e.state;
    if (vertical) {
        int page = e.visibleLines();
        int first = s.firstLine;
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        switch (code) {
        case SB_LINEUP:
            --first;
            break;
        case SB_LINEDOWN:
            ++first;
            break;
        case SB_PAGEUP:
            first -= page;
            break;
        case SB_PAGEDOWN:
            first += page;
            break;
        case SB_TOP:
            first = 0;
            break;
        case SB_BOTTOM:
            first = e.lastFirstLine();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            GetScrollInfo(e.hwnd, SB_VERT, &si);
            first = si.nTrackPos;
            break;
        default:
            return false;
        }
        scrollTo(e, first, s.xOffset);
        return true;
    }
    int page = std::max<int>(1, e.area.right - e.area.left);
    int x = s.xOffset;
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    switch (code) {
    case SB_LINELEFT:
        x -= e.averageWidth();
        break;
    case SB_LINERIGHT:
        x += e.averageWidth();
        break;
    case SB_PAGELEFT:
        x -= page;
        break;
    case SB_PAGERIGHT:
        x += page;
        break;
    case SB_LEFT:
        x = 0;
        break;
    case SB_RIGHT:
        x = e.lastOffset();
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        GetScrollInfo(e.hwnd, SB_HORZ, &si);
        x = si.nTrackPos;
        break;
    default:
        return false;
    }
    scrollTo(e, s.firstLine, x);
    return true;
}

LRESULT dialogCode(HWND hwnd, WPARAM key, LPARAM lParam) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    LONG style = styleOf(hwnd);
    if (!(style & ES_MULTILINE))
        return code;
    // A multi-line edit wants every key but those that leave or close the dialog: Tab and
    // Escape, and Enter unless it has ES_WANTRETURN (Ctrl+Enter always breaks the line).
    code |= DLGC_WANTALLKEYS;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN) {
        if (key == VK_TAB || key == VK_ESCAPE)
            code &= ~LRESULT(DLGC_WANTALLKEYS);
        if (key == VK_RETURN && !(style & ES_WANTRETURN) && GetKeyState(VK_CONTROL) >= 0)
            code &= ~LRESULT(DLGC_WANTALLKEYS);
    }
    return code;
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        Editor e(hwnd);
        e.state->anchor = e.state->caret = 0;
        updateScrollBars(e);
        return 0;
    }
    case WM_GETDLGCODE:
        return dialogCode(hwnd, wParam, lParam);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Editor e(hwnd);
        auto& s = *e.state;
        s.anchor = s.caret = 0;
        s.firstLine = s.xOffset = 0;
        s.canUndo = s.modified = s.typing = false;
        s.undoText.clear();
        s.goalX = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        updateScrollBars(e);
        // A multi-line edit does not report text a program sets.
        if (!e.multi) {
            notify(hwnd, EN_UPDATE);
            notify(hwnd, EN_CHANGE);
        }
        return r;
    }
    case WM_CHAR:
        typed(hwnd, wParam);
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, wParam);
        return 0;
    case WM_COPY:
        copyToClipboard(Editor(hwnd));
        return 0;
    case WM_CUT: {
        Editor e(hwnd);
        if (e.masked || (e.style & ES_READONLY))
            return 0;
        copyToClipboard(e);
        replaceSelection(e, {}, Source::User);
        return 0;
    }
    case WM_PASTE: {
        Editor e(hwnd);
        pasteFromClipboard(e);
        return 0;
    }
    case WM_CLEAR: {
        Editor e(hwnd);
        replaceSelection(e, {}, Source::User);
        return 0;
    }
    case WM_UNDO:
    case EM_UNDO: {
        Editor e(hwnd);
        bool done = undo(e);
        return e.multi ? done : TRUE;
    }
    case EM_CANUNDO:
        return edit(hwnd)->canUndo;
    case EM_EMPTYUNDOBUFFER: {
        auto state = edit(hwnd);
        state->canUndo = false;
        state->undoText.clear();
        return 0;
    }
    case EM_GETMODIFY:
        return edit(hwnd)->modified;
    case EM_SETMODIFY:
        edit(hwnd)->modified = wParam != 0;
        return 0;
    case EM_GETSEL: {
        auto state = edit(hwnd);
        auto from = DWORD(std::min(state->anchor, state->caret));
        auto to = DWORD(std::max(state->anchor, state->caret));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = to;
        return MAKELONG(WORD(std::min<DWORD>(from, 0xFFFF)), WORD(std::min<DWORD>(to, 0xFFFF)));
    }
    case EM_SETSEL: {
        Editor e(hwnd);
        // A start of -1 removes the selection, leaving the caret where it is.
        if (INT_PTR(wParam) == -1) {
            setSelection(e, e.state->caret, e.state->caret);
            return 0;
        }
        setSelection(e, clampPosition(e.text, (long long)(INT_PTR(wParam))),
                     clampPosition(e.text, (long long)(lParam)));
        return 0;
    }
    case EM_REPLACESEL: {
        Editor e(hwnd);
        replaceSelection(e, lParam ? reinterpret_cast<const char*>(lParam) : "",
                         wParam ? Source::Program : Source::ProgramNoUndo);
        return 0;
    }
    case EM_LIMITTEXT: {
        auto state = edit(hwnd);
        state->limit = wParam ? std::size_t(wParam) : kDefaultLimit;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return LRESULT(edit(hwnd)->limit);
    case EM_GETLINECOUNT:
        return Editor(hwnd).lineCount();
    case EM_LINEINDEX: {
        Editor e(hwnd);
        int line = INT_PTR(wParam) == -1 ? e.lineOf(e.state->caret) : int(INT_PTR(wParam));
        if (line < 0 || line >= e.lineCount())
            return -1;
        return LRESULT(e.lines()[std::size_t(line)].start);
    }
    case EM_LINELENGTH: {
        Editor e(hwnd);
        if (INT_PTR(wParam) == -1) {
            // The unselected characters of the lines the selection touches.
            const Line& first = e.lines()[std::size_t(e.lineOf(e.selectionStart()))];
            const Line& last = e.lines()[std::size_t(e.lineOf(e.selectionEnd()))];
            return LRESULT(e.selectionStart() - first.start) +
                   LRESULT(last.end - std::min(last.end, e.selectionEnd()));
        }
        if (INT_PTR(wParam) < 0 || std::size_t(wParam) > e.text.size())
            return 0;
        const Line& line = e.lines()[std::size_t(e.lineOf(std::size_t(wParam)))];
        return LRESULT(line.end - line.start);
    }
    case EM_GETLINE: {
        Editor e(hwnd);
        auto* buffer = reinterpret_cast<char*>(lParam);
        int index = e.multi ? int(INT_PTR(wParam)) : 0;
        if (!buffer || index < 0 || index >= e.lineCount())
            return 0;
        // The buffer's first word gives its size; the line is copied without a terminator.
        WORD room = 0;
        std::memcpy(&room, buffer, sizeof room);
        const Line& line = e.lines()[std::size_t(index)];
        std::size_t n = std::min<std::size_t>(room, line.end - line.start);
        std::memcpy(buffer, e.text.data() + line.start, n);
        return LRESULT(n);
    }
    case EM_LINEFROMCHAR: {
        Editor e(hwnd);
        std::size_t at = INT_PTR(wParam) == -1 ? e.selectionStart()
                                               : clampPosition(e.text, (long long)INT_PTR(wParam));
        return e.lineOf(at);
    }
    case EM_GETFIRSTVISIBLELINE: {
        Editor e(hwnd);
        if (e.multi)
            return e.state->firstLine;
        return LRESULT(e.hit(0, e.state->xOffset));
    }
    case EM_SCROLL: {
        Editor e(hwnd);
        if (!e.multi)
            return FALSE;
        int before = e.state->firstLine;
        if (!scrollRequest(e, true, int(wParam)) || wParam > SB_PAGEDOWN)
            return FALSE;
        return MAKELRESULT(WORD(short(e.state->firstLine - before)), TRUE);
    }
    case EM_LINESCROLL: {
        Editor e(hwnd);
        if (!e.multi)
            return FALSE;
        // Kept in range before it is added, so no count a program gives can overflow.
        auto lines = (long long)std::clamp<LPARAM>(lParam, -e.lineCount(), e.lineCount());
        auto across = (long long)std::clamp<INT_PTR>(INT_PTR(wParam), -0x10000, 0x10000);
        scrollTo(e, int(e.state->firstLine + lines),
                 int(std::clamp<long long>(e.state->xOffset + across * e.averageWidth(), 0,
                                           0x7FFFFFFF)));
        return TRUE;
    }
    case EM_SCROLLCARET:
        scrollToCaret(Editor(hwnd));
        return TRUE;
    case EM_POSFROMCHAR: {
        Editor e(hwnd);
        if (std::size_t(wParam) > e.text.size())
            return -1;
        POINT p = e.pointOf(clampPosition(e.text, (long long)wParam));
        return MAKELRESULT(WORD(short(p.x)), WORD(short(p.y)));
    }
    case EM_CHARFROMPOS: {
        Editor e(hwnd);
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        std::size_t at = e.positionAt(p);
        return MAKELRESULT(WORD(std::min<std::size_t>(at, 0xFFFF)), WORD(e.lineOf(at)));
    }
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            *r = Editor(hwnd).area;
        return 0;
    case EM_SETREADONLY: {
        LONG style = styleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE,
                       wParam ? (style | LONG(ES_READONLY)) : (style & ~LONG(ES_READONLY)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        if (styleOf(hwnd) & ES_MULTILINE)
            return 0;
        auto state = edit(hwnd);
        state->password = char(wParam);
        LONG style = styleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE,
                       wParam ? (style | LONG(ES_PASSWORD)) : (style & ~LONG(ES_PASSWORD)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return (styleOf(hwnd) & ES_PASSWORD) ? static_cast<unsigned char>(edit(hwnd)->password) : 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // From the edit's own bars (a control's lParam names the control).
        if (lParam)
            return 0;
        Editor e(hwnd);
        if (scrollRequest(e, msg == WM_VSCROLL, LOWORD(wParam)))
            notify(hwnd, msg == WM_VSCROLL ? EN_VSCROLL : EN_HSCROLL);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        Editor e(hwnd);
        if (!e.multi)
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (notches && scrollTo(e, e.state->firstLine - notches * kWheelLines, e.state->xOffset))
            notify(hwnd, EN_VSCROLL);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        SetFocus(hwnd);
        if (scrollBarMouseDown(hwnd, p))
            return 0;
        SetCapture(hwnd);
        Editor e(hwnd);
        e.state->selecting = true;
        std::size_t at = e.positionAt(p);
        moveCaret(e, at, (wParam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        if (scrollBarMouseDown(hwnd, p))
            return 0;
        Editor e(hwnd);
        selectWord(e, e.positionAt(p));
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        if (scrollBarMouseMove(hwnd, p))
            return 0;
        Editor e(hwnd);
        if (e.state->selecting) {
            // Beyond the top or bottom the view follows a line at a time.
            int first = e.state->firstLine;
            int line = p.y < e.area.top ? first - 1 : e.lineAt(p.y);
            line = std::clamp(line, 0, e.lineCount() - 1);
            moveCaret(e, e.hitAt(line, p.x), true);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        if (scrollBarMouseUp(hwnd, p))
            return 0;
        if (edit(hwnd)->selecting) {
            edit(hwnd)->selecting = false;
            ReleaseCapture();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        scrollBarCancel(hwnd);
        edit(hwnd)->selecting = false;
        return 0;
    case WM_TIMER:
        if (scrollBarTimer(hwnd, wParam))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE: {
        Editor e(hwnd);
        scrollTo(e, e.state->firstLine, e.state->xOffset);
        updateScrollBars(e);
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETFONT: {
        edit(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        Editor e(hwnd);
        scrollTo(e, e.state->firstLine, e.state->xOffset);
        updateScrollBars(e);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT:
        return LRESULT(edit(hwnd)->font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paint(hwnd, dc); });
    case WM_NCDESTROY: {
        forgetScrollBars(hwnd);
        controlStates<EditState>().forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void registerEditClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &editProc;
    wc.lpszClassName = "Edit";
    RegisterClassA(&wc);
}

} // namespace afx::platform
