// The frame window: its window messages (close, new frame, activation, palette, menu loop,
// erasing), the disable marks and the named frame state.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"
#include "platform/backend/HeadlessBackend.h"

namespace afx::test {
namespace {

using Names = std::vector<std::string>;

// Sends window messages to live frames and judges the result by return values, window state and
// the journal, where views, frames and the application record their calls. Except for the frame
// state case, the tests get their frames from frameWith, whose second argument picks the current
// view. The journal and app are shared by the steps of a case, so records and fields are reset
// between steps that would otherwise blur each other. Frames go away during some cases, so a
// handle needed later is read while its frame is still alive.
class FrameWindowTest : public HostTest {};

// Records nothing but its own destruction, so the journal shows which states were deleted and in
// what order.
class RecordingState : public AFXState {
public:
    RecordingState(Journal& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    ~RecordingState() override { journal_.record(name_ + ".~"); }

private:
    // Held by reference and written to in the destructor, so the journal has to outlive every
    // state.
    Journal& journal_;
    std::string name_;
};

TEST_F(FrameWindowTest, DisableMarksNestAndGoBelowZero) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    struct Step {
        bool mark;
        bool marked;
    };
    // The count starts at 0 and runs -1, 0, 1, 2, 1, 0. Any value but zero counts as marked, so
    // clearing a mark that was not set marks the frame too, and one setting call cancels that.
    for (Step step : {Step{false, true}, Step{true, false}, Step{true, true}, Step{true, true},
                      Step{false, true}, Step{false, false}}) {
        frame->MarkFrameDisabled(step.mark);
        EXPECT_EQ(frame->IsFrameMarkedDisabled(), step.marked) << frame->m_nDisabledMarks;
    }
    EXPECT_TRUE(::IsWindowEnabled(frame->GetSafeHwnd())) << "a mark does not disable the window";
}

TEST_F(FrameWindowTest, FrameStateIsOwnedKeyedCaseSensitivelyAndDeletedInNameOrder) {
    // Made directly and not through frameWith, so the test itself has to delete the frame.
    auto* frame = new HostFrame(journal, "W");
    EXPECT_EQ(frame->GetFrameState("beta"), nullptr);
    EXPECT_EQ(frame->m_frameStates.count("beta"), 1u) << "asking stores the name";

    auto* first = new RecordingState(journal, "first");
    frame->SetFrameState("beta", new RecordingState(journal, "beta"));
    frame->SetFrameState("alpha", first);
    frame->SetFrameState("Alpha", new RecordingState(journal, "Alpha"));
    // A null state is stored like any other and has to survive the frame's deletion without
    // leaving a record.
    frame->SetFrameState("gamma", nullptr);
    EXPECT_EQ(frame->GetFrameState("alpha"), first);
    EXPECT_NE(frame->GetFrameState("Alpha"), first);

    // Replacing leaves the old object to whoever holds it.
    frame->SetFrameState("alpha", new RecordingState(journal, "alpha"));
    EXPECT_FALSE(journal.contains("first.~"));

    delete frame;
    // The frame records its own end before its states go. "Alpha" precedes "alpha" because
    // capitals sort first in byte order; "gamma" is null and "first" was replaced, so neither
    // shows up.
    EXPECT_EQ(journal.entries(), (Names{"W.~", "Alpha.~", "alpha.~", "beta.~"}));
    // The frame gave this object up when it was replaced, so the test still owns it.
    delete first;
}

TEST_F(FrameWindowTest, MenuLoopFlagFollowsTheLastLoopEntered) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    EXPECT_FALSE(frame->IsInTrackPopupMenu());
    ::SendMessageA(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    ::SendMessageA(hwnd, WM_EXITMENULOOP, TRUE, 0);
    // Leaving the loop does not clear the flag. It keeps the wParam of the last WM_ENTERMENULOOP
    // until another loop is entered.
    EXPECT_TRUE(frame->IsInTrackPopupMenu());
    ::SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    EXPECT_FALSE(frame->IsInTrackPopupMenu());
}

TEST_F(FrameWindowTest, ActivationActivatesTheCurrentViewOnlyWhenActiveAndNotMinimized) {
    HostFrame* frame = frameWith({view("A"), view("B")}, 1);
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    struct Case {
        WORD state;
        BOOL minimized;
        bool activates;
    };
    // The low word of wParam carries the state and the high word the minimized flag, so both
    // activating states have to fail once while minimized and succeed once while not.
    for (Case c : {Case{WA_INACTIVE, FALSE, false}, Case{WA_ACTIVE, TRUE, false},
                   Case{WA_CLICKACTIVE, TRUE, false}, Case{WA_ACTIVE, FALSE, true},
                   Case{WA_CLICKACTIVE, FALSE, true}}) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.minimized);
        journal.clear();
        // Without this reset, a frame made active in an earlier round could hide a wrong result in
        // a later one.
        app->m_pActiveWnd = NULL;
        ::SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(c.state, c.minimized), 0);
        EXPECT_EQ(viewCalls(), c.activates ? Names{"B.ActivateView"} : Names{});
        EXPECT_EQ(app->m_pActiveWnd, c.activates ? frame : nullptr);
    }
    frame->FlushViews();
    app->m_pActiveWnd = NULL;
    ::SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, FALSE), 0);
    EXPECT_EQ(app->m_pActiveWnd, nullptr) << "an empty frame is not made active";
}

