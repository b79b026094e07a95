// The dialog manager: dialogs made from templates, their procedure, their keyboard and the
// modal loop.
#include "platform/user/Dialog.h"

#include "platform/base/Errors.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Accelerator.h"
#include "platform/user/Keyboard.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace afx::platform {
namespace {

// What the manager keeps for one dialog, from creation to WM_NCDESTROY. It is held by shared_ptr
// because code that is running may need it after the window has gone: DialogBoxParamA reads ended
// and result once its loop is over, when the map entry may already be erased.
struct DialogState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr; // made for the template, released with the dialog
    bool ownsFont = false;
    // Average character width in the low word and character height in the high word, both in
    // pixels.
    LONG baseUnits = 0;
    int defId = 0;
    bool modal = false;
    // Set by EndDialog. The modal loop tests it before each message, and result counts only when
    // it is set.
    bool ended = false;
    INT_PTR result = 0;
    LRESULT msgResult = 0;
    HWND savedFocus = nullptr; // the control that had the focus when the dialog was deactivated
};

std::mutex& dialogLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<HWND, std::shared_ptr<DialogState>>& dialogs() {
    static auto* d = new std::map<HWND, std::shared_ptr<DialogState>>;
    return *d;
}

// Returns a shared copy, so the lock is free again before the caller sends messages, which can
// re-enter this code. Null means that the window is not a dialog.
std::shared_ptr<DialogState> stateOf(HWND hwnd) {
    std::lock_guard lock(dialogLock());
    auto it = dialogs().find(hwnd);
    return it == dialogs().end() ? nullptr : it->second;
}

// Scales and rounds to the nearest whole number, halves away from zero. muldiv(7, 6, 4) is (42 +
// 2) / 4 = 11, and muldiv(-7, 6, 4) is -11. The product is formed in 64 bits so it cannot
// overflow. The denominator must be positive.
int muldiv(int value, int numerator, int denominator) {
    long long p = static_cast<long long>(value) * numerator;
    return int((p >= 0 ? p + denominator / 2 : p - denominator / 2) / denominator);
}

// The state a dialog's creation hands its procedure before CreateWindowExA returns.
thread_local std::shared_ptr<DialogState> creating;

LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

// Asks a control which keys it wants. With msg the control can decide for that one key; without it
// the answer describes the control's kind. A null window gives 0, which claims nothing.
UINT dlgCode(HWND hwnd, const MSG* msg = nullptr) {
    return hwnd ? UINT(SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, LPARAM(msg))) : 0;
}

LONG style(HWND hwnd) {
    return GetWindowLongA(hwnd, GWL_STYLE);
}

