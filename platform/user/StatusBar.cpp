// The status bar, drawn with the drawing layer so it looks the same on every backend.
#include "platform/user/StatusBar.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/ControlState.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Mouse.h"
#include "platform/user/Paint.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {
namespace {

constexpr int kMaxParts = 256;
// The borders SB_GETBORDERS reports: none at the sides, two pixels above and below the parts,
// two between them.
constexpr int kHorizontalBorder = 0;
constexpr int kVerticalBorder = 2;
constexpr int kGap = 2;
constexpr int kTextPadding = 3; // between a part's edge and its text

struct Part {
    int right = -1; // the right edge in client coordinates; -1 reaches the bar's right end
    std::string text;
    WORD type = 0;
    LPARAM value = 0; // an owner-drawn part's value instead of text
};

struct StatusState {
    std::vector<Part> parts = std::vector<Part>(1);
    Part simplePart;
    bool simple = false;
    int minHeight = 0;
    HFONT font = nullptr;
    COLORREF background = CLR_DEFAULT;
    bool placing = false; // inside its own SetWindowPos
};

std::shared_ptr<StatusState> status(HWND hwnd) {
    return controlStates<StatusState>().of(hwnd);
}

void forget(HWND hwnd) {
    controlStates<StatusState>().forget(hwnd);
}

HFONT fontOf(const StatusState& s) {
    return s.font ? s.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int textHeight(const StatusState& s) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fontOf(s));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

// The bar's own height: the drawing area (the font's height, or the minimum height if that is
// more), the parts' edges and the borders above and below.
int barHeight(const StatusState& s) {
    return std::max(s.minHeight, textHeight(s) + 2) + 2 + 2 * kVerticalBorder;
}

bool hasGrip(HWND hwnd) {
    return (GetWindowLongA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
}

// The grip is a square as high as the bar, at its right end.
RECT gripRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return RECT{std::max(r.left, r.right - (r.bottom - r.top)), r.top, r.right, r.bottom};
}

// A part's rectangle: from a gap past the previous part's right edge to its own, inside the
// borders; a part that reaches the end stops at the grip.
RECT partRect(HWND hwnd, const StatusState& s, std::size_t index) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int end = hasGrip(hwnd) ? gripRect(hwnd).left : client.right - kHorizontalBorder;
    auto rightOf = [&](std::size_t i) { return s.parts[i].right < 0 ? end : s.parts[i].right; };
    int left = index == 0 ? kHorizontalBorder : rightOf(index - 1) + kGap;
    int right = std::max(left, rightOf(index));
    return RECT{left, kVerticalBorder, right,
                std::max(int(kVerticalBorder), client.bottom - kVerticalBorder)};
}

RECT simpleRect(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int end = hasGrip(hwnd) ? gripRect(hwnd).left : client.right - kHorizontalBorder;
    return RECT{kHorizontalBorder, kVerticalBorder, std::max(int(kHorizontalBorder), end),
                std::max(int(kVerticalBorder), client.bottom - kVerticalBorder)};
}

// Places the bar along its parent, as its placement styles say.
void place(HWND hwnd, StatusState& s) {
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    HWND parent = GetParent(hwnd);
    if ((style & CCS_NORESIZE) || !parent || s.placing)
        return;
    RECT own;
    GetWindowRect(hwnd, &own);
    POINT origin{own.left, own.top};
    ScreenToClient(parent, &origin);
    RECT area;
    GetClientRect(parent, &area);
    const int height = barHeight(s);
    int x = 0, y = 0, width = area.right - area.left;
    if (style & CCS_NOPARENTALIGN) {
        x = origin.x;
        y = origin.y;
        width = own.right - own.left;
    } else if ((style & CCS_BOTTOM) == CCS_TOP) {
        y = 0;
    } else {
        y = (style & CCS_BOTTOM) == CCS_NOMOVEY ? origin.y : area.bottom - height;
    }
    s.placing = true;
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    s.placing = false;
}

void invalidatePart(HWND hwnd, const StatusState& s, int index) {
    RECT r = index == SB_SIMPLEID ? simpleRect(hwnd) : partRect(hwnd, s, std::size_t(index));
    InvalidateRect(hwnd, &r, TRUE);
}

LRESULT setText(HWND hwnd, StatusState& s, WPARAM wParam, LPARAM lParam) {
    const int index = LOBYTE(LOWORD(wParam));
    const WORD type = WORD(LOWORD(wParam) & 0xFF00);
    Part* part = index == SB_SIMPLEID                  ? &s.simplePart
                 : std::size_t(index) < s.parts.size() ? &s.parts[std::size_t(index)]
                                                       : nullptr;
    if (!part)
        return FALSE;
    part->type = type;
    part->value = 0;
    part->text.clear();
    if (type & SBT_OWNERDRAW)
        part->value = lParam;
    else if (const char* text = reinterpret_cast<const char*>(lParam))
        part->text = text;
    // Only what is on show is drawn again: the simple part in simple mode, else the parts.
    if ((index == SB_SIMPLEID) == s.simple)
        invalidatePart(hwnd, s, index);
    return TRUE;
}

const Part* partAt(const StatusState& s, WPARAM wParam) {
    const std::size_t index = LOBYTE(LOWORD(wParam));
    if (index == SB_SIMPLEID)
        return &s.simplePart;
    return index < s.parts.size() ? &s.parts[index] : nullptr;
}

// What SB_GETTEXT and SB_GETTEXTLENGTH answer: the length and the drawing type, or an
// owner-drawn part's value.
LRESULT textAnswer(const Part& part) {
    if (part.type & SBT_OWNERDRAW)
        return part.value;
    return LRESULT(
        DWORD(MAKELONG(WORD(std::min<std::size_t>(part.text.size(), 0xFFFF)), part.type)));
}

