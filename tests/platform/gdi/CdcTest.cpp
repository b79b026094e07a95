// The framework's drawing classes on memory DCs: ownership of DCs and objects, selection answers,
// temporary objects, point fonts and the composite members.
#include "platform/framework/CDC.h"
#include "tests/platform/gdi/GdiFixture.h"

namespace afx::test {
namespace {

using platform::HandleKind;
using platform::liveHandleCount;

class CdcTest : public GdiTest {};

TEST_F(CdcTest, ObjectsDeleteWhatTheyOwnAndSelectionAnswersThePreviousObject) {
    // Both counts are taken before the block and compared after it, so handles that already exist
    // elsewhere do not disturb the result.
    std::size_t pens = liveHandleCount(HandleKind::Pen);
    std::size_t dcs = liveHandleCount(HandleKind::DeviceContext);
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_EQ(liveHandleCount(HandleKind::DeviceContext), dcs + 1);
        // The bitmap and the pen are declared after dc and so are destroyed before it. Both must
        // be deselected by the end of the block, or their deletion would be refused and the final
        // counts would be off.
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 10));
        CBitmap* oldBitmap = dc.SelectObject(&bitmap);
        ASSERT_NE(oldBitmap, nullptr);
        CPen pen(PS_SOLID, 1, kRed);
        EXPECT_EQ(liveHandleCount(HandleKind::Pen), pens + 1);
        CPen* oldPen = dc.SelectObject(&pen);
        ASSERT_NE(oldPen, nullptr);
        EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
        EXPECT_TRUE(oldPen->IsKindOf(RUNTIME_CLASS(CPen)));
        EXPECT_EQ(dc.GetCurrentPen(), CPen::FromHandle(pen)) << "one temporary per handle";
        // A refused deletion must leave the handle attached, since the destructor still needs it
        // to free the pen later.
        EXPECT_FALSE(pen.DeleteObject()) << "selected";
        EXPECT_EQ(pen.m_hObject != nullptr, true);

        dc.FillSolidRect(0, 0, 20, 10, kWhite);
        dc.MoveTo(0, 5);
        // LineTo leaves out its end point but moves the position there: columns 0 to 19 turn red
        // and the current x becomes 20.
        dc.LineTo(20, 5);
        EXPECT_EQ(dc.GetPixel(10, 5), kRed);
        EXPECT_EQ(dc.GetCurrentPosition().x, 20);

        EXPECT_EQ(dc.SelectObject(oldPen), &pen) << "the program's own object comes back";
        dc.SelectObject(oldBitmap);
        // This discards the wrappers behind oldPen and oldBitmap, so it has to follow their last
        // use.
        CDC::DeleteTempMap();
        EXPECT_NE(GetObjectType(GetStockObject(BLACK_PEN)), 0u) << "temporaries free no handle";
    }
    EXPECT_EQ(liveHandleCount(HandleKind::Pen), pens);
    EXPECT_EQ(liveHandleCount(HandleKind::DeviceContext), dcs);
}

TEST_F(CdcTest, CompositeMembersDrawWhatTheySay) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 30, 20);
    CBitmap* old = dc.SelectObject(&bitmap);
    CRect all(0, 0, 30, 20);
    CBrush white(kWhite);
    dc.FillRect(&all, &white);
    // The frame covers columns 5 to 14 and rows 5 to 12. The first colour stops one pixel short of
    // the far corners, so (13, 5) is red while (14, 5) and (5, 12) already belong to the blue
    // edges.
    dc.Draw3dRect(5, 5, 10, 8, kRed, kBlue);
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);
    EXPECT_EQ(dc.GetPixel(13, 5), kRed);
    EXPECT_EQ(dc.GetPixel(14, 5), kBlue);
    EXPECT_EQ(dc.GetPixel(5, 12), kBlue);
    EXPECT_EQ(dc.GetPixel(14, 12), kBlue);
    EXPECT_EQ(dc.GetPixel(6, 6), kWhite);
    EXPECT_EQ(dc.GetPixel(15, 5), kWhite);

    dc.SetBkMode(TRANSPARENT);
    CString text("Hi");
    CSize extent = dc.GetTextExtent(text);
    EXPECT_GT(extent.cx, 0);
    CRect r(0, 0, 30, 20);
    // DT_CALCRECT draws nothing: it answers the text height and shrinks r from 30 wide to the
    // measured width.
    EXPECT_EQ(dc.DrawText(text, &r, DT_CALCRECT | DT_SINGLELINE), extent.cy);
    EXPECT_EQ(r.Width(), extent.cx);

    CPoint previous = dc.SetViewportOrg(3, 2);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(dc.GetViewportOrg().x, 3);
    dc.SetViewportOrg(0, 0);
    dc.SelectObject(old);
}

TEST_F(CdcTest, PointFontsAreTenthsOfAPointAtNinetySixDotsPerInch) {
    struct Case {
        int tenths;
        int em;
    };
    // The em is tenths * 96 / 720, rounded to nearest: 80 gives 10.67, so 11, and 100 gives 13.33,
    // so 13.
    const Case cases[] = {{80, 11}, {90, 12}, {100, 13}, {120, 16}, {240, 32}};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(c.tenths, "Arial"));
        LOGFONT lf{};
        font.GetLogFont(&lf);
        // A negative lfHeight asks for the em height without internal leading, which is why the
        // metrics below subtract it.
        EXPECT_EQ(lf.lfHeight, -c.em) << c.tenths;
        CFont* old = dc.SelectObject(&font);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.em) << c.tenths;
        dc.SelectObject(old);
    }
    CGdiObject stock;
    EXPECT_TRUE(stock.CreateStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(stock.GetObjectType(), UINT(OBJ_FONT));
    EXPECT_TRUE(stock.DeleteObject()) << "a stock object lets go of its handle and survives";
    EXPECT_NE(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), 0u);
}

} // namespace
} // namespace afx::test
