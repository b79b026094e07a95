// ChildView.cpp : implementation of the views
//
#include "stdafx.h"
#include "ChildView.h"

#ifdef _DEBUG
#define new DEBUG_NEW
#endif

BEGIN_MESSAGE_MAP(CInfoView, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CInfoView::CInfoView() {}

CInfoView::~CInfoView() {}

// WS_CHILD without WS_VISIBLE creates the view hidden; CMainFrame::SwitchView shows it.
BOOL CInfoView::CreateView(LPCTSTR lpszName, CWnd* pParentWnd, UINT nID) {
    m_strName = lpszName;
    // No class name: the framework's default window class.
    return Create(NULL, lpszName, WS_CHILD, CRect(0, 0, 400, 300), pParentWnd, nID);
}

void CInfoView::SetText(LPCTSTR lpszText) {
    m_strText = lpszText;
    // Before the window exists the text is only stored; OnPaint draws it from m_strText later.
    if (GetSafeHwnd() != NULL) {
        SetWindowText(m_strText);
        Invalidate();
    }
}

void CInfoView::OnPaint() {
    CPaintDC dc(this); // device context for painting
    ++m_nPaints;
    CRect rect;
    GetClientRect(&rect);
    dc.FillSolidRect(&rect, RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 128));
    dc.DrawText(m_strText, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CClockView::Tick(const CTime& time) {
    ++m_nTicks;
    SetText(time.Format(_T("%H:%M:%S")));
}

void CCounterView::SetCount(int nCount) {
    m_nCount = nCount;
    CString strText;
    // CMainFrame::OnEditPaste recognises this "Counter:" prefix, so a copied counter can be pasted
    // back; change both together.
    strText.Format(_T("Counter: %d"), m_nCount);
    SetText(strText);
}

// The window shows just the newest line, while m_lines holds up to 100: adding a 101st drops the
// oldest.
void CLogView::AddLine(LPCTSTR lpszLine) {
    m_lines.AddTail(lpszLine);
    // Keep the last hundred lines.
    while (m_lines.GetCount() > 100)
        m_lines.RemoveHead();
    SetText(lpszLine);
}
