/*
 * Turns method calls on window objects into messages to the system controls behind them. Most
 * calls go through sendTo to m_hWnd and hand back the control's own answer, so text, items and
 * selection live in the control and not in the object. An object therefore needs a window, from
 * Create or from a binding, before its other methods have anything to act on. Scroll bars use the
 * system's SB_CTL functions instead, and a table for each thread keeps temporary CScrollBar
 * objects for handles that have no permanent one.
 */
#include "platform/framework/CControls.h"

#include <map>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// The controls' messages by their documented numbers; the control classes own the names.
namespace msg {
constexpr UINT StmSetIcon = 0x0170;
constexpr UINT StmGetIcon = 0x0171;

constexpr UINT EmGetSel = 0x00B0;
constexpr UINT EmSetSel = 0x00B1;
constexpr UINT EmLineScroll = 0x00B6;
constexpr UINT EmScrollCaret = 0x00B7;
constexpr UINT EmGetModify = 0x00B8;
constexpr UINT EmSetModify = 0x00B9;
constexpr UINT EmGetLineCount = 0x00BA;
constexpr UINT EmLineIndex = 0x00BB;
constexpr UINT EmLineLength = 0x00C1;
constexpr UINT EmReplaceSel = 0x00C2;
constexpr UINT EmGetLine = 0x00C4;
constexpr UINT EmLimitText = 0x00C5;
constexpr UINT EmCanUndo = 0x00C6;
constexpr UINT EmUndo = 0x00C7;
constexpr UINT EmLineFromChar = 0x00C9;
constexpr UINT EmSetPasswordChar = 0x00CC;
constexpr UINT EmEmptyUndoBuffer = 0x00CD;
constexpr UINT EmGetFirstVisibleLine = 0x00CE;
constexpr UINT EmSetReadOnly = 0x00CF;
constexpr UINT EmGetPasswordChar = 0x00D2;
constexpr UINT EmGetLimitText = 0x00D5;

constexpr UINT BmGetCheck = 0x00F0;
constexpr UINT BmSetCheck = 0x00F1;
constexpr UINT BmGetState = 0x00F2;
constexpr UINT BmSetState = 0x00F3;
constexpr UINT BmSetStyle = 0x00F4;
constexpr UINT BmClick = 0x00F5;

constexpr UINT LbAddString = 0x0180;
constexpr UINT LbInsertString = 0x0181;
constexpr UINT LbDeleteString = 0x0182;
constexpr UINT LbResetContent = 0x0184;
constexpr UINT LbSetSel = 0x0185;
constexpr UINT LbSetCurSel = 0x0186;
constexpr UINT LbGetSel = 0x0187;
constexpr UINT LbGetCurSel = 0x0188;
constexpr UINT LbGetText = 0x0189;
constexpr UINT LbGetTextLen = 0x018A;
constexpr UINT LbGetCount = 0x018B;
constexpr UINT LbSelectString = 0x018C;
constexpr UINT LbGetTopIndex = 0x018E;
constexpr UINT LbFindString = 0x018F;
constexpr UINT LbGetSelCount = 0x0190;
constexpr UINT LbGetSelItems = 0x0191;
constexpr UINT LbSetTopIndex = 0x0197;
constexpr UINT LbGetItemData = 0x0199;
constexpr UINT LbSetItemData = 0x019A;
constexpr UINT LbSelItemRange = 0x019B;
constexpr UINT LbSetAnchorIndex = 0x019C;
constexpr UINT LbGetAnchorIndex = 0x019D;
constexpr UINT LbSetCaretIndex = 0x019E;
constexpr UINT LbGetCaretIndex = 0x019F;
constexpr UINT LbFindStringExact = 0x01A2;

constexpr UINT CbGetEditSel = 0x0140;
constexpr UINT CbLimitText = 0x0141;
constexpr UINT CbSetEditSel = 0x0142;
constexpr UINT CbAddString = 0x0143;
constexpr UINT CbDeleteString = 0x0144;
constexpr UINT CbGetCount = 0x0146;
constexpr UINT CbGetCurSel = 0x0147;
constexpr UINT CbGetLbText = 0x0148;
constexpr UINT CbGetLbTextLen = 0x0149;
constexpr UINT CbInsertString = 0x014A;
constexpr UINT CbResetContent = 0x014B;
constexpr UINT CbFindString = 0x014C;
constexpr UINT CbSelectString = 0x014D;
constexpr UINT CbSetCurSel = 0x014E;
constexpr UINT CbShowDropDown = 0x014F;
constexpr UINT CbGetItemData = 0x0150;
constexpr UINT CbSetItemData = 0x0151;
constexpr UINT CbGetDroppedState = 0x0157;
constexpr UINT CbFindStringExact = 0x0158;

constexpr UINT WmCut = 0x0300;
constexpr UINT WmCopy = 0x0301;
constexpr UINT WmPaste = 0x0302;
constexpr UINT WmClear = 0x0303;
} // namespace msg

