// One contract for every backend: what the user layer mirrors to a backend arrives there, and
// what a backend reports through the input API reaches the windows as Win32 would send it.
#include "platform/Win32.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/gdi/WindowImage.h"
#ifdef AFX_CONTRACT_GTK
#include "platform/backend/gtk/GtkBackend.h"
#endif
#include "tests/support/PlatformTest.h"

#include <functional>
#include <memory>
#include <vector>

namespace afx::test {
namespace {

using afx::platform::Backend;
namespace input = afx::platform::input;

// How a test reads what a backend was told; each backend brings its own.
struct BackendProbe {
    // Tests read a backend's state through this interface alone, so one test body serves for each
    // backend. Probes are owned through a pointer to this base, which is why the destructor is
    // virtual.
    virtual ~BackendProbe() = default;
    virtual bool knows(HWND hwnd) = 0;
    virtual bool visible(HWND hwnd) = 0;
    virtual bool minimized(HWND hwnd) = 0;
    virtual HMENU menu(HWND hwnd) = 0;
    virtual HWND active() = 0;
    // A display shows a popup menu nobody scripted and waits for the person.
    virtual bool showsMenus() { return false; }
    // How many times the window's image was handed over to be presented, and the last damage;
    // false when the backend cannot tell.
    virtual bool presents(HWND /*top*/, unsigned& /*count*/, RECT& /*lastDamage*/) { return false; }
};

struct HeadlessProbe : BackendProbe {
    explicit HeadlessProbe(afx::platform::HeadlessBackend* b) : b_(b) {}
    // The answer of mirror() is dropped here, so a window the backend does not know cannot be told
    // from a known one by this result. Ask knows() when that matters.
    afx::platform::HeadlessBackend::Mirror get(HWND hwnd) {
        afx::platform::HeadlessBackend::Mirror m{};
        b_->mirror(hwnd, m);
        return m;
    }
    bool knows(HWND hwnd) override {
        afx::platform::HeadlessBackend::Mirror m{};
        return b_->mirror(hwnd, m);
    }
    bool visible(HWND hwnd) override { return get(hwnd).window.visible; }
    bool minimized(HWND hwnd) override { return get(hwnd).minimized; }
    HMENU menu(HWND hwnd) override { return get(hwnd).menu; }
    HWND active() override { return b_->activeWindow(); }
    bool presents(HWND top, unsigned& count, RECT& lastDamage) override {
        auto m = get(top);
        count = m.presents;
        lastDamage = m.lastDamage;
        return true;
    }
    // Borrowed: the backend itself is owned through the pointer that SetUp passes to setBackend.
    // The probe must not be used once that backend has been replaced, so TearDown drops the probe
    // first.
    afx::platform::HeadlessBackend* b_;
};

#ifdef AFX_CONTRACT_GTK
// What the display thread shows; the activation is the one it was last told of, since a
// display without a window manager hands out no focus of its own.
struct GtkProbe : BackendProbe {
    // Asks the display side anew at each call and keeps no pointer to the backend. As in the
    // headless probe, an unknown window is reported only by knows() and presents().
    afx::platform::gtk::ShownWindow get(HWND hwnd) {
        afx::platform::gtk::ShownWindow shown;
        afx::platform::gtk::describeWindow(hwnd, shown);
        return shown;
    }
    bool knows(HWND hwnd) override {
        afx::platform::gtk::ShownWindow shown;
        return afx::platform::gtk::describeWindow(hwnd, shown);
    }
    bool visible(HWND hwnd) override { return get(hwnd).visible; }
    bool minimized(HWND hwnd) override { return get(hwnd).minimized; }
    HMENU menu(HWND hwnd) override { return get(hwnd).menu; }
    HWND active() override { return afx::platform::gtk::shownActiveWindow(); }
    bool showsMenus() override { return true; }
    bool presents(HWND top, unsigned& count, RECT& lastDamage) override {
        afx::platform::gtk::ShownWindow shown;
        if (!afx::platform::gtk::describeWindow(top, shown))
            return false;
        count = shown.presents;
        lastDamage = shown.lastDamage;
        return true;
    }
};
#endif

struct BackendUnderTest {
    const char* name;
    // Fills in the matching probe and returns the backend. A null backend means that it could not
    // start, and SetUp then fails the test.
    std::function<std::unique_ptr<Backend>(std::unique_ptr<BackendProbe>&)> make;
};

const BackendUnderTest kBackends[] = {
#ifdef AFX_CONTRACT_GTK
    {"gtk",
     [](std::unique_ptr<BackendProbe>& probe) -> std::unique_ptr<Backend> {
         std::string problem;
         auto b = afx::platform::openGtkBackend(problem);
         probe = std::make_unique<GtkProbe>();
         return b;
     }},
#else
    {"headless",
     [](std::unique_ptr<BackendProbe>& probe) -> std::unique_ptr<Backend> {
         auto b = std::make_unique<afx::platform::HeadlessBackend>();
         // The probe takes the raw pointer while b still owns the backend. Moving the unique_ptr
         // out to the caller does not move the object, so the pointer stays valid.
         probe = std::make_unique<HeadlessProbe>(b.get());
         return b;
     }},
#endif
};

// GoogleTest finds this function by argument-dependent lookup and prints the backend's name in
// place of the raw bytes of the struct.
void PrintTo(const BackendUnderTest& backend, std::ostream* out) {
    *out << backend.name;
}

// A window procedure is a plain function with no access to the fixture, so the running test lends
// it its message list here. It is null between tests, and the procedure then records nothing.
std::vector<UINT>* journal;

LRESULT CALLBACK journalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (journal)
        journal->push_back(message);
    // A close leaves two entries, the message number and then this mark. The mark is above 0xFFFF,
    // beyond the range of ordinary message numbers. Both are added before DefWindowProcA, which
    // destroys the window on WM_CLOSE.
    if (message == WM_CLOSE)
        journal->push_back(0xC105E); // marks that the close reached the window
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class BackendContract : public PlatformTest,
                        public ::testing::WithParamInterface<BackendUnderTest> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
#ifdef AFX_CONTRACT_GTK
        if (!std::getenv("AFXKIT_TEST_DISPLAY"))
            GTEST_SKIP() << "needs the display that scripts/test-gtk.sh starts";
#endif
        auto made = GetParam().make(probe_);
        ASSERT_TRUE(made) << "the backend could not start";
        // The backend has to be in place before a window exists, because the tests expect each
        // window to be mirrored from its creation on. Ownership passes to the platform here.
        ASSERT_TRUE(afx::platform::setBackend(std::move(made)));
        journal = &messages_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = &journalProc;
        wc.lpszClassName = "ContractWindow";
        ASSERT_TRUE(RegisterClassA(&wc));
    }
    // GoogleTest also runs this after a skipped or failed SetUp, so each step has to cope with a
    // class that was not registered, an empty probe and a journal that is still null.
    void TearDown() override {
        // Pending messages are delivered while the journal still points to a live list. After that
        // the pointer is cleared, because messages_ goes away with the fixture.
        pump();
        UnregisterClassA("ContractWindow", nullptr);
        journal = nullptr;
        probe_.reset();
        afx::platform::setBackend(nullptr);
        PlatformTest::TearDown();
    }
    void pump() {
        MSG msg;
        // The limit of 1000 ends the loop even if each dispatched message causes another one;
        // without it such a queue would hang the test.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    HWND make(const char* title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
        return CreateWindowExA(0, "ContractWindow", title, style, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    }
    std::unique_ptr<BackendProbe> probe_;
    std::vector<UINT> messages_;
};

TEST_P(BackendContract, MirrorsCreationVisibilityMinimizingActivationMenusAndDestruction) {
    HWND a = make("a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(probe_->knows(a));
    EXPECT_TRUE(probe_->visible(a));
    EXPECT_EQ(probe_->active(), a);
    HWND b = make("b");
    EXPECT_EQ(probe_->active(), b);

    // The state is read right after each call, with no pump between, so the mirror has to be up to
    // date when the call returns. Minimizing b passes the activation to a, the other visible
    // window.
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(probe_->minimized(b));
    EXPECT_EQ(probe_->active(), a);
    ShowWindow(b, SW_RESTORE);
    EXPECT_FALSE(probe_->minimized(b));
    ShowWindow(b, SW_HIDE);
    EXPECT_FALSE(probe_->visible(b));

    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "Item");
    SetMenu(a, menu);
    EXPECT_EQ(probe_->menu(a), menu);

    // The menu set on a is destroyed together with the window, as Win32 does for an attached menu
    // bar, so it needs no DestroyMenu.
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_FALSE(probe_->knows(a));
    EXPECT_FALSE(probe_->knows(b));
}

TEST_P(BackendContract, ReportedInputReachesTheWindowsThroughTheirQueues) {
    HWND a = make("a");
    HWND b = make("b");
    pump();
    messages_.clear();

    // The input call only queues the request and answers whether it was accepted. The state
    // changes when pump() dispatches it, which is how a report from another thread reaches the
    // owner of the window.
    ASSERT_TRUE(input::minimize(b));
    EXPECT_FALSE(IsIconic(b)) << "nothing happens before the owner's loop runs";
    pump();
    EXPECT_TRUE(IsIconic(b));
    EXPECT_TRUE(probe_->minimized(b));
    ASSERT_TRUE(input::restore(b));
    pump();
    EXPECT_FALSE(IsIconic(b));

    messages_.clear();
    ASSERT_TRUE(input::activate(a));
    pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_NE(std::find(messages_.begin(), messages_.end(), UINT(WM_ACTIVATE)), messages_.end());
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(probe_->active(), a);

    messages_.clear();
    ASSERT_TRUE(input::requestClose(a));
    pump();
    EXPECT_FALSE(IsWindow(a));
    std::vector<UINT> expected = {WM_SYSCOMMAND, WM_CLOSE, 0xC105E};
    // Needed before the first three entries are copied, since begin() + 3 must not pass the end.
    // The messages of the destruction may follow, so only the start is compared.
    ASSERT_GE(messages_.size(), 3u);
    EXPECT_EQ(std::vector<UINT>(messages_.begin(), messages_.begin() + 3), expected);

    messages_.clear();
    // Window a is gone by now, so b is the only one left to hear of the change and exactly one
    // message is expected.
    ASSERT_TRUE(input::paletteChanged(nullptr));
    pump();
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), UINT(WM_PALETTECHANGED)), 1);

    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 44, "Pick me");
    // The choice is set up beforehand because TrackPopupMenu does not return until the menu is
    // closed. With TPM_RETURNCMD the chosen ID, 44, is the return value.
    input::choosePopupItem(44);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, b, nullptr), 44);
    // With no choice waiting, a backend that really shows menus would wait here for a person and
    // hang the test, so the second call is made only on the others.
    if (!probe_->showsMenus()) {
        EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, b, nullptr), 0)
            << "one choice, once";
    }
    input::choosePopupItem(0);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, b, nullptr), 0) << "dismissed";
    DestroyMenu(popup);
    DestroyWindow(b);
    // A report for a window that no longer exists is turned down at once instead of being queued.
    EXPECT_FALSE(input::requestClose(b));
}

