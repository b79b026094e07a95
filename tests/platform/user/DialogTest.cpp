// Dialogs from templates, through the path a program takes: CreateDialogParamA and
// DialogBoxParamA, the input API, a loop that hands messages to IsDialogMessageA, and the
// pixels of the dialog's image.
#include "platform/user/Dialog.h"
#include "tests/platform/user/UserFixture.h"
#include "tests/platform/user/rc/dialogs.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

using afx::platform::ResourceStatement;
using namespace afx::test::script;

// The same kind of template as the script's, declared in C++ with style names as the compiler
// keeps them when the script includes no header that defines them.
AFX_RESOURCES(r) {
    ResourceStatement d = line("DIALOG", {num(0), num(0), num(100), num(60)});
    d.options = {line("STYLE", {word("WS_POPUP | WS_CAPTION | DS_SETFONT")}),
                 line("FONT", {num(10), str("Sans")})};
    d.body = {
        line("PUSHBUTTON", {str("Go"), num(IDOK), num(4), num(4), num(40), num(14),
                            word("WS_GROUP | NOT WS_TABSTOP")}),
        line("CONTROL", {str("Box"), num(IDC_CONTROL), word("BUTTON"),
                         word("BS_AUTOCHECKBOX | WS_TABSTOP"), num(4), num(24), num(60), num(10)}),
    };
    r.statement(RT_DIALOG, IDD_WORDS, std::move(d));

    ResourceStatement later = line("DIALOGEX", {num(0), num(0), num(100), num(60)});
    later.body = {
        line("EDITTEXT", {num(IDC_EDIT), num(1), num(2), num(30), num(12)}),
        line("LISTBOX",
             {num(IDC_LIST), num(1), num(16), num(30), num(40), word("LBS_SORT | WS_VSCROLL")}),
        line("COMBOBOX", {num(IDC_COMBO), num(40), num(2), num(50), num(60),
                          word("CBS_DROPDOWNLIST | NOT WS_TABSTOP")}),
        line("SCROLLBAR", {num(IDC_SCROLL), num(40), num(30), num(50), num(8)}),
        line("ICON", {str("APP"), num(IDC_ICON), num(80), num(40)}),
    };
    r.statement(RT_DIALOG, IDD_LATER, std::move(later));
}

struct Command {
    int id;
    int code;
};

std::vector<Command> commands;
std::vector<UINT> initSeen;
HWND initFocus = nullptr;
int endWith = 0; // a modal test's EndDialog result, on IDOK
bool ownerEnabledInside = true;

INT_PTR CALLBACK recordingDialog(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        initSeen.push_back(UINT(lParam));
        initFocus = reinterpret_cast<HWND>(wParam);
        return TRUE;
    case WM_COMMAND:
        commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (endWith && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            ownerEnabledInside = IsWindowEnabled(GetWindow(dlg, GW_OWNER)) != FALSE;
            EndDialog(dlg, LOWORD(wParam) == IDOK ? endWith : -endWith);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

class DialogTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        commands.clear();
        initSeen.clear();
        initFocus = nullptr;
        endWith = 0;
        ownerEnabledInside = true;
    }
    void TearDown() override {
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        UserTest::TearDown();
    }

    HWND dialog(int id, HWND owner = nullptr, LPARAM param = 0) {
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id), owner,
                                      &recordingDialog, param);
        if (dlg)
            made_.push_back(dlg);
        return dlg;
    }

    static RECT rectIn(HWND dlg, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        POINT origin{0, 0};
        ClientToScreen(dlg, &origin);
        r = RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
        return r;
    }

    std::vector<HWND> made_;
};

