// A dialog written as ported code writes one: through <afxwin.h>, with an IDD enum, the
// unsuffixed names, afx_msg handlers and the wizard's DoDataExchange, run with DoModal and
// driven through the input API from a thread timer.
#include <afxwin.h>
#include <tchar.h>

#include "tests/platform/framework/rc/dialogclass.h"
#include "tests/support/PlatformTest.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class CNoteDlg : public CDialog {
public:
    enum { IDD = IDD_NOTIFY };
    CNoteDlg(CWnd* pParent = NULL) : CDialog(CNoteDlg::IDD, pParent), m_nSize(0) {}

    CString m_strNote;
    int m_nSize;
    CEdit m_editNote;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    afx_msg void OnApply();
    afx_msg void OnChangeNote();
    DECLARE_MESSAGE_MAP()
};

void CNoteDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NOTE, m_editNote);
    DDX_Text(pDX, IDC_NOTE, m_strNote);
    DDV_MaxChars(pDX, m_strNote, 10);
    DDX_Radio(pDX, IDC_SMALL, m_nSize);
}

BEGIN_MESSAGE_MAP(CNoteDlg, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_EN_CHANGE(IDC_NOTE, OnChangeNote)
END_MESSAGE_MAP()

BOOL CNoteDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(_T("Classic note"));
    GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
    return TRUE;
}

void CNoteDlg::OnChangeNote() {
    CString text;
    m_editNote.GetWindowText(text);
    GetDlgItem(IDC_APPLY)->EnableWindow(!text.IsEmpty());
}

void CNoteDlg::OnApply() {
    if (!UpdateData(TRUE))
        return;
    m_editNote.SetSel(0, -1);
    m_editNote.ReplaceSel(_T("applied"));
}

// Steps run from a thread timer of the dialog's loop, one per tick, with a limit on the ticks
// so that a dialog that never ends fails the test instead of hanging it.
std::vector<std::function<void(HWND)>> steps;
std::size_t nextStep = 0;
int ticks = 0;

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dlg = FindWindowEx(NULL, NULL, WC_DIALOG, _T("Classic note"));
    if (++ticks > 500 && dlg)
        EndDialog(dlg, -99);
    if (dlg && IsWindowVisible(dlg) && nextStep < steps.size())
        steps[nextStep++](dlg);
}

POINT middleOf(HWND dlg, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    return p;
}

class ClassicDialog : public afx::test::PlatformTest {};

TEST_F(ClassicDialog, APortedDialogRunsItsDataExchangeAndHandlers) {
    namespace input = afx::platform::input;
    CNoteDlg dlg;
    dlg.m_strNote = _T("");
    dlg.m_nSize = 1;
    steps = {
        [](HWND dlg) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_APPLY)));
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MEDIUM), UINT(BST_CHECKED));
            input::typeText(dlg, "hi");
        },
        [](HWND dlg) {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_APPLY)));
            input::click(dlg, middleOf(dlg, IDC_APPLY));
        },
        [&dlg](HWND hDlg) {
            EXPECT_STREQ(dlg.m_strNote, "hi"); // read by Apply's UpdateData
            CString text;
            dlg.m_editNote.GetWindowText(text);
            EXPECT_STREQ(text, "applied");
            input::pressKey(hDlg, 'L', input::Alt);
        },
        [](HWND dlg) { input::pressKey(dlg, VK_RETURN); },
    };
    nextStep = 0;
    ticks = 0;
    UINT_PTR timer = SetTimer(NULL, 0, 10, &tick);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    KillTimer(NULL, timer);
    EXPECT_EQ(nextStep, steps.size());
    EXPECT_STREQ(dlg.m_strNote, "applied");
    EXPECT_EQ(dlg.m_nSize, 2);
}

} // namespace