// A window object's message to its control; const members send through it too.
LRESULT sendTo(const CWnd* w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // SendMessageA returns after the control has handled the message, so callers may pass pointers
    // to their local variables.
    return ::SendMessageA(w->m_hWnd, message, wParam, lParam);
}

// An item's text through its length and text messages (LB_* or CB_*).
void itemText(const CWnd* w, UINT lenMessage, UINT textMessage, int nIndex, CString& rString) {
    // Emptied first, so a bad index leaves an empty string and not the caller's old text.
    rString.Empty();
    LRESULT n = sendTo(w, lenMessage, WPARAM(nIndex));
    // LB_ERR and CB_ERR are both -1, so one sign test serves list boxes and combo boxes.
    if (n < 0)
        return;
    // The length message does not count the terminating zero: a text of 5 characters needs 6
    // bytes.
    std::vector<char> text(std::size_t(n) + 1, '\0');
    if (sendTo(w, textMessage, WPARAM(nIndex), LPARAM(text.data())) < 0)
        return;
    rString = text.data();
}

BOOL createControl(CWnd* w, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID) {
    // The qualified call runs CWnd's own Create, so no override in a derived class is entered. The
    // Create methods of the control classes differ just in the system window class they name.
    return w->CWnd::Create(lpszClass, lpszText, dwStyle, rect, pParentWnd, nID);
}

} // namespace

// --- CStatic -------------------------------------------------------------------------------

CStatic::CStatic() = default;

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return createControl(this, "Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
HICON CStatic::SetIcon(HICON hIcon) {
    // The answer is the icon the control had before, or null when it had none.
    return reinterpret_cast<HICON>(sendTo(this, msg::StmSetIcon, WPARAM(hIcon)));
}
HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(sendTo(this, msg::StmGetIcon));
}

// --- CButton -------------------------------------------------------------------------------

CButton::CButton() = default;

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return createControl(this, "Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const {
    return int(sendTo(this, msg::BmGetCheck));
}
void CButton::SetCheck(int nCheck) {
    sendTo(this, msg::BmSetCheck, WPARAM(nCheck));
}
UINT CButton::GetState() const {
    return UINT(sendTo(this, msg::BmGetState));
}
void CButton::SetState(BOOL bHighlight) {
    // Changes the pushed look alone; the check mark stays as it is and the parent gets no click.
    sendTo(this, msg::BmSetState, WPARAM(bHighlight));
}
UINT CButton::GetButtonStyle() const {
    // The mask drops the WS_* bits: 0x50010003 gives 3, BS_AUTOCHECKBOX. BS_LEFTTEXT, BS_ICON and
    // BS_BITMAP also lie in this byte, so mask further before comparing with a plain button type.
    return UINT(::GetWindowLongA(m_hWnd, GWL_STYLE)) & 0xFF;
}
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    sendTo(this, msg::BmSetStyle, WPARAM(nStyle), LPARAM(bRedraw));
}
void CButton::Click() {
    // The parent's BN_CLICKED handler runs before this call returns.
    sendTo(this, msg::BmClick);
}

// --- CEdit ---------------------------------------------------------------------------------

