/*
 * Checks menus from two sides: as a tree of handles that is built, queried, changed and destroyed,
 * and as the loop that runs while a user picks an item. Ownership runs down the tree, so
 * destroying a bar takes the pop-ups still attached to it, while a detached one is left to the
 * test. The picking tests script the choice through the input API, then compare the messages the
 * window received: first those sent while the loop runs, then the WM_COMMAND that waits in the
 * queue until pump is called.
 */
#include "tests/platform/user/UserFixture.h"

namespace afx::test {
namespace {

namespace input = afx::platform::input;

// The caller of makeBar must destroy the bar or give it to a window. file_ and recent_ keep two
// pop-up handles so that a test can still ask about them once the bar is gone; the Edit pop-up has
// no member and is fetched with GetSubMenu(bar, 1).
class MenuTest : public UserTest {
protected:
    // File: New [101], Open [102] (grayed), ----, Recent > (Last [103] (checked))
    // Edit: Undo [201]
    HMENU makeBar() {
        HMENU bar = CreateMenu();
        file_ = CreatePopupMenu();
        recent_ = CreatePopupMenu();
        HMENU edit = CreatePopupMenu();
        AppendMenuA(file_, MF_STRING, 101, "&New\tCtrl+N");
        AppendMenuA(file_, MF_STRING | MF_GRAYED, 102, "&Open");
        AppendMenuA(file_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(recent_, MF_STRING | MF_CHECKED, 103, "Last");
        // Fourth item of file_, so position 3; the tests address it by that number, as does the
        // low word of WM_INITMENUPOPUP's lParam.
        AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(recent_), "Recent");
        AppendMenuA(edit, MF_STRING, 201, "&Undo");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        return bar;
    }
    HMENU file_ = nullptr;
    HMENU recent_ = nullptr;
};

TEST_F(MenuTest, ItemsAnswerTheirIdsTextsAndStates) {
    HMENU bar = makeBar();
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file_);
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1)) << "a pop-up has no command";
    EXPECT_EQ(GetMenuItemID(file_, 1), 102u);
    EXPECT_EQ(GetMenuItemCount(file_), 4);

    // Room for four characters and the terminator. "&New\tCtrl+N" is cut to "&New" and "&Edit" to
    // "&Edi", and the return value counts the characters without the terminator, hence 4 both
    // times.
    char buf[5];
    EXPECT_EQ(GetMenuStringA(bar, 101, buf, sizeof buf, MF_BYCOMMAND), 4) << "found in a pop-up";
    EXPECT_STREQ(buf, "&New");
    EXPECT_EQ(GetMenuStringA(bar, 1, buf, sizeof buf, MF_BYPOSITION), 4);
    EXPECT_STREQ(buf, "&Edi");
    EXPECT_EQ(GetMenuStringA(bar, 999, buf, sizeof buf, MF_BYCOMMAND), 0);

    EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND), UINT(MF_CHECKED));
    // For a pop-up the flags sit in the low byte and the number of its items in the next one.
    // recent_ holds one item, which gives 1 << 8.
    EXPECT_EQ(GetMenuState(file_, 3, MF_BYPOSITION), UINT(MF_POPUP | (1 << 8)));
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), UINT(-1));

    // The return value is the state before the call. Item 102 starts grayed, so the first call
    // answers MF_GRAYED and the second sees the MF_ENABLED the first one left; an unknown id
    // answers -1.
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_DISABLED), BOOL(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(bar, 103, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 103, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), DWORD(-1));

    // The new item goes in front of the one named. Item 102 was at position 1, so 150 takes that
    // position and 102 moves to 2.
    ASSERT_TRUE(InsertMenuA(file_, 102, MF_BYCOMMAND | MF_STRING, 150, "Inserted"));
    EXPECT_EQ(GetMenuItemID(file_, 1), 150u);
    ASSERT_TRUE(InsertMenuA(bar, 0, MF_BYPOSITION | MF_STRING, 50, "First"));
    EXPECT_EQ(GetMenuItemID(bar, 0), 50u);
    DestroyMenu(bar);
}

TEST_F(MenuTest, DeleteDestroysAPopupRemoveKeepsIt) {
    HMENU bar = makeBar();
    HMENU edit = GetSubMenu(bar, 1);
    // RemoveMenu detaches the pop-up without destroying it, so edit no longer goes with the bar
    // and needs its own DestroyMenu at the end.
    ASSERT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(edit));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    // With Edit removed the bar has a single item, so position 3 does not exist there and nothing
    // is deleted. The same position in file_ is Recent, whose pop-up DeleteMenu destroys along
    // with the item.
    ASSERT_TRUE(DeleteMenu(bar, 3, MF_BYPOSITION) == FALSE);
    ASSERT_TRUE(DeleteMenu(file_, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent_));
    EXPECT_TRUE(DeleteMenu(bar, 101, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), UINT(-1));
    DestroyMenu(edit);
    DestroyMenu(bar);
}

