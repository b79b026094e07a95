// The progress bar and the status bar, through the messages a program sends them, the loop
// that paints them, and the pixels of their parent's image.
#include "tests/platform/user/rc/bars.h"
#include "platform/user/Dialog.h"
#include "tests/platform/user/UserFixture.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

using afx::platform::ResourceStatement;
using namespace afx::test::script;


// A dialog with the bars as a script names them: their class names and style names as words.
AFX_RESOURCES(r) {
    ResourceStatement d = line("DIALOG", {num(0), num(0), num(160), num(80)});
    d.options = {line("STYLE", {word("WS_POPUP | WS_CAPTION | DS_SETFONT")}),
                 line("FONT", {num(8), str("Sans")})};
    d.body = {
        line("CONTROL",
             {str(""), num(IDC_PROGRESS), str("msctls_progress32"),
              word("PBS_SMOOTH | PBS_VERTICAL | WS_BORDER"), num(4), num(20), num(10), num(50)}),
        line("CONTROL", {str("Ready"), num(IDC_STATUS), str("msctls_statusbar32"),
                         word("SBARS_SIZEGRIP | CCS_TOP"), num(0), num(0), num(0), num(0)}),
    };
    r.statement(RT_DIALOG, IDD_BARS, std::move(d));
}

INT_PTR CALLBACK plainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

class BarsTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        InitCommonControls();
        parent_ = makeWindow("bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_TRUE(parent_);
    }

    HWND progressBar(DWORD style, RECT r) {
        return CreateWindowExA(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent_,
                               reinterpret_cast<HMENU>(UINT_PTR(5)), nullptr, nullptr);
    }

    // A child's rectangle in its parent's client coordinates, which are the image's.
    RECT placed(HWND child) const {
        RECT r{};
        GetWindowRect(child, &r);
        POINT origin{0, 0};
        ClientToScreen(parent_, &origin);
        return RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    }

    // The pixels of one colour in an area of the parent's image, after the loop has painted.
    int count(RECT area, COLORREF colour) {
        pump();
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += windowPixel(parent_, POINT{x, y}) == colour;
        return n;
    }

    // Pixels of text in an area: dark ones, whatever the smoothing of the glyphs' edges.
    int inked(RECT area) {
        pump();
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                COLORREF c = windowPixel(parent_, POINT{x, y});
                n += c != CLR_INVALID && GetRValue(c) < 0x60 && GetGValue(c) < 0x60 &&
                     GetBValue(c) < 0x60;
            }
        return n;
    }

    void checkBarsDialog(int id);

    HWND parent_ = nullptr;
};

TEST_F(BarsTest, ProgressBarAnswersItsMessagesAsDocumented) {
    HWND bar = progressBar(0, RECT{10, 10, 110, 30});
    ASSERT_TRUE(bar);
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int pos; // the position afterwards
    } steps[] = {
        {PBM_GETRANGE, TRUE, 0, 0, 0},
        {PBM_GETRANGE, FALSE, 0, 100, 0},
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_SETPOS, 150, 0, 40, 100}, // kept inside the range
        {PBM_DELTAPOS, WPARAM(-30), 0, 100, 70},
        {PBM_SETRANGE, 0, MAKELPARAM(50, 50), 0, 70},               // no range: refused
        {PBM_SETRANGE, 0, MAKELPARAM(80, 20), 0, 70},               // upside down: refused
        {PBM_SETRANGE, 0, MAKELPARAM(0, 60), MAKELONG(0, 100), 60}, // the position follows
        {PBM_SETRANGE32, WPARAM(-200), 1000, MAKELONG(0, 60), 60},
        {PBM_GETRANGE, TRUE, 0, -200, 60},
        {PBM_GETRANGE, FALSE, 0, 1000, 60},
        {PBM_SETPOS, WPARAM(-500), 0, 60, -200},
        {PBM_SETRANGE32, 0, 100, LRESULT(DWORD(MAKELONG(WORD(-200), WORD(1000)))), 0},
        {PBM_GETSTEP, 0, 0, 10, 0},
        {PBM_SETSTEP, 30, 0, 10, 0},
        {PBM_STEPIT, 0, 0, 0, 30},
        {PBM_STEPIT, 0, 0, 30, 60},
        {PBM_STEPIT, 0, 0, 60, 90},
        {PBM_STEPIT, 0, 0, 90, 20}, // past the end: starts over by as much as it overshot
        {PBM_SETSTEP, WPARAM(-50), 0, 30, 20},
        {PBM_STEPIT, 0, 0, 20, 70}, // below the start: from the end
        {PBM_GETPOS, 0, 0, 70, 70},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "message " << s.message - WM_USER << " wParam "
                                        << int(s.wParam) << " lParam " << s.lParam);
        EXPECT_EQ(SendMessageA(bar, s.message, s.wParam, s.lParam), s.answer);
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.pos);
    }
    PBRANGE range{};
    SendMessageA(bar, PBM_GETRANGE, TRUE, LPARAM(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(0, 128, 0)), LRESULT(CLR_DEFAULT));
    EXPECT_EQ(SendMessageA(bar, PBM_GETBARCOLOR, 0, 0), LRESULT(RGB(0, 128, 0)));
}

