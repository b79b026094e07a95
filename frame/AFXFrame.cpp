#include "frame/AFXFrame.h"

#include "app/AFXApp.h"
#include "frame/DeletionWatch.h"
#include "platform/Win32.h"

#include <algorithm>
#include <map>

using afx::platform::DeletionWatch;

// {00C55AAB-C475-11D3-8255-00105A272B96}
const IID IID_AFXFrame = {
    0x00C55AAB, 0xC475, 0x11D3, {0x82, 0x55, 0x00, 0x10, 0x5A, 0x27, 0x2B, 0x96}};

namespace {

// The view being offered a command, shared by every frame: commands are routed on the
// user-interface thread only.
struct CommandRoutingGuard {
    AFXView* view = nullptr;
    UINT id = 0;
    int code = 0;
    int depth = 0;
};
CommandRoutingGuard routingGuard;

constexpr int kMaxNestedOffers = 1000;

// The fallbacks of ShowCurrentView, over every frame. A chain of fallbacks runs from the
// outermost ShowCurrentView that falls back until it returns.
struct ShowFallbacks {
    int depth = 0;                       // fallbacks in progress
    bool chain = false;                  // an outermost ShowCurrentView owns the chain
    std::vector<AFXFrame*> deferred;     // frames whose show waits for a shallower level
    std::map<const AFXFrame*, int> made; // fresh default views appended in this chain
};
ShowFallbacks fallbacks;

// Fallbacks nest this deep in the order the history's contract gives; a longer chain goes on
// in a loop one level up, so that the stack stays bounded however long the chain is.
constexpr int kMaxNestedFallbacks = 8;

bool takeDeferred(const AFXFrame* pFrame) {
    auto it = std::find(fallbacks.deferred.begin(), fallbacks.deferred.end(), pFrame);
    if (it == fallbacks.deferred.end())
        return false;
    fallbacks.deferred.erase(it);
    return true;
}

struct WaitCursor {
    CWinApp* app = AfxGetApp();
    WaitCursor() {
        if (app != nullptr)
            app->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (app != nullptr)
            app->EndWaitCursor();
    }
};

HMENU loadFrameMenu() {
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_FRAME), RT_MENU);
    return hInst != nullptr ? ::LoadMenuA(hInst, MAKEINTRESOURCE(IDR_FRAME)) : nullptr;
}

HACCEL loadFrameAccelerators() {
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_FRAME), RT_ACCELERATOR);
    return hInst != nullptr ? ::LoadAcceleratorsA(hInst, MAKEINTRESOURCE(IDR_FRAME)) : nullptr;
}

// The base frame's default menu is the frame's to drop once its own menus take over. It is
// normally the window's menu and gone already; one that the window never wore is destroyed
// here, so that it does not outlive the frame.
void dropDefaultMenu(HMENU& hMenuDefault, HMENU hKeep) {
    if (hMenuDefault != nullptr && hMenuDefault != hKeep && ::IsMenu(hMenuDefault))
        ::DestroyMenu(hMenuDefault);
    hMenuDefault = nullptr;
}

// Destroys a menu taken off the window: through the frame's menu object when that holds it,
// else by its handle. No temporary menu object is made, so nothing piles up until idle time.
void destroyWindowMenu(HMENU hMenu, CMenu* pFrameMenu) {
    if (pFrameMenu != nullptr && pFrameMenu->m_hMenu == hMenu)
        pFrameMenu->DestroyMenu();
    else
        ::DestroyMenu(hMenu);
}

int indexOf(const std::vector<AFXView*>& views, const AFXView* pView) {
    auto it = std::find(views.begin(), views.end(), pView);
    return it == views.end() ? -1 : int(it - views.begin());
}

} // namespace

