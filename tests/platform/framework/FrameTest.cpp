// Frames loaded from resources, commands from menus and accelerators through the frame's
// pre-translation, routing to the application, closing and the program's message loop.
#include "platform/framework/Afx.h"
#include "platform/user/Input.h"

#include "tests/platform/framework/TestResources.h"
#include "tests/support/PlatformTest.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace afx::test {
namespace {

// Tests build a real CWinApp and CFrameWnd pair for each case and watch what reaches them.
// Handlers of both classes append to one shared journal, so a test can check order as well as
// delivery; SetUp empties it, and loading a frame adds an entry of its own. Input is queued first
// and handled only when a test calls pump or the application's Run. The application object must
// exist before a frame is loaded, and it is destroyed after the queue has been drained.
std::vector<std::string> journal;

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("FrameTestApp") {}
    std::vector<LONG> idleCounts;
    // Scripted idle: called with the count, answers what OnIdle answers.
    std::function<BOOL(LONG)> idleScript;

    // Records the count before anything else, so idleCounts shows each call even when the script
    // ends the loop. A script replaces the framework's idle work completely; without one the base
    // class decides.
    BOOL OnIdle(LONG lCount) override {
        idleCounts.push_back(lCount);
        if (idleScript)
            return idleScript(lCount);
        return CWinApp::OnIdle(lCount);
    }
    void OnAppCommand() { journal.push_back("app command"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_TEST_APP, OnAppCommand)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
public:
    explicit TestFrame(bool* deleted = nullptr) : deleted_(deleted) {}
    // The only sign a test gets that the frame object is gone, so the flag must outlive the frame.
    ~TestFrame() override {
        if (deleted_)
            *deleted_ = true;
    }
    // Runs while LoadFrame is still creating the window. The menu comparison is made here because
    // the creation parameters are valid only during this call; it shows that the default menu was
    // loaded before the window was made.
    int OnCreate(LPCREATESTRUCT cs) {
        journal.push_back("frame create");
        createdWithMenu = m_hMenuDefault != nullptr && cs->hMenu == m_hMenuDefault;
        return CFrameWnd::OnCreate(cs);
    }
    void OnHello() { journal.push_back("hello"); }
    LRESULT OnRecord(WPARAM w, LPARAM) {
        journal.push_back("posted " + std::to_string(w));
        return 0;
    }
    bool createdWithMenu = false;
    DECLARE_MESSAGE_MAP()

private:
    bool* deleted_;
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_TEST_HELLO, OnHello)
ON_MESSAGE(WM_APP + 1, OnRecord)
END_MESSAGE_MAP()

class FrameTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
        app_ = std::make_unique<TestApp>();
    }
    // Drains the queue first, a leftover WM_QUIT included, so that nothing posted by one test
    // reaches the next one's loop. The application goes before the temporary maps are emptied, and
    // the base fixture comes last.
    void TearDown() override {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        app_.reset();
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
        PlatformTest::TearDown();
    }
    // Handles what is queued now, through the application's pre-translation.
    void pump() {
        MSG m;
        // Only peeks, because PumpMessage fetches the message itself. A WM_QUIT therefore stays
        // queued for the test to find. The limit of 1000 ends the loop if handling messages keeps
        // producing new ones.
        for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) {
            if (m.message == WM_QUIT)
                return;
            app_->PumpMessage();
        }
    }
    // The frame is allocated with new and never deleted by the tests: destroying its window
    // deletes it. A failed LoadFrame has already deleted it too, so the null return leaves nothing
    // to release.
    TestFrame* loadFrame(bool* deleted = nullptr) {
        auto* frame = new TestFrame(deleted);
        if (!frame->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE))
            return nullptr;
        app_->m_pMainWnd = frame;
        return frame;
    }
    std::unique_ptr<TestApp> app_;
};

