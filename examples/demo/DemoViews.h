// The demo's views. A view is not a window: it names itself in its frame's title, describes
// its content as text, and wears its own menu while it is current (the notes view does).
#pragma once

#include "examples/demo/CounterModel.h"
#include "frame/AFXView.h"
#include "platform/framework/CDC.h"

#include <string>

class DemoView : public AFXView {
public:
    DemoView(CWnd* pParent, AFXSubject* pSubject, std::string name);
    DemoView(const DemoView& source, CWnd* pNewParent);

    const std::string& GetName() const { return m_strName; }
    // What the view shows, as one line of text.
    virtual std::string GetText() const = 0;
    // What Copy puts on the clipboard: the view's content itself.
    virtual std::string GetCopyText() const { return GetText(); }
    // Paints the view's content into its frame's client area, from the frame's OnPaint.
    virtual void Draw(CDC* pDC, const CRect& rect) const;

    void ActivateView() override {}
    BOOL ShowView(CRect rect) override;
    BOOL HideView() override { return TRUE; }
    void RefreshView() override;

protected:
    std::string m_strName;
};

// The default view of every frame: the state of the whole program at a glance.
class HomeView : public DemoView {
public:
    HomeView(CWnd* pParent, CounterModel* pModel);
    HomeView(const HomeView& source, CWnd* pNewParent) : DemoView(source, pNewParent) {}
    std::string GetText() const override;
    void Draw(CDC* pDC, const CRect& rect) const override;
    AFXView* CloneView(CWnd* pNewParent) override { return new HomeView(*this, pNewParent); }
};

// Observes the counter and shows each value the worker thread produces.
class CounterView : public DemoView {
public:
    CounterView(CWnd* pParent, CounterModel* pModel);
    CounterView(const CounterView& source, CWnd* pNewParent);
    void Update(const AFXChanged& change, AFXSubject* pSubject) override;
    std::string GetText() const override;
    void Draw(CDC* pDC, const CRect& rect) const override;
    AFXView* CloneView(CWnd* pNewParent) override { return new CounterView(*this, pNewParent); }
    int GetSeen() const { return m_nSeen; }

private:
    int m_nSeen = 0;
};

// Holds text; refuses to be left, and the program to end, while the text is unsaved.
class NotesView : public DemoView {
public:
    explicit NotesView(CWnd* pParent);
    NotesView(const NotesView& source, CWnd* pNewParent);
    std::string GetText() const override;
    std::string GetCopyText() const override { return m_strText; }
    void Draw(CDC* pDC, const CRect& rect) const override;
    AFXView* CloneView(CWnd* pNewParent) override { return new NotesView(*this, pNewParent); }
    BOOL HideView() override;
    BOOL QueryHide() override { return HideView(); }
    // Its commands and their menu state come from its message map.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    void OnType();
    void OnPaste();
    void OnSave();
    // Save is grayed while the text is saved.
    void OnUpdateSave(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    std::string m_strText;
    bool m_bDirty = false;
};

// A help page that vanishes from the history once it is left.
class HelpView : public DemoView {
public:
    explicit HelpView(CWnd* pParent);
    HelpView(const HelpView& source, CWnd* pNewParent) : DemoView(source, pNewParent) {}
    std::string GetText() const override;
    void Draw(CDC* pDC, const CRect& rect) const override;
    AFXView* CloneView(CWnd* pNewParent) override { return new HelpView(*this, pNewParent); }
};
