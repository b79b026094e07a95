// Drawing tests draw on memory DCs (and window images) and read the pixels back; every surface a
// test makes is taken apart before the live counts are checked.
#pragma once

#include "platform/Win32.h"
#include "tests/support/PlatformTest.h"

#include <functional>
#include <vector>

namespace afx::test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

class GdiTest : public PlatformTest {
protected:
    void TearDown() override;

    // A memory DC with a width x height colour bitmap, painted in background.
    HDC canvas(int width, int height, COLORREF background = kWhite);
    // Selects an object for the rest of the test; it is deselected and deleted at the end.
    HGDIOBJ use(HDC dc, HGDIOBJ object);

    // The pixels of a canvas (GetPixel), row-major.
    std::vector<COLORREF> pixels(HDC dc, int width, int height) const;
    // The bounding box of the pixels for which pred holds; empty when none.
    RECT boxOf(HDC dc, int width, int height, const std::function<bool(COLORREF)>& pred) const;
    int count(HDC dc, int width, int height, const std::function<bool(COLORREF)>& pred) const;

private:
    struct Canvas {
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ previous;
    };
    struct Used {
        HDC dc;
        HGDIOBJ object;
        HGDIOBJ previous;
    };
    std::vector<Canvas> canvases_;
    std::vector<Used> used_;
};

} // namespace afx::test
