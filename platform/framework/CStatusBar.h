// CStatusBar: the frame's status bar, a row of panes along the bottom of its client area. Each
// pane is named by a command identifier (an indicator such as ID_INDICATOR_CAPS, or
// ID_SEPARATOR for a pane the program writes to); SetIndicators loads each indicator's text from
// the string table and sizes the pane to it. At idle time every pane is routed through the
// frame's ON_UPDATE_COMMAND_UI handlers, which enable it (a disabled pane shows no text), check
// it (drawn raised) or set its text. A pane can hold a control, such as a CProgressCtrl, which
// the bar keeps in the pane's rectangle.
#pragma once

#include "platform/framework/CControlBar.h"

#include <vector>

// Identifiers the frame and the bar use; the same as <afxres.h> gives them.
#define ID_SEPARATOR 0
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_VIEW_STATUS_BAR 0xE801
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDS_IDLEMESSAGE 0xE001 // the message pane's text while nothing else is shown

// Pane styles (GetPaneInfo, SetPaneInfo, SetPaneStyle).
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    using CWnd::Create;
    // Makes the bar a child of the frame, along the side the CBRS_* style names; a frame with a
    // sizing border gets a size grip at the bar's right end.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    // The same, with status-bar styles (SBARS_SIZEGRIP) of the control's own.
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                          UINT nID = AFX_IDW_STATUS_BAR);

    // One pane per identifier. An indicator's pane shows its string and is as wide as it; a
    // first pane that is a separator stretches over the room left and has no border. FALSE
    // when a string is missing (its pane is made, empty) or the bar has no window.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    // The pane of an identifier, or -1.
    int CommandToIndex(UINT nIDFind) const;
    // The identifier of a pane (0 for a bad index).
    UINT GetItemID(int nIndex) const;
    // A pane's rectangle in the bar's client coordinates (empty for a bad index).
    void GetItemRect(int nIndex, LPRECT lpRect) const;

    // A pane's text.
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const;
    // Changes a pane's text; with bUpdate FALSE it is shown at the pane's next update (its
    // style, its text, or a layout of the panes). FALSE for a bad index.
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    // A pane's identifier, SBPS_* style and text width (the pane is wider by its borders).
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    // Keeps a child window of the bar (a CProgressCtrl, say) in a pane's rectangle, now and
    // whenever the panes are laid out; null takes it away. FALSE for a bad index or a window
    // that is not the bar's child.
    BOOL SetPaneControl(int nIndex, CWnd* pControl);
    // The control a pane holds, or null.
    CWnd* GetPaneControl(int nIndex) const;

    // As tall as the control makes itself; as wide as it is, or as far as it may stretch.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Routes each pane's identifier through the bar's own update handlers, then pTarget's.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // The panes are laid out again when the bar changes size.
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    struct Pane {
        UINT nID = 0;
        UINT nStyle = 0;
        int cxText = 0;
        CString strText;
        HWND hControl = nullptr;
        bool shown = false; // the control has the pane's text and style
    };

    bool validIndex(int nIndex) const { return nIndex >= 0 && nIndex < int(m_panes.size()); }
    int textWidth(const CString& text) const;
    // Tells the control the pane's text and drawing type.
    void sendPane(int nIndex, BOOL bUpdate);
    // Tells the control every pane's right edge, from the panes' widths and the bar's width.
    void updateAllPanes();

    std::vector<Pane> m_panes;
};
