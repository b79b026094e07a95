// Menus, accelerators and command routing: the frame wears its current view's menu and table
// or its defaults, owns exactly one menu object, never destroys a table, and offers every
// command to the current view first under the process-wide re-entry and depth guard.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

namespace afx::test {
namespace {

using afx::platform::HandleKind;
using afx::platform::liveHandleCount;
using Names = std::vector<std::string>;

// Switches views, reinstalls menus and sends commands, then checks which menu and accelerator
// table the frame wears and who received the command. Menu ownership is proved by counting live
// handles and testing old ones with IsMenu, table lifetime by reading the tables after the frame
// is gone. The routing cases plug lambdas into a ViewScript, so a view can claim a command,
// decline it, send it round again or close its own frame in the middle of it. Such a case keeps
// only the window handle, because the frame pointer dangles once the frame is released.
class MenuRoutingTest : public HostTest {
protected:
    // The command identifier of the first item of the first pop-up of a menu.
    static UINT firstCommand(HMENU menu) { return ::GetMenuItemID(::GetSubMenu(menu, 0), 0); }
    // Asks the window itself, so the result can be compared with the menu object the frame holds.
    static HMENU windowMenu(HostFrame* frame) { return ::GetMenu(frame->GetSafeHwnd()); }
};

TEST_F(MenuRoutingTest, FrameWearsTheCurrentViewsMenuOrAFreshDefaultOne) {
    HostFrame* frame = frameWith({view("A"), view("B").withMenu(IDR_VIEW_MENU_A),
                                  view("C").withMenu(IDR_VIEW_MENU_B), view("M").withMenu(999)});
    ASSERT_NE(frame, nullptr);
    HMENU defaultMenu = windowMenu(frame);
    EXPECT_EQ(firstCommand(defaultMenu), UINT(ID_NEW_FRAME));

    frame->SetView(1);
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_HOST_VIEW_COMMAND));
    EXPECT_FALSE(::IsMenu(defaultMenu)) << "the menu taken off is destroyed";
    frame->SetView(2);
    // The menu of C is told apart from the others by its number of pop-ups, not by its first
    // command.
    EXPECT_EQ(::GetMenuItemCount(windowMenu(frame)), 2);
    frame->SetView(3);
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_NEW_FRAME))
        << "a menu ID that names no resource gives the default menu";
    frame->SetView(0);
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_NEW_FRAME));
    EXPECT_NE(windowMenu(frame), defaultMenu) << "a fresh copy of the default menu";
}

TEST_F(MenuRoutingTest, AfterAnySwitchesTheFrameOwnsExactlyOneMenuAndOldHandlesAreGone) {
    // Counted before any frame exists, so the last check can show that releasing the frame gives
    // back every menu it took.
    const std::size_t menusBefore = liveHandleCount(HandleKind::Menu);
    HostFrame* frame = frameWith(
        {view("A"), view("B").withMenu(IDR_VIEW_MENU_A), view("C").withMenu(IDR_VIEW_MENU_B)});
    ASSERT_NE(frame, nullptr);
    const std::size_t menusWithA = liveHandleCount(HandleKind::Menu);

    std::vector<HMENU> installed{windowMenu(frame)};
    // Covers a default menu following a view's menu, one view's menu following another's, and the
    // same view chosen twice in a row.
    for (int index : {1, 2, 0, 2, 1, 1, 0}) {
        frame->SetView(index);
        HMENU now = windowMenu(frame);
        ASSERT_NE(frame->m_pFrameMenu, nullptr);
        EXPECT_EQ(frame->m_pFrameMenu->m_hMenu, now);
        // Choosing the view that is already current may leave the menu in place, so a handle is
        // listed only when it differs from the last one.
        if (now != installed.back())
            installed.push_back(now);
    }
    ::SendMessageA(frame->GetSafeHwnd(), WM_UPDATEMENU, 0, 0);
    // Added without comparing. Had WM_UPDATEMENU kept the old menu, its handle would stand in the
    // list twice and the loop below would find it alive.
    installed.push_back(windowMenu(frame));
    // Stops one short of the end, since the last handle is the menu the frame still wears.
    for (std::size_t i = 0; i + 1 < installed.size(); ++i)
        EXPECT_FALSE(::IsMenu(installed[i])) << "menu " << i << " was left alive";
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusWithA) << "view A wears the default again";

    app->ReleaseFrame(frame);
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusBefore);
}

