// Dialog data exchange and validation, and the data-exchange members of CWnd.
#include "platform/framework/CDataExchange.h"

#include "platform/framework/CWnd.h"
#include "platform/user/Dialog.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)

CUserException::CUserException() : CSimpleException("The operation was stopped by the user.") {}

// The exception is thrown as a pointer to a heap object, so whoever catches it has to call Delete,
// as UpdateData does.
void AFXAPI AfxThrowUserException() {
    throw new CUserException;
}

namespace {

// The list and combo box messages, by their documented numbers.
constexpr UINT kLbSetCurSel = 0x0186;
constexpr UINT kLbGetCurSel = 0x0188;
constexpr UINT kLbGetText = 0x0189;
constexpr UINT kLbGetTextLen = 0x018A;
// Matches any item that begins with the text and selects it in the same step.
constexpr UINT kLbSelectString = 0x018C;
// Matches whole items only and selects nothing, so a SetCurSel message has to follow it.
constexpr UINT kLbFindStringExact = 0x01A2;
constexpr UINT kCbGetCurSel = 0x0147;
constexpr UINT kCbGetLbText = 0x0148;
constexpr UINT kCbGetLbTextLen = 0x0149;
constexpr UINT kCbSelectString = 0x014D;
constexpr UINT kCbSetCurSel = 0x014E;
constexpr UINT kCbFindStringExact = 0x0158;
constexpr LRESULT kError = -1; // LB_ERR and CB_ERR

// The reported length leaves out the terminator, hence the extra byte: "abc" gives 3, a buffer of
// 4 and 3 characters copied. The copied count sets the final length, because the reported one may
// be larger. A failure gives an empty string.
CString windowText(HWND hWnd) {
    int n = ::GetWindowTextLengthA(hWnd);
    std::string text(std::size_t(n > 0 ? n : 0) + 1, '\0');
    int got = ::GetWindowTextA(hWnd, text.data(), int(text.size()));
    text.resize(std::size_t(got > 0 ? got : 0));
    return {text};
}

// Sets a control's text only when it differs, so that loading unchanged data sends no change
// notifications.
void setWindowText(HWND hWnd, LPCSTR text) {
    if (windowText(hWnd) != text)
        ::SetWindowTextA(hWnd, text);
}

// An item's text from a list (LB_GETTEXT) or a combo box's list (CB_GETLBTEXT).
CString itemText(HWND hWnd, UINT lenMessage, UINT textMessage, LRESULT index) {
    LRESULT n = ::SendMessageA(hWnd, lenMessage, WPARAM(index), 0);
    if (n == kError || n < 0)
        return {};
    std::string text(std::size_t(n) + 1, '\0');
    LRESULT got = ::SendMessageA(hWnd, textMessage, WPARAM(index), LPARAM(text.data()));
    if (got == kError || got < 0)
        return {};
    text.resize(std::size_t(got) < text.size() ? std::size_t(got) : text.size() - 1);
    return {text};
}

// Goes through the format once, so a "%1" inside an inserted value is not expanded again. Any
// other percent sign is copied as it is. With "0" and "255", "between %1 and %2" becomes "between
// 0 and 255".
CString replaceArgs(const char* format, const std::string& first, const std::string& second) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            out += p[1] == '1' ? first : second;
            ++p;
        } else {
            out += *p;
        }
    }
    return {out};
}

