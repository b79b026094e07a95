/*
 * Keeps a vector of panes as the record of what the bar should show and passes it to the status
 * bar control by messages. A change of text or style goes out through sendPane, while a change of
 * widths, pane count or bar size goes through updateAllPanes, which also sends panes still waiting
 * and moves the controls they hold. OnUpdateCmdUI lets command handlers change the panes through
 * CStatusCmdUI. There are no panes until CreateEx succeeds, and SetIndicators then replaces them
 * all.
 */
#include "platform/framework/CStatusBar.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CFrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// A pane is wider than its text by its edges and the room the control leaves around the text.
constexpr int kPaneExtra = 2 * (1 + 3);
// The style bits the control itself understands. SBPS_DISABLED and SBPS_STRETCH belong to this
// class and are masked out before a message is sent.
constexpr UINT kDrawingTypes = SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW;

// One pane being brought up to date: enabling shows its text, checking draws it raised.
class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        auto* pBar = static_cast<CStatusBar*>(m_pOther);
        const UINT style = pBar->GetPaneStyle(int(m_nIndex));
        // Only the disabled bit changes. The text stays in the pane while sendPane shows an empty
        // string, so enabling the pane brings it back.
        const UINT wanted = bOn ? style & ~UINT(SBPS_DISABLED) : style | UINT(SBPS_DISABLED);
        if (wanted != style)
            pBar->SetPaneStyle(int(m_nIndex), wanted);
    }
    void SetCheck(int nCheck) override {
        auto* pBar = static_cast<CStatusBar*>(m_pOther);
        const UINT style = pBar->GetPaneStyle(int(m_nIndex));
        // Any non-zero check raises the pane, so 2 looks the same as 1.
        const UINT wanted = nCheck ? style | UINT(SBPS_POPOUT) : style & ~UINT(SBPS_POPOUT);
        if (wanted != style)
            pBar->SetPaneStyle(int(m_nIndex), wanted);
    }
    void SetText(LPCTSTR lpszText) override {
        if (lpszText != nullptr)
            static_cast<CStatusBar*>(m_pOther)->SetPaneText(int(m_nIndex), lpszText);
    }
};

} // namespace