bool isPushButton(HWND hwnd) {
    return (dlgCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The default button's look follows the focus: a focused push button shows as the default,
// and the dialog's default button does again once the focus leaves push buttons.
void moveDefaultButton(HWND dlg, HWND focus) {
    auto state = stateOf(dlg);
    HWND def = state && state->defId ? GetDlgItem(dlg, state->defId) : nullptr;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        UINT code = dlgCode(c);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        bool shouldBeDefault = isPushButton(focus) ? c == focus : c == def;
        bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        // Only buttons whose look has to change get the message, since it also asks for a redraw.
        if (shouldBeDefault != isDefault)
            SendMessageA(c, BM_SETSTYLE, shouldBeDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// The dialog's focused control, kept for the next activation: the activation that takes the
// focus away moves it before the dialog hears WM_ACTIVATE, so it is noted as it changes and
// whenever the dialog's loop looks at a message.
void rememberFocus(HWND dlg) {
    // When the focus is outside the dialog the earlier note is kept, so a deactivated dialog does
    // not forget its control.
    HWND focus = GetFocus();
    if (focus && IsChild(dlg, focus))
        if (auto state = stateOf(dlg))
            state->savedFocus = focus;
}

// The one path by which the manager moves the focus to a control, so that the saved focus, the
// default button's look and the text selection stay in step. A null control leaves everything as
// it is, so callers can pass a failed search straight in.
void focusControl(HWND dlg, HWND ctl) {
    if (!ctl)
        return;
    SetFocus(ctl);
    rememberFocus(dlg);
    moveDefaultButton(dlg, ctl);
    // The range 0 to -1 selects the whole text, so typing replaces it.
    if (dlgCode(ctl) & DLGC_HASSETSEL)
        SendMessageA(ctl, EM_SETSEL, 0, -1);
}

// By the control's own style: the dialog itself may still be hidden (during WM_INITDIALOG).
bool takesFocus(HWND c) {
    return (style(c) & WS_VISIBLE) && IsWindowEnabled(c);
}

// The character after '&' in a control's text, lower-cased; 0 when it has none.
int mnemonic(HWND c) {
    char text[256];
    int n = GetWindowTextA(c, text, sizeof text);
    // The bound i + 1 < n leaves out an '&' that ends the text, as no character follows it.
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != '&')
            continue;
        // A doubled '&' is a literal ampersand, so both characters are skipped: "Save && &Exit"
        // gives 'e'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

// A mnemonic's control: a button is clicked, and a label hands the focus to the next control
// that takes it (the edit the label names).
bool handleMnemonic(HWND dlg, int ch) {
    // Both sides are compared in lower case. The callers pass codes above the space character, so
    // the 0 that mnemonic returns for a control without one cannot match.
    ch = std::tolower(ch);
    HWND focus = GetFocus();
    HWND start = focus && IsChild(dlg, focus) ? focus : nullptr;
    // Search from after the focus, so that repeated presses go round equal mnemonics.
    std::vector<HWND> order;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(c);
    // Stays 0 when no direct child has the focus, and the search then begins at the top of the
    // order.
    std::size_t first = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == start)
            first = i + 1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Wraps round so that the focused control is tried last. With five controls and the focus
        // on index 2, first is 3 and the order is 3, 4, 0, 1, 2.
        HWND c = order[(first + k) % order.size()];
        if (!takesFocus(c) || mnemonic(c) != ch)
            continue;
        UINT code = dlgCode(c);
        if (code & DLGC_STATIC) {
            if ((style(c) & SS_NOPREFIX) != 0)
                continue;
            // The label's own mnemonic counts as used even when no later control can take the
            // focus, hence the true after this loop.
            for (HWND n = GetWindow(c, GW_HWNDNEXT); n; n = GetWindow(n, GW_HWNDNEXT))
                if (takesFocus(n) && !(dlgCode(n) & DLGC_STATIC)) {
                    focusControl(dlg, n);
                    return true;
                }
            return true;
        }
        if (code & DLGC_BUTTON) {
            // A group box reports itself as a button but cannot be pressed, so the search goes on
            // past it.
            if ((style(c) & 0x0F) == BS_GROUPBOX)
                continue;
            // The focus moves before the click, so the button is already the focused control when
            // the dialog handles the command.
            focusControl(dlg, c);
            SendMessageA(c, BM_CLICK, 0, 0);
            return true;
        }
        focusControl(dlg, c);
        return true;
    }
    return false;
}

// A disabled control swallows the key. A control that does not exist still sends WM_COMMAND, with
// a null handle, so Enter and Escape reach the procedure of a dialog that has no such button.
void clickDefault(HWND dlg, int id) {
    HWND ctl = GetDlgItem(dlg, id);
    if (ctl && !IsWindowEnabled(ctl))
        return;
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(ctl));
}

} // namespace

// Measures a font for dialog units, a null font standing for the system font. Returns 0 when there
// is no device context or the measuring fails, which callers take as failure.
LONG fontBaseUnits(HFONT font) {
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    SIZE size{};
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    bool ok = GetTextMetricsA(dc, &tm) &&
              GetTextExtentPoint32A(dc, kAlphabet, int(sizeof kAlphabet - 1), &size);
    // The old font goes back before the context is released, so the measured font is not left
    // selected and can be deleted later.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (!ok)
        return 0;
    // The average width is rounded as the system rounds it: half of (twice the mean, plus one).
    int width = (size.cx / 26 + 1) / 2;
    // With an alphabet 327 pixels wide, 327 / 26 is 12 and (12 + 1) / 2 is 6, which goes into the
    // low word.
    return MAKELONG(WORD(width), WORD(tm.tmHeight));
}

