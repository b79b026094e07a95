// Message maps. Each class that handles messages or commands has one static table of entries
// and a link to its base class's map; a message goes to the entry of the most derived map that
// has one. Every entry calls its handler through a small function generated for that handler's
// exact signature, so a handler is never called through a function type other than its own.
//
// Handlers are named as in the classic form, unqualified: ON_COMMAND(ID_APP_EXIT, OnAppExit).
#pragma once

#include "platform/base/CRect.h"
#include "platform/base/Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
class CScrollBar;
struct tagCREATESTRUCTA;

// Command notification codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

namespace afx::platform {

// One message on its way to a handler, and the handler's answer.
struct MsgCall {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    void* pExtra;   // CCmdUI* for CN_UPDATE_COMMAND_UI
    LRESULT result; // the handler's result, as the window procedure answers it
    BOOL handled;   // FALSE when an ON_COMMAND_EX handler declined the command
};

using MsgThunk = void (*)(CCmdTarget* target, MsgCall& call);

class MsgMapIndex; // built on first use of a map, below

// The parameter crackers: each takes the member pointer as the exact signature the message
// has, so a handler of another shape is a compile-time error.
CWnd* wndFromHandle(HWND hWnd);
CDC* dcFromHandle(HDC hDC);
CMenu* menuFromHandle(HMENU hMenu);
// The scroll bar control's object: its own when bound to a CScrollBar, else a temporary one
// freed at the thread's next idle time. Null for a window's own bar (a null handle).
CScrollBar* scrollBarFromHandle(HWND hWnd);

template <class T> using Exact = std::type_identity_t<T>;

template <class T> void callVoid(CCmdTarget* t, Exact<void (T::*)()> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)();
    c.result = 0;
}
template <class T> void callCommandEx(CCmdTarget* t, Exact<BOOL (T::*)(UINT)> pmf, MsgCall& c) {
    c.handled = (static_cast<T*>(t)->*pmf)(UINT(LOWORD(c.wParam)));
}
template <class T> void callCommandRange(CCmdTarget* t, Exact<void (T::*)(UINT)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(LOWORD(c.wParam)));
}
template <class T> void callUpdateUI(CCmdTarget* t, Exact<void (T::*)(CCmdUI*)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(static_cast<CCmdUI*>(c.pExtra));
}
template <class T>
void callMessage(CCmdTarget* t, Exact<LRESULT (T::*)(WPARAM, LPARAM)> pmf, MsgCall& c) {
    c.result = (static_cast<T*>(t)->*pmf)(c.wParam, c.lParam);
}
template <class T>
void callCreate(CCmdTarget* t, Exact<int (T::*)(tagCREATESTRUCTA*)> pmf, MsgCall& c) {
    c.result = (static_cast<T*>(t)->*pmf)(reinterpret_cast<tagCREATESTRUCTA*>(c.lParam));
}
template <class T> void callEraseBkgnd(CCmdTarget* t, Exact<BOOL (T::*)(CDC*)> pmf, MsgCall& c) {
    c.result = (static_cast<T*>(t)->*pmf)(dcFromHandle(reinterpret_cast<HDC>(c.wParam)));
}
template <class T>
void callActivate(CCmdTarget* t, Exact<void (T::*)(UINT, CWnd*, BOOL)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(LOWORD(c.wParam)),
                               wndFromHandle(reinterpret_cast<HWND>(c.lParam)),
                               BOOL(HIWORD(c.wParam)));
    c.result = 0;
}
template <class T> void callWndParam(CCmdTarget* t, Exact<void (T::*)(CWnd*)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(wndFromHandle(reinterpret_cast<HWND>(c.wParam)));
    c.result = 0;
}
template <class T> void callBool(CCmdTarget* t, Exact<void (T::*)(BOOL)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(BOOL(c.wParam));
    c.result = 0;
}
template <class T>
void callSize(CCmdTarget* t, Exact<void (T::*)(UINT, int, int)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(c.wParam), int(LOWORD(c.lParam)), int(HIWORD(c.lParam)));
    c.result = 0;
}
template <class T>
void callShowWindow(CCmdTarget* t, Exact<void (T::*)(BOOL, UINT)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(BOOL(c.wParam), UINT(c.lParam));
    c.result = 0;
}
template <class T> void callTimer(CCmdTarget* t, Exact<void (T::*)(UINT_PTR)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT_PTR(c.wParam));
    c.result = 0;
}
template <class T> void callMove(CCmdTarget* t, Exact<void (T::*)(int, int)> pmf, MsgCall& c) {
    // Positions are signed: a window may sit left of or above its parent's origin.
    (static_cast<T*>(t)->*pmf)(int(short(LOWORD(c.lParam))), int(short(HIWORD(c.lParam))));
    c.result = 0;
}
template <class T> void callMouse(CCmdTarget* t, Exact<void (T::*)(UINT, CPoint)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(c.wParam),
                               CPoint(int(short(LOWORD(c.lParam))), int(short(HIWORD(c.lParam)))));
    c.result = 0;
}
template <class T>
void callMouseWheel(CCmdTarget* t, Exact<BOOL (T::*)(UINT, short, CPoint)> pmf, MsgCall& c) {
    c.result = (static_cast<T*>(t)->*pmf)(
        UINT(LOWORD(c.wParam)), short(HIWORD(c.wParam)),
        CPoint(int(short(LOWORD(c.lParam))), int(short(HIWORD(c.lParam)))));
}
template <class T>
void callSetCursor(CCmdTarget* t, Exact<BOOL (T::*)(CWnd*, UINT, UINT)> pmf, MsgCall& c) {
    // The hit-test code is signed (HTERROR is -2).
    c.result =
        (static_cast<T*>(t)->*pmf)(wndFromHandle(reinterpret_cast<HWND>(c.wParam)),
                                   UINT(int(short(LOWORD(c.lParam)))), UINT(HIWORD(c.lParam)));
}
template <class T>
void callKey(CCmdTarget* t, Exact<void (T::*)(UINT, UINT, UINT)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(c.wParam), UINT(LOWORD(c.lParam)), UINT(HIWORD(c.lParam)));
    c.result = 0;
}
template <class T>
void callCaptureChanged(CCmdTarget* t, Exact<void (T::*)(CWnd*)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(wndFromHandle(reinterpret_cast<HWND>(c.lParam)));
    c.result = 0;
}
template <class T>
void callScroll(CCmdTarget* t, Exact<void (T::*)(UINT, UINT, CScrollBar*)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(UINT(LOWORD(c.wParam)), UINT(HIWORD(c.wParam)),
                               scrollBarFromHandle(reinterpret_cast<HWND>(c.lParam)));
    c.result = 0;
}
// The WM_CTLCOLOR* messages in one handler; nCtlColor is the CTLCOLOR_* of the message.
template <class T>
void callCtlColor(CCmdTarget* t, Exact<HBRUSH (T::*)(CDC*, CWnd*, UINT)> pmf, MsgCall& c) {
    c.result = LRESULT((static_cast<T*>(t)->*pmf)(dcFromHandle(reinterpret_cast<HDC>(c.wParam)),
                                                  wndFromHandle(reinterpret_cast<HWND>(c.lParam)),
                                                  c.message - 0x0132 /* WM_CTLCOLORMSGBOX */));
}
template <class T>
void callInitMenuPopup(CCmdTarget* t, Exact<void (T::*)(CMenu*, UINT, BOOL)> pmf, MsgCall& c) {
    (static_cast<T*>(t)->*pmf)(menuFromHandle(reinterpret_cast<HMENU>(c.wParam)),
                               UINT(LOWORD(c.lParam)), BOOL(HIWORD(c.lParam)));
    c.result = 0;
}

} // namespace afx::platform

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // window message, or WM_COMMAND for commands
    UINT nCode;    // command notification code
    UINT nID;      // first command ID
    UINT nLastID;  // last command ID (= nID unless a range)
    afx::platform::MsgThunk pfnThunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
    mutable std::atomic<afx::platform::MsgMapIndex*> pIndex;
};

