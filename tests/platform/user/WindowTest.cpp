/*
 * Checks the window API for exact results: class registration, creation and destruction,
 * visibility, activation, z-order, text, painting and ownership. A test makes windows of the
 * recording class, calls the API, then compares return values, GetLastError and the logged
 * messages. The log grows from SetUp onwards, so a test calls clearReceived when only the messages
 * of its next step should count. Where the default reply would not do, answer() installs a handler
 * for one message.
 */
#include "tests/platform/user/UserFixture.h"

#include <string>

namespace afx::test {
namespace {

using Messages = std::vector<UINT>;

class WindowTest : public UserTest {};

TEST_F(WindowTest, ClassNamesAreCaseBlindPerInstanceAndBounded) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &recordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "recordingwindow";
    // The fixture registered this name in mixed case, so the lower-case spelling collides with it.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

    // These two lengths sit on either side of the limit: 256 characters are accepted and 257
    // refused. The accepted class is unregistered again so that it does not outlive the test.
    std::string longest(256, 'c'), tooLong(257, 'c');
    wc.lpszClassName = tooLong.c_str();
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    wc.lpszClassName = longest.c_str();
    EXPECT_NE(RegisterClassA(&wc), 0);
    EXPECT_TRUE(UnregisterClassA(longest.c_str(), wc.hInstance));

    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(wc.hInstance, "RECORDINGWINDOW", &info));
    EXPECT_EQ(info.lpfnWndProc, &recordingProc);
    // The name comes back as it was registered, not as the lookup spelled it.
    EXPECT_STREQ(info.lpszClassName, kClass);
    EXPECT_FALSE(GetClassInfoA(wc.hInstance, "NoSuchClass", &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));

    HWND w = makeWindow();
    ASSERT_TRUE(w);
    // A live window keeps its class registered, so this must fail while w exists.
    EXPECT_FALSE(UnregisterClassA(kClass, wc.hInstance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
}

// What the creation hook saw: the new window, and how many messages had been logged by then.
struct HookSeen {
    HWND hwnd = nullptr;
    std::size_t messagesBefore = 0;
};

TEST_F(WindowTest, CreationRunsHookThenNcCreateThenCreateWithTheParameters) {
    // The hook is a lambda without captures, so it reaches its results through statics. They
    // outlive one run of the test and are therefore set again at the start.
    static HookSeen seen;
    seen = {};
    static UserTest* self;
    self = this;
    afx::platform::setCreateWindowHook(
        [](HWND hwnd, void*) {
            seen.hwnd = hwnd;
            seen.messagesBefore = self->received().size();
        },
        nullptr);
    int parameter = 42;
    HMENU menu = CreateMenu();
    HWND w = CreateWindowExA(0, kClass, "Title", WS_OVERLAPPEDWINDOW, 5, 6, 100, 50, nullptr, menu,
                             GetModuleHandleA(nullptr), &parameter);
    ASSERT_TRUE(w);
    EXPECT_EQ(seen.hwnd, w);
    // An empty log inside the hook shows that it ran before WM_NCCREATE, the first message the
    // window gets.
    EXPECT_EQ(seen.messagesBefore, 0u);
    auto msgs = messageNumbers(w);
    ASSERT_GE(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], UINT(WM_NCCREATE));
    EXPECT_EQ(msgs[1], UINT(WM_CREATE));
    auto create = received(WM_CREATE).at(0);
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(create.lParam);
    (void)cs; // only valid during the call; the parameter is checked through a handler below
    EXPECT_EQ(GetMenu(w), menu);
    EXPECT_FALSE(IsWindowVisible(w));

    // The hook is one-shot.
    seen = {};
    HWND child = makeChild(w, 7);
    EXPECT_EQ(seen.hwnd, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetDlgItem(w, 7), child);
    EXPECT_EQ(GetParent(child), w);
    // The menu argument of a child holds its id, here 7, so there is no menu to report.
    EXPECT_EQ(GetMenu(child), nullptr);

    // The owner passed is the child, yet the window ends up owned by w. Destroying w below must
    // therefore take this pop-up with it.
    HWND owned = makeWindow("owned", WS_POPUP, child);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), w) << "the owner is the top-level ancestor";
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsMenu(menu)) << "the menu a window still has goes with it";
}

