// The paint rules, through the path a program takes: invalidation, the message loop, the
// window procedure's WM_PAINT and WM_ERASEBKGND, and the pixels of the window's image.
#include "platform/backend/HeadlessBackend.h"
#include "platform/gdi/WindowImage.h"
#include "tests/platform/user/UserFixture.h"

#include <future>
#include <thread>

namespace afx::test {
namespace {

using afx::platform::HeadlessBackend;

constexpr const char* kBrushClass = "PaintWindow";
// 40 x 30 pixels, well inside the 300 x 200 windows that shown makes, so there is valid area left
// on every side of it.
const RECT kPart{10, 10, 50, 40};

// Fills a window's client area through GetDC, as drawing outside WM_PAINT does.
void fillClient(HWND hwnd, COLORREF colour) {
    // The brush is handed to FillRect and not selected into the DC, so it can be deleted before
    // the DC is released.
    HDC hdc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
}

// Reads the headless backend's record of a window. With another backend, or when mirror fills in
// nothing, the caller gets the zeroed value, so a count of 0 does not by itself show that a record
// exists.
HeadlessBackend::Mirror mirrorOf(HWND hwnd) {
    HeadlessBackend::Mirror m{};
    if (auto* headless = dynamic_cast<HeadlessBackend*>(&afx::platform::backend()))
        headless->mirror(hwnd, m);
    return m;
}

// Adds to the recording fixture a window class with a background brush, and keeps the windows made
// through shown so that TearDown can destroy them. Tests start from a window with nothing left to
// paint and an empty record, then look at what their own calls cause.
class PaintTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // The recording procedure over a class that erases with a system colour's brush.
        WNDCLASSA wc{};
        wc.lpfnWndProc = &UserTest::recordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        // A system colour is given as its index plus one in place of a brush handle; the one keeps
        // index 0 from looking like no brush. There is no brush object here to delete.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kBrushClass;
        ASSERT_TRUE(RegisterClassA(&wc));
    }
    void TearDown() override {
        // The order matters: a class cannot be unregistered while a window of it exists, so the
        // windows go first. IsWindow skips those a test has already destroyed.
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        pump();
        UnregisterClassA(kBrushClass, GetModuleHandleA(nullptr));
        UserTest::TearDown();
    }