CEdit::CEdit() = default;

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return createControl(this, "Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}
DWORD CEdit::GetSel() const {
    // Each half holds 16 bits, and the control answers -1 when a position exceeds 65535. The
    // overload with references has no such limit.
    return DWORD(sendTo(this, msg::EmGetSel));
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    // The message fills two DWORDs. They start at zero, so a call that gets no answer yields an
    // empty selection at 0.
    DWORD start = 0;
    DWORD end = 0;
    sendTo(this, msg::EmGetSel, WPARAM(&start), LPARAM(&end));
    nStartChar = int(start);
    nEndChar = int(end);
}
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // The casts to short turn a half of 0xFFFF into -1: 0xFFFF0000 becomes SetSel(0, -1), which
    // selects all the text. Positions above 32767 would turn negative as well, so they need the
    // overload with two ints.
    SetSel(int(short(LOWORD(dwSelection))), int(short(HIWORD(dwSelection))), bNoScroll);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    // A start of -1 removes the selection; an end of -1 means the end of the text.
    sendTo(this, msg::EmSetSel, WPARAM(nStartChar), LPARAM(nEndChar));
    // EM_SETSEL does not bring the caret into view, hence the second message.
    if (!bNoScroll)
        sendTo(this, msg::EmScrollCaret);
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    // A null text is sent as an empty one, which deletes the selection.
    sendTo(this, msg::EmReplaceSel, WPARAM(bCanUndo), LPARAM(lpszNewText ? lpszNewText : ""));
}
void CEdit::Clear() {
    // Deletes the selection without touching the clipboard, unlike Cut.
    sendTo(this, msg::WmClear);
}
void CEdit::Copy() {
    sendTo(this, msg::WmCopy);
}
void CEdit::Cut() {
    sendTo(this, msg::WmCut);
}
void CEdit::Paste() {
    sendTo(this, msg::WmPaste);
}
BOOL CEdit::Undo() {
    // An undo can itself be undone, so a second call brings the change back.
    return BOOL(sendTo(this, msg::EmUndo));
}
BOOL CEdit::CanUndo() const {
    return BOOL(sendTo(this, msg::EmCanUndo));
}
void CEdit::EmptyUndoBuffer() {
    sendTo(this, msg::EmEmptyUndoBuffer);
}
void CEdit::LimitText(int nChars) {
    // A negative count would become a huge WPARAM, so it is sent as 0, the largest limit. The
    // limit holds for what the user enters; text already present or set by the program is not cut.
    sendTo(this, msg::EmLimitText, WPARAM(nChars > 0 ? nChars : 0));
}
void CEdit::SetLimitText(UINT nMax) {
    sendTo(this, msg::EmLimitText, WPARAM(nMax));
}
UINT CEdit::GetLimitText() const {
    return UINT(sendTo(this, msg::EmGetLimitText));
}
BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return BOOL(sendTo(this, msg::EmSetReadOnly, WPARAM(bReadOnly)));
}
void CEdit::SetPasswordChar(TCHAR ch) {
    // Going through unsigned char keeps a character above 127 from being sign-extended: 0xB7 is
    // sent as 0xB7 and not as a huge value. A zero character makes the edit show its text plainly.
    sendTo(this, msg::EmSetPasswordChar, WPARAM(static_cast<unsigned char>(ch)));
}
TCHAR CEdit::GetPasswordChar() const {
    return TCHAR(sendTo(this, msg::EmGetPasswordChar));
}
BOOL CEdit::GetModify() const {
    return BOOL(sendTo(this, msg::EmGetModify));
}
void CEdit::SetModify(BOOL bModified) {
    // The control raises this flag when the user changes the text; passing FALSE, for example
    // after a save, lets GetModify report later changes.
    sendTo(this, msg::EmSetModify, WPARAM(bModified));
}
int CEdit::GetLineCount() const {
    return int(sendTo(this, msg::EmGetLineCount));
}
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    // The message reads the room from the buffer's first WORD, so there must be a WORD.
    if (!lpszBuffer || nMaxLength < int(sizeof(WORD)))
        return 0;
    // A WORD cannot hold more than 65535, so larger buffers are offered as that size.
    WORD room = WORD(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    // Low byte first, as the platform stores a WORD: 300 is 0x012C, written as 0x2C and 0x01.
    // Writing bytes makes no demand on the buffer's alignment.
    lpszBuffer[0] = char(room & 0xFF);
    lpszBuffer[1] = char(room >> 8);
    // Answers 0 when there is no such line. A caller that wants to add a terminating zero must
    // keep a byte free by passing one less than the buffer's size.
    return int(sendTo(this, msg::EmGetLine, WPARAM(nIndex), LPARAM(lpszBuffer)));
}
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer) const {
    // The caller has set the buffer's first WORD to its size.
    return lpszBuffer ? int(sendTo(this, msg::EmGetLine, WPARAM(nIndex), LPARAM(lpszBuffer))) : 0;
}
int CEdit::LineIndex(int nLine) const {
    // -1 asks for the line that holds the caret; a line past the last answers -1.
    return int(sendTo(this, msg::EmLineIndex, WPARAM(nLine)));
}
int CEdit::LineLength(int nLine) const {
    return int(sendTo(this, msg::EmLineLength, WPARAM(nLine)));
}
int CEdit::LineFromChar(int nIndex) const {
    // -1 asks for the line where the selection starts, or the caret's line when nothing is
    // selected.
    return int(sendTo(this, msg::EmLineFromChar, WPARAM(nIndex)));
}
void CEdit::LineScroll(int nLines, int nChars) {
    // The message wants characters in WPARAM and lines in LPARAM, the reverse of this method's
    // order: LineScroll(3) sends 0 and 3.
    sendTo(this, msg::EmLineScroll, WPARAM(nChars), LPARAM(nLines));
}
int CEdit::GetFirstVisibleLine() const {
    // For a single-line edit the message answers the first visible character instead of a line.
    return int(sendTo(this, msg::EmGetFirstVisibleLine));
}