TEST_F(MenuRoutingTest, AddToMenuSeesEachInstalledMenuObjectOnce) {
    HostFrame* frame = frameWith({view("A"), view("B").withMenu(IDR_VIEW_MENU_A)});
    ASSERT_NE(frame, nullptr);
    // Making the frame has already installed a menu, so the test counts from here and not from
    // zero.
    const int calls = frame->addToMenuCalls;
    frame->SetView(1);
    EXPECT_EQ(frame->addToMenuCalls, calls + 1);
    EXPECT_EQ(frame->lastAddToMenu, frame->m_pFrameMenu);
    // Installing again builds a new menu object even though the view has not changed, so the hook
    // runs a second time.
    EXPECT_EQ(frame->SetFrameMenu(), 1);
    EXPECT_EQ(frame->addToMenuCalls, calls + 2);
    EXPECT_EQ(frame->lastAddToMenu, frame->m_pFrameMenu);
}

TEST_F(MenuRoutingTest, EmptyHistoryKeepsTheTableAndInstallsTheDefaultMenu) {
    HostFrame* frame = frameWith({view("A").withAccelerators(IDR_VIEW_ACCEL_A)});
    ASSERT_NE(frame, nullptr);
    HACCEL table = frame->GetDefaultAccelerator();
    ASSERT_NE(table, nullptr);
    frame->FlushViews();
    // Without a current view this call keeps the table in force, here the one of the flushed view.
    // SetFrameMenu differs and goes back to the default menu.
    frame->SetFrameAccelerators();
    EXPECT_EQ(frame->m_hFrameAccel, table);
    EXPECT_EQ(frame->SetFrameMenu(), 1);
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_NEW_FRAME));
}

TEST_F(MenuRoutingTest, ViewTableReplacesTheDefaultOneAndNoTableIsEverDestroyed) {
    HostFrame* frame = frameWith({view("A"), view("B").withAccelerators(IDR_VIEW_ACCEL_A)});
    ASSERT_NE(frame, nullptr);
    HACCEL defaultTable = frame->GetDefaultAccelerator();
    ASSERT_NE(defaultTable, nullptr);
    frame->SetView(1);
    // The call returns the table in force, which is the view's one while B is current.
    HACCEL viewTable = frame->GetDefaultAccelerator();
    ASSERT_NE(viewTable, nullptr);
    ACCEL entry{};
    ASSERT_EQ(::CopyAcceleratorTableA(viewTable, &entry, 1), 1);
    EXPECT_EQ(entry.cmd, ID_HOST_VIEW_COMMAND);
    frame->SetView(0);
    // With no buffer the call returns the number of entries: 4 for the default table and 1 for the
    // view's.
    EXPECT_EQ(::CopyAcceleratorTableA(frame->GetDefaultAccelerator(), NULL, 0), 4);

    app->ReleaseFrame(frame);
    // Both handles must still give their counts after the frame is gone, so neither switching
    // views nor releasing the frame may destroy a table.
    EXPECT_EQ(::CopyAcceleratorTableA(defaultTable, NULL, 0), 4) << "the default table is gone";
    EXPECT_EQ(::CopyAcceleratorTableA(viewTable, NULL, 0), 1) << "the view's table is gone";
}