    // A visible window of the brush class whose first paint is done with.
    HWND shown(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* cls = kBrushClass) {
        // The tests count on the client area being the full 300 x 200: they read the pixel at
        // (299, 199) and expect update rectangles to end at 300 and 200.
        HWND h = CreateWindowExA(0, cls, "paint", style, 10, 20, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        made_.push_back(h);
        // Pumping delivers the first paint, and clearing then drops it from the record along with
        // the messages of creation. Without both, the tests would count paints they did not cause.
        pump();
        clearReceived();
        return h;
    }

    // Keeps the order of arrival. Normally WM_ERASEBKGND follows WM_PAINT, because BeginPaint
    // sends it while the paint is already being handled.
    std::vector<UINT> paintMessages(HWND h) const {
        std::vector<UINT> out;
        for (UINT m : messageNumbers(h))
            if (m == WM_PAINT || m == WM_ERASEBKGND)
                out.push_back(m);
        return out;
    }

    // One entry for each WM_PAINT over all recorded windows, in order, so a window painted twice
    // appears twice.
    std::vector<HWND> paintedWindows() const {
        std::vector<HWND> out;
        for (const auto& r : received(WM_PAINT))
            out.push_back(r.hwnd);
        return out;
    }

    std::vector<HWND> made_;
};

// One row of the table of paint rules: act runs on a freshly shown window before the loop does,
// and an empty expected list means that no paint or erase may follow.
struct PaintCase {
    const char* name;
    std::function<void(HWND)> act;
    std::vector<UINT> expected; // what the loop then delivers to the window
};

HRGN partRegion() {
    // The caller owns the region. Invalidating or validating with it leaves it the caller's, so
    // the rows that use it delete it themselves.
    return CreateRectRgn(kPart.left, kPart.top, kPart.right, kPart.bottom);
}

// The lists hold what was recorded from the start of act to the end of the loop. That is why
// RDW_ERASENOW shows WM_ERASEBKGND ahead of WM_PAINT: the erase is sent inside the call, the paint
// comes later from the loop.
const PaintCase kPaintCases[] = {
    {"InvalidateWithErase",
     [](HWND h) { InvalidateRect(h, nullptr, TRUE); },
     {WM_PAINT, WM_ERASEBKGND}},
    {"InvalidateWithoutErase", [](HWND h) { InvalidateRect(h, nullptr, FALSE); }, {WM_PAINT}},
    {"InvalidationsBeforeTheLoopMergeIntoOnePaint",
     [](HWND h) {
         // The erase request gathers like the region does: the TRUE in the middle still holds
         // after the later call with FALSE.
         InvalidateRect(h, &kPart, FALSE);
         InvalidateRect(h, nullptr, TRUE);
         InvalidateRect(h, &kPart, FALSE);
     },
     {WM_PAINT, WM_ERASEBKGND}},
    {"ValidatingEverythingCancels",
     [](HWND h) {
         InvalidateRect(h, nullptr, TRUE);
         ValidateRect(h, nullptr);
     },
     {}},
    {"ValidatingTheSameRectangleCancels",
     [](HWND h) {
         InvalidateRect(h, &kPart, TRUE);
         ValidateRect(h, &kPart);
     },
     {}},
    {"ValidatingPartLeavesTheRestWithItsErase",
     [](HWND h) {
         // Taking kPart out of the whole client area leaves a region that is not empty, so the
         // paint is still due, and so is the erase asked for with it.
         InvalidateRect(h, nullptr, TRUE);
         ValidateRect(h, &kPart);
     },
     {WM_PAINT, WM_ERASEBKGND}},
    {"InvalidateRgnAndValidateRgn",
     [](HWND h) {
         HRGN r = partRegion();
         InvalidateRgn(h, r, TRUE);
         ValidateRgn(h, r);
         DeleteObject(r);
     },
     {}},
    {"InvalidateRgn",
     [](HWND h) {
         HRGN r = partRegion();
         InvalidateRgn(h, r, FALSE);
         DeleteObject(r);
     },
     {WM_PAINT}},
    {"InternalPaintWithoutUpdateRegion",
     [](HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT); },
     {WM_PAINT}},
    {"NoInternalPaintTakesItBack",
     [](HWND h) {
         // An internal paint is a request of its own beside the update region. It brings WM_PAINT
         // with nothing invalid, and it has its own flag to withdraw it.
         RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT);
         RedrawWindow(h, nullptr, nullptr, RDW_NOINTERNALPAINT);
     },
     {}},
    {"ValidateWithNoEraseDropsTheErase",
     [](HWND h) {
         RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
         // RDW_NOERASE drops the pending erase for the window as a whole though just kPart is
         // validated, so the rest is painted without an erase.
         RedrawWindow(h, &kPart, nullptr, RDW_VALIDATE | RDW_NOERASE);
     },
     {WM_PAINT}},
    {"EraseNowErasesBeforeTheLoop",
     [](HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW); },
     {WM_ERASEBKGND, WM_PAINT}},
    {"UpdateNowPaintsBeforeTheLoop",
     [](HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); },
     {WM_PAINT}},
    {"AnEmptyRectangleInvalidatesNothing",
     [](HWND h) {
         // Left and right are both 5, so the rectangle has height but no width and covers no
         // pixel.
         RECT empty{5, 5, 5, 20};
         InvalidateRect(h, &empty, TRUE);
     },
     {}},
    {"OutsideTheClientAreaInvalidatesNothing",
     [](HWND h) {
         // The client area ends at (300, 200), so nothing is left of this rectangle once it is cut
         // to the window.
         RECT outside{400, 400, 500, 500};
         InvalidateRect(h, &outside, TRUE);
     },
     {}},
    {"AHiddenWindowGathersNothing",
     [](HWND h) {
         // The window is hidden first, so the invalidation meets a window that cannot be seen and
         // leaves no region behind.
         ShowWindow(h, SW_HIDE);
         InvalidateRect(h, nullptr, TRUE);
     },
     {}},
    {"ShowingAWindowPaintsItWhole",
     [](HWND h) {
         ShowWindow(h, SW_HIDE);
         ShowWindow(h, SW_SHOW);
     },
     {WM_PAINT, WM_ERASEBKGND}},
};

