// Mouse and keyboard input through the input API and the functions programs synthesize input
// with, delivered by the message loop.
#include "tests/platform/user/UserFixture.h"

#include <thread>

namespace afx::test {
namespace {

namespace input = afx::platform::input;
using input::Button;
using namespace std::chrono_literals;

// A fixture with a known window layout and a mouse log. Tests make input through the input API or
// the system's own functions, call pump() to have the message loop deliver it to recordingProc,
// then compare the recorded messages. Input is delivered only at pump(), so several actions made
// before it show how they queue up. clearReceived() drops the messages of setup steps, so call it
// before the input a test wants to check.
class InputTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // This class differs from that of top_ in two ways tests rely on: CS_DBLCLKS lets its
        // windows get double-click messages, and its cross cursor can be told from the arrow.
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &UserTest::recordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
        wc.lpszClassName = "ClickWindow";
        ASSERT_TRUE(RegisterClassA(&wc));
        // A top-level window at (10, 20), 300 x 200, with a child at (1, 2), 30 x 40.
        top_ = makeWindow("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        child_ = makeChild(top_, 1);
        // Delivers what creating the windows left in the queue, so that a test starts with an
        // empty record.
        pump();
        clearReceived();
    }
    void TearDown() override {
        // Zero puts back the default double-click time, which one test lowers to 1 ms. This
        // setting and the capture would otherwise outlast the test.
        SetDoubleClickTime(0);
        ReleaseCapture();
        // The search starts again from the first top-level window after each destruction, because
        // a destroyed handle cannot serve as the place to go on from.
        for (HWND h = FindWindowExA(nullptr, nullptr, "ClickWindow", nullptr); h;
             h = FindWindowExA(nullptr, nullptr, "ClickWindow", nullptr))
            DestroyWindow(h);
        pump();
        // A class cannot be unregistered while a window of it exists, so this comes after the
        // loop. If it stayed registered, RegisterClassA would fail in the next SetUp.
        UnregisterClassA("ClickWindow", GetModuleHandleA(nullptr));
        UserTest::TearDown();
    }

    // Makes a top-level window covering x 400 to 599 and y 20 to 119, clear of top_, which ends at
    // x 309. Its client area starts at the window's own corner, so screen (450, 50) is client (50,
    // 30). Its creation messages are already cleared on return.
    HWND clickWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
        HWND h = CreateWindowExA(0, "ClickWindow", "click", style, 400, 20, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        pump();
        clearReceived();
        return h;
    }

    // The mouse messages received, with their window and client point.
    struct MouseMessage {
        HWND hwnd;
        UINT message;
        int x, y;
        WPARAM flags;
        // Lets EXPECT_EQ compare whole vectors, so an extra, missing or misplaced message fails as
        // surely as a wrong point.
        bool operator==(const MouseMessage&) const = default;
    };
    // Non-client messages and WM_NCHITTEST lie outside this range and are left out. The coordinate
    // macros keep the sign, which matters under capture, when the point can be left of or above
    // the window.
    std::vector<MouseMessage> mouseMessages() const {
        std::vector<MouseMessage> out;
        for (const auto& r : received())
            if (r.message >= WM_MOUSEFIRST && r.message <= WM_MOUSELAST)
                out.push_back(MouseMessage{r.hwnd, r.message, GET_X_LPARAM(r.lParam),
                                           GET_Y_LPARAM(r.lParam), r.wParam});
        return out;
    }
    // Keeps the order and any repeats, so a comparison also proves that a listed message came no
    // more often than expected. Listing an unwanted message proves its absence.
    std::vector<UINT> numbersOf(HWND hwnd, std::initializer_list<UINT> only) const {
        std::vector<UINT> out;
        for (UINT m : messageNumbers(hwnd))
            if (std::find(only.begin(), only.end(), m) != only.end())
                out.push_back(m);
        return out;
    }

