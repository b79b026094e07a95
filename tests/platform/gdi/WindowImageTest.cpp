// Window images and the DCs that draw into them: sizing, copying, clipping to the drawable
// rectangles, child origins, damage, PNG output and copies from another thread.
#include "platform/gdi/WindowImage.h"
#include "tests/platform/gdi/GdiFixture.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace afx::test {
namespace {

using platform::copyWindowImage;
using platform::createWindowDC;
using platform::dropWindowImage;
using platform::ImageCopy;
using platform::releaseWindowDC;
using platform::resizeWindowImage;
using platform::windowFromDC;

// Gives each test a 100 x 80 top-level window and a 30 x 30 child whose place in it is (10, 20).
// Images belong to the top-level window alone, so a test that draws for the child passes top_ as
// the image's owner together with the child's origin.
class WindowImageTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "GdiImageTest";
        RegisterClassA(&wc);
        top_ = CreateWindowExA(0, "GdiImageTest", "top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80,
                               nullptr, nullptr, nullptr, nullptr);
        child_ = CreateWindowExA(0, "GdiImageTest", "child", WS_CHILD, 10, 20, 30, 30, top_,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override {
        // The image goes first, while top_ still names a window. Destroying the parent destroys
        // the child with it, and the class can be unregistered only once no window uses it.
        dropWindowImage(top_);
        DestroyWindow(top_);
        UnregisterClassA("GdiImageTest", nullptr);
        GdiTest::TearDown();
    }

    // Reads one image pixel through a 1 x 1 copy. Image pixels are 0xRRGGBB while a COLORREF keeps
    // red in its low byte, so 0xFF0000 comes back as RGB(255, 0, 0), which is 0x0000FF. A missing
    // image, or a point outside it, which copies no pixels, gives CLR_INVALID.
    COLORREF pixel(int x, int y) const {
        ImageCopy copy;
        if (!copyWindowImage(top_, RECT{x, y, x + 1, y + 1}, copy) || copy.pixels.size() != 1)
            return CLR_INVALID;
        std::uint32_t p = copy.pixels[0];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(WindowImageTest, AnImageStartsWhiteAndKeepsItsPixelsAcrossAResize) {
    ImageCopy copy;
    dropWindowImage(top_); // the one the user layer made with the window
    EXPECT_FALSE(copyWindowImage(top_, RECT{0, 0, 1, 1}, copy)) << "no image yet";
    resizeWindowImage(top_, 50, 40);
    ASSERT_TRUE(copyWindowImage(top_, RECT{0, 0, 50, 40}, copy));
    EXPECT_EQ(copy.width, 50);
    EXPECT_EQ(copy.height, 40);
    for (std::uint32_t p : copy.pixels)
        ASSERT_EQ(p, 0xFFFFFFu);

    HDC dc = createWindowDC(top_, top_, POINT{0, 0}, {RECT{0, 0, 50, 40}});
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    // The bottom right 10 x 10 corner: x 40 to 49 and y 30 to 39, as the right and bottom edges
    // are exclusive.
    RECT r{40, 30, 50, 40};
    FillRect(dc, &r, red);
    DeleteObject(red);
    RECT damage{};
    EXPECT_TRUE(releaseWindowDC(dc, &damage));
    EXPECT_EQ(damage.left, 40);
    EXPECT_EQ(damage.bottom, 40);

    // Narrower and taller at once, from 50 x 40 to 45 x 60. The red square keeps its columns 40 to
    // 44, so (44, 35) stays red, while row 45 did not exist before.
    resizeWindowImage(top_, 45, 60);
    EXPECT_EQ(pixel(44, 35), kRed) << "the overlapping pixels stay";
    EXPECT_EQ(pixel(44, 45), kWhite) << "new pixels are white";
    // Column 46 was red until the width fell to 45. Growing again must not bring the old red back
    // from memory that was kept.
    resizeWindowImage(top_, 80, 80);
    EXPECT_EQ(pixel(46, 35), kWhite) << "pixels cut off by a shrink are gone";

    // The area is clipped to the image.
    ASSERT_TRUE(copyWindowImage(top_, RECT{70, 70, 200, 200}, copy));
    // The area 70 to 200 meets the 80 x 80 image in 70 to 80 on both axes, which leaves 10 x 10.
    EXPECT_EQ(copy.width, 10);
    EXPECT_EQ(copy.height, 10);
    // An area wholly outside the image still succeeds and gives an empty copy; false is the answer
    // when there is no image, as at the start of this test.
    ASSERT_TRUE(copyWindowImage(top_, RECT{100, 100, 200, 200}, copy));
    EXPECT_EQ(copy.width * copy.height, 0);
    EXPECT_TRUE(copy.pixels.empty());
}

TEST_F(WindowImageTest, AnImageNotDrawnYetReadsWhiteAtEachSizeAndIsDrawnAtItsLast) {
    dropWindowImage(top_); // the one the user layer made with the window
    struct Size {
        int width, height;
    };
    // Nothing is drawn between these resizes. Two of the sizes have a zero side: the image still
    // exists then and reports its size, and a copy of it succeeds with no pixels.
    for (Size s : {Size{50, 40}, Size{0, 30}, Size{20, 0}, Size{7, 90}, Size{64, 48}}) {
        resizeWindowImage(top_, s.width, s.height);
        int w = -1, h = -1;
        ASSERT_TRUE(platform::windowImageSize(top_, w, h));
        EXPECT_EQ(w, s.width);
        EXPECT_EQ(h, s.height);
        ImageCopy copy;
        // The area is larger than each of the sizes, so clipping must give the whole image, for
        // example 7 x 90 = 630 pixels.
        ASSERT_TRUE(copyWindowImage(top_, RECT{0, 0, 100, 100}, copy));
        ASSERT_EQ(copy.pixels.size(), std::size_t(s.width) * std::size_t(s.height));
        for (std::uint32_t p : copy.pixels)
            ASSERT_EQ(p, 0xFFFFFFu) << s.width << "x" << s.height;
    }
    // The first drawing makes the pixels at the size the image has by then.
    HDC dc = createWindowDC(top_, top_, POINT{0, 0}, {RECT{0, 0, 64, 48}});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 30, 30), kWhite);
    // (63, 47) is the last pixel of a 64 x 48 image and x = 64 is one past it, so pixels made for
    // one of the earlier sizes would fail here.
    EXPECT_EQ(SetPixel(dc, 63, 47, kRed), kRed);
    EXPECT_EQ(GetPixel(dc, 64, 47), COLORREF(CLR_INVALID));
    releaseWindowDC(dc, nullptr);
    EXPECT_EQ(pixel(63, 47), kRed);
    EXPECT_EQ(pixel(62, 47), kWhite);
    EXPECT_EQ(pixel(0, 0), kWhite);
}

TEST_F(WindowImageTest, AWindowDcDrawsInClientCoordinatesOnlyWhereItsClipAllows) {
    resizeWindowImage(top_, 100, 80);
    // The child's client origin is (10, 20) in the image; only part of it is drawable.
    HDC dc =
        createWindowDC(child_, top_, POINT{10, 20}, {RECT{10, 20, 30, 35}, RECT{30, 20, 40, 25}});
    // The rectangles given to createWindowDC are in image coordinates, while drawing through the
    // DC uses the child's client coordinates, which are the image's less (10, 20).
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(windowFromDC(dc), child_);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
    HBRUSH blue = CreateSolidBrush(kBlue);
    // Reaches far past the clip on all sides, so the clip alone decides which pixels turn blue.
    RECT all{-50, -50, 500, 500};
    FillRect(dc, &all, blue);
    EXPECT_EQ(SetPixel(dc, 0, 0, kRed), kRed);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    // Client (25, 10) is image (35, 30). Its column belongs to the second rectangle, which ends at
    // y = 25, so the point lies in neither.
    EXPECT_EQ(GetPixel(dc, 25, 10), COLORREF(CLR_INVALID)) << "outside the clip";
    RECT clipBox{};
    // Two rectangles make a complex region. Their bounds in the image are (10, 20) to (40, 35);
    // less the origin, the box is (0, 0) to (30, 15).
    EXPECT_EQ(GetClipBox(dc, &clipBox), COMPLEXREGION);
    EXPECT_EQ(clipBox.left, 0);
    EXPECT_EQ(clipBox.top, 0);
    EXPECT_EQ(clipBox.right, 30);
    EXPECT_EQ(clipBox.bottom, 15);
    DeleteObject(blue);
    EXPECT_FALSE(DeleteDC(dc)) << "a window DC ends with releaseWindowDC";
    RECT damage{};
    EXPECT_TRUE(releaseWindowDC(dc, &damage));
    // Damage is one bounding box in image coordinates, so it also covers the corner from (30, 25)
    // to (40, 35) that the clip kept from being drawn.
    EXPECT_EQ(damage.left, 10);
    EXPECT_EQ(damage.top, 20);
    EXPECT_EQ(damage.right, 40);
    EXPECT_EQ(damage.bottom, 35);
    EXPECT_FALSE(releaseWindowDC(dc, &damage)) << "released already";
    EXPECT_EQ(windowFromDC(dc), nullptr);

    ImageCopy copy;
    ASSERT_TRUE(copyWindowImage(top_, RECT{0, 0, 100, 80}, copy));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            // Works out each pixel from the two clip rectangles: blue inside them, white outside,
            // and red at (10, 20), where SetPixel drew at client (0, 0).
            bool in = (x >= 10 && x < 30 && y >= 20 && y < 35) ||
                      (x >= 30 && x < 40 && y >= 20 && y < 25);
            std::uint32_t want = x == 10 && y == 20 ? 0xFF0000u : in ? 0x0000FFu : 0xFFFFFFu;
            ASSERT_EQ(copy.pixels[std::size_t(y * 100 + x)], want) << x << "," << y;
        }