TEST_F(MenuRoutingTest, ClearedViewMenuFallsBackToTheDefaultOnUpdateMenu) {
    HostFrame* frame = frameWith({view("A"), view("B").withMenu(IDR_VIEW_MENU_A)}, 0);
    ASSERT_NE(frame, nullptr);
    frame->SetView(1);
    auto* B = static_cast<HostView*>(frame->GetView(1));
    // This only changes the stored ID. The window keeps its menu until UpdateMenu asks the frame
    // to install again.
    B->SetViewMenu(0);
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_HOST_VIEW_COMMAND)) << "nothing loads yet";
    B->UpdateMenu();
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_NEW_FRAME));
}

TEST_F(MenuRoutingTest, UpdateMenuFromAViewThatIsNotCurrentReinstallsTheCurrentOnes) {
    HostFrame* frame = frameWith({view("A").withMenu(IDR_VIEW_MENU_A), view("B")}, 0);
    ASSERT_NE(frame, nullptr);
    frame->SetShowInitialView(false);
    frame->SetView(0); // no change; A was current all along but shown with the default menu
    frame->SetFrameMenu();
    HMENU before = windowMenu(frame);
    auto* B = static_cast<HostView*>(frame->GetView(1));
    B->SetViewMenu(IDR_VIEW_MENU_B);
    EXPECT_EQ(::SendMessageA(frame->GetSafeHwnd(), WM_UPDATEMENU, 0, 0), 0);
    // The same resource is loaded afresh, so the old menu is destroyed even though its successor
    // looks alike.
    EXPECT_FALSE(::IsMenu(before));
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_HOST_VIEW_COMMAND)) << "A's menu again";
    // The frame installs the menu of its current view, not of the view that asked, so B's new ID
    // has no effect here.
    B->UpdateMenu();
    EXPECT_EQ(firstCommand(windowMenu(frame)), UINT(ID_HOST_VIEW_COMMAND));
    EXPECT_TRUE(viewCalls().empty()) << "nothing is shown again";
}

TEST_F(MenuRoutingTest, DefaultsThatCannotLoadLeaveNoMenuNoMenuObjectAndNoTable) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    const std::size_t menusWithFrame = liveHandleCount(HandleKind::Menu);

    // The application module stands aside: no module of the chain holds IDR_FRAME then.
    const HINSTANCE application = AfxGetResourceHandle();
    ASSERT_EQ(application, ::GetModuleHandleA(NULL));
    AfxSetResourceHandle(::GetModuleHandleA("libafxkit.so"));
    // The results are kept and checked only after the resource handle is restored, so that no
    // failing check can leave the wrong module set for later tests.
    const int result = frame->SetFrameMenu();
    frame->SetFrameAccelerators();
    AfxSetResourceHandle(application);

    EXPECT_EQ(result, 0);
    // The old menu is taken off and destroyed even though nothing could be loaded to replace it.
    EXPECT_EQ(windowMenu(frame), nullptr);
    EXPECT_EQ(frame->m_pFrameMenu, nullptr);
    EXPECT_EQ(frame->m_hFrameAccel, nullptr) << "no keys are translated then";
    EXPECT_LT(liveHandleCount(HandleKind::Menu), menusWithFrame) << "the old menu is gone";

    EXPECT_EQ(frame->SetFrameMenu(), 1) << "with the resources back, the default returns";
    // The count is back to its earlier value, so the failed attempt left no menu behind.
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusWithFrame);
}

