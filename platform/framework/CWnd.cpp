/*
 * Binds window objects to window handles through maps kept per thread, and routes each window
 * message to its object. CreateEx attaches the object while the window is still being created, or
 * SubclassWindow takes over an existing window; from then on AfxWndProc looks the handle up and
 * calls WindowProc. That tries OnWndMsg, which searches the message map, and then the default
 * procedure. The message in progress is kept in the thread state so that Default can replay it.
 * WM_NCDESTROY ends the binding: OnNcDestroy detaches the object and runs PostNcDestroy, after
 * which the object may no longer exist.
 */
#include "platform/framework/CWnd.h"

#include "platform/base/Errors.h"

#include "platform/framework/AfxWndClass.h"
#include "platform/framework/CControls.h"
#include "platform/framework/CDC.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CRgn.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/CWinThread.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/ThreadState.h"

#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace afx::platform {

CWnd* wndFromHandle(HWND hWnd) {
    return CWnd::FromHandle(hWnd);
}
CDC* dcFromHandle(HDC hDC) {
    return CDC::FromHandle(hDC);
}
CMenu* menuFromHandle(HMENU hMenu) {
    return CMenu::FromHandle(hMenu);
}

namespace {
// The state's address, in the static TLS block: every message reads it, and a dynamic TLS
// lookup of the state itself would cost more than the rest of the dispatch.
thread_local FrameworkThreadState* cachedThreadState __attribute__((tls_model("initial-exec"))) =
    nullptr;
} // namespace

// The handle maps, the lookup cache and the current message belong to one thread, so a window
// attached on one thread is not found from another.
FrameworkThreadState& threadState() {
    if (FrameworkThreadState* state = cachedThreadState)
        return *state;
    // Built on the thread's first call; later calls return early through the cached pointer.
    thread_local FrameworkThreadState state;
    cachedThreadState = &state;
    return state;
}

// Runs at thread exit. Each window's handle is cleared before the delete, because ~CWnd with a
// handle would look itself up in the very state being torn down. Objects in the permanent map are
// not freed here.
FrameworkThreadState::~FrameworkThreadState() {
    for (auto& [h, w] : temporaryWindows) {
        w->m_hWnd = nullptr;
        delete w;
    }
    for (auto& [h, m] : temporaryMenus) {
        m->m_hMenu = nullptr;
        delete m;
    }
    for (auto& [h, dc] : temporaryDCs)
        delete dc;
}

// A temporary CWnd obtained from FromHandle is dangling after this call, so code must not keep
// such a pointer across it. Attached objects stay valid.
void deleteTemporaryObjects() {
    deleteTemporaryControls();
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
}

namespace {

// Whether this thread's last creation got as far as a window handle.
thread_local bool createdHandle = false;

// Runs inside CreateWindowExA with the object that CreateEx gave to the hook. Attaching this early
// lets messages sent during the rest of the creation find their object.
void attachOnCreate(HWND hWnd, void* context) {
    auto* pWnd = static_cast<CWnd*>(context);
    createdHandle = true;
    pWnd->Attach(hWnd);
    // A window of a class with its own procedure is subclassed, so that its messages pass
    // through the object first; the class's procedure becomes the object's default.
    WNDPROC current = windowProcedure(hWnd);
    // If the window already runs AfxWndProc, m_pfnSuper stays null. Storing AfxWndProc there would
    // make default processing call back into the framework without end.
    if (current && current != &AfxWndProc) {
        pWnd->m_pfnSuper = current;
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
}

} // namespace

} // namespace afx::platform

using afx::platform::threadState;

// Markers without a window: SetWindowPos recognises them by address, so a copy of one would not
// work. Their null handles also leave the destructor nothing to do.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

// Of the standard handlers only OnNcDestroy is mapped here. The others run when a derived class
// names them in its own map; otherwise the message goes straight to DefWindowProc.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

