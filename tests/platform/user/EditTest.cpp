// The edit control through the path a program takes: edits made with CreateWindowExA or from a
// dialog's template, driven with the input API and SendMessageA, read back by their text,
// their selection, their notifications to the parent and the pixels of the window's image.
#include "platform/user/Edit.h"
#include "platform/user/Dialog.h"
#include "platform/user/ScrollBar.h"
#include "tests/platform/user/UserFixture.h"
#include "tests/platform/user/rc/edit.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace afx::test {
namespace {

namespace input = afx::platform::input;

constexpr int kEditId = 77;

// How many pixels of a rectangle of the window's image have a colour.
int count(HWND top, RECT area, COLORREF colour) {
    UpdateWindow(top);
    int n = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            n += windowPixel(top, POINT{x, y}) == colour;
    return n;
}

std::string textOf(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string s(std::size_t(n) + 1, '\0');
    s.resize(std::size_t(GetWindowTextA(hwnd, s.data(), n + 1)));
    return s;
}

std::pair<DWORD, DWORD> selection(HWND edit) {
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    return {from, to};
}

void putOnClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    ASSERT_TRUE(SetClipboardData(CF_TEXT, mem));
    CloseClipboard();
}

std::string clipboardText() {
    std::string out;
    if (!OpenClipboard(nullptr))
        return "<not opened>";
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        out = static_cast<const char*>(GlobalLock(mem));
        GlobalUnlock(mem);
    } else {
        out = "<none>";
    }
    CloseClipboard();
    return out;
}

class EditTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        parent_ = makeWindow("edits", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_TRUE(parent_);
    }
    void TearDown() override {
        for (HWND h : dialogs_)
            if (IsWindow(h))
                DestroyWindow(h);
        UserTest::TearDown();
    }

    // An edit in the parent window at (10, 10).
    HWND make(DWORD style, int width = 200, int height = 24, const char* text = "") {
        HWND e = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width,
                                 height, parent_, reinterpret_cast<HMENU>(UINT_PTR(kEditId)),
                                 GetModuleHandleA(nullptr), nullptr);
        EXPECT_TRUE(e);
        return e;
    }

    void type(const std::string& s) {
        input::typeText(parent_, s);
        pump();
    }
    void key(UINT vk, unsigned modifiers = input::None) {
        input::pressKey(parent_, vk, modifiers);
        pump();
    }

    // Where a character of an edit lies in the parent's client area (the middle of its line).
    static POINT at(HWND edit, std::size_t pos, int dx = 1) {
        LRESULT r = SendMessageA(edit, EM_POSFROMCHAR, pos, 0);
        EXPECT_NE(r, -1) << pos;
        POINT p{short(LOWORD(r)) + dx, short(HIWORD(r)) + lineHeight(edit) / 2};
        MapWindowPoints(edit, GetParent(edit), &p, 1);
        return p;
    }
    static int lineHeight(HWND edit) {
        HDC dc = GetDC(edit);
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(edit, WM_GETFONT, 0, 0)));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(edit, dc);
        return tm.tmHeight;
    }

    // The notification codes an edit sent its parent, in order.
    std::vector<WORD> notifications(HWND edit) const {
        std::vector<WORD> out;
        for (const auto& r : received(WM_COMMAND))
            if (HWND(r.lParam) == edit && LOWORD(r.wParam) == kEditId)
                out.push_back(HIWORD(r.wParam));
        return out;
    }
    int countOf(HWND edit, WORD code) const {
        int n = 0;
        for (WORD c : notifications(edit))
            n += c == code;
        return n;
    }

    HWND parent_ = nullptr;
    std::vector<HWND> dialogs_;
};

// Lines of text as the edit keeps them, "\r\n" between them.
const char kLines[] = "first\r\nsecond line\r\n\r\nlast";