void registerDialogClasses() {
    // Runs as the initializer of a static, so registration happens on the first call and later
    // dialogs pass straight through.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = &dialogWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = WC_DIALOG;
        RegisterClassA(&wc);
        registerControlClasses();
        return true;
    }();
    (void)registered;
}

} // namespace afx::platform

using namespace afx::platform;

LONG WINAPI GetDialogBaseUnits() {
    static const LONG units = fontBaseUnits(nullptr);
    return units;
}

// Converts dialog units to pixels in place. Horizontally 4 units are one average character width,
// vertically 8 units are one character height. With base units of 6 by 13, a left of 7 becomes 42
// / 4, rounded to 11, and a bottom of 14 becomes 182 / 8, rounded to 23.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    auto state = stateOf(hDlg);
    if (!state || !lpRect) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    int bx = LOWORD(state->baseUnits);
    int by = HIWORD(state->baseUnits);
    lpRect->left = muldiv(lpRect->left, bx, 4);
    lpRect->right = muldiv(lpRect->right, bx, 4);
    lpRect->top = muldiv(lpRect->top, by, 8);
    lpRect->bottom = muldiv(lpRect->bottom, by, 8);
    return TRUE;
}

namespace {

// Builds a dialog in a fixed order: font, base units, window, controls, then WM_INITDIALOG. Each
// step needs the one before, since sizes depend on the font and the procedure expects its controls
// to exist. Returns null if a step fails or the procedure destroys the dialog while it is being
// set up.
HWND createFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
    registerDialogClasses();
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    state->modal = modal;
    if (t.style & DS_SETFONT) {
        HDC dc = GetDC(nullptr);
        // A negative height asks for character height rather than cell height. At 96 dots per inch
        // 8 points give 768 / 72, rounded to 11, and so -11.
        int height = -muldiv(t.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        state->font = CreateFontA(height, 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, 0, 0,
                                  DEFAULT_CHARSET, 0, 0, 0, 0, t.face.c_str());
        state->ownsFont = state->font != nullptr;
    }
    // If the font could not be made, the dialog falls back to the system font's units.
    state->baseUnits = state->font ? fontBaseUnits(state->font) : GetDialogBaseUnits();
    if (!state->baseUnits) {
        if (state->ownsFont)
            DeleteObject(state->font);
        return nullptr;
    }
    auto px = [&](int v) { return muldiv(v, LOWORD(state->baseUnits), 4); };
    auto py = [&](int v) { return muldiv(v, HIWORD(state->baseUnits), 8); };

    // A pop-up's position is relative to its owner's client area unless DS_ABSALIGN; DS_CENTER
    // centres it on the screen.
    int x = px(t.x);
    int y = py(t.y);
    int cx = px(t.cx);
    int cy = py(t.cy);
    // Centring ignores the template's position. A child dialog gets no offset in the branch below,
    // because its coordinates are already relative to its parent.
    if (t.style & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    } else if (owner && !(t.style & DS_ABSALIGN) && !(t.style & WS_CHILD)) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        x += origin.x;
        y += origin.y;
    }
    DWORD exStyle = t.exStyle;
    if (t.style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // The window is made hidden, so it does not appear before its controls exist and WM_INITDIALOG
    // has run.
    DWORD dlgStyle = t.style & ~DWORD(WS_VISIBLE);
    const char* cls = t.className.empty() ? WC_DIALOG : t.className.c_str();

    // The first messages arrive inside CreateWindowExA, before its handle is returned. DefDlgProcA
    // takes the state from here and enters it in the map under the new handle.
    creating = state;
    HWND dlg = CreateWindowExA(exStyle, cls, t.caption.c_str(), dlgStyle, x, y, cx, cy, owner,
                               nullptr, instance, nullptr);
    creating.reset();
    if (!dlg) {
        if (state->ownsFont)
            DeleteObject(state->font);
        return nullptr;
    }
    if (!stateOf(dlg)) { // a class of the program's own whose procedure is not DefDlgProcA
        std::lock_guard lock(dialogLock());
        dialogs()[dlg] = state;
    }
    if (state->font)
        SendMessageA(dlg, WM_SETFONT, WPARAM(state->font), FALSE);

    for (const auto& item : t.items) {
        HWND ctl =
            CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                            item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy),
                            dlg, reinterpret_cast<HMENU>(INT_PTR(item.id)), instance, nullptr);
        // Destroying the dialog also destroys the controls made so far, and its WM_NCDESTROY
        // releases the state and the font.
        if (!ctl) {
            DestroyWindow(dlg);
            return nullptr;
        }
        // The template's order is the Z order, first control on top, and so the tab order.
        SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (state->font)
            SendMessageA(ctl, WM_SETFONT, WPARAM(state->font), FALSE);
        // The first default push button in the template sets the default id; later ones do not
        // replace it.
        if (!state->defId && (item.className == "Button") &&
            (item.style & 0x0F) == BS_DEFPUSHBUTTON)
            state->defId = item.id;
    }

    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // A nonzero answer leaves the focus to the manager, and zero means the procedure has placed
    // it. The tab stop is looked up again because the procedure may have hidden or disabled the
    // first one, and IsWindow is tested because it may have destroyed the dialog.
    if (SendMessageA(dlg, WM_INITDIALOG, WPARAM(first), param) && IsWindow(dlg)) {
        if (HWND focus = GetNextDlgTabItem(dlg, nullptr, FALSE))
            focusControl(dlg, focus);
    }
    if (!IsWindow(dlg))
        return nullptr;
    // A modal dialog is shown by DialogBoxParamA instead, once its owner is disabled.
    if ((t.style & WS_VISIBLE) && !modal)
        ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

