// Shapes, pixels and bit-block transfers on memory DCs: exact coverage, pens, brushes, clipping,
// the viewport origin and the raster operations.
#include "tests/platform/gdi/GdiFixture.h"

#include <random>

namespace afx::test {
namespace {

// Adds no members of its own. GoogleTest builds a fresh fixture object for each TEST_F, so a test
// can't rely on anything another one drew or selected.
class ShapesTest : public GdiTest {};

// Half-open like the GDI's own rectangles: left and top belong, right and bottom don't. So {0, 0,
// 1, 1} holds one pixel, and an empty or inverted rectangle such as {10, 10, 5, 5} holds none,
// since no x is both >= 10 and < 5.
bool inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Every pixel: colour inside `area`, background outside.
void expectFilled(const std::vector<COLORREF>& px, int width, const RECT& area, COLORREF color,
                  COLORREF background) {
    // Every mismatch is counted but only the first five are reported, so a wholly wrong picture
    // doesn't flood the log. The final expectation still fails and shows the total.
    int mismatches = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        // The pixels run row by row from the top: with a width of 40, index 85 is x 5, y 2.
        int x = int(i % std::size_t(width));
        int y = int(i / std::size_t(width));
        COLORREF want = inside(area, x, y) ? color : background;
        if (px[i] != want && ++mismatches <= 5)
            ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << px[i]
                          << ", expected " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ShapesTest, FillRectCoversExactlyItsRectangle) {
    HDC dc = canvas(40, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    // An inner rectangle, the first and the last pixel alone, one that hangs off three sides, and
    // one whose width of 4,000,000,000 doesn't fit in a signed 32-bit LONG. Clipped to the canvas,
    // the fourth leaves columns 0 to 2 in all 30 rows, the fifth leaves rows 10 and 11 at full
    // width.
    const RECT cases[] = {{5, 7, 20, 19},
                          {0, 0, 1, 1},
                          {39, 29, 40, 30},
                          {-5, -5, 3, 100},
                          {-2000000000, 10, 2000000000, 12}};
    for (const RECT& r : cases) {
        RECT all{0, 0, 40, 30};
        // All cases share one canvas, so it is wiped first; red left from the case before would
        // count as a mismatch.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(FillRect(dc, &r, red));
        expectFilled(pixels(dc, 40, 30), 40, r, kRed, kWhite);
    }
    // An empty or inverted rectangle paints nothing.
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    RECT inverted{10, 10, 5, 5};
    // Painting nothing still counts as success. The expected area below is empty, so every pixel
    // has to be white.
    EXPECT_TRUE(FillRect(dc, &inverted, red));
    expectFilled(pixels(dc, 40, 30), 40, RECT{0, 0, 0, 0}, kRed, kWhite);
    DeleteObject(red);
}

TEST_F(ShapesTest, RectangleHasItsPenOnTheEdgeAndItsBrushInside) {
    HDC dc = canvas(20, 20);
    use(dc, CreatePen(PS_SOLID, 1, kBlue));
    use(dc, CreateSolidBrush(kRed));
    // Right and bottom are excluded: the figure takes columns 2 to 11 and rows 3 to 9, outline
    // included.
    ASSERT_TRUE(Rectangle(dc, 2, 3, 12, 10));
    auto px = pixels(dc, 20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            COLORREF want = kWhite;
            // The outline is what remains of the outer box once it is inset by one pixel on each
            // side: (2, 3) is blue, (3, 4) is the first red pixel.
            if (inside({2, 3, 12, 10}, x, y))
                want = inside({3, 4, 11, 9}, x, y) ? kRed : kBlue;
            ASSERT_EQ(px[std::size_t(y * 20 + x)], want) << x << "," << y;
        }

    // With the null pen the figure is one pixel smaller and all brush.
    SelectObject(dc, GetStockObject(NULL_PEN));
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // The same call now gives {2, 3, 11, 9}: column 11 and row 9, where the pen drew the right and
    // bottom edges, stay white.
    ASSERT_TRUE(Rectangle(dc, 2, 3, 12, 10));
    expectFilled(pixels(dc, 20, 20), 20, {2, 3, 11, 9}, kRed, kWhite);

    // FrameRect: a one-pixel border in the brush.
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    HBRUSH green = CreateSolidBrush(kGreen);
    // FrameRect takes its brush as an argument and never selects it, so the brush can be deleted
    // before the pixels are counted.
    ASSERT_TRUE(FrameRect(dc, &all, green));
    DeleteObject(green);
    // Four sides of 20 pixels share their four corners: 80 - 4 = 76.
    EXPECT_EQ(count(dc, 20, 20, [](COLORREF c) { return c == kGreen; }), 4 * 19);
    EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
}

TEST_F(ShapesTest, PensDrawTheirWidthAndColourAndLinesLeaveOutTheirLastPoint) {
    struct Case {
        int width;
        COLORREF color;
        // Exact for the one-pixel pen. For wider pens top and bottom are exact, while left and
        // right are only the furthest the round ends may reach.
        RECT expected; // the pixels of a horizontal line from (5, 10) to (25, 10)
    };
    const Case cases[] = {
        {1, kRed, {5, 10, 25, 11}},
        {3, kBlue, {4, 9, 27, 12}},  // round ends reach one pixel beyond each point
        {5, kGreen, {3, 8, 28, 13}}, // two beyond
    };
    for (const Case& c : cases) {
        HDC dc = canvas(32, 20);
        use(dc, CreatePen(PS_SOLID, c.width, c.color));
        MoveToEx(dc, 5, 10, nullptr);
        ASSERT_TRUE(LineTo(dc, 25, 10));
        RECT box = boxOf(dc, 32, 20, [](COLORREF p) { return p != kWhite; });
        EXPECT_EQ(box.top, c.expected.top) << c.width;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.width;
        // How far a round end reaches depends on how its curve is rasterised, so the ends of wide
        // lines are bounded instead of fixed.
        if (c.width == 1) {
            EXPECT_EQ(box.left, c.expected.left);
            EXPECT_EQ(box.right, c.expected.right);
        } else {
            EXPECT_GE(box.left, c.expected.left);
            EXPECT_LE(box.right, c.expected.right);
        }
        // Along the line's middle every pixel is exactly the pen's colour.
        for (int x = 5; x < 25; ++x)
            EXPECT_EQ(GetPixel(dc, x, 10), c.color) << c.width << " at " << x;
        // The current position moves to the end point even though the thin pen leaves that pixel
        // out. A following LineTo starts there and paints it, so joined lines have no gap.
        POINT pos{};
        GetCurrentPositionEx(dc, &pos);
        EXPECT_EQ(pos.x, 25);
    }

    // A diagonal one-pixel line: one pixel per step, the end point left out.
    HDC dc = canvas(20, 20);
    // No pen is selected here, so the DC's default black one draws. The pixels run from (2, 2) to
    // (11, 11), which makes ten.
    MoveToEx(dc, 2, 2, nullptr);
    LineTo(dc, 12, 12);
    EXPECT_EQ(count(dc, 20, 20, [](COLORREF p) { return p == kBlack; }), 10);
    EXPECT_EQ(GetPixel(dc, 11, 11), kBlack);
    EXPECT_EQ(GetPixel(dc, 12, 12), kWhite);

    // Polyline: only the last point of all is left out.
    HDC poly = canvas(20, 20);
    POINT pts[] = {{1, 1}, {10, 1}, {10, 8}};
    ASSERT_TRUE(Polyline(poly, pts, 3));
    // The first leg paints x 1 to 9, the second y 1 to 7 including the corner (10, 1), so the
    // corner is counted once.
    EXPECT_EQ(count(poly, 20, 20, [](COLORREF p) { return p == kBlack; }), 9 + 7);
    EXPECT_EQ(GetPixel(poly, 10, 1), kBlack);
    EXPECT_EQ(GetPixel(poly, 10, 8), kWhite);
}

TEST_F(ShapesTest, StyledPensLeaveGapsThatTheBackgroundModeFills) {
    HDC dc = canvas(60, 4);
    use(dc, CreatePen(PS_DOT, 1, kBlack));
    // In this mode the gaps leave the canvas as it was. The 60 pixels hold ten periods of six,
    // three on and three off, hence 30 black ones.
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 60, 1);
    int on = count(dc, 60, 4, [](COLORREF p) { return p == kBlack; });
    EXPECT_EQ(on, 30) << "dots of three, gaps of three";
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kRed);
    // A fresh row, with the first line left in place: that one was drawn in transparent mode and
    // has no red, so the 30 red pixels counted are the gaps of this line.
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 60, 2);
    EXPECT_EQ(count(dc, 60, 4, [](COLORREF p) { return p == kRed; }), 30);
}