TEST_F(EditTest, LinesAreCountedIndexedAndCopiedOut) {
    HWND e = make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 300, 120, kLines);
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);
    struct Case {
        int line;
        LRESULT start;
        LRESULT length;
    } lines[] = {{0, 0, 5}, {1, 7, 11}, {2, 20, 0}, {3, 22, 4}};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, c.line, 0), c.start);
        EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, c.start, 0), c.length);
        EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, c.start, 0), c.line);
        EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, c.start + c.length, 0), c.line);
    }
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 4, 0), -1);

    // EM_GETLINE: the buffer's first word is its size; no terminator is written.
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    *reinterpret_cast<WORD*>(buffer) = sizeof buffer;
    ASSERT_EQ(SendMessageA(e, EM_GETLINE, 1, LPARAM(buffer)), 11);
    EXPECT_EQ(std::string(buffer, 12), "second line#");
    *reinterpret_cast<WORD*>(buffer) = 3;
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 3, LPARAM(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "las");
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 9, LPARAM(buffer)), 0);

    // -1: the caret's line, and the unselected characters of the lines the selection touches.
    SendMessageA(e, EM_SETSEL, 2, 10);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 0);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, WPARAM(-1), 0), 7);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, WPARAM(-1), 0), 2 + 8);

    // A single-line edit has one line, whatever its text.
    HWND single = CreateWindowExA(0, "Edit", "one line", WS_CHILD, 0, 0, 100, 20, parent_, nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(SendMessageA(single, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(single, EM_LINELENGTH, 3, 0), 8);
    EXPECT_EQ(SendMessageA(single, EM_LINEINDEX, 1, 0), -1);
}

TEST_F(EditTest, CaretMovesByCharactersWordsLinesAndTheEnds) {
    HWND e = make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 300, 120, kLines);
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 18, 18); // the end of "second line"
    using P = std::pair<DWORD, DWORD>;
    struct Step {
        UINT vk;
        unsigned modifiers;
        P selection;
    } steps[] = {
        // Up and Down aim at the same column: to the end of the shorter lines, and back.
        {VK_UP, input::None, {5, 5}},
        {VK_DOWN, input::None, {18, 18}},
        {VK_DOWN, input::None, {20, 20}},
        {VK_DOWN, input::None, {26, 26}},
        {VK_UP, input::None, {20, 20}},
        {VK_UP, input::None, {18, 18}},
        {VK_HOME, input::None, {7, 7}},
        {VK_LEFT, input::None, {5, 5}}, // over the line break in one step
        {VK_RIGHT, input::None, {7, 7}},
        {VK_RIGHT, input::Control, {14, 14}}, // the next word
        {VK_END, input::None, {18, 18}},
        {VK_LEFT, input::Control, {14, 14}},
        {VK_HOME, input::Control, {0, 0}},
        {VK_END, input::Control, {26, 26}},
        // Shift extends from where the selection started.
        {VK_UP, input::Shift, {20, 26}},
        {VK_HOME, input::Shift | input::Control, {0, 26}},
        {VK_RIGHT, input::None, {26, 26}},
    };
    for (const auto& s : steps) {
        key(s.vk, s.modifiers);
        EXPECT_EQ(selection(e), s.selection) << "key " << s.vk << " modifiers " << s.modifiers;
    }

    // Delete before a line break joins the lines; Backspace after one does the same.
    SendMessageA(e, EM_SETSEL, 5, 5);
    key(VK_DELETE);
    EXPECT_EQ(textOf(e), "firstsecond line\r\n\r\nlast");
    SendMessageA(e, EM_SETSEL, 20, 20);
    type("\b");
    EXPECT_EQ(textOf(e), "firstsecond line\r\nlast");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
}

struct DialogCommand {
    int id;
    int code;
};
std::vector<DialogCommand> dialogCommands;

INT_PTR CALLBACK commandRecorder(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND)
        dialogCommands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return msg == WM_INITDIALOG;
}