    // An empty clip: nothing drawable, nothing damaged.
    HDC none = createWindowDC(top_, top_, POINT{0, 0}, {});
    FillRect(none, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    TextOutA(none, 0, 0, "nothing", 7);
    // Release reports that the DC was a window DC, not that something was drawn: it is true here
    // although the damage is empty.
    EXPECT_TRUE(releaseWindowDC(none, &damage));
    EXPECT_EQ(damage.right - damage.left, 0);
    EXPECT_EQ(pixel(50, 50), kWhite);

    EXPECT_EQ(createWindowDC(child_, child_, POINT{0, 0}, {}), nullptr) << "the child has no image";
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(windowFromDC(memory), nullptr);
    // A memory DC is refused and stays the caller's, to be ended with DeleteDC.
    EXPECT_FALSE(releaseWindowDC(memory, nullptr));
    DeleteDC(memory);
}

// Draws into a memory bitmap, blits it to the window DC in one step, then compares the image with
// the bitmap pixel by pixel. The bitmap itself is the reference, so the test does not depend on
// how the font looks.
TEST_F(WindowImageTest, DoubleBufferedDrawingCopiesAMemoryImageIntoTheWindow) {
    resizeWindowImage(top_, 100, 80);
    HDC dc = createWindowDC(top_, top_, POINT{0, 0}, {RECT{0, 0, 100, 80}});
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 100, 80);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    RECT all{0, 0, 100, 80};
    FillRect(memory, &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
    SetBkMode(memory, TRANSPARENT);
    TextOutA(memory, 5, 5, "Buffered", 8);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 100, 80, memory, 0, 0, SRCCOPY));
    RECT damage{};
    releaseWindowDC(dc, &damage);
    EXPECT_EQ(damage.right, 100);
    EXPECT_EQ(damage.bottom, 80);
    ImageCopy copy;
    ASSERT_TRUE(copyWindowImage(top_, all, copy));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            COLORREF m = GetPixel(memory, x, y);
            // Swaps the byte order: a COLORREF is 0xBBGGRR and an image pixel 0xRRGGBB.
            std::uint32_t want =
                std::uint32_t(GetRValue(m)) << 16 | std::uint32_t(GetGValue(m)) << 8 | GetBValue(m);
            ASSERT_EQ(copy.pixels[std::size_t(y * 100 + x)], want) << x << "," << y;
        }
    // The bitmap has to be selected out of the DC before it can be deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST_F(WindowImageTest, TheImageIsWrittenAsAPng) {
    dropWindowImage(top_); // the one the user layer made with the window
    EXPECT_FALSE(platform::writeWindowImagePng(top_, temp().file("none.png").c_str()));
    resizeWindowImage(top_, 33, 21);
    std::string path = temp().file("top.png");
    ASSERT_TRUE(platform::writeWindowImagePng(top_, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type. Width and height follow as big-endian numbers at 16 and 20, so 24 bytes must be there
    // to read.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[3], 'G');
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    EXPECT_EQ(be32(16), 33u);
    EXPECT_EQ(be32(20), 21u);
    EXPECT_FALSE(platform::writeWindowImagePng(top_, temp().file("no/such/dir.png").c_str()));
}

TEST_F(WindowImageTest, ABackendMayCopyTheImageWhileTheOwnerDraws) {
    resizeWindowImage(top_, 64, 64);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Copies the image over and over while the test's thread draws. A copy taken in the middle of
    // a fill would hold two colours and be counted as torn.
    std::thread copier([&] {
        ImageCopy copy;
        while (!done.load()) {
            if (!copyWindowImage(top_, RECT{0, 0, 64, 64}, copy))
                continue;
            // Each fill covers the whole image, so a copy holds one colour.
            for (std::uint32_t p : copy.pixels)
                if (p != copy.pixels[0]) {
                    ++torn;
                    break;
                }
        }
    });
    for (int i = 0; i < 200; ++i) {
        HDC dc = createWindowDC(top_, top_, POINT{0, 0}, {RECT{0, 0, 64, 64}});
        // Red and green change with each i, so two fills in a row never share a colour and a mixed
        // copy shows.
        HBRUSH b = CreateSolidBrush(RGB(i, 255 - i, i / 2));
        RECT all{0, 0, 64, 64};
        FillRect(dc, &all, b);
        DeleteObject(b);
        releaseWindowDC(dc, nullptr);
    }
    // The copier loops until this is set, so it must come before the join. Returning from the test
    // above this point would destroy a joinable thread, which ends the program.
    done = true;
    copier.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace afx::test
