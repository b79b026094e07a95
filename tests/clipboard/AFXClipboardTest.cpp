/*
 * Drives the clipboard class against the platform's clipboard and checks the results through raw
 * Win32 calls, so a wrong wrapper can't confirm itself. Calls made outside an explicit opening act
 * as openings of their own, and the tests compare that with calls grouped between Open and Close.
 * Live handle counts taken before and after show whether windows and memory blocks are given back.
 * The last tests start child processes, which report through exit statuses and, where the
 * clipboard must stay held, keep in step with the parent through marker files in the runtime
 * directory.
 */
#include "clipboard/AFXClipboard.h"
#include "clipboard/AFXGlobalClipboard.h"
#include "platform/framework/CWinThread.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"
#include "tests/clipboard/ClipboardTestSupport.h"
#include "tests/support/PlatformTest.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using afx::platform::HandleKind;
using afx::platform::liveHandleCount;
using namespace afx::test;

// Shows the object's state, which the class keeps to itself.
class ProbeClipboard : public AFXClipboard {
public:
    int OpenCount() const { return m_nOpenCount; }
    CWnd* Window() const { return m_pWnd; }
    BOOL OwnsWindow() const { return m_bOwnsWindow; }
};

// XDG_RUNTIME_DIR must be set before the call, because a std::string can't be built from a null
// pointer. Parent and child meet on the same path by passing the same name.
std::string runtimeFile(const char* name) {
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
}

class Clipboard : public afx::test::PlatformTest {
protected:
    UINT custom_ = 0;
    void SetUp() override {
        PlatformTest::SetUp();
        // Registering a name that already exists yields the same number, so the holder process
        // below gets this same format by using the same name.
        custom_ = RegisterClipboardFormatA("AFX Test Format");
    }
};

// An opening empties the clipboard once, at its first write, and later writes in it add to what is
// there. Text followed by data inside one opening therefore leaves 2 formats, while the same two
// calls alone are two openings: the second empties away the text and leaves 1.
TEST_F(Clipboard, OneEmptyingPerOuterOpening) {
    enum Op { Text1, Text2, Data };
    struct Case {
        const char* what;
        bool outer;
        std::vector<Op> ops;
        // A null pointer here means that CF_TEXT must be gone.
        const char* text; // CF_TEXT afterwards, with its zero
        bool custom;      // the custom format afterwards
        int count;
    } cases[] = {
        {"two texts alone", false, {Text1, Text2}, "second", false, 1},
        {"two texts in one opening", true, {Text1, Text2}, "second", false, 1},
        {"text and data in one opening", true, {Text1, Data}, "first", true, 2},
        {"text and data alone", false, {Text1, Data}, nullptr, true, 1},
        {"data and text in one opening", true, {Data, Text2}, "second", true, 2},
    };
    for (const auto& c : cases) {
        // Old content goes in through plain Win32 calls, under a format that no case writes. If it
        // is still there afterwards, the emptying was skipped.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_OEMTEXT, makeBlock("older content"));
        CloseClipboard();

        AFXClipboard clipboard;
        if (c.outer)
            clipboard.Open();
        for (Op op : c.ops) {
            if (op == Text1)
                clipboard.SetText("first", 5);
            else if (op == Text2)
                clipboard.SetString("second");
            else
                clipboard.SetData(custom_, makeBlock("data"));
        }
        if (c.outer)
            clipboard.Close();

        // The stored zero is part of the comparison: "second" must come back as seven bytes.
        EXPECT_EQ(readData(CF_TEXT), c.text ? std::string(c.text) + '\0' : "<absent>") << c.what;
        EXPECT_EQ(readData(custom_), c.custom ? "data" : "<absent>") << c.what;
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_OEMTEXT)) << c.what;
        EXPECT_EQ(clipboard.CountFormats(), c.count) << c.what;
    }
}

TEST_F(Clipboard, OpeningNestsAndOnlyTheOutermostPairReachesTheSystem) {
    ProbeClipboard clipboard;
    // If this unmatched close took the count to -1, the two opens below would reach 1 instead of
    // 2.
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 0) << "a close without an open does nothing";
    clipboard.Open();
    clipboard.Open();
    EXPECT_EQ(clipboard.OpenCount(), 2);
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 1);
    // Asks from another thread because the count alone can't show whether the system clipboard is
    // really held.
    EXPECT_FALSE(otherThreadCanOpen()) << "still open after the inner close";
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 0);
    EXPECT_TRUE(otherThreadCanOpen());
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 0);
}