TEST_F(MenuRoutingTest, TranslateAcceleratorLeavesMouseCtrlArrowsAndMissingTablesAlone) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    // Hands a bare message straight to the frame, so the answer depends on the message, the key
    // state and the table, not on the queue.
    auto key = [&](UINT message, WPARAM vk) {
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = vk;
        return frame->TranslateAcceleratorA(&msg);
    };
    EXPECT_EQ(key(WM_LBUTTONDOWN, 0), 0);
    EXPECT_EQ(key(WM_KEYDOWN, VK_LEFT), 1) << "the table's plain Left entry";
    EXPECT_EQ(frame->TranslateAcceleratorA(NULL), 0);

    // Ctrl held down through the real keyboard state: the key-down is delivered and stays.
    afx::platform::input::pressKey(hwnd, VK_F12, afx::platform::input::Control);
    bool ctrlSeen = false;
    // GetKeyState follows the messages taken from the queue, so Ctrl counts as down only at this
    // point of the pump. F12 merely marks the moment at which to try the arrows.
    pumpMessages([&](const MSG& msg) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F12) {
            ctrlSeen = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
            EXPECT_EQ(key(WM_KEYDOWN, VK_LEFT), 0) << "Ctrl+Left is never translated";
            EXPECT_EQ(key(WM_KEYDOWN, VK_RIGHT), 0);
        }
    });
    // Without this check the test would pass even if the F12 message never came and the arrows
    // were never tried.
    EXPECT_TRUE(ctrlSeen);

    frame->m_hFrameAccel = NULL;
    EXPECT_EQ(key(WM_KEYDOWN, VK_LEFT), 0);
}

// --- Command routing ---------------------------------------------------------------------------

TEST_F(MenuRoutingTest, HandledCommandNeverReachesTheFrameAndDeclinedOnesGoOnToTheApplication) {
    ViewScript handler = view("H");
    handler.onCommand = [this](HostView& self, UINT nID, int nCode) -> BOOL {
        // Offers with other notification codes are declined unrecorded, so the journal holds real
        // commands only.
        if (nCode != CN_COMMAND)
            return FALSE;
        journal.record(self.name() + ".command " + std::to_string(nID));
        return nID == ID_NEW_FRAME || nID == ID_HOST_VIEW_COMMAND;
    };
    HostFrame* frame = frameWith({handler});
    ASSERT_NE(frame, nullptr);
    // Set so that the null check after ID_APP_EXIT shows a change.
    app->m_pMainWnd = frame;
    HWND hwnd = frame->GetSafeHwnd();

    // The view takes ID_NEW_FRAME: no frame is opened.
    ::SendMessageA(hwnd, WM_COMMAND, ID_NEW_FRAME, 0);
    EXPECT_EQ(app->GetFrameCount(), 1);
    EXPECT_EQ(frame->OnCmdMsg(ID_HOST_VIEW_COMMAND, CN_COMMAND, NULL, NULL), TRUE);
    // No one in the chain handles this identifier, so the route ends with FALSE.
    EXPECT_EQ(frame->OnCmdMsg(ID_HOST_NOWHERE, CN_COMMAND, NULL, NULL), FALSE);

    // Declined: ID_APP_EXIT goes through the frame's map to the application's.
    journal.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_APP_EXIT, 0);
    // The view declines, is then asked whether it may be hidden, and its consent lets the
    // application quit. The frame's window stays usable for the next step.
    EXPECT_EQ(journal.entries(),
              (Names{"H.command " + std::to_string(ID_APP_EXIT), "H.QueryHide", "app.QuitApp"}));
    EXPECT_EQ(app->m_pMainWnd, nullptr);

    // Declined: ID_FILE_CLOSE reaches the frame's own handler.
    journal.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    // Only the first record matters here: the view was offered the command before the frame acted
    // on it.
    EXPECT_EQ(journal.entries()[0], "H.command " + std::to_string(ID_FILE_CLOSE));
}

TEST_F(MenuRoutingTest, DeclinedNewFrameCommandFromAMenuPickOpensAFrame) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(afx::platform::input::pickMenuItem(frame->GetSafeHwnd(), ID_NEW_FRAME));
    // The pick only queues its messages. The frame opens while they are pumped.
    pumpMessages();
    EXPECT_EQ(app->GetFrameCount(), 2);
}