TEST_F(EditTest, InADialogEnterBreaksTheLineOnlyWithWantReturnAndTabLeaves) {
    dialogCommands.clear();
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_NOTES), nullptr,
                                  &commandRecorder, 0);
    ASSERT_TRUE(dlg);
    dialogs_.push_back(dlg);
    HWND notes = GetDlgItem(dlg, IDC_NOTES);
    HWND memo = GetDlgItem(dlg, IDC_MEMO);
    ASSERT_EQ(GetFocus(), notes);
    auto press = [&](UINT vk, unsigned modifiers = input::None) { UserTest::key(dlg, vk, modifiers); };
    auto clicks = [](int id) {
        int n = 0;
        for (const auto& c : dialogCommands)
            n += c.id == id && c.code == BN_CLICKED;
        return n;
    };

    input::typeText(dlg, "one");
    loop(dlg);
    press(VK_RETURN);
    input::typeText(dlg, "two");
    loop(dlg);
    EXPECT_EQ(textOf(notes), "one\r\ntwo");
    EXPECT_EQ(clicks(IDOK), 0);

    // Tab leaves a multi-line edit as it leaves any control.
    press(VK_TAB);
    ASSERT_EQ(GetFocus(), memo);
    input::typeText(dlg, "a");
    loop(dlg);
    press(VK_RETURN); // no ES_WANTRETURN: the default button
    EXPECT_EQ(textOf(memo), "a");
    EXPECT_EQ(clicks(IDOK), 1);
    press(VK_RETURN, input::Control); // Ctrl+Enter breaks the line all the same
    EXPECT_EQ(textOf(memo), "a\r\n");
    EXPECT_EQ(clicks(IDOK), 1);
    press(VK_ESCAPE);
    EXPECT_EQ(clicks(IDCANCEL), 1);
    EXPECT_EQ(textOf(memo), "a\r\n");
}

TEST_F(EditTest, OutsideADialogEnterAndTabGoIntoTheText) {
    HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL, 200, 80);
    SetFocus(e);
    type("a");
    key(VK_RETURN);
    key(VK_TAB);
    type("b");
    key(VK_ESCAPE);
    key(VK_BACK, input::Control);
    EXPECT_EQ(textOf(e), "a\r\n\tb");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);

    // A single-line edit takes neither.
    HWND single = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 100, 100, 20, parent_,
                                  nullptr, nullptr, nullptr);
    SetFocus(single);
    type("x");
    key(VK_RETURN);
    key(VK_TAB);
    EXPECT_EQ(textOf(single), "x");
}

TEST_F(EditTest, WithoutAutoHScrollLinesWrapAtTheWidth) {
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta";
    HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL, 90, 200, words.c_str());
    RECT client;
    GetClientRect(e, &client);
    auto lines = int(SendMessageA(e, EM_GETLINECOUNT, 0, 0));
    ASSERT_GT(lines, 2);
    std::size_t total = 0;
    for (int i = 0; i < lines; ++i) {
        SCOPED_TRACE(i);
        auto start = std::size_t(SendMessageA(e, EM_LINEINDEX, i, 0));
        auto length = std::size_t(SendMessageA(e, EM_LINELENGTH, start, 0));
        total += length;
        // Each line starts a word and ends inside the edit.
        EXPECT_NE(words[start], ' ');
        if (i > 0) {
            EXPECT_EQ(words[start - 1], ' ');
        }
        std::size_t last = start + length;
        while (last > start && words[last - 1] == ' ')
            --last;
        ASSERT_GT(last, start);
        LRESULT end = SendMessageA(e, EM_POSFROMCHAR, last - 1, 0);
        EXPECT_LT(short(LOWORD(end)), client.right);
    }
    EXPECT_EQ(total, words.size()); // nothing added, nothing lost
    EXPECT_EQ(textOf(e), words);

    // A word wider than the edit is broken inside; a wider edit takes more on a line.
    SetWindowTextA(e, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_GT(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1);
    SetWindowTextA(e, words.c_str());
    SetWindowPos(e, nullptr, 0, 0, 600, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1);
}