TEST_F(MenuTest, ADestroyedMenuAndItsPopupsAreRefusedEverywhere) {
    HMENU bar = makeBar();
    ASSERT_TRUE(DestroyMenu(bar));
    // recent_ hangs two levels below the bar, so its place in this list shows that destruction
    // goes down the whole tree and not just one level.
    for (HMENU gone : {bar, file_, recent_}) {
        EXPECT_FALSE(IsMenu(gone));
        EXPECT_FALSE(DestroyMenu(gone));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
        EXPECT_EQ(GetMenuItemCount(gone), -1);
        EXPECT_FALSE(AppendMenuA(gone, MF_STRING, 1, "x"));
        EXPECT_EQ(GetSubMenu(gone, 0), nullptr);
        EXPECT_EQ(GetMenuState(gone, 0, MF_BYPOSITION), UINT(-1));
    }
    HWND w = makeWindow();
    EXPECT_FALSE(SetMenu(w, bar));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(makeWindow("with a dead menu", 0, nullptr, bar), nullptr);
}

TEST_F(MenuTest, DestroyingATreeFreesEachMenuOnceHoweverItIsShaped) {
    // A pop-up listed twice, two pop-ups that lead to each other, a bar wider than menus
    // usually are, and a chain deeper than menus may nest: each menu reached goes once, and
    // the fixture's live-menu count comes back to where it started.
    HMENU shared = CreatePopupMenu();
    // a and b contain each other, so a walk that did not notice menus it had already reached would
    // go round from a to b and back without end.
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "b"));
    ASSERT_TRUE(AppendMenuA(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a"));
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(shared), "one"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(shared), "two"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a"));
    std::vector<HMENU> wide;
    for (int i = 0; i < 40; ++i) {
        wide.push_back(CreatePopupMenu());
        ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(wide.back()), "w"));
    }
    // The chain has 41 menus: chain[0] hangs directly from the bar at depth 1, and chain[40] is at
    // depth 41.
    std::vector<HMENU> chain{CreatePopupMenu()};
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(chain.back()), "c"));
    for (int i = 0; i < 40; ++i) {
        chain.push_back(CreatePopupMenu());
        ASSERT_TRUE(AppendMenuA(chain[chain.size() - 2], MF_POPUP,
                                reinterpret_cast<UINT_PTR>(chain.back()), "c"));
    }

    ASSERT_TRUE(DestroyMenu(bar));
    for (HMENU gone : {bar, shared, a, b})
        EXPECT_FALSE(IsMenu(gone));
    for (HMENU gone : wide)
        EXPECT_FALSE(IsMenu(gone));
    // The chain is followed as deep as menus nest (32 levels below the bar); what hangs below
    // that is left, as an unreachable menu would be, for its maker to destroy.
    std::size_t left = 0;
    // Depths 1 to 32 are gone and depths 33 to 41 remain, which leaves nine menus.
    for (std::size_t depth = 1; depth <= chain.size(); ++depth) {
        HMENU menu = chain[depth - 1];
        EXPECT_EQ(IsMenu(menu) != FALSE, depth > 32) << "at depth " << depth;
        if (IsMenu(menu))
            ++left;
    }
    EXPECT_GT(left, 0u);
    // Unlinks the leftovers from one another first, so that each DestroyMenu below frees a single
    // menu. RemoveMenu is needed for this, since DeleteMenu would destroy the pop-up it takes off.
    for (HMENU menu : chain)
        if (IsMenu(menu))
            RemoveMenu(menu, 0, MF_BYPOSITION);
    for (HMENU menu : chain) {
        if (IsMenu(menu)) {
            EXPECT_TRUE(DestroyMenu(menu));
        }
    }
}

TEST_F(MenuTest, SetMenuKeepsTheOldMenuAndDestroyWindowTakesTheCurrentOne) {
    HMENU first = makeBar();
    HMENU second = CreateMenu();
    HWND w = makeWindow("menus", WS_OVERLAPPEDWINDOW, nullptr, first);
    // Replacing the menu hands the old one back to the test: DestroyWindow takes just the menu set
    // at that moment, so first has to be destroyed by hand.
    ASSERT_TRUE(SetMenu(w, second));
    EXPECT_EQ(GetMenu(w), second);
    EXPECT_TRUE(IsMenu(first));
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(second));
    EXPECT_TRUE(IsMenu(first));
    DestroyMenu(first);
}