TEST_F(WindowTest, CreateStructCarriesTheArguments) {
    LPVOID seenParam = nullptr;
    std::string seenName;
    // The handler copies the fields while the message is being handled, since the structure is
    // only valid during the call; the title goes into a std::string for the same reason.
    answer(WM_CREATE, [&](HWND, WPARAM, LPARAM lParam) -> LRESULT {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        seenParam = cs->lpCreateParams;
        seenName = cs->lpszName;
        EXPECT_EQ(cs->cx, 300);
        EXPECT_EQ(cs->cy, 200);
        return 0;
    });
    int parameter = 0;
    HWND w = CreateWindowExA(0, kClass, "named", 0, 10, 20, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), &parameter);
    ASSERT_TRUE(w);
    EXPECT_EQ(seenParam, &parameter);
    EXPECT_EQ(seenName, "named");
    DestroyWindow(w);
}

TEST_F(WindowTest, RefusedCreationDestroysTheWindowAndAnswersNull) {
    struct Case {
        UINT refusedAt;
        LRESULT refusal;
        Messages expected;
    };
    // Each message has its own refusal value: FALSE for WM_NCCREATE and -1 for WM_CREATE. A window
    // refused at WM_NCCREATE gets no WM_DESTROY, only WM_NCDESTROY; one refused at WM_CREATE gets
    // both.
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusedAt);
        clearReceived();
        answer(c.refusedAt, [&](HWND, WPARAM, LPARAM) { return c.refusal; });
        // The count is compared around the call, so a refused window whose handle stayed alive
        // would show up even though no handle is returned.
        std::size_t before = afx::platform::liveHandleCount(afx::platform::HandleKind::Window);
        EXPECT_EQ(makeWindow("refused", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        EXPECT_EQ(afx::platform::liveHandleCount(afx::platform::HandleKind::Window), before);
        EXPECT_EQ(messageNumbers(), c.expected);
        // An empty handler restores the default reply. Without this the second case would still be
        // refused at WM_NCCREATE and never reach WM_CREATE.
        answer(c.refusedAt, nullptr);
    }
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, DestroySendsDestroyTopDownThenNcDestroyAndRetiresTheHandle) {
    HWND parent = makeWindow("parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = makeChild(parent, 1);
    HWND grandchild = makeChild(child, 2);
    clearReceived();
    ASSERT_TRUE(DestroyWindow(parent));

    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : received())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.emplace_back(r.hwnd, r.message);
    // WM_DESTROY runs from the parent down while the children still exist, and WM_NCDESTROY comes
    // back up, so the parent's is the last message of all.
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},       {child, WM_DESTROY},   {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);

    // Destroying the parent retires all three handles. Each GetLastError check follows directly on
    // the call it belongs to, because a later call may overwrite the value.
    for (HWND gone : {parent, child, grandchild}) {
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(gone));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(SendMessageA(gone, WM_USER, 0, 0), 0);
        EXPECT_FALSE(SetWindowTextA(gone, "x"));
        EXPECT_EQ(GetWindowLongPtrA(gone, GWLP_USERDATA), 0);
        EXPECT_FALSE(SetMenu(gone, nullptr));
        EXPECT_FALSE(EnableWindow(gone, FALSE));
        RECT r;
        EXPECT_FALSE(GetWindowRect(gone, &r));
        EXPECT_FALSE(InvalidateRect(gone, nullptr, TRUE));
    }
}

TEST_F(WindowTest, ShowWindowAnswersThePreviousVisibility) {
    struct Step {
        int command;
        BOOL previous;
        bool visible, iconic, active;
    };
    // The rows run in order on one window that starts hidden, so each previous value equals the
    // visible value of the row before; moving a row breaks its neighbours. A minimized window
    // still counts as visible. SW_MINIMIZE gives up activation, while SW_SHOWMINIMIZED takes it.
    const Step steps[] = {
        {SW_SHOWNA, FALSE, true, false, false},   {SW_HIDE, TRUE, false, false, false},
        {SW_SHOW, FALSE, true, false, true},      {SW_MINIMIZE, TRUE, true, true, false},
        {SW_RESTORE, TRUE, true, false, true},    {SW_SHOWMINIMIZED, TRUE, true, true, true},
        {SW_SHOWNORMAL, TRUE, true, false, true}, {SW_MAXIMIZE, TRUE, true, false, true},
        {SW_HIDE, TRUE, false, false, false},     {SW_SHOWNOACTIVATE, FALSE, true, false, false},
    };
    HWND w = makeWindow();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(ShowWindow(w, s.command), s.previous);
        EXPECT_EQ(bool(IsWindowVisible(w)), s.visible);
        EXPECT_EQ(bool(IsIconic(w)), s.iconic);
        EXPECT_EQ(GetActiveWindow() == w, s.active);
    }
    auto shows = received(WM_SHOWWINDOW);
    ASSERT_FALSE(shows.empty());
    // The first two notices belong to the first two steps: SW_SHOWNA shows the window and SW_HIDE
    // hides it.
    EXPECT_EQ(shows[0].wParam, WPARAM(TRUE));
    EXPECT_EQ(shows[1].wParam, WPARAM(FALSE));
}