// After each change the lines are where a fresh edit with the same text puts them, however the
// change meets the line breaks and the wrapped lines around it.
TEST_F(EditTest, LinesAfterAChangeAreThoseOfTheWholeTextLaidOutAgain) {
    const char* start = "the first paragraph wraps over a few lines\r\nshort\r\n\r\n"
                        "another paragraph that wraps as well\r\nend";
    HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL, 110, 300, start);
    struct Change {
        int from, to;
        const char* insert;
    } changes[] = {
        {0, 0, "new "},   // at the start
        {10, 14, ""},     // inside a wrapped paragraph
        {30, 30, "\r\n"}, // a paragraph split in two
        {30, 32, ""},     // and joined again
        {48, 55, "x"},    // across a line break
        {-1, -1, " and more text at the end that wraps"},
        {0, -1, "all\r\nnew"}, // everything
        {3, 5, "\r"},          // a bare carriage return a program gave
        {4, 4, "\n"},          // which a line feed after it makes a pair
        {0, -1, "aaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb c d e f g h i j"},
        {14, 52, ""}, // the long word that wrapped shrinks: the first line takes more
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.insert);
        SendMessageA(e, EM_SETSEL, WPARAM(c.from), LPARAM(c.to));
        SendMessageA(e, EM_REPLACESEL, FALSE, LPARAM(c.insert));
        std::string text = textOf(e);
        HWND fresh =
            CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 10,
                            10, 110, 300, parent_, nullptr, nullptr, nullptr);
        auto lines = SendMessageA(fresh, EM_GETLINECOUNT, 0, 0);
        ASSERT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), lines) << text;
        for (LRESULT i = 0; i < lines; ++i) {
            LRESULT index = SendMessageA(fresh, EM_LINEINDEX, WPARAM(i), 0);
            EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, WPARAM(i), 0), index) << i;
            EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, WPARAM(index), 0),
                      SendMessageA(fresh, EM_LINELENGTH, WPARAM(index), 0))
                << i;
        }
        DestroyWindow(fresh);
    }
    // Typing goes the same way.
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 2, 2);
    type("typed words that make the first line wrap");
    key(VK_RETURN);
    std::string text = textOf(e);
    HWND fresh = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL,
                                 10, 10, 110, 300, parent_, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), SendMessageA(fresh, EM_GETLINECOUNT, 0, 0));
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), SendMessageA(fresh, EM_LINEINDEX, 2, 0));
}