class PaintRules : public PaintTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintRules, DeliverWhatTheSequenceLeaves) {
    HWND h = shown();
    GetParam().act(h);
    pump();
    EXPECT_EQ(paintMessages(h), GetParam().expected);
    // Checked after every row, including those that expect no message: whatever act did, no update
    // region may outlast the loop.
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "the default procedure validates";
}

// The name of a row becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, PaintRules, ::testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintTest, PaintComesAfterPostedMessagesAndIsGeneratedNotQueued) {
    HWND h = shown();
    InvalidateRect(h, nullptr, FALSE);
    PostMessageA(h, WM_USER + 1, 0, 0);
    MSG msg;
    // The window was invalidated before the message was posted, yet the posted message comes
    // first: a paint is produced when no posted message is waiting.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    // However often it is looked at, WM_PAINT stays until the window is validated.
    for (int i = 0; i < 3; ++i) {
        // PM_REMOVE cannot take a paint away, since there is no queued entry to remove; the
        // message is made afresh from the update region.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_PAINT));
        EXPECT_EQ(msg.hwnd, h);
    }
    EXPECT_TRUE(GetQueueStatus(QS_PAINT) & QS_PAINT);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintTest, HandlersThatValidateGetOnePaintPerInvalidation) {
    const std::pair<const char*, std::function<LRESULT(HWND, WPARAM, LPARAM)>> handlers[] = {
        {"BeginPaint",
         [](HWND h, WPARAM, LPARAM) {
             PAINTSTRUCT ps;
             BeginPaint(h, &ps);
             EndPaint(h, &ps);
             return LRESULT(0);
         }},
        {"ValidateRect",
         [](HWND h, WPARAM, LPARAM) {
             ValidateRect(h, nullptr);
             return LRESULT(0);
         }},
        {"DefWindowProcA",
         [](HWND h, WPARAM w, LPARAM l) { return DefWindowProcA(h, WM_PAINT, w, l); }},
    };
    for (const auto& [name, handler] : handlers) {
        SCOPED_TRACE(name);
        // Set before shown, so the window's first paint already goes through this handler.
        answer(WM_PAINT, handler);
        HWND h = shown();
        for (std::size_t i = 1; i <= 3; ++i) {
            InvalidateRect(h, &kPart, TRUE);
            pump();
            // The record is not cleared between rounds, so the count grows by one each time; a
            // second paint for one invalidation would show at once.
            EXPECT_EQ(received(WM_PAINT).size(), i);
        }
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, AHandlerThatValidatesNothingKeepsGettingPaint) {
    answer(WM_PAINT, [](HWND, WPARAM, LPARAM) { return LRESULT(0); });
    HWND h = shown(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    clearReceived();
    InvalidateRect(h, nullptr, FALSE);
    MSG msg;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, UINT(WM_PAINT));
        // Dispatching calls the handler, which leaves the update region as it was, so the next
        // peek finds the same paint due again.
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(received(WM_PAINT).size(), 5u);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndOnlyWhenInvalid) {
    HWND h = shown();
    // The window has nothing to paint at this point, so the call must send nothing.
    UpdateWindow(h);
    EXPECT_TRUE(paintMessages(h).empty());
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_EQ(paintMessages(h), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}))
        << "sent before the loop runs";
    MSG msg;
    // The paint sent by UpdateWindow has used up the update region, so the loop has no second one
    // to deliver.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ShowWindow(h, SW_HIDE);
    clearReceived();
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_TRUE(paintMessages(h).empty()) << "a hidden window is not painted";
    EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0x1234)));
}

TEST_F(PaintTest, ChildrenArePaintedAfterTheirParentFromBackToFront) {
    HWND parent = shown();
    // The parent lacks WS_CLIPCHILDREN, so invalidating it reaches both children too. Back to
    // front is the order that lets a window in front draw over those behind it.
    HWND back = makeChild(parent, 1);
    HWND front = makeChild(parent, 2); // a new sibling goes in front
    pump();
    clearReceived();
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(paintedWindows(), (std::vector<HWND>{parent, back, front}));

    clearReceived();
    InvalidateRect(parent, nullptr, TRUE);
    // The same order is expected when the paints are sent at once as when the loop delivers them.
    UpdateWindow(parent);
    EXPECT_EQ(paintedWindows(), (std::vector<HWND>{parent, back, front}));
}