TEST_F(BarsTest, ProgressBarFillsInProportionToThePosition) {
    const COLORREF ink = GetSysColor(COLOR_HIGHLIGHT);
    struct Case {
        DWORD style;
        RECT rect;
    } cases[] = {
        {PBS_SMOOTH, RECT{10, 10, 210, 30}},
        {0, RECT{10, 40, 210, 60}},
        {PBS_SMOOTH | PBS_VERTICAL, RECT{220, 10, 240, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        HWND bar = progressBar(c.style, c.rect);
        ASSERT_TRUE(bar);
        RECT r = placed(bar);
        const bool vertical = c.style & PBS_VERTICAL;
        // One line through the middle of the bar, along it.
        RECT line = vertical
                        ? RECT{(r.left + r.right) / 2, r.top, (r.left + r.right) / 2 + 1, r.bottom}
                        : RECT{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
        const int inner = vertical ? r.bottom - r.top - 2 : r.right - r.left - 2;
        EXPECT_EQ(count(line, ink), 0);
        int previous = 0;
        for (int pos : {25, 50, 100}) {
            SendMessageA(bar, PBM_SETPOS, WPARAM(pos), 0);
            int filled = count(line, ink);
            EXPECT_GT(filled, previous) << "at " << pos;
            if (c.style & PBS_SMOOTH)
                EXPECT_EQ(filled, inner * pos / 100) << "at " << pos;
            else
                EXPECT_GE(filled, inner * pos / 100 * 3 / 4) << "at " << pos;
            previous = filled;
        }
        // Full, a smooth bar is one fill; the blocks of the other stand apart.
        const int gaps = count(line, GetSysColor(COLOR_BTNFACE));
        if (c.style & PBS_SMOOTH)
            EXPECT_EQ(gaps, 0);
        else
            EXPECT_GT(gaps, 4);
        // The filled part starts at the start: the left end, or the bottom of a vertical bar.
        SendMessageA(bar, PBM_SETPOS, 30, 0);
        POINT start = vertical ? POINT{line.left, r.bottom - 3} : POINT{r.left + 3, line.top};
        POINT end = vertical ? POINT{line.left, r.top + 3} : POINT{r.right - 3, line.top};
        EXPECT_EQ(count(RECT{start.x, start.y, start.x + 1, start.y + 1}, ink), 1);
        EXPECT_EQ(count(RECT{end.x, end.y, end.x + 1, end.y + 1}, ink), 0);
        // The bar's own colour, when it is given one.
        if (c.style == PBS_SMOOTH) {
            const COLORREF green = RGB(0, 160, 0);
            SendMessageA(bar, PBM_SETBARCOLOR, 0, LPARAM(green));
            SendMessageA(bar, PBM_SETPOS, 50, 0);
            EXPECT_EQ(count(line, green), inner / 2);
            EXPECT_EQ(count(line, ink), 0);
        }
        DestroyWindow(bar);
    }
}

// Status bars of the parent: each style places the bar on the parent's WM_SIZE, which the
// parent passes on to it as a program does.
TEST_F(BarsTest, StatusBarPlacesItselfAlongItsParent) {
    std::vector<HWND> bars;
    answer(WM_SIZE, [&](HWND hwnd, WPARAM wParam, LPARAM lParam) {
        if (hwnd == parent_)
            for (HWND bar : bars)
                SendMessageA(bar, WM_SIZE, wParam, lParam);
        return LRESULT(0);
    });
    HWND bottom = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Ready", parent_, 1);
    HWND top = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | CCS_TOP, "", parent_, 2);
    HWND fixed = CreateWindowExA(0, STATUSCLASSNAME, "", WS_CHILD | CCS_NORESIZE, 5, 6, 70, 40,
                                 parent_, reinterpret_cast<HMENU>(UINT_PTR(3)), nullptr, nullptr);
    // Kept where it is and as wide, at the bar's own height.
    HWND placedBar =
        CreateWindowExA(0, STATUSCLASSNAME, "", WS_CHILD | CCS_NOPARENTALIGN, 7, 30, 90, 5, parent_,
                        reinterpret_cast<HMENU>(UINT_PTR(4)), nullptr, nullptr);
    ASSERT_TRUE(bottom && top && fixed && placedBar);
    bars = {bottom, top, fixed, placedBar};
    for (SIZE size : {SIZE{300, 200}, SIZE{420, 310}}) {
        SetWindowPos(parent_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(parent_, &client);
        RECT b = placed(bottom), t = placed(top), f = placed(fixed);
        EXPECT_EQ(b.left, 0);
        EXPECT_EQ(b.right, client.right);
        EXPECT_EQ(b.bottom, client.bottom);
        EXPECT_GT(b.bottom - b.top, 8);
        EXPECT_EQ(t.top, 0);
        EXPECT_EQ(t.right, client.right);
        EXPECT_EQ(t.bottom - t.top, b.bottom - b.top);
        EXPECT_EQ(f.left, 5);
        EXPECT_EQ(f.top, 6);
        EXPECT_EQ(f.right, 75);
        EXPECT_EQ(f.bottom, 46);
        RECT p = placed(placedBar);
        EXPECT_EQ(p.left, 7);
        EXPECT_EQ(p.top, 30);
        EXPECT_EQ(p.right, 97);
        EXPECT_EQ(p.bottom - p.top, b.bottom - b.top);
    }
    // A minimum height makes the bar taller at the next WM_SIZE.
    RECT before = placed(bottom);
    SendMessageA(bottom, SB_SETMINHEIGHT, 40, 0);
    SendMessageA(bottom, WM_SIZE, 0, 0);
    RECT after = placed(bottom);
    EXPECT_EQ(after.bottom - after.top, 40 + 2 + 2 * 2);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(BarsTest, StatusBarKeepsPartsAndTheirTexts) {
    HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent_, 9);
    ASSERT_TRUE(bar);
    EXPECT_EQ(GetDlgCtrlID(bar), 9);
    char text[64] = "x";
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 1);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 0, LPARAM(text)), MAKELONG(5, 0));
    EXPECT_STREQ(text, "Ready");

    const int edges[] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 3, LPARAM(edges)));
    int back[4] = {7, 7, 7, 7};
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 4, LPARAM(back)), 3);
    EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{100, 200, -1, 7}));
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTLENGTHA, 0, 0), MAKELONG(5, 0)); // kept

    struct Case {
        WPARAM index;
        const char* text;
        BOOL accepted;
    } cases[] = {
        {1 | SBT_POPOUT, "Two", TRUE},
        {2 | SBT_NOBORDERS, "", TRUE},
        {3, "none", FALSE},
        {SB_SIMPLEID, "simple", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SendMessageA(bar, SB_SETTEXTA, c.index, LPARAM(c.text)), c.accepted);
        if (!c.accepted)
            continue;
        const WORD type = WORD(c.index & 0xFF00);
        const LRESULT answer = MAKELONG(WORD(std::string(c.text).size()), type);
        EXPECT_EQ(SendMessageA(bar, SB_GETTEXTLENGTHA, c.index & 0xFF, 0), answer);
        EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, c.index & 0xFF, LPARAM(text)), answer);
        EXPECT_STREQ(text, c.text);
    }
    // Bad requests are refused and change nothing.
    EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, 0, LPARAM(edges)));
    EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, 257, LPARAM(edges)));
    EXPECT_FALSE(SendMessageA(bar, SB_SETPARTS, 2, 0));
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 3);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 7, LPARAM(text)), 0);
    EXPECT_STREQ(text, "");
    RECT r{};
    EXPECT_FALSE(SendMessageA(bar, SB_GETRECT, 3, LPARAM(&r)));
    EXPECT_FALSE(SendMessageA(bar, SB_GETRECT, 0, 0));

    // Parts lie between their edges, a gap apart, inside the borders; the last stops at the
    // grip.
    int borders[3] = {};
    ASSERT_TRUE(SendMessageA(bar, SB_GETBORDERS, 0, LPARAM(borders)));
    RECT client;
    GetClientRect(bar, &client);
    const int height = client.bottom;
    RECT expected[] = {
        {borders[0], borders[1], 100, height - borders[1]},
        {100 + borders[2], borders[1], 200, height - borders[1]},
        {200 + borders[2], borders[1], client.right - height, height - borders[1]},
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SendMessageA(bar, SB_GETRECT, WPARAM(i), LPARAM(&r)));
        EXPECT_EQ(r.left, expected[i].left) << i;
        EXPECT_EQ(r.top, expected[i].top) << i;
        EXPECT_EQ(r.right, expected[i].right) << i;
        EXPECT_EQ(r.bottom, expected[i].bottom) << i;
    }

    // Fewer parts drop the texts of the others; WM_SETTEXT is the first part's text.
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 1, LPARAM(edges)));
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 2, LPARAM(edges)));
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTLENGTHA, 1, 0), 0);
    SetWindowTextA(bar, "Saved");
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 0, LPARAM(text)), MAKELONG(5, 0));
    EXPECT_STREQ(text, "Saved");

    EXPECT_FALSE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));
    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(bar, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 2); // kept for the way back
}