    HWND top_ = nullptr;
    // Its client origin is (11, 22) on the screen, from 10 + 1 and 20 + 2. The sums in the tests
    // start from there.
    HWND child_ = nullptr;
};

TEST_F(InputTest, ClicksGoToTheDeepestVisibleEnabledWindowUnderThePointer) {
    // Screen (16, 28) is (5, 6) in the child. The next click, at (110, 120), misses the child and
    // is (100, 100) in top_.
    input::click(POINT{10 + 1 + 5, 20 + 2 + 6});
    input::click(POINT{10 + 100, 20 + 100});
    pump();
    using M = MouseMessage;
    // The flags tell which buttons are down after the event, so a release of the sole button
    // carries 0.
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{child_, WM_LBUTTONDOWN, 5, 6, MK_LBUTTON},
                                               {child_, WM_LBUTTONUP, 5, 6, 0},
                                               {top_, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON},
                                               {top_, WM_LBUTTONUP, 100, 100, 0}}));

    // A disabled child lets the click through to its parent, a hidden one is not there.
    for (auto change : {+[](HWND c) { EnableWindow(c, FALSE); },
                        +[](HWND c) {
                            // Undoes the first change, so that this round tests a window that is
                            // hidden but enabled.
                            EnableWindow(c, TRUE);
                            ShowWindow(c, SW_HIDE);
                        }}) {
        // The unary plus turns both lambdas into plain function pointers, since a braced list
        // needs one element type.
        change(child_);
        clearReceived();
        input::click(POINT{10 + 1 + 5, 20 + 2 + 6}, Button::Right);
        pump();
        // The point is the same as in the first click, now measured from top_: (16 - 10, 28 - 20)
        // is (6, 8).
        EXPECT_EQ(mouseMessages(), (std::vector<M>{{top_, WM_RBUTTONDOWN, 6, 8, MK_RBUTTON},
                                                   {top_, WM_RBUTTONUP, 6, 8, 0}}));
    }

    clearReceived();
    input::click(POINT{5000, 5000});
    pump();
    EXPECT_TRUE(mouseMessages().empty()) << "over no window";
}

TEST_F(InputTest, ClientPointsAreHitTestedWithinTheirWindow) {
    HWND other = clickWindow();                                      // elsewhere on the screen
    // With the same rectangle and on top, this window would win a hit test by screen point. That
    // makes the next click a real test of staying inside the window it names.
    SetWindowPos(other, HWND_TOP, 10, 20, 300, 200, SWP_NOACTIVATE); // now over top_
    pump();
    clearReceived();
    // The point is in the client area of top_, and the search goes down from there: (5, 6) less
    // the child's offset (1, 2) is (4, 4) in the child.
    input::click(top_, POINT{5, 6}, Button::Middle);
    pump();
    using M = MouseMessage;
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{child_, WM_MBUTTONDOWN, 4, 4, MK_MBUTTON},
                                               {child_, WM_MBUTTONUP, 4, 4, 0}}));
    EXPECT_FALSE(input::click(reinterpret_cast<HWND>(0x1234), POINT{1, 1}));
}

TEST_F(InputTest, MovesInARowArriveAsOneAtTheLatestPosition) {
    // Eleven moves are queued before anything is retrieved, and one message with the last x, 60,
    // is expected.
    for (int x = 50; x <= 60; ++x)
        input::mouseMove(POINT{10 + x, 20 + 5});
    // A button event ends the run of moves: those before and after it are not merged across it.
    // The click takes the pointer to x 70 without a WM_MOUSEMOVE of its own.
    input::click(POINT{10 + 70, 20 + 5});
    input::mouseMove(POINT{10 + 80, 20 + 5});
    input::mouseMove(POINT{10 + 90, 20 + 5});
    pump();
    using M = MouseMessage;
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{top_, WM_MOUSEMOVE, 60, 5, 0},
                                               {top_, WM_LBUTTONDOWN, 70, 5, MK_LBUTTON},
                                               {top_, WM_LBUTTONUP, 70, 5, 0},
                                               {top_, WM_MOUSEMOVE, 90, 5, 0}}));
}

