/*
 * Checks accelerator tables from the key press to the command. Keys are sent to a window through
 * the input layer, pump runs the message loop with the table, and the WM_COMMAND messages that
 * arrive are compared with the expected ones. The other test covers copying a table and using its
 * handle after it is destroyed.
 */
#include "tests/platform/user/UserFixture.h"

namespace afx::test {
namespace {

namespace input = afx::platform::input;

class AcceleratorTest : public UserTest {};

TEST_F(AcceleratorTest, KeysBecomeCommandsOnlyWithExactlyTheirModifiers) {
    // Entries with FVIRTKEY match a key code together with its modifiers. The last one has no
    // FVIRTKEY and matches the typed character itself.
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'N', 1},
        {FVIRTKEY | FCONTROL | FSHIFT, 'N', 2},
        {FVIRTKEY | FALT, 'X', 3},
        {FVIRTKEY, VK_F5, 4},
        {0, '?', 5},
    };
    HACCEL table = CreateAcceleratorTableA(entries, 5);
    ASSERT_TRUE(table);
    HWND w = makeWindow("keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    // When typed is set the text is typed and vk and modifiers are not used; otherwise the key is
    // pressed with those modifiers.
    struct Case {
        const char* what;
        UINT vk;
        unsigned modifiers;
        const char* typed;
        int command; // 0: not translated
    };
    const Case cases[] = {
        {"Ctrl+N", 'N', input::Control, nullptr, 1},
        {"Ctrl+Shift+N", 'N', input::Control | input::Shift, nullptr, 2},
        {"N", 'N', input::None, nullptr, 0},
        {"Shift+N", 'N', input::Shift, nullptr, 0},
        {"Alt+X", 'X', input::Alt, nullptr, 3},
        {"X", 'X', input::None, nullptr, 0},
        {"Ctrl+Alt+X", 'X', input::Control | input::Alt, nullptr, 0},
        {"F5", VK_F5, input::None, nullptr, 4},
        {"F6", VK_F6, input::None, nullptr, 0},
        {"?", 0, 0, "?", 5},
        {"!", 0, 0, "!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the commands of earlier cases, so that what is counted below comes from this key
        // alone.
        clearReceived();
        if (c.typed)
            ASSERT_TRUE(input::typeText(w, c.typed));
        else
            ASSERT_TRUE(input::pressKey(w, c.vk, c.modifiers));
        pump(table, w);
        auto commands = received(WM_COMMAND);
        if (!c.command) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_EQ(commands.size(), 1u);
        // The high word of 1 marks a command that came from an accelerator: Ctrl+Shift+N gives
        // MAKEWPARAM(2, 1), which is 0x10002.
        EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.command, 1));
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST_F(AcceleratorTest, TablesCopyAndADestroyedTableIsRefused) {
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'C', 10}, {FVIRTKEY, VK_DELETE, 11}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    // Without a destination the call only answers how many entries there are.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 2);
    ACCEL copy[2]{};
    // With room for one entry, one is copied, and the second keeps the zeros it was initialised
    // with.
    EXPECT_EQ(CopyAcceleratorTableA(table, copy, 1), 1);
    EXPECT_EQ(copy[0].cmd, 10);
    EXPECT_EQ(copy[1].cmd, 0);
    EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);

    ASSERT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ACCEL_HANDLE));
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
    HWND w = makeWindow();
    // Built by hand and passed straight to the translation, so the result does not depend on the
    // message loop.
    MSG msg{w, WM_KEYDOWN, 'C', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(w, table, &msg), 0);
}

} // namespace
} // namespace afx::test