int scale(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

// The dialog units of a font by their definition: a quarter of the average width of the
// letters, an eighth of the character height.
SIZE unitsOf(int points, const char* face) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-scale(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                             0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE letters{};
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32A(dc, alphabet, 52, &letters);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

TEST_F(DialogTest, TemplateStatementsMakeTheirControls) {
    HWND dlg = dialog(IDD_ALL);
    ASSERT_TRUE(dlg);
    SIZE u = unitsOf(8, "MS Shell Dlg");
    ASSERT_GT(u.cx, 0);
    auto px = [&](int x, int y, int cx, int cy) {
        return RECT{scale(x, u.cx, 4), scale(y, u.cy, 8), scale(x, u.cx, 4) + scale(cx, u.cx, 4),
                    scale(y, u.cy, 8) + scale(cy, u.cy, 8)};
    };
    const DWORD base = WS_CHILD | WS_VISIBLE;
    struct Case {
        int id;
        const char* cls;
        const char* text;
        RECT rect;
        DWORD style;
        DWORD exStyle;
    } cases[] = {
        {IDC_LABEL, "Static", "&Left", px(4, 4, 40, 8), base | WS_GROUP | SS_LEFT, 0},
        {IDC_RIGHT, "Static", "Right", px(50, 4, 40, 8), base | SS_RIGHT, 0},
        {IDC_CENTRE, "Static", "Centre", px(100, 4, 40, 8),
         base | WS_GROUP | SS_CENTER | SS_NOPREFIX, 0},
        {IDC_PUSH, "Button", "Push", px(4, 16, 50, 14),
         base | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0},
        {IDOK, "Button", "OK", px(60, 16, 50, 14), base | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDC_CHECK, "Button", "Check", px(4, 34, 50, 10), base | BS_CHECKBOX, 0},
        {IDC_AUTOCHECK, "Button", "Auto check", px(60, 34, 60, 10),
         base | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_RADIO, "Button", "Radio", px(4, 48, 50, 10), base | WS_GROUP | BS_RADIOBUTTON, 0},
        {IDC_AUTORADIO, "Button", "Auto radio", px(60, 48, 60, 10), base | BS_AUTORADIOBUTTON, 0},
        {IDC_GROUP, "Button", "Group", px(2, 60, 190, 30), base | BS_GROUPBOX, 0},
        {IDC_CONTROL, "Button", "Custom", px(4, 100, 60, 10), base | WS_TABSTOP | BS_AUTOCHECKBOX,
         WS_EX_CLIENTEDGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HWND ctl = GetDlgItem(dlg, c.id);
        ASSERT_TRUE(ctl);
        char cls[32];
        GetClassNameA(ctl, cls, sizeof cls);
        EXPECT_STRCASEEQ(cls, c.cls);
        char text[32];
        GetWindowTextA(ctl, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        RECT r = rectIn(dlg, c.id);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        EXPECT_EQ(DWORD(GetWindowLongA(ctl, GWL_STYLE)), c.style);
        EXPECT_EQ(DWORD(GetWindowLongA(ctl, GWL_EXSTYLE)), c.exStyle);
        EXPECT_EQ(GetDlgCtrlID(ctl), c.id);
    }
    // MapDialogRect answers the same conversion.
    RECT mapped{4, 16, 54, 30};
    ASSERT_TRUE(MapDialogRect(dlg, &mapped));
    RECT push = rectIn(dlg, IDC_PUSH);
    EXPECT_EQ(mapped.left, push.left);
    EXPECT_EQ(mapped.bottom, push.bottom);

    // The dialog itself: its caption, its frame style, its client size in the font's units,
    // placed in dialog units from the screen's origin (it has no owner).
    char caption[32];
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "All controls");
    DWORD style = DWORD(GetWindowLongA(dlg, GWL_STYLE));
    EXPECT_EQ(style, DWORD(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_FALSE(IsWindowVisible(dlg)); // the script did not make it WS_VISIBLE
    RECT window;
    GetWindowRect(dlg, &window);
    EXPECT_EQ(window.left, scale(10, u.cx, 4));
    EXPECT_EQ(window.top, scale(20, u.cy, 8));
    EXPECT_EQ(window.right - window.left, scale(200, u.cx, 4));
    EXPECT_EQ(window.bottom - window.top, scale(120, u.cy, 8));
    // The focus went to the first tab stop (WM_INITDIALOG answered TRUE), and the dialog's
    // font is every control's.
    EXPECT_EQ(initFocus, GetDlgItem(dlg, IDOK));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    EXPECT_TRUE(font);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dlg, IDC_CHECK, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(DialogTest, DeclaredTemplateWithStyleWordsAndSystemFont) {
    HWND dlg = dialog(IDD_WORDS);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(DWORD(GetWindowLongA(dlg, GWL_STYLE)), DWORD(WS_POPUP | WS_CAPTION | DS_SETFONT));
    HWND go = GetDlgItem(dlg, IDOK);
    // NOT clears a bit of the statement's own default.
    EXPECT_EQ(DWORD(GetWindowLongA(go, GWL_STYLE)),
              DWORD(WS_CHILD | WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON));
    HWND box = GetDlgItem(dlg, IDC_CONTROL);
    char cls[16];
    GetClassNameA(box, cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, "Button");
    SIZE u = unitsOf(10, "Sans");
    EXPECT_EQ(rectIn(dlg, IDC_CONTROL).top, scale(24, u.cy, 8));

    // Without a FONT line the system font's units apply, as GetDialogBaseUnits reports them.
    HWND plain = dialog(IDD_SYSTEMFONT);
    ASSERT_TRUE(plain);
    LONG units = GetDialogBaseUnits();
    EXPECT_GT(LOWORD(units), 0);
    RECT r = rectIn(plain, IDOK);
    EXPECT_EQ(r.right - r.left, scale(32, LOWORD(units), 4));
    EXPECT_EQ(r.bottom - r.top, scale(8, HIWORD(units), 8));
}

// The statements whose controls come later are read already, with their classes and styles.
TEST_F(DialogTest, TemplatesReadEveryControlStatement) {
    ResourceStatement statement;
    ASSERT_TRUE(afx::platform::findResourceStatement(nullptr, MAKEINTRESOURCE(IDD_LATER), RT_DIALOG,
                                                     statement));
    afx::platform::DialogTemplate t;
    ASSERT_TRUE(afx::platform::dialogTemplate(statement, t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU)); // no STYLE line
    const DWORD base = WS_CHILD | WS_VISIBLE;
    struct Case {
        const char* cls;
        DWORD style;
        int x, y, cx, cy;
    } cases[] = {
        {"Edit", base | ES_LEFT | WS_BORDER | WS_TABSTOP, 1, 2, 30, 12},
        {"ListBox", base | LBS_NOTIFY | WS_BORDER | LBS_SORT | WS_VSCROLL, 1, 16, 30, 40},
        {"ComboBox", base | CBS_DROPDOWNLIST, 40, 2, 50, 60},
        {"ScrollBar", base | SBS_HORZ, 40, 30, 50, 8},
        {"Static", base | SS_ICON, 80, 40, 0, 0},
    };
    ASSERT_EQ(t.items.size(), std::size(cases));
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        SCOPED_TRACE(cases[i].cls);
        EXPECT_EQ(t.items[i].className, cases[i].cls);
        EXPECT_EQ(t.items[i].style, cases[i].style);
        EXPECT_EQ(t.items[i].x, cases[i].x);
        EXPECT_EQ(t.items[i].y, cases[i].y);
        EXPECT_EQ(t.items[i].cx, cases[i].cx);
        EXPECT_EQ(t.items[i].cy, cases[i].cy);
    }
    EXPECT_EQ(t.items[4].text, "APP");

    // Malformed statements are refused: too few coordinates, an unknown style word, a
    // statement that is no control.
    const std::vector<ResourceStatement> bad = {
        line("PUSHBUTTON", {str("x"), num(1), num(1), num(1)}),
        line("LTEXT", {str("x"), num(1), num(1), num(1), num(1), num(1), word("NO_SUCH_STYLE")}),
        line("MENUITEM", {str("x"), num(1)}),
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.keyword);
        ResourceStatement broken = statement;
        broken.body = {b};
        EXPECT_FALSE(afx::platform::dialogTemplate(broken, t));
    }
}

TEST_F(DialogTest, MissingOrBrokenTemplatesAndBadHandlesFail) {
    SetLastError(0);
    EXPECT_FALSE(dialog(999));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(dialog(IDD_BROKEN)); // its control's class does not exist
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(999), nullptr, &recordingDialog, 0), -1);
    HWND bogus = reinterpret_cast<HWND>(INT_PTR(0x7777));
    EXPECT_FALSE(EndDialog(bogus, 1));
    RECT r{1, 1, 2, 2};
    EXPECT_FALSE(MapDialogRect(bogus, &r));
    EXPECT_FALSE(GetDlgItem(bogus, 1));
    EXPECT_FALSE(IsDialogMessageA(bogus, nullptr));
    EXPECT_EQ(GetDlgItemInt(bogus, 1, nullptr, TRUE), 0u);
    EXPECT_FALSE(SetDlgItemTextA(bogus, 1, "x"));
    EXPECT_EQ(IsDlgButtonChecked(bogus, 1), 0u);
    EXPECT_FALSE(GetNextDlgTabItem(bogus, nullptr, FALSE));
}

TEST_F(DialogTest, TabOrderSkipsDisabledControlsAndArrowsMoveInGroups) {
    HWND dlg = dialog(IDD_KEYS, nullptr, 77);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(initSeen, std::vector<UINT>{77});
    EXPECT_TRUE(IsWindowVisible(dlg));
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    EXPECT_EQ(focusId(), IDC_APPLY);
    // Tab: the radio group's tab stop, the check box (Off is disabled), OK, Cancel, round again.
    const int forward[] = {IDC_FIRST, IDC_AGREE, IDOK, IDCANCEL, IDC_APPLY};
    for (int id : forward) {
        key(dlg, VK_TAB);
        EXPECT_EQ(focusId(), id);
    }
    key(dlg, VK_TAB, afx::platform::input::Shift);
    EXPECT_EQ(focusId(), IDCANCEL);
    key(dlg, VK_TAB, afx::platform::input::Shift);
    EXPECT_EQ(focusId(), IDOK);

    // In the radio group, arrows move within it (wrapping) and check what they land on.
    SetFocus(GetDlgItem(dlg, IDC_FIRST));
    key(dlg, VK_DOWN);
    EXPECT_EQ(focusId(), IDC_SECOND);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SECOND), UINT(BST_CHECKED));
    key(dlg, VK_DOWN);
    key(dlg, VK_DOWN);
    EXPECT_EQ(focusId(), IDC_FIRST);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FIRST), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SECOND), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_THIRD), UINT(BST_UNCHECKED));
    key(dlg, VK_UP);
    EXPECT_EQ(focusId(), IDC_THIRD);

    // From a window inside a control (as a combo box's edit is inside the combo box), Tab and
    // the arrows go on from that control.
    HWND inner = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 4, 4,
                                 GetDlgItem(dlg, IDC_APPLY), nullptr, nullptr, nullptr);
    ASSERT_TRUE(inner);
    SetFocus(inner);
    key(dlg, VK_TAB);
    EXPECT_EQ(focusId(), IDC_FIRST);
    EXPECT_EQ(GetNextDlgTabItem(dlg, inner, TRUE), GetDlgItem(dlg, IDCANCEL));
    HWND inRadio = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 4, 4,
                                   GetDlgItem(dlg, IDC_SECOND), nullptr, nullptr, nullptr);
    EXPECT_EQ(GetNextDlgGroupItem(dlg, inRadio, FALSE), GetDlgItem(dlg, IDC_THIRD));
}

