// The command-update pass: before a pop-up opens (a menu pick, an accelerator) and at idle time,
// every item is routed as CN_UPDATE_COMMAND_UI through the frame's route (current view, frame,
// application); the first handler that takes it decides, items nobody handles are disabled, and
// a disabled item is neither picked nor fired by its accelerator.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

#include <map>

namespace afx::test {
namespace {

namespace input = afx::platform::input;
using Names = std::vector<std::string>;

// The order matters: the values index the name tables used for the trace text in the first test.
enum class Level { View, Frame, App, None };
enum class Action { Enable, Disable, Check };

// Tests compare whole menu states with this value, so a disabled item must carry both flags.
constexpr UINT kDisabled = MF_GRAYED | MF_DISABLED;

// With opposite set, the call undoes what the action asks for: Enable becomes Enable(FALSE), and
// Check becomes SetCheck(0). Check never touches the enabling.
void act(CCmdUI* pCmdUI, Action action, bool opposite) {
    switch (action) {
    case Action::Enable:
        pCmdUI->Enable(opposite ? FALSE : TRUE);
        break;
    case Action::Disable:
        pCmdUI->Enable(opposite ? TRUE : FALSE);
        break;
    case Action::Check:
        pCmdUI->SetCheck(opposite ? 0 : 1);
        break;
    }
}

class CommandUpdateTest : public HostTest {
protected:
    static HMENU bar(HostFrame* frame) { return ::GetMenu(frame->GetSafeHwnd()); }
    // The result is the item's flag word: 0 means enabled and unchecked, and UINT(-1) means that
    // the menu has no such item.
    static UINT state(HostFrame* frame, UINT id = ID_HOST_UPDATE) {
        return ::GetMenuState(bar(frame), id, MF_BYCOMMAND);
    }
    // Picks the item through the input API and runs the loop; answers whether the command
    // arrived.
    static bool pick(HostFrame* frame, UINT id = ID_HOST_UPDATE) {
        // This succeeds for a disabled item too; only the messages pumped afterwards tell whether
        // the pick led to a command.
        EXPECT_TRUE(input::pickMenuItem(frame->GetSafeHwnd(), id));
        bool commanded = false;
        pumpMessages([&](const MSG& msg) {
            // The low word of wParam holds the command id, so commands for other items are not
            // counted.
            if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == id)
                commanded = true;
        });
        return commanded;
    }
};

TEST_F(CommandUpdateTest, TheFirstHandlerOnTheRouteDecidesWhatTheItemShows) {
    struct Case {
        Level level;
        Action action;
        UINT before;   // the item's state before the pick
        UINT expected; // its state once the pop-up has been brought up to date
    };
    // A handler that only checks the item leaves its enabling to the rule for items whose
    // command nobody handles: disabled.
    const std::vector<Case> cases = {
        {Level::View, Action::Enable, kDisabled, 0},
        {Level::View, Action::Disable, 0, kDisabled},
        {Level::View, Action::Check, 0, MF_CHECKED | kDisabled},
        {Level::Frame, Action::Enable, kDisabled, 0},
        {Level::Frame, Action::Disable, 0, kDisabled},
        {Level::Frame, Action::Check, 0, MF_CHECKED | kDisabled},
        {Level::App, Action::Enable, kDisabled, 0},
        {Level::App, Action::Disable, 0, kDisabled},
        {Level::App, Action::Check, 0, MF_CHECKED | kDisabled},
        {Level::None, Action::Enable, 0, kDisabled},
    };
    const char* levels[] = {"view", "frame", "app", "none"};
    const char* actions[] = {"enable", "disable", "check"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(levels[int(c.level)]) + " " + actions[int(c.action)]);
        // Every level after the deciding one would do the opposite, so a route that went on
        // would show.
        ViewScript v = view("V");
        // The handlers capture c by reference, which holds only because the frame is released and
        // the application's handler cleared before the round ends.
        if (c.level == Level::View)
            v.onUpdate = [&](HostView&, CCmdUI* pCmdUI) -> BOOL {
                journal.record("V.OnUpdate");
                act(pCmdUI, c.action, false);
                return TRUE;
            };
        HostFrame* frame = frameWith({v});
        ASSERT_NE(frame, nullptr);
        // When the view decides, the frame gets the opposite action. For view and Enable, the view
        // calls Enable(TRUE) and the frame would call Enable(FALSE), ending at kDisabled where 0
        // is expected. At the App and None levels the frame has no handler, so the route has to
        // pass through it.
        if (c.level == Level::Frame || c.level == Level::View)
            frame->onUpdate = [&](CCmdUI* pCmdUI) {
                act(pCmdUI, c.action, c.level != Level::Frame);
            };
        if (c.level != Level::None)
            app->onUpdate = [&](CCmdUI* pCmdUI) { act(pCmdUI, c.action, c.level != Level::App); };
        ::EnableMenuItem(bar(frame), ID_HOST_UPDATE, MF_BYCOMMAND | c.before);

        // The starting state is the reverse of the expected enabling, so an update that never
        // happened cannot pass. Checks must follow the pick, since the pick is what triggers the
        // update.
        const bool commanded = pick(frame);
        EXPECT_EQ(state(frame), c.expected);
        // For Check the expected state is MF_CHECKED | kDisabled, so the mask is not zero and no
        // command may arrive.
        EXPECT_EQ(commanded, (c.expected & kDisabled) == 0) << "a disabled item is not picked";
        EXPECT_EQ(journal.contains("V.OnUpdate"), c.level == Level::View);
        EXPECT_EQ(journal.contains(frame->name() + ".OnUpdate"), c.level != Level::View)
            << "the frame is asked unless the view decided";
        EXPECT_EQ(journal.contains("app.OnUpdate"),
                  c.level == Level::App || c.level == Level::None);

        // The application outlives the round, so its handler has to be removed, or it would still
        // act in the None case and refer to a finished one. Clearing the journal keeps one round's
        // entries out of the next round's checks.
        app->ReleaseFrame(frame);
        app->onUpdate = nullptr;
        journal.clear();
    }
}

