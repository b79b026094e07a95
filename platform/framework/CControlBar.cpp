/*
 * Gives a frame's bars their strips of the client area and keeps their items current.
 * repositionBars asks each visible bar in the identifier range for its size through
 * CalcFixedLayout and shrinks one shared rectangle as it goes, so bars earlier in the child order
 * take the outer strips. A bar that is shown or hidden asks its parent frame for a new layout, and
 * the idle message reaches OnUpdateCmdUI with that frame as target.
 */
#include "platform/framework/CControlBar.h"

#include "platform/framework/CFrameWnd.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CControlBar::CControlBar() : m_dwStyle(0), m_nCount(0) {}

CControlBar::~CControlBar() = default;

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CRect rect;
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &rect);
    CSize size;
    // 32767 means "as long as the side allows"; repositionBars reads just the thickness, so this
    // length does not enlarge the strip.
    size.cx = bHorz ? (bStretch ? 32767 : rect.Width()) : rect.Width();
    size.cy = bHorz ? rect.Height() : (bStretch ? 32767 : rect.Height());
    return size;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Its own visibility: a bar of a frame that is hidden still keeps up to date.
    if (!m_hWnd || !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE))
        return 0;
    if (auto* pTarget = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        OnUpdateCmdUI(pTarget, BOOL(wParam));
    return 0;
}

void CControlBar::OnShowWindow(BOOL bShow, UINT nStatus) {
    CWnd::OnShowWindow(bShow, nStatus);
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        pFrame->DelayRecalcLayout();
}

void afx::platform::repositionBars(HWND parent, UINT idFirst, UINT idLast, UINT idLeftOver,
                                   bool query, RECT& area, BOOL bStretch) {
    // Handles are collected before anything moves, because MoveWindow sends messages whose
    // handlers may change the child list. Each handle is looked up again in the second loop.
    std::vector<HWND> bars;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = UINT(::GetDlgCtrlID(child));
        // A bar of a frame that is not shown yet is laid out too: its own style counts.
        if (id >= idFirst && id <= idLast && (::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) &&
            dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child)))
            bars.push_back(child);
    }
    for (HWND child : bars) {
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child));
        if (!bar)
            continue; // a bar that an earlier one's move took away
        const DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
        const bool horizontal = (align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
        CSize size = bar->CalcFixedLayout(bStretch, horizontal ? TRUE : FALSE);
        RECT place = area;
        if (align & CBRS_ALIGN_TOP) {
            // The clamp gives a bar that is too thick whatever is left. With area 0 to 300 and a
            // 30 high bar, place becomes 0 to 30 and area starts at 30.
            place.bottom = area.top = std::min(area.bottom, area.top + size.cy);
        } else if (align & CBRS_ALIGN_BOTTOM) {
            place.top = area.bottom = std::max(area.top, area.bottom - size.cy);
        } else if (align & CBRS_ALIGN_LEFT) {
            place.right = area.left = std::min(area.right, area.left + size.cx);
        } else if (align & CBRS_ALIGN_RIGHT) {
            place.left = area.right = std::max(area.left, area.right - size.cx);
        } else {
            continue; // a bar that lies along no side keeps its place
        }
        // A query still shrinks area, so the caller learns the remaining space.
        if (!query)
            ::MoveWindow(child, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, TRUE);
    }
    if (query || idLeftOver == 0)
        return;
    if (HWND leftOver = ::GetDlgItem(parent, int(idLeftOver)))
        ::MoveWindow(leftOver, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     TRUE);
}