TEST_F(DialogTest, EnterEscapeMnemonicsAndTheDefaultButtonFollowingTheFocus) {
    HWND dlg = dialog(IDD_KEYS);
    ASSERT_TRUE(dlg);
    HWND ok = GetDlgItem(dlg, IDOK);
    HWND apply = GetDlgItem(dlg, IDC_APPLY);
    // The focus is on Apply, a push button: it shows as the default and Enter presses it.
    EXPECT_EQ(GetWindowLongA(apply, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    key(dlg, VK_RETURN);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDC_APPLY);
    EXPECT_EQ(commands[0].code, BN_CLICKED);
    // Away from push buttons, OK is the default again and Enter presses it.
    SetFocus(GetDlgItem(dlg, IDC_FIRST));
    key(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_AGREE));
    EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(apply, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    commands.clear();
    key(dlg, VK_RETURN);
    key(dlg, VK_ESCAPE);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id, IDOK);
    EXPECT_EQ(commands[1].id, IDCANCEL);

    // DM_SETDEFID moves the default.
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    commands.clear();
    key(dlg, VK_RETURN);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDCANCEL);

    // A mnemonic clicks its button, with or without Alt; a label's gives the next control the
    // focus.
    commands.clear();
    afx::platform::input::typeText(dlg, "a");
    loop(dlg);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_AGREE), UINT(BST_CHECKED));
    key(dlg, 'A', afx::platform::input::Alt);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_AGREE), UINT(BST_UNCHECKED));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].id, IDC_AGREE);
    afx::platform::input::typeText(dlg, "n");
    loop(dlg);
    EXPECT_EQ(GetFocus(), apply);
}

