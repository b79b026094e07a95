/*
 * Passes template identifier zero to CDialog, since no program template is used.
 */
#include "platform/framework/CCommonDialog.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog(UINT(0), pParentWnd) {}
