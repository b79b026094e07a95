// The progress bar, drawn with the drawing layer so it looks the same on every backend.
#include "platform/user/Progress.h"

#include "platform/base/Errors.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Paint.h"
#include "platform/user/StatusBar.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace afx::platform {
namespace {

// The state of one progress bar. The message handlers keep low < high and low <= pos <= high, and
// both stepped and paint divide by high - low relying on this. CLR_DEFAULT stands for the system
// colour, looked up at each paint.
struct ProgressState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF background = CLR_DEFAULT;
};

std::shared_ptr<ProgressState> progress(HWND hwnd) {
    return controlStates<ProgressState>().of(hwnd);
}

void forget(HWND hwnd) {
    controlStates<ProgressState>().forget(hwnd);
}

// Takes 64 bits so that a position plus a delta beyond the int range is clamped to a limit instead
// of overflowing.
int clampTo(const ProgressState& s, std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, s.low, s.high));
}

// Moves the position and redraws when it changed; answers the previous position.
LRESULT moveTo(HWND hwnd, ProgressState& s, int pos) {
    int previous = s.pos;
    if (pos != previous) {
        s.pos = pos;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return previous;
}

// A new range keeps the position inside it. The answer packs the previous limits' low words.
LRESULT setRange(HWND hwnd, ProgressState& s, int low, int high) {
    // An empty or reversed range is refused and the old one kept, so the span stays at least 1.
    if (high <= low)
        return 0;
    // The range 0 to 100 gives 100 * 65536 = 6553600. Limits beyond 16 bits are cut: 70000 is
    // reported as 4464.
    auto previous = LRESULT(DWORD(MAKELONG(WORD(s.low), WORD(s.high))));
    if (low != s.low || high != s.high) {
        s.low = low;
        s.high = high;
        // Clamped after the new limits are stored: position 80 becomes 50 when the range shrinks
        // to 0 to 50.
        s.pos = clampTo(s, s.pos);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return previous;
}

// A step past either end starts over from the other end, by as much as it overshot.
int stepped(const ProgressState& s) {
    // With the range 0 to 100, 95 plus 10 wraps to 5, and 3 minus 10 wraps to 93. Landing exactly
    // on a limit stays there, so the bar can be seen full before it starts over.
    std::int64_t next = std::int64_t(s.pos) + s.step;
    const std::int64_t span = std::int64_t(s.high) - s.low;
    if (next > s.high)
        next = s.low + (next - s.low) % span;
    else if (next < s.low)
        next = s.high - (std::int64_t(s.low) - next) % span;
    return int(next);
}

COLORREF colourOr(COLORREF chosen, int system) {
    return chosen == COLORREF(CLR_DEFAULT) ? GetSysColor(system) : chosen;
}

void fill(HDC dc, const RECT& r, COLORREF colour) {
    // The brush belongs to this call and must be deleted here, or each paint would leak one.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void paint(HWND hwnd, HDC dc) {
    // Works on a copy of the state, so one paint uses the same values throughout.
    auto s = *progress(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    fill(dc, r, colourOr(s.background, COLOR_BTNFACE));
    drawControlEdge(dc, r, true);
    // Leaves out the one-pixel edge just drawn; a bar too small to have an inside stops here.
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (inner.right <= inner.left || inner.bottom <= inner.top)
        return;
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    const bool vertical = (style & PBS_VERTICAL) != 0;
    const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    const int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    const std::int64_t span = std::int64_t(s.high) - s.low;
    // Position 25 in 0 to 100 on a length of 200 fills 50 pixels. The product is formed in 64
    // bits, as wide ranges would overflow an int.
    const int filled = int((std::int64_t(s.pos) - s.low) * length / span);
    if (filled <= 0)
        return;
    // Smooth bars fill continuously; the others in blocks two thirds as long as the bar is
    // thick, two pixels apart, each begun block drawn whole.
    const int block = (style & PBS_SMOOTH) ? length : std::max(2, thickness * 2 / 3);
    const int gap = (style & PBS_SMOOTH) ? 0 : 2;
    const int end = (style & PBS_SMOOTH) ? filled : length;
    const COLORREF ink = colourOr(s.bar, COLOR_HIGHLIGHT);
    for (int at = 0; at < filled; at += block + gap) {
        // A smooth bar stops at filled and needs a single pass; a block may run past filled but
        // not past the bar's end.
        int stop = std::min({at + block, end, length});
        // Vertical bars grow upwards, so their distances are measured from the bottom edge.
        RECT piece = vertical
                         ? RECT{inner.left, inner.bottom - stop, inner.right, inner.bottom - at}
                         : RECT{inner.left + at, inner.top, inner.left + stop, inner.bottom};
        fill(dc, piece, ink);
    }
}

LRESULT CALLBACK progressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case PBM_SETRANGE:
        // Both limits are unsigned 16-bit words here; PBM_SETRANGE32 takes full signed ones.
        return setRange(hwnd, *progress(hwnd), LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
        return setRange(hwnd, *progress(hwnd), int(wParam), int(lParam));
    case PBM_GETRANGE: {
        auto s = progress(hwnd);
        // The structure is optional. wParam chooses whether the low or the high limit is answered.
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = s->low;
            range->iHigh = s->high;
        }
        return wParam ? s->low : s->high;
    }
    case PBM_SETPOS: {
        auto s = progress(hwnd);
        return moveTo(hwnd, *s, clampTo(*s, int(wParam)));
    }
    case PBM_DELTAPOS: {
        auto s = progress(hwnd);
        return moveTo(hwnd, *s, clampTo(*s, std::int64_t(s->pos) + int(wParam)));
    }
    case PBM_GETPOS:
        return progress(hwnd)->pos;
    case PBM_SETSTEP: {
        auto s = progress(hwnd);
        // The step is stored unchecked; a negative one makes PBM_STEPIT run backwards.
        return std::exchange(s->step, int(wParam));
    }
    case PBM_GETSTEP:
        return progress(hwnd)->step;
    case PBM_STEPIT: {
        auto s = progress(hwnd);
        return moveTo(hwnd, *s, stepped(*s));
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        auto s = progress(hwnd);
        COLORREF& slot = msg == PBM_SETBARCOLOR ? s->bar : s->background;
        COLORREF previous = std::exchange(slot, COLORREF(lParam));
        // slot refers to the stored colour, which is the new one by now, so an unchanged colour
        // causes no redraw.
        if (previous != slot)
            InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(previous);
    }
    case PBM_GETBARCOLOR:
        return LRESULT(progress(hwnd)->bar);
    case PBM_GETBKCOLOR:
        return LRESULT(progress(hwnd)->background);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paint(hwnd, dc); });
    case WM_NCDESTROY:
        // The state is dropped with the window's last message, so a later window that reuses the
        // handle does not inherit it.
        forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// Draws a one-pixel frame just inside r, dark at the top and left when sunken and the other way
// round when raised. Rectangles under two pixels either way are left alone.
void drawControlEdge(HDC dc, const RECT& r, bool sunken) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    HBRUSH shadow = GetSysColorBrush(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    HBRUSH light = GetSysColorBrush(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
    // the colour of the right and bottom strips. The system colour brushes are shared and must not
    // be deleted here.
    RECT top{r.left, r.top, r.right - 1, r.top + 1};
    RECT left{r.left, r.top, r.left + 1, r.bottom - 1};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
    RECT right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, shadow);
    FillRect(dc, &left, shadow);
    FillRect(dc, &bottom, light);
    FillRect(dc, &right, light);
}

void registerProgressClass() {
    // The static initialiser runs once, even with several threads calling, so repeated calls do
    // not register the class again.
    static const bool registered = [] {
        WNDCLASSA wc{};
        // These styles have the whole bar redrawn when its size changes, which is needed because
        // the fill is scaled to the length.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &progressProc;
        wc.lpszClassName = PROGRESS_CLASSA;
        RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
}

} // namespace afx::platform

void WINAPI InitCommonControls() {
    afx::platform::registerProgressClass();
    afx::platform::registerStatusBarClass();
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // The caller must set dwSize, or the call fails before registering anything.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each bit is tested on its own, so several classes can be asked for at once. Other bits are
    // ignored and the call still answers TRUE.
    if (picce->dwICC & ICC_PROGRESS_CLASS)
        afx::platform::registerProgressClass();
    if (picce->dwICC & ICC_BAR_CLASSES)
        afx::platform::registerStatusBarClass();
    if (picce->dwICC & ICC_STANDARD_CLASSES)
        afx::platform::registerControlClasses();
    return TRUE;
}
