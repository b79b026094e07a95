// The combo box, made from the script's templates: its messages, the drop-down list opened and
// chosen from with the mouse and the keyboard through the input API, the edit it holds, the
// notifications its dialog hears, and its pixels.
#include "platform/user/ComboBox.h"
#include "platform/user/ListBox.h"
#include "tests/platform/user/ListsFixture.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

using ComboBoxTest = ListsTest;
namespace input = afx::platform::input;

COMBOBOXINFO infoOf(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    return info;
}

std::string textOf(HWND hwnd) {
    char text[128] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string itemOf(HWND combo, int index) {
    char text[128] = {};
    if (SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text)) == CB_ERR)
        return "<error>";
    return text;
}

// The middle of a list's item, on the screen.
POINT itemOnScreen(HWND list, int index) {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
}

const std::vector<std::string> kFruit = {"cherry", "apple", "banana", "date", "elder"};

TEST_F(ComboBoxTest, TemplatesMakeEachKindWithItsParts) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    int fieldHeight = 0;
    struct Case {
        int id;
        LONG kind;
        bool edit;
    } cases[] = {
        {IDC_PICK, CBS_DROPDOWNLIST, false},
        {IDC_TYPE, CBS_DROPDOWN, true},
        {IDC_SIMPLE, CBS_SIMPLE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HWND combo = GetDlgItem(dlg, c.id);
        ASSERT_TRUE(combo);
        LONG style = GetWindowLongA(combo, GWL_STYLE);
        EXPECT_EQ(style & 0x3, c.kind);
        EXPECT_TRUE(style & WS_TABSTOP); // the statement's default, kept beside the kind
        COMBOBOXINFO info = infoOf(combo);
        EXPECT_EQ(info.hwndCombo, combo);
        ASSERT_TRUE(IsWindow(info.hwndList));
        EXPECT_EQ(info.hwndItem != nullptr, c.edit);
        if (c.edit) {
            char cls[16];
            GetClassNameA(info.hwndItem, cls, sizeof cls);
            EXPECT_STREQ(cls, "Edit");
            EXPECT_EQ(GetParent(info.hwndItem), combo);
        }
        RECT r;
        GetClientRect(combo, &r);
        if (c.kind == CBS_SIMPLE) {
            // The list is a child below the edit, always shown.
            EXPECT_EQ(GetParent(info.hwndList), combo);
            EXPECT_TRUE(IsWindowVisible(info.hwndList));
            EXPECT_EQ(info.stateButton, DWORD(STATE_SYSTEM_INVISIBLE));
        } else {
            // A drop-down combo box is as tall as its field; its list is hidden, in the dialog.
            EXPECT_EQ(GetParent(info.hwndList), dlg);
            EXPECT_EQ(GetDlgCtrlID(info.hwndList), 0);
            EXPECT_FALSE(IsWindowVisible(info.hwndList));
            EXPECT_EQ(r.bottom, SendMessageA(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0));
            EXPECT_LT(r.bottom, 40);
            EXPECT_EQ(info.rcButton.right, r.right);
            EXPECT_GT(info.rcButton.right - info.rcButton.left, 8);
            EXPECT_EQ(info.rcItem.right, info.rcButton.left);
            fieldHeight = int(r.bottom);
        }
    }
    EXPECT_GT(fieldHeight, 0);
    // Not a combo box, or the wrong size of structure.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetComboBoxInfo(GetDlgItem(dlg, IDOK), &info));
    EXPECT_FALSE(GetComboBoxInfo(reinterpret_cast<HWND>(INT_PTR(0x7777)), &info));
    info.cbSize = 4;
    EXPECT_FALSE(GetComboBoxInfo(GetDlgItem(dlg, IDC_PICK), &info));
}