// Destroys the window only if this object is its permanent one; a temporary object that still
// holds a handle merely lets go of it. During destruction virtual calls stop at CWnd, so the
// WM_NCDESTROY sent from here reaches the empty PostNcDestroy and not an override that would
// delete the object again.
CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) {
        // Only this class's handlers are left to see the window's last messages.
        ::DestroyWindow(m_hWnd);
    }
    // Usually already null after the DestroyWindow above, since OnNcDestroy detaches. This covers
    // a window that was gone beforehand, whose map entry must not outlive the object.
    if (m_hWnd)
        Detach();
}

namespace {

// The slow path behind permanentWindow. Only hits are cached: a miss leaves the cache as it was,
// so Attach can add a window without having to reset anything.
[[gnu::noinline]] CWnd* findPermanentWindow(afx::platform::FrameworkThreadState& state, HWND hWnd) {
    auto it = state.permanentWindows.find(hWnd);
    if (it == state.permanentWindows.end())
        return nullptr;
    state.lastWindowHandle = hWnd;
    state.lastWindow = it->second;
    return it->second;
}

// The object of a window of this thread: a run of messages to one window finds it without the
// map.
inline CWnd* permanentWindow(afx::platform::FrameworkThreadState& state, HWND hWnd) {
    // Must come before the cache test: Detach marks the cache empty with a null handle, and a null
    // hWnd would otherwise match it and return a stale object.
    if (!hWnd)
        return nullptr;
    if (hWnd == state.lastWindowHandle)
        return state.lastWindow;
    return findPermanentWindow(state, hWnd);
}

// The message the object handles is the thread's current one (CWnd::Default reads it) until
// its WindowProc returns, when the one it interrupted is current again. Only the fields set
// here ever change.
inline LRESULT callWindowProc(afx::platform::FrameworkThreadState& state, CWnd* pWnd, HWND hWnd,
                              UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // Messages nest. If a WM_PAINT handler causes a WM_SIZE to be sent, this becomes WM_SIZE for
    // the inner call and WM_PAINT again afterwards, so a later Default in the outer handler still
    // replays the paint.
    MSG& current = state.lastSentMsg;
    const HWND savedHwnd = current.hwnd;
    const UINT savedMessage = current.message;
    const WPARAM savedWParam = current.wParam;
    const LPARAM savedLParam = current.lParam;
    current.hwnd = hWnd;
    current.message = nMsg;
    current.wParam = wParam;
    current.lParam = lParam;
    LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
    current.hwnd = savedHwnd;
    current.message = savedMessage;
    current.wParam = savedWParam;
    current.lParam = savedLParam;
    return result;
}

} // namespace

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    return permanentWindow(threadState(), hWnd);
}

// Until the temporary map is emptied, repeated calls for the same window give the same temporary
// object. Such an object receives no messages, because AfxWndProc searches only the permanent map.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    auto& temps = threadState().temporaryWindows;
    auto it = temps.find(hWnd);
    if (it != temps.end())
        return it->second;
    auto* p = new CWnd;
    p->m_hWnd = hWnd;
    temps.emplace(hWnd, p);
    return p;
}

void PASCAL CWnd::DeleteTempMap() {
    // The map is emptied before any object is deleted, so nothing run by a destructor can meet a
    // half-deleted map or disturb the loop.
    auto temps = std::move(threadState().temporaryWindows);
    threadState().temporaryWindows.clear();
    for (auto& [h, p] : temps) {
        p->m_hWnd = nullptr; // a temporary object never owns its window
        delete p;
    }
}

// Fails for a null handle, for an object that already has a window and for a window that already
// has a permanent object. On failure nothing has changed.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd)
        return FALSE;
    auto& map = threadState().permanentWindows;
    if (!map.emplace(hWndNew, this).second)
        return FALSE;
    // A temporary object for the same window is no longer the one FromHandle answers.
    auto& temps = threadState().temporaryWindows;
    // Pointers to the temporary object that callers still hold become invalid here. Its handle is
    // cleared first so that its destructor leaves the window alone.
    if (auto it = temps.find(hWndNew); it != temps.end()) {
        it->second->m_hWnd = nullptr;
        delete it->second;
        temps.erase(it);
    }
    m_hWnd = hWndNew;
    return TRUE;
}