// --- CListBox ------------------------------------------------------------------------------

CListBox::CListBox() = default;

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return createControl(this, "ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CListBox::AddString(LPCTSTR lpszItem) {
    // With LBS_SORT the item goes to its sorted place, so use the index answered rather than
    // assuming the end.
    return int(sendTo(this, msg::LbAddString, 0, LPARAM(lpszItem)));
}
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    // An index of -1 appends, and LBS_SORT is not applied to an inserted item.
    return int(sendTo(this, msg::LbInsertString, WPARAM(nIndex), LPARAM(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) {
    // On success the answer is the number of items left, not an index. The items behind the
    // deleted one move up, so a loop that deletes several should run from the last to the first.
    return int(sendTo(this, msg::LbDeleteString, WPARAM(nIndex)));
}
void CListBox::ResetContent() {
    sendTo(this, msg::LbResetContent);
}
int CListBox::GetCount() const {
    return int(sendTo(this, msg::LbGetCount));
}
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    // The buffer must hold GetTextLen(nIndex) + 1 characters; the control is not told its size.
    // The CString overload makes that room itself.
    return int(sendTo(this, msg::LbGetText, WPARAM(nIndex), LPARAM(lpszBuffer)));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    itemText(this, msg::LbGetTextLen, msg::LbGetText, nIndex, rString);
}
int CListBox::GetTextLen(int nIndex) const {
    return int(sendTo(this, msg::LbGetTextLen, WPARAM(nIndex)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    // LB_ERR cannot be told apart from a stored value of -1.
    return DWORD_PTR(sendTo(this, msg::LbGetItemData, WPARAM(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return int(sendTo(this, msg::LbSetItemData, WPARAM(nIndex), LPARAM(dwItemData)));
}
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    // Finds an item that begins with the text, ignoring case. The search starts behind nStartAfter
    // and wraps round: 4 starts at item 5 and ends with item 4, while -1 searches from the top.
    return int(sendTo(this, msg::LbFindString, WPARAM(nStartAfter), LPARAM(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    // Unlike FindString, the whole item must match, still ignoring case.
    return int(sendTo(this, msg::LbFindStringExact, WPARAM(nIndexStart), LPARAM(lpszFind)));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return int(sendTo(this, msg::LbSelectString, WPARAM(nStartAfter), LPARAM(lpszItem)));
}
int CListBox::GetTopIndex() const {
    return int(sendTo(this, msg::LbGetTopIndex));
}
int CListBox::SetTopIndex(int nIndex) {
    return int(sendTo(this, msg::LbSetTopIndex, WPARAM(nIndex)));
}
int CListBox::GetCurSel() const {
    return int(sendTo(this, msg::LbGetCurSel));
}
int CListBox::SetCurSel(int nSelect) {
    // -1 clears the selection and answers LB_ERR although nothing failed. The parent gets no
    // LBN_SELCHANGE for a selection made this way.
    return int(sendTo(this, msg::LbSetCurSel, WPARAM(nSelect)));
}
int CListBox::GetSel(int nIndex) const {
    return int(sendTo(this, msg::LbGetSel, WPARAM(nIndex)));
}
int CListBox::SetSel(int nIndex, BOOL bSelect) {
    // The flag goes in WPARAM and the index in LPARAM, unlike the neighbouring messages. An index
    // of -1 applies the flag to every item.
    return int(sendTo(this, msg::LbSetSel, WPARAM(bSelect), LPARAM(nIndex)));
}
int CListBox::GetSelCount() const {
    return int(sendTo(this, msg::LbGetSelCount));
}
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
    // rgIndex must have room for nMaxItems ints; the answer is how many were filled in, or LB_ERR
    // for a single-selection list box.
    return int(sendTo(this, msg::LbGetSelItems, WPARAM(nMaxItems), LPARAM(rgIndex)));
}
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // Both ends travel in one LPARAM of 16 bits each: items 2 to 5 are sent as 0x00050002. An
    // index above 65535 does not fit.
    return int(
        sendTo(this, msg::LbSelItemRange, WPARAM(bSelect), MAKELPARAM(nFirstItem, nLastItem)));
}
int CListBox::GetCaretIndex() const {
    return int(sendTo(this, msg::LbGetCaretIndex));
}
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    // With bScroll FALSE the list scrolls until the item is fully visible; with TRUE, partly
    // visible is enough.
    return int(sendTo(this, msg::LbSetCaretIndex, WPARAM(nIndex), MAKELPARAM(bScroll, 0)));
}
int CListBox::GetAnchorIndex() const {
    return int(sendTo(this, msg::LbGetAnchorIndex));
}
void CListBox::SetAnchorIndex(int nIndex) {
    sendTo(this, msg::LbSetAnchorIndex, WPARAM(nIndex));
}

// --- CComboBox -----------------------------------------------------------------------------

CComboBox::CComboBox() = default;

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return createControl(this, "ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(LPCTSTR lpszString) {
    return int(sendTo(this, msg::CbAddString, 0, LPARAM(lpszString)));
}
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    return int(sendTo(this, msg::CbInsertString, WPARAM(nIndex), LPARAM(lpszString)));
}
int CComboBox::DeleteString(UINT nIndex) {
    // As with the list box, success answers the number of items left.
    return int(sendTo(this, msg::CbDeleteString, WPARAM(nIndex)));
}
void CComboBox::ResetContent() {
    sendTo(this, msg::CbResetContent);
}
int CComboBox::GetCount() const {
    return int(sendTo(this, msg::CbGetCount));
}
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    // The buffer must hold GetLBTextLen(nIndex) + 1 characters, since the message carries no size.
    return int(sendTo(this, msg::CbGetLbText, WPARAM(nIndex), LPARAM(lpszText)));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    itemText(this, msg::CbGetLbTextLen, msg::CbGetLbText, nIndex, rString);
}
int CComboBox::GetLBTextLen(int nIndex) const {
    return int(sendTo(this, msg::CbGetLbTextLen, WPARAM(nIndex)));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    // A stored -1 looks the same as CB_ERR.
    return DWORD_PTR(sendTo(this, msg::CbGetItemData, WPARAM(nIndex)));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return int(sendTo(this, msg::CbSetItemData, WPARAM(nIndex), LPARAM(dwItemData)));
}
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    // Matches the beginning of an item, with the same start and wrap-round as
    // CListBox::FindString.
    return int(sendTo(this, msg::CbFindString, WPARAM(nStartAfter), LPARAM(lpszString)));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return int(sendTo(this, msg::CbFindStringExact, WPARAM(nIndexStart), LPARAM(lpszFind)));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
    // A match is also copied into the combo box's edit part; without one the selection and the
    // edit stay unchanged.
    return int(sendTo(this, msg::CbSelectString, WPARAM(nStartAfter), LPARAM(lpszString)));
}
int CComboBox::GetCurSel() const {
    return int(sendTo(this, msg::CbGetCurSel));
}
int CComboBox::SetCurSel(int nSelect) {
    // -1 clears the selection and the edit part and answers CB_ERR. The parent gets no
    // CBN_SELCHANGE.
    return int(sendTo(this, msg::CbSetCurSel, WPARAM(nSelect)));
}
DWORD CComboBox::GetEditSel() const {
    return DWORD(sendTo(this, msg::CbGetEditSel));
}
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    // Each position is cut to 16 bits, so SetEditSel(0, -1) sends 0xFFFF0000, which selects the
    // whole text.
    return BOOL(sendTo(this, msg::CbSetEditSel, 0, MAKELPARAM(nStartChar, nEndChar)));
}
BOOL CComboBox::LimitText(int nMaxChars) {
    // The count is passed on unchanged, without the check for negatives that CEdit::LimitText
    // makes; 0 asks for the largest limit.
    return BOOL(sendTo(this, msg::CbLimitText, WPARAM(nMaxChars)));
}
void CComboBox::ShowDropDown(BOOL bShowIt) {
    sendTo(this, msg::CbShowDropDown, WPARAM(bShowIt));
}
BOOL CComboBox::GetDroppedState() const {
    return BOOL(sendTo(this, msg::CbGetDroppedState));
}
void CComboBox::Clear() {
    // This and the three clipboard calls below act on the edit part, so they have no effect on a
    // CBS_DROPDOWNLIST combo box.
    sendTo(this, msg::WmClear);
}
void CComboBox::Copy() {
    sendTo(this, msg::WmCopy);
}
void CComboBox::Cut() {
    sendTo(this, msg::WmCut);
}
void CComboBox::Paste() {
    sendTo(this, msg::WmPaste);
}

// --- CScrollBar ----------------------------------------------------------------------------

CScrollBar::CScrollBar() = default;

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return createControl(this, "ScrollBar", nullptr, dwStyle, rect, pParentWnd, nID);
}
int CScrollBar::GetScrollPos() const {
    // The leading :: reaches the system function instead of this method. SB_CTL says that m_hWnd
    // is itself the scroll bar, not a window with bars along its border.
    return ::GetScrollPos(m_hWnd, SB_CTL);
}
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
}
void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    // The system fills these locals, so a caller may pass null for the end it does not need.
    int minPos = 0;
    int maxPos = 0;
    ::GetScrollRange(m_hWnd, SB_CTL, &minPos, &maxPos);
    if (lpMinPos)
        *lpMinPos = minPos;
    if (lpMaxPos)
        *lpMaxPos = maxPos;
}
void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
}
BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags) {
    return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    if (!lpScrollInfo)
        return FALSE;
    // cbSize is filled in here, but fMask must come from the caller, since it decides which fields
    // are applied.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    // The system call answers the thumb's position, where 0 is an ordinary value, so the result
    // reports instead whether the window exists.
    return ::IsWindow(m_hWnd);
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    // nMask replaces whatever mask the caller left in the structure.
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}
int CScrollBar::GetScrollLimit() {
    SCROLLINFO info{};
    if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE))
        return 0;
    // With a maximum of 100 and a page of 10, the limit is 100 - 9 = 91. A page of 0 takes nothing
    // off, which leaves 100.
    int page = info.nPage > 0 ? int(info.nPage) - 1 : 0;
    // A page larger than the range would push the limit below the minimum: 0 to 5 with a page of
    // 10 gives -4, so the minimum 0 is answered.
    return info.nMax - page > info.nMin ? info.nMax - page : info.nMin;
}
void CScrollBar::ShowScrollBar(BOOL bShow) {
    ::ShowScrollBar(m_hWnd, SB_CTL, bShow);
}