TEST_F(InputTest, TheOwningThreadHitTestsSetsTheCursorAndActivatesBeforeTheClick) {
    HWND h = clickWindow();
    // Makes another window active first, as a press in a window that is already active would bring
    // no WM_ACTIVATE.
    SetActiveWindow(top_);
    clearReceived();
    // Starts from a cursor other than the class's, so that finding the cross later proves the
    // press set it.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    input::mouseDown(POINT{410, 30});
    pump();
    // The order matters: the hit test finds the area, the cursor follows from it, and the window
    // is asked and activated before it sees the button.
    EXPECT_EQ(
        numbersOf(h, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}),
        (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_ACTIVATE,
                           WM_LBUTTONDOWN}));
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS)) << "the class cursor";
    auto activations = received(WM_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    // The low word holds the kind of activation; the high word holds the minimized state and is
    // left out.
    EXPECT_EQ(LOWORD(activations.back().wParam), WA_CLICKACTIVE);
    // Releases the button while the point is still client area, before the answer to WM_NCHITTEST
    // changes.
    input::mouseUp(POINT{410, 30});
    pump();

    // The window decides what is client area.
    answer(WM_NCHITTEST, [](HWND, WPARAM, LPARAM) { return LRESULT(HTCAPTION); });
    clearReceived();
    input::click(POINT{420, 40}); // away from the first press: no double click
    pump();
    // WM_LBUTTONDOWN is in the filter so that a client click sent as well would show up and fail
    // the test.
    EXPECT_EQ(numbersOf(h, {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}));
    auto nc = received(WM_NCLBUTTONDOWN);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wParam, WPARAM(HTCAPTION));
    // In client coordinates x would be 20, from 420 - 400, so the value tells the two systems
    // apart.
    EXPECT_EQ(GET_X_LPARAM(nc[0].lParam), 420) << "screen coordinates";
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndTheRectangle) {
    HWND dbl = clickWindow();
    auto buttons = [&](HWND h) {
        return numbersOf(h, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    };
    const std::vector<UINT> twoDowns{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    // The double click replaces the second press; both releases arrive as usual.
    const std::vector<UINT> aDouble{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};

    input::doubleClick(POINT{450, 50});
    pump();
    EXPECT_EQ(buttons(dbl), aDouble);

    clearReceived();
    // The pair before this ended in a double click at the same point, so its presses are used up
    // and this first press is again a plain one.
    input::doubleClick(POINT{450, 50});
    input::click(POINT{450, 50});
    pump();
    auto triple = aDouble;
    triple.insert(triple.end(), {WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_EQ(buttons(dbl), triple) << "a third press starts over";

    clearReceived();
    input::doubleClick(POINT{100, 100}); // top_ has no CS_DBLCLKS
    pump();
    EXPECT_EQ(buttons(top_), twoDowns);

    clearReceived();
    input::click(POINT{450, 50});
    // The rectangle is centred on the first press and reaches half its width to each side, so a
    // full width away is well outside.
    input::click(POINT{450 + GetSystemMetrics(SM_CXDOUBLECLK), 50});
    pump();
    EXPECT_EQ(buttons(dbl), twoDowns) << "outside the double-click rectangle";

    clearReceived();
    // With a limit of 1 ms, the short sleep below is enough to be too late. TearDown puts the
    // default back.
    ASSERT_TRUE(SetDoubleClickTime(1));
    EXPECT_EQ(GetDoubleClickTime(), 1u);
    // This press is no double click either: the last one was a full rectangle width away.
    input::click(POINT{450, 50});
    std::this_thread::sleep_for(30ms);
    input::click(POINT{450, 50});
    pump();
    EXPECT_EQ(buttons(dbl), twoDowns) << "slower than the double-click time";
}

TEST_F(InputTest, TheCaptureTakesAllMouseInputUntilReleased) {
    HWND other = clickWindow();
    // SetCapture answers the window that held the capture before, so null here means there was
    // none.
    EXPECT_EQ(SetCapture(child_), nullptr);
    EXPECT_EQ(GetCapture(), child_);
    input::mouseMove(POINT{450, 50});
    pump();
    using M = MouseMessage;
    // (450, 50) is (450 - 11, 50 - 22) from the child's client origin.
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{child_, WM_MOUSEMOVE, 439, 28, 0}}));
    // Under capture the window beneath the pointer is asked for neither a hit test nor a cursor.
    EXPECT_TRUE(numbersOf(other, {WM_NCHITTEST, WM_SETCURSOR}).empty());

    clearReceived();
    EXPECT_EQ(SetCapture(top_), child_);
    // Read without a pump(), because WM_CAPTURECHANGED is sent directly to the window losing the
    // capture. Its lParam names the new holder.
    auto changed = received(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, child_);
    EXPECT_EQ(changed[0].lParam, LPARAM(top_));

    clearReceived();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(received(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(received(WM_CAPTURECHANGED)[0].hwnd, top_);
    // The pointer is already at this point, yet the move is delivered, now by hit test to the
    // window beneath.
    input::mouseMove(POINT{450, 50});
    pump();
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{other, WM_MOUSEMOVE, 50, 30, 0}}));

    // Null would also be the answer for no earlier holder; here the handle is not a window.
    EXPECT_EQ(SetCapture(reinterpret_cast<HWND>(0x1234)), nullptr);
    SetCapture(child_);
    DestroyWindow(child_);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with its window";
}

