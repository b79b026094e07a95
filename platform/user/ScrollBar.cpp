// Scroll bars: their state, geometry and drawing, the mouse on them, the "ScrollBar" control,
// and the scroll functions for a window's own bars and for the control.
#include "platform/user/ScrollBar.h"

#include "platform/base/Errors.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Timer.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <strings.h>

namespace afx::platform {
namespace {

// The bar repeats a held arrow or page after a pause, then at a steady rate.
constexpr UINT_PTR kRepeatTimer = 0xFFFE5CB0;
constexpr UINT kFirstRepeat = 400;
// Both delays are in milliseconds: the first repeat comes 400 ms after the press, later ones every
// 50 ms, which is at most about 20 steps a second.
constexpr UINT kRepeat = 50;
// The shortest proportional thumb, in pixels. A shaft shorter than this gets no thumb at all.
constexpr int kMinThumb = 8;

// The scroll state of one bar. After clampState, page is no larger than the range and pos lies
// between min and lastPosition, so code that changes min, max, page or pos has to call clampState
// afterwards.
struct BarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    UINT arrows = ESB_ENABLE_BOTH; // ESB_DISABLE_* bits
};

// The parts stand in the order they lie along the bar, from its top or left end.
enum class Part { None, ArrowLow, PageLow, Thumb, PageHigh, ArrowHigh };

// What the mouse holds: which bar, which part, and for the thumb where it was taken.
struct Tracking {
    // -1 means that nothing is being tracked; trackMove, trackEnd and trackTimer test for it
    // before anything else.
    int bar = -1;
    Part part = Part::None;
    bool over = false; // the pointer is on the part it pressed
    // The latest pointer position, kept because a timer message brings no coordinates of its own.
    POINT last{};
    int grab = 0; // the pointer's distance from the thumb's start
    // Where the dragged thumb stands. BarState::pos keeps its old value during the drag; it
    // changes only when the program sets it in answer to a request.
    int trackPos = 0;
};

// One record per window. A window with its own bars uses horz and vert, a scroll-bar control uses
// ctl, and a single Tracking serves all three because the pointer holds one part at a time.
struct Bars {
    BarState horz;
    BarState vert;
    BarState ctl;
    bool horzSet = false; // a program set the window's bar
    bool vertSet = false;
    Tracking track;
};

// Guards the table itself, not the Bars it points to: callers change those after barsOf has
// released the lock. The mutex is allocated once and not deleted, so it still exists while static
// objects are destroyed at exit.
std::mutex& barLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<HWND, std::shared_ptr<Bars>>& allBars() {
    static auto* b = new std::map<HWND, std::shared_ptr<Bars>>;
    return *b;
}

// Finds a window's record, or makes one when create is set; otherwise a missing record gives null.
// The shared pointer keeps the record alive for a caller that is still using it when a message it
// sent destroys the window and forgetBars erases the entry.
std::shared_ptr<Bars> barsOf(HWND hwnd, bool create) {
    std::lock_guard lock(barLock());
    auto& map = allBars();
    if (auto it = map.find(hwnd); it != map.end())
        return it->second;
    if (!create)
        return nullptr;
    // Windows that kept bars and are gone leave their entries behind; they are swept out each
    // time the table has doubled since the last sweep, so that making bars costs the same
    // however many windows have them.
    static std::size_t sweepAt = 64;
    // If 50 of 64 entries survive a sweep, the next comes at 100 entries; if 20 survive, the floor
    // of 64 applies.
    if (map.size() >= sweepAt) {
        std::erase_if(map, [](const auto& entry) { return !IsWindow(entry.first); });
        sweepAt = std::max<std::size_t>(64, 2 * map.size());
    }
    auto bars = std::make_shared<Bars>();
    // A window's own bars start with the range 0 to 100; a control's range starts empty.
    bars->horz.max = bars->vert.max = 100;
    map[hwnd] = bars;
    return bars;
}

void forgetBars(HWND hwnd) {
    std::lock_guard lock(barLock());
    allBars().erase(hwnd);
}

// Any value other than SB_HORZ or SB_VERT gives the control's state, so callers must have checked
// bar beforehand.
BarState& stateOf(Bars& bars, int bar) {
    return bar == SB_HORZ ? bars.horz : bar == SB_VERT ? bars.vert : bars.ctl;
}

// In 64 bits throughout: a range may span every int.
int lastPosition(const BarState& s) {
    // The highest position still shows a full page: with a range of 0 to 100 and a page of 10 it
    // is 91. A page of 0 counts as 1, which gives 100. The result never falls below min, even for
    // an inverted range, and clampState relies on that for the bounds of its clamp.
    return int(std::max<long long>(s.min, (long long)s.max - std::max<long long>(s.page, 1) + 1));
}

void clampState(BarState& s) {
    // The page is cut down before the position, because lastPosition depends on it. With a range
    // of 0 to 100 and a page of 500, the span is 101, the page becomes 101, and 0 is the only
    // position left. An inverted range gets page 0 and position min.
    long long span = (long long)s.max - s.min + 1;
    if (s.max < s.min)
        s.page = 0;
    else if ((long long)s.page > span)
        s.page = UINT(span);
    s.pos = std::clamp(s.pos, s.min, lastPosition(s));
}

// Whether the range is more than a page, so that there is something to scroll.
bool scrolls(const BarState& s) {
    // A page of 0 means no page size was given, so any range with more than one position scrolls.
    // For a range of 0 to 9, a page of 9 scrolls and a page of 10 does not.
    return s.max > s.min && (s.page == 0 || (long long)s.page < (long long)s.max - s.min + 1);
}

// Sets what the mask names and answers the position.
int applyInfo(BarState& s, const SCROLLINFO& si) {
    // The fields are stored first and clamped once at the end, so a new position is measured
    // against the new range. Setting range 0 to 500 and position 300 together on a bar of 0 to 100
    // keeps 300; clamping in between could cut it.
    if (si.fMask & SIF_RANGE) {
        s.min = si.nMin;
        s.max = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
        s.page = si.nPage;
    if (si.fMask & SIF_POS)
        s.pos = si.nPos;
    clampState(s);
    return s.pos;
}

void readInfo(const BarState& s, const Tracking& track, int bar, SCROLLINFO& si) {
    // Fields the mask does not name are left as the caller had them.
    if (si.fMask & SIF_RANGE) {
        si.nMin = s.min;
        si.nMax = s.max;
    }
    if (si.fMask & SIF_PAGE)
        si.nPage = s.page;
    if (si.fMask & SIF_POS)
        si.nPos = s.pos;
    if (si.fMask & SIF_TRACKPOS)
        si.nTrackPos = track.bar == bar && track.part == Part::Thumb ? track.trackPos : s.pos;
}

// Two sizes are accepted, the full structure and the shorter one that ends before nTrackPos.
bool validInfo(const SCROLLINFO* si) {
    return si && (si->cbSize == sizeof(SCROLLINFO) ||
                  si->cbSize == sizeof(SCROLLINFO) - sizeof(si->nTrackPos));
}

// --- geometry ----------------------------------------------------------------------------------

// A bar along one axis: its arrows, its shaft and its thumb, as distances from its start.
struct Geometry {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;
    int thumbLength = 0; // 0: no thumb (nothing to scroll, or no room)
    int shaftStart() const { return arrow; }
    int shaftEnd() const { return length - arrow; }
};

// Lays the bar out in pixels. The position comes as its own argument because paintBar passes the
// dragged position in place of the stored one. With a shaft of 200, a range of 0 to 99 and a page
// of 25, the thumb is 50 long; position 30 of a travel of 75 puts it 60 pixels into the shaft.
Geometry geometry(const RECT& area, bool vertical, const BarState& s, int pos) {
    Geometry g;
    g.length = vertical ? area.bottom - area.top : area.right - area.left;
    // On a bar too short for two full arrows, the arrows share its length and leave a shaft of at
    // most one pixel.
    g.arrow = std::min(kScrollBarSize, g.length / 2);
    int shaft = g.shaftEnd() - g.shaftStart();
    if (!scrolls(s) || (s.arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || shaft < kMinThumb)
        return g;
    long long span = (long long)s.max - s.min + 1;
    // The thumb takes the same share of the shaft as the page takes of the range, but no less than
    // kMinThumb. Without a page size it gets a fixed length.
    int thumb = s.page ? int(std::max<long long>(kMinThumb, shaft * (long long)s.page / span))
                       : std::min(kScrollBarSize, shaft);
    // A thumb that fills the shaft could not move, so none is shown.
    if (thumb >= shaft)
        return g;
    long long travel = (long long)lastPosition(s) - s.min;
    int offset =
        travel > 0 ? int((long long)(shaft - thumb) * ((long long)pos - s.min) / travel) : 0;
    g.thumbLength = thumb;
    g.thumbStart = g.shaftStart() + std::clamp(offset, 0, shaft - thumb);
    return g;
}

// Negative when the pointer is before the bar's start, which hitPart answers with Part::None.
int along(const RECT& area, bool vertical, POINT p) {
    return vertical ? p.y - area.top : p.x - area.left;
}

Part hitPart(const Geometry& g, int at) {
    // Only the coordinate along the bar is tested, so a pointer that slides off sideways still
    // counts as on the part. Each part includes its first pixel and excludes its end.
    if (at < 0 || at >= g.length)
        return Part::None;
    if (at < g.shaftStart())
        return Part::ArrowLow;
    if (at >= g.shaftEnd())
        return Part::ArrowHigh;
    // Without a thumb, the shaft has no page areas either, and a press there does nothing.
    if (!g.thumbLength)
        return Part::None;
    if (at < g.thumbStart)
        return Part::PageLow;
    if (at >= g.thumbStart + g.thumbLength)
        return Part::PageHigh;
    return Part::Thumb;
}

// The position a thumb taken at grab and dragged to at stands for.
int positionForThumb(const Geometry& g, const BarState& s, int at, int grab) {
    // The reverse of the offset calculation in geometry. Of g it needs the arrow and thumb lengths
    // but not thumbStart, so the thumb's stored place does not matter during a drag.
    int room = g.shaftEnd() - g.shaftStart() - g.thumbLength;
    long long travel = (long long)lastPosition(s) - s.min;
    if (room <= 0 || travel <= 0)
        return s.pos;
    int offset = std::clamp(at - grab - g.shaftStart(), 0, room);
    // Adding half the room rounds to the nearest position. With a room of 150 and a travel of 75,
    // offset 61 stands for 30.5 and gives (4575 + 75) / 150 = 31.
    return int(s.min + ((long long)offset * travel + room / 2) / room);
}

// --- drawing -----------------------------------------------------------------------------------

RECT span(const RECT& area, bool vertical, int from, int to) {
    return vertical ? RECT{area.left, area.top + from, area.right, area.top + to}
                    : RECT{area.left + from, area.top, area.left + to, area.bottom};
}

// A small solid triangle pointing along the bar, drawn row by row so it is the same everywhere.
void arrowGlyph(HDC dc, const RECT& r, bool vertical, bool towardsEnd, HBRUSH ink) {
    int cx = int(r.left + r.right) / 2, cy = int(r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // The low arrow's rows are 1, 3, 5 and 7 pixels wide, starting at its tip; the high
        // arrow's come in the reverse order.
        int d = towardsEnd ? 3 - i : i; // row distance from the tip
        int offset = i - 2;
        RECT row = vertical ? RECT{cx - d, cy + offset, cx + d + 1, cy + offset + 1}
                            : RECT{cx + offset, cy - d, cx + offset + 1, cy + d + 1};
        FillRect(dc, &row, ink);
    }
}

void paintBar(HDC dc, const RECT& area, bool vertical, const BarState& s, const Tracking& track,
              int bar, bool enabled, HBRUSH shaft, bool focused) {
    bool tracking = track.bar == bar;
    // A dragged thumb is drawn where the pointer has taken it, even if the program has not stored
    // that position yet.
    int pos = tracking && track.part == Part::Thumb ? track.trackPos : s.pos;
    Geometry g = geometry(area, vertical, s, pos);
    if (!enabled)
        g.thumbLength = 0;
    RECT whole = area;
    FillRect(dc, &whole, shaft);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    bool can = scrolls(s) && enabled;
    // A held part looks pressed only while the pointer is on it; trackMove keeps over up to date.
    auto pressed = [&](Part p) { return tracking && track.part == p && track.over; };
    // The page part held down shows dark up to the thumb.
    if (g.thumbLength && (pressed(Part::PageLow) || pressed(Part::PageHigh))) {
        RECT r = pressed(Part::PageLow)
                     ? span(area, vertical, g.shaftStart(), g.thumbStart)
                     : span(area, vertical, g.thumbStart + g.thumbLength, g.shaftEnd());
        FillRect(dc, &r, dark);
    }
    const struct {
        Part part;
        int from, to;
        UINT disabledBy;
    } arrows[] = {{Part::ArrowLow, 0, g.arrow, ESB_DISABLE_LTUP},
                  {Part::ArrowHigh, g.length - g.arrow, g.length, ESB_DISABLE_RTDN}};
    for (const auto& a : arrows) {
        RECT r = span(area, vertical, a.from, a.to);
        FillRect(dc, &r, pressed(a.part) ? dark : face);
        FrameRect(dc, &r, dark);
        // An arrow is grey when the window is disabled, when there is nothing to scroll, or when
        // its own disable bit is set.
        bool live = can && !(s.arrows & a.disabledBy);
        arrowGlyph(dc, r, vertical, a.part == Part::ArrowHigh,
                   GetSysColorBrush(live ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    if (g.thumbLength) {
        RECT t = span(area, vertical, g.thumbStart, g.thumbStart + g.thumbLength);
        FillRect(dc, &t, face);
        FrameRect(dc, &t, frame);
        if (focused) {
            RECT inner{t.left + 2, t.top + 2, t.right - 2, t.bottom - 2};
            FrameRect(dc, &inner, dark);
        }
    }
}

// --- requests and the mouse ----------------------------------------------------------------------

bool isControl(HWND hwnd) {
    char name[16] = {};
    // A longer class name cut to fit the buffer still has 15 characters, so it cannot be mistaken
    // for the nine of "ScrollBar".
    GetClassNameA(hwnd, name, sizeof name);
    return strcasecmp(name, "ScrollBar") == 0;
}

bool controlIsVertical(HWND hwnd) {
    return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

// A control's bar fills its client area. A window's own bar has a rectangle only while its style
// bit is set, so false also means the bar is not shown.
bool barRect(HWND hwnd, int bar, RECT& out) {
    if (bar == SB_CTL)
        return GetClientRect(hwnd, &out) != FALSE;
    return windowScrollBarRect(hwnd, bar, out);
}

bool barIsVertical(HWND hwnd, int bar) {
    return bar == SB_CTL ? controlIsVertical(hwnd) : bar == SB_VERT;
}

// A control tells its parent, naming itself; a window's own bar tells the window.
void request(HWND hwnd, int bar, int code, int pos = 0) {
    UINT msg = barIsVertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
    // The message has room for only 16 bits of the position: 70000 arrives as 4464. While handling
    // SB_THUMBTRACK, a program can read the full value with GetScrollInfo and SIF_TRACKPOS.
    WPARAM wParam = MAKEWPARAM(WORD(code), WORD(pos));
    if (bar == SB_CTL) {
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, msg, wParam, LPARAM(hwnd));
    } else {
        // SendMessageA returns only after the program has handled the request, so the handler may
        // already have moved the bar, changed its range or ended the tracking when the caller goes
        // on.
        SendMessageA(hwnd, msg, wParam, 0);
    }
}

int requestFor(Part part) {
    // The SB_LINEUP and SB_PAGEUP codes have the same values as their left and right counterparts,
    // so one mapping serves both directions. The thumb has no step of its own and gives -1.
    switch (part) {
    case Part::ArrowLow:
        return SB_LINEUP;
    case Part::ArrowHigh:
        return SB_LINEDOWN;
    case Part::PageLow:
        return SB_PAGEUP;
    case Part::PageHigh:
        return SB_PAGEDOWN;
    default:
        return -1;
    }
}

void invalidateBar(HWND hwnd, int bar) {
    RECT r;
    if (barRect(hwnd, bar, r))
        InvalidateRect(hwnd, &r, FALSE);
}

// The part under the pointer now, for the bar being tracked.
Part partAt(HWND hwnd, const Bars& bars, int bar, POINT p) {
    RECT area;
    if (!barRect(hwnd, bar, area))
        return Part::None;
    bool vertical = barIsVertical(hwnd, bar);
    const BarState& s = bar == SB_HORZ ? bars.horz : bar == SB_VERT ? bars.vert : bars.ctl;
    return hitPart(geometry(area, vertical, s, s.pos), along(area, vertical, p));
}

bool arrowDisabled(const BarState& s, Part part) {
    return (part == Part::ArrowLow && (s.arrows & ESB_DISABLE_LTUP)) ||
           (part == Part::ArrowHigh && (s.arrows & ESB_DISABLE_RTDN));
}

// Starts holding the part under p. True means the press belonged to the bar, even when nothing
// comes of it because the window is disabled, the arrow is disabled or there is nothing to scroll;
// false means the bar has no rectangle.
bool startTracking(HWND hwnd, int bar, POINT p) {
    auto bars = barsOf(hwnd, true);
    RECT area;
    if (!barRect(hwnd, bar, area))
        return false;
    if (!IsWindowEnabled(hwnd))
        return true;
    bool vertical = barIsVertical(hwnd, bar);
    BarState& s = stateOf(*bars, bar);
    Geometry g = geometry(area, vertical, s, s.pos);
    Part part = hitPart(g, along(area, vertical, p));
    if (part == Part::None || !scrolls(s) || arrowDisabled(s, part))
        return true;
    // The tracking is recorded before the first request goes out, so that code running inside that
    // request finds it. The grab distance matters only for the thumb.
    bars->track = Tracking{bar, part, true, p, along(area, vertical, p) - g.thumbStart, s.pos};
    SetCapture(hwnd);
    invalidateBar(hwnd, bar);
    if (part != Part::Thumb) {
        // The first step happens on the press itself, and the timer only supplies the repeats. If
        // the handler ends the tracking before SetTimer runs, trackTimer finds nothing held at the
        // first tick and kills the timer.
        request(hwnd, bar, requestFor(part));
        SetTimer(hwnd, kRepeatTimer, kFirstRepeat, nullptr);
    }
    return true;
}

bool trackMove(HWND hwnd, POINT p) {
    // False means no bar is held, so the caller may treat the move as its own.
    auto bars = barsOf(hwnd, false);
    if (!bars || bars->track.bar < 0)
        return false;
    Tracking& t = bars->track;
    t.last = p;
    RECT area;
    if (!barRect(hwnd, t.bar, area))
        return true;
    bool vertical = barIsVertical(hwnd, t.bar);
    BarState& s = stateOf(*bars, t.bar);
    if (t.part == Part::Thumb) {
        // The position is worked out from the pointer and the grab distance, not from the previous
        // move, so rounding does not build up over a long drag.
        int pos = positionForThumb(geometry(area, vertical, s, s.pos), s, along(area, vertical, p),
                                   t.grab);
        // Several pixels can stand for the same position, and the program hears only of changes.
        // The new value is stored before the request so that SIF_TRACKPOS already answers it.
        if (pos != t.trackPos) {
            t.trackPos = pos;
            invalidateBar(hwnd, t.bar);
            request(hwnd, t.bar, SB_THUMBTRACK, pos);
        }
        return true;
    }
    // Leaving the held part pauses the repeats without ending the tracking; coming back resumes
    // them.
    bool over = partAt(hwnd, *bars, t.bar, p) == t.part;
    if (over != t.over) {
        t.over = over;
        invalidateBar(hwnd, t.bar);
    }
    return true;
}

bool trackEnd(HWND hwnd, bool finished) {
    auto bars = barsOf(hwnd, false);
    if (!bars || bars->track.bar < 0)
        return false;
    // The tracking is copied and cleared before anything else. When ReleaseCapture brings
    // WM_CAPTURECHANGED back to scrollBarProc, the nested trackEnd finds nothing held and returns
    // instead of ending the same scroll twice.
    Tracking t = bars->track;
    bars->track = Tracking{};
    KillTimer(hwnd, kRepeatTimer);
    invalidateBar(hwnd, t.bar);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // A finished drag reports its last position and then the end of the scroll. A cancelled one
    // sends neither, and the thumb is drawn at the stored position again.
    if (finished) {
        if (t.part == Part::Thumb)
            request(hwnd, t.bar, SB_THUMBPOSITION, t.trackPos);
        request(hwnd, t.bar, SB_ENDSCROLL);
    }
    return true;
}

// True means the timer was the bar's own, whether or not a step was sent.
bool trackTimer(HWND hwnd, UINT_PTR id) {
    if (id != kRepeatTimer)
        return false;
    auto bars = barsOf(hwnd, false);
    // A tick can arrive when nothing is held any more, or when the thumb is held, which does not
    // repeat; the timer is stopped then.
    if (!bars || bars->track.bar < 0 || bars->track.part == Part::Thumb) {
        KillTimer(hwnd, kRepeatTimer);
        return true;
    }
    Tracking& t = bars->track;
    // Setting the same timer again replaces the long first delay with the short one. It is done
    // before the request, so if the handler ends the tracking, the KillTimer in trackEnd has the
    // last word.
    SetTimer(hwnd, kRepeatTimer, kRepeat, nullptr);
    // A page repeats until the thumb reaches the pointer.
    if (t.over && partAt(hwnd, *bars, t.bar, t.last) == t.part)
        request(hwnd, t.bar, requestFor(t.part));
    return true;
}

// --- the control ---------------------------------------------------------------------------------

void redrawControl(HWND hwnd, bool redraw) {
    if (redraw)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// A scroll-bar control's whole client area, in the shaft brush its parent answers.
void paintBarControl(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    // Stays null without a parent or when the parent answers 0; the system scroll-bar colour is
    // used then.
    HBRUSH shaft = nullptr;
    if (HWND parent = GetParent(hwnd))
        shaft = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLORSCROLLBAR, WPARAM(dc), LPARAM(hwnd)));
    auto bars = barsOf(hwnd, true);
    paintBar(dc, r, controlIsVertical(hwnd), bars->ctl, bars->track, SB_CTL,
             IsWindowEnabled(hwnd) != FALSE, shaft ? shaft : GetSysColorBrush(COLOR_SCROLLBAR),
             GetFocus() == hwnd);
}

LRESULT CALLBACK scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        barsOf(hwnd, true);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        auto bars = barsOf(hwnd, true);
        int before = bars->ctl.pos;
        bars->ctl.pos = int(wParam);
        clampState(bars->ctl);
        // Redraws only when the clamped position really differs. The answer is the position before
        // the change.
        redrawControl(hwnd, lParam != 0 && bars->ctl.pos != before);
        return before;
    }
    case SBM_GETPOS:
        return barsOf(hwnd, true)->ctl.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        auto bars = barsOf(hwnd, true);
        int before = bars->ctl.pos;
        bars->ctl.min = int(wParam);
        bars->ctl.max = int(lParam);
        clampState(bars->ctl);
        redrawControl(hwnd, msg == SBM_SETRANGEREDRAW);
        // Answers the old position only if the new range moved it. From position 80 without a
        // page, a range of 0 to 50 moves it to 50 and answers 80, while a range of 0 to 200 leaves
        // it and answers 0.
        return bars->ctl.pos != before ? before : 0;
    }
    case SBM_GETRANGE: {
        auto bars = barsOf(hwnd, true);
        if (auto* min = reinterpret_cast<int*>(wParam))
            *min = bars->ctl.min;
        if (auto* max = reinterpret_cast<int*>(lParam))
            *max = bars->ctl.max;
        return 0;
    }
    case SBM_ENABLE_ARROWS: {
        auto bars = barsOf(hwnd, true);
        UINT arrows = UINT(wParam) & ESB_DISABLE_BOTH;
        // TRUE reports a change, so repeating the same setting answers FALSE and draws nothing.
        if (bars->ctl.arrows == arrows)
            return FALSE;
        bars->ctl.arrows = arrows;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        auto bars = barsOf(hwnd, true);
        if (!validInfo(si))
            return bars->ctl.pos;
        int pos = applyInfo(bars->ctl, *si);
        redrawControl(hwnd, wParam != 0);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!validInfo(si))
            return FALSE;
        auto bars = barsOf(hwnd, true);
        readInfo(bars->ctl, bars->track, SB_CTL, *si);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP)
            SetFocus(hwnd);
        startTracking(hwnd, SB_CTL, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        return 0;
    case WM_MOUSEMOVE:
        // The coordinates are read as signed 16-bit values, because a captured pointer can be left
        // of or above the control: 0xFFFB is -5, not 65531.
        trackMove(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP:
        trackEnd(hwnd, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture cancels the scroll, so the parent gets no final position.
        trackEnd(hwnd, false);
        return 0;
    case WM_TIMER:
        if (trackTimer(hwnd, wParam))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // Keys of both directions work on either kind of bar. They only send requests to the
        // parent; the position stays as it is until the parent sets it.
        int code = -1;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return 0;
        }
        // Each key press asks for its step; letting go ends the scroll.
        if (!IsWindowEnabled(hwnd))
            return 0;
        request(hwnd, SB_CTL, msg == WM_KEYDOWN ? code : SB_ENDSCROLL);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // The background counts as erased because paintBar fills the whole area itself.
        return 1;
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paintBarControl(hwnd, dc); });
    case WM_NCDESTROY:
        // Erasing the record here keeps a later window that gets the same handle from inheriting
        // this one's range and position.
        forgetBars(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// A window's own bar, or SB_CTL for a control; false (and the last error) for a bad request.
bool checkBar(HWND hwnd, int bar) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // SB_BOTH is refused here, so functions that accept it have to test for it themselves.
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (bar == SB_CTL && !isControl(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// A window's own bar is shown while its range needs it (or kept, disabled, when asked), as its
// WS_HSCROLL or WS_VSCROLL style says.
void showForRange(HWND hwnd, int bar, const BarState& s, bool keep, bool redraw) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG bit = bar == SB_VERT ? LONG(WS_VSCROLL) : LONG(WS_HSCROLL);
    // With keep set, a bar already shown stays although there is nothing to scroll, but a hidden
    // one is not brought up. Without it, the bar goes as soon as the page covers the range.
    LONG wanted = scrolls(s) || (keep && (style & bit)) ? (style | bit) : (style & ~bit);
    if (wanted != style) {
        SetWindowLongA(hwnd, GWL_STYLE, wanted);
        // Showing or hiding a bar changes how much of the client area is left for the contents, so
        // the whole window is repainted, not just the bar.
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (redraw) {
        invalidateBar(hwnd, bar);
    }
}

} // namespace

void registerScrollBarClass() {
    WNDCLASSA wc{};
    // With CS_DBLCLKS, the second of two quick presses arrives as WM_LBUTTONDBLCLK, which
    // scrollBarProc handles like any other press.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &scrollBarProc;
    wc.lpszClassName = "ScrollBar";
    RegisterClassA(&wc);
}

// A window's own bars are cut from the right and bottom edges of its client rectangle. When both
// are shown, each stops short of the corner, so they do not overlap there. When the bar's style
// bit is not set, the answer is false and out is left alone.
bool windowScrollBarRect(HWND hwnd, int bar, RECT& out) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    RECT client{};
    if (!GetClientRect(hwnd, &client))
        return false;
    bool horz = (style & WS_HSCROLL) != 0, vert = (style & WS_VSCROLL) != 0;
    if (bar == SB_VERT && vert) {
        out = RECT{std::max(client.left, client.right - kScrollBarSize), client.top, client.right,
                   horz ? std::max(client.top, client.bottom - kScrollBarSize) : client.bottom};
        return true;
    }
    if (bar == SB_HORZ && horz) {
        out = RECT{client.left, std::max(client.top, client.bottom - kScrollBarSize),
                   vert ? std::max(client.left, client.right - kScrollBarSize) : client.right,
                   client.bottom};
        return true;
    }
    return false;
}

void paintWindowScrollBars(HWND hwnd, HDC dc) {
    if (!(GetWindowLongA(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)))
        return;
    auto bars = barsOf(hwnd, true);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT r;
    for (int bar : {SB_VERT, SB_HORZ})
        if (windowScrollBarRect(hwnd, bar, r))
            paintBar(dc, r, bar == SB_VERT, stateOf(*bars, bar), bars->track, bar, enabled,
                     GetSysColorBrush(COLOR_SCROLLBAR), false);
    // The corner between two bars.
    RECT v, h;
    if (windowScrollBarRect(hwnd, SB_VERT, v) && windowScrollBarRect(hwnd, SB_HORZ, h)) {
        // The corner takes its width from the vertical bar and its height from the horizontal one.
        RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// False when the press hits neither bar, which includes the corner between them; the press is then
// left to the caller.
bool scrollBarMouseDown(HWND hwnd, POINT client) {
    RECT r;
    for (int bar : {SB_VERT, SB_HORZ})
        if (windowScrollBarRect(hwnd, bar, r) && client.x >= r.left && client.x < r.right &&
            client.y >= r.top && client.y < r.bottom)
            return startTracking(hwnd, bar, client);
    return false;
}

bool scrollBarMouseMove(HWND hwnd, POINT client) {
    return trackMove(hwnd, client);
}

// The release point is not used: a drag ends at the position worked out for the last move.
bool scrollBarMouseUp(HWND hwnd, POINT) {
    return trackEnd(hwnd, true);
}

bool scrollBarTimer(HWND hwnd, UINT_PTR id) {
    return trackTimer(hwnd, id);
}

void scrollBarCancel(HWND hwnd) {
    trackEnd(hwnd, false);
}

void forgetScrollBars(HWND hwnd) {
    forgetBars(hwnd);
}

} // namespace afx::platform

using afx::platform::barsOf;
using afx::platform::checkBar;

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    if (!checkBar(hwnd, nBar))
        return 0;
    if (!afx::platform::validInfo(lpsi)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A control is set through its message, so a program that has subclassed it sees the change
    // too.
    if (nBar == SB_CTL)
        return int(SendMessageA(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), LPARAM(lpsi)));
    auto bars = barsOf(hwnd, true);
    auto& s = afx::platform::stateOf(*bars, nBar);
    int pos = afx::platform::applyInfo(s, *lpsi);
    (nBar == SB_VERT ? bars->vertSet : bars->horzSet) = true;
    afx::platform::showForRange(hwnd, nBar, s, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0,
                                redraw != FALSE);
    // The answer is the position after clamping, which may differ from the one asked for.
    return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (!checkBar(hwnd, nBar))
        return FALSE;
    if (!afx::platform::validInfo(lpsi)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nBar == SB_CTL)
        return BOOL(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, LPARAM(lpsi)));
    auto bars = barsOf(hwnd, true);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool shown = (style & (nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    // A hidden bar still answers once a program has set it, for instance when its range shrank and
    // showForRange removed it. A bar neither shown nor set is an error.
    if (!shown && !(nBar == SB_VERT ? bars->vertSet : bars->horzSet)) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    afx::platform::readInfo(afx::platform::stateOf(*bars, nBar), bars->track, nBar, *lpsi);
    return TRUE;
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    SCROLLINFO before{sizeof before, SIF_POS, 0, 0, 0, 0, 0};
    // For a window's own bar, a failed read does not stop the call: the old position counts as 0
    // and SetScrollInfo makes its own checks.
    if (!GetScrollInfo(hWnd, nBar, &before) && nBar == SB_CTL)
        return 0;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return before.nPos;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    // 0 can be a real position as well as a failure.
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    if (!checkBar(hWnd, nBar))
        return FALSE;
    // The width is taken in 64 bits because it can exceed an int: -2000000000 to 2000000000 is
    // 4000000000 wide and is refused. An inverted range passes here, and clampState settles it.
    if ((long long)nMaxPos - nMinPos > 0x7FFFFFFFLL) { // MAXLONG
        SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    if (!lpMinPos || !lpMaxPos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure both results are set to 0, so the caller does not read uninitialised values.
    if (!GetScrollInfo(hWnd, nBar, &si)) {
        *lpMinPos = *lpMaxPos = 0;
        return FALSE;
    }
    *lpMinPos = si.nMin;
    *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (wSBflags == SB_CTL)
        return checkBar(hWnd, SB_CTL) &&
               SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows & ESB_DISABLE_BOTH, 0) != 0;
    if (wSBflags != SB_BOTH && !checkBar(hWnd, int(wSBflags)))
        return FALSE;
    // Needed for SB_BOTH, which skipped checkBar and with it the test of the window handle.
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto bars = barsOf(hWnd, true);
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (wSBflags != SB_BOTH && int(wSBflags) != bar)
            continue;
        auto& s = afx::platform::stateOf(*bars, bar);
        // The new bits replace the old ones instead of adding to them, so ESB_ENABLE_BOTH, which
        // is 0, turns both arrows on again.
        UINT arrows = wArrows & ESB_DISABLE_BOTH;
        if (s.arrows != arrows) {
            s.arrows = arrows;
            changed = true;
            afx::platform::invalidateBar(hWnd, bar);
        }
    }
    return changed;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (wBar == SB_CTL) {
        if (!checkBar(hWnd, SB_CTL))
            return FALSE;
        // A control is a window of its own, so it is shown or hidden as one, and its state is
        // kept.
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (wBar != SB_HORZ && wBar != SB_VERT && wBar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG bits = wBar == SB_HORZ   ? LONG(WS_HSCROLL)
                : wBar == SB_VERT ? LONG(WS_VSCROLL)
                                  : LONG(WS_HSCROLL | WS_VSCROLL);
    LONG style = GetWindowLongA(hWnd, GWL_STYLE);
    // Only the style bits change; the range and position stay. A later SetScrollInfo on the bar
    // decides again through showForRange whether it is shown.
    LONG wanted = bShow ? (style | bits) : (style & ~bits);
    if (wanted != style) {
        SetWindowLongA(hWnd, GWL_STYLE, wanted);
        InvalidateRect(hWnd, nullptr, TRUE);
    }
    return TRUE;
}