// The size counts the terminating zero: 6 gives five characters and a zero, 1 gives just the zero,
// and 0 writes nothing. With no text on the clipboard the buffer stays untouched whatever its
// size.
TEST_F(Clipboard, GetTextFillsOnlyWhatTheBufferHolds) {
    struct Case {
        const char* text; // on the clipboard, or none
        int size;
        int result;
        const char* buffer; // afterwards
    } cases[] = {
        {"Clipboard", 6, 5, "Clipb"},   {"Clipboard", 1, 0, ""},
        {"Clipboard", 0, 0, "@@@@@@@"}, {"Clipboard", 64, 9, "Clipboard"},
        {nullptr, 6, 0, "@@@@@@@"},
    };
    for (const auto& c : cases) {
        // In the case without text, the SetBytes call also empties away the text left by the case
        // before it.
        AFXClipboard clipboard;
        if (c.text)
            clipboard.SetString(c.text);
        else
            clipboard.SetBytes(custom_, "x", 1);
        char buffer[64];
        std::memset(buffer, '@', sizeof buffer);
        // An untouched buffer thus reads as seven '@' signs. A missing terminator shows too: size
        // 6 would then read "Clipb@@" instead of "Clipb".
        buffer[7] = '\0';
        EXPECT_EQ(clipboard.GetText(buffer, c.size), c.result) << c.size;
        EXPECT_STREQ(buffer, c.buffer) << c.size;
        // GetString takes no size, so it must return the whole text even where GetText cut it
        // short.
        EXPECT_EQ(clipboard.GetString(), c.text ? c.text : "");
    }
}

TEST_F(Clipboard, CopiesPutTheirBytesAndTheTextItsZero) {
    AFXClipboard clipboard;
    // The 'X' lies just past the given length. Copying n + 1 bytes from the source, instead of
    // adding a zero, would store "abcX".
    const char unterminated[] = {'a', 'b', 'c', 'X'};
    clipboard.SetText(unterminated, 3);
    EXPECT_EQ(readData(CF_TEXT), std::string("abc\0", 4)) << "n + 1 bytes, the last one zero";
    clipboard.SetText("", 0);
    EXPECT_EQ(readData(CF_TEXT), std::string(1, '\0'));
    // The zero in the middle shows that the length decides: a copy that stopped at a zero would
    // store one byte, not three.
    clipboard.SetBytes(custom_, "\1\0\2", 3);
    EXPECT_EQ(readData(custom_), std::string("\1\0\2", 3)) << "exactly the bytes, no zero added";

    // The handle belongs to the clipboard, so the test holds it open while looking at the block.
    // The size of 0 after Close shows that the handle must not be kept beyond it.
    clipboard.Open();
    HANDLE h = clipboard.GetData(custom_);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 3u) << "valid while the caller keeps the clipboard open";
    clipboard.Close();
    EXPECT_EQ(GlobalSize(h), 0u) << "and the clipboard's own once it is closed";
    EXPECT_EQ(clipboard.GetData(CF_DIB), nullptr);
}

TEST_F(Clipboard, EnumFormatWalksFromTheFirstToZero) {
    AFXClipboard clipboard;
    // The three writes need one common opening; separately, each would empty away the one before
    // and the count would be 1.
    clipboard.Open();
    clipboard.SetString("text");
    clipboard.SetBytes(custom_, "c", 1);
    clipboard.SetBytes(CF_DIB, "d", 1);
    clipboard.Close();
    ASSERT_EQ(clipboard.CountFormats(), 3);
    // Formats come back in the order they were set. The argument is a position, not the preceding
    // format as in EnumClipboardFormats, and positions past the end, here 3 and 4, give 0.
    const WORD expected[] = {CF_TEXT, WORD(custom_), CF_DIB, 0, 0};
    for (UINT i = 0; i < 5; ++i)
        EXPECT_EQ(clipboard.EnumFormat(i), expected[i]) << i;
    EXPECT_TRUE(clipboard.IsFormatAvailable(CF_DIB));
    EXPECT_FALSE(clipboard.IsFormatAvailable(CF_OEMTEXT));
    // Format names are compared without regard to case.
    EXPECT_EQ(clipboard.RegisterFormat("afx test FORMAT"), custom_);

    clipboard.Empty();
    EXPECT_EQ(clipboard.CountFormats(), 0);
    EXPECT_EQ(clipboard.EnumFormat(0), 0);
}

