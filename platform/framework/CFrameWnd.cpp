#include "platform/framework/CFrameWnd.h"

#include "platform/framework/AfxUtil.h"
#include "platform/framework/CControlBar.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CStatusBar.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/ThreadState.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifndef SIZE_MINIMIZED
#define SIZE_MINIMIZED 1
#endif

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

constexpr char kFrameClass[] = "AfxFrameOrView";

// The frame class for an icon: one class per icon, registered once per instance.
CString frameClassFor(HICON hIcon) {
    char name[64];
    if (hIcon)
        std::snprintf(name, sizeof(name), "%s:%p", kFrameClass, static_cast<void*>(hIcon));
    else
        std::snprintf(name, sizeof(name), "%s", kFrameClass);
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = hIcon;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(UINT_PTR(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    if (!AfxRegisterClass(&wc))
        return {};
    return {name};
}

constexpr UINT kFirstSystemCommand = 0xF000; // system commands are never disabled for want of a
                                             // handler
constexpr int kMaxMenuDepth = 32;

// Routes every item of a pop-up through the frame's update handlers. False when the window
// went away meanwhile (a handler closed it): then neither the frame nor the menu is touched.
bool updatePopup(CFrameWnd* pFrame, HWND hWnd, HMENU hPopup, BOOL bAutoEnable) {
    CCmdUI state;
    state.m_pMenu = CMenu::FromHandle(hPopup);
    state.m_nIndexMax = UINT(std::max(0, ::GetMenuItemCount(hPopup)));
    UINT index = 0;
    while (index < state.m_nIndexMax) {
        state.m_nIndex = index;
        state.m_nID = ::GetMenuItemID(hPopup, int(index));
        state.m_pSubMenu = nullptr;
        if (state.m_nID == UINT(-1)) {
            // A pop-up item follows its first command and is never disabled for want of a
            // handler.
            HMENU hSub = ::GetSubMenu(hPopup, int(index));
            state.m_pSubMenu = CMenu::FromHandle(hSub);
            state.m_nID = hSub != nullptr ? ::GetMenuItemID(hSub, 0) : 0;
            if (state.m_nID != 0 && state.m_nID != UINT(-1))
                state.DoUpdate(pFrame, FALSE);
        } else if (state.m_nID != 0) {
            state.DoUpdate(pFrame, bAutoEnable && state.m_nID < kFirstSystemCommand);
        }
        if (!::IsWindow(hWnd))
            return false;
        if (!::IsMenu(hPopup))
            return true;
        // A handler that removed items (its own among them) moves the position back by as many,
        // past any that still carry its command, so that no other item is skipped.
        const UINT count = UINT(std::max(0, ::GetMenuItemCount(hPopup)));
        long next = long(index);
        if (count < state.m_nIndexMax) {
            next -= long(state.m_nIndexMax - count);
            while (next >= 0 && next < long(count) &&
                   ::GetMenuItemID(hPopup, int(next)) == state.m_nID)
                ++next;
        }
        index = UINT(std::max(next + 1, 0L));
        state.m_nIndexMax = count;
    }
    return true;
}

// Every pop-up below a menu, each after the menu that holds it.
bool updateMenuTree(CFrameWnd* pFrame, HWND hWnd, HMENU hMenu, BOOL bAutoEnable, int depth) {
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count && depth < kMaxMenuDepth; ++i) {
        HMENU hSub = ::GetSubMenu(hMenu, i);
        if (hSub == nullptr)
            continue;
        if (!updatePopup(pFrame, hWnd, hSub, bAutoEnable))
            return false;
        if (::IsMenu(hSub) && !updateMenuTree(pFrame, hWnd, hSub, bAutoEnable, depth + 1))
            return false;
        if (!::IsMenu(hMenu))
            return true;
    }
    return true;
}

// What the menu shows: each item's state and text, through its pop-ups.
void describeMenu(HMENU hMenu, std::string& out, int depth) {
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count && depth < kMaxMenuDepth; ++i) {
        char text[256] = "";
        ::GetMenuStringA(hMenu, UINT(i), text, int(sizeof text), MF_BYPOSITION);
        out += std::to_string(::GetMenuState(hMenu, UINT(i), MF_BYPOSITION));
        out += ':';
        out += text;
        out += '\n';
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
            describeMenu(hSub, out, depth + 1);
    }
}

} // namespace