// Gives up the handle without destroying the window and returns it, or null if there was none. The
// map entry is erased only if it names this object, so detaching a temporary object cannot unbind
// the permanent one.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        auto& state = threadState();
        if (auto it = state.permanentWindows.find(h);
            it != state.permanentWindows.end() && it->second == this) {
            state.permanentWindows.erase(it);
            // Without this the cache would go on answering with an object that may be deleted, and
            // a reused handle value would reach it too.
            if (state.lastWindowHandle == h)
                state.lastWindowHandle = nullptr;
        }
    }
    m_hWnd = nullptr;
    return h;
}

// Fills in the framework's default class when none was given. An override may change any field,
// since CreateEx creates the window from this structure and not from its own arguments.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = afx::platform::defaultWindowClass();
    return cs.lpszClass != nullptr;
}

// On failure PostNcDestroy has usually run, and an override may have deleted the object, so a
// caller must not touch a self-deleting object after FALSE. The exception is an object that
// already has a window: it is refused at once and left as it was.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    if (m_hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER); // one window per object
        return FALSE;
    }
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = LONG(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Set again by attachOnCreate. After a failure it tells a window that was made and then
    // destroyed from one that never existed, which decides who runs PostNcDestroy.
    afx::platform::createdHandle = false;
    afx::platform::setCreateWindowHook(&afx::platform::attachOnCreate, this);
    HWND hWnd =
        ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y,
                          cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Cleared on success and failure alike, so that a later creation on this thread cannot attach
    // to this object.
    afx::platform::setCreateWindowHook(nullptr, nullptr);
    if (hWnd)
        return TRUE;
    // A window that existed and failed later was destroyed, and its WM_NCDESTROY detached the
    // object and ran PostNcDestroy (which may have deleted it): touch nothing then. One that
    // never existed gets the same final step here, so a self-deleting object never leaks.
    if (!afx::platform::createdHandle)
        PostNcDestroy();
    return FALSE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // Unsigned, so that a CW_USEDEFAULT corner gives CW_USEDEFAULT extents without overflow.
    const int width = int(unsigned(rect.right) - unsigned(rect.left));
    // With top CW_USEDEFAULT (0x80000000) and bottom 0, the subtraction wraps to 0x80000000, which
    // is CW_USEDEFAULT again. An ordinary 10 to 110 gives 100.
    const int height = int(unsigned(rect.bottom) - unsigned(rect.top));
    // The platform takes a child's control ID in the menu parameter, hence the cast. For a window
    // without a parent the same value is read as a menu handle, so nID should then be 0.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width,
                    height, parent, reinterpret_cast<HMENU>(UINT_PTR(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // A window with a parent is its child; one without stays a top-level window rather than
    // a child that could not be created.
    if (pParentWnd && pParentWnd->m_hWnd)
        dwStyle |= WS_CHILD;
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    HWND hWnd = m_hWnd;
    // Must be asked before the call: afterwards the map entry is gone and the object itself may be
    // deleted.
    const bool routed = FromHandlePermanent(hWnd) == this;
    BOOL result = ::DestroyWindow(hWnd);
    // A routed window was detached by its WM_NCDESTROY, and the object may be gone by now.
    if (!routed && result)
        m_hWnd = nullptr;
    return result;
}

void CWnd::PostNcDestroy() {}

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    return callWindowProc(threadState(), pWnd, hWnd, nMsg, wParam, lParam);
}

// A window without a permanent object on this thread, for example after Detach, still gets default
// processing.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto& state = threadState();
    CWnd* pWnd = permanentWindow(state, hWnd);
    if (!pWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return callWindowProc(state, pWnd, hWnd, nMsg, wParam, lParam);
}

WNDPROC AFXAPI AfxGetAfxWndProc() {
    return &AfxWndProc;
}

// Only the instance and the name are compared. Registering a name a second time with another style
// or cursor returns TRUE, yet the first registration stays in force.
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASS existing{};
    if (::GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClassA(lpWndClass) != 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may destroy the window, and with it this object: then the message has been
    // dealt with, and nothing of the object may be touched any more.
    HWND hWnd = m_hWnd;
    // Stays 0 unless OnWndMsg handles the message, so 0 is the answer when an unhandled message
    // destroyed the window.
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result) || !::IsWindow(hWnd))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