TEST_F(CommandUpdateTest, AnItemWithoutUpdateHandlerIsEnabledExactlyWhenItsCommandIsHandled) {
    ViewScript v = view("V");
    // The view has no update handler here, so the item can only become enabled because its command
    // is claimed.
    v.claims = {ID_HOST_UPDATE};
    v.onCommand = [this](HostView&, UINT nID, int) -> BOOL {
        journal.record("V.command " + std::to_string(nID));
        return nID == ID_HOST_UPDATE;
    };
    HostFrame* frame = frameWith({v});
    ASSERT_NE(frame, nullptr);
    ::EnableMenuItem(bar(frame), ID_HOST_UPDATE, MF_BYCOMMAND | kDisabled);
    EXPECT_TRUE(pick(frame));
    EXPECT_EQ(state(frame), 0u);
    // Asking whether the view has a handler never ran it: the command ran once, when picked.
    EXPECT_EQ(journal.with("V.command"), (Names{"V.command " + std::to_string(ID_HOST_UPDATE)}));

    // The frame's own commands and the application's stay enabled; a command nobody handles
    // is grayed.
    EXPECT_EQ(state(frame, ID_FILE_CLOSE), 0u);
    // Picking this item opens its pop-up again, which grays it before the pick can take effect.
    EXPECT_FALSE(pick(frame, ID_HOST_NOWHERE));
    EXPECT_EQ(state(frame, ID_HOST_NOWHERE), kDisabled);
    EXPECT_EQ(state(frame, ID_APP_EXIT), 0u);
    EXPECT_EQ(state(frame, ID_NEW_FRAME), 0u);

    // Without automatic enabling an item nobody handles keeps the state it had.
    frame->m_bAutoMenuEnable = FALSE;
    ::EnableMenuItem(bar(frame), ID_HOST_NOWHERE, MF_BYCOMMAND | MF_ENABLED);
    // The item was enabled by hand just before, since the earlier pick had grayed it. The pick now
    // goes through although nothing handles the command.
    EXPECT_TRUE(pick(frame, ID_HOST_NOWHERE));
    EXPECT_EQ(state(frame, ID_HOST_NOWHERE), 0u);
}