void afx::platform::sendIdleUpdates(CWnd* pMainWnd) {
    HWND hMain = pMainWnd != nullptr ? pMainWnd->m_hWnd : nullptr;
    std::vector<HWND> targets;
    for (const auto& [hWnd, pWnd] : threadState().permanentWindows) {
        if (hWnd != hMain && dynamic_cast<CFrameWnd*>(pWnd) != nullptr &&
            (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) == 0)
            targets.push_back(hWnd);
    }
    std::sort(targets.begin(), targets.end());
    if (hMain != nullptr)
        targets.insert(targets.begin(), hMain);
    // Each is looked at again when its turn comes: an update may close windows.
    for (HWND hWnd : targets)
        if (::IsWindow(hWnd) && ::IsWindowVisible(hWnd))
            ::SendMessageA(hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
}

CFrameWnd::CFrameWnd()
    : m_nIdleFlags(0), m_bInRecalcLayout(FALSE), m_bMessageSet(FALSE), m_hMenuDefault(nullptr),
      m_hAccelTable(nullptr), m_nIDHelp(0), m_bAutoMenuEnable(TRUE) {}

CFrameWnd::~CFrameWnd() {
    // A default menu that no window holds (the window never came to be) is ours to destroy;
    // one that the window still shows goes with the window.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault) &&
        !(m_hWnd && ::GetMenu(m_hWnd) == m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = nullptr;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        hMenu = ::LoadMenuA(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
        if (!hMenu) {
            PostNcDestroy(); // a frame that cannot be made goes away, as it would on failure
            return FALSE;
        }
    }
    // Set before the window exists: WM_CREATE handlers already see the default menu.
    m_hMenuDefault = hMenu;
    const int width = int(unsigned(rect.right) - unsigned(rect.left));
    const int height = int(unsigned(rect.bottom) - unsigned(rect.top));
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width,
                  height, pParentWnd ? pParentWnd->m_hWnd : nullptr, hMenu, pContext)) {
        // The object has run PostNcDestroy; only the local handle may still need freeing.
        if (hMenu && ::IsMenu(hMenu))
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    LPCTSTR name = MAKEINTRESOURCE(nIDResource);

    CString full;
    full.LoadString(nIDResource);
    AfxExtractSubString(m_strTitle, full, 0);

    HICON hIcon = ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
    CString className = frameClassFor(hIcon);
    if (className.IsEmpty()) {
        PostNcDestroy();
        return FALSE;
    }
    m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(name, RT_ACCELERATOR), name);
    return Create(className, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, name, 0,
                  pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) {
        static thread_local CString defaultClass;
        defaultClass = frameClassFor(nullptr);
        if (defaultClass.IsEmpty())
            return FALSE;
        cs.lpszClass = defaultClass;
    }
    return TRUE;
}

HACCEL CFrameWnd::GetDefaultAccelerator() {
    return m_hAccelTable;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL hAccel = GetDefaultAccelerator();
        if (hAccel && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg))
            return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd || m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    m_nIdleFlags &= ~UINT(idleLayout);
    HWND hWnd = m_hWnd;
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
    if (::IsWindow(hWnd))
        m_bInRecalcLayout = FALSE;
}

void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag,
                               LPRECT lpRectParam, LPCRECT lpRectClient, BOOL bStretch) {
    if (!m_hWnd)
        return;
    RECT area{};
    if (lpRectClient)
        area = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &area);
    const bool query = nFlag == reposQuery;
    // With reposExtra the rest keeps borders as wide as lpRectParam's extents.
    const bool extra = nFlag == reposExtra && lpRectParam != nullptr;
    afx::platform::repositionBars(m_hWnd, nIDFirst, nIDLast, extra ? 0 : nIDLeftOver, query, area,
                                  bStretch);
    if (extra) {
        area.left += lpRectParam->left;
        area.top += lpRectParam->top;
        area.right -= lpRectParam->right;
        area.bottom -= lpRectParam->bottom;
        if (HWND leftOver = nIDLeftOver ? ::GetDlgItem(m_hWnd, int(nIDLeftOver)) : nullptr)
            ::MoveWindow(leftOver, area.left, area.top, std::max<LONG>(0, area.right - area.left),
                         std::max<LONG>(0, area.bottom - area.top), TRUE);
    }
    if (query && lpRectParam)
        *lpRectParam = area;
}