TEST_F(DialogTest, ButtonsTakeClicksAndSpaceAndDrawTheirState) {
    HWND dlg = dialog(IDD_KEYS);
    ASSERT_TRUE(dlg);
    HWND agree = GetDlgItem(dlg, IDC_AGREE);
    RECT r = rectIn(dlg, IDC_AGREE);
    // The mark's centre, 13 pixels square at the left, centred vertically.
    POINT mark{r.left + 6, r.top + (r.bottom - r.top) / 2};
    UpdateWindow(dlg);
    COLORREF empty = windowPixel(dlg, mark);
    EXPECT_EQ(empty, GetSysColor(COLOR_WINDOW));

    ASSERT_TRUE(afx::platform::input::click(dlg, POINT{r.left + 20, r.top + 4}));
    loop(dlg);
    EXPECT_EQ(SendMessageA(agree, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), agree);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDC_AGREE);
    EXPECT_EQ(commands[0].code, BN_CLICKED);
    UpdateWindow(dlg);
    EXPECT_EQ(windowPixel(dlg, mark), GetSysColor(COLOR_WINDOWTEXT));

    key(dlg, VK_SPACE);
    EXPECT_EQ(SendMessageA(agree, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(commands.size(), 2u);
    UpdateWindow(dlg);
    EXPECT_EQ(windowPixel(dlg, mark), empty);

    // A press released outside the button is no click.
    ASSERT_TRUE(afx::platform::input::mouseDown(dlg, POINT{r.left + 20, r.top + 4}));
    ASSERT_TRUE(afx::platform::input::mouseUp(dlg, POINT{r.right + 30, r.bottom + 30}));
    loop(dlg);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(SendMessageA(agree, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // A disabled button takes no click.
    RECT off = rectIn(dlg, IDC_OFF);
    afx::platform::input::click(dlg, POINT{off.left + 5, off.top + 5});
    loop(dlg);
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(DialogTest, AGroupBoxLetsClicksThroughToTheButtonsItSurrounds) {
    HWND dlg = dialog(IDD_GROUPED);
    ASSERT_TRUE(dlg);
    RECT fast = rectIn(dlg, IDC_FAST);
    ASSERT_TRUE(afx::platform::input::click(dlg, POINT{fast.left + 20, fast.top + 4}));
    loop(dlg);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FAST), UINT(BST_CHECKED));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_FAST));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDC_FAST);
    EXPECT_EQ(commands[0].code, BN_CLICKED);

    // Inside the frame but on no button: the dialog behind it has the click, nothing changes.
    RECT frame = rectIn(dlg, IDC_FRAME);
    ASSERT_TRUE(afx::platform::input::click(dlg, POINT{frame.right - 6, frame.bottom - 6}));
    loop(dlg);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FAST), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SLOW), UINT(BST_UNCHECKED));

    // A radio button tells of a double click; a BS_NOTIFY button of its focus too.
    commands.clear();
    RECT slow = rectIn(dlg, IDC_SLOW);
    ASSERT_TRUE(afx::platform::input::doubleClick(dlg, POINT{slow.left + 20, slow.top + 4}));
    loop(dlg);
    std::vector<std::pair<int, int>> seen;
    for (auto& c : commands)
        seen.emplace_back(c.id, c.code);
    using Seen = std::vector<std::pair<int, int>>;
    EXPECT_EQ(seen,
              (Seen{{IDC_SLOW, BN_CLICKED}, {IDC_SLOW, BN_DOUBLECLICKED}, {IDC_SLOW, BN_CLICKED}}));
    commands.clear();
    SetFocus(GetDlgItem(dlg, IDC_GO));
    SetFocus(GetDlgItem(dlg, IDC_SLOW));
    seen.clear();
    for (auto& c : commands)
        seen.emplace_back(c.id, c.code);
    EXPECT_EQ(seen, (Seen{{IDC_GO, BN_SETFOCUS}, {IDC_GO, BN_KILLFOCUS}}));
}

