// Text: ink within the measured extent, alignment, the background, metrics, DrawTextA's wrapping,
// alignment and mnemonics, and the face mapping.
#include "tests/platform/gdi/GdiFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace afx::test {
namespace {

// A digest of the pixels of a fixed line of text in each face.
std::uint64_t renderDigest() {
    // Builds its own DC and bitmap instead of using the fixture, because the child process runs
    // this function too, outside any test.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 240, 40);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // Each pixel is mixed in by an exclusive or and a multiplication that wraps at 64 bits, so the
    // digest depends on the order of the pixels as well as their values. A single differing pixel
    // is enough to change it.
    std::uint64_t digest = 1469598103934665603ull;
    for (const char* face : {"Arial", "Courier New", "Times New Roman"}) {
        RECT all{0, 0, 240, 40};
        // Wiped for each face, so the pixels mixed in next belong to this face alone.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        HFONT font = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ oldFont = SelectObject(dc, font);
        TextOutA(dc, 3, 5, "Same on every machine", 21);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 240; ++x)
                digest = (digest ^ GetPixel(dc, x, y)) * 1099511628211ull;
        // The old font goes back before the new one is deleted, since a selected object can't be
        // deleted. The bitmap is handled the same way below.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return digest;
}

AFX_CHILD_MAIN(printRenderDigest) {
    // The parent reads one line and compares it with std::to_string of its own digest, so this has
    // to be the plain decimal number and the first thing printed. The cast matches %llu whatever
    // type std::uint64_t is.
    std::printf("%llu\n", static_cast<unsigned long long>(renderDigest()));
    return 0;
}

class TextTest : public GdiTest {
protected:
    // The caller owns the font returned. A negative height asks for the em's size, a positive one
    // for the whole cell's.
    HFONT font(int height, const char* face = "Arial", int weight = FW_NORMAL) {
        return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    }
    // Anything that isn't pure white counts, faint antialiased edges included, so it only works on
    // a white canvas.
    static bool ink(COLORREF c) { return c != kWhite; }
};

TEST_F(TextTest, InkStaysWithinTheMeasuredExtent) {
    struct Case {
        const char* face;
        // UTF-8 text. The literal with the small umlaut is split because a \x escape takes in
        // every hex digit that follows: written in one piece, the "be" of "ber" would become part
        // of it.
        const char* text;
    };
    // (The serif face's accented capitals reach above its own ascent, so they are left out.)
    std::vector<Case> cases = {{"Arial", "\xC3\x84rger \xC3\xBC"
                                         "ber \xC3\x96l"},
                               {"Courier New", "\xC3\x84rger"}};
    // Three faces by five texts add 15 cases to the two above.
    for (const char* face : {"Arial", "Courier New", "Times New Roman"})
        for (const char* text : {"Hello, world", "gjpqy|", "WWW", "1234567890", "Mixed Case"})
            cases.push_back({face, text});
    for (const Case& c : cases) {
        const char* face = c.face;
        const char* text = c.text;
        {
            HDC dc = canvas(300, 60);
            use(dc, font(-18, face));
            SetBkMode(dc, TRANSPARENT);
            // A count of bytes, not characters: the five letters that begin with an umlaut are six
            // bytes.
            int n = int(std::strlen(text));
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32A(dc, text, n, &size));
            // Drawn away from the canvas's edges, so ink that strays left of or above the cell
            // shows up instead of being cut off.
            ASSERT_TRUE(TextOutA(dc, 20, 15, text, n));
            RECT box = boxOf(dc, 300, 60, ink);
            // Stops here if nothing was drawn, because the box of no pixels would make the
            // comparisons below meaningless.
            ASSERT_GT(box.right, box.left) << face << ": " << text << " left no ink";
            EXPECT_GE(box.left, 20) << face << ": " << text;
            EXPECT_LE(box.right, 20 + size.cx) << face << ": " << text;
            EXPECT_GE(box.top, 15) << face << ": " << text;
            EXPECT_LE(box.bottom, 15 + size.cy) << face << ": " << text;
            // The ink spans most of the extent: the measure is of this text.
            EXPECT_GT(box.right - box.left, size.cx * 3 / 4) << face << ": " << text;
        }
    }
}