void CFrameWnd::DelayRecalcLayout(BOOL) {
    m_nIdleFlags |= idleLayout;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (!pBar || !pBar->m_hWnd)
        return;
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (bDelay)
        DelayRecalcLayout();
    else
        RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    if (!m_hWnd || nID == 0)
        return nullptr;
    return dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(nID))));
}

CWnd* CFrameWnd::GetMessageBar() {
    return m_hWnd ? CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)) : nullptr;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    CWnd* pBar = GetMessageBar();
    if (pBar)
        m_bMessageSet = TRUE;
    if (auto* pStatus = dynamic_cast<CStatusBar*>(pBar))
        pStatus->SetPaneText(0, lpszText != nullptr ? lpszText : "");
    else if (pBar)
        pBar->SetWindowText(lpszText != nullptr ? lpszText : "");
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString text;
    text.LoadString(nID); // a missing string shows as an empty message
    SetMessageText(text);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    if (CControlBar* pBar = GetControlBar(pCmdUI->m_nID)) {
        pCmdUI->SetCheck((::GetWindowLongA(pBar->m_hWnd, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
        return;
    }
    pCmdUI->ContinueRouting();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* pBar = GetControlBar(nID);
    if (!pBar)
        return FALSE;
    ShowControlBar(pBar, !(::GetWindowLongA(pBar->m_hWnd, GWL_STYLE) & WS_VISIBLE), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    const int key = pCmdUI->m_nID == ID_INDICATOR_CAPS  ? VK_CAPITAL
                    : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                        : VK_SCROLL;
    pCmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : (IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL);
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    RecalcLayout();
    return 0;
}

void CFrameWnd::OnDestroy() {
    // The window takes its default menu with it; a view's menu shown instead belongs to its
    // own object, so the default goes back in before the window is destroyed.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault) && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
    DestroyWindow();
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWnd::OnActivate(nState, pWndOther, bMinimized);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    HWND hWnd = m_hWnd;
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (bSysMenu || pPopupMenu == nullptr || !::IsWindow(hWnd))
        return;
    updatePopup(this, hWnd, pPopupMenu->m_hMenu, m_bAutoMenuEnable);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    HWND hWnd = m_hWnd;
    if (m_nIdleFlags & idleLayout) {
        RecalcLayout();
        if (!::IsWindow(hWnd))
            return 0;
    }
    if (!m_bMessageSet && GetMessageBar()) {
        m_bMessageSet = TRUE; // looked for once: a program without the string keeps its bar
        CString idle;
        if (idle.LoadString(AFX_IDS_IDLEMESSAGE))
            SetMessageText(idle);
    }
    // The bars among the children, each looked at again when its turn comes: an update may
    // close windows.
    std::vector<HWND> bars;
    for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child)))
            bars.push_back(child);
    for (HWND bar : bars)
        if (::IsWindow(hWnd) && ::IsWindow(bar))
            ::SendMessageA(bar, WM_IDLEUPDATECMDUI, wParam, 0);
    if (!::IsWindow(hWnd))
        return 0;
    HMENU hBar = ::GetMenu(hWnd);
    if (hBar == nullptr)
        return 0;
    std::string before;
    describeMenu(hBar, before, 0);
    if (!updateMenuTree(this, hWnd, hBar, m_bAutoMenuEnable, 0))
        return 0;
    if (::GetMenu(hWnd) != hBar)
        return 0; // a handler installed another menu, which the display was told of
    std::string after;
    describeMenu(hBar, after, 0);
    if (after != before)
        ::DrawMenuBar(hWnd);
    return 0;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}
