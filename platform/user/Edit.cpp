// The single-line edit control: typing, the caret and selection, the clipboard, and its styles.
// Positions are byte offsets into the UTF-8 text, and the caret moves over whole characters.
#include "platform/compat/afxkit/ResourceConstants.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Accelerator.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace afx::platform {
namespace {

constexpr std::size_t kDefaultLimit = 0x7FFFFFFE;

struct EditState {
    HFONT font = nullptr;
    std::size_t anchor = 0; // where the selection started; the caret is its other end
    std::size_t caret = 0;
    std::size_t limit = kDefaultLimit;
    char password = '*';
    bool selecting = false; // the mouse is held down
};

std::mutex& editLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<HWND, std::shared_ptr<EditState>>& edits() {
    static auto* e = new std::map<HWND, std::shared_ptr<EditState>>;
    return *e;
}

std::shared_ptr<EditState> edit(HWND hwnd) {
    std::lock_guard lock(editLock());
    auto& slot = edits()[hwnd];
    if (!slot)
        slot = std::make_shared<EditState>();
    return slot;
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

std::size_t nextChar(const std::string& s, std::size_t at) {
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && continuation(s[at]))
        ++at;
    return at;
}

std::size_t previousChar(const std::string& s, std::size_t at) {
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && continuation(s[at]))
        --at;
    return at;
}

// A position from a program, kept inside the text and on a character's first byte.
std::size_t clampPosition(const std::string& s, long long at) {
    if (at < 0 || std::size_t(at) > s.size())
        return s.size();
    auto p = std::size_t(at);
    while (p > 0 && p < s.size() && continuation(s[p]))
        --p;
    return p;
}

void notify(HWND hwnd, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

// The text as drawn: a password's characters each as the password character.
std::string shown(HWND hwnd, const std::string& text) {
    if (!(styleOf(hwnd) & ES_PASSWORD))
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i = nextChar(text, i))
        out += edit(hwnd)->password;
    return out;
}

// Where a byte offset of the text is drawn, in the shown string.
std::size_t shownOffset(HWND hwnd, const std::string& text, std::size_t at) {
    if (!(styleOf(hwnd) & ES_PASSWORD))
        return at;
    std::size_t n = 0;
    for (std::size_t i = 0; i < at; i = nextChar(text, i))
        ++n;
    return n;
}

constexpr int kMargin = 2;

int textWidth(HDC dc, const std::string& s, std::size_t n) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), int(n), &size);
    return size.cx;
}

void replaceSelection(HWND hwnd, std::string insert, bool fromUser) {
    auto state = edit(hwnd);
    LONG style = styleOf(hwnd);
    if (fromUser && (style & ES_READONLY))
        return;
    if (style & ES_UPPERCASE)
        for (auto& c : insert)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    else if (style & ES_LOWERCASE)
        for (auto& c : insert)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    // A single line keeps only what comes before a line break.
    if (auto end = insert.find_first_of("\r\n"); end != std::string::npos)
        insert.resize(end);
    std::string text = textOf(hwnd);
    std::size_t from = std::min(state->anchor, state->caret);
    std::size_t to = std::max(state->anchor, state->caret);
    std::size_t room = state->limit - std::min(state->limit, text.size() - (to - from));
    if (insert.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && continuation(insert[cut]))
            --cut;
        insert.resize(cut);
        notify(hwnd, EN_MAXTEXT);
    }
    if (insert.empty() && from == to)
        return;
    text.replace(from, to - from, insert);
    DefWindowProcA(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
    state->anchor = state->caret = from + insert.size();
    InvalidateRect(hwnd, nullptr, TRUE);
    notify(hwnd, EN_CHANGE);
}