TEST_F(BarsTest, StatusBarDrawsItsPartsTextsAndSimpleMode) {
    HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "", parent_, 9);
    ASSERT_TRUE(bar);
    SendMessageA(bar, WM_SIZE, 0, 0);
    const int edges[] = {90, 180, 270};
    ASSERT_TRUE(SendMessageA(bar, SB_SETPARTS, 3, LPARAM(edges)));
    const RECT at = placed(bar);
    auto inParent = [&](int part) {
        RECT r{};
        SendMessageA(bar, SB_GETRECT, WPARAM(part), LPARAM(&r));
        return RECT{r.left + at.left, r.top + at.top, r.right + at.left, r.bottom + at.top};
    };
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    SendMessageA(bar, SB_SETTEXTA, 1 | SBT_POPOUT, LPARAM("Raised"));
    SendMessageA(bar, SB_SETTEXTA, 2 | SBT_NOBORDERS, 0);

    // A part's edge: sunken by default, raised with SBT_POPOUT, none with SBT_NOBORDERS.
    struct Edge {
        int part;
        COLORREF topLeft;
        COLORREF bottomRight;
    } edgesDrawn[] = {
        {0, shadow, light},
        {1, light, shadow},
        {2, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE)},
    };
    for (const Edge& e : edgesDrawn) {
        RECT r = inParent(e.part);
        EXPECT_EQ(count(RECT{r.left, r.top, r.left + 1, r.top + 1}, e.topLeft), 1) << e.part;
        EXPECT_EQ(count(RECT{r.right - 1, r.bottom - 1, r.right, r.bottom}, e.bottomRight), 1)
            << e.part;
    }

    // Text is drawn in its part, aligned by its tabs.
    RECT first = inParent(0);
    const int blank = inked(first);
    EXPECT_EQ(blank, 0);
    SendMessageA(bar, SB_SETTEXTA, 0, LPARAM("Working"));
    EXPECT_GT(inked(first), 10);
    SendMessageA(bar, SB_SETTEXTA, 0, LPARAM("\tMid"));
    const int third = (first.right - first.left) / 3;
    RECT leftThird{first.left, first.top, first.left + third, first.bottom};
    RECT middle{first.left + third, first.top, first.right - third, first.bottom};
    EXPECT_EQ(inked(leftThird), 0);
    EXPECT_GT(inked(middle), 5);
    EXPECT_GT(inked(inParent(1)), 10);

    // Simple mode shows its own text across the bar; the parts come back after it.
    SendMessageA(bar, SB_SETTEXTA, SB_SIMPLEID, LPARAM("Simple text"));
    const int partsInk = inked(inParent(1));
    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    EXPECT_GT(inked(first), 10);
    EXPECT_NE(inked(inParent(1)), partsInk);
    EXPECT_EQ(count(RECT{first.left, first.top, first.left + 1, first.top + 1}, shadow), 1);
    SendMessageA(bar, SB_SIMPLE, FALSE, 0);
    EXPECT_EQ(inked(inParent(1)), partsInk);
}

