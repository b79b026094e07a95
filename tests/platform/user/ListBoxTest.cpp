// The list box, made from the script's templates: its messages, the keyboard and the mouse
// through the input API, the notifications its dialog hears, and its pixels.
#include "platform/user/ListBox.h"
#include "tests/platform/user/ListsFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace afx::test {
namespace {

using ListBoxTest = ListsTest;
namespace input = afx::platform::input;

std::string textAt(HWND list, int index) {
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (n < 0)
        return "<error>";
    std::string text(std::size_t(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(std::size_t(n));
    return text;
}

std::vector<std::string> itemsOf(HWND list) {
    std::vector<std::string> out;
    for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i)
        out.push_back(textAt(list, i));
    return out;
}

RECT itemRect(HWND list, int index) {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    return r;
}

POINT middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::vector<int> selectedItems(HWND list) {
    int n = int(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int> out(std::size_t(std::max(n, 0)));
    if (n > 0)
        SendMessageA(list, LB_GETSELITEMS, WPARAM(n), LPARAM(out.data()));
    return out;
}

TEST_F(ListBoxTest, SortedInsertionSearchDataAndDeletion) {
    HWND dlg = dialog(IDD_LISTS);
    ASSERT_TRUE(dlg);
    HWND list = GetDlgItem(dlg, IDC_SINGLE);
    clear(); // the focus it was given
    char cls[16];
    GetClassNameA(list, cls, sizeof cls);
    EXPECT_STREQ(cls, "ListBox");
    // Sorted without regard to case; LB_ADDSTRING answers where each went.
    const char* words[] = {"pear", "Apple", "banana", "apricot", "Cherry"};
    const LRESULT where[] = {0, 0, 1, 1, 3};
    for (std::size_t i = 0; i < std::size(words); ++i)
        EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, LPARAM(words[i])), where[i]) << words[i];
    EXPECT_EQ(itemsOf(list),
              (std::vector<std::string>{"Apple", "apricot", "banana", "Cherry", "pear"}));
    // LB_INSERTSTRING puts an item where it is told, sorted list or not; -1 is the end.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, LPARAM("zebra")), 1);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, WPARAM(-1), LPARAM("kiwi")), 6);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 99, LPARAM("lost")), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 7);

    struct Find {
        UINT message;
        int start;
        const char* text;
        LRESULT found;
    } finds[] = {
        {LB_FINDSTRING, -1, "AP", 0}, // a prefix, without regard to case
        {LB_FINDSTRING, 0, "ap", 2},  // after the start
        {LB_FINDSTRING, 2, "ap", 0},  // and round again from the top
        {LB_FINDSTRING, -1, "grape", LB_ERR},
        {LB_FINDSTRINGEXACT, -1, "CHERRY", 4},
        {LB_FINDSTRINGEXACT, -1, "Cher", LB_ERR},
        {LB_FINDSTRINGEXACT, 99, "kiwi", 6}, // a start past the end searches everything
    };
    for (const auto& f : finds)
        EXPECT_EQ(SendMessageA(list, f.message, WPARAM(f.start), LPARAM(f.text)), f.found)
            << f.text << " from " << f.start;

    // Item data goes with its item as others come and go.
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 4, 0xC0FFEE), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 4, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 6);
    EXPECT_EQ(textAt(list, 3), "Cherry");
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 3, 0), 0xC0FFEE);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3); // the selection moved with it
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 3, 0), 5);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR); // the selected item went
    // LB_SELECTSTRING selects by prefix; LB_SETCURSEL -1 clears and answers LB_ERR.
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, WPARAM(-1), LPARAM("ZE")), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 0, 0), 0);

    // Bad indexes and missing buffers answer LB_ERR; a single-selection list has no LB_SETSEL.
    char buffer[8];
    struct Bad {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } bad[] = {
        {LB_GETTEXT, 5, LPARAM(buffer)},
        {LB_GETTEXT, 0, 0},
        {LB_GETTEXTLEN, WPARAM(-1), 0},
        {LB_DELETESTRING, 5, 0},
        {LB_GETITEMDATA, 5, 0},
        {LB_SETITEMDATA, 5, 1},
        {LB_SETCURSEL, 5, 0},
        {LB_GETSEL, 5, 0},
        {LB_SETSEL, TRUE, 0},
        {LB_GETSELCOUNT, 0, 0},
        {LB_SETTOPINDEX, 5, 0},
        {LB_GETITEMRECT, 5, LPARAM(buffer)},
        {LB_FINDSTRING, WPARAM(-1), 0},
        {LB_SETITEMHEIGHT, 0, 0},
    };
    for (const auto& b : bad)
        EXPECT_EQ(SendMessageA(list, b.message, b.wParam, b.lParam), LB_ERR)
            << std::hex << b.message;
    EXPECT_EQ(itemsOf(list),
              (std::vector<std::string>{"zebra", "apricot", "banana", "pear", "kiwi"}));
    // None of the program's own changes is a notification.
    EXPECT_TRUE(codes(IDC_SINGLE).empty());
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollIt) {
    HWND dlg = dialog(IDD_LISTS);
    ASSERT_TRUE(dlg);
    HWND list = GetDlgItem(dlg, IDC_SINGLE);
    fill(list, LB_ADDSTRING,
         {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
          "juliet", "kilo", "lima"});
    EXPECT_EQ(GetFocus(), list); // the first tab stop
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_SETFOCUS}));
    clear();
    EXPECT_EQ(SendMessageA(list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    RECT client;
    GetClientRect(list, &client);
    int height = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    // Without LBS_NOINTEGRALHEIGHT the list is a whole number of items tall, inside its border.
    EXPECT_EQ((client.bottom - 2) % height, 0);
    int rows = (client.bottom - 2) / height;
    ASSERT_GE(rows, 2);
    ASSERT_LT(rows, 12);

    struct Step {
        UINT key;
        unsigned modifiers;
        int selected;
    } steps[] = {
        {VK_DOWN, 0, 0}, // the first arrow selects the item with the focus rectangle
        {VK_DOWN, 0, 1},
        {VK_UP, 0, 0},
        {VK_UP, 0, 0}, // the top stays the top
        {VK_END, 0, 11},
        {VK_HOME, 0, 0},
        {VK_NEXT, 0, rows - 1}, // a page is the rows shown less one
        {VK_NEXT, 0, 2 * (rows - 1)},
        {VK_PRIOR, 0, rows - 1},
    };
    int changes = 0;
    for (const auto& step : steps) {
        int before = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        key(dlg, step.key, step.modifiers);
        int now = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        EXPECT_EQ(now, step.selected) << "key " << step.key;
        changes += now != before;
        // The selection is kept in view.
        int top = int(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        EXPECT_LE(top, now);
        EXPECT_GT(top + rows, now);
        EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), now);
    }
    // LBN_SELCHANGE for each change the user made, and none for keys that changed nothing.
    std::vector<int> heard = codes(IDC_SINGLE);
    EXPECT_EQ(heard, std::vector<int>(std::size_t(changes), LBN_SELCHANGE));

    // A letter selects the next item that starts with it, going round.
    clear();
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EXPECT_TRUE(codes(IDC_SINGLE).empty());
    type(dlg, "k");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 10);
    type(dlg, "A");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    type(dlg, "q"); // no item: nothing changes
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));

    // Tab leaves the list: the focus notifications go whether the list notifies or not.
    clear();
    key(dlg, VK_TAB);
    key(dlg, VK_TAB);
    key(dlg, VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, IDC_QUIET));
    HWND quiet = GetFocus();
    fill(quiet, LB_ADDSTRING, {"one", "two"});
    key(dlg, VK_DOWN);
    key(dlg, VK_DOWN);
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
    key(dlg, VK_TAB);
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_KILLFOCUS}));
    EXPECT_EQ(codes(IDC_QUIET), (std::vector<int>{LBN_SETFOCUS, LBN_KILLFOCUS}));
}