TEST_P(BackendContract, TheRenderingShowsEveryWindowWithItsStateAndMenu) {
    HWND back = make("Back", WS_OVERLAPPEDWINDOW);
    HWND front = make("Front");
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 7, "&Open");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 8, "&Save");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    SetMenu(front, bar);
    EnableWindow(back, FALSE);
    InvalidateRect(back, nullptr, TRUE); // a hidden window gathers no update region
    std::string text = afx::platform::renderDesktop(true);
    SCOPED_TRACE(text);
    // The state words are matched as one run, so their order counts too. The text searched for the
    // back window ends in a line break, which proves that no "invalid" follows "disabled".
    auto frontAt = text.find("title \"Front\" visible active foreground invalid");
    auto backAt = text.find("title \"Back\" hidden disabled\n");
    // Both positions must be found before they are compared. npos is the largest value, so a
    // missing back window would otherwise pass the front-to-back check.
    ASSERT_NE(frontAt, std::string::npos);
    ASSERT_NE(backAt, std::string::npos);
    EXPECT_LT(frontAt, backAt) << "front to back";
    EXPECT_NE(text.find("menu: | &File |"), std::string::npos);
    EXPECT_NE(text.find("&Save [8] (grayed)"), std::string::npos);
    EXPECT_EQ(afx::platform::renderDesktop(false).find("&Save"), std::string::npos);
    ShowWindow(front, SW_MINIMIZE);
    EXPECT_NE(afx::platform::renderDesktop().find("\"Front\" visible minimized"),
              std::string::npos);
    DestroyWindow(front);
    DestroyWindow(back);
}