TEST_F(InputTest, ModifiersArriveAsKeysAndAsFlags) {
    // Filled inside the handler, because the synthesized Shift is up again by the time pump()
    // returns. If the handler never ran, the value would stay 0 and fail the check for a negative
    // one.
    SHORT shiftInHandler = 0;
    answer(WM_LBUTTONDOWN, [&](HWND, WPARAM, LPARAM) {
        shiftInHandler = GetKeyState(VK_SHIFT);
        return LRESULT(0);
    });
    input::mouseDown(POINT{100, 100}, Button::Left, input::Shift | input::Control);
    pump();
    auto downs = received(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, WPARAM(MK_LBUTTON | MK_SHIFT | MK_CONTROL));
    // The high bit of the state means the key is down, which makes the SHORT negative.
    EXPECT_LT(shiftInHandler, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "released after the click";
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0) << "the button is still down";
    input::mouseUp(POINT{100, 100});
    // No pump() is needed: the async state changes when the input is made, not when its message is
    // retrieved.
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(InputTest, TheWheelTurnsTheFocusWindowWithScreenCoordinates) {
    SetFocus(child_);
    // The point lies over top_ and outside the child, so the child can get this message through
    // the focus alone.
    input::wheel(POINT{200, 150}, -2 * WHEEL_DELTA);
    pump();
    auto wheels = received(WM_MOUSEWHEEL);
    // Guards the reads of the first entry; the exact count is checked before the second is read.
    ASSERT_GE(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].hwnd, child_);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -240);
    // In the child's client coordinates x would be 189, from 200 - 11.
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 200);
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 150);
    ASSERT_EQ(wheels.size(), 2u) << "unhandled, it goes on to the parent";
    EXPECT_EQ(wheels[1].hwnd, top_);
}

