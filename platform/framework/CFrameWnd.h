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
    // Lays out the client area: the pane AFX_IDW_PANE_FIRST fills it.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void ActivateFrame(int nCmdShow = -1);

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
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

namespace afx::platform {
// Sends WM_IDLEUPDATECMDUI to the thread's visible main window and to every other visible
// top-level frame of the thread.
void sendIdleUpdates(CWnd* pMainWnd);
} // namespace afx::platform