namespace afx::platform {

// The resolution of every key through a map and its whole base chain, built on the map's first
// lookup and never changed after: lookups read it without a lock. An entry of a more derived
// map wins over its bases; within one map the first entry in table order wins, a range
// included. Exact keys sit in an open-addressed table; ranges, rare, are scanned. Window
// messages (no notification code, no ID), which every window procedure looks up, also have a
// table of their own keyed by the message alone, answering what the full resolution answers.
class MsgMapIndex {
public:
    explicit MsgMapIndex(const AFX_MSGMAP* map);
    MsgMapIndex(const MsgMapIndex&) = delete;
    MsgMapIndex& operator=(const MsgMapIndex&) = delete;

    // The entry for a message, notification code and ID, or null. The exact keys are probed
    // here, inline; ranges, which few maps have, are looked at only where there are some.
    const AFX_MSGMAP_ENTRY* resolve(UINT message, UINT code, UINT id) const {
        const Key key{message, code, id};
        const Candidate* exact = nullptr;
        for (std::size_t i = slotOf(key); slots_[i].entry; i = (i + 1) & mask_) {
            if (slots_[i].key == key) {
                exact = &slots_[i];
                break;
            }
        }
        if (!ranges_.empty())
            return resolveWithRanges(key, exact);
        return exact ? exact->entry : nullptr;
    }