TEST_F(ShapesTest, EllipsesAndPolygonsFillInsideTheirOutline) {
    HDC dc = canvas(40, 40);
    use(dc, CreatePen(PS_SOLID, 1, kBlue));
    use(dc, CreateSolidBrush(kRed));
    // The box holds columns 4 to 35 and rows 6 to 29. Mirrored columns therefore add up to 39 and
    // mirrored rows to 35, which is where the symmetry check below gets its 39 - x and 35 - y.
    ASSERT_TRUE(Ellipse(dc, 4, 6, 36, 30));
    RECT box = boxOf(dc, 40, 40, [](COLORREF p) { return p != kWhite; });
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.right, 36);
    EXPECT_EQ(box.bottom, 30);
    // The box's centre: (4 + 36) / 2 = 20 and (6 + 30) / 2 = 18. The next two points are the
    // middles of the left and top edges, where the outline touches the box.
    EXPECT_EQ(GetPixel(dc, 20, 18), kRed);
    EXPECT_EQ(GetPixel(dc, 4, 18), kBlue);
    EXPECT_EQ(GetPixel(dc, 20, 6), kBlue);
    EXPECT_EQ(GetPixel(dc, 5, 7), kWhite) << "the corners stay outside";
    // Symmetric about both axes of its box.
    for (int y = 6; y < 30; ++y)
        for (int x = 4; x < 36; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), GetPixel(dc, 39 - x, 35 - y)) << x << "," << y;

    HDC tri = canvas(30, 30);
    // Without an outline only the brush's own coverage is left to test.
    use(tri, CreatePen(PS_NULL, 1, 0));
    use(tri, CreateSolidBrush(kGreen));
    // The slanted edge is x + y = 20. (8, 8) adds up to 16 and lies inside, (12, 12) to 24 and
    // lies outside.
    POINT pts[] = {{0, 0}, {20, 0}, {0, 20}};
    ASSERT_TRUE(Polygon(tri, pts, 3));
    EXPECT_EQ(GetPixel(tri, 1, 1), kGreen);
    EXPECT_EQ(GetPixel(tri, 8, 8), kGreen);
    EXPECT_EQ(GetPixel(tri, 12, 12), kWhite);
    EXPECT_EQ(GetPixel(tri, 20, 0), kWhite);
    // A five-pointed star drawn in one stroke: its middle is inside only by the winding rule.
    HDC star = canvas(40, 40);
    use(star, CreatePen(PS_NULL, 1, 0));
    use(star, CreateSolidBrush(kBlue));
    // The order joins every second tip of the star, so the outline goes round the middle twice.
    // Two crossings are even, which ALTERNATE takes as outside; a winding count of two isn't zero,
    // which WINDING takes as inside.
    POINT points[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    // The call returns the mode it replaces, so this also checks that a new DC starts in
    // ALTERNATE.
    EXPECT_EQ(SetPolyFillMode(star, ALTERNATE), ALTERNATE);
    Polygon(star, points, 5);
    EXPECT_EQ(GetPixel(star, 20, 20), kWhite);
    EXPECT_EQ(GetPixel(star, 20, 8), kBlue) << "a point is inside by either rule";
    EXPECT_EQ(SetPolyFillMode(star, WINDING), ALTERNATE);
    // Drawn over the first star without a wipe: the points are the same, so the middle is what
    // changes.
    Polygon(star, points, 5);
    EXPECT_EQ(GetPixel(star, 20, 20), kBlue);

    // Rounded corners leave the box's corners outside.
    HDC round = canvas(40, 40);
    use(round, CreateSolidBrush(kRed));
    // The corner ellipses are 16 by 16, so each corner curves over 8 pixels. The outline is black
    // because only a brush was selected. The last row is 29, which is why row 30 has to stay
    // white.
    ASSERT_TRUE(RoundRect(round, 0, 0, 40, 30, 16, 16));
    EXPECT_EQ(GetPixel(round, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(round, 39, 29), kWhite);
    EXPECT_EQ(GetPixel(round, 20, 0), kBlack);
    EXPECT_EQ(GetPixel(round, 0, 15), kBlack);
    EXPECT_EQ(GetPixel(round, 20, 15), kRed);
    EXPECT_EQ(GetPixel(round, 20, 30), kWhite);

    // Pixels whose centres lie on the slanted edge may go either way; none lies beyond it.
    RECT triBox = boxOf(tri, 30, 30, [](COLORREF p) { return p == kGreen; });
    EXPECT_EQ(triBox.left, 0);
    EXPECT_EQ(triBox.top, 0);
    // On row 0 the centre of pixel 19 is (19.5, 0.5), exactly on the edge. Left out, the last
    // green column is 18 and right is 19; taken in, right is 20. The bottom follows the same
    // reasoning.
    EXPECT_GE(triBox.right, 19);
    EXPECT_LE(triBox.right, 20);
    EXPECT_GE(triBox.bottom, 19);
    EXPECT_LE(triBox.bottom, 20);
}

TEST_F(ShapesTest, ClippingAndTheViewportOriginMoveAndLimitDrawing) {
    HDC dc = canvas(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all{0, 0, 30, 30};
    // The return value tells the shape of the resulting clip: one rectangle here, and a complex
    // region once a hole is cut out of it below.
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 20, 25), SIMPLEREGION);
    FillRect(dc, &all, red);
    EXPECT_EQ(SetPixel(dc, 0, 0, kBlue), COLORREF(CLR_INVALID));
    EXPECT_EQ(GetPixel(dc, 0, 0), COLORREF(CLR_INVALID)) << "outside the clip";
    // The hole is cut after the fill, so it doesn't show in the pixels compared below; only the
    // returned region type is checked.
    EXPECT_EQ(ExcludeClipRect(dc, 12, 12, 14, 14), COMPLEXREGION);
    SelectClipRgn(dc, nullptr); // GetPixel reads only inside the clip
    expectFilled(pixels(dc, 30, 30), 30, {10, 10, 20, 25}, kRed, kWhite);
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));

    // Logical (0,0) lands on device (5,6).
    SetViewportOrgEx(dc, 5, 6, nullptr);
    RECT r{0, 0, 4, 3};
    FillRect(dc, &r, red);
    // Back to (0, 0), so that logical and device coordinates agree again for what follows.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    expectFilled(pixels(dc, 30, 30), 30, {5, 6, 9, 9}, kRed, kWhite);

    // Clip rectangles are taken in the logical coordinates of their call.
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // The clip of 0 to 5 is turned into device columns 10 to 15 when it is set. Resetting the
    // origin afterwards doesn't move it, so the fill lands there and GetClipBox reports 10 and 15.
    SetViewportOrgEx(dc, 10, 0, nullptr);
    IntersectClipRect(dc, 0, 0, 5, 5);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    FillRect(dc, &all, red);
    RECT clipBox{};
    EXPECT_EQ(GetClipBox(dc, &clipBox), SIMPLEREGION);
    EXPECT_EQ(clipBox.left, 10);
    EXPECT_EQ(clipBox.right, 15);
    SelectClipRgn(dc, nullptr);
    expectFilled(pixels(dc, 30, 30), 30, {10, 0, 15, 5}, kRed, kWhite);

    // A selected region becomes the clip.
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // The target may also be one of the sources. Two overlapping squares make a stepped shape:
    // (12, 12) lies in the second square, while (12, 2) is within the bounding box but in neither
    // square.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(a, 12, 12));
    EXPECT_FALSE(PtInRegion(a, 12, 2));
    // The DC takes a copy of the region, so the handle stays with the test and is deleted at the
    // end.
    SelectClipRgn(dc, a);
    FillRect(dc, &all, red);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(count(dc, 30, 30, [](COLORREF p) { return p == kRed; }), 100 + 100 - 25);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(red);
}

