#include "platform/framework/CDialog.h"

#include "platform/framework/CWinThread.h"
#include "platform/framework/ModuleState.h"
#include "platform/user/Dialog.h"
#include "platform/user/WindowHooks.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

struct Attaching {
    CDialog* dialog;
    bool attached;
};

// The dialog manager's first CreateWindowExA is the dialog itself: the object takes the window
// before its first message.
void attachDialog(HWND hWnd, void* context) {
    auto* attaching = static_cast<Attaching*>(context);
    attaching->attached = attaching->dialog->SubclassWindow(hWnd) != FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(pParentWnd) {
    if (lpszTemplateName && IS_INTRESOURCE(lpszTemplateName)) {
        m_lpszTemplateName = lpszTemplateName;
        m_nIDHelp = UINT(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    } else if (lpszTemplateName) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    }
}

CDialog::~CDialog() = default;

HWND CDialog::PreModal() {
    HWND hWnd = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain ? pMain->GetSafeHwnd() : nullptr;
    }
    if (hWnd && !::IsWindow(hWnd))
        return nullptr;
    while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    // A dialog opened from another modal dialog belongs to that dialog, not to the frame the
    // first one disabled.
    if (hWnd && !::IsWindowEnabled(hWnd))
        if (HWND popup = ::GetLastActivePopup(hWnd); popup && ::IsWindowEnabled(popup))
            hWnd = popup;
    return hWnd;
}

INT_PTR CDialog::DoModal() {
    if (!m_lpszTemplateName || m_hWnd)
        return -1;
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    HWND hOwner = PreModal();
    Attaching attaching{this, false};
    afx::platform::setCreateWindowHook(&attachDialog, &attaching);
    INT_PTR result = ::DialogBoxParamA(hInst, m_lpszTemplateName, hOwner, nullptr, 0);
    afx::platform::setCreateWindowHook(nullptr, nullptr);
    // The dialog manager destroyed the window, and its WM_NCDESTROY detached the object; a
    // window that never became the object's leaves nothing to undo either.
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    return result;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    if (!lpszTemplateName || m_hWnd)
        return FALSE;
    if (IS_INTRESOURCE(lpszTemplateName)) {
        m_lpszTemplateName = lpszTemplateName;
        m_nIDHelp = UINT(reinterpret_cast<UINT_PTR>(lpszTemplateName));
    } else {
        if (lpszTemplateName != m_lpszTemplateName)
            m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
        m_nIDHelp = 0;
    }
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    HWND hParent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!hParent) {
        CWnd* pMain = AfxGetMainWnd();
        hParent = pMain ? pMain->GetSafeHwnd() : nullptr;
    }
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    Attaching attaching{this, false};
    afx::platform::setCreateWindowHook(&attachDialog, &attaching);
    HWND hWnd = ::CreateDialogParamA(hInst, m_lpszTemplateName, hParent, nullptr, 0);
    afx::platform::setCreateWindowHook(nullptr, nullptr);
    if (hWnd)
        return TRUE;
    // A dialog that existed and failed later was destroyed, and its WM_NCDESTROY ran
    // PostNcDestroy (which may have deleted the object): touch nothing then. One that never
    // existed gets the same last step here, as a window object's Create does.
    if (!attaching.attached)
        PostNcDestroy();
    return FALSE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

void CDialog::EndDialog(int nResult) {
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    // A failed load has been reported; the dialog stays up with what could be filled.
    if (!UpdateData(FALSE))
        return FALSE;
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (!pMsg || !m_hWnd)
        return FALSE;
    const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    const bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    if (!key && !mouse)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl && pWndCtrl->m_hWnd)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, WPARAM(pWndCtrl->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT nID) {
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const {
    return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    ::MapDialogRect(m_hWnd, lpRect);
}