void setSelection(HWND hwnd, std::size_t anchor, std::size_t caret) {
    auto state = edit(hwnd);
    if (state->anchor != anchor || state->caret != caret) {
        state->anchor = anchor;
        state->caret = caret;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

std::string selectedText(HWND hwnd) {
    auto state = edit(hwnd);
    std::string text = textOf(hwnd);
    std::size_t from = std::min(state->anchor, state->caret);
    std::size_t to = std::max(state->anchor, state->caret);
    return text.substr(from, to - from);
}

void copyToClipboard(HWND hwnd) {
    // A password is never handed out.
    if (styleOf(hwnd) & ES_PASSWORD)
        return;
    std::string text = selectedText(hwnd);
    if (text.empty() || !OpenClipboard(hwnd))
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

void pasteFromClipboard(HWND hwnd) {
    if (styleOf(hwnd) & ES_READONLY)
        return;
    if (!OpenClipboard(hwnd))
        return;
    std::string text;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            text.assign(p, strnlen(p, GlobalSize(mem)));
            GlobalUnlock(mem);
        }
    }
    CloseClipboard();
    if (styleOf(hwnd) & ES_NUMBER)
        if (!std::all_of(text.begin(), text.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return;
    replaceSelection(hwnd, text, true);
}

std::size_t hitTest(HWND hwnd, int x) {
    std::string text = textOf(hwnd);
    std::string drawn = shown(hwnd, text);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = nullptr;
    if (HFONT font = edit(hwnd)->font)
        old = SelectObject(dc, font);
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0;; i = nextChar(text, i)) {
        int at = kMargin + textWidth(dc, drawn, shownOffset(hwnd, text, i));
        int distance = at > x ? at - x : x - at;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        if (i >= text.size())
            break;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return best;
}

void paint(HWND hwnd, HDC dc) {
    auto state = edit(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool readOnly = (styleOf(hwnd) & ES_READONLY) != 0;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, enabled && !readOnly ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                         WPARAM(dc), LPARAM(hwnd)));
    FillRect(dc, &r,
             brush ? brush : GetSysColorBrush(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    if (styleOf(hwnd) & WS_BORDER)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ old = nullptr;
    if (state->font)
        old = SelectObject(dc, state->font);
    std::string text = textOf(hwnd);
    std::string drawn = shown(hwnd, text);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int top = (r.bottom - r.top - tm.tmHeight) / 2;
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, kMargin, top, drawn.c_str(), int(drawn.size()));
    bool focused = GetFocus() == hwnd;
    std::size_t from = shownOffset(hwnd, text, std::min(state->anchor, state->caret));
    std::size_t to = shownOffset(hwnd, text, std::max(state->anchor, state->caret));
    if (focused && from != to) {
        // The selection in the highlight colours, drawn over the plain text.
        RECT sel{kMargin + textWidth(dc, drawn, from), top, kMargin + textWidth(dc, drawn, to),
                 top + tm.tmHeight};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutA(dc, sel.left, top, drawn.c_str() + from, int(to - from));
    }
    if (focused) {
        int x = kMargin + textWidth(dc, drawn, shownOffset(hwnd, text, state->caret));
        RECT caret{x, top, x + 1, top + tm.tmHeight};
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    if (old)
        SelectObject(dc, old);
}

void keyDown(HWND hwnd, WPARAM key) {
    auto state = edit(hwnd);
    std::string text = textOf(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    std::size_t caret = state->caret;
    switch (key) {
    case VK_LEFT:
        caret = !shift && state->anchor != state->caret ? std::min(state->anchor, state->caret)
                                                        : previousChar(text, caret);
        break;
    case VK_RIGHT:
        caret = !shift && state->anchor != state->caret ? std::max(state->anchor, state->caret)
                                                        : nextChar(text, caret);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = text.size();
        break;
    case VK_DELETE:
        if (state->anchor == state->caret)
            setSelection(hwnd, state->caret, nextChar(text, state->caret));
        if (shift)
            SendMessageA(hwnd, WM_CUT, 0, 0);
        else
            replaceSelection(hwnd, {}, true);
        return;
    case VK_INSERT:
        if (GetKeyState(VK_CONTROL) < 0)
            SendMessageA(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    default:
        return;
    }
    setSelection(hwnd, shift ? state->anchor : caret, caret);
}

void typed(HWND hwnd, WPARAM ch) {
    auto state = edit(hwnd);
    switch (ch) {
    case 0x01: // Ctrl+A
        setSelection(hwnd, 0, textOf(hwnd).size());
        return;
    case 0x03: // Ctrl+C
        SendMessageA(hwnd, WM_COPY, 0, 0);
        return;
    case 0x16: // Ctrl+V
        SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case 0x18: // Ctrl+X
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
    case VK_BACK:
        if (styleOf(hwnd) & ES_READONLY)
            return;
        if (state->anchor == state->caret)
            setSelection(hwnd, previousChar(textOf(hwnd), state->caret), state->caret);
        replaceSelection(hwnd, {}, true);
        return;
    default:
        break;
    }
    if (ch < 0x20 || ch > 0xFF)
        return;
    // ES_NUMBER takes digits only; the bytes of other characters are refused too.
    if ((styleOf(hwnd) & ES_NUMBER) && !std::isdigit(int(ch)))
        return;
    replaceSelection(hwnd, std::string(1, char(ch)), true);
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        auto state = edit(hwnd);
        state->anchor = state->caret = 0;
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        std::string text = textOf(hwnd);
        auto state = edit(hwnd);
        state->anchor = state->caret = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_CHANGE);
        return r;
    }
    case WM_CHAR:
        typed(hwnd, wParam);
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, wParam);
        return 0;
    case WM_COPY:
        copyToClipboard(hwnd);
        return 0;
    case WM_CUT:
        if (styleOf(hwnd) & (ES_PASSWORD | ES_READONLY))
            return 0;
        copyToClipboard(hwnd);
        replaceSelection(hwnd, {}, true);
        return 0;
    case WM_PASTE:
        pasteFromClipboard(hwnd);
        return 0;
    case WM_CLEAR:
        replaceSelection(hwnd, {}, true);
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
        std::string text = textOf(hwnd);
        // A start of -1 removes the selection, leaving the caret where it is.
        if (INT_PTR(wParam) == -1) {
            auto state = edit(hwnd);
            setSelection(hwnd, state->caret, state->caret);
            return 0;
        }
        std::size_t from = clampPosition(text, (long long)(INT_PTR(wParam)));
        std::size_t to = clampPosition(text, (long long)(lParam));
        setSelection(hwnd, from, to);
        return 0;
    }
    case EM_REPLACESEL:
        replaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
        return 0;
    case EM_LIMITTEXT: {
        auto state = edit(hwnd);
        state->limit = wParam ? std::size_t(wParam) : kDefaultLimit;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return LRESULT(edit(hwnd)->limit);
    case EM_SETREADONLY: {
        LONG style = styleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE,
                       wParam ? (style | LONG(ES_READONLY)) : (style & ~LONG(ES_READONLY)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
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
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        SetCapture(hwnd);
        auto state = edit(hwnd);
        state->selecting = true;
        std::size_t at = hitTest(hwnd, short(LOWORD(lParam)));
        bool extend = (wParam & MK_SHIFT) != 0;
        setSelection(hwnd, extend ? state->anchor : at, at);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (edit(hwnd)->selecting)
            setSelection(hwnd, edit(hwnd)->anchor, hitTest(hwnd, short(LOWORD(lParam))));
        return 0;
    case WM_LBUTTONUP:
        if (edit(hwnd)->selecting) {
            edit(hwnd)->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        edit(hwnd)->selecting = false;
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETFONT:
        edit(hwnd)->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return LRESULT(edit(hwnd)->font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard lock(editLock());
        edits().erase(hwnd);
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