TEST_F(DialogTest, ItemHelpersReadAndWriteControls) {
    HWND dlg = dialog(IDD_KEYS);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(SetDlgItemInt(dlg, IDC_APPLY, UINT(-42), TRUE));
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(dlg, IDC_APPLY, text, sizeof text), 3u);
    EXPECT_STREQ(text, "-42");
    BOOL ok = FALSE;
    EXPECT_EQ(int(GetDlgItemInt(dlg, IDC_APPLY, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_APPLY, &ok, FALSE), 0u); // unsigned: no sign allowed
    EXPECT_FALSE(ok);
    const char* notNumbers[] = {"", "12x", "99999999999", "- 1"};
    for (const char* s : notNumbers) {
        SetDlgItemTextA(dlg, IDC_APPLY, s);
        GetDlgItemInt(dlg, IDC_APPLY, &ok, TRUE);
        EXPECT_FALSE(ok) << s;
    }
    SetDlgItemTextA(dlg, IDC_APPLY, " 4000000000 ");
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_APPLY, &ok, FALSE), 4000000000u);
    EXPECT_TRUE(ok);

    ASSERT_TRUE(CheckRadioButton(dlg, IDC_FIRST, IDC_THIRD, IDC_THIRD));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_THIRD), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FIRST), UINT(BST_UNCHECKED));
    ASSERT_TRUE(CheckDlgButton(dlg, IDC_AGREE, BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_AGREE, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A push button has no check state.
    CheckDlgButton(dlg, IDOK, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDOK), UINT(BST_UNCHECKED));
    EXPECT_FALSE(CheckDlgButton(dlg, 4242, BST_CHECKED));
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerUntilEndDialog) {
    HWND owner = makeWindow("owner");
    ASSERT_TRUE(owner);
    ASSERT_TRUE(IsWindowEnabled(owner));
    endWith = 42;
    // The user presses Escape once the dialog is up; the dialog's loop takes it.
    struct Press {
        static INT_PTR CALLBACK proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_INITDIALOG)
                PostMessageA(dlg, WM_APP, 0, 0);
            if (msg == WM_APP) {
                EXPECT_TRUE(IsWindowVisible(dlg));
                EXPECT_EQ(GetActiveWindow(), dlg);
                afx::platform::input::pressKey(dlg, VK_ESCAPE);
                return TRUE;
            }
            return recordingDialog(dlg, msg, wParam, lParam);
        }
    };
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_KEYS), owner,
                                     &Press::proc, 5);
    EXPECT_EQ(result, -42); // what the procedure gave EndDialog for IDCANCEL
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(initSeen, std::vector<UINT>{5});
    // The dialog is gone with its font: the fixture's live counts check the rest.
    EXPECT_FALSE(FindWindowA(WC_DIALOG, "Keys"));
}

