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

class AFXView : public AFXObserver, public CCmdTarget {
public:
    AFXView(CWnd* pParent = NULL, AFXSubject* pSubject = NULL);
    // The copying constructor with which derived views implement CloneView: the new parent,
    // the source's subject (attached again, as a second observer) and throwaway flag. The menu
    // and accelerator IDs are copied too, so a clone wears the same menu as its source.
    AFXView(const AFXView& source, CWnd* pNewParent);
    // Detaches from the subject; the subject lives on.
    virtual ~AFXView();

    void Update(const AFXChanged& change, AFXSubject* pSubject) override;

    virtual AFXSubject* GetSubject();
    virtual void SetSubject(AFXSubject* pSubject);

    // A derived view supplies these: its reaction to its frame being activated; showing itself
    // in its frame (nonzero once shown); and agreeing to be left (zero refuses).
    virtual void ActivateView() = 0;
    virtual BOOL ShowView(CRect rect) = 0;
    virtual BOOL HideView() = 0;
    // Asked before the application ends; zero cancels the exit.
    virtual BOOL QueryHide();
    // A derived view redraws its content from its subject here; the library never calls it.
    virtual void RefreshView() = 0;
    // A derived view answers a new copy of itself, made with new, for another frame.
    virtual AFXView* CloneView(CWnd* pNewParent) = 0;

    virtual CWnd* GetParent();
    virtual void Throwaway(bool bThrowaway);
    virtual bool Throwaway() const;

    // A new menu object that the caller owns, or NULL when the view has no menu of its own or
    // it cannot be loaded (nothing is left behind then).
    virtual CMenu* GetViewMenu();
    virtual void SetViewMenu(WORD nID);
    // The view's accelerator table, or NULL. Tables come from resources and are never destroyed.
    virtual HACCEL GetViewAccelerators();
    virtual void SetViewAccelerators(WORD nID);
    // Asks the parent frame to install the current view's menu and accelerators again.
    virtual void UpdateMenu();

    // Declines every command; a derived view that handles commands overrides it.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    CWnd* m_pParent;
    AFXSubject* m_pSubject;
    WORD m_nMenuID;
    WORD m_nAccelID;
    bool m_bThrowaway;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
