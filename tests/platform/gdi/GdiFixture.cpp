/*
 * Gives a test memory DCs to draw on, reads their pixels back and dismantles everything
 * afterwards. canvas() and use() record each DC with the object selected into it and the one it
 * displaced. TearDown() puts the displaced object back before deleting, because a selected object
 * cannot be deleted. Objects from use() go first, while the DCs that hold them still exist.
 */
#include "tests/platform/gdi/GdiFixture.h"

#include <algorithm>

namespace afx::test {

void GdiTest::TearDown() {
    // After use(A) and use(B) on one DC the displaced objects are the default and A. Going
    // backwards selects A, deletes B, selects the default and deletes A; going forwards would
    // reselect A after its deletion.
    for (auto it = used_.rbegin(); it != used_.rend(); ++it) {
        SelectObject(it->dc, it->previous);
        EXPECT_TRUE(DeleteObject(it->object));
    }
    for (const Canvas& c : canvases_) {
        SelectObject(c.dc, c.previous);
        EXPECT_TRUE(DeleteObject(c.bitmap));
        EXPECT_TRUE(DeleteDC(c.dc));
    }
    PlatformTest::TearDown();
}

HDC GdiTest::canvas(int width, int height, COLORREF background) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    canvases_.push_back({dc, bitmap, previous});
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return dc;
}

HGDIOBJ GdiTest::use(HDC dc, HGDIOBJ object) {
    HGDIOBJ previous = SelectObject(dc, object);
    used_.push_back({dc, object, previous});
    return previous;
}

std::vector<COLORREF> GdiTest::pixels(HDC dc, int width, int height) const {
    std::vector<COLORREF> out;
    out.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(GetPixel(dc, x, y));
    return out;
}

RECT GdiTest::boxOf(HDC dc, int width, int height,
                    const std::function<bool(COLORREF)>& pred) const {
    // The box starts inside out, so the first hit sets all four sides; a lone hit at (3, 4) gives
    // {3, 4, 4, 5}, with right and bottom exclusive.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pred(GetPixel(dc, x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.right <= box.left)
        return RECT{0, 0, 0, 0};
    return box;
}

int GdiTest::count(HDC dc, int width, int height, const std::function<bool(COLORREF)>& pred) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += pred(GetPixel(dc, x, y)) ? 1 : 0;
    return n;
}

} // namespace afx::test