TEST_F(InputTest, SynthesizedMouseInputTakesTheSamePath) {
    INPUT in[3]{};
    in[0].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // 100/1919 and 100/1079 of the way across the default screen.
    in[0].mi.dx = LONG((100 * 65535 + 1918) / 1919);
    // The division rounds up so that truncating on the way back still gives 100: 6074 * 1079 /
    // 65535 is just over 100, while 6073 would fall just short.
    in[0].mi.dy = LONG((100 * 65535 + 1078) / 1079);
    in[1].type = INPUT_MOUSE;
    // Without a move flag the button acts at the pointer's current place, which the first entry
    // has set.
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].type = INPUT_MOUSE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    EXPECT_EQ(SendInput(3, in, int(sizeof(INPUT))), 3u);
    // A wrong structure size is refused and inserts nothing; otherwise a second click would show
    // in the final list.
    EXPECT_EQ(SendInput(3, in, 5), 0u);
    POINT p{};
    // The pointer's position changes as the input is made, before any message is delivered.
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    // Without MOUSEEVENTF_ABSOLUTE the values are offsets: 100 - 10 is 90 and 100 + 5 is 105. The
    // cast carries the negative offset through the unsigned parameter.
    mouse_event(MOUSEEVENTF_MOVE, DWORD(-10), 5, 0, 0);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 90);
    EXPECT_EQ(p.y, 105);
    // Setting the position also yields a WM_MOUSEMOVE. It directly follows the relative move, yet
    // both arrive, each in its own window.
    SetCursorPos(11 + 3, 22 + 4);
    pump();
    using M = MouseMessage;
    // Points are relative to top_ at (10, 20): (100, 100) becomes (90, 80), and (90, 105) becomes
    // (80, 85).
    EXPECT_EQ(mouseMessages(), (std::vector<M>{{top_, WM_MOUSEMOVE, 90, 80, 0},
                                               {top_, WM_LBUTTONDOWN, 90, 80, MK_LBUTTON},
                                               {top_, WM_LBUTTONUP, 90, 80, 0},
                                               {top_, WM_MOUSEMOVE, 80, 85, 0},
                                               {child_, WM_MOUSEMOVE, 3, 4, 0}}));
}