TEST_P(BackendContract, WhatAWindowDrawsIsPresentedWithItsDamage) {
    HWND top = make("Painter");
    HWND child = CreateWindowExA(0, "ContractWindow", "child", WS_CHILD | WS_VISIBLE, 20, 10, 40,
                                 30, top, nullptr, nullptr, nullptr);
    // Creation may cause drawing of its own. Emptying the queue first keeps that out of the count
    // taken below.
    pump();
    unsigned before = 0, after = 0;
    RECT damage{};
    bool counted = probe_->presents(top, before, damage);

    // The device context has its origin at the child, which lies at (20, 10) in its parent. The
    // spot from (5, 5) to (15, 10) therefore lands at (25, 15) to (35, 20) in the image of the
    // top-level window.
    HDC hdc = GetDC(child);
    RECT spot{5, 5, 15, 10};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(hdc, &spot, brush);
    DeleteObject(brush);
    EXPECT_EQ(ReleaseDC(child, hdc), 1);
    afx::platform::ImageCopy copy;
    // Right and bottom are exclusive, so this rectangle covers the single pixel (25, 15). In the
    // image red is the high byte: 10, 20 and 30 give 0x0A141E, the reverse of the byte order in a
    // COLORREF.
    ASSERT_TRUE(afx::platform::copyWindowImage(top, RECT{25, 15, 26, 16}, copy));
    ASSERT_EQ(copy.pixels.size(), 1u);
    EXPECT_EQ(copy.pixels[0], 0x0A141Eu) << "the child's point (5, 5) in its top level's image";
    if (counted) {
        ASSERT_TRUE(probe_->presents(top, after, damage));
        // One GetDC and ReleaseDC pair hands the image over once. The damage is the filled spot
        // alone and not the whole child, which would reach from (20, 10) to (60, 40).
        EXPECT_EQ(after, before + 1);
        EXPECT_EQ(damage.left, 25);
        EXPECT_EQ(damage.top, 15);
        EXPECT_EQ(damage.right, 35);
        EXPECT_EQ(damage.bottom, 20);
    }
    DestroyWindow(top);
}

// The name becomes the last part of each test's name, so a backend's name has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace afx::test