TEST_F(EditTest, TheViewFollowsTheCaretAndTheScrollBarMovesIt) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 160, 100, text.c_str());
    SetFocus(e);
    RECT area{};
    SendMessageA(e, EM_GETRECT, 0, LPARAM(&area));
    int h = lineHeight(e);
    int visible = int(area.bottom - area.top) / h;
    ASSERT_GT(visible, 2);
    auto first = [&] { return int(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0)); };
    auto bar = [&] {
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(e, SB_VERT, &si));
        return si;
    };
    auto caretShown = [&] {
        DWORD caret = selection(e).second;
        int y = short(HIWORD(SendMessageA(e, EM_POSFROMCHAR, caret, 0)));
        return y >= area.top && y + h <= area.bottom;
    };
    EXPECT_EQ(first(), 0);
    SCROLLINFO si = bar();
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, UINT(visible));
    EXPECT_EQ(si.nPos, 0);

    key(VK_END, input::Control);
    EXPECT_EQ(first(), 30 - visible);
    EXPECT_EQ(bar().nPos, 30 - visible);
    EXPECT_TRUE(caretShown());
    key(VK_HOME, input::Control);
    EXPECT_EQ(first(), 0);
    key(VK_NEXT);
    EXPECT_EQ(first(), visible);
    EXPECT_TRUE(caretShown());
    key(VK_PRIOR, input::Shift); // a page back, selecting it
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(selection(e),
              std::make_pair(DWORD(0), DWORD(SendMessageA(e, EM_LINEINDEX, visible, 0))));
    key(VK_NEXT);
    for (int i = 0; i < visible; ++i)
        key(VK_UP);
    EXPECT_TRUE(caretShown());
    EXPECT_EQ(first(), SendMessageA(e, EM_LINEFROMCHAR, WPARAM(-1), 0));

    // A program scrolls by lines or pages; the caret stays where it was.
    SendMessageA(e, EM_LINESCROLL, 0, 0 - first());
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(SendMessageA(e, EM_LINESCROLL, 0, 3), TRUE);
    EXPECT_EQ(first(), 3);
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(WORD(-1), TRUE));
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_PAGEDOWN, 0), MAKELRESULT(WORD(visible), TRUE));
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_TOP, 0), FALSE);
    // Counts beyond any text stop at its ends.
    SendMessageA(e, EM_LINESCROLL, WPARAM(0x7FFFFFFF), LPARAM(0x7FFFFFFF));
    EXPECT_EQ(first(), 30 - visible);
    SendMessageA(e, EM_LINESCROLL, WPARAM(INT_PTR(INT_MIN)), LPARAM(INT_MIN));
    EXPECT_EQ(first(), 0);
    SendMessageA(e, EM_SETSEL, 0, 0);
    EXPECT_TRUE(SendMessageA(e, EM_SCROLLCARET, 0, 0));
    EXPECT_EQ(first(), 0);

    // The bar along the right edge: its arrow and its shaft, each telling the parent.
    RECT client;
    GetClientRect(e, &client);
    POINT origin{0, 0};
    MapWindowPoints(e, parent_, &origin, 1);
    POINT downArrow{origin.x + client.right - afx::platform::kScrollBarSize / 2,
                    origin.y + client.bottom - afx::platform::kScrollBarSize / 2};
    clearReceived();
    input::click(parent_, downArrow);
    pump();
    EXPECT_EQ(first(), 1);
    EXPECT_EQ(countOf(e, EN_VSCROLL), 1);
    input::click(parent_, POINT{downArrow.x, downArrow.y - afx::platform::kScrollBarSize - 2});
    pump();
    EXPECT_EQ(first(), 1 + visible);
    EXPECT_EQ(bar().nPos, 1 + visible);
    // The wheel, three lines a notch towards the user.
    input::wheel(parent_, POINT{origin.x + 20, origin.y + 20}, -WHEEL_DELTA);
    pump();
    EXPECT_EQ(first(), 4 + visible);
    // The arrow is drawn in the button text colour.
    UpdateWindow(parent_);
    EXPECT_EQ(windowPixel(parent_, downArrow), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(EditTest, TheMouseSetsTheCaretDragsASelectionAndPicksWords) {
    HWND e = make(ES_AUTOHSCROLL, 200, 24, "hello world");
    input::click(parent_, at(e, 6));
    pump();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(selection(e), std::make_pair(DWORD(6), DWORD(6)));
    input::mouseDown(parent_, at(e, 0));
    input::mouseMove(parent_, at(e, 3));
    input::mouseMove(parent_, at(e, 5));
    input::mouseUp(parent_, at(e, 5));
    pump();
    EXPECT_EQ(selection(e), std::make_pair(DWORD(0), DWORD(5)));
    input::doubleClick(parent_, at(e, 8));
    pump();
    EXPECT_EQ(selection(e), std::make_pair(DWORD(6), DWORD(11)));
    input::click(parent_, at(e, 2), input::Button::Left, input::Shift);
    pump();
    EXPECT_EQ(selection(e), std::make_pair(DWORD(2), DWORD(6)));
    // EM_CHARFROMPOS agrees with what a click picks.
    POINT p = at(e, 4);
    MapWindowPoints(parent_, e, &p, 1);
    EXPECT_EQ(LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y))), 4);

    // In a multi-line edit, the line clicked.
    HWND multi = CreateWindowExA(0, "Edit", kLines, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 50,
                                 200, 100, parent_, nullptr, nullptr, nullptr);
    input::click(parent_, at(multi, 9));
    pump();
    EXPECT_EQ(GetFocus(), multi);
    EXPECT_EQ(selection(multi), std::make_pair(DWORD(9), DWORD(9)));
    EXPECT_EQ(SendMessageA(multi, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
}

TEST_F(EditTest, UndoTakesBackTheLastChangeAndTheModifyFlagFollowsTheUser) {
    HWND e = make(ES_AUTOHSCROLL);
    SetFocus(e);
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    type("abc");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    // Typing in one run is undone together; undoing again puts it back.
    type("\x1A");
    EXPECT_EQ(textOf(e), "");
    SendMessageA(e, WM_UNDO, 0, 0);
    EXPECT_EQ(textOf(e), "abc");
    // Moving the caret starts a new change.
    key(VK_LEFT);
    type("X");
    EXPECT_EQ(textOf(e), "abXc");
    EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
    EXPECT_EQ(textOf(e), "abc");
    // Deleting a selection is one change too.
    SendMessageA(e, EM_SETSEL, 0, 2);
    key(VK_DELETE);
    EXPECT_EQ(textOf(e), "c");
    type("\x1A");
    EXPECT_EQ(textOf(e), "abc");
    EXPECT_EQ(selection(e), std::make_pair(DWORD(0), DWORD(2)));

    // A program's replacement can be undone only when it says so.
    SendMessageA(e, EM_SETSEL, 3, 3);
    SendMessageA(e, EM_REPLACESEL, TRUE, LPARAM("!"));
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(textOf(e), "abc");
    SendMessageA(e, EM_REPLACESEL, FALSE, LPARAM("?"));
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_EQ(textOf(e), "abc?");

    SendMessageA(e, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    type("d");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    // New text from the program starts afresh.
    SetWindowTextA(e, "fresh");
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    SendMessageA(e, EM_SETSEL, 0, -1);
    type("z");
    SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_EQ(SendMessageA(e, EM_UNDO, 0, 0), TRUE); // a single line answers TRUE regardless
    EXPECT_EQ(textOf(e), "z");
}

TEST_F(EditTest, TextRoundTripsThroughTheClipboardBetweenEdits) {
    HWND from = make(ES_MULTILINE | ES_AUTOVSCROLL, 200, 60, "keep\r\nthese lines");
    HWND to = CreateWindowExA(0, "Edit", "[]", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 80, 200,
                              60, parent_, nullptr, nullptr, nullptr);
    SetFocus(from);
    type("\x01"); // Ctrl+A
    key('C', input::Control);
    EXPECT_EQ(clipboardText(), "keep\r\nthese lines");
    SetFocus(to);
    SendMessageA(to, EM_SETSEL, 1, 1);
    key('V', input::Control);
    EXPECT_EQ(textOf(to), "[keep\r\nthese lines]");
    EXPECT_EQ(SendMessageA(to, EM_GETLINECOUNT, 0, 0), 2);

    // Cut takes the selection out; Shift+Insert and Ctrl+Insert are the old paste and copy.
    SendMessageA(to, EM_SETSEL, 1, 5);
    key('X', input::Control);
    EXPECT_EQ(textOf(to), "[\r\nthese lines]");
    EXPECT_EQ(clipboardText(), "keep");
    SendMessageA(to, EM_SETSEL, 0, 0);
    key(VK_INSERT, input::Shift);
    EXPECT_EQ(textOf(to), "keep[\r\nthese lines]");
    SendMessageA(to, EM_SETSEL, 0, 1);
    key(VK_INSERT, input::Control);
    EXPECT_EQ(clipboardText(), "k");
    SendMessageA(to, WM_CLEAR, 0, 0);
    EXPECT_EQ(textOf(to), "eep[\r\nthese lines]");

    // Text from elsewhere with bare line feeds gets the edit's line breaks; a single line keeps
    // what comes before the first break.
    putOnClipboard("x\ny");
    SendMessageA(to, EM_SETSEL, 0, -1);
    SendMessageA(to, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(to), "x\r\ny");
    HWND single = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 150,
                                  200, 20, parent_, nullptr, nullptr, nullptr);
    SendMessageA(single, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(single), "x");

    // A password is never copied or cut out; a read-only edit takes no paste and gives no cut.
    HWND secret = CreateWindowExA(0, "Edit", "hidden", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 150,
                                  200, 20, parent_, nullptr, nullptr, nullptr);
    SendMessageA(secret, EM_SETSEL, 0, -1);
    SendMessageA(secret, WM_CUT, 0, 0);
    SendMessageA(secret, WM_COPY, 0, 0);
    EXPECT_EQ(textOf(secret), "hidden");
    EXPECT_EQ(clipboardText(), "x\ny");
    SendMessageA(single, EM_SETREADONLY, TRUE, 0);
    SendMessageA(single, EM_SETSEL, 0, -1);
    SendMessageA(single, WM_CUT, 0, 0);
    SendMessageA(single, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(single), "x");
    SendMessageA(single, WM_COPY, 0, 0);
    EXPECT_EQ(clipboardText(), "x");
}

TEST_F(EditTest, InputStopsAtTheLimitAndAtTheRoomTheStylesLeave) {
    // The text limit truncates a paste and says so.
    HWND limited = make(ES_AUTOHSCROLL);
    SendMessageA(limited, EM_LIMITTEXT, 5, 0);
    putOnClipboard("abcdefgh");
    SendMessageA(limited, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(limited), "abcde");
    EXPECT_EQ(countOf(limited, EN_MAXTEXT), 1);

    // Without ES_AUTOHSCROLL a line takes only what fits; with it, the text scrolls.
    const std::string wide(40, 'w');
    HWND fixed = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 40, 60, 20, parent_,
                                 reinterpret_cast<HMENU>(UINT_PTR(kEditId)), nullptr, nullptr);
    SetFocus(fixed);
    clearReceived();
    type(wide);
    std::string kept = textOf(fixed);
    EXPECT_LT(kept.size(), wide.size());
    EXPECT_GT(kept.size(), 0u);
    EXPECT_GT(countOf(fixed, EN_MAXTEXT), 0);
    RECT client;
    GetClientRect(fixed, &client);
    EXPECT_LE(short(LOWORD(SendMessageA(fixed, EM_POSFROMCHAR, kept.size() - 1, 0))), client.right);

    HWND scrolling = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 70,
                                     60, 20, parent_, nullptr, nullptr, nullptr);
    SetFocus(scrolling);
    type(wide);
    EXPECT_EQ(textOf(scrolling), wide);
    EXPECT_GT(SendMessageA(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    short caretX = short(LOWORD(SendMessageA(scrolling, EM_POSFROMCHAR, wide.size(), 0)));
    EXPECT_GE(caretX, 0);
    EXPECT_LE(caretX, client.right);
    key(VK_HOME);
    EXPECT_EQ(SendMessageA(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Without ES_AUTOVSCROLL, lines stop at the edit's height.
    HWND boxed = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 100, 100,
                                 3 * lineHeight(parent_) + 4, parent_,
                                 reinterpret_cast<HMENU>(UINT_PTR(kEditId)), nullptr, nullptr);
    SetFocus(boxed);
    clearReceived();
    for (int i = 0; i < 6; ++i)
        key(VK_RETURN);
    EXPECT_EQ(SendMessageA(boxed, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_GT(countOf(boxed, EN_MAXTEXT), 0);
    // A scroll bar lets the lines go on.
    DestroyWindow(boxed);
    HWND barred =
        CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 10, 100,
                        100, 3 * lineHeight(parent_) + 4, parent_, nullptr, nullptr, nullptr);
    SetFocus(barred);
    for (int i = 0; i < 6; ++i)
        key(VK_RETURN);
    EXPECT_EQ(SendMessageA(barred, EM_GETLINECOUNT, 0, 0), 7);
    EXPECT_EQ(SendMessageA(barred, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
}

TEST_F(EditTest, CentredAndRightAlignedTextStaysInside) {
    struct Case {
        DWORD style;
        const char* name;
    } cases[] = {{ES_CENTER, "centre"}, {ES_RIGHT, "right"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND e = make(c.style, 200, 24, "abc");
        RECT area{};
        SendMessageA(e, EM_GETRECT, 0, LPARAM(&area));
        int left = short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 0, 0)));
        int end = short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 3, 0)));
        int before = left - int(area.left), after = int(area.right) - end;
        if (c.style == ES_RIGHT) {
            EXPECT_EQ(after, 1);
        } else {
            EXPECT_LE(std::abs(before - after), 1);
        }
        EXPECT_GT(before, 50);
        // A click lands where the text is drawn.
        input::click(parent_, at(e, 2));
        pump();
        EXPECT_EQ(selection(e), std::make_pair(DWORD(2), DWORD(2)));
        DestroyWindow(e);
    }
}

