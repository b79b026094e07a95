// Drawing objects and DCs as handles: selection, deletion rules, stock objects, saved states,
// system colours, live counts and bad handles.
#include "tests/platform/gdi/GdiFixture.h"

#include <cstring>

namespace afx::test {
namespace {

using platform::HandleKind;
using platform::liveHandleCount;

class ObjectsTest : public GdiTest {};

TEST_F(ObjectsTest, ANewDcHoldsTheDefaultObjectsAndSelectingAnswersThePreviousOne) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));

    HPEN red = CreatePen(PS_SOLID, 2, kRed);
    HPEN blue = CreatePen(PS_DOT, 1, kBlue);
    HBRUSH brush = CreateSolidBrush(kGreen);
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);

    // Pens, brushes, fonts and bitmaps each have their own place in the DC. The second pen
    // therefore answers the first one, while the brush and the font still answer the stock
    // defaults.
    EXPECT_EQ(SelectObject(dc, red), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, blue), HGDIOBJ(red));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    // The bitmap a new memory DC starts with cannot be fetched through GetStockObject, so this
    // answer is the way to put it back later.
    HGDIOBJ firstBitmap = SelectObject(dc, bitmap);
    EXPECT_NE(firstBitmap, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), HGDIOBJ(bitmap));

    // Selecting the defaults again answers the test's own objects and releases them; without this
    // the deletions below would be refused.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), HGDIOBJ(blue));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), HGDIOBJ(brush));
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), HGDIOBJ(font));
    EXPECT_EQ(SelectObject(dc, firstBitmap), HGDIOBJ(bitmap));
    for (HGDIOBJ o : {HGDIOBJ(red), HGDIOBJ(blue), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(ObjectsTest, DeletingASelectedObjectIsRefusedUntilItIsDeselected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HFONT font = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ objects[] = {pen, brush, font, bitmap};
    std::vector<HGDIOBJ> previous;
    // SelectObject picks the place by the type of the object, so previous can later be selected
    // back in a plain loop without matching entries to types.
    for (HGDIOBJ o : objects)
        previous.push_back(SelectObject(dc, o));
    for (HGDIOBJ o : objects) {
        EXPECT_FALSE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << "the refused object is still alive";
    }
    // A saved state holds its objects too.
    EXPECT_EQ(SaveDC(dc), 1);
    // The DC now holds its defaults and only the saved state refers to the four objects, so the
    // refusals that follow can come from nothing but that state.
    for (HGDIOBJ p : previous)
        SelectObject(dc, p);
    for (HGDIOBJ o : objects)
        EXPECT_FALSE(DeleteObject(o));
    // A negative level counts back from the newest state, so -1 restores the one just saved and
    // removes it. The four objects become current again and have to be deselected a second time
    // before they can be deleted.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), HGDIOBJ(pen));
    for (HGDIOBJ p : previous)
        SelectObject(dc, p);
    for (HGDIOBJ o : objects) {
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_EQ(GetObjectType(o), 0u);
        EXPECT_FALSE(DeleteObject(o)) << "a deleted handle is stale";
    }
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(ObjectsTest, StockObjectsSurviveDeletion) {
    const int stock[] = {WHITE_BRUSH,       LTGRAY_BRUSH,
                         GRAY_BRUSH,        DKGRAY_BRUSH,
                         BLACK_BRUSH,       NULL_BRUSH,
                         WHITE_PEN,         BLACK_PEN,
                         NULL_PEN,          OEM_FIXED_FONT,
                         ANSI_FIXED_FONT,   ANSI_VAR_FONT,
                         SYSTEM_FONT,       DEVICE_DEFAULT_FONT,
                         SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT,
                         DC_BRUSH,          DC_PEN};
    for (int i : stock) {
        HGDIOBJ o = GetStockObject(i);
        ASSERT_NE(o, nullptr) << i;
        // The type is read before the deletion, so the check afterwards shows that the same handle
        // still names the same kind of object.
        DWORD type = GetObjectType(o);
        // Deleting a stock object reports success but frees nothing, so code that deletes whatever
        // it was handed needs no special case.
        EXPECT_TRUE(DeleteObject(o)) << i;
        EXPECT_EQ(GetObjectType(o), type) << i;
        EXPECT_EQ(GetStockObject(i), o) << i;
    }
    // One below the first index and one above DC_PEN, the highest one listed: both are refused
    // instead of reading past the table of stock objects.
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(DC_PEN + 1), nullptr);

    // System colour brushes are shared in the same way: the deletion succeeds, yet the brush can
    // still be described and keeps its colour.
    HBRUSH sys = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_TRUE(DeleteObject(sys));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(sys, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
}

TEST_F(ObjectsTest, LiveCountsFollowCreationAndDeletion) {
    // Pairs a counter with a function that makes one object of that kind. Returning HGDIOBJ gives
    // the makers one signature, and solid and hatched brushes are both counted as Brush.
    struct Kind {
        HandleKind kind;
        std::function<HGDIOBJ()> make;
    };
    std::vector<Kind> kinds = {
        {HandleKind::Pen, [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, 0)); }},
        {HandleKind::Brush, [] { return HGDIOBJ(CreateSolidBrush(0)); }},
        {HandleKind::Brush, [] { return HGDIOBJ(CreateHatchBrush(HS_CROSS, 0)); }},
        {HandleKind::Font,
         [] { return HGDIOBJ(CreateFontA(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "")); }},
        {HandleKind::Bitmap, [] { return HGDIOBJ(CreateBitmap(3, 3, 1, 32, nullptr)); }},
        {HandleKind::Region, [] { return HGDIOBJ(CreateRectRgn(0, 0, 2, 2)); }},
    };
    for (const Kind& k : kinds) {
        // The count is taken afresh for each entry, so the checks are exact differences of one and
        // do not depend on what else is alive.
        std::size_t before = liveHandleCount(k.kind);
        HGDIOBJ o = k.make();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(liveHandleCount(k.kind), before + 1);
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_EQ(liveHandleCount(k.kind), before);
    }
    // DCs are checked apart from the loop because they are freed with DeleteDC, not DeleteObject.
    std::size_t dcs = liveHandleCount(HandleKind::DeviceContext);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(liveHandleCount(HandleKind::DeviceContext), dcs + 1);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(liveHandleCount(HandleKind::DeviceContext), dcs);
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(ObjectsTest, ABitmapIsSelectedIntoOneDcAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(a, 5, 5);
    HGDIOBJ previous = SelectObject(a, bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(SelectObject(a, bitmap), HGDIOBJ(bitmap)) << "again into the same DC";
    // The refused selection changes neither DC: bitmap stays in a, and b keeps its initial bitmap,
    // which is the non-null previousB answered once a has let go.
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    SelectObject(a, previous);
    HGDIOBJ previousB = SelectObject(b, bitmap);
    EXPECT_NE(previousB, nullptr);
    SelectObject(b, previousB);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
}

TEST_F(ObjectsTest, TheObjectsDescribeThemselves) {
    HPEN pen = CreatePen(PS_DASH, 5, RGB(1, 2, 3));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 1) << "styled pens are one pixel wide";
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));

    LOGFONTA in{};
    in.lfHeight = -17;
    in.lfWeight = FW_BOLD;
    in.lfItalic = 1;
    // The name takes 15 characters and a terminator, which fits the 32 characters of lfFaceName.
    std::strcpy(in.lfFaceName, "Times New Roman");
    HFONT font = CreateFontIndirectA(&in);
    LOGFONTA out{};
    EXPECT_EQ(GetObjectA(font, sizeof out, &out), int(sizeof out));
    EXPECT_EQ(out.lfHeight, -17);
    EXPECT_EQ(out.lfWeight, FW_BOLD);
    EXPECT_STREQ(out.lfFaceName, "Times New Roman");
    // With a null buffer GetObject copies nothing and answers the size a caller would have to
    // provide.
    EXPECT_EQ(GetObjectA(font, 0, nullptr), int(sizeof(LOGFONTA)));

    HBITMAP bitmap = CreateBitmap(7, 3, 1, 32, nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST_F(ObjectsTest, RestoreDcBringsBackAttributesObjectsAndClip) {
    // The 10 x 10 canvas matters at the end, where a clip box reaching to 10 shows that the
    // clipping has gone.
    HDC dc = canvas(10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    SetTextColor(dc, kBlue);
    SetBkMode(dc, TRANSPARENT);
    // This state holds blue text, a transparent background, the stock brush, origin (0, 0) and no
    // added clip. Everything changed from here on must be undone by restoring it.
    int first = SaveDC(dc);
    // use() leaves the deletion of red to TearDown. That works because both saved states are gone
    // by then, and a state holding the brush would block it.
    use(dc, red);
    SetTextColor(dc, kGreen);
    SetBkMode(dc, OPAQUE);
    SetViewportOrgEx(dc, 3, 4, nullptr);
    // The rectangle is in logical coordinates, so with the origin at (3, 4) it leaves just the
    // device pixel (3, 4) drawable.
    IntersectClipRect(dc, 0, 0, 1, 1);
    int second = SaveDC(dc);
    EXPECT_EQ(second, first + 1);
    SetTextColor(dc, kWhite);
    // Restoring the second state drops the white set after it but keeps the green that was current
    // when it was saved; the first state stays on the stack.
    EXPECT_TRUE(RestoreDC(dc, second));
    EXPECT_EQ(GetTextColor(dc), kGreen);
    EXPECT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(GetTextColor(dc), kBlue);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    POINT org{};
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    // Restoring a state removes it along with those above it, so the stack is empty and level 1 no
    // longer exists. Level 0 is never valid, since levels start at 1.
    EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
    EXPECT_FALSE(RestoreDC(dc, 0));
}

TEST_F(ObjectsTest, SystemColoursAndTheirBrushesAgree) {
    HDC dc = canvas(4, 4);
    const int indexes[] = {COLOR_WINDOW,    COLOR_WINDOWTEXT, COLOR_BTNFACE,
                           COLOR_HIGHLIGHT, COLOR_3DSHADOW,   COLOR_INFOBK};
    for (int i : indexes) {
        RECT r{0, 0, 2, 2};
        ASSERT_TRUE(FillRect(dc, &r, GetSysColorBrush(i)));
        // The two rectangles meet only at the corner (2, 2), so the pixel read after each fill was
        // painted by that fill alone.
        EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(i)) << i;
        // A class background of COLOR_x + 1 paints the same colour.
        RECT r2{2, 2, 4, 4};
        // A small integer stands in for a brush handle here. The added 1 keeps colour index 0 from
        // turning into a null handle.
        ASSERT_TRUE(FillRect(dc, &r2, reinterpret_cast<HBRUSH>(INT_PTR(i + 1))));
        EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(i)) << i;
    }
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), kBlack);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    EXPECT_EQ(GetSysColorBrush(1000), nullptr);
    // A COLORREF keeps red in the lowest byte, then green, then blue, so the parts appear reversed
    // in the hexadecimal value.
    EXPECT_EQ(RGB(1, 2, 3), COLORREF(0x030201));
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST_F(ObjectsTest, BadHandlesGetTheDocumentedFailures) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    DeleteObject(pen);
    EXPECT_TRUE(DeleteDC(dc));
    // dc and pen are stale now; the forged values were never issued.
    HDC forgedDc = reinterpret_cast<HDC>(std::uintptr_t(0x7777));
    RECT r{0, 0, 1, 1};
    POINT pts[2] = {{0, 0}, {1, 1}};
    SIZE size{};
    TEXTMETRICA tm{};
    // Three ways to be bad: null, deleted and never issued. Each call must report its own failure
    // value: 0 for counts and heights, FALSE for BOOL results, null for handles.
    for (HDC bad : {HDC(nullptr), dc, forgedDc}) {
        EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
        EXPECT_EQ(FillRect(bad, &r, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
        EXPECT_FALSE(Polyline(bad, pts, 2));
        EXPECT_FALSE(TextOutA(bad, 0, 0, "x", 1));
        EXPECT_EQ(DrawTextA(bad, "x", 1, &r, 0), 0);
        EXPECT_FALSE(GetTextExtentPoint32A(bad, "x", 1, &size));
        EXPECT_FALSE(GetTextMetricsA(bad, &tm));
        // Colour functions answer CLR_INVALID, because 0 is black and would look like a valid
        // result.
        EXPECT_EQ(GetPixel(bad, 0, 0), COLORREF(CLR_INVALID));
        EXPECT_EQ(SetTextColor(bad, 0), COLORREF(CLR_INVALID));
        EXPECT_EQ(SaveDC(bad), 0);
        EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
        EXPECT_FALSE(DeleteDC(bad));
        // Null is refused here although CreateCompatibleDC accepts it. The error code read next is
        // the one left after this call, so nothing may come between them.
        EXPECT_EQ(CreateCompatibleBitmap(bad, 2, 2), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    HDC live = CreateCompatibleDC(nullptr);
    // The last entry is a live handle of the wrong kind: a DC cannot be selected into a DC, and
    // DeleteObject does not free it.
    for (HGDIOBJ bad : {HGDIOBJ(nullptr), HGDIOBJ(pen), HGDIOBJ(forgedDc), HGDIOBJ(live)}) {
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_EQ(SelectObject(live, bad), nullptr);
        EXPECT_EQ(GetObjectA(bad, 0, nullptr), 0);
    }
    // From here the DC is good and the other arguments are wrong: a null brush, rectangle, point
    // array or text, then a style, hatch, width or bit depth outside the accepted values.
    EXPECT_EQ(FillRect(live, &r, nullptr), 0);
    EXPECT_EQ(FillRect(live, nullptr, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(Polygon(live, nullptr, 3));
    EXPECT_FALSE(GetTextExtentPoint32A(live, nullptr, 3, &size));
    EXPECT_EQ(CreatePen(15, 1, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(99, 0), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 2, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 7, nullptr), nullptr);
    // A refused mode answers 0, which is no mapping mode, and leaves the current one in force.
    EXPECT_EQ(SetMapMode(live, 2), 0) << "only MM_TEXT";
    EXPECT_EQ(GetMapMode(live), MM_TEXT);
    EXPECT_TRUE(DeleteDC(live));
}

} // namespace
} // namespace afx::test
