// CDialog: a window object for a dialog made from a template. The platform's dialog manager
// makes the window, runs the keyboard and the modal loop; the object is attached before the
// dialog's first message, so WM_INITDIALOG and every command reach its message map, and
// Enter and Esc arrive as IDOK and IDCANCEL at OnOK and OnCancel.
#pragma once

#include "platform/framework/CWnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    // The template is found along the resource chain when the dialog is made.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: its owner (the parent's top-level window, else the main window)
    // is disabled until EndDialog, and the EndDialog result is returned; -1 when the dialog
    // could not be made.
    virtual INT_PTR DoModal();
    // Makes a modeless dialog; FALSE when the template or a control could not be made.
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Ends a modal dialog's loop with nResult; a modeless dialog is hidden (destroying it is
    // the program's).
    void EndDialog(int nResult);

    // Called with WM_INITDIALOG: fills the controls from the members (UpdateData(FALSE)).
    // TRUE lets the dialog manager give the focus to the first control.
    virtual BOOL OnInitDialog();
    // IDOK: reads and validates the controls and ends the dialog with IDOK only if that
    // succeeded.
    virtual void OnOK();
    // IDCANCEL: ends the dialog with IDCANCEL.
    virtual void OnCancel();

    // Passes the dialog's keyboard and mouse input to the dialog manager (modeless dialogs).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Focus and default button.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    // Dialog units to pixels, in the dialog's font.
    void MapDialogRect(LPRECT lpRect) const;

    LPCTSTR m_lpszTemplateName; // the template's name, or MAKEINTRESOURCE of its identifier
    UINT m_nIDHelp;             // the template's identifier, 0 for a named template
    CWnd* m_pParentWnd;         // the owner asked for; null for the main window

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // The owner a modal dialog disables: the top-level window above the parent, or the
    // window that is active above it when that one is disabled already.
    HWND PreModal();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strTemplateName; // the copy m_lpszTemplateName points into for a named template
};
