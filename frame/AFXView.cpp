/*
 * Supplies the shared half of a view: its tie to one subject, its menu and accelerator IDs, and
 * its default answers to the frame. Construction attaches the view to its subject and destruction
 * detaches it, so the subject must outlive the view or be replaced through SetSubject first. Menu
 * and accelerator setters store only an ID; resources are loaded when the getters are called.
 */
#include "frame/AFXView.h"

#include "frame/AFXFrame.h"
#include "frame/DeletionWatch.h"

#include <new>

// {CBB3AF60-C53E-11D3-8255-00105A272B96}
const IID IID_AFXView = {
    0xCBB3AF60, 0xC53E, 0x11D3, {0x82, 0x55, 0x00, 0x10, 0x5A, 0x27, 0x2B, 0x96}};

BEGIN_DISPATCH_MAP(AFXView, CCmdTarget)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(AFXView, CCmdTarget)
INTERFACE_PART(AFXView, IID_AFXView, Dispatch)
END_INTERFACE_MAP()

AFXView::AFXView(CWnd* pParent, AFXSubject* pSubject)
    : m_pParent(pParent), m_pSubject(pSubject), m_nMenuID(0), m_nAccelID(0), m_bThrowaway(false) {
    EnableAutomation();
    if (m_pSubject != NULL)
        m_pSubject->Attach(this);
}

// Both bases start fresh instead of being copied, so the clone enables automation and attaches to
// the shared subject itself.
AFXView::AFXView(const AFXView& source, CWnd* pNewParent)
    : AFXObserver(), CCmdTarget(), m_pParent(pNewParent), m_pSubject(source.m_pSubject),
      m_nMenuID(source.m_nMenuID), m_nAccelID(source.m_nAccelID),
      m_bThrowaway(source.m_bThrowaway) {
    EnableAutomation();
    if (m_pSubject != NULL)
        m_pSubject->Attach(this);
}

AFXView::~AFXView() {
    // Watches compare raw addresses, so they must be given an AFXView pointer; a CCmdTarget
    // pointer to the same view has a different address.
    afx::platform::DeletionWatch::noteDeleted(this);
    if (m_pSubject != NULL)
        m_pSubject->Detach(this);
}

void AFXView::Update(const AFXChanged&, AFXSubject*) {}

AFXSubject* AFXView::GetSubject() {
    return m_pSubject;
}

// Passing the current subject again detaches and reattaches the view, leaving one attachment.
void AFXView::SetSubject(AFXSubject* pSubject) {
    if (m_pSubject != NULL)
        m_pSubject->Detach(this);
    m_pSubject = pSubject;
    if (m_pSubject != NULL)
        m_pSubject->Attach(this);
}

BOOL AFXView::QueryHide() {
    return TRUE;
}

CWnd* AFXView::GetParent() {
    return m_pParent;
}

void AFXView::Throwaway(bool bThrowaway) {
    m_bThrowaway = bThrowaway;
}

bool AFXView::Throwaway() const {
    return m_bThrowaway;
}

CMenu* AFXView::GetViewMenu() {
    if (m_nMenuID == 0)
        return NULL;
    CMenu* pMenu = new (std::nothrow) CMenu;
    if (pMenu == NULL)
        return NULL;
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(m_nMenuID), RT_MENU);
    HMENU hMenu = hInst != NULL ? ::LoadMenuA(hInst, MAKEINTRESOURCE(m_nMenuID)) : NULL;
    // A failed load gives a null handle, which Attach rejects, so the empty CMenu is deleted here.
    if (!pMenu->Attach(hMenu)) {
        delete pMenu;
        return NULL;
    }
    return pMenu;
}

void AFXView::SetViewMenu(WORD nID) {
    m_nMenuID = nID;
}

HACCEL AFXView::GetViewAccelerators() {
    if (m_nAccelID == 0)
        return NULL;
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(m_nAccelID), RT_ACCELERATOR);
    return hInst != NULL ? ::LoadAcceleratorsA(hInst, MAKEINTRESOURCE(m_nAccelID)) : NULL;
}

void AFXView::SetViewAccelerators(WORD nID) {
    m_nAccelID = nID;
}

// SendMessageA returns only after the parent has handled the request; without a window nothing is
// sent.
void AFXView::UpdateMenu() {
    if (m_pParent != NULL && m_pParent->GetSafeHwnd() != NULL)
        ::SendMessageA(m_pParent->GetSafeHwnd(), WM_UPDATEMENU, 0, 0);
}

BOOL AFXView::OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) {
    return FALSE;
}
