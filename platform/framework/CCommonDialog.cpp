#include "platform/framework/CCommonDialog.h"

#include "platform/framework/CWinThread.h"
#include "platform/framework/CWnd.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CObject)

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {}

HWND CCommonDialog::PreModal() const {
    if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd()))
        return m_pParentWnd->GetSafeHwnd();
    CWnd* main = AfxGetMainWnd();
    return main && ::IsWindow(main->GetSafeHwnd()) ? main->GetSafeHwnd() : nullptr;
}
