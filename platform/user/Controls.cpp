// The static and button controls, drawn with the drawing layer so they look the same on every
// backend.
#include "platform/user/Controls.h"

#include "platform/compat/afxkit/ResourceConstants.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Accelerator.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Dialog.h"
#include "platform/user/ListBox.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/Progress.h"
#include "platform/user/StatusBar.h"
#include "platform/user/Window.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace afx::platform {
namespace {

struct ControlState {
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // held down by the mouse or the space bar
    bool captured = false; // the mouse holds it
};

std::mutex& controlLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<HWND, std::shared_ptr<ControlState>>& controls() {
    static auto* c = new std::map<HWND, std::shared_ptr<ControlState>>;
    return *c;
}

std::shared_ptr<ControlState> control(HWND hwnd) {
    std::lock_guard lock(controlLock());
    auto& slot = controls()[hwnd];
    if (!slot)
        slot = std::make_shared<ControlState>();
    return slot;
}

void forget(HWND hwnd) {
    std::lock_guard lock(controlLock());
    controls().erase(hwnd);
}

std::string windowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string text(std::size_t(n) + 1, '\0');
    text.resize(std::size_t(GetWindowTextA(hwnd, text.data(), n + 1)));
    return text;
}

void notifyParent(HWND hwnd, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

// The brush the parent chooses with WM_CTLCOLOR* (it sets the DC's colours too), or the face.
HBRUSH controlBrush(HWND hwnd, HDC dc, UINT message) {
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, WPARAM(dc), LPARAM(hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// --- static ----------------------------------------------------------------------------------

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        return (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)
                   ? DefWindowProcA(hwnd, msg, wParam, lParam)
                   : HTTRANSPARENT;
    case WM_SETFONT:
        control(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(control(hwnd)->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORSTATIC));
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        LONG type = style & 0x1F;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
            type == SS_LEFTNOWORDWRAP) {
            HGDIOBJ old = nullptr;
            if (HFONT font = control(hwnd)->font)
                old = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
                format |= DT_SINGLELINE;
            else
                format |= DT_WORDBREAK;
            if (style & SS_NOPREFIX)
                format |= DT_NOPREFIX;
            std::string text = windowText(hwnd);
            DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
            if (old)
                SelectObject(dc, old);
        } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME) {
            int colour = type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                         : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                : COLOR_WINDOW;
            FrameRect(dc, &r, GetSysColorBrush(colour));
        } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
            int colour = type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                         : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                               : COLOR_WINDOW;
            FillRect(dc, &r, GetSysColorBrush(colour));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// --- button ----------------------------------------------------------------------------------

LONG buttonType(HWND hwnd) {
    return LONG(GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK);
}

bool isCheckable(LONG type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

void setCheck(HWND hwnd, UINT check) {
    auto state = control(hwnd);
    if (state->check != check) {
        state->check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// An automatic radio button clears the others of its group when it is checked.
void uncheckGroup(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd;
         c = GetNextDlgGroupItem(parent, c, FALSE)) {
        if ((SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
            (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void clicked(HWND hwnd) {
    LONG type = buttonType(hwnd);
    auto state = control(hwnd);
    if (type == BS_AUTOCHECKBOX)
        setCheck(hwnd, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTO3STATE)
        setCheck(hwnd, (state->check + 1) % 3);
    else if (type == BS_AUTORADIOBUTTON) {
        setCheck(hwnd, BST_CHECKED);
        uncheckGroup(hwnd);
    }
    notifyParent(hwnd, BN_CLICKED);
}

void setPushed(HWND hwnd, bool pushed) {
    auto state = control(hwnd);
    if (state->pushed != pushed) {
        state->pushed = pushed;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void paintButton(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    LONG type = buttonType(hwnd);
    auto state = control(hwnd);
    bool pushLike = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    HBRUSH face = controlBrush(hwnd, dc, pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    FillRect(dc, &r, face);
    HGDIOBJ oldFont = nullptr;
    if (state->font)
        oldFont = SelectObject(dc, state->font);
    SetBkMode(dc, TRANSPARENT);
    std::string text = windowText(hwnd);
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    if (pushLike) {
        if (state->pushed)
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        FrameRect(dc, &r, frame);
        if (type == BS_DEFPUSHBUTTON) {
            RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FrameRect(dc, &inner, frame);
        }
        DrawTextA(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (type == BS_GROUPBOX) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        RECT box{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
        FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        if (!text.empty()) {
            RECT label{r.left + 6, r.top, r.left + 10 + size.cx, r.top + tm.tmHeight};
            FillRect(dc, &label, face);
            label.left += 2;
            DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_LEFT | DT_SINGLELINE);
        }
    } else {
        // A check box or radio button: the 13-pixel mark, centred vertically, then the text.
        const int mark = 13;
        int top = r.top + (r.bottom - r.top - mark) / 2;
        RECT box{r.left, top, r.left + mark, top + mark};
        bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        HGDIOBJ oldBrush =
            SelectObject(dc, GetSysColorBrush(state->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        if (radio)
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
        else
            Rectangle(dc, box.left, box.top, box.right, box.bottom);
        if (state->check != BST_UNCHECKED) {
            RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            HBRUSH ink = GetSysColorBrush(state->check == BST_INDETERMINATE ? COLOR_BTNSHADOW
                                                                            : COLOR_WINDOWTEXT);
            if (radio) {
                SelectObject(dc, ink);
                SelectObject(dc, GetStockObject(NULL_PEN));
                Ellipse(dc, inner.left, inner.top, inner.right + 1, inner.bottom + 1);
            } else {
                FillRect(dc, &inner, ink);
            }
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        RECT label{r.left + mark + 4, r.top, r.right, r.bottom};
        DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (GetFocus() == hwnd && type != BS_GROUPBOX) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        FrameRect(dc, &focus, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: {
        LONG type = buttonType(hwnd);
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
        return buttonType(hwnd) == BS_GROUPBOX ? HTTRANSPARENT
                                               : DefWindowProcA(hwnd, msg, wParam, lParam);
    case BM_GETCHECK:
        return isCheckable(buttonType(hwnd)) ? control(hwnd)->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        LONG type = buttonType(hwnd);
        if (!isCheckable(type))
            return 0;
        UINT check = UINT(wParam);
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        setCheck(hwnd, check > BST_INDETERMINATE ? BST_CHECKED : check);
        return 0;
    }
    case BM_GETSTATE: {
        auto state = control(hwnd);
        return LRESULT(state->check | (state->pushed ? BST_PUSHED : 0) |
                       (GetFocus() == hwnd ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        setPushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        SetWindowLongA(hwnd, GWL_STYLE,
                       LONG((style & ~BS_TYPEMASK) | (LONG(wParam) & BS_TYPEMASK)));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            clicked(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        control(hwnd)->captured = true;
        setPushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (control(hwnd)->captured) {
            RECT r;
            GetClientRect(hwnd, &r);
            POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
            setPushed(hwnd, p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
        }
        return 0;
    case WM_LBUTTONUP: {
        auto state = control(hwnd);
        if (!state->captured)
            return 0;
        state->captured = false;
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        bool was = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        setPushed(hwnd, false);
        ReleaseCapture();
        if (was)
            clicked(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        control(hwnd)->captured = false;
        setPushed(hwnd, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            setPushed(hwnd, true);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && control(hwnd)->pushed) {
            setPushed(hwnd, false);
            clicked(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (msg == WM_KILLFOCUS)
            setPushed(hwnd, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        control(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(control(hwnd)->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paintButton(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void registerControlClasses() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_PARENTDC;
        wc.lpfnWndProc = &staticProc;
        wc.lpszClassName = "Static";
        RegisterClassA(&wc);
        wc.lpfnWndProc = &buttonProc;
        wc.lpszClassName = "Button";
        RegisterClassA(&wc);
        registerEditClass();
        registerScrollBarClass();
        registerListBoxClass();
        registerComboBoxClass();
        registerProgressClass();
        registerStatusBarClass();
        return true;
    }();
    (void)registered;
}

namespace {
// The system's control classes exist before any dialog is made, as a program that creates an
// edit or a scroll bar with CreateWindowExA expects.
[[maybe_unused]] const bool controlClassesAtLoad = (registerControlClasses(), true);
} // namespace

} // namespace afx::platform