TEST_F(MenuRoutingTest, CommandComingBackToTheSameViewIsRefusedInsteadOfRecursing) {
    int depth = 0;
    int maxDepth = 0;
    ViewScript echo = view("E");
    // Neither TRUE nor FALSE, so the check for FALSE below also proves that the inner call took
    // place.
    BOOL inner = -1;
    echo.onCommand = [&](HostView& self, UINT nID, int nCode) -> BOOL {
        maxDepth = std::max(maxDepth, ++depth);
        // Sends the command back only from the first level. If the guard failed, the depth would
        // reach 2 and the test would fail instead of recursing without end.
        if (depth == 1)
            inner = self.frame()->OnCmdMsg(nID, nCode, NULL, NULL);
        --depth;
        return FALSE;
    };
    HostFrame* frame = frameWith({echo});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->OnCmdMsg(ID_HOST_NOWHERE, CN_COMMAND, NULL, NULL), FALSE);
    EXPECT_EQ(inner, FALSE);
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(MenuRoutingTest, AtMost1001OffersNestOverAllFrames) {
    // Two frames whose views pass every command on to the other frame with a new identifier,
    // so the re-entry test never stops them; only the depth limit does.
    int depth = 0;
    int maxDepth = 0;
    HostFrame* frames[2] = {};
    auto relay = [&](int other) {
        ViewScript s = view(other == 0 ? "R1" : "R0");
        // The index is captured by value because the parameter ends with this call. The frames are
        // captured by reference because the array is filled only after the scripts are made.
        s.onCommand = [&, other](HostView&, UINT nID, int nCode) -> BOOL {
            maxDepth = std::max(maxDepth, ++depth);
            frames[other]->OnCmdMsg(nID + 1, nCode, NULL, NULL);
            --depth;
            return FALSE;
        };
        return s;
    };
    frames[0] = frameWith({relay(1)});
    frames[1] = frameWith({relay(0)});
    ASSERT_NE(frames[1], nullptr);

    EXPECT_EQ(frames[0]->OnCmdMsg(20000, CN_COMMAND, NULL, NULL), FALSE);
    // Each offer raises the identifier by one, so the first carries 20000 and the 1001st carries
    // 21000. The next, 21001, is refused before it reaches a view.
    EXPECT_EQ(maxDepth, 1001);
    EXPECT_EQ(depth, 0);

    // The guard is whole again afterwards: a plain offer still reaches the view.
    maxDepth = 0;
    frames[0]->OnCmdMsg(30000, CN_COMMAND, NULL, NULL);
    // A level left over from the first run would make this chain shorter than 1001.
    EXPECT_EQ(maxDepth, 1001);
}