TEST_F(WindowTest, ActivationTellsBothWindowsAboutEachOther) {
    HWND a = makeWindow("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = makeWindow("b", WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetForegroundWindow(), a);
    clearReceived();
    ShowWindow(b, SW_SHOW);
    auto acts = received(WM_ACTIVATE);
    // The window losing activation is told first, then the one gaining it, and lParam names the
    // other window in both messages.
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].hwnd, a);
    EXPECT_EQ(LOWORD(acts[0].wParam), WA_INACTIVE);
    EXPECT_EQ(HWND(acts[0].lParam), b);
    EXPECT_EQ(acts[1].hwnd, b);
    EXPECT_EQ(LOWORD(acts[1].wParam), WA_ACTIVE);
    EXPECT_EQ(HWND(acts[1].lParam), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b) << "the activated window comes to the top";

    clearReceived();
    // Minimizing the active window hands activation back to a, so b is again the first of the two
    // to be told.
    ShowWindow(b, SW_MINIMIZE);
    acts = received(WM_ACTIVATE);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].hwnd, b);
    EXPECT_EQ(HIWORD(acts[0].wParam), TRUE) << "the minimized flag of the window losing it";
    EXPECT_EQ(GetActiveWindow(), a);

    // The answer is the window that was active before. b can be activated although it is still
    // minimized.
    EXPECT_EQ(SetActiveWindow(b), a);
    EXPECT_EQ(GetActiveWindow(), b);
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), a) << "activation falls back to the next window";
    DestroyWindow(a);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, EnableWindowAnswersThePreviousDisabledState) {
    HWND w = makeWindow();
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: FALSE for the enabled window here, then TRUE for both calls that find it disabled.
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, FALSE));
    EXPECT_TRUE(EnableWindow(w, TRUE));
    EXPECT_TRUE(IsWindowEnabled(w));
    auto enables = received(WM_ENABLE);
    // Three calls give two messages, because the second call disables a window that is already
    // disabled.
    ASSERT_EQ(enables.size(), 2u) << "only changes are told";
    EXPECT_EQ(enables[0].wParam, WPARAM(FALSE));
    EXPECT_EQ(enables[1].wParam, WPARAM(TRUE));
}