CStatusBar::CStatusBar() = default;

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
    if (!pParentWnd || !pParentWnd->m_hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    afx::platform::registerStatusBarClass();
    // The CBRS_* bits are kept here and left out of the window style built next.
    m_dwStyle = dwStyle & CBRS_ALL;
    // The frame's layout places the bar; the control only takes its own height.
    DWORD style = (dwStyle & ~DWORD(CBRS_ALL)) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY |
                  CCS_NODIVIDER;
    if (::GetWindowLongA(pParentWnd->m_hWnd, GWL_STYLE) & WS_THICKFRAME)
        style |= SBARS_SIZEGRIP;
    if (!CWnd::Create(STATUSCLASSNAME, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // One empty pane to begin with, so index 0 is valid before SetIndicators is called.
    m_panes.assign(1, Pane{});
    m_nCount = 1;
    return TRUE;
}

int CStatusBar::textWidth(const CString& text) const {
    if (text.IsEmpty())
        return 0;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return 0;
    // The text is measured in the font the control reports. When it reports none, the default GUI
    // font stands in.
    auto font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return int(size.cx);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // Bad arguments are refused before anything changes, so the old panes survive. The limit of
    // 256 also keeps each pane index within the low byte that sendPane gives it.
    if (!m_hWnd || nIDCount < 0 || nIDCount > 256 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    BOOL result = TRUE;
    // A count of 0 still leaves one empty pane. The new panes start with shown false and no
    // control, so earlier texts, styles and controls are dropped and updateAllPanes sends every
    // pane.
    m_panes.assign(std::size_t(std::max(nIDCount, 1)), Pane{});
    for (int i = 0; i < nIDCount; ++i) {
        Pane& pane = m_panes[std::size_t(i)];
        pane.nID = lpIDArray[i];
        if (pane.nID != ID_SEPARATOR) {
            if (!pane.strText.LoadString(pane.nID))
                result = FALSE; // the pane stays, empty, so the others keep their places
            pane.cxText = textWidth(pane.strText);
        } else {
            // A pane the program writes to: a quarter of the screen, the first one stretching.
            pane.cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
            if (i == 0)
                pane.nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
        }
    }
    m_nCount = int(m_panes.size());
    updateAllPanes();
    return result;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    // The first match wins, so with several separators the answer is the leftmost one.
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nID == nIDFind)
            return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    // 0 is also ID_SEPARATOR, so the result alone does not tell a bad index from a separator.
    return validIndex(nIndex) ? m_panes[std::size_t(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (!lpRect)
        return;
    *lpRect = RECT{};
    if (m_hWnd && validIndex(nIndex))
        ::SendMessageA(m_hWnd, SB_GETRECT, WPARAM(nIndex), LPARAM(lpRect));
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return validIndex(nIndex) ? m_panes[std::size_t(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
    rString = GetPaneText(nIndex);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    if (!validIndex(nIndex))
        return FALSE;
    Pane& pane = m_panes[std::size_t(nIndex)];
    CString text = lpszNewText != nullptr ? lpszNewText : "";
    // The shown test matters: text stored earlier with bUpdate FALSE is equal here but has not
    // reached the control yet.
    if (text == pane.strText && pane.shown)
        return TRUE; // the idle update sets the same text again and again: nothing to redraw
    pane.strText = text;
    // Cleared before sendPane, which may return without sending; the pane then waits for a later
    // update.
    pane.shown = false;
    sendPane(nIndex, bUpdate);
    return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    if (!validIndex(nIndex)) {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Pane& pane = m_panes[std::size_t(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (!validIndex(nIndex))
        return;
    Pane& pane = m_panes[std::size_t(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = std::max(0, cxWidth);
    // Makes updateAllPanes send the pane's style again along with its new width.
    pane.shown = false;
    updateAllPanes();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    return validIndex(nIndex) ? m_panes[std::size_t(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (!validIndex(nIndex) || m_panes[std::size_t(nIndex)].nStyle == nStyle)
        return;
    // The exclusive or leaves the stretch bit set only when old and new styles differ in it. That
    // bit alone among the styles affects the widths, so other changes need no new layout.
    const bool stretchChanged =
        ((m_panes[std::size_t(nIndex)].nStyle ^ nStyle) & SBPS_STRETCH) != 0;
    // Stored before the layout, which reads the style from the pane.
    m_panes[std::size_t(nIndex)].nStyle = nStyle;
    if (stretchChanged)
        updateAllPanes();
    sendPane(nIndex, TRUE);
}

BOOL CStatusBar::SetPaneControl(int nIndex, CWnd* pControl) {
    if (!validIndex(nIndex))
        return FALSE;
    HWND hControl = pControl != nullptr ? pControl->m_hWnd : nullptr;
    // The control must be a child of the bar because updateAllPanes moves it in the bar's client
    // coordinates. A null pControl passes this test and clears the pane.
    if (pControl != nullptr && (!hControl || ::GetParent(hControl) != m_hWnd))
        return FALSE;
    // The window handle is kept, not the CWnd pointer, so IsWindow can later tell whether the
    // control still exists.
    m_panes[std::size_t(nIndex)].hControl = hControl;
    updateAllPanes();
    return TRUE;
}

CWnd* CStatusBar::GetPaneControl(int nIndex) const {
    if (!validIndex(nIndex))
        return nullptr;
    HWND hControl = m_panes[std::size_t(nIndex)].hControl;
    return ::IsWindow(hControl) ? CWnd::FromHandle(hControl) : nullptr;
}

void CStatusBar::sendPane(int nIndex, BOOL bUpdate) {
    if (!m_hWnd || !bUpdate)
        return; // shown with the pane's next update
    Pane& pane = m_panes[std::size_t(nIndex)];
    pane.shown = true;
    // The drawing type is combined with the pane index in one WPARAM: pane 2 with SBPS_POPOUT
    // (0x0200) is sent as 0x0202.
    const UINT type = pane.nStyle & kDrawingTypes;
    const char* text = (pane.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCTSTR>(pane.strText);
    ::SendMessageA(m_hWnd, SB_SETTEXTA, WPARAM(UINT(nIndex) | type), LPARAM(text));
}

void CStatusBar::updateAllPanes() {
    if (!m_hWnd || m_panes.empty())
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // borders[0] is used as the margin at the left and borders[2] as the gap between panes. Both
    // stay 0 if the control does not fill them in.
    int borders[3] = {0, 0, 0};
    ::SendMessageA(m_hWnd, SB_GETBORDERS, 0, LPARAM(borders));
    const bool grip = (::GetWindowLongA(m_hWnd, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
    // The grip is as wide as the bar is high.
    const int available = client.right - (grip ? client.bottom : 0) - borders[0];
    std::vector<int> widths;
    // Starts with the gaps between the panes, one fewer than there are panes; the loop adds the
    // width of each pane that does not stretch.
    int fixed = borders[2] * int(m_panes.size() - 1);
    int stretch = -1;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        widths.push_back(m_panes[i].cxText + kPaneExtra);
        // Only the first pane with the stretch style stretches. A later one keeps its own width
        // and counts as fixed.
        if (stretch < 0 && (m_panes[i].nStyle & SBPS_STRETCH))
            stretch = int(i);
        else
            fixed += widths.back();
    }
    // The stretching pane gets what is left, or 0 when the bar is too narrow. With a client area
    // 400 by 20, a grip, no left margin, gaps of 2 and two other panes of text width 30, available
    // is 380 and fixed is 4 + 2 * 38 = 80, which leaves 300. The right edges are then 300, 340 and
    // 380.
    if (stretch >= 0)
        widths[std::size_t(stretch)] = std::max(available - fixed, 0);
    std::vector<int> edges;
    int x = borders[0];
    for (int width : widths) {
        x += width;
        edges.push_back(x);
        x += borders[2];
    }
    ::SendMessageA(m_hWnd, SB_SETPARTS, WPARAM(edges.size()), LPARAM(edges.data()));
    // Sent after the parts are set, because a new pane has no part in the control before that.
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (!m_panes[i].shown)
            sendPane(int(i), TRUE);
    // Controls are moved last, since SB_GETRECT has to answer with the new edges.
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        HWND hControl = m_panes[i].hControl;
        if (!hControl)
            continue;
        // A control destroyed in the meantime is forgotten here, which leaves an ordinary text
        // pane.
        if (!::IsWindow(hControl)) {
            m_panes[i].hControl = nullptr;
            continue;
        }
        RECT r{};
        ::SendMessageA(m_hWnd, SB_GETRECT, WPARAM(i), LPARAM(&r));
        // Inside the pane's edge.
        ::MoveWindow(hControl, r.left + 1, r.top + 1, std::max<LONG>(0, r.right - r.left - 2),
                     std::max<LONG>(0, r.bottom - r.top - 2), TRUE);
    }
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    return CControlBar::CalcFixedLayout(bStretch, bHorz);
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
    // The control takes its own height first; a bar that grew or shrank asks for a new layout.
    Default();
    CRect rect;
    ::GetClientRect(m_hWnd, &rect);
    // cy is the height the message gave, and rect is measured after the control has handled it, so
    // a difference means the control chose another height. A parent that is not a CFrameWnd is not
    // told.
    if (rect.Height() != cy) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
            pFrame->DelayRecalcLayout();
    }
    (void)nType;
    (void)cx;
    // Runs for every size change, because the stretching pane's width depends on the bar's width.
    updateAllPanes();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
    CStatusCmdUI state;
    state.m_pOther = this;
    // Copied to a local because a handler may destroy this object, after which m_hWnd could not be
    // read for the test below.
    HWND hWnd = m_hWnd;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(m_panes.size());
        state.m_nID = m_panes[i].nID;
        // Separators have no command to route; the program sets their text itself.
        if (state.m_nID == ID_SEPARATOR)
            continue;
        // The bar's own handlers first, then the frame's route. Indicators are never disabled
        // for want of a handler.
        if (CWnd::OnCmdMsg(state.m_nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr))
            continue;
        state.DoUpdate(pTarget, FALSE);
        if (!::IsWindow(hWnd))
            return; // a handler closed the frame, and the bar with it
    }
}
