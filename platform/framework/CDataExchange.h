// Dialog data exchange and validation: a window's DoDataExchange lists its controls with DDX_*
// calls (each moves one control's value to or from a member) and DDV_* calls (each checks the
// value just read). UpdateData runs it in one direction:
//   UpdateData(FALSE)  the members are written into the controls;
//   UpdateData(TRUE)   the controls are read into the members and checked; text that is no
//                      number, or a value out of range, is reported in a message box, the
//                      control gets the focus back (an edit with its text selected) and
//                      UpdateData answers FALSE, so OnOK keeps the dialog open.
#pragma once

#include "platform/base/CString.h"
#include "platform/framework/CException.h"

class CWnd;

// What a failed validation throws once it has reported itself; UpdateData catches it.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException();
};

[[noreturn]] void AFXAPI AfxThrowUserException();

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members, checked; FALSE: members to controls
    CWnd* m_pDlgWnd;         // the window whose controls are exchanged

    // The control nIDC, remembered as the one a failure refocuses. A missing control is a
    // fault of the program: it throws CNotSupportedException, which UpdateData reports.
    HWND PrepareCtrl(int nIDC);
    // The same for an edit, whose text a failure selects.
    HWND PrepareEditCtrl(int nIDC);
    // Gives the focus back to the last control prepared and throws CUserException.
    [[noreturn]] void Fail();

    UINT m_idLastControl;    // the last control prepared
    BOOL m_bEditLastControl; // whether it was prepared as an edit
};

// Text of an edit (or any control's window text) and numbers written in it.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value); // also DWORD
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value); // also LONGLONG
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);

// A check box's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// A group of radio buttons: nIDC is the first of the group (WS_GROUP), and value the index of
// the checked one among the group's radio buttons, -1 for none.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// A list box's selection: by its text (loading selects the first item that begins with the
// text), or by index (-1 for none).
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// A combo box: by its text (a drop-down's edit text, a drop-down list's selected item), or by
// the selected index.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

// Binds a control window to a member object (CEdit, CListBox...) the first time: the control is
// subclassed, so the member's message map sees its messages.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Checks of the value the DDX call before them read. They act when saving only, except
// DDV_MaxChars, which also limits the edit's length when loading.
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD const& value, DWORD minVal, DWORD maxVal);
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);