    // resolve(message, 0, 0), in one probe of a small table.
    const AFX_MSGMAP_ENTRY* resolveWindowMessage(UINT message) const {
        for (std::size_t i = windowSlotOf(message); windowSlots_[i].entry;
             i = (i + 1) & windowMask_)
            if (windowSlots_[i].message == message)
                return windowSlots_[i].entry;
        return nullptr;
    }

private:
    struct Key {
        UINT message;
        UINT code;
        UINT id;
        bool operator==(const Key&) const = default;
    };
    struct Candidate {
        Key key{};
        const AFX_MSGMAP_ENTRY* entry = nullptr;
        std::uint32_t depth = 0;
    };
    struct WindowSlot {
        UINT message = 0;
        const AFX_MSGMAP_ENTRY* entry = nullptr;
    };

    // Fibonacci hashing: one multiplication, and the table takes the product's top bits.
    static constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15ull;
    std::size_t slotOf(const Key& key) const {
        std::uint64_t h =
            (std::uint64_t(key.message) << 32) ^ (std::uint64_t(key.code) << 16) ^ key.id;
        return std::size_t((h * kHashFactor) >> shift_);
    }
    std::size_t windowSlotOf(UINT message) const {
        return std::size_t((std::uint64_t(message) * kHashFactor) >> windowShift_);
    }
    void buildWindowTable();
    // resolve's answer where the map has ranges: the first range that holds the key and comes
    // before the exact entry (nearer in the chain, or earlier in the same table), else that.
    const AFX_MSGMAP_ENTRY* resolveWithRanges(const Key& key, const Candidate* exact) const;

    std::vector<Candidate> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 61;           // 64 - log2(slots)
    std::vector<Candidate> ranges_; // most derived first, each map's in table order
    std::vector<WindowSlot> windowSlots_;
    std::size_t windowMask_ = 0;
    unsigned windowShift_ = 61;
};

// Builds a map's index (once, whoever asks first) and answers it.
const MsgMapIndex& buildMsgMapIndex(const AFX_MSGMAP* map);

inline const MsgMapIndex& msgMapIndex(const AFX_MSGMAP* map) {
    if (const MsgMapIndex* index = map->pIndex.load(std::memory_order_acquire))
        return *index;
    return buildMsgMapIndex(map);
}

} // namespace afx::platform

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    AFX_MACRO_MEMBER(virtual const AFX_MSGMAP* GetMessageMap() const);

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                       \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass [[maybe_unused]] = baseClass;                                           \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {                                                         \
        &TheBaseClass::GetThisMessageMap, &_messageEntries[0], {nullptr}};                         \
    return &messageMap;                                                                            \
    }

#define AFX_MSG_THUNK(caller, memberFxn)                                                           \
    [](CCmdTarget* pTarget, ::afx::platform::MsgCall& call) {                                      \
        ::afx::platform::caller<ThisClass>(pTarget, &ThisClass::memberFxn, call);                  \
    }

#define AFX_WM_ENTRY(msg, caller, memberFxn) {msg, 0, 0, 0, AFX_MSG_THUNK(caller, memberFxn)},

#define ON_COMMAND(id, memberFxn)                                                                  \
    {0x0111 /* WM_COMMAND */, CN_COMMAND, UINT(WORD(id)), UINT(WORD(id)),                          \
     AFX_MSG_THUNK(callVoid, memberFxn)},