TEST_F(WindowTest, SetWindowPosOrdersMovesAndSizes) {
    HWND a = makeWindow("a"), b = makeWindow("b"), c = makeWindow("c");
    // Lists the top-level windows from the top of the z-order down; a only serves as a way into
    // the list.
    auto order = [&] {
        std::vector<HWND> out;
        for (HWND h = GetWindow(a, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            out.push_back(h);
        return out;
    };
    // Each new window goes on top, so the order is the reverse of creation.
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
    // The second argument is the window to be placed behind, so b lands directly below a.
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
    BringWindowToTop(b);
    EXPECT_EQ(order().front(), b);

    RECT r;
    SetWindowPos(a, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(a, &r);
    // The size is kept from makeWindow, 300 by 200, so the far corner is 7 + 300 = 307 and 8 + 200
    // = 208.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{7, 8, 307, 208}));
    SetWindowPos(a, nullptr, 99, 99, 50, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(a, &r);
    // SWP_NOMOVE makes the call ignore 99, 99: the corner stays at 7, 8 and the new size gives 7 +
    // 50 = 57 and 8 + 60 = 68.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{7, 8, 57, 68}));
    MoveWindow(a, 1, 2, 3, 4, FALSE);
    // The client area is expected to be the whole 3 by 4 given to MoveWindow, with nothing taken
    // off for a frame, and the last WM_SIZE carries the same pair.
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    auto sizes = received(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(3, 4));

    EXPECT_FALSE(IsWindowVisible(a));
    // With moving, sizing and ordering all switched off, the show and hide flags alone change the
    // visibility.
    SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(a));
    SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(a));
}

TEST_F(WindowTest, ZOrderWalksBothWaysAndClosesOverADestroyedWindow) {
    // The same steps for top-level windows and for the children of one parent.
    HWND parent = makeWindow("parent");
    for (bool children : {false, true}) {
        SCOPED_TRACE(children ? "children" : "top-level");
        auto make = [&](int id) {
            return children ? makeChild(parent, id) : makeWindow(std::to_string(id).c_str());
        };
        HWND a = make(1), b = make(2), c = make(3), d = make(4);
        // In the top-level pass the parent is itself one of the windows walked, so it is filtered
        // out and both passes can expect the same lists.
        auto forward = [&] {
            std::vector<HWND> out;
            for (HWND h = GetWindow(a, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
                if (h != parent)
                    out.push_back(h);
            return out;
        };
        // Walks from the bottom up and inserts at the front, so the result equals forward() only
        // if the links in both directions agree.
        auto backward = [&] {
            std::vector<HWND> out;
            for (HWND h = GetWindow(a, GW_HWNDLAST); h; h = GetWindow(h, GW_HWNDPREV))
                if (h != parent)
                    out.insert(out.begin(), h);
            return out;
        };
        EXPECT_EQ(forward(), (std::vector<HWND>{d, c, b, a}));
        EXPECT_EQ(backward(), forward());

        // c lies between d and b, so its removal has to join those two in both directions.
        DestroyWindow(c);
        EXPECT_EQ(forward(), (std::vector<HWND>{d, b, a}));
        EXPECT_EQ(GetWindow(d, GW_HWNDNEXT), b);
        EXPECT_EQ(GetWindow(b, GW_HWNDPREV), d);
        EXPECT_EQ(backward(), forward());

        // After a window that is gone: refused, and nothing moves.
        SetLastError(0);
        EXPECT_FALSE(SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(forward(), (std::vector<HWND>{d, b, a}));
        // After itself, and after the window it already follows: it stays where it is.
        EXPECT_TRUE(SetWindowPos(b, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        EXPECT_TRUE(SetWindowPos(b, d, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        EXPECT_EQ(forward(), (std::vector<HWND>{d, b, a}));
        // Moving d behind a, the last window, turns d b a into b a d.
        SetWindowPos(d, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(forward(), (std::vector<HWND>{b, a, d}));
        EXPECT_EQ(backward(), forward());
        SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(forward(), (std::vector<HWND>{a, d, b}));
        SetWindowPos(d, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(forward(), (std::vector<HWND>{d, a, b}));
        EXPECT_EQ(backward(), forward());
        // c is already gone. The other three go before the next pass, which starts with new
        // windows.
        for (HWND h : {a, b, d})
            DestroyWindow(h);
    }
}

TEST_F(WindowTest, FindWindowExMatchesClassWithoutCaseAndTitleExactly) {
    HWND one = makeWindow("One"), two = makeWindow("Two");
    struct Case {
        const char* cls;
        const char* title;
        HWND expected;
    };
    // A null class or title matches anything. With the class alone both windows match and the
    // upper one, two, is found. The title "one" finds nothing, because titles are compared with
    // case.
    const Case cases[] = {
        {"recordingwindow", "One", one},   {nullptr, "Two", two},
        {"RECORDINGWINDOW", nullptr, two}, {kClass, "one", nullptr},
        {"Other", "One", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWindowExA(nullptr, nullptr, c.cls, c.title), c.expected)
            << (c.cls ? c.cls : "-") << " / " << (c.title ? c.title : "-");
    // The search starts behind two in the z-order, so it passes over two itself and finds one.
    EXPECT_EQ(FindWindowExA(nullptr, two, kClass, nullptr), one);
}

TEST_F(WindowTest, TextAndLongsAndSubclassing) {
    HWND w = makeWindow("first");
    ASSERT_TRUE(SetWindowTextA(w, "second title"));
    // Seven bytes hold six characters and the terminator, so "second title" is cut to "second",
    // while the length call still reports all 12 characters.
    char buf[7];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "second");
    EXPECT_EQ(GetWindowTextLengthA(w), 12);

    // Setting a value answers the one it replaces, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_HINSTANCE),
              reinterpret_cast<LONG_PTR>(GetModuleHandleA(nullptr)));
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_STYLE) & WS_CAPTION);

    // The replacement procedure is a lambda without captures, so it finds the old procedure and
    // the counter through statics.
    static WNDPROC previous;
    static int seen;
    seen = 0;
    WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 5)
            ++seen;
        // Passing the message on keeps the recording procedure working; that is why the log below
        // still shows the message once.
        return CallWindowProcA(previous, h, m, wp, lp);
    };
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(previous, &recordingProc);
    SendMessageA(w, WM_USER + 5, 0, 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(received(WM_USER + 5).size(), 1u) << "the old procedure still gets it";
}

TEST_F(WindowTest, TextIsAskedOfTheWindowItself) {
    // A window that keeps its text elsewhere answers WM_GETTEXT and WM_GETTEXTLENGTH itself;
    // GetWindowTextA, GetWindowTextLengthA and GetDlgItemTextA read what it answers.
    static const std::string shown = "shown text";
    answer(WM_GETTEXTLENGTH, [](HWND, WPARAM, LPARAM) { return LRESULT(shown.size()); });
    // The size counts the terminator: 64 leaves room for all 10 characters, while 6 leaves room
    // for 5. The handler reports 10 either way, so the result of 5 below must come from
    // GetWindowTextA limiting the answer to its buffer.
    answer(WM_GETTEXT, [](HWND, WPARAM size, LPARAM buffer) {
        auto n = std::min<std::size_t>(size - 1, shown.size());
        std::memcpy(reinterpret_cast<char*>(buffer), shown.data(), n);
        return LRESULT(shown.size()); // more than fits when the buffer is short
    });
    HWND w = makeWindow("stored");
    char buf[64];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "shown text");
    EXPECT_EQ(GetWindowTextLengthA(w), 10);
    char shortBuf[6];
    EXPECT_EQ(GetWindowTextA(w, shortBuf, sizeof shortBuf), 5) << "bounded by the buffer";
    EXPECT_STREQ(shortBuf, "shown");
    // The child is of the same class, so the same handlers answer for it and its text is read
    // through its id.
    makeChild(w, 7);
    EXPECT_EQ(GetDlgItemTextA(w, 7, buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "shown text");

    HWND gone = makeWindow("gone");
    DestroyWindow(gone);
    // The buffer starts with other text, so an empty string afterwards proves that the failing
    // call wrote to it.
    std::strcpy(buf, "untouched");
    EXPECT_EQ(GetWindowTextA(gone, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_STREQ(buf, "") << "a stale handle leaves an empty string";
}

TEST_F(WindowTest, BroadcastReachesEveryTopLevelWindow) {
    HWND a = makeWindow("a"), b = makeWindow("b");
    HWND child = makeChild(a, 3);
    // The child shares the window procedure, so it would appear in the log if the broadcast went
    // further than top-level windows.
    SendMessageA(HWND_BROADCAST, WM_PALETTECHANGED, WPARAM(a), 0);
    std::vector<HWND> reached;
    for (auto& r : received(WM_PALETTECHANGED))
        reached.push_back(r.hwnd);
    EXPECT_EQ(reached.size(), 2u);
    EXPECT_NE(std::find(reached.begin(), reached.end(), a), reached.end());
    EXPECT_NE(std::find(reached.begin(), reached.end(), b), reached.end());
    EXPECT_EQ(std::find(reached.begin(), reached.end(), child), reached.end());
}

TEST_F(WindowTest, PaintComesWhenTheQueueHasNothingElse) {
    HWND w = makeWindow("painted", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Handles the painting due from creation; otherwise it would mix with the paint tested below.
    pump();
    clearReceived();
    // A null window invalidates every window. The request comes before the posted message, yet
    // WM_USER must be retrieved first, because WM_PAINT waits until no posted message is left.
    InvalidateRect(nullptr, nullptr, TRUE);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    // Until the window is validated its WM_PAINT would be offered again, so the empty queue below
    // depends on this dispatch.
    DispatchMessageA(&msg); // DefWindowProcA validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    InvalidateRect(w, nullptr, TRUE);
    // UpdateWindow delivers the paint straight to the window procedure. The log then holds two,
    // one dispatched above and one from here, and nothing is left to retrieve.
    UpdateWindow(w);
    EXPECT_EQ(received(WM_PAINT).size(), 2u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
} // namespace afx::test

namespace afx::test {
namespace {

TEST_F(WindowTest, BadArgumentsFailWithoutTouchingAnything) {
    // This handle is built from an integer and not returned by a creation call, so it must be
    // refused wherever a window is expected.
    HWND forged = reinterpret_cast<HWND>(std::uintptr_t(0x0100000500000003ull));
    HWND w = makeWindow();
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, forged, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    msg.hwnd = forged;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_FALSE(TranslateMessage(nullptr));
    EXPECT_EQ(GetWindowTextA(w, nullptr, 10), 0);
    char buf[4] = "abc";
    // A buffer size of zero leaves no room even for a terminator, so the text already there must
    // stay.
    EXPECT_EQ(GetWindowTextA(w, buf, 0), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(TranslateAcceleratorA(w, nullptr, &msg), 0);
    EXPECT_FALSE(GetWindowRect(w, nullptr));
    EXPECT_FALSE(ShowWindow(w, 1234));
    EXPECT_EQ(GetWindowLongPtrA(w, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_WNDPROC, 0), 0) << "a window always has a procedure";
    // The refused change must leave the old procedure in place.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&recordingProc));
    EXPECT_EQ(makeChild(forged, 1), nullptr);
    // A window with WS_CHILD needs a parent; without one, creation fails with an error code of its
    // own.
    EXPECT_EQ(
        CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
    EXPECT_TRUE(IsWindow(w));
}

} // namespace
} // namespace afx::test

namespace afx::test {
namespace {

TEST_F(WindowTest, OwnedPopupsHideWithTheirOwnerAndTheLastActiveOneIsRemembered) {
    HWND owner = makeWindow("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetLastActivePopup(owner), owner);
    // Created visible, the pop-up takes activation at once, which makes it the owner's last active
    // pop-up.
    HWND popup = makeWindow("popup", WS_POPUP | WS_VISIBLE, owner);
    EXPECT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(GetLastActivePopup(owner), popup);
    EXPECT_EQ(GetWindow(owner, GW_ENABLEDPOPUP), popup);

    ASSERT_TRUE(ShowOwnedPopups(owner, FALSE));
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(GetActiveWindow(), owner) << "activation goes back to the owner";
    EXPECT_EQ(GetLastActivePopup(owner), owner) << "a hidden pop-up is not offered";
    ASSERT_TRUE(ShowOwnedPopups(owner, TRUE));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(GetActiveWindow(), owner) << "showing them again does not activate";
    // Once the remembered pop-up is destroyed, the owner is the answer again.
    DestroyWindow(popup);
    EXPECT_EQ(GetLastActivePopup(owner), owner);
}

TEST_F(WindowTest, AnOwnersWindowsGoBeforeItFrontToBackInZOrder) {
    HWND owner = makeWindow("owner");
    HWND other = makeWindow("not owned");
    HWND a = makeWindow("a", WS_POPUP, owner);
    HWND b = makeWindow("b", WS_POPUP, owner);
    HWND c = makeWindow("c", WS_POPUP, owner);
    // Creation leaves the pop-ups as c b a, and raising a makes their z-order differ from both
    // creation order and its reverse.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); // a c b
    ASSERT_TRUE(DestroyWindow(b));
    HWND d = makeWindow("d", WS_POPUP, owner); // d a c
    clearReceived();

    ASSERT_TRUE(DestroyWindow(owner));
    std::vector<HWND> destroyed;
    for (auto& r : received(WM_DESTROY))
        destroyed.push_back(r.hwnd);
    // The pop-ups go from the top of the z-order down, with the owner last. The unrelated window
    // is not in the list and survives.
    EXPECT_EQ(destroyed, (std::vector<HWND>{d, a, c, owner}));
    for (HWND gone : {owner, a, c, d})
        EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(other));
    DestroyWindow(other);
}

} // namespace
} // namespace afx::test