TEST_F(InputTest, PointsMapBetweenWindowsAndTheScreen) {
    HWND grandchild = makeChild(child_, 2); // at (1, 2) in the child
    POINT p{3, 4};
    ASSERT_TRUE(ClientToScreen(grandchild, &p));
    EXPECT_EQ(p.x, 10 + 1 + 1 + 3);
    EXPECT_EQ(p.y, 20 + 2 + 2 + 4);
    // p now holds the screen point (15, 28), so this gives (5, 8) in top_.
    ASSERT_TRUE(ScreenToClient(top_, &p));
    EXPECT_EQ(p.x, 1 + 1 + 3);
    EXPECT_EQ(p.y, 2 + 2 + 4);
    POINT pts[2] = {{0, 0}, {10, 10}};
    // The result packs the shift applied to the points, x in the low word and y in the high word.
    // The SHORT casts below keep the sign of a shift to the left or up.
    int offset = MapWindowPoints(grandchild, top_, pts, 2);
    EXPECT_EQ(SHORT(LOWORD(offset)), 2);
    EXPECT_EQ(SHORT(HIWORD(offset)), 4);
    EXPECT_EQ(pts[1].x, 12);
    EXPECT_EQ(pts[1].y, 14);
    POINT back{0, 0};
    // A null window stands for the screen, so the screen's origin is 10 to the left of top_.
    MapWindowPoints(nullptr, top_, &back, 1);
    EXPECT_EQ(back.x, -10);
    EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(0x1234), &p));

    // Screen (13, 25) is (1, 1) in the grandchild, inside both windows above it. This has to run
    // before the child is hidden below.
    EXPECT_EQ(WindowFromPoint(POINT{10 + 1 + 1 + 1, 20 + 2 + 2 + 1}), grandchild);
    EXPECT_EQ(WindowFromPoint(POINT{200, 150}), top_);
    EXPECT_EQ(WindowFromPoint(POINT{5000, 5}), nullptr);

    struct Case {
        POINT at;
        UINT flags;
        HWND expected;
    };
    // Hidden, the child separates the flags: CWP_ALL still finds it and CWP_SKIPINVISIBLE passes
    // it over.
    ShowWindow(child_, SW_HIDE);
    // Points are in the client area of top_, which is 300 wide, so x runs from 0 to 299. A point
    // inside but over no child gives top_ itself; one outside, such as x 300, gives null.
    const Case cases[] = {{{5, 5}, CWP_ALL, child_},
                          {{5, 5}, CWP_SKIPINVISIBLE, top_},
                          {{100, 100}, CWP_ALL, top_},
                          {{-1, 5}, CWP_ALL, nullptr},
                          {{300, 5}, CWP_ALL, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(ChildWindowFromPointEx(top_, c.at, c.flags), c.expected)
            << c.at.x << "," << c.at.y << " flags " << c.flags;
    EXPECT_EQ(ChildWindowFromPoint(top_, POINT{5, 5}), child_) << "skips nothing";
}

// One key press and the single character message it should cause, if any.
struct CharCase {
    UINT vk;
    unsigned modifiers;
    UINT message; // WM_CHAR, WM_SYSCHAR, or 0 for none
    // Ignored when message is 0. A character of 0 is a real result, as Control+Shift+2 shows, so
    // it cannot mean that none is expected.
    int character;
};

// Runs the test below once for each row of kCharCases.
class UsLayout : public UserTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(UsLayout, TranslateMessageTypesTheCharacterOfTheKey) {
    HWND h = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    clearReceived();
    ASSERT_TRUE(input::pressKey(h, GetParam().vk, GetParam().modifiers));
    pump();
    // Both kinds of message are collected with their type, so a WM_CHAR where WM_SYSCHAR belongs
    // fails, as does an extra character.
    std::vector<std::pair<UINT, int>> chars;
    for (const auto& r : received())
        if (r.message == WM_CHAR || r.message == WM_SYSCHAR)
            chars.emplace_back(r.message, int(r.wParam));
    std::vector<std::pair<UINT, int>> expected;
    // For a row with message 0 the list stays empty, and any character at all fails the test.
    if (GetParam().message)
        expected.emplace_back(GetParam().message, GetParam().character);
    EXPECT_EQ(chars, expected);
}

using input::Alt;
using input::Control;
using input::None;
using input::Shift;

// Control with a letter gives its place in the alphabet, whatever Shift is: M is 0x4D and gives
// 0x0D. Digits with Control give nothing, except 2 and 6 with Shift as well. Alt changes the
// message to WM_SYSCHAR, while Control and Alt together type nothing. The last rows are keys that
// have no character.
const CharCase kCharCases[] = {
    {'A', None, WM_CHAR, 'a'},
    {'Z', Shift, WM_CHAR, 'Z'},
    {'0', None, WM_CHAR, '0'},
    {'1', Shift, WM_CHAR, '!'},
    {'2', Shift, WM_CHAR, '@'},
    {'3', Shift, WM_CHAR, '#'},
    {'4', Shift, WM_CHAR, '$'},
    {'5', Shift, WM_CHAR, '%'},
    {'6', Shift, WM_CHAR, '^'},
    {'7', Shift, WM_CHAR, '&'},
    {'8', Shift, WM_CHAR, '*'},
    {'9', Shift, WM_CHAR, '('},
    {'0', Shift, WM_CHAR, ')'},
    {VK_OEM_1, None, WM_CHAR, ';'},
    {VK_OEM_1, Shift, WM_CHAR, ':'},
    {VK_OEM_PLUS, None, WM_CHAR, '='},
    {VK_OEM_PLUS, Shift, WM_CHAR, '+'},
    {VK_OEM_COMMA, None, WM_CHAR, ','},
    {VK_OEM_COMMA, Shift, WM_CHAR, '<'},
    {VK_OEM_MINUS, None, WM_CHAR, '-'},
    {VK_OEM_MINUS, Shift, WM_CHAR, '_'},
    {VK_OEM_PERIOD, None, WM_CHAR, '.'},
    {VK_OEM_PERIOD, Shift, WM_CHAR, '>'},
    {VK_OEM_2, None, WM_CHAR, '/'},
    {VK_OEM_2, Shift, WM_CHAR, '?'},
    {VK_OEM_3, None, WM_CHAR, '`'},
    {VK_OEM_3, Shift, WM_CHAR, '~'},
    {VK_OEM_4, None, WM_CHAR, '['},
    {VK_OEM_4, Shift, WM_CHAR, '{'},
    {VK_OEM_5, None, WM_CHAR, '\\'},
    {VK_OEM_5, Shift, WM_CHAR, '|'},
    {VK_OEM_6, None, WM_CHAR, ']'},
    {VK_OEM_6, Shift, WM_CHAR, '}'},
    {VK_OEM_7, None, WM_CHAR, '\''},
    {VK_OEM_7, Shift, WM_CHAR, '"'},
    {VK_SPACE, None, WM_CHAR, ' '},
    {VK_RETURN, None, WM_CHAR, '\r'},
    {VK_RETURN, Control, WM_CHAR, '\n'},
    {VK_BACK, None, WM_CHAR, '\b'},
    {VK_BACK, Control, WM_CHAR, 0x7F},
    {VK_TAB, None, WM_CHAR, '\t'},
    {VK_ESCAPE, None, WM_CHAR, 0x1B},
    {VK_NUMPAD7, None, WM_CHAR, '7'},
    {VK_MULTIPLY, None, WM_CHAR, '*'},
    {VK_DIVIDE, None, WM_CHAR, '/'},
    {'A', Control, WM_CHAR, 0x01},
    {'Z', Control, WM_CHAR, 0x1A},
    {'M', Control | Shift, WM_CHAR, 0x0D},
    {VK_OEM_4, Control, WM_CHAR, 0x1B},
    {VK_OEM_5, Control, WM_CHAR, 0x1C},
    {VK_OEM_6, Control, WM_CHAR, 0x1D},
    {'2', Control | Shift, WM_CHAR, 0x00},
    {'6', Control | Shift, WM_CHAR, 0x1E},
    {VK_OEM_MINUS, Control | Shift, WM_CHAR, 0x1F},
    {'1', Control, 0, 0},
    {'X', Alt, WM_SYSCHAR, 'x'},
    {'X', Alt | Shift, WM_SYSCHAR, 'X'},
    {'7', Alt | Shift, WM_SYSCHAR, '&'},
    {'X', Control | Alt, 0, 0},
    {VK_F1, None, 0, 0},
    {VK_LEFT, Shift, 0, 0},
    {VK_SHIFT, None, 0, 0},
};

// Names are the row numbers, as Key0 and Key1, because a test name may not hold punctuation such
// as the characters typed. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Keys, UsLayout, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return "Key" + std::to_string(info.index); });

// Adds nothing to the base fixture; each test makes its own window to receive the keys.
class KeyboardTest : public UserTest {};

TEST_F(KeyboardTest, CapsLockTogglesTheCaseOfLettersOnly) {
    HWND h = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    input::pressKey(h, VK_CAPITAL);
    pump();
    // The low bit is the toggle, separate from the high bit that says the key is down.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    clearReceived();
    // Caps Lock gives Q, Shift undoes it to give q, and the digit stays 1 rather than turning into
    // an exclamation mark.
    input::pressKey(h, 'Q');
    input::pressKey(h, 'Q', Shift);
    input::pressKey(h, '1');
    pump();
    std::string typed;
    for (const auto& r : received(WM_CHAR))
        typed.push_back(char(r.wParam));
    EXPECT_EQ(typed, "Qq1");
    // A second press turns the toggle off again, so it does not carry over into later tests.
    input::pressKey(h, VK_CAPITAL);
    pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(KeyboardTest, KeyStateFollowsRetrievalAndAsyncStateFollowsInput) {
    HWND h = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    // The right key also counts as the generic VK_SHIFT but leaves VK_LSHIFT up. The async state
    // shows it at once; GetKeyState follows after pump().
    keybd_event(VK_RSHIFT, 0, 0, 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not until the thread retrieves the key";
    pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    auto downs = received(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, WPARAM(VK_SHIFT)) << "the message names the generic key";
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    // In this table the high bit of a key's byte means down.
    EXPECT_TRUE(state[VK_SHIFT] & 0x80);
    keybd_event(VK_RSHIFT, 0, KEYEVENTF_KEYUP, 0);
    pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);

    // Alt pressed and released alone is a system key; after another key it is not.
    clearReceived();
    keybd_event(VK_MENU, 0, 0, 0);
    keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
    input::pressKey(h, 'F', Alt);
    pump();
    std::vector<UINT> alt;
    for (const auto& r : received())
        if (r.message >= WM_KEYFIRST && r.message <= WM_KEYLAST && r.message != WM_SYSCHAR)
            alt.push_back(r.message);
    // The first pair is Alt alone. Then come Alt down, F down and F up, all system keys, and last
    // the release of Alt as a plain WM_KEYUP because F came between.
    EXPECT_EQ(alt, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN,
                                      WM_SYSKEYUP, WM_KEYUP}));
}

