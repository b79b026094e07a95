/*
 * Turns synthesized keystrokes into key messages, and key messages into characters. Two key states
 * are kept: one for the whole process, changed as a key message is built, and one in each thread's
 * queue, advanced from messages by updateKeyStateLocked. keybd_event and SendInput go through
 * injectKey, which finds the window with the focus, builds the message with keyMessageLocked and
 * posts it to that window's queue. TranslateMessage then reads the queue's state, not the
 * process's, and puts the characters at the front of the calling thread's queue. Functions whose
 * names end in Locked expect the caller to hold the user lock.
 */
#include "platform/user/Keyboard.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Mouse.h"
#include "platform/user/UserState.h"

#include <array>
#include <string>

using namespace afx::platform;

namespace {

// The keys as input left them. Guarded by the user lock.
struct KeyboardState {
    // Bit 0x80 is down and bit 0x01 is the toggle. A modifier has one slot for its generic code
    // and one for each side, and keyMessageLocked writes both.
    std::array<BYTE, 256> keys{};
    bool altAlone = false; // Alt went down and no other key since: its release is WM_SYSKEYUP
};

// Allocated on first use and never deleted, so the state can still be used while static objects
// are destroyed at exit.
KeyboardState& keyboard() {
    static auto* k = new KeyboardState;
    return *k;
}

// Set 1 scan codes of the US keyboard, for the lParam of key messages.
BYTE scanCode(UINT vk) {
    // The table is built once, on the first call. Keys it does not list keep scan code 0.
    static const auto table = [] {
        std::array<BYTE, 256> t{};
        const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const BYTE starts[] = {0x02, 0x10, 0x1E, 0x2C};
        // Letter and digit key codes equal their ASCII characters, so the text of a row serves as
        // its indexes: 'W' is second in the row that starts at 0x10 and gets 0x11.
        for (int row = 0; row < 4; ++row)
            for (int i = 0; rows[row][i]; ++i)
                t[BYTE(rows[row][i])] = BYTE(starts[row] + i);
        // Keys that share a code are told apart elsewhere: VK_HOME and VK_NUMPAD7 are both 0x47,
        // and the extended flag makes the difference.
        const std::pair<UINT, BYTE> others[] = {
            {VK_ESCAPE, 0x01},   {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},   {VK_BACK, 0x0E},
            {VK_TAB, 0x0F},      {VK_OEM_4, 0x1A},     {VK_OEM_6, 0x1B},      {VK_RETURN, 0x1C},
            {VK_CONTROL, 0x1D},  {VK_LCONTROL, 0x1D},  {VK_RCONTROL, 0x1D},   {VK_OEM_1, 0x27},
            {VK_OEM_7, 0x28},    {VK_OEM_3, 0x29},     {VK_SHIFT, 0x2A},      {VK_LSHIFT, 0x2A},
            {VK_OEM_5, 0x2B},    {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
            {VK_DIVIDE, 0x35},   {VK_RSHIFT, 0x36},    {VK_MULTIPLY, 0x37},   {VK_MENU, 0x38},
            {VK_LMENU, 0x38},    {VK_RMENU, 0x38},     {VK_SPACE, 0x39},      {VK_CAPITAL, 0x3A},
            {VK_NUMLOCK, 0x45},  {VK_SCROLL, 0x46},    {VK_HOME, 0x47},       {VK_NUMPAD7, 0x47},
            {VK_UP, 0x48},       {VK_NUMPAD8, 0x48},   {VK_PRIOR, 0x49},      {VK_NUMPAD9, 0x49},
            {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B},      {VK_NUMPAD4, 0x4B},    {VK_NUMPAD5, 0x4C},
            {VK_RIGHT, 0x4D},    {VK_NUMPAD6, 0x4D},   {VK_ADD, 0x4E},        {VK_END, 0x4F},
            {VK_NUMPAD1, 0x4F},  {VK_DOWN, 0x50},      {VK_NUMPAD2, 0x50},    {VK_NEXT, 0x51},
            {VK_NUMPAD3, 0x51},  {VK_INSERT, 0x52},    {VK_NUMPAD0, 0x52},    {VK_DELETE, 0x53},
            {VK_DECIMAL, 0x53},  {VK_OEM_102, 0x56},   {VK_F11, 0x57},        {VK_F12, 0x58},
            {VK_LWIN, 0x5B},     {VK_RWIN, 0x5C},      {VK_APPS, 0x5D}};
        for (auto [vk, scan] : others)
            t[vk] = scan;
        // F1 to F10 run without a gap from 0x3B to 0x44; F11 and F12 do not follow on and stand in
        // the list above.
        for (UINT f = 0; f < 10; ++f)
            t[VK_F1 + f] = BYTE(0x3B + f);
        return t;
    }();
    return table[vk & 0xFF];
}

// Keys whose codes the keyboard sends with the extended prefix.
bool isExtendedKey(UINT vk) {
    // VK_RETURN is not here because both Enter keys share that code; the caller's extended flag
    // has to tell them apart. Right Shift is known by its scan code instead.
    switch (vk) {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SNAPSHOT:
        return true;
    default:
        return false;
    }
}

// Starting from 0x00, a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and the
// next press 0x80.
void press(std::array<BYTE, 256>& keys, UINT vk) {
    if (!(keys[vk] & 0x80))
        keys[vk] ^= 0x01; // a toggle changes on each press, not on repeats
    keys[vk] |= 0x80;
}

void release(std::array<BYTE, 256>& keys, UINT vk) {
    // The toggle bit stays, so Caps Lock remains on after its key comes up.
    keys[vk] &= BYTE(~0x80);
}

// The generic modifier key and its side, from a key's code and its extended flag or scan code.
UINT sideOf(UINT generic, bool extended, BYTE scan) {
    // Neither Shift key is extended, so the scan code decides the side there and the extended flag
    // for the other two. The answer 0 means the key has no sides, and callers then skip the second
    // write.
    switch (generic) {
    case VK_SHIFT:
        return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return 0;
    }
}

// Any key without sides comes back unchanged, so callers compare the result with vk to learn
// whether the code already names a side.
UINT genericOf(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

void setKey(std::array<BYTE, 256>& keys, UINT vk, bool down) {
    if (down)
        press(keys, vk);
    else
        release(keys, vk);
}

// The character a key types on a US layout; -1 for none.
int usLayoutCharacter(UINT vk, bool shift, bool control, bool alt, bool capsLock) {
    // This test comes before the tables, so they need no entries for Ctrl with Alt. The answer for
    // "none" is -1 because 0 is a real character here, typed by Ctrl+Shift+2.
    if (control && alt)
        return -1;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+C gives 0x43 - 0x41 + 1 = 3, whatever Shift and Caps Lock are.
        if (control)
            return int(vk - 'A' + 1);
        // The comparison is an exclusive or: Shift while Caps Lock is on types a small letter.
        return (shift != capsLock) ? int(vk) : int(vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (control) {
            if (shift && vk == '2')
                return 0x00;
            if (shift && vk == '6')
                return 0x1E;
            return -1;
        }
        // Indexed by the digit, so the string starts with the symbol over 0; Shift+1 takes
        // position 1, '!'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : int(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return control ? -1 : int('0' + (vk - VK_NUMPAD0));
    struct Punctuation {
        UINT vk;
        char plain, shifted, control; // control 0: none
    };
    static const Punctuation punctuation[] = {
        {VK_OEM_1, ';', ':', 0},     {VK_OEM_PLUS, '=', '+', 0},   {VK_OEM_COMMA, ',', '<', 0},
        {VK_OEM_MINUS, '-', '_', 0}, {VK_OEM_PERIOD, '.', '>', 0}, {VK_OEM_2, '/', '?', 0},
        {VK_OEM_3, '`', '~', 0},     {VK_OEM_4, '[', '{', 0x1B},   {VK_OEM_5, '\\', '|', 0x1C},
        {VK_OEM_6, ']', '}', 0x1D},  {VK_OEM_7, '\'', '"', 0},     {VK_OEM_102, '\\', '|', 0x1C},
        {VK_MULTIPLY, '*', '*', 0},  {VK_ADD, '+', '+', 0},        {VK_SUBTRACT, '-', '-', 0},
        {VK_DECIMAL, '.', '.', 0},   {VK_DIVIDE, '/', '/', 0},
    };
    for (const auto& p : punctuation)
        if (p.vk == vk) {
            if (control) {
                // The table's control column knows nothing of Shift, so the one entry that needs
                // Shift is tested first.
                if (vk == VK_OEM_MINUS && shift)
                    return 0x1F;
                return p.control ? p.control : -1;
            }
            return shift ? p.shifted : p.plain;
        }
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return control ? '\n' : '\r';
    case VK_BACK:
        return control ? 0x7F : '\b';
    case VK_TAB:
        return control ? -1 : '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_CANCEL:
        return control ? 0x03 : -1;
    default:
        return -1;
    }
}

// The UTF-8 bytes of a code point.
std::string utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC goes through here and becomes the bytes E2 82 AC: four bits, then six, then six.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    return out;
}

// A keystroke of keybd_event or SendInput: to the focus window of the foreground thread.
bool injectKey(UINT vk, WORD character, bool up, bool extended) {
    // The shared pointer, copied under the lock, keeps the queue alive for postEntry, which runs
    // after the lock is released.
    std::shared_ptr<ThreadQueue> queue;
    QueueEntry entry;
    {
        std::lock_guard lock(userLock());
        auto fg = windowTable().find(foregroundWindow());
        HWND to = fg ? keyboardWindowLocked(*fg) : nullptr;
        auto w = windowTable().find(to);
        if (vk == VK_PACKET) {
            // The UTF-16 unit travels in the high word of wParam, where TranslateMessage looks for
            // it. A packet stands for text and not for a key, so the key state is left alone.
            entry.msg = MSG{to,
                            UINT(up ? WM_KEYUP : WM_KEYDOWN),
                            MAKEWPARAM(VK_PACKET, character),
                            LPARAM(DWORD(1 | (up ? 0xC0000000u : 0u))),
                            0,
                            POINT{}};
        } else {
            // Runs even when there is no target window, because it also records the key in the
            // process-wide state; the early return must stay after it.
            entry.msg = keyMessageLocked(to, vk, up, extended);
        }
        if (!w)
            return true; // taken, as a keystroke with no window in front is
        queue = w->queue;
    }
    return postEntry(queue, std::move(entry));
}

// Under the lock: the characters after the key message at the front of the calling thread's
// queue, in order, so that they come before anything that followed the key.
void postCharactersFirst(ThreadQueue& q, const MSG& key, const std::string& bytes) {
    // The loop runs from the last byte to the first because each entry is pushed to the front: E2
    // 82 AC is pushed as AC, 82, E2 and read in the right order. Each byte becomes a message of
    // its own.
    UINT message = key.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        char byte = bytes[i];
        QueueEntry entry;
        entry.msg.hwnd = key.hwnd;
        entry.msg.message = message;
        // Without the unsigned cast a byte such as 0xE2 could be sign-extended into a huge wParam.
        entry.msg.wParam = WPARAM(static_cast<unsigned char>(byte));
        entry.msg.lParam = key.lParam;
        entry.msg.time = key.time;
        entry.msg.pt = key.pt;
        entry.seq = q.nextSeq++;
        q.posted.push_front(std::move(entry));
    }
    q.signal();
}

} // namespace