void drawText(HDC dc, const Part& part, RECT r) {
    r.left += kTextPadding;
    r.right -= kTextPadding;
    if (r.right <= r.left)
        return;
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // Tabs divide the text into what is aligned left, centred and aligned right.
    std::string pieces[3];
    std::size_t n = 0;
    for (char c : part.text) {
        if (c == '\t' && !(part.type & SBT_NOTABPARSING) && n < 2)
            ++n;
        else
            pieces[n] += c;
    }
    const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (std::size_t i = 0; i < 3; ++i)
        if (!pieces[i].empty())
            DrawTextA(dc, pieces[i].c_str(), int(pieces[i].size()), &r, format | align[i]);
}

void drawPart(HDC dc, const Part& part, const RECT& r) {
    if (r.right <= r.left)
        return;
    if (!(part.type & SBT_NOBORDERS))
        drawControlEdge(dc, r, !(part.type & SBT_POPOUT));
    if (!(part.type & SBT_OWNERDRAW))
        drawText(dc, part, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

void drawGrip(HDC dc, const RECT& grip) {
    // Three diagonal ridges in the bottom-right corner, each a light and a shadow line.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    const int size = std::min(grip.right - grip.left, grip.bottom - grip.top) - 2;
    for (int ridge = 0; ridge < 3; ++ridge) {
        for (int line = 0; line < 2; ++line) {
            int d = size - ridge * 4 - line;
            if (d <= 0)
                continue;
            SetDCPenColor(dc, GetSysColor(line == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
            MoveToEx(dc, grip.right - 1 - d, grip.bottom - 1, nullptr);
            LineTo(dc, grip.right - 1, grip.bottom - 1 - d);
        }
    }
    SelectObject(dc, oldPen);
}

void paint(HWND hwnd, HDC dc) {
    auto s = *status(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH face = s.background == COLORREF(CLR_DEFAULT) ? GetSysColorBrush(COLOR_BTNFACE)
                                                        : CreateSolidBrush(s.background);
    FillRect(dc, &client, face);
    if (s.background != COLORREF(CLR_DEFAULT))
        DeleteObject(face);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (s.simple) {
        drawPart(dc, s.simplePart, simpleRect(hwnd));
    } else {
        for (std::size_t i = 0; i < s.parts.size(); ++i)
            drawPart(dc, s.parts[i], partRect(hwnd, s, i));
    }
    SelectObject(dc, oldFont);
    if (hasGrip(hwnd))
        drawGrip(dc, gripRect(hwnd));
}

LRESULT CALLBACK statusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            status(hwnd)->parts[0].text = cs->lpszName;
        return 0;
    }
    case SB_SETTEXTA:
        return setText(hwnd, *status(hwnd), wParam, lParam);
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        auto s = status(hwnd);
        const Part* part = partAt(*s, wParam);
        char* out = msg == SB_GETTEXTA ? reinterpret_cast<char*>(lParam) : nullptr;
        if (!part) {
            if (out)
                *out = '\0';
            return 0;
        }
        // The documented buffer has no size: it must hold the whole text and its terminator.
        if (out && !(part->type & SBT_OWNERDRAW))
            std::memcpy(out, part->text.c_str(), part->text.size() + 1);
        return textAnswer(*part);
    }
    case SB_SETPARTS: {
        auto* edges = reinterpret_cast<const int*>(lParam);
        if (wParam == 0 || wParam > kMaxParts || !edges)
            return FALSE;
        auto s = status(hwnd);
        s->parts.resize(wParam);
        for (std::size_t i = 0; i < wParam; ++i)
            s->parts[i].right = edges[i];
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto s = status(hwnd);
        if (auto* edges = reinterpret_cast<int*>(lParam))
            for (std::size_t i = 0; i < std::min<std::size_t>(wParam, s->parts.size()); ++i)
                edges[i] = s->parts[i].right;
        return LRESULT(s->parts.size());
    }
    case SB_GETBORDERS: {
        auto* borders = reinterpret_cast<int*>(lParam);
        if (!borders)
            return FALSE;
        borders[0] = kHorizontalBorder;
        borders[1] = kVerticalBorder;
        borders[2] = kGap;
        return TRUE;
    }
    case SB_GETRECT: {
        auto s = status(hwnd);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || wParam >= s->parts.size())
            return FALSE;
        *out = partRect(hwnd, *s, wParam);
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        status(hwnd)->minHeight = std::max(0, int(wParam));
        return 0;
    case SB_SIMPLE: {
        auto s = status(hwnd);
        if (s->simple != (wParam != 0)) {
            s->simple = wParam != 0;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case SB_ISSIMPLE:
        return status(hwnd)->simple ? TRUE : FALSE;
    case SB_SETBKCOLOR: {
        auto s = status(hwnd);
        COLORREF previous = std::exchange(s->background, COLORREF(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(previous);
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        setText(hwnd, *status(hwnd), 0, lParam);
        return r;
    }
    case WM_SETFONT:
        status(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(status(hwnd)->font);
    case WM_SIZE: {
        auto s = status(hwnd);
        place(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paint(hwnd, dc); });
    case WM_NCDESTROY:
        forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void registerStatusBarClass() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &statusProc;
        wc.lpszClassName = STATUSCLASSNAMEA;
        RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
}

} // namespace afx::platform

HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID) {
    afx::platform::registerStatusBarClass();
    // The bar places and sizes itself once it exists.
    return CreateWindowExA(0, STATUSCLASSNAMEA, lpszText, DWORD(style), 0, 0, 0, 0, hwndParent,
                           reinterpret_cast<HMENU>(UINT_PTR(wID)), nullptr, nullptr);
}
