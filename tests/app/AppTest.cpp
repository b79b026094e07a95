// The application object: start-up and its failures, the exit command, shutting down, hiding
// the application and the program's name.
#include "tests/support/HostFixture.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "platform/Win32.h"
#include "platform/kernel/Runtime.h"

#include <stdexcept>
#include <utility>

namespace afx::test {
namespace {

using afx::platform::HandleKind;
using afx::platform::liveHandleCount;
using Names = std::vector<std::string>;

// Adds nothing to HostTest, which supplies the application and the journal; the type gives these
// tests a suite name of their own.
class AppTest : public HostTest {};

TEST_F(AppTest, ConstructionLeavesEverythingEmptyWithAutomationOn) {
    EXPECT_EQ(app->GetFrameCount(), 0);
    // ExitInstance sets this flag and leaves it set, so it must start clear, or closing the last
    // frame would not end the program.
    EXPECT_FALSE(app->m_bFlushingFrames);
    EXPECT_EQ(app->m_nDisableCount, 0);
    EXPECT_TRUE(app->m_idleFunctions.empty());
    EXPECT_TRUE(app->IsAutomationEnabled());
    EXPECT_EQ(app->m_singleInstance.GetClassNameA(), CString(""));
    EXPECT_EQ(AfxGetApp(), app.get());
    EXPECT_EQ(app->GetRuntimeClass(), RUNTIME_CLASS(CWinApp)) << "no class record of its own";
}

TEST_F(AppTest, InitInstanceOpensRegistersAndShowsTheFirstFrameAsTheMainWindow) {
    // Set before start(), because the start itself shows the main window with this command.
    app->m_nCmdShow = SW_SHOW;
    HostFrame* frame = start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app->m_pMainWnd, frame);
    EXPECT_EQ(app->GetFrameCount(), 1);
    EXPECT_TRUE(frame->m_bShowInitialView);
    EXPECT_TRUE(::IsWindowVisible(frame->GetSafeHwnd()));
    // The whole journal is compared, so an extra, missing or reordered step fails: the view is
    // created and shown before the menu is filled, and activated last.
    EXPECT_EQ(journal.entries(), (Names{"app.CreateFrame", "F1.CreateDefaultView", "F1:d1.ShowView",
                                        "F1.AddToMenu", "F1.InitView", "F1:d1.ActivateView"}));
}

// One way for a start to fail. arrange sets it up on a fresh application, and frameMade says
// whether a frame object came into being, in which case its deletion must appear in the journal.
struct StartFailure {
    const char* title;
    std::function<void(HostApp&)> arrange;
    bool frameMade;
};

TEST_F(AppTest, FailedStartAnswersFalseWithNothingRegisteredAndNothingLeft) {
    const std::vector<StartFailure> failures = {
        {"the factory answers null", [](HostApp& a) { a.failFactory = 1; }, false},
        {"the factory throws", [](HostApp& a) { a.throwFactory = true; }, false},
        {"the window is refused before it exists",
         [](HostApp& a) { a.onFrameMade = [](HostFrame& f) { f.failPreCreate = true; }; }, true},
        {"WM_CREATE fails", [](HostApp& a) { a.failFrameLoad = true; }, true},
    };
    // Handles are compared with a count taken beforehand rather than with zero, so windows that
    // the fixture itself holds don't matter.
    const std::size_t windowsBefore = liveHandleCount(HandleKind::Window);
    for (const StartFailure& failure : failures) {
        SCOPED_TRACE(failure.title);
        // The old application goes first; assigning alone would construct the new one while the
        // old still existed. The journal is cleared after both steps, so the old one's destruction
        // leaves no entries.
        app.reset();
        app = std::make_unique<HostApp>(journal);
        journal.clear();
        failure.arrange(*app);
        EXPECT_EQ(app->InitInstance(), FALSE);
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_EQ(app->GetFrameCount(), 0);
        EXPECT_EQ(liveHandleCount(HandleKind::Window), windowsBefore);
        // The factory's object does not outlive the failed start.
        EXPECT_EQ(journal.contains("F1.~"), failure.frameMade);
        if (!app->throwFactory) {
            // Arranged again so that GetFrame meets the same failure even if the first attempt
            // used it up.
            failure.arrange(*app);
            EXPECT_EQ(app->GetFrame(NULL, true), nullptr) << "the same failure in the registry";
            EXPECT_EQ(app->GetFrameCount(), 0);
            EXPECT_EQ(liveHandleCount(HandleKind::Window), windowsBefore);
        }
    }
}

TEST_F(AppTest, StartThatThrowsAfterRegisteringTheFrameFreesItOnceThroughTheProgramEntry) {
    const std::size_t windowsBefore = liveHandleCount(HandleKind::Window);
    // Once the frame is registered, the first message it gets (showing it) throws.
    bool thrown = false;
    app->onFrameMade = [this, &thrown](HostFrame& frame) {
        frame.onMessage = [this, &thrown](UINT) {
            // Messages sent while the frame is being created pass, since the count is still 0 and
            // the exchange isn't reached. The first one after registration finds thrown false,
            // sets it and throws; later ones, such as those of the clean-up, find it true and
            // pass.
            if (app->GetFrameCount() > 0 && !std::exchange(thrown, true))
                throw std::length_error("after registration");
        };
    };
    // A writable array, because the entry point takes a non-const command line.
    char commandLine[] = "";
    const int code = AfxWinMain(::GetModuleHandleA(NULL), NULL, commandLine, SW_SHOWNORMAL);
    // Proves that the exception was really raised; without this, the checks below could pass or
    // fail for another reason.
    ASSERT_TRUE(thrown);
    EXPECT_NE(code, 0) << "a failed start never reports success";
    EXPECT_TRUE(journal.contains("app.CreateFrame"));
    EXPECT_EQ(frameDeletions(journal), (Names{"F1.~"})) << "freed exactly once";
    EXPECT_EQ(app->GetFrameCount(), 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(liveHandleCount(HandleKind::Window), windowsBefore);
}

TEST_F(AppTest, ExitIsRefusedByTheFirstViewThatSaysNoAndTheRestAreNotAsked) {
    ASSERT_NE(start(), nullptr);
    HostFrame* second = frameWith({view("B").refusingQuit()});
    frameWith({view("C")});
    HostFrame* empty = frameWith({view("E")});
    // Leaves a fourth frame that is registered but has no view to ask.
    empty->FlushViews();
    CWnd* mainWindow = app->m_pMainWnd;
    journal.clear();

    app->OnAppExit();
    // C is missing from the list: the walk stops at B's refusal, and F1's view, already asked, is
    // not hidden.
    EXPECT_EQ(journal.entries(), (Names{"F1:d1.QueryHide", "B.QueryHide"}));
    EXPECT_EQ(app->quitCalls, 0);
    EXPECT_EQ(app->m_pMainWnd, mainWindow);

    // Once B agrees, every view is asked, the frame without a view is skipped, and the
    // program is asked to end; the frames stay until the loop ends.
    static_cast<HostView*>(second->GetView(-1))->script().refuseQuit = false;
    journal.clear();
    app->OnAppExit();
    EXPECT_EQ(journal.entries(),
              (Names{"F1:d1.QueryHide", "B.QueryHide", "C.QueryHide", "app.QuitApp"}));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    // The started frame, B's, C's and the emptied one: agreeing to quit released none of them.
    EXPECT_EQ(app->GetFrameCount(), 4);
}

TEST_F(AppTest, ExitWithNoFrameQuitsAtOnce) {
    app->OnAppExit();
    EXPECT_EQ(app->quitCalls, 1);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    MSG msg;
    // PeekMessageA answers nonzero for WM_QUIT too, unlike GetMessageA. Removing the message keeps
    // it from a later test on the same thread.
    ASSERT_TRUE(::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

TEST_F(AppTest, ExitSurvivesFramesReleasedWhileAViewIsAsked) {
    frameWith({view("A")});
    // The frames take indexes 0 for A, 1 for K and 2 for C, so K removes an entry that the exit
    // loop has yet to reach. A loop that relied on a count or pointer taken at the start would
    // touch a deleted frame.
    ViewScript closer = view("K");
    // K's QueryHide closes the frame after its own, as a modal dialog's user might.
    closer.onQuery = [this](HostView&) { app->ReleaseFrame(app->frame(2)); };
    frameWith({closer});
    frameWith({view("C")});
    journal.clear();

    app->OnAppExit();
    // No C.QueryHide appears, just the hiding and deletion done by ReleaseFrame.
    EXPECT_EQ(journal.with("C."), (Names{"C.HideView", "C.~"}))
        << "C's frame went before it could be asked";
    EXPECT_EQ(app->quitCalls, 1);
    EXPECT_EQ(app->GetFrameCount(), 2);
}

TEST_F(AppTest, ExitInstanceReleasesFramesLastFirstWithoutQuittingAndLeavesNothing) {
    // Windows, menus and views are counted before anything is started, so that the counts after
    // ExitInstance expose a leak of any of the three.
    const std::size_t windowsBefore = liveHandleCount(HandleKind::Window);
    const std::size_t menusBefore = liveHandleCount(HandleKind::Menu);
    const int viewsBefore = HostView::live();
    ASSERT_NE(start(), nullptr);
    frameWith({view("B"), view("B2")}, 1);
    frameWith({view("C")});
    journal.clear();

    app->ExitInstance();
    // Frames are numbered as they are made, so this is the reverse of their creation, with the
    // main frame last.
    EXPECT_EQ(frameDeletions(journal), (Names{"F3.~", "F2.~", "F1.~"}));
    EXPECT_EQ(journal.with("B2.H"), (Names{"B2.HideView"}));
    // The filter "B" also lets through B2's entries, so this shows that B is deleted after
    // everything that happens to B2.
    EXPECT_EQ(journal.with("B").back(), "B.~");
    EXPECT_EQ(app->quitCalls, 0);
    EXPECT_TRUE(app->m_bFlushingFrames);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(liveHandleCount(HandleKind::Window), windowsBefore);
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusBefore);
    EXPECT_EQ(HostView::live(), viewsBefore) << "every view is gone";

    // Still flushing: opening and closing a frame now does not end the program.
    HostFrame* late = frameWith({view("L")});
    app->ReleaseFrame(late);
    EXPECT_EQ(app->quitCalls, 0);
}

TEST_F(AppTest, ExitInstanceDeletesTheProcessWideClipboardAndTraceAfterTheFrames) {
    frameWith({view("A")});
    // The test never deletes the clipboard or the trace itself; ExitInstance has to do it, and the
    // getters must then answer null.
    ASSERT_NE(AFXCreateGlobalClipboard(), nullptr);
    ASSERT_NE(AFXCreateTrace(nullptr, 0), nullptr);
    const int code = app->ExitInstance();
    EXPECT_EQ(AFXGetGlobalClipboard(), nullptr);
    EXPECT_EQ(AFXGetTrace(), nullptr);
    EXPECT_EQ(app->GetFrameCount(), 0);
    // A second call must cope with frames, clipboard and trace already gone and still return the
    // same exit code.
    EXPECT_EQ(app->ExitInstance(), code) << "nothing left to delete changes nothing";
}

TEST_F(AppTest, HideApplicationHidesEveryFrameAndKeepsThemRegistered) {
    // With no frame registered yet, the call has nothing to hide and must simply return.
    app->HideAFXApplication();
    ASSERT_NE(start(), nullptr);
    HostFrame* second = frameWith({view("B")});
    // Shown explicitly, so that hiding has a visible window to act on in the second frame as well.
    second->ShowWindow(SW_SHOW);
    app->HideAFXApplication();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(::IsWindowVisible(app->frame(i)->GetSafeHwnd()));
        EXPECT_EQ(app->frame(i)->GetViewCount(), 1);
    }
    EXPECT_EQ(app->GetFrameCount(), 2);
    // Showing the frame again proves that its window was hidden, not destroyed.
    second->ShowWindow(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(second->GetSafeHwnd()));
}

TEST_F(AppTest, ExeNameIsTheRuntimesFirstArgument) {
    // Fatal on failure, because the next line indexes the array.
    ASSERT_NE(__argv, nullptr);
    EXPECT_EQ(app->GetExeName(), __argv[0]);
}

} // namespace
} // namespace afx::test