TEST_F(ListBoxTest, ClicksDoubleClicksTheWheelAndTheScrollBar) {
    HWND dlg = dialog(IDD_LISTS);
    ASSERT_TRUE(dlg);
    HWND list = GetDlgItem(dlg, IDC_SINGLE);
    fill(list, LB_ADDSTRING, {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1"});
    SetFocus(GetDlgItem(dlg, IDOK));
    clear();

    click(dlg, list, middle(itemRect(list, 2)));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
    // LB_ITEMFROMPOINT answers the same item, and says when a point is below the items.
    POINT p = middle(itemRect(list, 2));
    EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y)), MAKELONG(2, 0));

    clear();
    afx::platform::input::doubleClick(dlg, inDialog(dlg, list, middle(itemRect(list, 1))));
    loop(dlg);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));

    // Dragging with the button held moves a single selection along.
    clear();
    input::mouseDown(dlg, inDialog(dlg, list, middle(itemRect(list, 0))));
    input::mouseMove(dlg, inDialog(dlg, list, middle(itemRect(list, 1))));
    input::mouseUp(dlg, inDialog(dlg, list, middle(itemRect(list, 1))));
    loop(dlg);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codes(IDC_SINGLE), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_NE(GetCapture(), list);

    // The wheel turns three items a notch, as far as the last page.
    RECT client;
    GetClientRect(list, &client);
    int rows = (client.bottom - 2) / int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    input::wheel(dlg, inDialog(dlg, list, POINT{5, 5}), -WHEEL_DELTA);
    loop(dlg);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), std::min(3, 10 - rows));
    input::wheel(dlg, inDialog(dlg, list, POINT{5, 5}), -5 * WHEEL_DELTA);
    loop(dlg);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 10 - rows);
    // Items above the top have their rectangles above the client area.
    EXPECT_LT(itemRect(list, 0).top, 0);

    // The scroll bar the list draws at its right: the up arrow, then the track below the thumb.
    POINT up{client.right - 5, 3};
    click(dlg, list, up);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 10 - rows - 1);
    click(dlg, list, up);
    click(dlg, list, up);
    click(dlg, list, up);
    click(dlg, list, up);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), std::max(0, 10 - rows - 5));
    SendMessageA(list, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    click(dlg, list, POINT{client.right - 5, client.bottom - 20});
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), std::min(rows - 1, 10 - rows));
    // Clicks in the scroll bar are no selection.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, MultipleAndExtendedSelection) {
    HWND dlg = dialog(IDD_LISTS);
    ASSERT_TRUE(dlg);
    HWND multi = GetDlgItem(dlg, IDC_MULTI);
    fill(multi, LB_ADDSTRING, {"one", "two", "three", "four"});
    // Clicks toggle items in a multiple-selection list.
    click(dlg, multi, middle(itemRect(multi, 1)));
    click(dlg, multi, middle(itemRect(multi, 3)));
    EXPECT_EQ(selectedItems(multi), (std::vector<int>{1, 3}));
    click(dlg, multi, middle(itemRect(multi, 1)));
    EXPECT_EQ(selectedItems(multi), (std::vector<int>{3}));
    // Arrows move the focus rectangle only; Space toggles its item.
    key(dlg, VK_UP);
    EXPECT_EQ(SendMessageA(multi, LB_GETCARETINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(multi, LB_GETCURSEL, 0, 0), 0); // the focus item, in such a list
    EXPECT_EQ(selectedItems(multi), (std::vector<int>{3}));
    key(dlg, VK_SPACE);
    EXPECT_EQ(selectedItems(multi), (std::vector<int>{0, 3}));
    EXPECT_EQ(codes(IDC_MULTI), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE,
                                                  LBN_SELCHANGE, LBN_SELCHANGE}));
    // The program's own: LB_SETSEL for one item and for all (-1), LB_SELITEMRANGE.
    EXPECT_EQ(SendMessageA(multi, LB_SETSEL, FALSE, -1), LB_OKAY);
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(multi, LB_SETSEL, TRUE, 2), LB_OKAY);
    EXPECT_EQ(SendMessageA(multi, LB_GETSEL, 2, 0), 1);
    EXPECT_EQ(SendMessageA(multi, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 1)), LB_OKAY);
    EXPECT_EQ(selectedItems(multi), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SendMessageA(multi, LB_SETCURSEL, 1, 0), LB_ERR); // single selection only
    int two[2] = {-1, -1};
    EXPECT_EQ(SendMessageA(multi, LB_GETSELITEMS, 2, LPARAM(two)), 2); // as many as asked
    EXPECT_EQ(two[1], 1);

    // Extended: a click selects one item, Shift+click the range from it, Ctrl+click adds one.
    HWND ext = GetDlgItem(dlg, IDC_EXTENDED);
    fill(ext, LB_ADDSTRING, {"a", "b", "c", "d"});
    ASSERT_LE(itemRect(ext, 3).bottom, [&] {
        RECT c;
        GetClientRect(ext, &c);
        return c.bottom;
    }());
    clear();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> selected;
    } steps[] = {
        {"click", [&] { click(dlg, ext, middle(itemRect(ext, 0))); }, {0}},
        {"shift+click",
         [&] { click(dlg, ext, middle(itemRect(ext, 2)), input::Shift); },
         {0, 1, 2}},
        {"ctrl+click",
         [&] { click(dlg, ext, middle(itemRect(ext, 3)), input::Control); },
         {0, 1, 2, 3}},
        {"ctrl+click again",
         [&] { click(dlg, ext, middle(itemRect(ext, 1)), input::Control); },
         {0, 2, 3}},
        // The keyboard: an arrow selects its item alone, Shift stretches from the anchor.
        {"down", [&] { key(dlg, VK_DOWN); }, {2}},
        {"shift+down", [&] { key(dlg, VK_DOWN, input::Shift); }, {2, 3}},
        {"shift+down at the end", [&] { key(dlg, VK_DOWN, input::Shift); }, {2, 3}},
        {"shift+home", [&] { key(dlg, VK_HOME, input::Shift); }, {0, 1, 2}},
        // A drag stretches the selection from where it started.
        {"drag",
         [&] {
             input::mouseDown(dlg, inDialog(dlg, ext, middle(itemRect(ext, 3))));
             input::mouseMove(dlg, inDialog(dlg, ext, middle(itemRect(ext, 1))));
             input::mouseUp(dlg, inDialog(dlg, ext, middle(itemRect(ext, 1))));
             loop(dlg);
         },
         {1, 2, 3}},
    };
    std::vector<int> expected{LBN_SETFOCUS};
    std::vector<int> before = selectedItems(ext);
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(selectedItems(ext), step.selected) << step.what;
        // A drag may pass through selections on its way; each change is told.
        if (std::string(step.what) == "drag") {
            std::vector<int> heard = codes(IDC_EXTENDED);
            ASSERT_GT(heard.size(), expected.size());
            for (std::size_t i = expected.size(); i < heard.size(); ++i)
                EXPECT_EQ(heard[i], LBN_SELCHANGE);
        } else if (step.selected != before) {
            expected.push_back(LBN_SELCHANGE);
            EXPECT_EQ(codes(IDC_EXTENDED), expected) << step.what;
        }
        before = step.selected;
    }
}