TEST_F(ShapesTest, BitBltCopiesExactlyAndAppliesTheRasterOperations) {
    constexpr int W = 16;
    constexpr int H = 12;
    HDC src = canvas(W, H);
    // A fixed seed: the standard defines this generator's output, so a failure shows the same
    // colours on every run.
    std::mt19937 random(7);
    std::vector<COLORREF> pattern;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            COLORREF c = COLORREF(random() & 0xFFFFFF);
            pattern.push_back(c);
            // SetPixel returns the colour really stored. Getting all 24 bits back means the bitmap
            // doesn't round colours, which the exact comparisons below depend on.
            ASSERT_EQ(SetPixel(src, x, y, c), c);
        }
    COLORREF destColor = RGB(0x12, 0x34, 0x56);
    COLORREF brushColor = RGB(0xF0, 0x0F, 0x55);
    struct Case {
        DWORD rop;
        // Given the source pixel and the destination pixel as it was before the transfer, answers
        // the colour expected after it.
        std::function<COLORREF(COLORREF s, COLORREF d)> expect;
    };
    // The two inverting entries mask with 0xFFFFFF because ~ also sets the top byte, which is zero
    // in the colours GetPixel returns.
    const Case cases[] = {
        {SRCCOPY, [](COLORREF s, COLORREF) { return s; }},
        {SRCINVERT, [](COLORREF s, COLORREF d) { return s ^ d; }},
        {SRCAND, [](COLORREF s, COLORREF d) { return s & d; }},
        {SRCPAINT, [](COLORREF s, COLORREF d) { return s | d; }},
        {NOTSRCCOPY, [](COLORREF s, COLORREF) { return ~s & 0xFFFFFF; }},
        {DSTINVERT, [](COLORREF, COLORREF d) { return ~d & 0xFFFFFF; }},
        {BLACKNESS, [](COLORREF, COLORREF) { return kBlack; }},
        {WHITENESS, [](COLORREF, COLORREF) { return kWhite; }},
        {PATCOPY, [&](COLORREF, COLORREF) { return brushColor; }},
        {PATINVERT, [&](COLORREF, COLORREF d) { return brushColor ^ d; }},
    };
    for (const Case& c : cases) {
        // A new target for each operation, so the old destination colour is the same everywhere.
        // At (3, 4) the block leaves a margin on all four sides, where a stray write would show.
        HDC dst = canvas(W + 10, H + 10, destColor);
        // Only the two PAT operations read the brush; it is selected for the others too, which
        // must ignore it.
        use(dst, CreateSolidBrush(brushColor));
        ASSERT_TRUE(BitBlt(dst, 3, 4, W, H, src, 0, 0, c.rop)) << std::hex << c.rop;
        for (int y = 0; y < H + 10; ++y)
            for (int x = 0; x < W + 10; ++x) {
                bool in = x >= 3 && x < 3 + W && y >= 4 && y < 4 + H;
                COLORREF want =
                    in ? c.expect(pattern[std::size_t((y - 4) * W + (x - 3))], destColor)
                       : destColor;
                ASSERT_EQ(GetPixel(dst, x, y), want)
                    << std::hex << "rop " << c.rop << " at " << std::dec << x << "," << y;
            }
    }

    // Only where the source has pixels: a source rectangle hanging off its bitmap, or one far
    // larger than both bitmaps, copies just what is there.
    HDC part = canvas(W, H, destColor);
    // The source starts at (-3, -2), so its first real pixel lands on (5 + 3, 5 + 2) = (8, 7), and
    // (7, 6) keeps its colour. (9, 8) gets source pixel (1, 1), which is entry 17 of the pattern.
    ASSERT_TRUE(BitBlt(part, 5, 5, 10, 10, src, -3, -2, SRCCOPY));
    EXPECT_EQ(GetPixel(part, 7, 6), destColor);
    EXPECT_EQ(GetPixel(part, 8, 7), pattern[0]);
    EXPECT_EQ(GetPixel(part, 9, 8), pattern[std::size_t(W + 1)]);
    ASSERT_TRUE(BitBlt(part, 0, 0, 1 << 30, 1 << 30, src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(part, W - 1, H - 1), pattern.back());

    // Overlapping copy within one DC moves the pixels as if through a copy.
    ASSERT_TRUE(BitBlt(src, 2, 1, W - 2, H - 1, src, 0, 0, SRCCOPY));
    for (int y = 1; y < H; ++y)
        for (int x = 2; x < W; ++x)
            ASSERT_EQ(GetPixel(src, x, y), pattern[std::size_t((y - 1) * W + (x - 2))]);

    // InvertRect twice gives the pixels back.
    RECT r{1, 1, 9, 9};
    // (0, 0) lies outside the rectangle and keeps its colour. (5, 5) lies inside; since the shift
    // above it holds source pixel (3, 4), entry 4 * 16 + 3 = 67.
    InvertRect(src, &r);
    EXPECT_EQ(GetPixel(src, 0, 0), pattern[0]);
    InvertRect(src, &r);
    EXPECT_EQ(GetPixel(src, 5, 5), pattern[std::size_t(4 * W + 3)]);
}