TEST_F(TextTest, AlignmentPlacesTheCellAndTheBackgroundFillsIt) {
    struct Case {
        UINT align;
        int dx; // where the cell's left edge lands, in widths of the text from x
        int dy; // 0: top at y; 1: baseline at y; 2: bottom at y
    };
    const Case cases[] = {{TA_LEFT | TA_TOP, 0, 0},
                          {TA_RIGHT | TA_TOP, -2, 0},
                          {TA_CENTER | TA_BASELINE, -1, 1},
                          {TA_LEFT | TA_BOTTOM, 0, 2}};
    for (const Case& c : cases) {
        HDC dc = canvas(300, 100);
        use(dc, font(-16));
        // With an opaque background the whole cell is painted, so the box of non-white pixels is
        // the cell itself and can be compared exactly, not just bounded like ink.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kBlue);
        // White glyphs on a white canvas are invisible to the box; it is the blue around them that
        // marks the cell's edges.
        SetTextColor(dc, kWhite);
        SetTextAlign(dc, c.align);
        SIZE size{};
        GetTextExtentPoint32A(dc, "Aligned", 7, &size);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ASSERT_TRUE(TextOutA(dc, 150, 50, "Aligned", 7));
        // dx counts half widths: -2 moves the cell left by its full width, -1 by half. The
        // division rounds towards zero, so a width of 45 centred on 150 starts at 150 - 22 = 128.
        int left = 150 + (c.dx == 0 ? 0 : c.dx == -2 ? -size.cx : -size.cx / 2);
        // For the baseline the top lies one ascent above y, for the bottom a whole cell height
        // above it.
        int top = 50 - (c.dy == 0 ? 0 : c.dy == 1 ? tm.tmAscent : tm.tmHeight);
        RECT box = boxOf(dc, 300, 100, [](COLORREF p) { return p != kWhite; });
        EXPECT_EQ(box.left, left) << c.align;
        EXPECT_EQ(box.top, top) << c.align;
        EXPECT_EQ(box.right, left + size.cx) << c.align;
        EXPECT_EQ(box.bottom, top + size.cy) << c.align;
        EXPECT_EQ(GetPixel(dc, left, top), kBlue) << "the cell's corner is background";
    }

    // TA_UPDATECP: text goes at the current position, which moves past it.
    HDC dc = canvas(200, 40);
    // In this mode TextOutA ignores its own coordinates, which is why both calls below can pass
    // (0, 0) and still write one after the other from (10, 5).
    SetTextAlign(dc, TA_UPDATECP);
    MoveToEx(dc, 10, 5, nullptr);
    SIZE one{};
    GetTextExtentPoint32A(dc, "ab", 2, &one);
    TextOutA(dc, 0, 0, "ab", 2);
    TextOutA(dc, 0, 0, "cd", 2);
    SIZE two{};
    GetTextExtentPoint32A(dc, "cd", 2, &two);
    POINT pos{};
    GetCurrentPositionEx(dc, &pos);
    // Each call moves the position by the measured width of its text, so the two extents add up.
    EXPECT_EQ(pos.x, 10 + one.cx + two.cx);
    EXPECT_EQ(boxOf(dc, 200, 40, ink).left, 10);
}

TEST_F(TextTest, ExtTextOutFillsAndClipsToItsRectangle) {
    HDC dc = canvas(200, 40);
    SetBkColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    RECT r{5, 5, 40, 30};
    // ETO_OPAQUE fills the rectangle with the background colour even in transparent mode.
    // ETO_CLIPPED cuts the text, which starts at 10 and would run past 40, so the box of
    // everything painted is exactly the rectangle.
    ASSERT_TRUE(ExtTextOutA(dc, 10, 8, ETO_OPAQUE | ETO_CLIPPED, &r, "Clipped text", 12, nullptr));
    RECT box = boxOf(dc, 200, 40, ink);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);

    // Given advances place each character.
    HDC spaced = canvas(200, 40);
    SetBkMode(spaced, TRANSPARENT);
    // The letters start at 0, 30 and 60. The third advance only moves the end of the text, so the
    // ink spans about two advances, not three.
    const INT dx[] = {30, 30, 30};
    ASSERT_TRUE(ExtTextOutA(spaced, 0, 0, 0, nullptr, "iii", 3, dx));
    RECT wide = boxOf(spaced, 200, 40, ink);
    EXPECT_GE(wide.right - wide.left, 60);
}