TEST_F(PaintTest, ClipChildrenKeepsAParentsInvalidationAndDrawingOffItsChildren) {
    // Each parent fills its client area green in WM_PAINT; the children draw nothing.
    answer(WM_PAINT, [this](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        // made_ holds the windows from shown, and those from makeChild are not in it; this is how
        // the handler, shared by all windows, tells a parent from a child.
        if (std::find(made_.begin(), made_.end(), h) != made_.end()) {
            RECT r;
            GetClientRect(h, &r);
            HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
            FillRect(hdc, &r, green);
            DeleteObject(green);
        }
        EndPaint(h, &ps);
        return LRESULT(0);
    });
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
        // Shown with its child, so the first paint is the one that counts; images start white.
        HWND parent = shown(WS_OVERLAPPEDWINDOW | (clip ? WS_CLIPCHILDREN : 0));
        HWND child = makeChild(parent, 1); // at (1, 2), 30 x 40
        ShowWindow(parent, SW_SHOW);
        pump();
        EXPECT_EQ(windowPixel(parent, POINT{100, 100}), RGB(0, 255, 0));
        // The child covers (1, 2) to (31, 42), so (5, 5) lies under it. With clipping the parent's
        // green stays off that spot and the image keeps its first white; without clipping the
        // green goes through.
        EXPECT_EQ(windowPixel(parent, POINT{5, 5}), clip ? RGB(255, 255, 255) : RGB(0, 255, 0));
        EXPECT_EQ(paintedWindows(), (std::vector<HWND>{parent, child})) << "both are new";
        clearReceived();
        InvalidateRect(parent, nullptr, FALSE);
        pump();
        std::vector<HWND> expected{parent};
        // Without the style the parent's invalidation extends to the child, which then gets a
        // paint of its own.
        if (!clip)
            expected.push_back(child);
        EXPECT_EQ(paintedWindows(), expected);
    }
}