TEST_F(ComboBoxTest, MessagesKeepItemsSelectionAndText) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    clear();
    HWND pick = GetDlgItem(dlg, IDC_PICK);
    // Sorted: CB_ADDSTRING answers where each item went.
    const LRESULT where[] = {0, 0, 1, 3, 4};
    for (std::size_t i = 0; i < kFruit.size(); ++i)
        EXPECT_EQ(SendMessageA(pick, CB_ADDSTRING, 0, LPARAM(kFruit[i].c_str())), where[i]);
    EXPECT_EQ(SendMessageA(pick, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(itemOf(pick, 2), "cherry");
    EXPECT_EQ(SendMessageA(pick, CB_GETLBTEXTLEN, 2, 0), 6);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), CB_ERR);
    // The selection is the field's text, which GetWindowTextA reads.
    EXPECT_EQ(SendMessageA(pick, CB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(textOf(pick), "date");
    char text[32];
    EXPECT_EQ(SendMessageA(pick, WM_GETTEXT, sizeof text, LPARAM(text)), 4);
    EXPECT_STREQ(text, "date");
    // An item inserted before the selection moves it; the selected item's removal clears it.
    EXPECT_EQ(SendMessageA(pick, CB_INSERTSTRING, 0, LPARAM("zucchini")), 0);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(SendMessageA(pick, CB_DELETESTRING, 1, 0), 5);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(textOf(pick), "date");
    EXPECT_EQ(SendMessageA(pick, CB_DELETESTRING, 3, 0), 4);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(textOf(pick), "");
    // Finding and selecting by text, without regard to case.
    EXPECT_EQ(SendMessageA(pick, CB_FINDSTRING, WPARAM(-1), LPARAM("BAN")), 1);
    EXPECT_EQ(SendMessageA(pick, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Cherry")), 2);
    EXPECT_EQ(SendMessageA(pick, CB_SELECTSTRING, WPARAM(-1), LPARAM("el")), 3);
    EXPECT_EQ(textOf(pick), "elder");
    EXPECT_EQ(SendMessageA(pick, CB_SELECTSTRING, WPARAM(-1), LPARAM("fig")), CB_ERR);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 3); // unchanged
    // WM_SETTEXT names an item of a drop-down list; any other text is refused.
    EXPECT_TRUE(SetWindowTextA(pick, "BANANA"));
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(pick, WM_SETTEXT, 0, LPARAM("fig")), CB_ERR);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 1);
    // CB_SETCURSEL past the items clears the selection and answers CB_ERR.
    EXPECT_EQ(SendMessageA(pick, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(pick, CB_SETITEMDATA, 2, 77), CB_OKAY);
    EXPECT_EQ(SendMessageA(pick, CB_GETITEMDATA, 2, 0), 77);
    struct Bad {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } bad[] = {
        {CB_GETLBTEXT, 9, LPARAM(text)},
        {CB_GETLBTEXTLEN, 9, 0},
        {CB_DELETESTRING, 9, 0},
        {CB_GETITEMDATA, 9, 0},
        {CB_SETITEMDATA, 9, 0},
        {CB_INSERTSTRING, 9, LPARAM("x")},
        {CB_LIMITTEXT, 5, 0},
        {CB_GETEDITSEL, 0, 0},
        {CB_SETEDITSEL, 0, 0},
    };
    for (const auto& b : bad)
        EXPECT_EQ(SendMessageA(pick, b.message, b.wParam, b.lParam), CB_ERR)
            << std::hex << b.message;

    // With an edit: the text is the edit's, limited by CB_LIMITTEXT, selected by CB_SETEDITSEL.
    HWND type = GetDlgItem(dlg, IDC_TYPE);
    HWND edit = infoOf(type).hwndItem;
    fill(type, CB_ADDSTRING, kFruit);
    EXPECT_EQ(SendMessageA(type, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(textOf(edit), "apple");
    EXPECT_EQ(textOf(type), "apple");
    EXPECT_TRUE(SetWindowTextA(type, "anything"));
    EXPECT_EQ(textOf(edit), "anything");
    EXPECT_EQ(SendMessageA(type, CB_GETCURSEL, 0, 0), 1); // the list keeps its selection
    EXPECT_TRUE(SendMessageA(type, CB_SETEDITSEL, 0, MAKELPARAM(2, 5)));
    DWORD from = 0, to = 0;
    EXPECT_EQ(SendMessageA(type, CB_GETEDITSEL, WPARAM(&from), LPARAM(&to)), MAKELONG(2, 5));
    EXPECT_EQ(from, 2u);
    EXPECT_EQ(to, 5u);
    EXPECT_TRUE(SendMessageA(type, CB_LIMITTEXT, 3, 0));
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(type, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(type, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(textOf(type), "");
    // None of the program's own changes is a notification, the edit's included.
    EXPECT_TRUE(codes(IDC_PICK).empty());
    EXPECT_TRUE(codes(IDC_TYPE).empty());
}

TEST_F(ComboBoxTest, TheMouseOpensTheListAndChoosesFromIt) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND pick = GetDlgItem(dlg, IDC_PICK);
    HWND list = infoOf(pick).hwndList;
    fill(pick, CB_ADDSTRING, kFruit);
    SendMessageA(pick, CB_SETCURSEL, 0, 0);
    ASSERT_EQ(GetFocus(), pick); // the first tab stop
    // The focused field shows its selection highlighted.
    RECT field = infoOf(pick).rcItem;
    EXPECT_EQ(pixel(pick, POINT{field.right - 4, field.bottom / 2}), GetSysColor(COLOR_HIGHLIGHT));
    clear();

    click(dlg, pick, POINT{field.right / 2, field.bottom / 2});
    EXPECT_TRUE(SendMessageA(pick, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(codes(IDC_PICK), (std::vector<int>{CBN_DROPDOWN}));
    EXPECT_EQ(GetFocus(), pick); // the list takes no focus, nor the activation
    EXPECT_EQ(GetActiveWindow(), dlg);
    // Open below the combo box, as wide, with the selection highlighted in its own image.
    RECT combo, open;
    GetWindowRect(pick, &combo);
    GetWindowRect(list, &open);
    EXPECT_EQ(open.top, combo.bottom);
    EXPECT_EQ(open.left, combo.left);
    EXPECT_EQ(open.right - open.left, combo.right - combo.left);
    RECT dropped{};
    SendMessageA(pick, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
    EXPECT_EQ(dropped.bottom, open.bottom);
    auto rowPixel = [&](int index) {
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
        return pixel(list, POINT{r.right - 4, (r.top + r.bottom) / 2});
    };
    EXPECT_EQ(rowPixel(0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(rowPixel(2), GetSysColor(COLOR_WINDOW));
    // The pointer moves the highlight; the selection waits for the click.
    input::mouseMove(itemOnScreen(list, 2));
    loop(dlg);
    EXPECT_EQ(rowPixel(2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(rowPixel(0), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 0);
    input::click(itemOnScreen(list, 2));
    loop(dlg);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_FALSE(SendMessageA(pick, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(textOf(pick), "cherry");
    EXPECT_EQ(codes(IDC_PICK),
              (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));

    // A press outside the open list closes it and goes no further: OK is not pressed.
    clear();
    RECT button = infoOf(pick).rcButton;
    click(dlg, pick, POINT{(button.left + button.right) / 2, button.bottom / 2});
    ASSERT_TRUE(IsWindowVisible(list));
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    input::click(POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    loop(dlg);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes(IDC_PICK), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_TRUE(codes(IDOK).empty());

    // Pressing on the field, dragging into the list and letting go there chooses too.
    clear();
    input::mouseDown(dlg, inDialog(dlg, pick, POINT{field.right / 2, field.bottom / 2}));
    loop(dlg);
    ASSERT_TRUE(IsWindowVisible(list));
    input::mouseMove(itemOnScreen(list, 4));
    input::mouseUp(itemOnScreen(list, 4));
    loop(dlg);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(textOf(pick), "elder");

    // Disabled, it neither opens nor shows its selection highlighted, and its text is grey.
    EnableWindow(pick, FALSE);
    clear();
    click(dlg, pick, POINT{field.right / 2, field.bottom / 2});
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_TRUE(codes(IDC_PICK).empty());
    int grey = 0, highlight = 0;
    for (int y = field.top + 2; y < field.bottom - 2; ++y)
        for (int x = field.left + 2; x < field.left + 30; ++x) {
            COLORREF c = pixel(pick, POINT{x, y});
            grey += c == GetSysColor(COLOR_GRAYTEXT);
            highlight += c == GetSysColor(COLOR_HIGHLIGHT);
        }
    EXPECT_GT(grey, 5);
    EXPECT_EQ(highlight, 0);
}

TEST_F(ComboBoxTest, KeysOpenMoveAndCloseTheList) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND pick = GetDlgItem(dlg, IDC_PICK);
    HWND list = infoOf(pick).hwndList;
    fill(pick, CB_ADDSTRING, kFruit);
    ASSERT_EQ(GetFocus(), pick);
    clear();
    struct Step {
        UINT key;
        unsigned modifiers;
        bool open;
        int selected;
        std::vector<int> heard; // what the combo box told its dialog for the key
    } steps[] = {
        {VK_DOWN, 0, false, 0, {CBN_SELCHANGE}}, // closed, arrows change the selection
        {VK_DOWN, 0, false, 1, {CBN_SELCHANGE}},
        {VK_UP, 0, false, 0, {CBN_SELCHANGE}},
        {VK_UP, 0, false, 0, {}},
        {VK_END, 0, false, 4, {CBN_SELCHANGE}},
        {VK_F4, 0, true, 4, {CBN_DROPDOWN}},
        {VK_UP, 0, true, 3, {CBN_SELCHANGE}}, // open, the selection follows the highlight
        {VK_ESCAPE, 0, false, 3, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
        {VK_DOWN, input::Alt, true, 3, {CBN_DROPDOWN}},
        {VK_HOME, 0, true, 0, {CBN_SELCHANGE}},
        {VK_RETURN, 0, false, 0, {CBN_SELENDOK, CBN_CLOSEUP}},
        {VK_UP, input::Alt, true, 0, {CBN_DROPDOWN}},
        {VK_F4, 0, false, 0, {CBN_SELENDOK, CBN_CLOSEUP}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        clear();
        key(dlg, step.key, step.modifiers);
        EXPECT_EQ(IsWindowVisible(list) != FALSE, step.open);
        EXPECT_EQ(SendMessageA(pick, CB_GETCURSEL, 0, 0), step.selected);
        EXPECT_EQ(textOf(pick), itemOf(pick, step.selected));
        EXPECT_EQ(codes(IDC_PICK), step.heard);
        // Enter and Escape closed the list: the dialog's buttons were not pressed.
        EXPECT_TRUE(codes(IDOK).empty());
        EXPECT_TRUE(codes(IDCANCEL).empty());
    }
    // Closed, Enter and Escape are the dialog's again.
    key(dlg, VK_RETURN);
    EXPECT_EQ(codes(IDOK), (std::vector<int>{BN_CLICKED}));
    // A letter selects the next item starting with it.
    clear();
    type(dlg, "d");
    EXPECT_EQ(textOf(pick), "date");
    type(dlg, "D");
    EXPECT_EQ(textOf(pick), "date"); // the only one
    type(dlg, "b");
    EXPECT_EQ(textOf(pick), "banana");
    EXPECT_EQ(codes(IDC_PICK), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));
}

TEST_F(ComboBoxTest, TheEditTakesTypingAndTheListFillsIt) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND combo = GetDlgItem(dlg, IDC_TYPE);
    HWND edit = infoOf(combo).hwndItem;
    HWND list = infoOf(combo).hwndList;
    fill(combo, CB_ADDSTRING, kFruit);
    clear();
    // Tab from the drop-down list: the focus lands in the edit, and the combo box says so once.
    key(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(codes(IDC_TYPE), (std::vector<int>{CBN_SETFOCUS}));
    clear();
    type(dlg, "kiwi");
    EXPECT_EQ(textOf(combo), "kiwi");
    char text[16];
    GetDlgItemTextA(dlg, IDC_TYPE, text, sizeof text);
    EXPECT_STREQ(text, "kiwi");
    std::vector<int> typing;
    for (int i = 0; i < 4; ++i) {
        typing.push_back(CBN_EDITUPDATE);
        typing.push_back(CBN_EDITCHANGE);
    }
    EXPECT_EQ(codes(IDC_TYPE), typing);
    // Arrows in the edit choose from the list, which fills the edit.
    clear();
    key(dlg, VK_DOWN);
    EXPECT_EQ(textOf(edit), "cherry");
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(codes(IDC_TYPE), (std::vector<int>{CBN_SELCHANGE}));
    // The button opens the list; an item chosen there fills the edit.
    clear();
    RECT button = infoOf(combo).rcButton;
    click(dlg, combo, POINT{(button.left + button.right) / 2, button.bottom / 2});
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), edit);
    // Typing with the list open moves its highlight to the first item that matches.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    type(dlg, "d");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    input::click(itemOnScreen(list, 1));
    loop(dlg);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(textOf(edit), "apple"); // unsorted: the order they came in
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    // Tab goes on from the combo box to the next control, not back to the first.
    clear();
    key(dlg, VK_TAB);
    HWND simpleEdit = infoOf(GetDlgItem(dlg, IDC_SIMPLE)).hwndItem;
    EXPECT_EQ(GetFocus(), simpleEdit);
    EXPECT_EQ(codes(IDC_TYPE), (std::vector<int>{CBN_KILLFOCUS}));
    EXPECT_EQ(codes(IDC_SIMPLE), (std::vector<int>{CBN_SETFOCUS}));
    key(dlg, VK_TAB, input::Shift);
    EXPECT_EQ(GetFocus(), edit);
    // The edit's text goes through the clipboard like any edit's.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    type(dlg, "\x03");
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
    key(dlg, VK_END);
    type(dlg, "\x16");
    EXPECT_EQ(textOf(combo), "appleapple");
}

TEST_F(ComboBoxTest, SimpleComboBoxChoosesFromItsShownList) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND simple = GetDlgItem(dlg, IDC_SIMPLE);
    COMBOBOXINFO info = infoOf(simple);
    fill(simple, CB_ADDSTRING, kFruit);
    UpdateWindow(dlg);
    clear();
    RECT r{};
    SendMessageA(info.hwndList, LB_GETITEMRECT, 2, LPARAM(&r));
    click(dlg, info.hwndList, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(SendMessageA(simple, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(textOf(info.hwndItem), "banana"); // unsorted: the order they came in
    EXPECT_EQ(GetFocus(), info.hwndItem);
    EXPECT_EQ(codes(IDC_SIMPLE), (std::vector<int>{CBN_SETFOCUS, CBN_SELENDOK, CBN_SELCHANGE}));
    EXPECT_EQ(pixel(info.hwndList, POINT{r.right - 4, (r.top + r.bottom) / 2}),
              GetSysColor(COLOR_HIGHLIGHT));
    // A double click on an item chooses it and says so.
    clear();
    SendMessageA(info.hwndList, LB_GETITEMRECT, 0, LPARAM(&r));
    input::doubleClick(
        dlg, inDialog(dlg, info.hwndList, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    loop(dlg);
    EXPECT_EQ(textOf(info.hwndItem), "cherry");
    EXPECT_EQ(codes(IDC_SIMPLE), (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE, CBN_DBLCLK}));
    SendMessageA(simple, CB_SETCURSEL, 2, 0);
    // Its list never drops down or up.
    clear();
    key(dlg, VK_F4);
    EXPECT_FALSE(SendMessageA(simple, CB_GETDROPPEDSTATE, 0, 0));
    key(dlg, VK_DOWN);
    EXPECT_EQ(textOf(info.hwndItem), "date");
    EXPECT_EQ(codes(IDC_SIMPLE), (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));
}

TEST_F(ComboBoxTest, TheListOpensOverTheOtherControlsOrAboveWhenBelowHasNoRoom) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND pick = GetDlgItem(dlg, IDC_PICK);
    HWND type = GetDlgItem(dlg, IDC_TYPE);
    fill(pick, CB_ADDSTRING, kFruit);
    SendMessageA(pick, CB_SETCURSEL, 4, 0);
    RECT under;
    GetWindowRect(type, &under);
    ASSERT_TRUE(SendMessageA(pick, CB_SHOWDROPDOWN, TRUE, 0));
    HWND list = infoOf(pick).hwndList;
    RECT open;
    GetWindowRect(list, &open);
    ASSERT_GT(open.bottom, under.bottom); // it covers the next combo box
    // Where the next combo box's button is, the dialog shows the list's rows.
    POINT at{under.right - 4, (under.top + under.bottom) / 2};
    ScreenToClient(list, &at);
    COLORREF shown = pixel(list, at);
    EXPECT_TRUE(shown == GetSysColor(COLOR_WINDOW) || shown == GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(shown, GetSysColor(COLOR_BTNFACE));
    SendMessageA(pick, CB_SHOWDROPDOWN, FALSE, 0);
    // Hidden again, the combo box under it is seen whole.
    EXPECT_EQ(pixel(list, at), GetSysColor(COLOR_BTNFACE));

    // At the bottom of the dialog the list opens upwards, as tall as its items.
    HWND low = GetDlgItem(dlg, IDC_LOW);
    fill(low, CB_ADDSTRING, {"one", "two", "three"});
    ASSERT_TRUE(SendMessageA(low, CB_SHOWDROPDOWN, TRUE, 0));
    HWND lowList = infoOf(low).hwndList;
    RECT combo;
    GetWindowRect(low, &combo);
    GetWindowRect(lowList, &open);
    EXPECT_EQ(open.bottom, combo.top);
    EXPECT_EQ(open.bottom - open.top, 3 * SendMessageA(low, CB_GETITEMHEIGHT, 0, 0) + 2);
    input::click(itemOnScreen(lowList, 2));
    loop(dlg);
    EXPECT_EQ(textOf(low), "three");
}

TEST_F(ComboBoxTest, ItsListAndEditGoWithIt) {
    HWND dlg = dialog(IDD_COMBOS);
    ASSERT_TRUE(dlg);
    HWND pick = GetDlgItem(dlg, IDC_PICK);
    HWND type = GetDlgItem(dlg, IDC_TYPE);
    fill(pick, CB_ADDSTRING, kFruit);
    COMBOBOXINFO pickInfo = infoOf(pick);
    COMBOBOXINFO typeInfo = infoOf(type);
    // Destroyed while its list is open: the capture goes with the list.
    ASSERT_TRUE(SendMessageA(pick, CB_SHOWDROPDOWN, TRUE, 0));
    ASSERT_EQ(GetCapture(), pickInfo.hwndList);
    ASSERT_TRUE(DestroyWindow(pick));
    EXPECT_FALSE(IsWindow(pickInfo.hwndList));
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_TRUE(DestroyWindow(type));
    EXPECT_FALSE(IsWindow(typeInfo.hwndList));
    EXPECT_FALSE(IsWindow(typeInfo.hwndItem));
    // The dialog takes the rest with it; the fixture counts what is left alive.
    ASSERT_TRUE(DestroyWindow(dlg));
    EXPECT_EQ(GetComboBoxInfo(type, &typeInfo), FALSE);
}

} // namespace
} // namespace afx::test