TEST_F(TextTest, MetricsFollowTheRequestedHeightAndWeight) {
    HDC dc = canvas(10, 10);
    struct Case {
        int height;
    };
    // Both signs are tried: -16 asks for an em of 16, with the cell taller by the internal
    // leading, while 20 asks for a cell of exactly 20, leading included.
    for (int height : {-11, -16, -24, 13, 20, 32}) {
        HFONT f = font(height);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << height;
        if (height > 0)
            EXPECT_EQ(tm.tmHeight, height) << "a positive height is the cell's";
        else
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height) << "a negative one the em's";
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        SIZE size{};
        GetTextExtentPoint32A(dc, "x", 1, &size);
        // The extent's height is the cell's, however low the letter itself is.
        EXPECT_EQ(size.cy, tm.tmHeight);
        SelectObject(dc, old);
        DeleteObject(f);
    }

    // Stays selected for the rest of the test. The bold and the fixed-pitch font are swapped in
    // over it and out again, so that each can be deleted.
    use(dc, font(-16, "Arial", FW_NORMAL));
    SIZE normal{};
    GetTextExtentPoint32A(dc, "Weight", 6, &normal);
    HFONT bold = font(-16, "Arial", FW_BOLD);
    HGDIOBJ old = SelectObject(dc, bold);
    SIZE heavy{};
    GetTextExtentPoint32A(dc, "Weight", 6, &heavy);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // The bold text must really be wider; a font that only reported the requested weight would
    // pass the check before this one.
    EXPECT_GT(heavy.cx, normal.cx);
    SelectObject(dc, old);
    DeleteObject(bold);

    // The fixed-pitch face: every character the same advance.
    HFONT mono = font(-14, "Courier New");
    old = SelectObject(dc, mono);
    SIZE i{};
    SIZE w{};
    GetTextExtentPoint32A(dc, "iiii", 4, &i);
    GetTextExtentPoint32A(dc, "WWWW", 4, &w);
    EXPECT_EQ(i.cx, w.cx);
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0)
        << "clear means fixed, as the system has it";
    SelectObject(dc, old);
    DeleteObject(mono);
}

TEST_F(TextTest, ClassicFaceNamesMapOntoTheBundledFaces) {
    struct Case {
        const char* requested;
        const char* drawn;
    };
    // The last entry stands for any unknown name, which falls back to the sans face.
    const Case cases[] = {{"MS Sans Serif", "DejaVu Sans"},    {"Arial", "DejaVu Sans"},
                          {"Segoe UI", "DejaVu Sans"},         {"Courier New", "DejaVu Sans Mono"},
                          {"Times New Roman", "DejaVu Serif"}, {"No Such Face", "DejaVu Sans"}};
    // No canvas is needed: names and metrics come from the selected font, not from a bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        HFONT f = font(-12, c.requested);
        HGDIOBJ old = SelectObject(dc, f);
        char face[LF_FACESIZE] = {};
        // Answers the face in use, not the name asked for, which is what makes the mapping visible
        // here.
        EXPECT_GT(GetTextFaceA(dc, sizeof face, face), 0);
        EXPECT_STREQ(face, c.drawn) << c.requested;
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // A stock object belongs to the system, so unlike the fonts above it isn't deleted.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
    DeleteDC(dc);
}