// Does not return, because Fail ends in a throw; callers rely on this and store their value right
// after the check with no else. The message has to come first, since nothing after Fail would run.
[[noreturn]] void reportAndFail(CDataExchange* pDX, LPCSTR text) {
    pDX->m_pDlgWnd->MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// A whole field: optional blanks, the number, optional blanks. strto* gives the number, and
// the rest must be blank.
bool onlyBlanksAfter(const char* end) {
    while (blank(*end))
        ++end;
    return *end == '\0';
}

// Accepts " 42 " as 42 and refuses an empty field, "42x" and "4 2".
bool parseSigned(const CString& text, long long& out) {
    const char* p = text;
    while (blank(*p))
        ++p;
    if (!*p)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    out = std::strtoll(p, &end, 10);
    // An end still at p means that no digits were read. A number too large for long long is caught
    // by ERANGE.
    return end != p && errno != ERANGE && onlyBlanksAfter(end);
}

bool parseUnsigned(const CString& text, unsigned long long& out) {
    const char* p = text;
    while (blank(*p))
        ++p;
    // strtoull would take "-1" as the largest number.
    if (!*p || *p == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(p, &end, 10);
    return end != p && errno != ERANGE && onlyBlanksAfter(end);
}

// Infinities and NaNs are refused: a NaN would pass every range check.
bool parseReal(const CString& text, double& out) {
    const char* p = text;
    while (blank(*p))
        ++p;
    if (!*p)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(p, &end);
    // "1e999" overflows and "nan" is not finite, so both fail even though strtod recognises them.
    return end != p && errno != ERANGE && std::isfinite(out) && onlyBlanksAfter(end);
}

constexpr const char* kEnterInteger = "Please enter an integer.";
constexpr const char* kEnterPositive = "Please enter a positive integer.";
constexpr const char* kEnterNumber = "Please enter a number.";
constexpr const char* kIntegerRange = "Enter an integer between %1 and %2.";
constexpr const char* kNumberRange = "Enter a number between %1 and %2.";
constexpr const char* kMaxChars = "Enter no more than %1 characters.";

// Reads into the widest signed type and then compares with the limits of T, so a value that does
// not fit is reported and not cut off. For a short, "40000" parses but exceeds 32767. After a
// failure value keeps its old contents, as the throw comes before the assignment.
template <class T> void exchangeSigned(CDataExchange* pDX, int nIDC, T& value) {
    HWND hCtl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!parseSigned(windowText(hCtl), parsed) || parsed < std::numeric_limits<T>::min() ||
            parsed > std::numeric_limits<T>::max())
            reportAndFail(pDX, kEnterInteger);
        value = T(parsed);
    } else {
        setWindowText(hCtl, std::to_string(value).c_str());
    }
}

// Follows the same path as exchangeSigned, with a leading minus refused by the parser. For the
// 64-bit type the comparison with the maximum cannot fail, and ERANGE in parseUnsigned does that
// work.
template <class T> void exchangeUnsigned(CDataExchange* pDX, int nIDC, T& value) {
    HWND hCtl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        if (!parseUnsigned(windowText(hCtl), parsed) || parsed > std::numeric_limits<T>::max())
            reportAndFail(pDX, kEnterPositive);
        value = T(parsed);
    } else {
        setWindowText(hCtl, std::to_string(value).c_str());
    }
}

// digits is the number of significant digits shown. With 6 for a float, 0.1f appears as "0.1" and
// not as the longer decimal expansion of its stored value.
template <class T> void exchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    HWND hCtl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!parseReal(windowText(hCtl), parsed) ||
            std::fabs(parsed) > double(std::numeric_limits<T>::max()))
            reportAndFail(pDX, kEnterNumber);
        value = T(parsed);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        setWindowText(hCtl, text);
    }
}

// Uses the same digit counts as DDX_Text, so the limits in a message look the way they would in
// the field.
template <class T> std::string numberText(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", std::is_same_v<T, float> ? FLT_DIG : DBL_DIG,
                      double(value));
        return text;
    } else {
        return std::to_string(value);
    }
}

// A value read by the DDX call just before, out of its range: reported when saving. Loading
// leaves it to the program (it is the program's own data).
template <class T> void checkRange(CDataExchange* pDX, T value, T minVal, T maxVal) {
    // Both bounds are allowed. With limits 1 and 10, 10 passes and 11 shows "Enter an integer
    // between 1 and 10."
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    const char* format = std::is_floating_point_v<T> ? kNumberRange : kIntegerRange;
    reportAndFail(pDX, replaceArgs(format, numberText(minVal), numberText(maxVal)));
}

} // namespace

// m_idLastControl is 0 until a control has been prepared, and Fail and DDV_MaxChars take 0 to mean
// that there is none.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0),
      m_bEditLastControl(FALSE) {}

