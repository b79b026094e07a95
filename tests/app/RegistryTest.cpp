// The frame registry: opening, releasing and the quit condition, the main-window rule,
// walking, enabling and disabling with nesting and marks, and the minimized test.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

namespace afx::test {
namespace {

using Names = std::vector<std::string>;

// Exercises the application's list of frames from a frame's entry to its release, with real
// windows behind the frames. Releasing removes the frame from the list, destroys its window and
// then applies the quit rule, which looks at whether the list is empty. The journal shows the
// order of those steps, and script hooks look at the application in the middle of them. The
// remaining tests cover what depends on the list as a whole: the cursor walk, the shared disable
// count and the minimized test.
class RegistryTest : public HostTest {};

TEST_F(RegistryTest, ReleasingTheOnlyFrameQuitsOnceAndClearsTheMainWindow) {
    HostFrame* frame = start();
    ASSERT_NE(frame, nullptr);
    // Saved now, because the release deletes the frame and its handle can no longer be asked for.
    HWND hwnd = frame->GetSafeHwnd();
    journal.clear();
    app->ReleaseFrame(frame);
    // The view is hidden and deleted before its frame, and the application quits last, when
    // nothing of the frame is left.
    EXPECT_EQ(journal.entries(), (Names{"F1:d1.HideView", "F1:d1.~", "F1.~", "app.QuitApp"}));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    int quits = 0;
    MSG msg;
    // Empties the queue and counts WM_QUIT, since a second quit request would otherwise go
    // unnoticed.
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        quits += msg.message == WM_QUIT;
    EXPECT_EQ(quits, 1);
}

TEST_F(RegistryTest, ReleasingTheFirstOfThreeMakesTheSecondMainBeforeTheWindowGoes) {
    ASSERT_NE(start(), nullptr);
    HostFrame* second = frameWith({view("B")});
    frameWith({view("C")});
    CWnd* mainDuringRelease = nullptr;
    // The hook runs while the first frame is being taken down, the one moment at which the order
    // of the two steps can be seen.
    static_cast<HostView*>(app->frame(0)->GetView(-1))->script().onHide = [&](HostView&) {
        mainDuringRelease = app->m_pMainWnd;
    };
    app->ReleaseFrame(app->frame(0));
    EXPECT_EQ(mainDuringRelease, second);
    EXPECT_EQ(app->m_pMainWnd, second);
    EXPECT_EQ(app->quitCalls, 0);
    EXPECT_EQ(app->GetFrameCount(), 2);

    // The list has closed up after the first release, so index 1 is now the frame with view C.
    app->ReleaseFrame(app->frame(1));
    EXPECT_EQ(app->m_pMainWnd, second) << "releasing a later frame keeps the first as main";
}

TEST_F(RegistryTest, ReleasingAnUnregisteredFrameStillDestroysItAndAppliesTheQuitRule) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    // Empties the list behind the application's back: the frame still lives but is no longer
    // registered.
    app->m_frames.clear();
    HWND hwnd = frame->GetSafeHwnd();
    app->ReleaseFrame(frame);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(app->quitCalls, 1) << "the registry is empty after the removal step";
    // Even a null frame reaches the quit rule, and the list is still empty, so a second quit is
    // counted.
    app->ReleaseFrame(NULL);
    EXPECT_EQ(app->quitCalls, 2);
}

TEST_F(RegistryTest, AfterAFlushReleasingTheLastFrameNeverQuits) {
    ASSERT_NE(start(), nullptr);
    frameWith({view("B")});
    journal.clear();
    app->FlushFrames();
    // Flushing deletes from the end of the list: the second frame goes before the first.
    EXPECT_EQ(frameDeletions(journal), (Names{"F2.~", "F1.~"}));
    EXPECT_EQ(app->GetFrameCount(), 0);
    HostFrame* late = static_cast<HostFrame*>(app->GetFrame(NULL, false));
    ASSERT_NE(late, nullptr);
    // This empties the list again, which would normally quit; the flushing flag, still set after
    // FlushFrames, prevents it.
    app->ReleaseFrame(late);
    EXPECT_EQ(app->quitCalls, 0);
    EXPECT_TRUE(app->m_bFlushingFrames);
}

TEST_F(RegistryTest, NewFrameTakesTheShowFlagAndIsCountedOnlyOnceLoaded) {
    // Starts at a value no count can have, so the test also fails if the hook is not run.
    int countWhileLoading = -1;
    // Runs before the frame loads its views, early enough to add a default view whose onShow sees
    // the registry during loading.
    app->onFrameMade = [&](HostFrame& f) {
        ViewScript d = view("D");
        d.onShow = [&](HostView&) { countWhileLoading = app->GetFrameCount(); };
        f.defaultViews.push_back(d);
    };
    HostFrame* frame = static_cast<HostFrame*>(app->GetFrame(NULL, false));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(countWhileLoading, 0);
    EXPECT_EQ(app->GetFrameCount(), 1);
    EXPECT_FALSE(frame->m_bShowInitialView);
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "GetFrame leaves the main window alone";
}

TEST_F(RegistryTest, AFrameThatOutlivesItsFailedLoadIsNeitherRegisteredNorDeleted) {
    // A frame whose window's last step keeps the object belongs to its maker.
    HostFrame* made = nullptr;
    // Window creation fails, and keepObject stops the window's last step from deleting the object,
    // so the pointer stays valid for the checks.
    app->onFrameMade = [&made](HostFrame& frame) {
        frame.keepObject = true;
        frame.failCreate = true;
        made = &frame;
    };
    EXPECT_EQ(app->GetFrame(NULL, true), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(app->GetFrameCount(), 0);
    EXPECT_TRUE(journal.contains("F1.PostNcDestroy"));
    EXPECT_TRUE(frameDeletions(journal).empty()) << "the registry deletes no frame";
    delete made; // the maker's, once
    EXPECT_EQ(frameDeletions(journal), (Names{"F1.~"}));
    // The hook refers to a local variable of this test and must not outlast it.
    app->onFrameMade = nullptr;
}

TEST_F(RegistryTest, WalkingWithACursor) {
    // An arbitrary start value shows that GetFirstFrame resets the cursor even when there is no
    // frame.
    WORD cursor = 77;
    EXPECT_EQ(app->GetFirstFrame(cursor), nullptr);
    EXPECT_EQ(cursor, 0);

    HostFrame* a = frameWith({view("A")});
    HostFrame* b = frameWith({view("B")});
    cursor = 0;
    EXPECT_EQ(app->GetFirstFrame(cursor), a);
    // The cursor holds the index of the frame to be answered next: 1 after the first frame, 2
    // after the second.
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(app->GetNextFrame(cursor), b);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(app->GetNextFrame(cursor), nullptr);
    EXPECT_EQ(cursor, 2) << "the end leaves the cursor where it is";
    // The largest WORD: adding one before the range check would wrap to 0 and restart the walk.
    cursor = 65535;
    EXPECT_EQ(app->GetNextFrame(cursor), nullptr);
    EXPECT_EQ(cursor, 65535);
}

TEST_F(RegistryTest, EnableFramesNestsAndLeavesMarkedFramesAlone) {
    HostFrame* plain = frameWith({view("A")});
    HostFrame* marked = frameWith({view("B")});
    // The mark is set first and the window then enabled by hand, so that a frame wrongly touched
    // by the first disable would show it.
    marked->MarkFrameDisabled(true);
    ::EnableWindow(marked->GetSafeHwnd(), TRUE);
    auto enabled = [](HostFrame* f) { return ::IsWindowEnabled(f->GetSafeHwnd()) != FALSE; };

    struct Step {
        BOOL enable;
        int count;
        bool plainEnabled;
    };
    // Two disables need two enables; an enable without a disable goes below zero and acts.
    const Step steps[] = {{FALSE, 1, false}, {FALSE, 2, false}, {TRUE, 1, false}, {TRUE, 0, true},
                          {TRUE, -1, true},  {FALSE, 0, false}, {TRUE, -1, true}};
    for (const Step& step : steps) {
        app->EnableFrames(step.enable);
        EXPECT_EQ(app->m_nDisableCount, step.count);
        EXPECT_EQ(enabled(plain), step.plainEnabled) << "count " << step.count;
        EXPECT_TRUE(enabled(marked)) << "a marked frame keeps its state";
    }
    ::EnableWindow(marked->GetSafeHwnd(), FALSE);
    // Takes the count from -1 to -2, an enable that acts on ordinary frames; the marked one, now
    // disabled by hand, stays so.
    app->EnableFrames(TRUE);
    EXPECT_FALSE(enabled(marked)) << "in both directions";
}

TEST_F(RegistryTest, ApplicationIsMinimizedWhenEveryOtherFrameIs) {
    // Without frames there is none that could be open, so the answer is true.
    EXPECT_TRUE(app->IsAppMinimized(NULL));
    HostFrame* a = frameWith({view("A")});
    HostFrame* b = frameWith({view("B")});
    b->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(b->GetSafeHwnd()));
    // The argument is the frame left out of the test. Leaving out a, only the minimized b counts;
    // leaving out b, the open a makes the answer false.
    EXPECT_TRUE(app->IsAppMinimized(a));
    EXPECT_FALSE(app->IsAppMinimized(b));
    EXPECT_FALSE(app->IsAppMinimized(NULL));
    a->ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(app->IsAppMinimized(NULL));
}

} // namespace
} // namespace afx::test
