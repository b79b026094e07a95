// CControlBar: a bar along one side of a frame (the status bar is one). The frame's layout asks
// each visible bar for its size, gives it a strip of its client area along the side its style
// names, and leaves the rest to the view; at idle time the bar brings its items up to date
// through the frame's command-update handlers.
#pragma once

#include "platform/framework/CWnd.h"

class CFrameWnd;

// Bar styles: the side a bar lies along and the borders it draws. They travel in the low word
// of Create's style and are kept apart from the window's own style bits.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_ALL 0x0040FFFFL

// The identifiers the frame's layout treats as its bars.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    // The bar's CBRS_* style.
    DWORD GetBarStyle() const { return m_dwStyle; }
    // Changes the bar's CBRS_* style; the frame's next layout places it accordingly.
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }
    // The number of items (a status bar's panes).
    int GetCount() const { return m_nCount; }

    // The size the bar wants: its thickness across its side, and along the side the length it
    // has now, or the whole length with bStretch.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Brings the bar's items up to date through pTarget's CN_UPDATE_COMMAND_UI handlers.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    // WM_IDLEUPDATECMDUI from the frame: a visible bar updates its items.
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    // A bar shown or hidden changes the frame's layout, which the frame redoes at idle time.
    void OnShowWindow(BOOL bShow, UINT nStatus);

    DWORD m_dwStyle; // CBRS_* bits
    int m_nCount;    // the number of items

    DECLARE_MESSAGE_MAP()
};

namespace afx::platform {

// Lays out the bars among parent's visible children whose identifiers lie from idFirst to
// idLast: each takes a strip along its side of *area (the parent's client area when null),
// which shrinks by it. With query set nothing moves; else the bars are moved and the child
// idLeftOver (when there is one) fills what is left. The rest is returned in *area.
void repositionBars(HWND parent, UINT idFirst, UINT idLast, UINT idLeftOver, bool query, RECT& area,
                    BOOL bStretch);

} // namespace afx::platform