// Remembers the control so that a later check, which is given only the value, can still send the
// user to the right field. A missing control throws in both directions, before the remembered one
// is changed.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hCtl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!hCtl)
        AfxThrowNotSupportedException();
    m_idLastControl = UINT(nIDC);
    m_bEditLastControl = FALSE;
    return hCtl;
}

// The flag is set after PrepareCtrl because that call clears it. It makes Fail select the text and
// lets DDV_MaxChars limit the typing.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hCtl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hCtl;
}

// Focus moves only when saving, since a failed load is not a mistake in a field. The exception is
// thrown in either case and ends the exchange.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_pDlgWnd && m_idLastControl) {
        HWND hDlg = m_pDlgWnd->m_hWnd;
        if (HWND hCtl = ::GetDlgItem(hDlg, int(m_idLastControl))) {
            ::SetFocus(hCtl);
            // A dialog also moves its default button and remembers the focus for the next
            // activation; other windows ignore the message.
            ::SendMessageA(hDlg, WM_NEXTDLGCTL, WPARAM(hCtl), TRUE);
            // Selects the whole text, so that typing replaces the rejected entry.
            if (m_bEditLastControl)
                ::SendMessageA(hCtl, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

// A window that does not override this exchanges nothing, and its UpdateData succeeds.
void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE copies from the controls to the variables and FALSE the other way. The first failure stops
// the exchange, so variables handled before it already hold their new values and the later ones
// keep their old values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete(); // reported by the check that failed
    } catch (CException* e) {
        // Other exceptions have not been shown yet, such as the one PrepareCtrl throws for a
        // control that does not exist.
        e->ReportError(MB_OK | MB_ICONEXCLAMATION);
        e->Delete();
    }
    return FALSE;
}

// Any text is accepted, including none; a length limit comes from a DDV_MaxChars call after this
// one.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = windowText(hCtl);
    else
        setWindowText(hCtl, value);
}

// Reads signed so that "-1" and "256" both fail the same test and give the message with the limits
// 0 and 255. The value is exchanged as a number: 65 is shown as "65", not as a letter.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    HWND hCtl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!parseSigned(windowText(hCtl), parsed) || parsed < 0 || parsed > 255)
            reportAndFail(pDX, replaceArgs(kIntegerRange, "0", "255"));
        value = BYTE(parsed);
    } else {
        setWindowText(hCtl, std::to_string(unsigned(value)).c_str());
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    exchangeSigned(pDX, nIDC, value);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    exchangeSigned(pDX, nIDC, value);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    exchangeUnsigned(pDX, nIDC, value);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    exchangeSigned(pDX, nIDC, value);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
    exchangeUnsigned(pDX, nIDC, value);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    exchangeReal(pDX, nIDC, value, FLT_DIG);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    exchangeReal(pDX, nIDC, value, DBL_DIG);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = int(::SendMessageA(hCtl, BM_GETCHECK, 0, 0));
    } else {
        // Anything but the three states shows as unchecked.
        WPARAM state = value == BST_CHECKED || value == BST_INDETERMINATE ? WPARAM(value) : 0;
        ::SendMessageA(hCtl, BM_SETCHECK, state, 0);
    }
}