TEST_F(FrameTest, LoadFrameTakesTitleMenuAcceleratorsAndIconFromTheResource) {
    TestFrame* frame = loadFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(journal, std::vector<std::string>{"frame create"}); // before LoadFrame returned
    EXPECT_TRUE(frame->createdWithMenu);
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, "Test frame");
    EXPECT_EQ(GetMenu(frame->m_hWnd), frame->m_hMenuDefault);
    EXPECT_EQ(GetMenuItemCount(frame->m_hMenuDefault), 1);
    EXPECT_NE(frame->GetDefaultAccelerator(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(AfxGetMainWnd(), frame);
    frame->DestroyWindow();
}

TEST_F(FrameTest, MenuPicksAndAcceleratorsArriveAsCommandsAtTheirHandlers) {
    TestFrame* frame = loadFrame();
    ASSERT_NE(frame, nullptr);
    // Drops the entry made while the frame was created, leaving only what the command adds.
    journal.clear();
    ASSERT_TRUE(platform::input::pickMenuItem(frame->m_hWnd, ID_TEST_HELLO));
    pump();
    EXPECT_EQ(journal, std::vector<std::string>{"hello"});

    journal.clear();
    ASSERT_TRUE(platform::input::pressKey(frame->m_hWnd, 'H', platform::input::Control));
    pump();
    EXPECT_EQ(journal, std::vector<std::string>{"hello"});

    // Without the modifier the key is no command.
    journal.clear();
    ASSERT_TRUE(platform::input::pressKey(frame->m_hWnd, 'H'));
    pump();
    EXPECT_TRUE(journal.empty());

    // A command the frame does not handle goes on to the application.
    ASSERT_TRUE(platform::input::pickMenuPath(frame->m_hWnd, "File/App"));
    pump();
    EXPECT_EQ(journal, std::vector<std::string>{"app command"});
    // Neither message map has an entry for this ID, so routing runs through frame and application
    // and reports it unhandled.
    EXPECT_FALSE(frame->OnCmdMsg(0x7777, CN_COMMAND, nullptr, nullptr));
    frame->DestroyWindow();
}

TEST_F(FrameTest, ClosingTheMainFrameDestroysItDeletesItAndQuits) {
    bool deleted = false;
    TestFrame* frame = loadFrame(&deleted);
    ASSERT_NE(frame, nullptr);
    // The handle is copied now because the frame object no longer exists after pump.
    HWND h = frame->m_hWnd;
    ASSERT_TRUE(platform::input::requestClose(h));
    pump();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
}

TEST_F(FrameTest, FailedLoadDeletesTheFrame) {
    bool deleted = false;
    auto* frame = new TestFrame(&deleted);
    EXPECT_FALSE(frame->LoadFrame(999)); // no menu of that ID
    EXPECT_TRUE(deleted);
}

TEST_F(FrameTest, RecalcLayoutMakesThePaneFillTheClientArea) {
    TestFrame* frame = loadFrame();
    ASSERT_NE(frame, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "FrameTestPane";
    ASSERT_TRUE(AfxRegisterClass(&wc));
    CWnd pane;
    // Starts at 2 by 2 pixels, so matching the client area can only come from the layout. The ID
    // AFX_IDW_PANE_FIRST is what marks this child as the one to stretch.
    ASSERT_TRUE(pane.Create("FrameTestPane", "", WS_CHILD | WS_VISIBLE, CRect(1, 2, 3, 4), frame,
                            AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    CRect client, paneRect;
    frame->GetClientRect(&client);
    pane.GetClientRect(&paneRect);
    EXPECT_EQ(paneRect.Width(), client.Width());
    EXPECT_EQ(paneRect.Height(), client.Height());
    // The pane's window goes before the frame's, and both before the class is unregistered, which
    // fails while a window of that class exists.
    pane.DestroyWindow();
    frame->DestroyWindow();
    UnregisterClassA("FrameTestPane", AfxGetInstanceHandle());
}

TEST_F(FrameTest, QuitPostedBehindOtherMessagesIsSeenAfterThem) {
    TestFrame* frame = loadFrame();
    ASSERT_NE(frame, nullptr);
    journal.clear();
    frame->PostMessage(WM_APP + 1, 1);
    frame->PostMessage(WM_APP + 1, 2);
    PostQuitMessage(7);
    // Posted after the quit request and still handled: WM_QUIT is delivered only once no posted
    // messages remain.
    frame->PostMessage(WM_APP + 1, 3);
    app_->idleScript = [](LONG) { return FALSE; };
    int code;
    {
        afx::test::LoopWatchdog watchdog;
        code = app_->Run();
    }
    EXPECT_EQ(code, 7);
    EXPECT_EQ(journal, (std::vector<std::string>{"posted 1", "posted 2", "posted 3"}));
    frame->DestroyWindow();
}

TEST_F(FrameTest, IdleCountsRunWhileTheQueueIsEmptyAndRestartAfterIdleMessages) {
    TestFrame* frame = loadFrame();
    ASSERT_NE(frame, nullptr);
    HWND h = frame->m_hWnd;
    int round = 0;
    // Trace of the counts: 0, 1 and 2 run on an empty queue, and at 2 a message is posted.
    // Handling it restarts at 0, where the first move is posted; that restarts at 0 again, where
    // the same move is repeated. The repeat does not reset, so the next count is 1, and there the
    // script quits.
    app_->idleScript = [&](LONG count) -> BOOL {
        if (round == 0 && count == 2) { // a message arrives while idle work wants more
            round = 1;
            PostMessageA(h, WM_APP + 1, 10, 0);
        } else if (round == 1) { // a first mouse move is an idle message: restart at 0
            round = 2;
            PostMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        } else if (round == 2) { // the same move again is not: the count goes on
            round = 3;
            PostMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        } else if (round == 3) {
            PostQuitMessage(3);
            return FALSE;
        }
        return TRUE;
    };
    int code;
    {
        afx::test::LoopWatchdog watchdog;
        code = app_->Run();
    }
    EXPECT_EQ(code, 3);
    EXPECT_EQ(app_->idleCounts, (std::vector<LONG>{0, 1, 2, 0, 0, 1}));
    frame->DestroyWindow();
}

TEST_F(FrameTest, DefaultIdleWorkAndIdleMessages) {
    // The qualified call bypasses the override, so nothing is recorded. The default work asks for
    // one more round at count 0 and is finished from count 1 on.
    EXPECT_TRUE(app_->CWinApp::OnIdle(0));
    EXPECT_FALSE(app_->CWinApp::OnIdle(1));
    EXPECT_FALSE(app_->CWinApp::OnIdle(5));

    MSG m{};
    struct Case {
        UINT message;
        BOOL idle;
    } cases[] = {{WM_PAINT, FALSE}, {0x0118, FALSE}, {WM_APP, TRUE}, {WM_KEYDOWN, TRUE}};
    for (const Case& c : cases) {
        m.message = c.message;
        EXPECT_EQ(app_->IsIdleMessage(&m), c.idle) << c.message;
    }
    // These checks depend on their order, since the application remembers the last mouse position:
    // (3,4) is new, then repeated, and (3,5) is new again.
    m.message = WM_MOUSEMOVE;
    m.pt = {3, 4};
    EXPECT_TRUE(app_->IsIdleMessage(&m));
    EXPECT_FALSE(app_->IsIdleMessage(&m)); // same place again
    m.pt = {3, 5};
    EXPECT_TRUE(app_->IsIdleMessage(&m));
}

TEST_F(FrameTest, ApplicationGlobals) {
    EXPECT_EQ(AfxGetApp(), app_.get());
    EXPECT_EQ(AfxGetThread(), app_.get());
    EXPECT_STREQ(app_->m_pszAppName, "FrameTestApp");
    EXPECT_STREQ(app_->m_pszProfileName, "FrameTestApp.ini");
    EXPECT_STREQ(AfxGetAppName(), "FrameTestApp");
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleA(nullptr));

    CString piece;
    struct Case {
        const char* full;
        int index;
        BOOL found;
        const char* piece;
    } cases[] = {{"a\nbb\nccc", 0, TRUE, "a"}, {"a\nbb\nccc", 2, TRUE, "ccc"},
                 {"a\nbb\nccc", 3, FALSE, ""}, {"", 0, TRUE, ""},
                 {"a\n\nc", 1, TRUE, ""},      {nullptr, 0, FALSE, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(AfxExtractSubString(piece, c.full, c.index), c.found) << c.index;
        EXPECT_STREQ(piece, c.piece);
    }

    CWnd owner;
    app_->m_pMainWnd = &owner;
    platform::clearMessageBoxes();
    // One answer is queued for two boxes: the first returns IDNO, and the second, with nothing
    // queued, returns IDOK.
    platform::queueMessageBoxAnswer(IDNO);
    EXPECT_EQ(AfxMessageBox("text", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(IDS_TEST_PROMPT), IDOK);
    EXPECT_EQ(AfxMessageBox(12345), 0); // no such string: no box
    auto boxes = platform::shownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "FrameTestApp");
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[1].text, "Prompt text");
    // The owner is a local that dies before TearDown destroys the application, so the pointer is
    // cleared here.
    app_->m_pMainWnd = nullptr;
}

TEST_F(FrameTest, StandardSettingsComeFromTheApplicationsProfile) {
    app_->LoadStdProfileSettings(0);
    EXPECT_EQ(app_->m_nNumPreviewPages, 0); // no file: the default
    {
        // The name matches m_pszProfileName. XDG_CONFIG_HOME must be set, as a std::string cannot
        // be built from a null pointer. The enclosing block closes the stream, so the text is in
        // the file before the settings are read again.
        std::ofstream ini(std::string(std::getenv("XDG_CONFIG_HOME")) + "/FrameTestApp.ini");
        ini << "[Settings]\nPreviewPages=3\n";
    }
    app_->LoadStdProfileSettings(0);
    EXPECT_EQ(app_->m_nNumPreviewPages, 3);
    EXPECT_EQ(app_->m_nMaxMRU, 0u);
}

TEST_F(FrameTest, WaitCursorsNest) {
    // Compares against the starting count, so the test does not depend on it being zero.
    const int start = platform::waitCursorCount();
    app_->BeginWaitCursor();
    app_->BeginWaitCursor();
    EXPECT_EQ(platform::waitCursorCount(), start + 2);
    app_->EndWaitCursor();
    app_->EndWaitCursor();
    EXPECT_EQ(platform::waitCursorCount(), start);
}

TEST_F(FrameTest, ActiveWindowComesBeforeTheMainWindow) {
    CWnd main, active;
    app_->m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    app_->m_pActiveWnd = &active;
    EXPECT_EQ(app_->GetMainWnd(), &active);
    EXPECT_EQ(AfxGetMainWnd(), &active);
    // Both windows are locals, so the application must let go of them before they are destroyed.
    app_->m_pMainWnd = app_->m_pActiveWnd = nullptr;
}

} // namespace
} // namespace afx::test