TEST_F(TextTest, DrawTextWrapsCentresAndMeasures) {
    HDC dc = canvas(200, 200);
    use(dc, font(-14));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const char* text = "The quick brown fox jumps over the lazy dog again and again";

    // DT_CALCRECT on one line measures like GetTextExtentPoint32A.
    RECT calc{10, 10, 11, 11};
    SIZE size{};
    GetTextExtentPoint32A(dc, "Single line", 11, &size);
    // A length of -1 means the text ends at its null character. The return value is the height of
    // the text.
    EXPECT_EQ(DrawTextA(dc, "Single line", -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc.right - calc.left, size.cx);
    EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);
    EXPECT_EQ(count(dc, 200, 200, ink), 0) << "DT_CALCRECT draws nothing";

    // Wrapping at 100 pixels: several lines, none wider than the rectangle.
    RECT wrap{0, 0, 100, 0};
    int height = DrawTextA(dc, text, -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    int lines = height / tm.tmHeight;
    // Lines are one cell height apart with nothing added between them, so the height must divide
    // evenly.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(lines, 4);
    EXPECT_LE(wrap.right, 100);
    // The right edge is pulled in to the longest line. The lower bound rules out lines broken far
    // too early.
    EXPECT_GT(wrap.right, 60);
    // As wide as the measured rectangle, 100 pixels, so the line breaks and therefore the height
    // must come out the same.
    RECT draw{20, 20, 120, 200};
    EXPECT_EQ(DrawTextA(dc, text, -1, &draw, DT_WORDBREAK), height);
    RECT box = boxOf(dc, 200, 200, ink);
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 120);
    EXPECT_GE(box.top, 20);
    EXPECT_LE(box.bottom, 20 + height);
    // The ink has to end inside the last line's cell, so the measured height doesn't include an
    // empty line at the end.
    EXPECT_GT(box.bottom, 20 + height - tm.tmHeight) << "the last line has ink";
    for (int line = 0; line < lines; ++line) {
        int top = 20 + line * tm.tmHeight;
        int n = 0;
        for (int y = top; y < top + tm.tmHeight; ++y)
            for (int x = 20; x < 120; ++x)
                n += ink(GetPixel(dc, x, y)) ? 1 : 0;
        EXPECT_GT(n, 0) << "line " << line;
    }

    // A word wider than the rectangle widens what DT_CALCRECT answers.
    RECT narrow{0, 0, 10, 0};
    DrawTextA(dc, "Unbreakable", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
    GetTextExtentPoint32A(dc, "Unbreakable", 11, &size);
    // The word can't be broken, so the width grows from 10 to the word's full extent.
    EXPECT_EQ(narrow.right, size.cx);
}

TEST_F(TextTest, DrawTextAlignsWithinItsRectangle) {
    struct Case {
        UINT format;
    };
    // DT_LEFT and DT_TOP are zero and can't be tested with &. That is why they are the last branch
    // of both choices below.
    const UINT formats[] = {DT_LEFT | DT_TOP, DT_CENTER | DT_VCENTER, DT_RIGHT | DT_BOTTOM,
                            DT_CENTER | DT_TOP, DT_RIGHT | DT_VCENTER};
    for (UINT format : formats) {
        HDC dc = canvas(200, 100);
        use(dc, font(-16));
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kBlue);
        SIZE size{};
        GetTextExtentPoint32A(dc, "Centre", 6, &size);
        // 180 by 80 pixels inside the canvas, the sizes used in the centring sums below.
        RECT r{10, 10, 190, 90};
        // Vertical centring and bottom alignment only work together with DT_SINGLELINE, so it is
        // added to every format.
        int result = DrawTextA(dc, "Centre", -1, &r, format | DT_SINGLELINE);
        RECT box = boxOf(dc, 200, 100, [](COLORREF p) { return p != kWhite; });
        int left = (format & DT_CENTER)  ? 10 + (180 - size.cx) / 2
                   : (format & DT_RIGHT) ? 190 - size.cx
                                         : 10;
        int top = (format & DT_VCENTER)  ? 10 + (80 - size.cy) / 2
                  : (format & DT_BOTTOM) ? 90 - size.cy
                                         : 10;
        EXPECT_EQ(box.left, left) << format;
        EXPECT_EQ(box.right, left + size.cx) << format;
        EXPECT_EQ(box.top, top) << format;
        EXPECT_EQ(box.bottom, top + size.cy) << format;
        // The answer is the distance from the rectangle's top to the text's bottom, not the text's
        // height: for DT_BOTTOM it is always 80, and a cell 18 high centred in 80 gives 31 + 18 =
        // 49.
        EXPECT_EQ(result, top - 10 + size.cy) << format;
    }

    // Each wrapped line is centred on its own.
    HDC dc = canvas(200, 100);
    use(dc, font(-16));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kBlue);
    RECT r{0, 0, 200, 100};
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Without DT_SINGLELINE the line feed starts a new line, so "short" fills the second band of
    // tmHeight rows.
    DrawTextA(dc, "Wide first line here\nshort", -1, &r, DT_CENTER);
    SIZE shortSize{};
    GetTextExtentPoint32A(dc, "short", 5, &shortSize);
    RECT second{};
    // Left starts at the far right and right at 0, so the first painted pixel sets both. With no
    // paint at all the width would be negative and the check would fail.
    second.left = 200;
    for (int y = tm.tmHeight; y < 2 * tm.tmHeight; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(dc, x, y) != kWhite) {
                second.left = std::min<LONG>(second.left, x);
                second.right = std::max<LONG>(second.right, x + 1);
            }
    // Centred on the full width of 200, not under the first line, which is wider.
    EXPECT_EQ(second.left, (200 - shortSize.cx) / 2);
    EXPECT_EQ(second.right - second.left, shortSize.cx);
}