// value is the position of the checked button in its group, counted from 0. nIDC names the first
// button, and the walk follows the order of the sibling windows, so reordering the controls
// changes the numbers.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    // Stays at -1 when no button is checked. Loading -1 clears the whole group, because no index
    // equals it.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from nIDC to the next control that starts a group.
    int index = 0;
    for (HWND h = hCtl; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The first button normally has WS_GROUP itself, so it is exempt; otherwise the walk would
        // end before it began.
        if (h != hCtl && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls inside the group are passed over without being counted: with a label
        // between two buttons, the second button is still 1.
        if (!(::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// Saving gives an empty string when nothing is selected. Loading selects an item that begins with
// value, so "Ab" can select "Abc"; when none does, the old selection is cleared so that it does
// not pass for the value. The start index of -1 searches the whole list.
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        LRESULT index = ::SendMessageA(hCtl, kLbGetCurSel, 0, 0);
        value = index == kError ? CString() : itemText(hCtl, kLbGetTextLen, kLbGetText, index);
    } else if (::SendMessageA(hCtl, kLbSelectString, WPARAM(-1), LPARAM(LPCSTR(value))) == kError) {
        ::SendMessageA(hCtl, kLbSetCurSel, WPARAM(-1), 0);
    }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    // Saving is the same for both variants, as the selected item's text is already exact.
    if (pDX->m_bSaveAndValidate) {
        DDX_LBString(pDX, nIDC, value);
        return;
    }
    // Here "Ab" does not select "Abc"; without a full match the selection is cleared.
    LRESULT index = ::SendMessageA(hCtl, kLbFindStringExact, WPARAM(-1), LPARAM(LPCSTR(value)));
    ::SendMessageA(hCtl, kLbSetCurSel, index == kError ? WPARAM(-1) : WPARAM(index), 0);
}

// -1 stands for no selection in both directions, so a saved index can be loaded back unchanged.
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = int(::SendMessageA(hCtl, kLbGetCurSel, 0, 0));
    else
        ::SendMessageA(hCtl, kLbSetCurSel, WPARAM(index), 0);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // A drop-down's edit text; a drop-down list has none of its own but its selection.
        value = windowText(hCtl);
        // Empty window text can still go with a selected item, so the list is asked before the
        // value is left empty.
        if (value.IsEmpty()) {
            LRESULT index = ::SendMessageA(hCtl, kCbGetCurSel, 0, 0);
            if (index != kError)
                value = itemText(hCtl, kCbGetLbTextLen, kCbGetLbText, index);
        }
    } else if (::SendMessageA(hCtl, kCbSelectString, WPARAM(-1), LPARAM(LPCSTR(value))) == kError) {
        // No item begins with it: the edit of a drop-down shows it anyway.
        ::SendMessageA(hCtl, kCbSetCurSel, WPARAM(-1), 0);
        // The text is set after the selection is cleared, because clearing it also empties the
        // edit field.
        setWindowText(hCtl, value);
    }
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
        return;
    }
    LRESULT index = ::SendMessageA(hCtl, kCbFindStringExact, WPARAM(-1), LPARAM(LPCSTR(value)));
    ::SendMessageA(hCtl, kCbSetCurSel, index == kError ? WPARAM(-1) : WPARAM(index), 0);
    // Without a full match the text goes into the edit field, again after the selection has been
    // cleared.
    if (index == kError)
        setWindowText(hCtl, value);
}

// Saves only the position, so text typed into a drop-down that matches no selected item gives -1.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = int(::SendMessageA(hCtl, kCbGetCurSel, 0, 0));
    else
        ::SendMessageA(hCtl, kCbSetCurSel, WPARAM(index), 0);
}

// The control is attached on the first exchange, whichever its direction, and later calls return
// at once. That early return also leaves the remembered control as it was, so a check placed after
// this call refers to an earlier field.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return;
    HWND hCtl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hCtl))
        AfxThrowNotSupportedException();
}

void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    // Checked as an int, so the limits are compared and printed as plain numbers.
    checkRange<int>(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    checkRange<int>(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD const& value, DWORD minVal, DWORD maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}
// Limits in the message are printed with 6 significant digits, and with 15 in the double version,
// while the comparison uses the full values.
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal,
                             double maxVal) {
    checkRange(pDX, value, minVal, maxVal);
}

// Has to follow the DDX_Text call for the same field directly, since it finds the control through
// the one remembered last.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
    HWND hCtl = pDX->m_idLastControl
                    ? ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, int(pDX->m_idLastControl))
                    : nullptr;
    if (!pDX->m_bSaveAndValidate) {
        // Loading sets a limit on typing in an edit control. Text that the program puts there can
        // still be longer, so the length is checked again when saving.
        if (hCtl && pDX->m_bEditLastControl)
            ::SendMessageA(hCtl, EM_LIMITTEXT, WPARAM(nChars > 0 ? nChars : 0), 0);
        return;
    }
    // Exactly nChars characters are allowed: with a limit of 5, "abcde" passes and "abcdef" is
    // reported. The format has no second placeholder, so the second argument is not used.
    if (value.GetLength() > nChars)
        reportAndFail(pDX, replaceArgs(kMaxChars, std::to_string(nChars), ""));
}