// Tells two failures apart by the last error: no such dialog in the module, or a statement that
// does not yield a template.
bool loadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate& t) {
    ResourceStatement statement;
    if (!findResourceStatement(instance, name, RT_DIALOG, statement)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    if (!dialogTemplate(statement, t)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

} // namespace

// Makes a modeless dialog and returns at once. The program's own loop has to pass messages to
// IsDialogMessageA for the Tab, arrow, Enter and mnemonic handling to work.
HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    DialogTemplate t;
    if (!loadTemplate(hInstance, lpTemplateName, t))
        return nullptr;
    return createFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

// Runs a modal dialog and returns the value given to EndDialog. The result is -1 when the dialog
// cannot be made, or when the loop stops without EndDialog, as on a quit message or when the
// window is destroyed directly.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    DialogTemplate t;
    if (!loadTemplate(hInstance, lpTemplateName, t))
        return -1;
    if (hWndParent && !IsWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // The owner is the top-level window above the one named.
    HWND owner = hWndParent;
    while (owner && (style(owner) & WS_CHILD))
        owner = GetParent(owner);
    HWND dlg = createFromTemplate(hInstance, t, owner, lpDialogFunc, dwInitParam, true);
    if (!dlg)
        return -1;
    // This reference keeps the state alive after WM_NCDESTROY has erased the map's entry.
    auto state = stateOf(dlg);
    bool disabledOwner = false;
    // An owner that is already disabled, for instance by an outer modal dialog, is not enabled
    // again afterwards.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    // EndDialog may have been called during WM_INITDIALOG. The dialog is then never shown and the
    // loop below does not run.
    if (!state->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetActiveWindow(dlg);
    }
    MSG msg;
    while (!state->ended && IsWindow(dlg)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns 0 for a quit message and -1 for an error; both end the loop, and
        // only the quit is posted again.
        if (got <= 0) {
            if (got == 0) // the quit message belongs to the loop that called us
                PostQuitMessage(int(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The owner is enabled before the dialog is destroyed, so that it can take the activation
    // rather than some other window.
    if (disabledOwner)
        EnableWindow(owner, TRUE);
    INT_PTR result = state->ended ? state->result : -1;
    if (IsWindow(dlg)) {
        if (owner)
            SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}

// Records the result and hides the dialog but does not destroy it. DialogBoxParamA does that when
// its loop ends; a modeless dialog has to be destroyed by its own code.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    auto state = stateOf(hDlg);
    if (!state) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    state->ended = true;
    state->result = nResult;
    // A modal loop may be waiting in GetMessageA; the hidden dialog ends it.
    ShowWindow(hDlg, SW_HIDE);
    if (state->modal)
        PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

// The dialog's procedure sees each message first, and a nonzero answer ends the handling.
// Otherwise the switch below supplies the dialog behaviour, with DefWindowProcA for the rest.
// Windows without dialog state go straight to DefWindowProcA.
LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto state = stateOf(hDlg);
    // Only a creation message may claim the waiting state, so an earlier or unrelated message does
    // not tie it to a window.
    if (!state && (Msg == WM_NCCREATE || Msg == WM_CREATE) && creating) {
        std::lock_guard lock(dialogLock());
        state = dialogs()[hDlg] = creating;
    }
    if (!state)
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    if (state->proc) {
        // Cleared before each call, so a result left for an earlier message is not returned for
        // this one.
        state->msgResult = 0;
        INT_PTR handled = state->proc(hDlg, Msg, wParam, lParam);
        // The answer goes back as it is, zero included, because createFromTemplate uses it to
        // decide who sets the focus.
        if (Msg == WM_INITDIALOG)
            return handled;
        if (handled) {
            // The procedure leaves a result of its own in DWLP_MSGRESULT; these return theirs.
            switch (Msg) {
            case WM_GETDLGCODE:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORDLG:
                return handled;
            default:
                return state->msgResult;
            }
        }
    }
    switch (Msg) {
    case WM_INITDIALOG:
        return TRUE; // a dialog without a procedure lets the first control take the focus
    case WM_SETFONT:
        // A font made for the template stays. A font taken from the message is not owned, so
        // WM_NCDESTROY does not delete it.
        if (!state->font)
            state->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return LRESULT(state->font);
    case DM_GETDEFID:
        // The high word marks that an id is present: a default id of 1 comes back as 1 in the low
        // word and DC_HASDEFID in the high one.
        return state->defId ? MAKELONG(WORD(state->defId), DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        state->defId = int(wParam);
        HWND focus = GetFocus();
        // The look is brought up to date at once, without waiting for the next change of focus.
        moveDefaultButton(hDlg, focus && IsChild(hDlg, focus) ? focus : nullptr);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND focus = GetFocus();
        // A nonzero low word of lParam means that wParam is the control's handle. Otherwise wParam
        // gives the direction, nonzero for the previous tab stop.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(hDlg, focus, wParam != 0);
        focusControl(hDlg, target);
        return 0;
    }
    case WM_ACTIVATE:
        // Activation gives the focus back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            rememberFocus(hDlg);
        } else {
            // The saved control may have been destroyed since, so it is used only while it is
            // still inside the dialog; otherwise the first tab stop serves.
            HWND target = state->savedFocus && IsChild(hDlg, state->savedFocus)
                              ? state->savedFocus
                              : GetNextDlgTabItem(hDlg, nullptr, FALSE);
            if (target)
                focusControl(hDlg, target);
            else
                SetFocus(hDlg);
        }
        return 0;
    case WM_CLOSE: {
        // The close box is Cancel, when Cancel can be pressed.
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        // Posted rather than sent, so WM_CLOSE has finished before the command can end the dialog.
        // Without a Cancel control the command is still posted, with a null handle.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
        return 0;
    }
    case WM_NCDESTROY: {
        // The entry leaves the map under the lock, and the font is deleted after the lock is
        // released. The dialog's procedure has already seen this message above, while the state
        // was still in place.
        std::shared_ptr<DialogState> gone;
        {
            std::lock_guard lock(dialogLock());
            auto it = dialogs().find(hDlg);
            if (it != dialogs().end()) {
                gone = it->second;
                dialogs().erase(it);
            }
        }
        if (gone && gone->ownsFont)
            DeleteObject(gone->font);
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
    default:
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

namespace {

// The dialog's own control that holds hCtl: hCtl itself, or the control a window inside a
// control (a combo box's edit, say) belongs to. Null when hCtl is not inside the dialog.
HWND dialogControlOf(HWND hDlg, HWND hCtl) {
    if (!hCtl || !IsChild(hDlg, hCtl))
        return nullptr;
    // Climbs until the parent is the dialog itself. The bound keeps the walk finite whatever the
    // parent chain looks like.
    for (int depth = 0; depth < 256; ++depth) {
        HWND parent = GetParent(hCtl);
        if (parent == hDlg || !parent)
            break;
        hCtl = parent;
    }
    return hCtl;
}

} // namespace

// Finds the next visible, enabled control with WS_TABSTOP, going round at either end. When there
// is none it returns the starting control, or null if there was no start.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg))
        return nullptr;
    hCtl = dialogControlOf(hDlg, hCtl);
    std::vector<HWND> order;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(c);
    if (order.empty())
        return nullptr;
    std::size_t n = order.size();
    // The value n means no starting control, and the search then begins at the first control, or
    // at the last one when going back.
    std::size_t at = n;
    for (std::size_t i = 0; i < n; ++i)
        if (order[i] == hCtl)
            at = i;
    // k runs up to n, so the starting control is tried last. With four controls and a start at 1,
    // forward gives 2, 3, 0, 1 and backward gives 0, 3, 2, 1.
    for (std::size_t k = 1; k <= n; ++k) {
        std::size_t i =
            at == n ? (bPrevious ? n - k : k - 1) : (bPrevious ? (at + n - k) % n : (at + k) % n);
        HWND c = order[i];
        if ((style(c) & WS_TABSTOP) && takesFocus(c))
            return c;
    }
    return hCtl && IsChild(hDlg, hCtl) ? hCtl : nullptr;
}

// Moves within a group, going round at its ends. WS_TABSTOP is not required, because radio buttons
// in one group often share a single tab stop. When nothing else in the group can take the focus,
// the control itself is returned.
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg))
        return nullptr;
    hCtl = dialogControlOf(hDlg, hCtl);
    if (!hCtl)
        return nullptr;
    // The group is the run of controls from one WS_GROUP to the next.
    std::vector<HWND> order;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.push_back(c);
    std::size_t at = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == hCtl)
            at = i;
    std::size_t first = at;
    while (first > 0 && !(style(order[first]) & WS_GROUP))
        --first;
    // Starts one past the control, so that a WS_GROUP on the control itself begins its group and
    // does not end it.
    std::size_t last = at + 1;
    while (last < order.size() && !(style(order[last]) & WS_GROUP))
        ++last;
    std::size_t size = last - first;
    for (std::size_t k = 1; k < size; ++k) {
        // With a group at 2 to 5 and the control at 2, going back gives (0 + 4 - 1) % 4 = 3, and
        // so index 5.
        std::size_t i = first + (bPrevious ? (at - first + size - k) : (at - first + k)) % size;
        if (takesFocus(order[i]))
            return order[i];
    }
    return hCtl;
}

// TRUE means the message has been dealt with, either as a dialog key or by dispatching it here, so
// the caller must not dispatch it again. FALSE means that it belongs to a window outside the
// dialog.
BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !IsWindow(hDlg))
        return FALSE;
    rememberFocus(hDlg);
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    HWND focus = GetFocus();
    // A focus outside the dialog counts as none, so Tab starts from the first or last control and
    // the arrows do nothing special.
    if (focus && focus != hDlg && !IsChild(hDlg, focus))
        focus = nullptr;
    UINT code = focus ? dlgCode(focus, lpMsg) : 0;
    bool handled = false;
    if (lpMsg->message == WM_KEYDOWN && !(code & DLGC_WANTMESSAGE)) {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (lpMsg->wParam) {
        case VK_TAB:
            if (!(code & DLGC_WANTTAB)) {
                focusControl(hDlg, GetNextDlgTabItem(hDlg, focus, shift));
                handled = true;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (focus && !(code & DLGC_WANTARROWS)) {
                bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                HWND next = GetNextDlgGroupItem(hDlg, focus, back);
                if (next && next != focus) {
                    focusControl(hDlg, next);
                    // An arrow onto an automatic radio button checks it, as a click would.
                    if ((dlgCode(next) & DLGC_RADIOBUTTON) &&
                        (style(next) & 0x0F) == BS_AUTORADIOBUTTON)
                        SendMessageA(next, BM_CLICK, 0, 0);
                }
                // Set even when the focus did not move, so the control does not get an arrow key
                // it did not ask for.
                handled = true;
            }
            break;
        case VK_RETURN: {
            int id = IDOK;
            // A focused push button wins, then the dialog's default id, then IDOK. The focused
            // button reports itself as the default because moveDefaultButton has given it that
            // style.
            if (focus && (dlgCode(focus) & DLGC_DEFPUSHBUTTON))
                id = GetDlgCtrlID(focus);
            else if (LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
                     HIWORD(def) == DC_HASDEFID)
                id = LOWORD(def);
            clickDefault(hDlg, id);
            handled = true;
            break;
        }
        case VK_ESCAPE:
            clickDefault(hDlg, IDCANCEL);
            handled = true;
            break;
        default:
            break;
        }
    } else if (lpMsg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))) {
        // Keys that the dialog took above leave no character; a printable one is a mnemonic.
        if (lpMsg->wParam > ' ' && lpMsg->wParam < 0x80)
            handleMnemonic(hDlg, int(lpMsg->wParam));
        // Taken whether or not a mnemonic matched, as the focused control did not ask for
        // characters.
        handled = true;
    } else if (lpMsg->message == WM_SYSCHAR) {
        // A system character that matches no control falls through and is dispatched, so default
        // handling can still use it.
        if (lpMsg->wParam > ' ' && lpMsg->wParam < 0x80 && handleMnemonic(hDlg, int(lpMsg->wParam)))
            handled = true;
    }
    if (!handled) {
        TranslateMessage(lpMsg);
        DispatchMessageA(lpMsg);
    }
    return TRUE;
}

