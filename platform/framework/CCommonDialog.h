// CCommonDialog: what the framework's file and colour dialogs share: the window they are modal
// to and DoModal. The dialogs themselves are the system's (GetOpenFileNameA, ChooseColorA), run
// by DoModal, not dialog templates of the program's.
#pragma once

#include "platform/framework/CObject.h"
#include "platform/user/User.h"

class CWnd;

class CCommonDialog : public CObject {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    // The dialog is modal to pParentWnd's window, else to the application's main window.
    explicit CCommonDialog(CWnd* pParentWnd);

    // Runs the dialog: IDOK when the person chose, IDCANCEL when cancelled or when the dialog
    // failed (CommDlgExtendedError tells why).
    virtual INT_PTR DoModal() = 0;

    // The window the dialog was given as its parent (null when none).
    CWnd* m_pParentWnd;

protected:
    // The window a dialog run now is modal to: the parent's, else the main window's, else none.
    HWND PreModal() const;
};