// On FALSE, *pResult is left untouched and WindowProc goes on to the default procedure.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        HWND hWnd = m_hWnd;
        // A command whose handling destroyed the window is consumed, handled or not.
        if (!OnCommand(wParam, lParam) && ::IsWindow(hWnd))
            return FALSE;
        result = 1;
    } else {
        // Every message a window gets comes this way: its map's window-message table is
        // probed here, inline, rather than through the general lookup.
        const AFX_MSGMAP* map = GetMessageMap();
        const AFX_MSGMAP_ENTRY* entry =
            map ? afx::platform::msgMapIndex(map).resolveWindowMessage(message) : nullptr;
        if (!entry)
            return FALSE;
        // The call starts as handled with result 0; a thunk that declines clears the flag, and the
        // message is then treated as if it had no entry.
        afx::platform::MsgCall call{message, wParam, lParam, nullptr, 0, TRUE};
        entry->pfnThunk(this, call);
        if (!call.handled)
            return FALSE;
        result = call.result;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProcA(UINT message, WPARAM wParam, LPARAM lParam) {
    // Set for a subclassed window, whose former procedure then does the default work. A control
    // needs this to keep its own behaviour.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message exactly as it arrived, so it is meaningful only while this object is
// handling one. DefWindowProc is virtual, so an override sees the replay as well.
LRESULT CWnd::Default() {
    const MSG& msg = threadState().lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// A control sends its handle in lParam and its notification code in the high word: wParam
// 0x03000064 gives ID 100 and code 0x300. With lParam 0, wParam 0x00010064 is an accelerator for
// ID 100, and its code 1 is replaced by CN_COMMAND.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // Menus (code 0) and accelerators (code 1) are both plain commands.
    if (lParam == 0)
        nCode = CN_COMMAND;
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// FALSE lets the message go on to normal translation and dispatch; an override returns TRUE to
// consume it.
BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Here and in the handlers below the parameters are unnamed because Default reads the stored
// message instead. A derived handler that passes changed arguments to the base therefore does not
// change what the default procedure sees.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return int(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return BOOL(Default());
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnPaletteChanged(CWnd*) {
    Default();
}
void CWnd::OnEnterMenuLoop(BOOL) {
    Default();
}
void CWnd::OnExitMenuLoop(BOOL) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
// The message result is itself the brush handle, so it is only cast back.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDblClk(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return BOOL(Default());
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return BOOL(Default());
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnNcDestroy() {
    // The thread's main or active window is gone: forget it, and a thread whose main window
    // closes ends its loop.
    if (CWinThread* pThread = AfxGetThread()) {
        if (pThread->m_pActiveWnd == this)
            pThread->m_pActiveWnd = nullptr;
        if (pThread->m_pMainWnd == this) {
            pThread->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
    }
    // The order matters: Default still needs the handle and m_pfnSuper, Detach then unbinds the
    // object, and PostNcDestroy comes last because an override may delete the object.
    Default();
    Detach();
    PostNcDestroy();
}

WNDPROC* CWnd::GetSuperWndProcAddr() {
    return &m_pfnSuper;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

// The markers are tested before the handle is read, because their own handles are all null and
// would all mean HWND_TOP. A null pointer also means the top.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    HWND after = nullptr;
    if (pWndInsertAfter == &wndTop || !pWndInsertAfter)
        after = HWND_TOP;
    else if (pWndInsertAfter == &wndBottom)
        after = HWND_BOTTOM;
    else if (pWndInsertAfter == &wndTopMost)
        after = HWND_TOPMOST;
    else if (pWndInsertAfter == &wndNoTopMost)
        after = HWND_NOTOPMOST;
    else
        after = pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
// Converts edges to a size: {10, 20, 110, 70} moves the window to (10, 20) with size 100 by 50. A
// null rectangle does nothing.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, bRepaint);
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}
BOOL CWnd::SetMenu(CMenu* pMenu) {
    return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr);
}
void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}

// If the call fails, the caller gets an empty rectangle rather than leftover values.
void CWnd::GetClientRect(LPRECT lpRect) const {
    if (lpRect && !::GetClientRect(m_hWnd, lpRect))
        *lpRect = RECT{0, 0, 0, 0};
}
void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (lpRect && !::GetWindowRect(m_hWnd, lpRect))
        *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
// A null region stands for the whole client area.
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
    ::InvalidateRgn(m_hWnd, pRgn ? HRGN(*pRgn) : nullptr, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}
void CWnd::ValidateRgn(CRgn* pRgn) {
    ::ValidateRgn(m_hWnd, pRgn ? HRGN(*pRgn) : nullptr);
}
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) {
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) {
    return ::GetUpdateRgn(m_hWnd, pRgn ? HRGN(*pRgn) : nullptr, bErase);
}
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? HRGN(*prgnUpdate) : nullptr, flags);
}

CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}
CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}
int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                        void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

// Returns the window that had the capture before, or null. The result may be a temporary object,
// so it should not be stored.
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}
CWnd* PASCAL CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

namespace {
// Converts the two corners as points; a null window stands for the screen. With the client origin
// at screen (100, 50), {10, 10, 30, 20} becomes {110, 60, 130, 70}.
void mapRect(HWND from, HWND to, LPRECT lpRect) {
    if (!lpRect)
        return;
    POINT corners[2] = {{lpRect->left, lpRect->top}, {lpRect->right, lpRect->bottom}};
    ::MapWindowPoints(from, to, corners, 2);
    *lpRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}
} // namespace

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}
void CWnd::ClientToScreen(LPRECT lpRect) const {
    mapRect(m_hWnd, nullptr, lpRect);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}
void CWnd::ScreenToClient(LPRECT lpRect) const {
    mapRect(nullptr, m_hWnd, lpRect);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    mapRect(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpRect);
}
CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}
CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT nFlags) const {
    return FromHandle(::ChildWindowFromPointEx(m_hWnd, point, nFlags));
}
CWnd* PASCAL CWnd::WindowFromPoint(POINT point) {
    return FromHandle(::WindowFromPoint(point));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One byte more than the length for the terminator: a text of 5 takes 6 bytes. The zero fill
    // gives an empty string when there is no text or nothing could be read.
    std::vector<char> buf(std::size_t(n > 0 ? n : 0) + 1, '\0');
    ::GetWindowTextA(m_hWnd, buf.data(), int(buf.size()));
    rString = buf.data();
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::OpenClipboard() {
    return ::OpenClipboard(m_hWnd);
}

// The handle is checked before Attach, so a dead window never enters the map. m_pfnSuper is stored
// before the procedure is switched, so the first message to arrive already has its default.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    WNDPROC current = afx::platform::windowProcedure(hWnd);
    if (current && current != &AfxWndProc) {
        m_pfnSuper = current;
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWnd = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
    return hWnd ? SubclassWindow(hWnd) : FALSE;
}

// The window lives on and is returned to the caller. Deleting the object afterwards does not
// destroy it, since the object no longer holds a handle.
HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper && ::IsWindow(m_hWnd))
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

UINT CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return ::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount);
}
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    // Emptied first, so a missing control yields an empty string and 0 instead of the caller's old
    // text.
    rString.Empty();
    HWND hCtl = ::GetDlgItem(m_hWnd, nID);
    if (!hCtl)
        return 0;
    FromHandle(hCtl)->GetWindowText(rString);
    return rString.GetLength();
}
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    ::SetDlgItemTextA(m_hWnd, nID, lpszString);
}
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
// Walks the direct children in sibling order, which need not follow the IDs, and keeps the lowest
// checked ID. If 1003 is met first and 1001 later, both checked, the answer is 1001. IDs not below
// the current find are skipped without sending them a message.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    int found = 0;
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        int id = ::GetDlgCtrlID(c);
        if (id >= nIDFirstButton && id <= nIDLastButton && (!found || id < found) &&
            ::SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            found = id;
    }
    return found;
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}