// A missing control gives an empty string, so the caller's buffer is terminated in that case too.
UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND ctl = GetDlgItem(hDlg, nIDDlgItem);
    if (!ctl) {
        if (lpString && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    return UINT(GetWindowTextA(ctl, lpString, cchMax));
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND ctl = GetDlgItem(hDlg, nIDDlgItem);
    return ctl ? SetWindowTextA(ctl, lpString) : FALSE;
}

// Reads a whole decimal number with optional blanks around it. A return of 0 can be a real zero or
// a failure, and only lpTranslated tells them apart; it is FALSE on every early return.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated)
        *lpTranslated = FALSE;
    char text[64];
    if (!GetDlgItem(hDlg, nIDDlgItem))
        return 0;
    GetDlgItemTextA(hDlg, nIDDlgItem, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // A minus sign is refused outright when an unsigned value is asked for, even in "-0".
    if (*p == '-') {
        if (!bSigned)
            return 0;
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    unsigned long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + unsigned(*p - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything left after the blanks, as in "12a", makes the text not a number.
    if (*p)
        return 0;
    // Out of range for the type asked for is not a number either.
    if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    // A negative value comes back in two's complement: "-5" gives 0xFFFFFFFB, which is -5 when
    // cast to int.
    return negative ? UINT(0u - UINT(value)) : UINT(value);
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // The longest text is "-2147483648", 11 characters and the terminator.
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", int(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND ctl = GetDlgItem(hDlg, nIDButton);
    if (!ctl)
        return FALSE;
    SendMessageA(ctl, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// A missing button gives 0, the same as BST_UNCHECKED.
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND ctl = GetDlgItem(hDlg, nIDButton);
    return ctl ? UINT(SendMessageA(ctl, BM_GETCHECK, 0, 0)) : 0;
}

// Visits the dialog's children by id, both ends of the range included, so the buttons need not be
// adjacent. If nIDCheckButton lies outside the range, the whole range is cleared.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg))
        return FALSE;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        if (id >= nIDFirstButton && id <= nIDLastButton)
            SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// A missing control gives 0, which the caller cannot tell from a control that answered 0.
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
    HWND ctl = GetDlgItem(hDlg, nIDDlgItem);
    return ctl ? SendMessageA(ctl, Msg, wParam, lParam) : 0;
}