TEST_F(PaintTest, ClipSiblingsKeepsAWindowOffTheSiblingsInFront) {
    HWND parent = shown();
    // This window covers (0, 0) to (100, 100) and the next one (50, 50) to (150, 150), so they
    // share the square from 50 to 100 in both directions.
    HWND back = CreateWindowExA(0, kClass, "back", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                100, 100, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    CreateWindowExA(0, kClass, "front", WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, parent, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
    pump();
    // White goes over the parent and, as it does not clip its children, over their places too.
    // Blue found later can then come just from the fill of back, and (70, 70) in the shared square
    // must stay white.
    fillClient(parent, RGB(255, 255, 255));
    fillClient(back, RGB(0, 0, 255));
    EXPECT_EQ(windowPixel(parent, POINT{20, 20}), RGB(0, 0, 255));
    EXPECT_EQ(windowPixel(parent, POINT{70, 70}), RGB(255, 255, 255)) << "the front sibling's part";
}

TEST_F(PaintTest, BeginPaintErasesWithTheClassBrushAndClipsToTheUpdateRegion) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &UserTest::recordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    wc.hbrBackground = red;
    wc.lpszClassName = "RedWindow";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND h = shown(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "RedWindow");
    EXPECT_EQ(windowPixel(h, POINT{0, 0}), RGB(200, 0, 0));
    EXPECT_EQ(windowPixel(h, POINT{299, 199}), RGB(200, 0, 0));

    HWND system = shown();
    EXPECT_EQ(windowPixel(system, POINT{150, 100}), GetSysColor(COLOR_WINDOW))
        << "COLOR_WINDOW + 1";

    // Black over the whole client area makes the next erase visible: what turns red again was
    // erased, what stays black was not.
    fillClient(h, RGB(0, 0, 0));
    InvalidateRect(h, &kPart, TRUE);
    pump();
    // Right and bottom are exclusive: with kPart ending at (50, 40), the pixel at (49, 39) is
    // erased and the one at x = 50 is not.
    EXPECT_EQ(windowPixel(h, POINT{kPart.left, kPart.top}), RGB(200, 0, 0));
    EXPECT_EQ(windowPixel(h, POINT{kPart.right - 1, kPart.bottom - 1}), RGB(200, 0, 0));
    EXPECT_EQ(windowPixel(h, POINT{kPart.right, kPart.top}), RGB(0, 0, 0))
        << "outside the update region";
    EXPECT_EQ(windowPixel(h, POINT{kPart.left - 1, kPart.top}), RGB(0, 0, 0));

    // The window has to go before its class can be unregistered, and this class is not the one
    // TearDown unregisters.
    DestroyWindow(h);
    UnregisterClassA("RedWindow", GetModuleHandleA(nullptr));
    DeleteObject(red);
}

TEST_F(PaintTest, ThePaintStructTellsTheAreaAndWhetherTheBackgroundIsStillToErase) {
    PAINTSTRUCT seen{};
    // seen is captured by reference, and a copy is taken before EndPaint. The loop below destroys
    // its windows itself, so no paint reaches this handler once the local is gone.
    answer(WM_PAINT, [&seen](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        seen = ps;
        EndPaint(h, &ps);
        return LRESULT(0);
    });
    struct Case {
        const char* cls;
        BOOL erase;
        BOOL stillToErase;
    };
    // fErase tells the handler what is left to do. The class with a brush has erased by then, so
    // it reads FALSE; kClass with an erase asked for still reads TRUE; with none asked for there
    // is nothing to do.
    const Case cases[] = {{kBrushClass, TRUE, FALSE}, {kClass, TRUE, TRUE}, {kClass, FALSE, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + (c.erase ? " erase" : " no erase"));
        HWND h = shown(WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.cls);
        RECT second{100, 20, 120, 30};
        // The area reported is the box around both rectangles: (10, 10, 50, 40) and (100, 20, 120,
        // 30) give (10, 10, 120, 40). The second call's FALSE does not cancel the first one's
        // erase.
        InvalidateRect(h, &kPart, c.erase);
        InvalidateRect(h, &second, FALSE);
        pump();
        EXPECT_EQ(seen.rcPaint.left, kPart.left);
        EXPECT_EQ(seen.rcPaint.top, kPart.top);
        EXPECT_EQ(seen.rcPaint.right, second.right);
        EXPECT_EQ(seen.rcPaint.bottom, kPart.bottom);
        EXPECT_EQ(seen.fErase, c.stillToErase);
        EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, GetUpdateRectAndGetUpdateRgnDescribeTheRegion) {
    HWND h = shown();
    RECT r{1, 1, 1, 1};
    // GetUpdateRgn copies into a region that must already exist, so an empty one is made first;
    // passing null gives ERROR, as the last line checks.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), NULLREGION);
    InvalidateRect(h, &kPart, FALSE);
    EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), SIMPLEREGION);
    // Cut to the client area this becomes (280, 150, 300, 200). Together with kPart the bounding
    // box is (10, 10, 300, 200).
    RECT more{280, 150, 400, 400}; // reaches past the client area
    InvalidateRect(h, &more, FALSE);
    ASSERT_TRUE(GetUpdateRect(h, &r, FALSE));
    EXPECT_EQ(r.left, kPart.left);
    EXPECT_EQ(r.top, kPart.top);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), COMPLEXREGION);
    // Both points lie in the bounding box, but (290, 160) is in the second rectangle while (200,
    // 100) is in neither, so the region keeps the two pieces apart.
    EXPECT_TRUE(PtInRegion(rgn, 290, 160));
    EXPECT_FALSE(PtInRegion(rgn, 200, 100));
    DeleteObject(rgn);
    EXPECT_EQ(GetUpdateRgn(h, nullptr, FALSE), ERROR);
}

