// CProgressCtrl: the progress bar control ("msctls_progress32") as a window object; each member
// sends the control its message.
#pragma once

#include "platform/framework/CWnd.h"

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl();
    ~CProgressCtrl() override;

    using CWnd::Create;
    // Makes the control a child of pParentWnd (WS_CHILD is added); PBS_SMOOTH and PBS_VERTICAL
    // choose how it is drawn.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                          UINT nID);

    // The range the position lies in: 0 to 100 until it is set.
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    // The position, kept inside the range; the setters answer the previous one.
    int GetPos() const;
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    // The step StepIt advances by (10 until it is set); SetStep answers the previous one.
    int GetStep() const;
    int SetStep(int nStep);
    // Advances by the step, starting over from the other end past either end; answers the
    // previous position.
    int StepIt();
    // The colours of the bar and of its background (CLR_DEFAULT: the system's); the setters
    // answer the previous colour.
    COLORREF SetBarColor(COLORREF clrBar);
    COLORREF SetBkColor(COLORREF clrNew);
    COLORREF GetBarColor() const;
    COLORREF GetBkColor() const;

private:
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
};
