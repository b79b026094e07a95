/*
 * Drives a progress bar control by messages: the range, position, step and colour members each go
 * through send, and the control keeps the values, so nothing is stored here between calls. Create
 * is CreateEx without an extended style, and CreateEx must succeed before the other calls have any
 * effect.
 */
#include "platform/framework/CProgressCtrl.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

CProgressCtrl::CProgressCtrl() = default;

CProgressCtrl::~CProgressCtrl() = default;

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                             UINT nID) {
    // A parent without a window is refused before anything is made, and the last error tells the
    // caller why.
    if (!pParentWnd || !pParentWnd->m_hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The window class must be registered before CreateEx names it.
    afx::platform::registerProgressClass();
    return CWnd::CreateEx(dwExStyle, PROGRESS_CLASS, nullptr, dwStyle | WS_CHILD, rect, pParentWnd,
                          nID);
}

// A control without a window answers 0 to everything, as a message to no window does.
LRESULT CProgressCtrl::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return m_hWnd ? ::SendMessageA(m_hWnd, message, wParam, lParam) : 0;
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
    // Both limits share one LPARAM, the lower in the low word. The WORD casts keep a negative
    // limit inside its half: -10 and 100 become 0xFFF6 and 0x0064.
    send(PBM_SETRANGE, 0, MAKELPARAM(WORD(nLower), WORD(nUpper)));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    send(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper));
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    // Zeroed because without a window nothing fills it in, and both limits then come out as 0.
    PBRANGE range{0, 0};
    send(PBM_GETRANGE, TRUE, LPARAM(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}

int CProgressCtrl::GetPos() const {
    return int(send(PBM_GETPOS));
}

int CProgressCtrl::SetPos(int nPos) {
    return int(send(PBM_SETPOS, WPARAM(nPos)));
}

// Here nPos is a distance from the present position, not a position.
int CProgressCtrl::OffsetPos(int nPos) {
    return int(send(PBM_DELTAPOS, WPARAM(nPos)));
}

int CProgressCtrl::GetStep() const {
    return int(send(PBM_GETSTEP));
}

int CProgressCtrl::SetStep(int nStep) {
    return int(send(PBM_SETSTEP, WPARAM(nStep)));
}

int CProgressCtrl::StepIt() {
    return int(send(PBM_STEPIT));
}

COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) {
    return COLORREF(send(PBM_SETBARCOLOR, 0, LPARAM(clrBar)));
}

COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew) {
    return COLORREF(send(PBM_SETBKCOLOR, 0, LPARAM(clrNew)));
}

COLORREF CProgressCtrl::GetBarColor() const {
    return COLORREF(send(PBM_GETBARCOLOR));
}

COLORREF CProgressCtrl::GetBkColor() const {
    return COLORREF(send(PBM_GETBKCOLOR));
}
