// AFXView: the base of every view that a frame holds in its history. A view is a command target
// that observes one subject, knows the frame window it lives in, names its own menu and
// accelerator table by resource ID, may refuse to be left or to let the program end, and can
// copy itself for another frame. The frame that receives a view owns it.
//
// Automation: every AFXView switches its dispatch part on in its constructors, so that the
// frame's "GetView" can hand out any current view, whichever derived class it is.
#pragma once

#include "frame/AFXObserver.h"
#include "platform/framework/Afx.h"

// {CBB3AF60-C53E-11D3-8255-00105A272B96}
extern const IID IID_AFXView;

// A view in a frame's history (see above).
class AFXView : public AFXObserver, public CCmdTarget {
public:
    // A view living in the frame window pParent and observing pSubject (attached here when not
    // null), without a menu or accelerator table of its own.
    AFXView(CWnd* pParent = nullptr, AFXSubject* pSubject = nullptr);
    // The copying constructor with which derived views implement CloneView: the new parent,
    // the source's subject (attached again, as a second observer) and throwaway flag. The menu
    // and accelerator IDs are copied too, so a clone wears the same menu as its source.
    AFXView(const AFXView& source, CWnd* pNewParent);
    // Detaches from the subject; the subject lives on.
    ~AFXView() override;

    // Told of a change of the subject; does nothing here.
    void Update(const AFXChanged& change, AFXSubject* pSubject) override;

    // The subject the view observes, or NULL.
    virtual AFXSubject* GetSubject();
    // Detaches from the current subject, then observes pSubject (attaching to it when not null).
    virtual void SetSubject(AFXSubject* pSubject);

    // A derived view reacts here to its frame being activated.
    virtual void ActivateView() = 0;
    // A derived view shows itself in its frame here, having just become current; rect is empty
    // (all 0). Nonzero once shown: the frame then installs the view's menu and accelerators.
    virtual BOOL ShowView(CRect rect) = 0;
    // A derived view agrees here to be left, or to let its frame close; zero refuses.
    virtual BOOL HideView() = 0;
    // Asked before the application ends; zero cancels the exit.
    virtual BOOL QueryHide();
    // A derived view redraws its content from its subject here; the library never calls it.
    virtual void RefreshView() = 0;
    // A derived view answers a new copy of itself, made with new, for another frame.
    virtual AFXView* CloneView(CWnd* pNewParent) = 0;

    // The frame window the view lives in.
    virtual CWnd* GetParent();
    // Marks the view as a throwaway view: its frame deletes it once it is left.
    virtual void Throwaway(bool bThrowaway);
    // Whether the view is a throwaway view.
    virtual bool Throwaway() const;

    // A new menu object that the caller owns, or NULL when the view has no menu of its own or
    // it cannot be loaded (nothing is left behind then).
    virtual CMenu* GetViewMenu();
    // The resource ID of the view's own menu; 0 for none.
    virtual void SetViewMenu(WORD nID);
    // The view's accelerator table, or NULL. Tables come from resources and are never destroyed.
    virtual HACCEL GetViewAccelerators();
    // The resource ID of the view's own accelerator table; 0 for none.
    virtual void SetViewAccelerators(WORD nID);
    // Asks the parent frame to install the current view's menu and accelerators again.
    virtual void UpdateMenu();

    // Declines every command; a derived view that handles commands overrides it.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // The frame window the view lives in.
    CWnd* m_pParent;
    // The subject the view observes, or NULL; not owned.
    AFXSubject* m_pSubject;
    // The resource ID of the view's menu, 0 for none.
    WORD m_nMenuID;
    // The resource ID of the view's accelerator table, 0 for none.
    WORD m_nAccelID;
    // Whether the frame deletes the view once it is left.
    bool m_bThrowaway;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
