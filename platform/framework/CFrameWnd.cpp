#include "platform/framework/CFrameWnd.h"

#include "platform/framework/AfxUtil.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/ModuleState.h"

#include <cstdio>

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

} // namespace

CFrameWnd::CFrameWnd() : m_hMenuDefault(nullptr), m_hAccelTable(nullptr), m_nIDHelp(0) {}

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
    if (!m_hWnd)
        return;
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    ::MoveWindow(pane, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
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

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}