namespace afx::platform {

bool asyncKeyDownLocked(UINT vk) {
    return (keyboard().keys[vk & 0xFF] & 0x80) != 0;
}

// Writes just the slot named: setting VK_LSHIFT does not mark VK_SHIFT as down. keyMessageLocked
// is the one that keeps the pair together.
void setAsyncKeyLocked(UINT vk, bool down) {
    setKey(keyboard().keys, vk & 0xFF, down);
}

// Building the message also changes the process-wide state, so call this exactly once for each
// keystroke and in the order of the keys. The target queue's state is not touched here.
MSG keyMessageLocked(HWND to, UINT vk, bool up, bool extended) {
    auto& kb = keyboard();
    vk &= 0xFF;
    UINT generic = genericOf(vk);
    BYTE scan = scanCode(vk);
    extended = extended || isExtendedKey(vk);
    UINT side = vk != generic ? vk : sideOf(generic, extended, scan);
    // Both old values must be read before setKey overwrites them: wasDown marks a repeat, and
    // altBefore still knows of Alt while Alt itself is being released.
    bool wasDown = (kb.keys[generic] & 0x80) != 0;
    bool altBefore = (kb.keys[VK_MENU] & 0x80) != 0;
    setKey(kb.keys, generic, !up);
    if (side)
        setKey(kb.keys, side, !up);
    bool alt = (kb.keys[VK_MENU] & 0x80) != 0;
    bool control = (kb.keys[VK_CONTROL] & 0x80) != 0;

    UINT message;
    if (!up) {
        // The first press of Alt sets the flag, a repeat of Alt keeps it, and any other key going
        // down clears it.
        kb.altAlone = generic == VK_MENU ? (wasDown ? kb.altAlone : true) : false;
        message = (alt && !control) || generic == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else if (generic == VK_MENU) {
        // Alt pressed and released by itself ends in WM_SYSKEYUP; after Alt+X the X has cleared
        // the flag, and Alt's release is WM_KEYUP.
        message = kb.altAlone && !control ? WM_SYSKEYUP : WM_KEYUP;
    } else {
        message = (alt && !control) || generic == VK_F10 ? WM_SYSKEYUP : WM_KEYUP;
    }
    // F10 without Alt is a system key too, but its context bit stays clear.
    bool context = (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && (up ? altBefore : alt);
    // The first press of A, scan code 0x1E, gives 0x001E0001; its release adds bits 30 and 31 and
    // gives 0xC01E0001.
    DWORD data = 1 | (DWORD(scan) << 16) | (extended ? 1u << 24 : 0u) | (context ? 1u << 29 : 0u) |
                 ((up || wasDown) ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
    MSG msg{};
    msg.hwnd = to;
    msg.message = message;
    msg.wParam = generic;
    msg.lParam = LPARAM(data);
    msg.time = GetTickCount();
    return msg;
}

// The focus window comes first, then the active one, then the window given. Each handle is looked
// up in the window table, so one that is no longer there is passed over.
HWND keyboardWindowLocked(const WindowObject& w) {
    if (w.queue->focus && windowTable().contains(w.queue->focus))
        return w.queue->focus;
    if (w.queue->active && windowTable().contains(w.queue->active))
        return w.queue->active;
    return w.hwnd;
}

std::vector<QueueEntry> modifierEntriesLocked(HWND to, unsigned modifiers, bool up) {
    // Keys go down as Ctrl, Shift, Alt and come up in reverse. The order shapes the messages: with
    // Ctrl already down, Alt arrives as WM_KEYDOWN and not as WM_SYSKEYDOWN.
    const UINT order[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
    const unsigned flags[] = {input::Control, input::Shift, input::Alt};
    std::vector<QueueEntry> entries;
    for (int i = 0; i < 3; ++i) {
        int at = up ? 2 - i : i;
        if (!(modifiers & flags[at]))
            continue;
        QueueEntry entry;
        entry.msg = keyMessageLocked(to, order[at], up, false);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Brings a queue's own key state up to date from one message. As wParam holds the generic code,
// the side is recovered from lParam: VK_CONTROL with bit 24 set marks VK_RCONTROL as well.
void updateKeyStateLocked(ThreadQueue& q, const MSG& msg) {
    UINT vk = UINT(msg.wParam) & 0xFF;
    bool extended = (DWORD(msg.lParam) >> 24) & 1;
    BYTE scan = BYTE(DWORD(msg.lParam) >> 16);
    auto both = [&](bool down) {
        UINT generic = genericOf(vk);
        UINT side = vk != generic ? vk : sideOf(generic, extended, scan);
        setKey(q.keys, generic, down);
        if (side)
            setKey(q.keys, side, down);
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (vk != VK_PACKET)
            both(true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (vk != VK_PACKET)
            both(false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        // A double-click message takes the place of the second button-down, so it counts as a
        // press.
        setKey(q.keys, VK_LBUTTON, msg.message != WM_LBUTTONUP);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        setKey(q.keys, VK_RBUTTON, msg.message != WM_RBUTTONUP);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        setKey(q.keys, VK_MBUTTON, msg.message != WM_MBUTTONUP);
        break;
    default:
        break;
    }
}

} // namespace afx::platform

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg)
        return FALSE;
    // Key-up messages answer TRUE though they type nothing; messages that are not about keys
    // answer FALSE.
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)
        return lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYUP;
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    UINT vk = LOWORD(lpMsg->wParam);
    std::string bytes;
    if (vk == VK_PACKET) {
        std::uint16_t unit = HIWORD(lpMsg->wParam);
        // The first half of a surrogate pair types nothing yet and waits in the queue for the next
        // packet.
        if (unit >= 0xD800 && unit < 0xDC00) {
            q->highSurrogate = unit;
            return TRUE;
        }
        std::uint32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (!q->highSurrogate)
                return TRUE; // half a character types nothing
            // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((std::uint32_t(q->highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Cleared after an ordinary unit as well, so a first half left waiting cannot join a much
        // later second half.
        q->highSurrogate = 0;
        bytes = utf8(cp);
    } else {
        // The queue's state is used because it matches the messages this thread has taken; the
        // process-wide state may already be ahead.
        auto down = [&](UINT key) { return (q->keys[key] & 0x80) != 0; };
        int ch = usLayoutCharacter(vk, down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU),
                                   (q->keys[VK_CAPITAL] & 0x01) != 0);
        if (ch < 0)
            return TRUE;
        // Character 0 makes a string of one byte, not an empty one, so it is still posted.
        bytes.push_back(char(ch));
    }
    postCharactersFirst(*q, *lpMsg, bytes);
    return TRUE;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    BYTE state = q->keys[std::size_t(nVirtKey) & 0xFF];
    // Bit 0x8000 makes the SHORT negative, so callers can test for a key that is down with "< 0".
    return SHORT(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
    std::lock_guard lock(userLock());
    return asyncKeyDownLocked(UINT(vKey)) ? SHORT(0x8000) : SHORT(0);
}

BOOL WINAPI GetKeyboardState(LPBYTE lpKeyState) {
    if (!lpKeyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = currentQueue();
    std::lock_guard lock(userLock());
    // No size is passed, so the caller's buffer must hold 256 bytes.
    std::copy(q->keys.begin(), q->keys.end(), lpKeyState);
    return TRUE;
}

void WINAPI keybd_event(BYTE bVk, BYTE /*bScan*/, DWORD dwFlags, ULONG_PTR /*dwExtraInfo*/) {
    injectKey(bVk, 0, (dwFlags & KEYEVENTF_KEYUP) != 0, (dwFlags & KEYEVENTF_EXTENDEDKEY) != 0);
}

UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
    // A null array is accepted when the count is 0; the answer is then 0 with no error set.
    if (cbSize != int(sizeof(INPUT)) || (cInputs && !pInputs)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT inserted = 0;
    for (UINT i = 0; i < cInputs; ++i) {
        const INPUT& in = pInputs[i];
        if (in.type == INPUT_KEYBOARD) {
            const KEYBDINPUT& k = in.ki;
            bool up = (k.dwFlags & KEYEVENTF_KEYUP) != 0;
            // One input carries one UTF-16 unit, so a character above U+FFFF takes two key-down
            // inputs, first half first.
            if (k.dwFlags & KEYEVENTF_UNICODE)
                injectKey(VK_PACKET, k.wScan, up, false);
            else
                injectKey(k.wVk, 0, up, (k.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0);
        } else if (in.type == INPUT_MOUSE) {
            const MOUSEINPUT& m = in.mi;
            mouse_event(m.dwFlags, DWORD(m.dx), DWORD(m.dy), m.mouseData, m.dwExtraInfo);
        } else {
            // The rest of the array is dropped too: with hardware input in second place of three,
            // the answer is 1.
            break; // no hardware device to take it
        }
        ++inserted;
    }
    return inserted;
}