TEST_F(PaintTest, WhatIsDrawnIsPresentedInImageCoordinates) {
    HWND parent = shown();
    HWND child = makeChild(parent, 1); // at (1, 2)
    pump();
    // Taken after the child's first paint has been handled, so the differences below come from
    // this test's own drawing.
    unsigned before = mirrorOf(parent).presents;

    answer(WM_PAINT, [](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return LRESULT(0);
    });
    InvalidateRect(child, nullptr, FALSE);
    pump();
    EXPECT_EQ(mirrorOf(parent).presents, before) << "a paint that drew nothing";

    HDC hdc = GetDC(child);
    RECT r{0, 0, 5, 5};
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
    // Releasing the DC presents what was drawn as one step. The damage is the rectangle moved by
    // the child's position: (0, 0, 5, 5) at (1, 2) becomes (1, 2, 6, 7).
    EXPECT_EQ(ReleaseDC(child, hdc), 1);
    auto m = mirrorOf(parent);
    EXPECT_EQ(m.presents, before + 1);
    EXPECT_EQ(m.lastDamage.left, 1);
    EXPECT_EQ(m.lastDamage.top, 2);
    EXPECT_EQ(m.lastDamage.right, 6);
    EXPECT_EQ(m.lastDamage.bottom, 7);
    EXPECT_EQ(windowPixel(parent, POINT{1, 2}), RGB(1, 2, 3));
}

TEST_F(PaintTest, DeviceContextsOfWindowsAndOfTheScreen) {
    HWND h = shown();
    HWND child = makeChild(h, 1);
    HDC hdc = GetDC(child);
    ASSERT_TRUE(hdc);
    EXPECT_EQ(WindowFromDC(hdc), child);
    EXPECT_EQ(ReleaseDC(child, hdc), 1);
    EXPECT_EQ(ReleaseDC(child, hdc), 0) << "released once";
    EXPECT_EQ(WindowFromDC(hdc), nullptr);

    HDC window = GetWindowDC(h);
    EXPECT_EQ(WindowFromDC(window), h);
    EXPECT_EQ(ReleaseDC(h, window), 1);

    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(WindowFromDC(screen), nullptr);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32A(screen, "measure", 7, &extent));
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(ReleaseDC(h, reinterpret_cast<HDC>(0x1234)), 0);

    // Another thread asks the owner to paint; it does not draw into the image itself.
    auto other = std::async(std::launch::async, [h] {
        PAINTSTRUCT ps;
        HDC dc = GetDC(h);
        // The last error belongs to the thread, so it is read in here, and before BeginPaint can
        // change it.
        DWORD error = GetLastError();
        HDC painted = BeginPaint(h, &ps);
        return std::make_tuple(dc, error, painted);
    });
    auto [dc, error, painted] = other.get();
    EXPECT_EQ(dc, nullptr);
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(painted, nullptr);
}

TEST_F(PaintTest, ADCLeftOutAtDestructionGoesWithItsWindow) {
    HWND h = shown();
    HDC hdc = GetDC(h);
    ASSERT_TRUE(hdc);
    DestroyWindow(h);
    // The DC went with the window, so there is nothing left to release and the answer is 0.
    EXPECT_EQ(ReleaseDC(h, hdc), 0);
    // The fixture's live counts show the DC is gone.
}