#define ON_COMMAND_EX(id, memberFxn)                                                               \
    {0x0111, CN_COMMAND, UINT(WORD(id)), UINT(WORD(id)), AFX_MSG_THUNK(callCommandEx, memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {0x0111, CN_COMMAND, UINT(WORD(id)), UINT(WORD(idLast)),                                       \
     AFX_MSG_THUNK(callCommandRange, memberFxn)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    {0x0111, CN_UPDATE_COMMAND_UI, UINT(WORD(id)), UINT(WORD(id)),                                 \
     AFX_MSG_THUNK(callUpdateUI, memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    {0x0111, CN_UPDATE_COMMAND_UI, UINT(WORD(id)), UINT(WORD(idLast)),                             \
     AFX_MSG_THUNK(callUpdateUI, memberFxn)},
#define ON_MESSAGE(message, memberFxn) AFX_WM_ENTRY(UINT(message), callMessage, memberFxn)

// Notifications from a dialog's controls: WM_COMMAND with the control's identifier and the
// notification code, to a handler that takes nothing (a range handler takes the identifier).
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                     \
    {0x0111, UINT(WORD(wNotifyCode)), UINT(WORD(id)), UINT(WORD(id)),                              \
     AFX_MSG_THUNK(callVoid, memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                       \
    {0x0111, UINT(WORD(wNotifyCode)), UINT(WORD(id)), UINT(WORD(idLast)),                          \
     AFX_MSG_THUNK(callCommandRange, memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0 /* BN_CLICKED */, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5 /* BN_DOUBLECLICKED */, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(6 /* BN_SETFOCUS */, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(7 /* BN_KILLFOCUS */, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100 /* EN_SETFOCUS */, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200 /* EN_KILLFOCUS */, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300 /* EN_CHANGE */, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400 /* EN_UPDATE */, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(0x0501 /* EN_MAXTEXT */, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1 /* LBN_SELCHANGE */, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2 /* LBN_DBLCLK */, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(3 /* LBN_SELCANCEL */, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(4 /* LBN_SETFOCUS */, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(5 /* LBN_KILLFOCUS */, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1 /* CBN_SELCHANGE */, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(2 /* CBN_DBLCLK */, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(3 /* CBN_SETFOCUS */, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4 /* CBN_KILLFOCUS */, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5 /* CBN_EDITCHANGE */, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(6 /* CBN_EDITUPDATE */, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7 /* CBN_DROPDOWN */, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8 /* CBN_CLOSEUP */, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(9 /* CBN_SELENDOK */, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(10 /* CBN_SELENDCANCEL */, id, memberFxn)

#define ON_WM_CREATE() AFX_WM_ENTRY(0x0001, callCreate, OnCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(0x0002, callVoid, OnDestroy)
#define ON_WM_MOVE() AFX_WM_ENTRY(0x0003, callMove, OnMove)
#define ON_WM_SIZE() AFX_WM_ENTRY(0x0005, callSize, OnSize)
#define ON_WM_ACTIVATE() AFX_WM_ENTRY(0x0006, callActivate, OnActivate)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(0x0007, callWndParam, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(0x0008, callWndParam, OnKillFocus)
#define ON_WM_ENABLE() AFX_WM_ENTRY(0x000A, callBool, OnEnable)
#define ON_WM_PAINT() AFX_WM_ENTRY(0x000F, callVoid, OnPaint)
#define ON_WM_CLOSE() AFX_WM_ENTRY(0x0010, callVoid, OnClose)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(0x0014, callEraseBkgnd, OnEraseBkgnd)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(0x0018, callShowWindow, OnShowWindow)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(0x0020, callSetCursor, OnSetCursor)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(0x0082, callVoid, OnNcDestroy)
#define ON_WM_KEYDOWN() AFX_WM_ENTRY(0x0100, callKey, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_ENTRY(0x0101, callKey, OnKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY(0x0102, callKey, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_ENTRY(0x0104, callKey, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM_ENTRY(0x0105, callKey, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM_ENTRY(0x0106, callKey, OnSysChar)
#define ON_WM_TIMER() AFX_WM_ENTRY(0x0113, callTimer, OnTimer)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(0x0200, callMouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(0x0201, callMouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(0x0202, callMouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_ENTRY(0x0203, callMouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY(0x0204, callMouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_ENTRY(0x0205, callMouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_ENTRY(0x0206, callMouse, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_ENTRY(0x0207, callMouse, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_ENTRY(0x0208, callMouse, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_WM_ENTRY(0x0209, callMouse, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL() AFX_WM_ENTRY(0x020A, callMouseWheel, OnMouseWheel)
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(0x0215, callCaptureChanged, OnCaptureChanged)
#define ON_WM_HSCROLL() AFX_WM_ENTRY(0x0114, callScroll, OnHScroll)
#define ON_WM_VSCROLL() AFX_WM_ENTRY(0x0115, callScroll, OnVScroll)
#define ON_WM_CTLCOLOR()                                                                           \
    AFX_WM_ENTRY(0x0132, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0133, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0134, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0135, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0136, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0137, callCtlColor, OnCtlColor)                                                 \
    AFX_WM_ENTRY(0x0138, callCtlColor, OnCtlColor)
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif
#define ON_WM_INITMENUPOPUP() AFX_WM_ENTRY(0x0117, callInitMenuPopup, OnInitMenuPopup)
#define ON_WM_ENTERMENULOOP() AFX_WM_ENTRY(0x0211, callBool, OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() AFX_WM_ENTRY(0x0212, callBool, OnExitMenuLoop)
#define ON_WM_PALETTECHANGED() AFX_WM_ENTRY(0x0311, callWndParam, OnPaletteChanged)