// A dialog makes both controls with the styles its template names: as words in a template
// declared without the platform's headers, as numbers in a script through <commctrl.h>.
TEST_F(BarsTest, ADialogTemplateMakesTheBarsItNames) {
    for (int id : {IDD_BARS, IDD_BARS_SCRIPT}) {
        SCOPED_TRACE(id);
        checkBarsDialog(id);
    }
}

void BarsTest::checkBarsDialog(int id) {
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id), parent_,
                                  &plainDialog, 0);
    ASSERT_TRUE(dlg);
    HWND progress = GetDlgItem(dlg, IDC_PROGRESS);
    HWND status = GetDlgItem(dlg, IDC_STATUS);
    ASSERT_TRUE(progress && status);
    char cls[64];
    GetClassNameA(progress, cls, sizeof cls);
    EXPECT_STREQ(cls, PROGRESS_CLASS);
    GetClassNameA(status, cls, sizeof cls);
    EXPECT_STREQ(cls, STATUSCLASSNAME);
    const DWORD progressStyle = DWORD(GetWindowLongA(progress, GWL_STYLE));
    EXPECT_EQ(progressStyle & (PBS_SMOOTH | PBS_VERTICAL | WS_BORDER),
              DWORD(PBS_SMOOTH | PBS_VERTICAL | WS_BORDER));
    EXPECT_EQ(SendMessageA(progress, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(DWORD(GetWindowLongA(status, GWL_STYLE)) & (SBARS_SIZEGRIP | CCS_TOP),
              DWORD(SBARS_SIZEGRIP | CCS_TOP));
    char text[16] = "";
    SendMessageA(status, SB_GETTEXTA, 0, LPARAM(text));
    EXPECT_STREQ(text, "Ready");
    // Along the top of the dialog, as wide as it.
    RECT client, bar;
    GetClientRect(dlg, &client);
    GetWindowRect(status, &bar);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(bar.top - origin.y, 0);
    EXPECT_EQ(bar.left - origin.x, 0);
    EXPECT_EQ(bar.right - bar.left, client.right);
    DestroyWindow(dlg);
}

} // namespace
} // namespace afx::test