// A view that closes its frame while handling a command, and then declines it: every path a
// program takes ends the route without touching the deleted frame again.
TEST_F(MenuRoutingTest, ViewThatClosesItsFrameWhileDecliningConsumesTheCommandOnEveryPath) {
    struct Path {
        const char* title;
        // Gets the window handle and not the frame, which is deleted while this runs.
        std::function<void(HostTest&, HWND)> deliver;
    };
    const std::vector<Path> paths = {
        {"SendMessageA",
         [](HostTest&, HWND hwnd) {
             // The view declined the command, yet the result is 1, because a route whose frame has
             // gone ends as consumed.
             EXPECT_EQ(::SendMessageA(hwnd, WM_COMMAND, ID_HOST_UPDATE, 0), 1) << "consumed";
         }},
        {"a menu pick",
         [](HostTest&, HWND hwnd) {
             ASSERT_TRUE(afx::platform::input::pickMenuItem(hwnd, ID_HOST_UPDATE));
             pumpMessages();
         }},
        {"an accelerator",
         [](HostTest&, HWND hwnd) {
             ASSERT_TRUE(afx::platform::input::pressKey(hwnd, VK_F5));
             pumpMessages();
         }},
        {"the Run loop",
         [](HostTest& test, HWND hwnd) {
             // The last frame goes, which ends the program and the loop.
             ASSERT_TRUE(afx::platform::input::pickMenuItem(hwnd, ID_HOST_UPDATE));
             // The queued pick closes the only frame from within the loop, so Run returns by
             // itself.
             EXPECT_EQ(AfxGetApp()->Run(), 0);
             (void)test;
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.title);
        ViewScript closer = view("K");
        closer.claims = {ID_HOST_UPDATE};
        closer.onCommand = [](HostView& self, UINT nID, int) -> BOOL {
            // The send returns only after the close has run. The frame is gone by then, so nothing
            // after this line may use self.
            if (nID == ID_HOST_UPDATE)
                ::SendMessageA(self.frame()->GetSafeHwnd(), WM_CLOSE, 0, 0);
            return FALSE;
        };
        HostFrame* frame = frameWith({closer});
        ASSERT_NE(frame, nullptr);
        app->m_pMainWnd = frame;
        HWND hwnd = frame->GetSafeHwnd();
        // Copied now because the frame cannot be asked for its name after the delivery.
        const std::string name = frame->name();
        path.deliver(*this, hwnd);
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_EQ(frameDeletions(journal), (Names{name + ".~"}));
        EXPECT_EQ(app->GetFrameCount(), 0);
        // The journal and the queue are emptied so that neither records nor messages of one path
        // reach the next.
        journal.clear();
        drainMessages();
    }
}

// The same pattern on the other paths of a frame: a view that closes its frame while it is
// activated, or while it is asked to let the frame close.
TEST_F(MenuRoutingTest, ViewThatClosesItsFrameFromActivationOrCloseLeavesNoDanglingFrame) {
    ViewScript first = view("A");
    // A second frame keeps the application going when the closer's frame is released, and gives
    // the activation a place to come from.
    HostFrame* other = frameWith({first});
    ASSERT_NE(other, nullptr);

    bool armed = false; // not while the frame is made, which activates it too
    ViewScript closer = view("K");
    closer.onActivate = [&armed](HostView& self) {
        if (armed)
            ::SendMessageA(self.frame()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    HostFrame* frame = frameWith({closer});
    ASSERT_NE(frame, nullptr);
    armed = true;
    HWND hwnd = frame->GetSafeHwnd();
    app->m_pActiveWnd = nullptr;
    // The other frame is activated first, so that activating the closer's window is a real change
    // and calls its view.
    ASSERT_TRUE(afx::platform::input::activate(other->GetSafeHwnd()));
    pumpMessages();
    ASSERT_TRUE(afx::platform::input::activate(hwnd));
    pumpMessages(); // each message passes the thread's pre-translation, which reads the active
                    // window
    EXPECT_FALSE(::IsWindow(hwnd));
    // Only the address is compared, since the frame has already been deleted.
    EXPECT_NE(app->m_pActiveWnd, static_cast<CWnd*>(frame)) << "a deleted frame is not active";
    pumpMessages();

    ViewScript hider = view("H");
    bool released = false;
    hider.onHide = [&released](HostView& self) {
        auto* pApp = dynamic_cast<AFXApp*>(AfxGetApp());
        // The flag is set before the release, because releasing a frame can hide its view again
        // and would otherwise come back here and release it twice.
        if (pApp != nullptr && !std::exchange(released, true))
            pApp->ReleaseFrame(self.frame());
    };
    HostFrame* third = frameWith({hider});
    ASSERT_NE(third, nullptr);
    journal.clear();
    ASSERT_TRUE(afx::platform::input::requestClose(third->GetSafeHwnd()));
    pumpMessages();
    // Exactly one deletion: the close that was asking the view must notice that the frame has gone
    // and not release it again.
    EXPECT_EQ(frameDeletions(journal), (Names{"F3.~"}));
}

TEST_F(MenuRoutingTest, EmptyHistoryHandlesNoCommandAtAll) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    frame->FlushViews();
    // Even the frame's own commands go unhandled without a current view, so neither closing nor
    // opening a frame works by command here.
    EXPECT_EQ(frame->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, NULL, NULL), FALSE);
    ::SendMessageA(hwnd, WM_COMMAND, ID_FILE_CLOSE, 0);
    ::SendMessageA(hwnd, WM_COMMAND, ID_NEW_FRAME, 0);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(app->GetFrameCount(), 1);
}

} // namespace
} // namespace afx::test