// Behaves just like DefWindowProcA but has another address, which lets the test tell the foreign
// class from the clipboard's own.
LRESULT CALLBACK otherProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(Clipboard, AThreadWithoutMainWindowOwnsItThroughAUtilityWindow) {
    // A class of that name with another procedure is replaced by the clipboard's own.
    HINSTANCE instance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    WNDCLASSA foreign{};
    foreign.lpfnWndProc = otherProcedure;
    foreign.hInstance = instance;
    foreign.lpszClassName = "ZQCBUtilWnd";
    UnregisterClassA("ZQCBUtilWnd", instance); // left by an earlier test of this process
    ASSERT_NE(RegisterClassA(&foreign), 0);

    std::size_t windows = liveHandleCount(HandleKind::Window);
    ProbeClipboard clipboard;
    // The second round shows that the object can be reopened after its window is gone, this time
    // with its class already registered.
    for (int round = 0; round < 2; ++round) {
        clipboard.Open();
        clipboard.Open();
        ASSERT_TRUE(clipboard.OwnsWindow());
        HWND hwnd = clipboard.Window()->GetSafeHwnd();
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(GetOpenClipboardWindow(), hwnd);
        EXPECT_EQ(liveHandleCount(HandleKind::Window), windows + 1) << "one window per opening";
        char className[32] = {};
        GetClassNameA(hwnd, className, sizeof className);
        EXPECT_STREQ(className, "ZQCBUtilWnd");
        clipboard.SetString("owned");
        // Emptying makes the window that opened the clipboard its owner, so this holds after the
        // first write, not after Open alone.
        EXPECT_EQ(GetClipboardOwner(), hwnd);
        clipboard.Close();
        EXPECT_EQ(liveHandleCount(HandleKind::Window), windows + 1);
        clipboard.Close();
        EXPECT_EQ(liveHandleCount(HandleKind::Window), windows) << "gone at the outermost close";
        EXPECT_EQ(clipboard.Window(), nullptr);
        EXPECT_FALSE(clipboard.OwnsWindow());
        EXPECT_FALSE(IsWindow(hwnd));
    }
    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(instance, "ZQCBUtilWnd", &wc));
    EXPECT_EQ(wc.lpfnWndProc, DefWindowProcA);
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hbrBackground, nullptr);
    // Registration is expected to fail here; it would succeed if the outermost close had also
    // removed the class.
    EXPECT_EQ(RegisterClassA(&wc), 0) << "the class stays registered for later openings";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
}

TEST_F(Clipboard, AThreadsMainWindowOwnsItAndIsLeftAlone) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "ClipboardTestMain";
    RegisterClassA(&wc);
    std::thread([] {
        CWinThread thread;
        // The thread object lives on the stack, so the framework must not delete it.
        thread.m_bAutoDelete = FALSE;
        afx::platform::setCurrentThreadObject(&thread);
        CWnd main;
        ASSERT_TRUE(main.Create("ClipboardTestMain", "main", 0, CRect(0, 0, 10, 10), nullptr, 0));
        thread.m_pMainWnd = &main;
        // Counted after the main window exists, so one more window could only come from the
        // clipboard.
        std::size_t windows = liveHandleCount(HandleKind::Window);

        ProbeClipboard clipboard;
        clipboard.Open();
        EXPECT_EQ(clipboard.Window(), &main);
        EXPECT_FALSE(clipboard.OwnsWindow());
        EXPECT_EQ(GetOpenClipboardWindow(), main.GetSafeHwnd());
        EXPECT_EQ(liveHandleCount(HandleKind::Window), windows) << "no utility window";
        clipboard.SetString("from the main window");
        clipboard.Close();
        EXPECT_EQ(GetClipboardOwner(), main.GetSafeHwnd());
        EXPECT_EQ(clipboard.Window(), &main) << "kept until the next outermost opening";
        EXPECT_TRUE(IsWindow(main.GetSafeHwnd()));

        // Both pointers refer to locals of this lambda and are cleared before those are destroyed.
        thread.m_pMainWnd = nullptr;
        afx::platform::setCurrentThreadObject(nullptr);
    }).join();
}