TEST_F(CommandUpdateTest, AViewThatChangesTheStateBetweenTwoOpeningsIsSeenAtTheSecond) {
    bool ready = false;
    ViewScript v = view("V");
    // The handler reads ready by reference at each opening, so changing the variable is enough to
    // change the next answer.
    v.onUpdate = [&](HostView&, CCmdUI* pCmdUI) -> BOOL {
        pCmdUI->Enable(ready ? TRUE : FALSE);
        pCmdUI->SetRadio(ready ? TRUE : FALSE);
        pCmdUI->SetText(ready ? "&Ready" : "&Waiting");
        return TRUE;
    };
    HostFrame* frame = frameWith({v});
    ASSERT_NE(frame, nullptr);
    char text[32] = "";

    EXPECT_FALSE(pick(frame));
    EXPECT_EQ(state(frame), kDisabled);
    ::GetMenuStringA(bar(frame), ID_HOST_UPDATE, text, int(sizeof text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Waiting");

    ready = true;
    EXPECT_TRUE(pick(frame)) << "picked although the last opening left it grayed";
    // The radio mark reads back as MF_CHECKED, and equality also demands that both disabling flags
    // are gone.
    EXPECT_EQ(state(frame), UINT(MF_CHECKED));
    ::GetMenuStringA(bar(frame), ID_HOST_UPDATE, text, int(sizeof text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Ready");

    // Going back shows that the mark and the enabling are both withdrawn: the state must be
    // exactly kDisabled, without MF_CHECKED.
    ready = false;
    EXPECT_FALSE(pick(frame));
    EXPECT_EQ(state(frame), kDisabled);
}

TEST_F(CommandUpdateTest, AHandlerThatRemovesItsItemLeavesEveryOtherItemUpdatedOnce) {
    std::map<UINT, int> calls;
    ViewScript v = view("V");
    v.onUpdate = [&](HostView&, CCmdUI* pCmdUI) -> BOOL {
        ++calls[pCmdUI->m_nID];
        // Deleting by position moves the following items up by one, so a pass that simply went on
        // to the next index would skip one. The handler leaves the item alone afterwards, because
        // m_nIndex may then name its neighbour.
        if (pCmdUI->m_nID == ID_HOST_NOWHERE)
            ::DeleteMenu(pCmdUI->m_pMenu->m_hMenu, pCmdUI->m_nIndex, MF_BYPOSITION);
        else
            pCmdUI->Enable(pCmdUI->m_nID != ID_HOST_UPDATE);
        return TRUE;
    };
    HostFrame* frame = frameWith({v});
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pick(frame, ID_HOST_VIEW_COMMAND));
    // Comparing the whole map catches both a skipped item, whose id would be absent, and one asked
    // twice, whose count would be 2.
    EXPECT_EQ(calls, (std::map<UINT, int>{{ID_HOST_VIEW_COMMAND, 1},
                                          {ID_HOST_FRAME_ONLY, 1},
                                          {ID_HOST_NOWHERE, 1},
                                          {ID_HOST_UPDATE, 1}}));
    EXPECT_EQ(state(frame, ID_HOST_NOWHERE), UINT(-1)) << "gone";
    EXPECT_EQ(state(frame), kDisabled) << "the item after it was still brought up to date";
}

TEST_F(CommandUpdateTest, AnAcceleratorForADisabledItemSendsNothing) {
    // Captured by reference, so the same view first refuses and later allows the command.
    bool enabled = false;
    ViewScript v = view("V");
    v.claims = {ID_HOST_UPDATE};
    v.onUpdate = [&](HostView&, CCmdUI* pCmdUI) -> BOOL {
        journal.record("V.OnUpdate");
        pCmdUI->Enable(enabled ? TRUE : FALSE);
        return TRUE;
    };
    v.onCommand = [this](HostView&, UINT nID, int nCode) -> BOOL {
        journal.record("V.command " + std::to_string(nID) + "/" + std::to_string(nCode));
        return TRUE;
    };
    HostFrame* frame = frameWith({v});
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    std::vector<UINT> initMessages;
    frame->onMessage = [&](UINT message) {
        if (message == WM_INITMENU || message == WM_INITMENUPOPUP)
            initMessages.push_back(message);
    };

    ASSERT_TRUE(input::pressKey(hwnd, VK_F5));
    pumpMessages();
    // The exact sequence matters: one WM_INITMENU, then one WM_INITMENUPOPUP for a single key
    // press.
    EXPECT_EQ(initMessages, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}))
        << "the command's menu is brought up to date as if opened";
    EXPECT_TRUE(journal.contains("V.OnUpdate"));
    EXPECT_TRUE(journal.with("V.command").empty()) << "a disabled command is not fired";

    enabled = true;
    ASSERT_TRUE(input::pressKey(hwnd, VK_F5));
    pumpMessages();
    // The journal still covers the first key press, so a single entry proves that only the second
    // one fired. The command arrives with the code CN_COMMAND.
    EXPECT_EQ(journal.with("V.command"), (Names{"V.command " + std::to_string(ID_HOST_UPDATE) +
                                                "/" + std::to_string(CN_COMMAND)}));
    // The handler refers to the local initMessages, so it must be detached before that vector goes
    // out of scope.
    frame->onMessage = nullptr;
}

TEST_F(CommandUpdateTest, AtIdleTimeEveryVisibleFramesMenuBarIsBroughtUpToDate) {
    HostFrame* first = start();
    ASSERT_NE(first, nullptr);
    HostFrame* second = frameWith({view("B")});
    ASSERT_NE(second, nullptr);
    // Installed before the loop starts, so the disabled states seen later come from the idle pass;
    // no pop-up is opened in this test.
    app->onUpdate = [](CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); };

    // An idle function looks once the loop has been idle, and ends the program.
    struct Look : AFXIdleFunction {
        std::function<void()> then;
        bool Execute() const override {
            then();
            return false;
        }
    } look;
    // Zero means enabled, so the checks below fail if the idle function never ran.
    UINT seen[3] = {};
    // The states are read while the loop is still running, and the quit message then makes Run
    // return 7.
    look.then = [&] {
        seen[0] = state(first);
        seen[1] = state(second);
        seen[2] = state(first, ID_HOST_NOWHERE);
        ::PostQuitMessage(7);
    };
    app->RegisterIdleFunction(&look);
    EXPECT_EQ(app->Run(), 7);
    // The function was registered by address and look is local, so it has to be unregistered
    // before the test returns.
    app->UnregisterIdleFunction(&look);
    EXPECT_EQ(seen[0], kDisabled) << "the main frame";
    EXPECT_EQ(seen[1], kDisabled) << "a frame that is not the main window";
    EXPECT_EQ(seen[2], kDisabled) << "an item nobody handles";
}

} // namespace
} // namespace afx::test