BEGIN_MESSAGE_MAP(AFXFrame, CFrameWnd)
ON_WM_CLOSE()
ON_COMMAND(ID_NEW_FRAME, OnNewFrame)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_WM_ACTIVATE()
ON_WM_PALETTECHANGED()
ON_WM_ENTERMENULOOP()
ON_WM_EXITMENULOOP()
ON_MESSAGE(WM_UPDATEMENU, OnUpdateMenu)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(AFXFrame, CCmdTarget)
DISP_FUNCTION(AFXFrame, "GetView", dispGetView, VT_DISPATCH, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(AFXFrame, CCmdTarget)
INTERFACE_PART(AFXFrame, IID_AFXFrame, Dispatch)
END_INTERFACE_MAP()

AFXFrame::AFXFrame()
    : m_pFrameMenu(nullptr), m_hFrameAccel(nullptr), m_bInTrackPopupMenu(false), m_nCurrentView(0),
      m_bShowInitialView(true), m_nDisabledMarks(0) {
    EnableAutomation();
}

AFXFrame::~AFXFrame() {
    DeletionWatch::noteDeleted(this);
    takeDeferred(this);
    fallbacks.made.erase(this);
    AFXFrame::FlushViews();
    for (auto& entry : m_frameStates) {
        delete entry.second;
        entry.second = nullptr;
    }
}

// --- Window messages -------------------------------------------------------------------------

BOOL AFXFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPCHILDREN;
    return CFrameWnd::PreCreateWindow(cs);
}

int AFXFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    AddView(nullptr, -1);
    return 0;
}

void AFXFrame::closeRequest() {
    // With an emptied history there is no view left to refuse, so the frame goes.
    AFXView* pView = GetView(-1);
    DeletionWatch self(this);
    if (pView != nullptr && !pView->HideView())
        return;
    if (!self.alive())
        return; // the view closed the frame itself while it was asked
    if (auto* pApp = dynamic_cast<AFXApp*>(AfxGetApp()))
        pApp->ReleaseFrame(this);
}

void AFXFrame::OnClose() {
    closeRequest();
}

void AFXFrame::OnFileClose() {
    closeRequest();
}

void AFXFrame::OnNewFrame() {
    auto* pApp = dynamic_cast<AFXApp*>(AfxGetApp());
    if (pApp == nullptr)
        return;
    AFXFrame* pFrame = pApp->GetFrame(this, true);
    if (pFrame == nullptr)
        return;
    pFrame->ShowWindow(SW_SHOW);
    ::InvalidateRect(pFrame->GetSafeHwnd(), nullptr, TRUE);
}

BOOL AFXFrame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void AFXFrame::OnDestroy() {
    HMENU hMenu = ::GetMenu(m_hWnd);
    if (hMenu != nullptr) {
        ::SetMenu(m_hWnd, nullptr);
        destroyWindowMenu(hMenu, m_pFrameMenu);
    }
    dropDefaultMenu(m_hMenuDefault, nullptr);
    delete m_pFrameMenu;
    m_pFrameMenu = nullptr;
    CFrameWnd::OnDestroy();
}

void AFXFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    if (m_views.empty() || (nState != WA_ACTIVE && nState != WA_CLICKACTIVE) || bMinimized)
        return;
    DeletionWatch self(this);
    if (AFXView* pView = GetView(-1))
        pView->ActivateView();
    // A view that closed the frame while being activated leaves no active frame behind.
    if (!self.alive())
        return;
    if (CWinApp* pApp = AfxGetApp())
        pApp->m_pActiveWnd = this;
}

void AFXFrame::OnPaletteChanged(CWnd* pFocusWnd) {
    DWORD processId = 0;
    HWND hWnd = pFocusWnd != nullptr ? pFocusWnd->GetSafeHwnd() : nullptr;
    bool ours = hWnd != nullptr && ::GetWindowThreadProcessId(hWnd, &processId) != 0 &&
                processId == ::GetCurrentProcessId();
    if (!ours)
        ::InvalidateRect(nullptr, nullptr, TRUE);
}

void AFXFrame::OnEnterMenuLoop(BOOL bIsTrackPopupMenu) {
    m_bInTrackPopupMenu = bIsTrackPopupMenu != FALSE;
}

void AFXFrame::OnExitMenuLoop(BOOL) {}

