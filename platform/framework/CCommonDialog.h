// CCommonDialog: the base of the framework's file and colour dialogs. Each is a CDialog whose
// DoModal runs the system's dialog (GetOpenFileNameA, ChooseColorA) instead of a template of the
// program's, modal to the owner CDialog::PreModal finds (the parent's top-level window, else the
// main window, or the modal dialog open above it); the object itself never has a window.
#pragma once

#include "platform/framework/CDialog.h"

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    // The dialog is modal to pParentWnd's window, else to the application's main window.
    explicit CCommonDialog(CWnd* pParentWnd);
};