TEST_F(DialogTest, ModelessDialogAndItsOwnerBothTakeInput) {
    HWND owner = makeWindow("owner");
    ASSERT_TRUE(owner);
    HWND dlg = dialog(IDD_KEYS, owner);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Placed relative to the owner's client area unless DS_CENTER says otherwise (it does).
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);

    clearReceived();
    ASSERT_TRUE(afx::platform::input::click(owner, POINT{5, 5}));
    loop(dlg);
    EXPECT_FALSE(received(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(GetActiveWindow(), owner);
    // Back in the dialog, the focus is where it was and the keys are the dialog's.
    HWND agree = GetDlgItem(dlg, IDC_AGREE);
    ASSERT_TRUE(afx::platform::input::activate(dlg));
    loop(dlg);
    key(dlg, VK_TAB);
    key(dlg, VK_TAB);
    ASSERT_EQ(GetFocus(), agree);
    ASSERT_TRUE(afx::platform::input::activate(owner));
    loop(dlg);
    ASSERT_TRUE(afx::platform::input::activate(dlg));
    loop(dlg);
    EXPECT_EQ(GetFocus(), agree);
    key(dlg, VK_ESCAPE);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDCANCEL);
    // EndDialog hides a modeless dialog; destroying it is the program's.
    ASSERT_TRUE(EndDialog(dlg, 1));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(IsWindowVisible(dlg));
}