LRESULT AFXFrame::OnUpdateMenu(WPARAM, LPARAM) {
    SetFrameMenu();
    SetFrameAccelerators();
    return 0;
}

// --- History ---------------------------------------------------------------------------------

AFXView* AFXFrame::GetView(int nIndex) {
    if (m_views.empty())
        return nullptr;
    if (nIndex < 0)
        nIndex = m_nCurrentView;
    if (nIndex >= int(m_views.size()))
        nIndex = int(m_views.size()) - 1;
    return m_views[std::size_t(nIndex)];
}

int AFXFrame::GetViewCount() {
    return int(m_views.size());
}

int AFXFrame::GetViewIndex() {
    return m_nCurrentView;
}

void AFXFrame::SetShowInitialView(bool bShow) {
    m_bShowInitialView = bShow;
}

void AFXFrame::GetViewRect(CRect& rect) {
    GetClientRect(&rect);
}

void AFXFrame::InitView() {}

void AFXFrame::ShowCurrentView() {
    if (fallbacks.depth >= kMaxNestedFallbacks) {
        if (std::find(fallbacks.deferred.begin(), fallbacks.deferred.end(), this) ==
            fallbacks.deferred.end())
            fallbacks.deferred.push_back(this);
        return;
    }
    if (fallbacks.chain) {
        showWithFallbacks();
        return;
    }
    fallbacks.chain = true;
    struct EndChain {
        ~EndChain() {
            fallbacks.chain = false;
            fallbacks.made.clear();
            fallbacks.deferred.clear();
        }
    } endChain;
    showWithFallbacks();
    // A show deferred for a frame whose own fallbacks were not running (a view that changed
    // another frame from deep inside a chain) is made now; frames remove themselves when
    // deleted.
    while (!fallbacks.deferred.empty()) {
        AFXFrame* pFrame = fallbacks.deferred.front();
        fallbacks.deferred.erase(fallbacks.deferred.begin());
        pFrame->ShowCurrentView();
    }
}

void AFXFrame::showWithFallbacks() {
    DeletionWatch self(this);
    for (;;) {
        AFXView* pView = GetView(-1);
        if (pView == nullptr)
            return;
        if (pView->ShowView(CRect(0, 0, 0, 0))) {
            if (!self.alive())
                return;
            SetFrameMenu();
            SetFrameAccelerators();
            InitView();
            RecalcLayout(TRUE);
            return;
        }
        if (!self.alive())
            return;
        // Stepping back ends at the first entry; only appending default views that cannot be
        // shown either could go on for ever, so that alone is bounded.
        const bool atFirst = m_nCurrentView <= 0;
        if (atFirst && ++fallbacks.made[this] > kMaxFreshDefaultViews)
            return;
        {
            ++fallbacks.depth;
            struct Leave {
                ~Leave() { --fallbacks.depth; }
            } leave;
            if (atFirst)
                AddView(nullptr, -1);
            else
                BackView();
        }
        // A show that the fallback deferred past the nesting bound is made here, in turn.
        if (!self.alive() || !takeDeferred(this))
            return;
    }
}

int AFXFrame::AddView(AFXView* pView, int nIndex) {
    WaitCursor waitCursor;

    int count = int(m_views.size());
    AFXView* pPrevious = m_nCurrentView >= 0 && m_nCurrentView < count
                             ? m_views[std::size_t(m_nCurrentView)]
                             : nullptr;
    DeletionWatch previous(pPrevious);
    bool asked = false;
    if (pPrevious != nullptr) {
        if (m_bShowInitialView) {
            if (!IsWindowEnabled())
                return 0;
            if (!pPrevious->HideView())
                return 0;
            asked = true;
        } else {
            m_bShowInitialView = true;
        }
    }

    // HideView may have called back into the frame: positions are taken from here on.
    count = int(m_views.size());
    int position = nIndex >= 0 ? nIndex : m_nCurrentView + 1;
    position = std::min(position, count);
    while (int(m_views.size()) > position) {
        AFXView* pDropped = m_views.back();
        m_views.pop_back();
        delete pDropped;
    }

    if (pView == nullptr)
        pView = CreateDefaultView();
    if (pView == nullptr) {
        // Nothing enters the history. If the current entry was dropped, the last view left
        // takes its place; a current view that agreed to be left is shown again.
        if (m_views.empty()) {
            m_nCurrentView = 0;
        } else if (m_nCurrentView >= int(m_views.size())) {
            m_nCurrentView = int(m_views.size()) - 1;
            ShowCurrentView();
        } else if (asked && previous.alive() && GetView(-1) == pPrevious) {
            ShowCurrentView();
        }
        return 0;
    }

    m_views.push_back(pView);
    m_nCurrentView = int(m_views.size()) - 1;
    ShowCurrentView();

    if (previous.alive() && pPrevious->Throwaway() && previous.alive())
        RemoveView(pPrevious);
    return 1;
}