TEST_F(EditTest, AHorizontalScrollBarFollowsALongLine) {
    const std::string longLine(120, 'x');
    HWND e = make(ES_MULTILINE | WS_HSCROLL, 150, 60, longLine.c_str());
    SetFocus(e);
    auto position = [&] {
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(e, SB_HORZ, &si));
        return si.nPos;
    };
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1); // no wrapping with the bar
    EXPECT_EQ(position(), 0);
    key(VK_END);
    int scrolled = position();
    EXPECT_GT(scrolled, 0);
    RECT client;
    GetClientRect(e, &client);
    int caretX = short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, longLine.size(), 0)));
    EXPECT_GT(caretX, 0);
    EXPECT_LT(caretX, client.right);
    // The bar's left arrow, at the bottom edge.
    POINT arrow{afx::platform::kScrollBarSize / 2,
                client.bottom - afx::platform::kScrollBarSize / 2};
    MapWindowPoints(e, parent_, &arrow, 1);
    clearReceived();
    input::click(parent_, arrow);
    pump();
    EXPECT_LT(position(), scrolled);
    EXPECT_EQ(countOf(e, EN_HSCROLL), 1);
    key(VK_HOME);
    EXPECT_EQ(position(), 0);
}

TEST_F(EditTest, CaseStylesConvertWhatIsTypedAndPasted) {
    struct Case {
        DWORD style;
        const char* expected;
    } cases[] = {{ES_UPPERCASE, "MIXED CASE"}, {ES_LOWERCASE, "mixed case"}, {0, "Mixed Case"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        HWND e = make(ES_AUTOHSCROLL | c.style);
        SetFocus(e);
        type("Mixed ");
        putOnClipboard("Case");
        key('V', input::Control);
        EXPECT_EQ(textOf(e), c.expected);
        DestroyWindow(e);
    }
}

TEST_F(EditTest, ChangesAreReportedUpdateFirstAndSetTextOnlyOnASingleLine) {
    HWND e = make(ES_AUTOHSCROLL);
    SetFocus(e);
    clearReceived();
    type("a");
    std::vector<WORD> codes = notifications(e);
    EXPECT_EQ(codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    clearReceived();
    SetWindowTextA(e, "program");
    EXPECT_EQ(notifications(e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    // Nothing changed, nothing said.
    clearReceived();
    key(VK_END);
    type("\b\b");
    EXPECT_EQ(countOf(e, EN_CHANGE), 2);
    clearReceived();
    SendMessageA(e, EM_SETSEL, 0, 0);
    type("\b");
    EXPECT_EQ(countOf(e, EN_CHANGE), 0);

    DestroyWindow(e);
    HWND multi = make(ES_MULTILINE);
    clearReceived();
    SetWindowTextA(multi, "set\r\nby the program");
    EXPECT_EQ(countOf(multi, EN_CHANGE), 0);
    EXPECT_EQ(countOf(multi, EN_UPDATE), 0);
    EXPECT_EQ(textOf(multi), "set\r\nby the program");
}

TEST_F(EditTest, LinesAndTheSelectionAreDrawnWhereTheyAre) {
    HWND e = make(ES_MULTILINE | ES_AUTOHSCROLL, 200, 80, "MMMM\r\nWWWW");
    int h = lineHeight(e);
    POINT origin{0, 0};
    MapWindowPoints(e, parent_, &origin, 1);
    auto band = [&](int line) {
        return RECT{origin.x + 2, origin.y + 2 + line * h, origin.x + 62,
                    origin.y + 2 + (line + 1) * h};
    };
    // Text on both rows, none below them.
    EXPECT_GT(count(parent_, band(0), GetSysColor(COLOR_WINDOWTEXT)), 10);
    EXPECT_GT(count(parent_, band(1), GetSysColor(COLOR_WINDOWTEXT)), 10);
    EXPECT_EQ(count(parent_, band(2), GetSysColor(COLOR_WINDOWTEXT)), 0);
    // The second line selected, with the focus: the highlight on its row only.
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 6, 10);
    EXPECT_EQ(count(parent_, band(0), GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(count(parent_, band(1), GetSysColor(COLOR_HIGHLIGHT)), 10);
    // Without the focus the selection is not shown.
    SetFocus(parent_);
    EXPECT_EQ(count(parent_, band(1), GetSysColor(COLOR_HIGHLIGHT)), 0);
}

} // namespace
} // namespace afx::test