TEST_F(KeyboardTest, TypedTextArrivesAsItsUtf8Bytes) {
    HWND h = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    clearReceived();
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    // The four characters take 1, 2, 3 and 4 bytes, so ten WM_CHAR messages arrive with one byte
    // in each.
    ASSERT_TRUE(input::typeText(h, text));
    pump();
    std::string bytes;
    for (const auto& r : received(WM_CHAR))
        bytes.push_back(char(r.wParam));
    EXPECT_EQ(bytes, text);

    const char* malformed[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"};
    for (const char* bad : malformed) {
        clearReceived();
        // The good text in front shows that the whole string is checked before any key is queued:
        // not even "ok" arrives.
        EXPECT_FALSE(input::typeText(h, std::string("ok") + bad));
        // Read before pump(), since later calls may change the last error.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
        pump();
        EXPECT_TRUE(received(WM_CHAR).empty()) << "nothing of it is typed";
    }
}

TEST_F(KeyboardTest, UnicodeKeysOfSendInputTypeUtf8) {
    HWND h = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    clearReceived();
    // The last two units are a surrogate pair for one character. Three units make six inputs, and
    // the release of the first half, which comes between the halves, must not break the pair.
    const WORD units[] = {0x00E9, 0xD83D, 0xDE00};
    std::vector<INPUT> in;
    for (WORD u : units)
        for (DWORD up : {0u, DWORD(KEYEVENTF_KEYUP)}) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            // With KEYEVENTF_UNICODE the UTF-16 unit travels in wScan, and wVk stays 0.
            i.ki.wScan = u;
            i.ki.dwFlags = KEYEVENTF_UNICODE | up;
            in.push_back(i);
        }
    EXPECT_EQ(SendInput(UINT(in.size()), in.data(), int(sizeof(INPUT))), UINT(in.size()));
    pump();
    std::string bytes;
    for (const auto& r : received(WM_CHAR))
        bytes.push_back(char(r.wParam));
    // The first unit gives two bytes and the pair gives four, one WM_CHAR for each byte.
    EXPECT_EQ(bytes, "\xC3\xA9\xF0\x9F\x98\x80");
    for (const auto& r : received(WM_KEYDOWN)) {
        EXPECT_EQ(r.hwnd, h) << "the focus window of the foreground window's thread";
        EXPECT_EQ(LOWORD(r.wParam), VK_PACKET);
    }
}

} // namespace
} // namespace afx::test