TEST_F(TextTest, EllipsisFlagsShortenALineThatDoesNotFit) {
    HDC dc = canvas(300, 40);
    use(dc, font(-14));
    SetBkMode(dc, TRANSPARENT);
    const char* text = "A line far too long for the narrow rectangle it is given here";
    SIZE full{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &full);
    // Each flag is tried alone. The casts give the braced list the single element type that the
    // loop needs.
    for (UINT flag : {UINT(DT_END_ELLIPSIS), UINT(DT_PATH_ELLIPSIS), UINT(DT_WORD_ELLIPSIS)}) {
        RECT calc{0, 0, 120, 20};
        DrawTextA(dc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT | flag);
        EXPECT_LE(calc.right, 120) << flag;
        // Some text must remain: an answer cut down to almost nothing would also meet the upper
        // limit.
        EXPECT_GT(calc.right, 60) << flag;
    }
    RECT r{10, 10, 130, 30};
    // DT_NOCLIP lets text that wasn't shortened run on past 130, where the box would show it. With
    // clipping on, the check couldn't tell the two apart.
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    RECT box = boxOf(dc, 300, 40, ink);
    EXPECT_LE(box.right, 130) << "shortened, not cut by the clip";
    // The whole text has to be wider than the 120 pixels allowed, or the checks above would prove
    // nothing.
    EXPECT_LT(120, full.cx);
    // A line that fits stays whole.
    RECT fits{0, 0, 300, 20};
    DrawTextA(dc, "Short", -1, &fits, DT_SINGLELINE | DT_CALCRECT | DT_END_ELLIPSIS);
    SIZE shortSize{};
    GetTextExtentPoint32A(dc, "Short", 5, &shortSize);
    // Exactly the width of the text alone, so no dots were added.
    EXPECT_EQ(fits.right, shortSize.cx);
}

