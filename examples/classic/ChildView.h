// ChildView.h : the three views the frame switches between
//
#pragma once

// CInfoView: a child window that shows one line of text.
class CInfoView : public CWnd {
public:
    CInfoView();
    virtual ~CInfoView();

    BOOL CreateView(LPCTSTR lpszName, CWnd* pParentWnd, UINT nID);
    void SetText(LPCTSTR lpszText);
    const CString& GetText() const { return m_strText; }
    const CString& GetName() const { return m_strName; }
    int GetPaintCount() const { return m_nPaints; }

protected:
    CString m_strName;
    CString m_strText;
    int m_nPaints = 0;

    // Generated message map functions
protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// The clock: the time of day, set by the frame's timer.
class CClockView : public CInfoView {
public:
    void Tick(const CTime& time);
    int GetTicks() const { return m_nTicks; }

protected:
    int m_nTicks = 0;
};

// The counter: a number the user adds to and resets.
class CCounterView : public CInfoView {
public:
    void SetCount(int nCount);
    int GetCount() const { return m_nCount; }

protected:
    int m_nCount = 0;
};

// The log: the lines the program wrote, newest last.
class CLogView : public CInfoView {
public:
    void AddLine(LPCTSTR lpszLine);
    INT_PTR GetLineCount() const { return m_lines.GetCount(); }
    const CStringList& GetLines() const { return m_lines; }

protected:
    CStringList m_lines;
};
