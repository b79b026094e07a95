// The framework's window DCs on the path a program takes: a window's OnPaint reached through
// UpdateWindow draws with a CPaintDC, and CClientDC draws outside WM_PAINT; the pixels land in
// the top-level window's image, the child's at its place.
#include "platform/framework/CClientDC.h"
#include "platform/framework/CPaintDC.h"
#include "platform/framework/CWindowDC.h"
#include "platform/framework/CWnd.h"
#include "tests/platform/gdi/GdiFixture.h"

namespace afx::test {
namespace {

// Fills its client area with color and draws a blue line along the top row, so a pixel shows both
// which window painted it and where. It also counts its paints and keeps the last update
// rectangle.
class PaintedWindow : public CWnd {
public:
    COLORREF color = RGB(255, 0, 0);
    int paints = 0;
    CRect painted;

protected:
    void OnPaint() {
        ++paints;
        // The constructor calls BeginPaint, which validates the update region, and the destructor
        // calls EndPaint. Without the pair the window would stay invalid and keep receiving
        // WM_PAINT.
        CPaintDC dc(this);
        painted = dc.m_ps.rcPaint;
        CRect client;
        GetClientRect(&client);
        CBrush brush(color);
        dc.FillRect(&client, &brush);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, 0);
        dc.LineTo(client.right, 0);
        // The pen is destroyed before dc, so it must be deselected first or its handle could not
        // be deleted.
        dc.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

// OnPaint is not virtual; this map is what connects WM_PAINT to it.
BEGIN_MESSAGE_MAP(PaintedWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class PaintDcTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1));
        wc.lpszClassName = "GdiPaintDcTest";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        // A class cannot be unregistered while one of its windows exists, which is why each test
        // destroys its windows before it ends.
        UnregisterClassA("GdiPaintDcTest", nullptr);
        GdiTest::TearDown();
    }
};

TEST_F(PaintDcTest, OnPaintDrawsIntoTheImageThroughCPaintDc) {
    PaintedWindow top;
    // WS_CLIPCHILDREN keeps the parent's red fill out of the child's area, whichever of the two
    // paints last.
    ASSERT_TRUE(top.CreateEx(0, "GdiPaintDcTest", "top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                             0, 60, 40, nullptr, nullptr));
    PaintedWindow child;
    child.color = RGB(0, 128, 0);
    // The child covers columns 10 to 29 and rows 5 to 14 of the parent, so (12, 5) is on its top
    // line, (15, 10) inside it and (35, 10) to its right.
    ASSERT_TRUE(child.CreateEx(0, "GdiPaintDcTest", "child", WS_CHILD | WS_VISIBLE, 10, 5, 20, 10,
                               top.m_hWnd, nullptr));
    top.Invalidate();
    top.UpdateWindow();
    EXPECT_GE(top.paints, 1);
    EXPECT_GE(child.paints, 1);
    CRect client;
    top.GetClientRect(&client);
    EXPECT_EQ(top.painted, client);
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{1, 1}), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{2, 0}), RGB(0, 0, 255));
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{15, 10}), RGB(0, 128, 0)) << "the child, at its place";
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{12, 5}), RGB(0, 0, 255)) << "the child's own top line";
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{35, 10}), RGB(255, 0, 0))
        << "the parent right of the child";

    // Outside WM_PAINT: a client DC of the child draws in the child's coordinates.
    {
        CClientDC dc(&child);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        EXPECT_EQ(dc.GetWindow(), &child);
        // The child's (0, 0) is (10, 5) in the parent's image, where the pixel is read once the DC
        // has been released.
        dc.FillSolidRect(0, 0, 2, 2, RGB(1, 2, 3));
    }
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{10, 5}), RGB(1, 2, 3));
    {
        CWindowDC dc(&top);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        // The popup has no border or caption, so window and client coordinates agree and (59, 39)
        // is the last pixel of 60 x 40.
        dc.SetPixel(59, 39, RGB(9, 9, 9));
    }
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{59, 39}), RGB(9, 9, 9));
    child.DestroyWindow();
    top.DestroyWindow();
}

TEST_F(PaintDcTest, AWindowResizedBeforeItsFirstPaintIsPaintedAtItsNewSize) {
    PaintedWindow top;
    ASSERT_TRUE(top.CreateEx(0, "GdiPaintDcTest", "top", WS_POPUP, 0, 0, 30, 20, nullptr, nullptr));
    // Never painted: it reads white, to the backend and through a DC.
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{29, 19}), RGB(255, 255, 255));
    {
        CClientDC dc(&top);
        EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
    }
    // SWP_NOMOVE ignores the two zeros, so this one call grows the window from 30 x 20 to 90 x 70
    // and shows it. The first paint therefore has to reach (89, 69), far outside the old size.
    top.SetWindowPos(nullptr, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
    top.UpdateWindow();
    EXPECT_GE(top.paints, 1);
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{89, 69}), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{40, 1}), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{89, 0}), RGB(0, 0, 255));
    EXPECT_EQ(windowPixel(top.m_hWnd, POINT{90, 69}), COLORREF(CLR_INVALID)) << "outside the image";
    top.DestroyWindow();
}

} // namespace
} // namespace afx::test