TEST_F(TextTest, MnemonicsAreUnderlinedAndNoPrefixShowsTheAmpersand) {
    // The first half only measures, so a DC without a canvas is enough.
    HDC dc = CreateCompatibleDC(nullptr);
    use(dc, font(-16));
    RECT a{0, 0, 0, 0};
    RECT b{0, 0, 0, 0};
    RECT c{0, 0, 0, 0};
    // The rectangles start at 0, so right is the measured width.
    DrawTextA(dc, "&File", -1, &a, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(dc, "File", -1, &b, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(dc, "&File", -1, &c, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(a.right, b.right) << "the marker takes no room";
    EXPECT_GT(c.right, b.right) << "without prefixes the ampersand shows";
    RECT d{0, 0, 0, 0};
    RECT e{0, 0, 0, 0};
    // With prefixes read, the pair turns into a single ampersand, the same text as the next call
    // takes literally.
    DrawTextA(dc, "A&&B", -1, &d, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(dc, "A&B", -1, &e, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(d.right, e.right) << "a doubled ampersand is one";
    DeleteDC(dc);

    // The underline: ink below the baseline under the marked letter only ("H" sits on the
    // baseline).
    auto underlined = [&](const char* text, UINT format) {
        // Draws the text at the top of its own canvas and returns the columns that have ink below
        // the baseline. Only left and right of the result are used.
        HDC canvasDc = canvas(120, 40);
        use(canvasDc, font(-16));
        SetBkMode(canvasDc, TRANSPARENT);
        TEXTMETRICA tm{};
        GetTextMetricsA(canvasDc, &tm);
        RECT r{0, 0, 120, 40};
        DrawTextA(canvasDc, text, -1, &r, DT_SINGLELINE | format);
        // Starts out inverted, 120 to 0, and stays so if no ink is found, which is how the
        // DT_HIDEPREFIX check recognises a missing underline.
        RECT below{120, 0, 0, 0};
        // The baseline lies tmAscent rows below the top, so these rows hold the descent, where an
        // H leaves nothing.
        for (int y = tm.tmAscent; y < tm.tmHeight; ++y)
            for (int x = 0; x < 120; ++x)
                if (GetPixel(canvasDc, x, y) != kWhite) {
                    below.left = std::min<LONG>(below.left, x);
                    below.right = std::max<LONG>(below.right, x + 1);
                }
        return below;
    };
    RECT marked = underlined("H&HH", 0);
    RECT plain = underlined("H&HH", DT_HIDEPREFIX);
    SIZE e1{};
    HDC m = canvas(1, 1);
    use(m, font(-16));
    GetTextExtentPoint32A(m, "H", 1, &e1);
    // The second H is marked, so its underline should run from one letter width to two, give or
    // take a pixel at either end.
    EXPECT_GE(marked.left, e1.cx - 1);
    EXPECT_GT(marked.right, marked.left);
    EXPECT_LE(marked.right, e1.cx + e1.cx + 1);
    EXPECT_LE(plain.right, plain.left) << "DT_HIDEPREFIX draws no underline";
}

TEST_F(TextTest, TheUsersFontSettingsChangeNothing) {
    // Settings that would change every glyph if they were heeded: another family for every
    // request, no antialiasing, full hinting.
    std::string conf = temp().file("fonts.conf");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(conf) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <match target="pattern"><edit name="family" mode="prepend" binding="strong">
    <string>DejaVu Serif</string></edit></match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
)";
    // Taken before the variable is changed, as the digest to compare with.
    std::uint64_t here = renderDigest();
    const char* previous = std::getenv("FONTCONFIG_FILE");
    // Copied because setenv may invalidate the pointer that getenv returned. After this, previous
    // is only tested for null, to tell an unset variable from an empty one.
    std::string saved = previous ? previous : "";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    // A separate process, because this one has already drawn text and may have its fonts set up.
    // The variable is put back right after the start, so later tests don't see it.
    ChildProcess child("printRenderDigest", {}, true);
    if (previous)
        ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        ::unsetenv("FONTCONFIG_FILE");
    std::string line;
    // Without a line there is nothing to compare, so the test stops here.
    ASSERT_TRUE(child.readLine(line));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(line, std::to_string(here));
}

TEST_F(TextTest, TextIsUtf8AndBadBytesDoNotStopIt) {
    HDC dc = canvas(200, 40);
    SetBkMode(dc, TRANSPARENT);
    SIZE umlaut{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "\xC3\x84", 2, &umlaut)); // Ä
    SIZE a{};
    GetTextExtentPoint32A(dc, "A", 1, &a);
    // One character of two bytes, as wide as the plain letter. Read byte by byte it would be
    // measured as two characters.
    EXPECT_EQ(umlaut.cx, a.cx);
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. Measuring and drawing must both go on
    // past them and succeed.
    const char bad[] = "ok\xFF\xFEok";
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, bad, 6, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(TextOutA(dc, 0, 0, bad, 6));
    EXPECT_GT(count(dc, 200, 40, ink), 0);
    EXPECT_TRUE(TextOutA(dc, 0, 0, "", 0));
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "", 0, &size));
    // The size still held the width of the text before, so zero shows that the call writes its
    // answer for empty text too.
    EXPECT_EQ(size.cx, 0);
}

} // namespace
} // namespace afx::test
