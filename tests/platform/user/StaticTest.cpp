// Static pictures and frames from a dialog's template, and icons drawn by a window's own
// painting, read back by the pixels of the window's image.
#include "platform/user/Static.h"
#include "platform/user/Dialog.h"
#include "platform/user/DrawIcon.h"
#include "tests/platform/user/UserFixture.h"
#include "tests/platform/user/rc/edit.h"

namespace afx::test {
namespace {

constexpr UINT kDescribedIcon = 310;

AFX_RESOURCES(r) {
    r.icon(kDescribedIcon, "an icon known by name only");
}

INT_PTR CALLBACK plainDialog(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kYellow = RGB(255, 255, 0), kMagenta = RGB(255, 0, 255);

class StaticTest : public UserTest {
protected:
    void TearDown() override {
        if (IsWindow(dlg_))
            DestroyWindow(dlg_);
        UserTest::TearDown();
    }

    void open() {
        dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_PICTURES), nullptr,
                                  &plainDialog, 0);
        ASSERT_TRUE(dlg_);
    }

    RECT rectOf(int id) const {
        RECT r{};
        HWND ctl = GetDlgItem(dlg_, id);
        GetClientRect(ctl, &r);
        MapWindowPoints(ctl, dlg_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // A pixel of a control, from its top-left corner (negative: from its right or bottom).
    COLORREF at(int id, int x, int y) {
        UpdateWindow(dlg_);
        RECT r = rectOf(id);
        return windowPixel(
            dlg_, POINT{x >= 0 ? r.left + x : r.right + x, y >= 0 ? r.top + y : r.bottom + y});
    }

    HWND dlg_ = nullptr;
};

TEST_F(StaticTest, IconAndBitmapStaticsShowTheirPictureAtItsSize) {
    open();
    HICON picture = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDI_PICTURE));
    ASSERT_TRUE(picture);
    HWND icon = GetDlgItem(dlg_, IDC_PICTURE);
    EXPECT_EQ(HICON(SendMessageA(icon, STM_GETICON, 0, 0)), picture);
    RECT r = rectOf(IDC_PICTURE);
    EXPECT_EQ(r.right - r.left, 32); // the image nearest the standard size
    EXPECT_EQ(r.bottom - r.top, 32);
    COLORREF face = at(IDC_MISSING, 1, 1); // a static with nothing to draw shows its face
    EXPECT_EQ(at(IDC_PICTURE, 8, 4), kBlue);
    EXPECT_EQ(at(IDC_PICTURE, 4, 24), kGreen);
    EXPECT_EQ(at(IDC_PICTURE, 24, 24), face); // clear in the image: the face shows through
    EXPECT_FALSE(SendDlgItemMessageA(dlg_, IDC_MISSING, STM_GETICON, 0, 0));

    // Another icon, from the system's: the old one comes back.
    HICON error = LoadIconA(nullptr, IDI_ERROR);
    EXPECT_EQ(HICON(SendMessageA(icon, STM_SETICON, WPARAM(error), 0)), picture);
    EXPECT_EQ(HICON(SendMessageA(icon, STM_GETIMAGE, IMAGE_ICON, 0)), error);
    EXPECT_EQ(at(IDC_PICTURE, 16, 4), RGB(204, 0, 0));
    EXPECT_NE(at(IDC_PICTURE, 8, 4), kBlue);

    // The bitmap the static loaded itself is its own; one it is given stays the giver's.
    RECT b = rectOf(IDC_BITMAP);
    EXPECT_EQ(b.right - b.left, 8);
    EXPECT_EQ(b.bottom - b.top, 6);
    EXPECT_EQ(at(IDC_BITMAP, 3, 3), kMagenta);
    const std::uint32_t cyan[4] = {0x0000FFFF, 0x0000FFFF, 0x0000FFFF, 0x0000FFFF};
    HBITMAP given = CreateBitmap(2, 2, 1, 32, cyan);
    HWND bitmap = GetDlgItem(dlg_, IDC_BITMAP);
    auto loaded = HBITMAP(SendMessageA(bitmap, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(given)));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(HBITMAP(SendMessageA(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0)), given);
    EXPECT_EQ(at(IDC_BITMAP, 1, 1), RGB(0, 255, 255));
    DestroyWindow(dlg_);
    EXPECT_TRUE(DeleteObject(loaded)); // handed back, and still alive
    EXPECT_TRUE(DeleteObject(given));
}

TEST_F(StaticTest, EtchedAndSunkenEdgesUseTheButtonShades) {
    open();
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    struct Case {
        int id;
        int x, y;
        COLORREF expected;
    } cases[] = {
        {IDC_ETCHED, 0, 0, shadow},
        {IDC_ETCHED, 1, 1, light},
        {IDC_ETCHED, -1, -1, light},
        {IDC_ETCHED, -2, -2, shadow},
        {IDC_SUNKEN, 0, 0, shadow},
        {IDC_SUNKEN, -1, -1, light},
        {IDC_SUNKEN, 5, 5, GetSysColor(COLOR_WINDOWFRAME)},
        {IDC_RULE, 10, 0, shadow},
        {IDC_RULE, 10, 1, light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.id, c.x, c.y), c.expected) << c.id << " at " << c.x << "," << c.y;
}

TEST_F(StaticTest, DrawIconExPicksTheImageNearestTheSizeAndBlendsIt) {
    HWND w = makeWindow("icons", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDI_PICTURE));
    ASSERT_TRUE(icon);
    static HICON painted;
    painted = icon;
    answer(WM_PAINT, [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT all{0, 0, 300, 200};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        DrawIconEx(dc, 0, 0, painted, 16, 16, 0, nullptr, DI_NORMAL);  // 16 x 16, with a mask
        DrawIconEx(dc, 20, 0, painted, 48, 48, 0, nullptr, DI_NORMAL); // the PNG
        DrawIconEx(dc, 80, 0, painted, 64, 64, 0, nullptr, DI_NORMAL); // the PNG, scaled up
        DrawIcon(dc, 0, 60, painted);                                  // 32 x 32, with alpha
        DrawIconEx(dc, 150, 0, painted, 32, 32, 0, nullptr, DI_MASK);
        EndPaint(hwnd, &ps);
        return 0;
    });
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    COLORREF back = GetSysColor(COLOR_WINDOW);
    struct Case {
        POINT at;
        COLORREF expected;
    } cases[] = {
        {{2, 2}, kRed},         {{12, 2}, back},          // the 16-pixel image and its mask
        {{22, 2}, kYellow},     {{20 + 40, 2}, back},     // the PNG as it is
        {{85, 5}, kYellow},     {{80 + 60, 5}, back},     // twice as large, a third more
        {{8, 64}, kBlue},       {{4, 84}, kGreen},        // the default size
        {{24, 84}, back},       {{152, 2}, RGB(0, 0, 0)}, // the mask alone: black where it covers
        {{150 + 24, 24}, back},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowPixel(w, c.at), c.expected) << c.at.x << "," << c.at.y;

    // Nothing to draw, or nowhere to draw it.
    HDC dc = GetDC(w);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, nullptr));
    EXPECT_FALSE(
        DrawIcon(dc, 0, 0, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(kDescribedIcon))));
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, 0));
    ReleaseDC(w, dc);
    EXPECT_FALSE(DrawIcon(HDC(nullptr), 0, 0, icon));
}

} // namespace
} // namespace afx::test