TEST_F(Clipboard, TheGlobalObjectIsMadeOnceAndDeletedOnce) {
    EXPECT_EQ(AFXGetGlobalClipboard(), nullptr);
    // Deleting when there is no object must do no harm.
    AFXDeleteGlobalClipboard();
    AFXGlobalClipboard* created = AFXCreateGlobalClipboard();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(AFXCreateGlobalClipboard(), created);
    EXPECT_EQ(AFXGetGlobalClipboard(), created);
    created->SetString("global");
    EXPECT_EQ(created->GetString(), "global");
    AFXDeleteGlobalClipboard();
    EXPECT_EQ(AFXGetGlobalClipboard(), nullptr);
}

// --- Across processes ------------------------------------------------------------------------

AFX_CHILD_MAIN(afxClipboardSet) {
    AFXClipboard clipboard;
    clipboard.SetString(args.at(0));
    return clipboard.GetString() == args.at(0) ? 0 : 1;
}

// Exit status 2 means the release didn't come in time, 3 that the content changed while held, and
// 0 that it stayed intact.
AFX_CHILD_MAIN(afxClipboardHold) {
    AFXClipboard clipboard;
    clipboard.Open();
    clipboard.SetString("holder's text");
    clipboard.SetBytes(RegisterClipboardFormatA("AFX Test Format"), "holder's data", 13);
    // Signalled after both writes, so the parent starts its attempts with the clipboard already
    // held and filled.
    touch(runtimeFile("held"));
    if (!waitForFile(runtimeFile("release")))
        return 2;
    bool intact = clipboard.GetString() == "holder's text" && clipboard.CountFormats() == 2;
    clipboard.Close();
    return intact ? 0 : 3;
}

TEST_F(Clipboard, TextOutlivesTheProcessThatSetIt) {
    ChildProcess child("afxClipboardSet", {"set by a child"});
    // Waiting first makes sure the child is gone before its text is read.
    ASSERT_EQ(child.wait(), 0);
    AFXClipboard clipboard;
    EXPECT_EQ(clipboard.GetString(), "set by a child");
}

TEST_F(Clipboard, WhileAnotherProcessHoldsItWritesAreRefusedAndReadsFindNothing) {
    AFXClipboard clipboard;
    // Gives the clipboard earlier text, so the reads below would show it if they got past the
    // holder.
    clipboard.SetString("published before");
    ChildProcess holder("afxClipboardHold");
    ASSERT_TRUE(waitForFile(runtimeFile("held")));

    // Taken once the holder is ready. Each refused write may leave behind the block it had
    // prepared, and the refused opening a utility window; the counts after Close would reveal
    // either.
    std::size_t blocks = liveHandleCount(HandleKind::GlobalMemory);
    std::size_t windows = liveHandleCount(HandleKind::Window);
    clipboard.Open();
    clipboard.SetString("intruder");
    clipboard.SetText("intruder", 8);
    clipboard.SetBytes(custom_, "intruder", 8);
    EXPECT_EQ(clipboard.GetString(), "");
    char buffer[8] = "@@@@@@@";
    EXPECT_EQ(clipboard.GetText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "@@@@@@@");
    EXPECT_EQ(clipboard.GetData(CF_TEXT), nullptr);
    EXPECT_EQ(clipboard.EnumFormat(0), 0);
    clipboard.Close();
    EXPECT_EQ(liveHandleCount(HandleKind::GlobalMemory), blocks) << "refused copies are freed";
    EXPECT_EQ(liveHandleCount(HandleKind::Window), windows);

    touch(runtimeFile("release"));
    // The holder must have closed the clipboard before the reads below can succeed, so the wait
    // comes first.
    EXPECT_EQ(holder.wait(), 0) << "the holder's content was damaged";
    EXPECT_EQ(clipboard.GetString(), "holder's text");
    EXPECT_EQ(readData(custom_), "holder's data");
}

} // namespace