TEST_F(DialogTest, ModalLoopLeavesAQuitMessageForTheOuterLoop) {
    struct Quit {
        static INT_PTR CALLBACK proc(HWND, UINT msg, WPARAM, LPARAM) {
            if (msg == WM_INITDIALOG)
                PostQuitMessage(3);
            return FALSE;
        }
    };
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_KEYS), nullptr,
                              &Quit::proc, 0),
              -1);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogTest, EditTakesTypingSelectionAndTheClipboard) {
    HWND dlg = dialog(IDD_EDIT);
    ASSERT_TRUE(dlg);
    HWND editor = GetDlgItem(dlg, IDC_EDIT);
    EXPECT_EQ(DWORD(GetWindowLongA(editor, GWL_STYLE)),
              DWORD(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL));
    EXPECT_EQ(GetFocus(), editor);
    RECT r = rectIn(dlg, IDC_EDIT);
    auto inked = [&](HWND top, RECT area) {
        UpdateWindow(top);
        int dark = 0;
        for (int y = area.top + 2; y < area.bottom - 2; ++y)
            for (int x = area.left + 4; x < area.right - 2; ++x)
                dark += windowPixel(top, POINT{x, y}) == GetSysColor(COLOR_WINDOWTEXT);
        return dark;
    };
    int blank = inked(dlg, r);

    afx::platform::input::typeText(dlg, "hello w\xC3\xB6rld");
    loop(dlg);
    char text[64];
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "hello w\xC3\xB6rld");
    int changes = 0;
    for (const auto& c : commands)
        changes += c.id == IDC_EDIT && c.code == EN_CHANGE;
    EXPECT_EQ(changes, 12); // one per byte typed
    EXPECT_GT(inked(dlg, r), blank + 20);

    // Shift+Left twice selects the last two characters.
    key(dlg, VK_LEFT, afx::platform::input::Shift);
    key(dlg, VK_LEFT, afx::platform::input::Shift);
    DWORD from = 0, to = 0;
    SendMessageA(editor, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(from, 10u);
    EXPECT_EQ(to, 12u);
    // Copied, typed over, pasted back.
    afx::platform::input::typeText(dlg, "\x03");
    afx::platform::input::typeText(dlg, "X");
    loop(dlg);
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "hello w\xC3\xB6rX");
    afx::platform::input::typeText(dlg, "\x16");
    loop(dlg);
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "hello w\xC3\xB6rXld");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE clip = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(clip);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(clip)), "ld");
    GlobalUnlock(clip);
    CloseClipboard();

    // Cut, a program's replacement and selection, a limit, and Backspace.
    SendMessageA(editor, EM_SETSEL, 0, 5);
    afx::platform::input::typeText(dlg, "\x18");
    loop(dlg);
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, " w\xC3\xB6rXld");
    SendMessageA(editor, EM_SETSEL, 0, 0);
    SendMessageA(editor, EM_REPLACESEL, FALSE, LPARAM("bye"));
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "bye w\xC3\xB6rXld");
    SendMessageA(editor, EM_LIMITTEXT, 12, 0);
    SendMessageA(editor, EM_SETSEL, WPARAM(-1), 0);
    key(dlg, VK_END);
    afx::platform::input::typeText(dlg, "abc");
    loop(dlg);
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "bye w\xC3\xB6rXlda"); // 12 bytes
    afx::platform::input::typeText(dlg, "\b\b");
    loop(dlg);
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "bye w\xC3\xB6rXl");
    EXPECT_EQ(SendMessageA(editor, EM_GETSEL, 0, 0), MAKELONG(10, 10));
    // The caret steps over a two-byte character whole.
    key(dlg, VK_HOME);
    for (int i = 0; i < 6; ++i)
        key(dlg, VK_RIGHT);
    EXPECT_EQ(SendMessageA(editor, EM_GETSEL, 0, 0), MAKELONG(7, 7));
}