TEST_F(ListBoxTest, PaintsTheSelectionTheFocusAndTheDisabledLook) {
    HWND dlg = dialog(IDD_LISTS);
    ASSERT_TRUE(dlg);
    HWND list = GetDlgItem(dlg, IDC_EXTENDED);
    fill(list, LB_ADDSTRING, {"first", "second", "third"});
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    // A point at the right of each row, away from the text and the focus rectangle.
    auto rowPixel = [&](int index) {
        RECT r = itemRect(list, index);
        return pixel(list, POINT{r.right - 4, (r.top + r.bottom) / 2});
    };
    EXPECT_EQ(rowPixel(1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(rowPixel(0), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(rowPixel(2), GetSysColor(COLOR_WINDOW));
    // The text is drawn in its row's colours.
    auto inked = [&](int index, COLORREF ink) {
        RECT r = itemRect(list, index);
        int n = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 2; x < r.left + 30; ++x)
                n += pixel(list, POINT{x, y}) == ink;
        return n;
    };
    EXPECT_GT(inked(1, GetSysColor(COLOR_HIGHLIGHTTEXT)), 5);
    EXPECT_GT(inked(0, GetSysColor(COLOR_WINDOWTEXT)), 5);
    // The border, and the focus rectangle's dots on the focus item once the list has the focus.
    EXPECT_EQ(pixel(list, POINT{0, 0}), GetSysColor(COLOR_WINDOWFRAME));
    RECT caret = itemRect(list, 1);
    SetFocus(list);
    EXPECT_EQ(pixel(list, POINT{caret.left, caret.top}), GetSysColor(COLOR_HIGHLIGHTTEXT));

    // Disabled: no highlight, and grey text.
    EnableWindow(list, FALSE);
    EXPECT_NE(rowPixel(1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(inked(0, GetSysColor(COLOR_WINDOWTEXT)), 0);
    EXPECT_GT(inked(0, GetSysColor(COLOR_GRAYTEXT)), 5);
    // A disabled list takes no clicks.
    click(dlg, list, middle(itemRect(list, 2)));
    EXPECT_EQ(selectedItems(list), (std::vector<int>{1}));

    // The parent's WM_CTLCOLORLISTBOX brush is the background.
    EnableWindow(list, TRUE);
    listBrush = CreateSolidBrush(RGB(10, 200, 30));
    InvalidateRect(list, nullptr, TRUE);
    EXPECT_EQ(rowPixel(2), RGB(10, 200, 30));
    EXPECT_EQ(rowPixel(1), GetSysColor(COLOR_HIGHLIGHT));
}

// A list a program makes itself is fitted to whole items unless LBS_NOINTEGRALHEIGHT says not.
TEST_F(ListBoxTest, MadeByAProgramItIsAWholeNumberOfItemsTall) {
    HWND parent = makeWindow("parent");
    ASSERT_TRUE(parent);
    struct Case {
        DWORD style;
        bool fitted;
    } cases[] = {{WS_BORDER, true}, {WS_BORDER | LBS_NOINTEGRALHEIGHT, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND list =
            CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 97,
                            parent, reinterpret_cast<HMENU>(INT_PTR(7)), nullptr, nullptr);
        ASSERT_TRUE(list);
        int border = (c.style & WS_BORDER) ? 2 : 0;
        int height = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_GT(height, 0);
        RECT r;
        GetClientRect(list, &r);
        if (c.fitted) {
            EXPECT_EQ((r.bottom - border) % height, 0);
            EXPECT_LE(r.bottom, 97);
            EXPECT_GT(r.bottom, 97 - height);
        } else {
            EXPECT_EQ(r.bottom, 97);
        }
        // A new item height fits it again.
        EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(height + 7, 0)), LB_OKAY);
        EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), height + 7);
        GetClientRect(list, &r);
        if (c.fitted) {
            EXPECT_EQ((r.bottom - border) % (height + 7), 0);
        }
        DestroyWindow(list);
    }
}

} // namespace
} // namespace afx::test