TEST_F(PaintTest, SizeChangesResizeTheImageAndInvalidateWhatIsNew) {
    HWND h = shown();
    int width = 0, height = 0;
    ASSERT_TRUE(afx::platform::windowImageSize(h, width, height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);

    // Position and width both change, the height stays 200. One WM_MOVE and one WM_SIZE are
    // expected, and the area that becomes new is the strip from x = 300 to 400.
    SetWindowPos(h, nullptr, 40, 50, 400, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(afx::platform::windowImageSize(h, width, height));
    EXPECT_EQ(width, 400);
    auto moves = received(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LOWORD(moves[0].lParam), 40);
    EXPECT_EQ(HIWORD(moves[0].lParam), 50);
    auto sizes = received(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 400);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 200);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
    EXPECT_EQ(update.left, 300) << "only the new strip";
    EXPECT_EQ(update.right, 400);
    // Paints the new strip, so that an update region found after the next move could come from the
    // move alone.
    pump();

    clearReceived();
    // The size is the one the window already has, so this is a pure move and no WM_SIZE may come.
    MoveWindow(h, 60, 70, 400, 200, TRUE);
    EXPECT_EQ(received(WM_MOVE).size(), 1u);
    EXPECT_TRUE(received(WM_SIZE).empty());
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "a top-level window's image moves whole";

    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &UserTest::recordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RedrawWindow";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND redraw = shown(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "RedrawWindow");
    // The width grows from 300 to 310. Without CS_HREDRAW the update would start at 300, as it did
    // above; with it the region starts at 0.
    SetWindowPos(redraw, nullptr, 0, 0, 310, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(GetUpdateRect(redraw, &update, FALSE));
    EXPECT_EQ(update.left, 0) << "CS_HREDRAW redraws all";
    DestroyWindow(redraw);
    UnregisterClassA("RedrawWindow", GetModuleHandleA(nullptr));
}

TEST_F(PaintTest, MovingAChildRepaintsWhereItWasAndWhereItIs) {
    HWND parent = shown(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = makeChild(parent, 1); // (1, 2) 30 x 40
    pump();
    clearReceived();
    SetWindowPos(child, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT update;
    // The rectangle is the child's old place, (1, 2) plus 30 x 40. The new place at (100, 100) is
    // missing from it because the parent clips its children; the child carries that part in its
    // own update region.
    ASSERT_TRUE(GetUpdateRect(parent, &update, FALSE));
    EXPECT_EQ(update.left, 1);
    EXPECT_EQ(update.top, 2);
    EXPECT_EQ(update.right, 31);
    EXPECT_EQ(update.bottom, 42);
    EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
    pump();
    EXPECT_EQ(paintedWindows(), (std::vector<HWND>{parent, child}));
}

TEST_F(PaintTest, AWindowInTheSlotOfADestroyedOneInheritsNothingOfIt) {
    // The window's image, the backend's record of it and its place in the Z order are kept at
    // the window's slot of the handle table, which the next window made takes over.
    HWND old = shown();
    // Leaves red pixels and a count of presents behind, so that anything the next window inherited
    // would be seen.
    fillClient(old, RGB(200, 0, 0));
    ASSERT_EQ(windowPixel(old, POINT{5, 5}), RGB(200, 0, 0));
    ASSERT_GT(mirrorOf(old).presents, 0u);
    ASSERT_TRUE(DestroyWindow(old));
    // Made without WS_VISIBLE and with another size, so that nothing is painted before the checks
    // and an image taken over from old would show in its width and height.
    HWND fresh = CreateWindowExA(0, kBrushClass, "fresh", WS_OVERLAPPEDWINDOW, 0, 0, 50, 40,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    made_.push_back(fresh);
    // The slot is used again but the handle differs, which is what lets the old handle be refused
    // further down.
    ASSERT_NE(fresh, old);

    EXPECT_EQ(windowPixel(fresh, POINT{5, 5}), RGB(255, 255, 255)) << "white until drawn";
    int width = 0, height = 0;
    ASSERT_TRUE(afx::platform::windowImageSize(fresh, width, height));
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 40);
    auto m = mirrorOf(fresh);
    EXPECT_EQ(m.window.hwnd, fresh);
    EXPECT_FALSE(m.window.visible);
    EXPECT_EQ(m.presents, 0u);
    EXPECT_EQ(m.invalidations, 0u);

    EXPECT_EQ(windowPixel(old, POINT{5, 5}), CLR_INVALID);
    EXPECT_FALSE(afx::platform::windowImageSize(old, width, height));
    HeadlessBackend::Mirror gone{};
    // Asks the backend directly instead of through mirrorOf, because it is the return value that
    // tells whether a record exists.
    if (auto* headless = dynamic_cast<HeadlessBackend*>(&afx::platform::backend())) {
        EXPECT_FALSE(headless->mirror(old, gone));
    }
    EXPECT_EQ(GetWindow(old, GW_HWNDNEXT), nullptr);
    int seen = 0;
    // Walks the Z order from the front. Counting fresh catches a window that is linked twice or
    // not at all, and old must not turn up anywhere on the way.
    for (HWND h = GetWindow(fresh, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) {
        seen += h == fresh ? 1 : 0;
        EXPECT_NE(h, old);
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(GetWindow(fresh, GW_HWNDFIRST), fresh) << "made in front";
}

} // namespace
} // namespace afx::test