TEST_F(ShapesTest, AMonochromeSourcePaintsInTheTextAndBackgroundColours) {
    // The highest bit is the leftmost pixel: 0xF0 sets the left four of the first row, 0x0F the
    // right four of the second. The second byte of each row is padding.
    const BYTE bits[] = {0xF0, 0x00, 0x0F, 0x00}; // two rows of 8 pixels, rows padded to 16 bits
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, bits);
    ASSERT_NE(mono, nullptr);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(src, mono);
    HDC dst = canvas(8, 2);
    // The destination's colours count, not the source's: a 0 bit takes the text colour, a 1 bit
    // the background colour.
    SetTextColor(dst, kRed);
    SetBkColor(dst, kBlue);
    ASSERT_TRUE(BitBlt(dst, 0, 0, 8, 2, src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dst, 7, 0), kRed);
    EXPECT_EQ(GetPixel(dst, 0, 1), kRed);
    EXPECT_EQ(GetPixel(dst, 7, 1), kBlue);
    BYTE back[4] = {};
    // Two rows of two bytes each. Only the bytes that carry pixels are compared, not the padding.
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
    EXPECT_EQ(back[0], 0xF0);
    EXPECT_EQ(back[2], 0x0F);
    // A bitmap can't be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(src, previous);
    DeleteObject(mono);
    DeleteDC(src);
}

TEST_F(ShapesTest, HatchBrushesRepeatEveryEightPixels) {
    HDC dc = canvas(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
    // Opaque mode paints the space between the hatch lines in the background colour, so blue and
    // red together must account for all 256 pixels.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kRed);
    RECT all{0, 0, 16, 16};
    ASSERT_TRUE(FillRect(dc, &all, hatch));
    DeleteObject(hatch);
    int blue = count(dc, 16, 16, [](COLORREF p) { return p == kBlue; });
    int red = count(dc, 16, 16, [](COLORREF p) { return p == kRed; });
    EXPECT_EQ(blue + red, 256);
    // Each 8 by 8 tile has one full row and one full column sharing a pixel, 8 + 8 - 1 = 15, and
    // the canvas holds four tiles.
    EXPECT_EQ(blue, 4 * 15);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), GetPixel(dc, x + 8, y + 8));
}

} // namespace
} // namespace afx::test