namespace afx::platform {
namespace {
// The temporary scroll bar objects of this thread. Their windows belong to nobody here, so the
// objects let go of them before they are deleted.
struct TemporaryScrollBars {
    std::map<HWND, CScrollBar*> bars;
    TemporaryScrollBars() = default;
    TemporaryScrollBars(const TemporaryScrollBars&) = delete;
    TemporaryScrollBars& operator=(const TemporaryScrollBars&) = delete;
    ~TemporaryScrollBars() { clear(); }
    void clear() {
        // The table is emptied before the first delete, so code run by a destructor finds no
        // half-deleted entries and cannot disturb this loop.
        auto gone = std::move(bars);
        bars.clear();
        for (auto& [hWnd, bar] : gone) {
            bar->m_hWnd = nullptr;
            delete bar;
        }
    }
};
// Each thread has its own table, so no lock is needed; whatever is left is freed when the thread
// ends.
thread_local TemporaryScrollBars temporaryScrollBars;
} // namespace

// Answers the permanent CScrollBar of a handle when there is one, else a temporary object, the
// same one on repeated calls. A temporary pointer is good until this thread's next
// deleteTemporaryControls, so callers must not keep it.
CScrollBar* scrollBarFromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(hWnd)))
        return bar;
    // A reference into the map: an unknown handle gets a null entry, which the assignment below
    // fills.
    CScrollBar*& bar = temporaryScrollBars.bars[hWnd];
    if (!bar) {
        bar = new CScrollBar;
        // Just the handle is stored; the window is not subclassed here, so its messages do not
        // pass through this object.
        bar->m_hWnd = hWnd;
    }
    return bar;
}

// Frees the calling thread's objects alone; no code on that thread may still be using one of their
// pointers.
void deleteTemporaryControls() {
    temporaryScrollBars.clear();
}
} // namespace afx::platform