TEST_F(DialogTest, EditStylesRefuseWhatTheyDoNotTake) {
    HWND dlg = dialog(IDD_EDIT);
    ASSERT_TRUE(dlg);
    // Number: digits only, by typing and by pasting.
    HWND number = GetDlgItem(dlg, IDC_NUMBER);
    key(dlg, VK_TAB);
    ASSERT_EQ(GetFocus(), number);
    afx::platform::input::typeText(dlg, "4a2-");
    loop(dlg);
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_NUMBER, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);

    // Password: the text is kept but drawn as stars and never copied out.
    HWND secret = GetDlgItem(dlg, IDC_SECRET);
    key(dlg, VK_TAB);
    ASSERT_EQ(GetFocus(), secret);
    afx::platform::input::typeText(dlg, "pw");
    loop(dlg);
    char text[16];
    GetDlgItemTextA(dlg, IDC_SECRET, text, sizeof text);
    EXPECT_STREQ(text, "pw");
    EXPECT_EQ(SendMessageA(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    SendMessageA(secret, EM_SETSEL, 0, -1);
    afx::platform::input::typeText(dlg, "\x03");
    loop(dlg);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    // Read-only, and not a tab stop: the next Tab goes to OK.
    key(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
    HWND fixed = GetDlgItem(dlg, IDC_FIXED);
    SetDlgItemTextA(dlg, IDC_FIXED, "kept");
    SetFocus(fixed);
    afx::platform::input::typeText(dlg, "x\b");
    loop(dlg);
    GetDlgItemTextA(dlg, IDC_FIXED, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    // A program still writes to it.
    SendMessageA(fixed, EM_SETSEL, 4, 4);
    SendMessageA(fixed, EM_REPLACESEL, FALSE, LPARAM("!"));
    GetDlgItemTextA(dlg, IDC_FIXED, text, sizeof text);
    EXPECT_STREQ(text, "kept!");
}

} // namespace
} // namespace afx::test
