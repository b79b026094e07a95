// The static and button controls, drawn with the drawing layer so they look the same on every
// backend.
#include "platform/user/Controls.h"

#include "platform/compat/afxkit/ResourceConstants.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Accelerator.h"
#include "platform/user/ComboBox.h"
#include "platform/user/ControlState.h"
#include "platform/user/Dialog.h"
#include "platform/user/DrawIcon.h"
#include "platform/user/ListBox.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Progress.h"
#include "platform/user/ResourceBitmap.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/Static.h"
#include "platform/user/StatusBar.h"
#include "platform/user/Window.h"

#include <memory>
#include <string>

namespace afx::platform {
namespace {

// One record serves both window classes: statics use the icon and bitmap fields, buttons use
// check, pushed and captured, and both use font. It starts with these defaults the first time a
// handler asks for it and goes at WM_NCDESTROY. The font and the icon are only borrowed and are
// not deleted here; ownsBitmap marks the one picture this code must delete.
struct ControlState {
    HFONT font = nullptr;
    HICON icon = nullptr;     // an SS_ICON static's picture
    HBITMAP bitmap = nullptr; // an SS_BITMAP static's picture
    bool ownsBitmap = false;  // loaded by the static from its text, and so deleted with it
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // held down by the mouse or the space bar
    bool captured = false; // the mouse holds it
};

// Never null, since a missing record is made on the spot. For that reason WM_NCDESTROY calls
// forget after its last use of the state: a later call would put an entry back for a dead window.
std::shared_ptr<ControlState> control(HWND hwnd) {
    return controlStates<ControlState>().of(hwnd);
}

void forget(HWND hwnd) {
    controlStates<ControlState>().forget(hwnd);
}

std::string windowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    // One byte more than the text, for the zero GetWindowTextA writes; the resize to the copied
    // length drops it again. "OK" gives n = 2, a buffer of 3 and a result of 2.
    std::string text(std::size_t(n) + 1, '\0');
    text.resize(std::size_t(GetWindowTextA(hwnd, text.data(), n + 1)));
    return text;
}

// Sends WM_COMMAND with the control's id in the low word, the code in the high word and its handle
// in lParam. The parent's handler runs to its end before this returns, so a caller should have its
// own state settled first. A control without a parent sends nothing.
void notifyParent(HWND hwnd, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

// The brush the parent chooses with WM_CTLCOLOR* (it sets the DC's colours too), or the face.
HBRUSH controlBrush(HWND hwnd, HDC dc, UINT message) {
    // The default colours go in before the parent is asked, so that whatever its handler sets on
    // the DC wins. A disabled control starts with grey text.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, WPARAM(dc), LPARAM(hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// --- static ----------------------------------------------------------------------------------

LONG staticType(HWND hwnd) {
    // The type is a number within the mask, not a set of flags, so callers compare it with == and
    // do not test it with &.
    return GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK;
}

// A picture's resource name as a static's text gives it: "#123" for a number.
LPCSTR resourceName(const std::string& text) {
    // One to five digits count as a number, which also keeps stoi in range: "#123" gives 123,
    // while "#", "#12a" and "#123456" are taken as names.
    if (text.size() > 1 && text[0] == '#' &&
        text.find_first_not_of("0123456789", 1) == std::string::npos && text.size() < 7)
        return MAKEINTRESOURCE(std::stoi(text.substr(1)));
    // This points into the caller's string, which must outlive the use of the result.
    return text.c_str();
}

// An SS_ICON or SS_BITMAP static takes the size of its picture, unless it centres the picture
// in its own size or scales the picture to it.
void sizeToPicture(HWND hwnd) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL))
        return;
    auto state = control(hwnd);
    SIZE size{};
    BITMAP bm{};
    bool known = false;
    if ((style & SS_TYPEMASK) == SS_ICON)
        known = state->icon && iconSize(state->icon, size);
    else if ((style & SS_TYPEMASK) == SS_BITMAP && state->bitmap &&
             GetObjectA(state->bitmap, sizeof bm, &bm)) {
        size = SIZE{bm.bmWidth, bm.bmHeight};
        known = true;
    }
    // With no picture, or one whose size cannot be read, the window keeps the size it was created
    // with.
    if (!known)
        return;
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Deletes the bitmap only if the static loaded it; one handed over with STM_SETIMAGE is the
// caller's. The handle stays in the state, so callers must overwrite it or drop the record
// straight afterwards, as loadPicture and WM_NCDESTROY do.
void dropOwnedBitmap(ControlState& state) {
    if (state.ownsBitmap && state.bitmap)
        DeleteObject(state.bitmap);
    state.ownsBitmap = false;
}

// The picture named by the static's text, from the module that made it (an icon may also be
// one of the system's).
void loadPicture(HWND hwnd, const std::string& name) {
    auto state = control(hwnd);
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    LPCSTR resource = resourceName(name);
    LONG type = staticType(hwnd);
    if (type == SS_ICON) {
        // The module's own icon comes first, so it can take the place of a system icon of the same
        // name. Without a module only the system's are tried.
        HICON icon = instance ? LoadIconA(instance, resource) : nullptr;
        if (!icon)
            icon = LoadIconA(nullptr, resource);
        state->icon = icon;
    } else if (type == SS_BITMAP) {
        // The old bitmap has to go before the field is overwritten, or its handle would be lost.
        // If the load then fails, the static holds no bitmap and owns none.
        dropOwnedBitmap(*state);
        state->bitmap = instance ? LoadBitmapA(instance, resource) : nullptr;
        state->ownsBitmap = state->bitmap != nullptr;
    } else {
        return;
    }
    sizeToPicture(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void paintPicture(HWND hwnd, HDC dc, const RECT& r) {
    auto state = control(hwnd);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // The client size is only the starting value: an icon with SS_REALSIZECONTROL is stretched to
    // it, while other icons and bitmaps replace it with their own size.
    SIZE size{r.right - r.left, r.bottom - r.top};
    BITMAP bm{};
    if ((style & SS_TYPEMASK) == SS_ICON) {
        if (!state->icon)
            return;
        if (!(style & SS_REALSIZECONTROL))
            iconSize(state->icon, size);
    } else {
        if (!state->bitmap || !GetObjectA(state->bitmap, sizeof bm, &bm))
            return;
        size = SIZE{bm.bmWidth, bm.bmHeight};
    }
    int x = 0, y = 0;
    if (style & SS_CENTERIMAGE) {
        // A 32-pixel icon in a client area 100 wide lands at x = 34. A picture larger than the
        // area gets a negative offset, so it is cut on both sides: 32 in 20 gives -6.
        x = int(r.right - r.left - size.cx) / 2;
        y = int(r.bottom - r.top - size.cy) / 2;
    }
    if ((style & SS_TYPEMASK) == SS_ICON) {
        DrawIconEx(dc, x, y, state->icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, state->bitmap);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The DC's first bitmap goes back in before the DC is deleted, so the static's bitmap is no
    // longer selected anywhere and can be drawn or deleted later.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// The etched lines and frames, and the sunken edge any static may have.
void paintEdges(HWND hwnd, HDC dc, const RECT& r) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG type = style & SS_TYPEMASK;
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    // Right and bottom are exclusive, as in FillRect, so a line one pixel thick runs from top to
    // top + 1.
    auto fill = [&](LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
        RECT line{left, top, right, bottom};
        FillRect(dc, &line, brush);
    };
    // Two frames one pixel apart make the groove: in a 10 by 10 area the light one covers pixels 1
    // to 9 and the shadow 0 to 8. The shadow is drawn second so that it stays unbroken where they
    // cross.
    if (type == SS_ETCHEDFRAME) {
        RECT inner{r.left + 1, r.top + 1, r.right, r.bottom};
        FrameRect(dc, &inner, light);
        RECT outer{r.left, r.top, r.right - 1, r.bottom - 1};
        FrameRect(dc, &outer, shadow);
    } else if (type == SS_ETCHEDHORZ) {
        fill(r.left, r.top, r.right, r.top + 1, shadow);
        fill(r.left, r.top + 1, r.right, r.top + 2, light);
    } else if (type == SS_ETCHEDVERT) {
        fill(r.left, r.top, r.left + 1, r.bottom, shadow);
        fill(r.left + 1, r.top, r.left + 2, r.bottom, light);
    }
    // SS_SUNKEN lies outside the type mask and so adds to any type. The light lines come last and
    // take the top right and bottom left corners.
    if (style & SS_SUNKEN) {
        fill(r.left, r.top, r.right, r.top + 1, shadow);
        fill(r.left, r.top, r.left + 1, r.bottom, shadow);
        fill(r.left, r.bottom - 1, r.right, r.bottom, light);
        fill(r.right - 1, r.top, r.right, r.bottom, light);
    }
}

// A static's whole client area: its background, then its text, frame, rectangle or picture,
// then its edges.
void paintStatic(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    // controlBrush also sets the DC's text colours, so it has to run before the text is drawn,
    // even for a static that would not need the background.
    FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORSTATIC));
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG type = style & SS_TYPEMASK;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
        type == SS_LEFTNOWORDWRAP) {
        HGDIOBJ old = nullptr;
        if (HFONT font = control(hwnd)->font)
            old = SelectObject(dc, font);
        // The background is already filled with the parent's brush; opaque text would paint the
        // DC's background colour over it.
        SetBkMode(dc, TRANSPARENT);
        UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
            format |= DT_SINGLELINE;
        else
            format |= DT_WORDBREAK;
        // Without SS_NOPREFIX an & in the text is not shown but underlines the character after it.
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
    } else if (type == SS_ICON || type == SS_BITMAP) {
        paintPicture(hwnd, dc, r);
    }
    // The edges go on last, over the text or picture. A type with no branch above still gets its
    // background and these edges.
    paintEdges(hwnd, dc, r);
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // The text given at creation names the picture, and no WM_SETTEXT is handled for it here,
        // so it is loaded now.
        if (LONG type = staticType(hwnd); type == SS_ICON || type == SS_BITMAP)
            loadPicture(hwnd, windowText(hwnd));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETICON:
    case STM_GETICON:
    case STM_SETIMAGE:
    case STM_GETIMAGE: {
        auto state = control(hwnd);
        // The older icon messages imply the kind of picture; the image messages give it in wParam.
        // A kind other than icon or bitmap is answered with 0 and changes nothing.
        bool icon = msg == STM_SETICON || msg == STM_GETICON ||
                    ((msg == STM_SETIMAGE || msg == STM_GETIMAGE) && wParam == IMAGE_ICON);
        if (!icon && wParam != IMAGE_BITMAP)
            return 0;
        if (msg == STM_GETICON || msg == STM_GETIMAGE)
            return icon ? LRESULT(state->icon) : LRESULT(state->bitmap);
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam because wParam is taken
        // by the kind.
        auto given = HANDLE(msg == STM_SETICON ? wParam : WPARAM(lParam));
        LRESULT previous;
        if (icon) {
            previous = LRESULT(state->icon);
            state->icon = reinterpret_cast<HICON>(given);
        } else {
            // The bitmap it had goes back to the caller, who now owns it.
            previous = LRESULT(state->bitmap);
            state->ownsBitmap = false;
            state->bitmap = reinterpret_cast<HBITMAP>(given);
        }
        sizeToPicture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Only an SS_NOTIFY static is hit by the mouse (see WM_NCHITTEST).
        notifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
        return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT lets the mouse through to the window beneath, so a plain label does not
        // block what it covers.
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
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        // The name is read from the message itself. A null text keeps the picture the static has.
        if (LONG type = staticType(hwnd); (type == SS_ICON || type == SS_BITMAP) && lParam)
            loadPicture(hwnd, reinterpret_cast<const char*>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        if (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)
            notifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        // The text colour depends on whether the window is enabled, so the change has to be
        // painted.
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paintStatic(hwnd, dc); });
    case WM_NCDESTROY:
        // The bitmap must be deleted while the record still holds its handle; forget would lose
        // it.
        dropOwnedBitmap(*control(hwnd));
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

// The types that keep a check mark. For the rest BM_GETCHECK answers unchecked and BM_SETCHECK
// does nothing.
bool isCheckable(LONG type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Stores and repaints only on a change. It neither checks the value against the button's type nor
// tells the parent; BM_SETCHECK limits the value before calling, and clicked sends the
// notification.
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
    // The group is walked as a ring until it comes back to this button: in a group A, B, C with B
    // clicked, C and then A are visited.
    for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd;
         c = GetNextDlgGroupItem(parent, c, FALSE)) {
        // The dialog code is asked first because the style bits mean something else in other
        // window classes. Radio buttons that are not automatic are left for their parent to
        // manage.
        if ((SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
            (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Applies a click from the mouse, the space bar or BM_CLICK. Automatic types change their mark
// first, so the parent's BN_CLICKED handler already reads the new state; other types leave the
// change to the parent. The notification comes last because the handler may do anything, even
// destroy the button.
void clicked(HWND hwnd) {
    LONG type = buttonType(hwnd);
    auto state = control(hwnd);
    if (type == BS_AUTOCHECKBOX)
        setCheck(hwnd, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTO3STATE)
        setCheck(hwnd, (state->check + 1) % 3);
    else if (type == BS_AUTORADIOBUTTON) {
        setCheck(hwnd, BST_CHECKED);
        // Only a click clears the group; BM_SETCHECK sets one button and leaves the others as they
        // are.
        uncheckGroup(hwnd);
    }
    notifyParent(hwnd, BN_CLICKED);
}

// Mouse moves and key repeats call this again and again, so it repaints only when the look
// changes.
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
    // Check boxes, radio buttons and group boxes ask the parent for a static's colours, so they
    // blend with the labels around them; only push buttons ask with WM_CTLCOLORBTN.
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
        // A second frame one pixel further in gives the default button its thicker border.
        if (type == BS_DEFPUSHBUTTON) {
            RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FrameRect(dc, &inner, frame);
        }
        DrawTextA(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (type == BS_GROUPBOX) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The frame starts half a text line down so that its top edge runs through the middle of
        // the caption: at a text height of 16 it starts at 8. The metrics are right only because
        // the button's font is already selected.
        RECT box{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
        FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        if (!text.empty()) {
            // The strip behind the caption hides the frame line with two pixels to spare on each
            // side: a text 40 wide clears 6 to 50 and is drawn from 8 to 48. An empty caption
            // leaves the line whole.
            RECT label{r.left + 6, r.top, r.left + 10 + size.cx, r.top + tm.tmHeight};
            FillRect(dc, &label, face);
            label.left += 2;
            DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_LEFT | DT_SINGLELINE);
        }
    } else {
        // A check box or radio button: the 13-pixel mark, centred vertically, then the text.
        const int mark = 13;
        // In a button 21 high the mark starts at 4 and ends at 17.
        int top = r.top + (r.bottom - r.top - mark) / 2;
        RECT box{r.left, top, r.left + mark, top + mark};
        bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        // While the button is held the mark is filled with the face colour, which is how a press
        // shows here. The brush and pen returned by these first selections are the ones to
        // restore, whatever is selected in between.
        HGDIOBJ oldBrush =
            SelectObject(dc, GetSysColorBrush(state->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        if (radio)
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
        else
            Rectangle(dc, box.left, box.top, box.right, box.bottom);
        if (state->check != BST_UNCHECKED) {
            // Three pixels in from each side leaves a 7 by 7 centre, drawn grey when the state is
            // indeterminate.
            RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            HBRUSH ink = GetSysColorBrush(state->check == BST_INDETERMINATE ? COLOR_BTNSHADOW
                                                                            : COLOR_WINDOWTEXT);
            if (radio) {
                SelectObject(dc, ink);
                SelectObject(dc, GetStockObject(NULL_PEN));
                // Without a pen the shape loses its last pixel at the right and bottom; the added
                // 1 makes up for that.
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
    // A group box takes no focus mark. WM_SETFOCUS and WM_KILLFOCUS repaint the button, which
    // makes this frame come and go.
    if (GetFocus() == hwnd && type != BS_GROUPBOX) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        FrameRect(dc, &focus, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Radio, user and owner-drawn buttons tell their parent of a double click; the others only
// with BS_NOTIFY.
bool notifiesDoubleClicks(HWND hwnd) {
    LONG type = buttonType(hwnd);
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_USERBUTTON ||
           type == BS_OWNERDRAW || (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: {
        LONG type = buttonType(hwnd);
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        // uncheckGroup relies on this answer to find the radio buttons of a group.
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
        // A group box surrounds other controls, so the mouse must pass through it to reach them.
        return buttonType(hwnd) == BS_GROUPBOX ? HTTRANSPARENT
                                               : DefWindowProcA(hwnd, msg, wParam, lParam);
    case BM_GETCHECK:
        return isCheckable(buttonType(hwnd)) ? control(hwnd)->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        LONG type = buttonType(hwnd);
        if (!isCheckable(type))
            return 0;
        UINT check = UINT(wParam);
        // A button with two states cannot be indeterminate, so 2 becomes checked, as does any
        // value above 2 on the next line.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        setCheck(hwnd, check > BST_INDETERMINATE ? BST_CHECKED : check);
        return 0;
    }
    case BM_GETSTATE: {
        auto state = control(hwnd);
        // The check value fills the two lowest bits and the flags sit above it: checked, held down
        // and focused is 1 + 4 + 8 = 13.
        return LRESULT(state->check | (state->pushed ? BST_PUSHED : 0) |
                       (GetFocus() == hwnd ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        setPushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        // Only the type bits are replaced, so a push button can become the default one without
        // losing its other styles.
        SetWindowLongA(hwnd, GWL_STYLE,
                       LONG((style & ~BS_TYPEMASK) | (LONG(wParam) & BS_TYPEMASK)));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        // A disabled button ignores BM_CLICK. An enabled one acts at once, without showing a
        // press.
        if (IsWindowEnabled(hwnd))
            clicked(hwnd);
        return 0;
    // A double click's second press counts as a press too, so two quick clicks give two
    // BN_CLICKED. The capture brings the release here even when the mouse has left the button.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        control(hwnd)->captured = true;
        setPushed(hwnd, true);
        if (msg == WM_LBUTTONDBLCLK && notifiesDoubleClicks(hwnd))
            notifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
    case WM_MOUSEMOVE:
        if (control(hwnd)->captured) {
            RECT r;
            GetClientRect(hwnd, &r);
            // The casts to short keep the sign: with the mouse captured, a point left of the
            // button arrives as 0xFFFB and must read as -5, not 65531.
            POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
            setPushed(hwnd, p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
        }
        return 0;
    case WM_LBUTTONUP: {
        auto state = control(hwnd);
        // A release without the capture belongs to a press that began elsewhere or was cancelled,
        // and does not click.
        if (!state->captured)
            return 0;
        state->captured = false;
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        // Releasing outside the button cancels the click. This is worked out before
        // ReleaseCapture, and clicked is called only once the press is fully undone.
        bool was = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        setPushed(hwnd, false);
        ReleaseCapture();
        if (was)
            clicked(hwnd);
        return 0;
    }
    // Another window taking the capture ends the press without a click. The ReleaseCapture in
    // WM_LBUTTONUP may also lead here, where nothing is left to undo.
    case WM_CAPTURECHANGED:
        control(hwnd)->captured = false;
        setPushed(hwnd, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            setPushed(hwnd, true);
        return 0;
    case WM_KEYUP:
        // The pushed test ties the release to a press seen here: space pressed in another window,
        // or a press ended by losing the focus, does not click.
        if (wParam == VK_SPACE && control(hwnd)->pushed) {
            setPushed(hwnd, false);
            clicked(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // This drops a press of the space bar whose release will go to the window that has the
        // focus next.
        if (msg == WM_KILLFOCUS)
            setPushed(hwnd, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            notifyParent(hwnd, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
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
        // The default handling runs first, so the repaint finds the new text or enabled state.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return paintWhole(hwnd, [&](HDC dc) { paintButton(hwnd, dc); });
    case WM_NCDESTROY:
        forget(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// Registers the classes once, however often and from whichever thread it is called: the static's
// initialiser runs a single time and later calls do nothing.
void registerControlClasses() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        // Without CS_DBLCLKS the window procedures would never get WM_LBUTTONDBLCLK. The same
        // structure is used again for Button, so both classes share these styles.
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