int AFXFrame::SetView(int nIndex) {
    if (nIndex < 0 || nIndex >= int(m_views.size()))
        return m_nCurrentView;
    if (nIndex == m_nCurrentView)
        return nIndex;

    const bool currentValid = m_nCurrentView >= 0 && m_nCurrentView < int(m_views.size());
    AFXView* pLeft = currentValid ? m_views[std::size_t(m_nCurrentView)] : nullptr;
    DeletionWatch left(pLeft);
    if (pLeft != nullptr && !pLeft->HideView())
        return m_nCurrentView;
    // A view that changed the history from HideView may have taken the target away: then the
    // frame stays where it is, and a view left current after agreeing to go is shown again.
    if (nIndex >= int(m_views.size())) {
        if (m_bShowInitialView && left.alive() && GetView(-1) == pLeft)
            ShowCurrentView();
        return m_nCurrentView;
    }

    m_nCurrentView = nIndex;
    if (m_bShowInitialView)
        ShowCurrentView();

    if (left.alive() && pLeft->Throwaway() && left.alive())
        RemoveView(pLeft);
    return nIndex;
}

int AFXFrame::ForwardView() {
    return SetView(m_nCurrentView + 1);
}

int AFXFrame::BackView() {
    return SetView(m_nCurrentView - 1);
}

void AFXFrame::RemoveView(AFXView* pView) {
    int index = indexOf(m_views, pView);
    if (index < 0)
        return;
    DeletionWatch removed(pView);
    if (index == m_nCurrentView) {
        BackView();
        if (!removed.alive())
            return;
        index = indexOf(m_views, pView);
        if (index < 0 || index == m_nCurrentView)
            return;
    }
    m_views.erase(m_views.begin() + index);
    delete pView;
    if (index < m_nCurrentView)
        --m_nCurrentView;
}

void AFXFrame::FlushViews() {
    if (m_views.empty())
        return;
    if (AFXView* pView = GetView(-1))
        pView->HideView();
    // Entries leave the vector before their view is deleted, so a destructor that calls back
    // into the frame finds a consistent history.
    while (!m_views.empty()) {
        AFXView* pView = m_views.back();
        m_views.pop_back();
        delete pView;
    }
    m_nCurrentView = 0;
}

int AFXFrame::PushViewWithoutShow(AFXView* pView) {
    if (pView == nullptr)
        return -1;
    m_views.push_back(pView);
    return m_nCurrentView;
}

int AFXFrame::CopyHistory(AFXFrame& src) {
    // Bounded by the source's size at the start, so copying a frame onto itself ends.
    const std::size_t count = src.m_views.size();
    for (std::size_t i = 1; i < count && i < src.m_views.size(); ++i) {
        if (AFXView* pSource = src.m_views[i])
            PushViewWithoutShow(pSource->CloneView(this));
    }
    SetView(src.m_nCurrentView);
    return m_nCurrentView;
}

// --- Menus, accelerators, commands -----------------------------------------------------------

void AFXFrame::AddToMenu(CMenu*) {}

