// CFrameWnd: a top-level frame window loaded from resources, with its default menu, its
// accelerator table and the command routing of a frame (its own maps, then the application).
#pragma once

#include "platform/framework/CWnd.h"

// The pane that RecalcLayout sizes to the client area.
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF

#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// Sent at idle time to the visible top-level frames, so that whatever shows command state
// (the menu bar a display draws) is brought up to date without being opened.
#define WM_IDLEUPDATECMDUI 0x0363

class CControlBar;

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass;
    CWnd* m_pCurrentFrame;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    using CWnd::Create;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr,
                LPCTSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
                CCreateContext* pContext = nullptr);

    // Creates the window from resource nIDResource: its title is the first line of the
    // string, and its menu, accelerator table and icon are those of that ID. WM_CREATE has
    // been handled when this returns.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    // The table PreTranslateMessage translates keys with: the loaded one.
    virtual HACCEL GetDefaultAccelerator();
    // Lays out the client area: each visible control bar takes a strip along its side, and the
    // pane AFX_IDW_PANE_FIRST fills the rest.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void ActivateFrame(int nCmdShow = -1);

    // RepositionBars' nFlag: move the bars, only report the rest (in lpRectParam), or move
    // them and keep lpRectParam's extents as borders around the rest.
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    // Places the visible control bars with identifiers nIDFirst to nIDLast along their sides of
    // lpRectClient (the client area when null) and the child nIDLeftOver in what is left.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr,
                        BOOL bStretch = TRUE);
    // Lays out at the next idle time, once whatever changes the layout has been done.
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    // Shows or hides a bar, and lays out now or (bDelay) at idle time.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The bar among the frame's children with that identifier, or null.
    CControlBar* GetControlBar(UINT nID);
    // The window that shows the frame's messages: the status bar AFX_IDW_STATUS_BAR, or null.
    virtual CWnd* GetMessageBar();
    // Shows a text, or a string of the string table, in the message bar's first pane.
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);

    // Bits of m_nIdleFlags: what the next idle pass does.
    enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
    UINT m_nIdleFlags;
    BOOL m_bInRecalcLayout; // a layout is under way; a nested request waits for it
    // The message bar has been given a text; until then the first idle pass gives it the idle
    // message (the string AFX_IDS_IDLEMESSAGE), when there is one.
    BOOL m_bMessageSet;

    HMENU m_hMenuDefault;
    HACCEL m_hAccelTable;
    UINT m_nIDHelp;
    CString m_strTitle;
    // Menu items that neither an update handler nor a command handler takes are disabled.
    BOOL m_bAutoMenuEnable;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSize(UINT nType, int cx, int cy);
    // Brings the pop-up's items up to date before it opens: each item is routed through
    // OnCmdMsg as CN_UPDATE_COMMAND_UI (a CCmdUI), so the frame's route decides its state.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // The same pass over every pop-up of the menu bar; the bar is drawn again if it changed.
    // A layout that was put off is done first, and the control bars update their items.
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    // View > Status Bar: checked while the bar is visible; the command shows or hides it.
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    BOOL OnBarCheck(UINT nID);
    // The CAP, NUM and SCRL indicators are enabled while their key is toggled on.
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};

namespace afx::platform {
// Sends WM_IDLEUPDATECMDUI to the thread's visible main window and to every other visible
// top-level frame of the thread.
void sendIdleUpdates(CWnd* pMainWnd);
} // namespace afx::platform