TEST_F(MenuTest, TrackPopupMenuRunsTheMenuLoopAndChoosesWhatWasScripted) {
    HWND w = makeWindow();
    HMENU bar = makeBar();
    SetMenu(w, bar);
    struct Case {
        UINT script;
        UINT flags;
        BOOL result;
        UINT command; // posted WM_COMMAND, 0 for none
    };
    // With TPM_RETURNCMD the result is the chosen id, or 0 for no choice, and no command is
    // posted. Without it the result is TRUE even when the menu is dismissed, and the choice
    // arrives as WM_COMMAND.
    const Case cases[] = {
        {101, TPM_RETURNCMD, 101, 0},
        {101, 0, TRUE, 101},
        {102, TPM_RETURNCMD, 0, 0}, // grayed
        {999, TPM_RETURNCMD, 0, 0}, // not in this menu
        {0, 0, TRUE, 0},            // dismissed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        clearReceived();
        // The choice must be scripted beforehand, because TrackPopupMenu does not return until its
        // loop has ended. A script of 0 leaves nothing to choose, which dismisses the menu.
        if (c.script)
            input::choosePopupItem(c.script);
        EXPECT_EQ(TrackPopupMenu(file_, c.flags, 0, 0, 0, w, nullptr), c.result);
        // Compared before pump runs: these three are sent during the call, while a WM_COMMAND is
        // still in the queue and so must not be in the list.
        EXPECT_EQ(messageNumbers(w),
                  (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
        EXPECT_EQ(received(WM_ENTERMENULOOP)[0].wParam, WPARAM(TRUE));
        EXPECT_EQ(received(WM_INITMENUPOPUP)[0].wParam, WPARAM(file_));
        pump();
        auto commands = received(WM_COMMAND);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
    EXPECT_FALSE(TrackPopupMenu(file_, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(MenuTest, PickingFromTheMenuBarRunsTheBarLoopAndPostsTheCommand) {
    HMENU bar = makeBar();
    HWND w = makeWindow("bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, bar);
    pump();
    clearReceived();
    // The path names items by their text without the ampersand, so "File" finds "&File". Opening
    // File and then Recent accounts for the two WM_INITMENUPOPUP messages expected below.
    ASSERT_TRUE(input::pickMenuPath(w, "File/Recent/Last"));
    pump();
    std::vector<UINT> expected = {WM_ENTERMENULOOP, WM_INITMENU,     WM_INITMENUPOPUP,
                                  WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
    std::vector<UINT> got;
    // The window is visible, so paints may come in between; they are left out because they say
    // nothing about the menu loop.
    for (UINT m : messageNumbers(w))
        if (m != WM_PAINT)
            got.push_back(m);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(received(WM_ENTERMENULOOP)[0].wParam, WPARAM(FALSE));
    auto popups = received(WM_INITMENUPOPUP);
    EXPECT_EQ(HMENU(popups[0].wParam), file_);
    EXPECT_EQ(HMENU(popups[1].wParam), recent_);
    EXPECT_EQ(LOWORD(popups[1].lParam), 3);
    auto command = received(WM_COMMAND).at(0);
    EXPECT_EQ(command.wParam, MAKEWPARAM(103, 0));

    clearReceived();
    EXPECT_TRUE(input::pickMenuItem(w, 201));
    EXPECT_TRUE(input::pickMenuItem(w, 102)) << "grayed: picked, but no command comes";
    EXPECT_FALSE(input::pickMenuItem(w, 999));
    EXPECT_FALSE(input::pickMenuPath(w, "File/Nothing"));
    EXPECT_FALSE(input::pickMenuPath(w, "File/Recent")) << "a pop-up is not a command";
    pump();
    auto commands = received(WM_COMMAND);
    // Of the five picks just made, only Undo leads to a command: 102 is grayed, and the other
    // three find no command to pick.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 201);

    // An owner that grays the item while the pop-up opens keeps it from being chosen.
    clearReceived();
    // The handler runs while the pop-up opens, before the choice is settled, so the item's state
    // has to be read after this message and not when the pick begins.
    answer(WM_INITMENUPOPUP, [](HWND hwnd, WPARAM, LPARAM) {
        EnableMenuItem(GetMenu(hwnd), 101, MF_GRAYED);
        return LRESULT(0);
    });
    EXPECT_TRUE(input::pickMenuItem(w, 101));
    pump();
    EXPECT_TRUE(received(WM_COMMAND).empty());
}

} // namespace
} // namespace afx::test