int AFXFrame::SetFrameMenu() {
    // The window wears a placeholder while its old menu is destroyed and the new one is made.
    CMenu placeholder;
    placeholder.Attach(loadFrameMenu());
    HMENU hOld = ::GetMenu(m_hWnd);
    ::SetMenu(m_hWnd, placeholder.m_hMenu);
    if (hOld != nullptr) {
        destroyWindowMenu(hOld, m_pFrameMenu);
    }
    delete m_pFrameMenu;
    m_pFrameMenu = nullptr;

    CMenu* pMenu = nullptr;
    if (AFXView* pView = GetView(-1))
        pMenu = pView->GetViewMenu();
    if (pMenu == nullptr) {
        pMenu = new CMenu;
        if (!pMenu->Attach(loadFrameMenu())) {
            delete pMenu;
            ::SetMenu(m_hWnd, nullptr);
            dropDefaultMenu(m_hMenuDefault, nullptr);
            placeholder.DestroyMenu();
            return 0;
        }
    }
    AddToMenu(pMenu);
    ::SetMenu(m_hWnd, pMenu->m_hMenu);
    ::DrawMenuBar(m_hWnd);
    m_pFrameMenu = pMenu;
    dropDefaultMenu(m_hMenuDefault, pMenu->m_hMenu);
    placeholder.DestroyMenu();
    return 1;
}

void AFXFrame::SetFrameAccelerators() {
    if (m_views.empty())
        return;
    AFXView* pView = GetView(-1);
    m_hFrameAccel = pView != nullptr ? pView->GetViewAccelerators() : nullptr;
    if (m_hFrameAccel == nullptr)
        m_hFrameAccel = loadFrameAccelerators();
}

HACCEL AFXFrame::GetDefaultAccelerator() {
    return m_hFrameAccel;
}

int AFXFrame::TranslateAcceleratorA(MSG* pMsg) {
    if (m_hWnd == nullptr || pMsg == nullptr)
        return 0;
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return 0;
    // Ctrl+Left and Ctrl+Right belong to the views (word-wise movement), never to a table.
    if ((pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT) &&
        (::GetKeyState(VK_CONTROL) & 0x8000) != 0)
        return 0;
    HACCEL hAccel = GetDefaultAccelerator();
    if (hAccel == nullptr)
        return 0;
    return ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg) ? 1 : 0;
}

BOOL AFXFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    AFXView* pView = GetView(-1);
    if (pView == nullptr)
        return FALSE;
    CommandRoutingGuard& guard = routingGuard;
    if (guard.view == pView && guard.id == nID && guard.code == nCode)
        return FALSE;
    if (guard.depth > kMaxNestedOffers)
        return FALSE;
    ++guard.depth;
    guard.view = pView;
    guard.id = nID;
    guard.code = nCode;
    // The view's handling may close this frame; then there is no frame to route on to.
    DeletionWatch self(this);
    BOOL handled;
    {
        struct Leave {
            CommandRoutingGuard& guard;
            ~Leave() {
                guard.view = nullptr;
                --guard.depth;
            }
        } leave{guard};
        handled = static_cast<CCmdTarget*>(pView)->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // A view that closed the frame has consumed the command: there is no frame to route on to.
    if (handled || !self.alive())
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- Frame state and marks -------------------------------------------------------------------

// The name is taken by value because these are published virtuals that programs override.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
AFXState* AFXFrame::GetFrameState(std::string name) {
    return m_frameStates[name];
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): published virtual, as above.
void AFXFrame::SetFrameState(std::string name, AFXState* pState) {
    m_frameStates[name] = pState;
}

bool AFXFrame::IsFrameMarkedDisabled() {
    return m_nDisabledMarks != 0;
}

void AFXFrame::MarkFrameDisabled(bool bMark) {
    m_nDisabledMarks += bMark ? 1 : -1;
}

bool AFXFrame::IsInTrackPopupMenu() {
    return m_bInTrackPopupMenu;
}

// --- Automation ------------------------------------------------------------------------------

IDispatch* AFXFrame::dispGetView() {
    AFXView* pView = GetView(-1);
    if (pView == nullptr)
        return nullptr;
    return pView->GetIDispatch(TRUE);
}