TEST_F(FrameWindowTest, ForeignPaletteChangeRepaintsEverythingAndOurOwnNothing) {
    // The repaint count is read from the headless backend, so the test cannot run on another one.
    auto* headless = dynamic_cast<afx::platform::HeadlessBackend*>(&afx::platform::backend());
    ASSERT_NE(headless, nullptr);
    HostFrame* frame = frameWith({view("A")});
    HostFrame* other = frameWith({view("B")});
    ASSERT_NE(other, nullptr);
    auto invalidations = [&](HostFrame* f) {
        afx::platform::HeadlessBackend::Mirror mirror;
        EXPECT_TRUE(headless->mirror(f->GetSafeHwnd(), mirror));
        return mirror.invalidations;
    };

    // The messages go to one frame while the other is watched, which shows that a repaint reaches
    // beyond the window that got the message.
    unsigned before = invalidations(other);
    ::SendMessageA(frame->GetSafeHwnd(), WM_PALETTECHANGED, WPARAM(other->GetSafeHwnd()), 0);
    EXPECT_EQ(invalidations(other), before) << "a window of this process changed it";

    ::SendMessageA(frame->GetSafeHwnd(), WM_PALETTECHANGED, 0, 0);
    EXPECT_GT(invalidations(other), before) << "no window counts as another process";

    // A window whose process cannot be found (it is gone) counts as another process too.
    HostFrame* gone = frameWith({view("G")});
    // Read before the release, because the frame pointer must not be used after it.
    HWND goneHwnd = gone->GetSafeHwnd();
    app->ReleaseFrame(gone);
    // Taken again because the previous step has already raised the count.
    before = invalidations(other);
    ::SendMessageA(frame->GetSafeHwnd(), WM_PALETTECHANGED, WPARAM(goneHwnd), 0);
    EXPECT_GT(invalidations(other), before);
}

TEST_F(FrameWindowTest, CreatedWindowAlwaysClipsItsChildren) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    // The style asked for at creation and the style the live window reports are checked
    // separately.
    EXPECT_NE(frame->createdStyle & WS_CLIPCHILDREN, 0u);
    EXPECT_NE(DWORD(::GetWindowLongA(frame->GetSafeHwnd(), GWL_STYLE)) & WS_CLIPCHILDREN, 0u);
    // A result of 1 tells the system that the background is dealt with, so it does no erasing of
    // its own.
    EXPECT_EQ(::SendMessageA(frame->GetSafeHwnd(), WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(FrameWindowTest, CloseAsksTheCurrentViewAndReleasesTheFrameOnConsent) {
    // B refuses to hide once, so the first close fails and the second goes through.
    HostFrame* frame = frameWith({view("A"), view("B").refusingHide(1)}, 1);
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();

    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(viewCalls(), Names{"B.HideView"});
    EXPECT_TRUE(::IsWindow(hwnd)) << "a refusal keeps the frame open";
    EXPECT_EQ(app->GetFrameCount(), 1);

    journal.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(app->GetFrameCount(), 0);
    // B is asked, B goes before A, and the frame follows its views. Releasing the last frame then
    // ends the application.
    EXPECT_EQ(journal.entries(),
              (Names{"B.HideView", "B.HideView", "B.~", "A.~", "F1.~", "app.QuitApp"}));
}

TEST_F(FrameWindowTest, CloseOfAnEmptiedFrameReleasesItWithoutAskingAnyone) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    // With no current view there is nobody who could refuse the close.
    frame->FlushViews();
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(app->GetFrameCount(), 0);
}

TEST_F(FrameWindowTest, NewFrameCommandOpensAShownCopyOfThisHistory) {
    HostFrame* frame = frameWith({view("A"), view("B")}, 1);
    ASSERT_NE(frame, nullptr);
    ::SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, ID_NEW_FRAME, 0);
    ASSERT_EQ(app->GetFrameCount(), 2);
    HostFrame* copy = app->frame(1);
    // Only the current view is copied, as B'. The slot before it holds a different entry in place
    // of a copy of A, so the index stays 1.
    EXPECT_EQ(copy->history(), (Names{"F2:d1", "B'"}));
    EXPECT_EQ(copy->GetViewIndex(), 1);
    EXPECT_TRUE(::IsWindowVisible(copy->GetSafeHwnd()));
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "opening a frame does not change the main window";

    // Makes the next opening fail, after which no half-made frame may remain in the count.
    app->failFactory = 1;
    ::SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, ID_NEW_FRAME, 0);
    EXPECT_EQ(app->GetFrameCount(), 2);
}

} // namespace
} // namespace afx::test
