/*
 * Checks the thread's message queue: the order and filters of retrieval, the characters made from
 * keys, the key state, and sending as opposed to posting. Messages enter through PostMessageA or
 * the input API and leave through an explicit GetMessageA or PeekMessageA loop, or through pump
 * where just the outcome matters. What reached a window's procedure is then read back with
 * received.
 */
#include "tests/platform/user/UserFixture.h"

namespace afx::test {
namespace {

class MessageQueueTest : public UserTest {};

TEST_F(MessageQueueTest, QuitIsRetrievedAfterTheMessagesAheadOfIt) {
    HWND w = makeWindow();
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    // The quit request is not queued in its turn but held back until no posted message is left.
    // WM_USER + 3, posted after it, is therefore still retrieved first.
    PostQuitMessage(7);
    PostMessageA(w, WM_USER + 3, 0, 0);
    std::vector<UINT> seen;
    MSG msg;
    BOOL result;
    // GetMessageA answers 0 for WM_QUIT and -1 for an error, and either ends the loop. msg then
    // still holds the message that ended it, which the checks below read.
    for (int i = 0; i < 10 && (result = GetMessageA(&msg, nullptr, 0, 0)) > 0; ++i) {
        seen.push_back(msg.message);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(7));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(received(WM_USER + 1).size(), 1u) << "posted messages reach the procedure";
    EXPECT_TRUE(received(WM_USER + 2).empty()) << "a thread message has no window";
}

TEST_F(MessageQueueTest, PeekHonoursRemovalAndFilters) {
    HWND a = makeWindow("a"), b = makeWindow("b");
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_APP, 3, 0);
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, which is why the value 1 turns up again in the
    // last successful peek.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(1));
    // Filters pass over messages that do not match without losing them: this takes b's message
    // from behind a's, and the next call takes WM_APP by its number.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(2));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(3));
    EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(1));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    DestroyWindow(b);
    // -1 is neither a message nor WM_QUIT, so a loop that tests the result just for non-zero would
    // go on with a window that no longer exists.
    EXPECT_EQ(GetMessageA(&msg, b, 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageA(b, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageQueueTest, TranslateMessagePostsTheCharacterOfAKey) {
    HWND w = makeWindow();
    struct Case {
        UINT vk;
        unsigned modifiers;
        UINT charMessage;
        WPARAM ch;
    };
    const Case cases[] = {
        {'A', afx::platform::input::None, WM_CHAR, 'a'},
        {'A', afx::platform::input::Shift, WM_CHAR, 'A'},
        {'7', afx::platform::input::None, WM_CHAR, '7'},
        {'Q', afx::platform::input::Alt, WM_SYSCHAR, 'q'},
        {VK_F5, afx::platform::input::None, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        clearReceived();
        ASSERT_TRUE(afx::platform::input::pressKey(w, c.vk, c.modifiers));
        pump();
        auto chars = received(WM_CHAR);
        auto sys = received(WM_SYSCHAR);
        // Both kinds are put in one list, so a character that arrives under the wrong message, or
        // under both, fails the checks below.
        chars.insert(chars.end(), sys.begin(), sys.end());
        if (!c.charMessage) {
            EXPECT_TRUE(chars.empty());
            continue;
        }
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].message, c.charMessage);
        EXPECT_EQ(chars[0].wParam, c.ch);
    }
}

TEST_F(MessageQueueTest, KeyStateChangesAsTheKeysAreRetrieved) {
    HWND w = makeWindow();
    afx::platform::input::pressKey(w, 'N', afx::platform::input::Control);
    // GetKeyState sets the high bit of a SHORT for a key that is down, so down reads as negative.
    // The state follows the messages retrieved, not the moment the input was made.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "nothing retrieved yet";
    MSG msg;
    bool sawKey = false;
    for (int i = 0; i < 10 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_KEYDOWN && msg.wParam == 'N') {
            sawKey = true;
            EXPECT_LT(GetKeyState(VK_CONTROL), 0);
            EXPECT_LT(GetKeyState('N'), 0);
        }
    }
    EXPECT_TRUE(sawKey);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState('N'), 0);
}

TEST_F(MessageQueueTest, SendMessageOnTheSameThreadCallsTheProcedureDirectly) {
    HWND w = makeWindow();
    answer(WM_USER, [](HWND, WPARAM wParam, LPARAM) { return LRESULT(wParam * 2); });
    // No loop runs here: the procedure's answer, 21 * 2, comes straight back as the result.
    EXPECT_EQ(SendMessageA(w, WM_USER, 21, 0), 42);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing was queued";
}

} // namespace
} // namespace afx::test
