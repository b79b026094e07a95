// The view history of a frame: adding, switching, removing, flushing, throwaway views, failed
// shows and their fallbacks, copying another frame's history, and changes nested inside them.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

#include <functional>

namespace afx::test {
namespace {

using Names = std::vector<std::string>;

class ViewHistoryTest : public HostTest {};

TEST_F(ViewHistoryTest, FreshFrameShowsItsDefaultViewAndInstallsItsMenu) {
    HostFrame* frame = static_cast<HostFrame*>(app->GetFrame(NULL, true));
    ASSERT_NE(frame, nullptr);
    // One GetFrame call runs the whole sequence: the default view is made and shown before the
    // menu is added, and ActivateView comes last, after InitView. A change to this order inside
    // the frame breaks the comparison, since the whole journal is compared.
    EXPECT_EQ(journal.entries(), (Names{"app.CreateFrame", "F1.CreateDefaultView", "F1:d1.ShowView",
                                        "F1.AddToMenu", "F1.InitView", "F1:d1.ActivateView"}));
    EXPECT_EQ(frame->GetViewCount(), 1);
    EXPECT_EQ(frame->GetViewIndex(), 0);
    journal.clear();
    // With a single view both directions lead out of the history, so each call answers 0 and no
    // view is asked to hide or show.
    EXPECT_EQ(frame->BackView(), 0);
    EXPECT_EQ(frame->ForwardView(), 0);
    EXPECT_TRUE(journal.entries().empty());
}

// One row of the table walked by HistoryWalks. A frame is built from the views with current
// selected, act runs on it once, and then the answer, the names in the history, the index and the
// calls to the views are compared in turn.
struct HistoryCase {
    const char* title;
    std::vector<ViewScript> views;
    int current;
    // Acts on the frame; D is a fresh view the case may hand over. Answers the result to check.
    std::function<int(HostFrame&, HostView* D)> act;
    // What act must answer. Rows whose call returns nothing answer a fixed 0. The out-of-range row
    // adds up three answers of 1, one for each call that leaves the frame at index 1, and so
    // expects 3.
    int result;
    Names history;
    int index;
    Names calls; // the views' calls, in order; "@" stands for the frame's name
};

// The list is taken by value, so the shared table keeps its "@" and can serve a frame of another
// name. For a frame called F3, "@:d2" becomes "F3:d2"; names without a leading "@" pass through
// unchanged.
Names named(Names names, const std::string& frame) {
    for (auto& name : names)
        if (name[0] == '@')
            name = frame + name.substr(1);
    return names;
}

const std::vector<HistoryCase>& historyCases() {
    static const std::vector<HistoryCase> cases = {
        {"adding after stepping back drops what lay ahead",
         {view("A"), view("B"), view("C")},
         2,
         [](HostFrame& f, HostView* D) {
             // Two steps back move the index from 2 to 0, so index -1 puts D directly after A at
             // index 1. B and C lie ahead and are deleted last first, after A has agreed to hide
             // and before D is shown. The answer 1 means success, not the new index: the next row
             // also answers 1 while the index becomes 3.
             f.BackView();
             f.BackView();
             return f.AddView(D, -1);
         },
         1,
         {"A", "D"},
         1,
         {"C.HideView", "B.ShowView", "C.Throwaway", "B.HideView", "A.ShowView", "B.Throwaway",
          "A.HideView", "C.~", "B.~", "D.ShowView", "A.Throwaway"}},
        {"an index past the end appends and drops nothing",
         {view("A"), view("B"), view("C")},
         1,
         [](HostFrame& f, HostView* D) { return f.AddView(D, 5); },
         1,
         {"A", "B", "C", "D"},
         3,
         {"B.HideView", "D.ShowView", "B.Throwaway"}},
        {"index 0 drops every view, the left one without a throwaway test",
         {view("A"), view("B"), view("C").asThrowaway()},
         2,
         [](HostFrame& f, HostView* D) { return f.AddView(D, 0); },
         1,
         {"D"},
         0,
         {"C.HideView", "C.~", "B.~", "A.~", "D.ShowView"}},
        {"a refused hide keeps the history and leaves the new view with the caller",
         {view("A"), view("B").refusingHide(), view("C")},
         1,
         [](HostFrame& f, HostView* D) { return f.AddView(D, -1); },
         0,
         {"A", "B", "C"},
         1,
         {"B.HideView"}},
        {"a throwaway view is deleted once left",
         {view("A").asThrowaway(), view("B")},
         0,
         [](HostFrame& f, HostView*) { return f.ForwardView(); },
         1,
         {"B"},
         0,
         {"A.HideView", "B.ShowView", "A.Throwaway", "A.~"}},
        {"switching to the current index asks and shows nothing",
         {view("A"), view("B"), view("C")},
         1,
         [](HostFrame& f, HostView*) { return f.SetView(1); },
         1,
         {"A", "B", "C"},
         1,
         {}},
        {"an index out of range changes nothing",
         {view("A"), view("B")},
         1,
         [](HostFrame& f, HostView*) { return f.SetView(7) + f.SetView(-2) + f.ForwardView(); },
         3,
         {"A", "B"},
         1,
         {}},
        {"a refused hide keeps the current view",
         {view("A"), view("B").refusingHide()},
         1,
         [](HostFrame& f, HostView*) { return f.SetView(0); },
         1,
         {"A", "B"},
         1,
         {"B.HideView"}},
        {"with the show flag off a switch shows nothing",
         {view("A"), view("B"), view("C")},
         0,
         [](HostFrame& f, HostView*) {
             // The flag silences only the showing. A is still asked to hide and whether it is a
             // throwaway view, and the index still moves to 2, but no C.ShowView follows.
             f.SetShowInitialView(false);
             return f.SetView(2);
         },
         2,
         {"A", "B", "C"},
         2,
         {"A.HideView", "A.Throwaway"}},
        {"removing the current view at index 0 keeps it",
         {view("A"), view("B")},
         0,
         [](HostFrame& f, HostView*) {
             // There is no view before index 0 to step back to, and B behind it is not used
             // instead. The call gives up before asking anything, which is why the expected list
             // of calls is empty.
             f.RemoveView(f.GetView(0));
             return 0;
         },
         0,
         {"A", "B"},
         0,
         {}},
        {"removing the current view steps back first",
         {view("A"), view("B"), view("C")},
         2,
         [](HostFrame& f, HostView*) {
             // The step back is an ordinary switch from 2 to 1, so C is asked to hide and B is
             // shown first. C answers that it is no throwaway view and is deleted all the same,
             // because its removal was asked for.
             f.RemoveView(f.GetView(2));
             return 0;
         },
         0,
         {"A", "B"},
         1,
         {"C.HideView", "B.ShowView", "C.Throwaway", "C.~"}},
        {"removing a current view that refuses keeps it",
         {view("A"), view("B").refusingHide()},
         1,
         [](HostFrame& f, HostView*) {
             // The step back needs B's consent. Once B refuses, the removal stops before anything
             // is deleted or shown.
             f.RemoveView(f.GetView(1));
             return 0;
         },
         0,
         {"A", "B"},
         1,
         {"B.HideView"}},
        {"removing an earlier view moves the index down",
         {view("A"), view("B"), view("C")},
         2,
         [](HostFrame& f, HostView*) {
             // A is not on display, so it is deleted without being asked. C slides from slot 2 to
             // slot 1 and the index follows it; an index left at 2 would point past the end of the
             // two remaining views.
             f.RemoveView(f.GetView(0));
             return 0;
         },
         0,
         {"B", "C"},
         1,
         {"A.~"}},
        {"removing a later view keeps the index",
         {view("A"), view("B"), view("C")},
         0,
         [](HostFrame& f, HostView*) {
             // C lies behind the current view, so deleting it shifts nothing at or before index 0.
             f.RemoveView(f.GetView(2));
             return 0;
         },
         0,
         {"A", "B"},
         0,
         {"C.~"}},
        {"removing a view that is not in the history does nothing",
         {view("A"), view("B")},
         1,
         [](HostFrame& f, HostView* D) {
             // D belongs to the frame as its parent but was not added to the history, so
             // RemoveView must not delete it. HistoryWalks deletes it afterwards. A null pointer
             // is ignored in the same way.
             f.RemoveView(D);
             f.RemoveView(NULL);
             return 0;
         },
         0,
         {"A", "B"},
         1,
         {}},
        {"flushing asks once and deletes every view even after a refusal",
         {view("A"), view("B").refusingHide(), view("C")},
         1,
         [](HostFrame& f, HostView*) {
             // A flush cannot be stopped: B's refusal is heard once and then B goes with the
             // others, last first. The index is 0 afterwards although the history is empty, so an
             // index of 0 alone does not prove that there is a current view.
             f.FlushViews();
             return 0;
         },
         0,
         {},
         0,
         {"B.HideView", "C.~", "B.~", "A.~"}},
        {"pushing a null view is refused",
         {view("A"), view("B")},
         1,
         [](HostFrame& f, HostView*) { return f.PushViewWithoutShow(NULL); },
         -1,
         {"A", "B"},
         1,
         {}},
        {"pushing appends behind everything without showing",
         {view("A"), view("B"), view("C")},
         0,
         [](HostFrame& f, HostView* D) { return f.PushViewWithoutShow(D); },
         0,
         {"A", "B", "C", "D"},
         0,
         {}},
        {"a view that fails to show above index 0 is left for the one before",
         {view("A"), view("B"), view("C").failingShow()},
         1,
         [](HostFrame& f, HostView*) { return f.ForwardView(); },
         2,
         {"A", "B", "C"},
         1,
         {"B.HideView", "C.ShowView", "C.HideView", "B.ShowView", "C.Throwaway", "B.Throwaway"}},
        {"a view that fails to show at index 0 is followed by a fresh default view",
         {view("A"), view("B")},
         1,
         [](HostFrame& f, HostView*) {
             // A is made to fail only now, while the frame stands on B. Going back hides B, A
             // fails and is hidden again, and with nothing before index 0 a default view is added
             // after A. That add drops B, which lies ahead, and ends at index 1, yet BackView
             // still answers 0, the index it aimed for.
             static_cast<HostView*>(f.GetView(0))->script().failShow = true;
             return f.BackView();
         },
         0,
         {"A", "@:d2"},
         1,
         {"B.HideView", "A.ShowView", "A.HideView", "B.~", "@:d2.ShowView", "A.Throwaway"}},
    };
    return cases;
}

TEST_F(ViewHistoryTest, HistoryWalks) {
    for (const HistoryCase& c : historyCases()) {
        SCOPED_TRACE(c.title);
        HostFrame* frame = frameWith(c.views, c.current);
        ASSERT_NE(frame, nullptr);
        // D is made for each row, used or not, and before the journal is cleared, so that making
        // it leaves no entry among the compared calls.
        HostView* D = frame->makeView(view("D"));
        journal.clear();

        EXPECT_EQ(c.act(*frame, D), c.result);
        EXPECT_EQ(frame->history(), named(c.history, frame->name()));
        EXPECT_EQ(frame->GetViewIndex(), c.index);
        EXPECT_EQ(viewCalls(), named(c.calls, frame->name()));

        auto& views = frame->m_views;
        // Settles who owns D after the row. In the history it is deleted along with the frame's
        // views; if the journal holds "D.~" it is gone already, and absence from the list alone
        // would lead to a second deletion. This has to run before ReleaseFrame, since views refers
        // to a member of the frame.
        if (std::find(views.begin(), views.end(), D) == views.end() && !journal.contains("D.~"))
            delete D;
        app->ReleaseFrame(frame);
        journal.clear();
    }
}

TEST_F(ViewHistoryTest, GetViewClampsItsIndex) {
    HostFrame* frame = frameWith({view("A"), view("B"), view("C")}, 1);
    ASSERT_NE(frame, nullptr);
    auto name = [&](int index) { return static_cast<HostView*>(frame->GetView(index))->name(); };
    // An index of -1 asks for the current view, here B at index 1, and not for the first one.
    // Indexes past the end, such as 3 and 100 with three views, give the last view.
    EXPECT_EQ(name(-1), "B");
    EXPECT_EQ(name(0), "A");
    EXPECT_EQ(name(3), "C");
    EXPECT_EQ(name(100), "C");
    // Clamping needs at least one view. With an empty history the answer is null for both the
    // current view and index 0, so callers have to expect null.
    frame->FlushViews();
    EXPECT_EQ(frame->GetView(-1), nullptr);
    EXPECT_EQ(frame->GetView(0), nullptr);
}

TEST_F(ViewHistoryTest, DisabledWindowRefusesAddingOnlyWhileTheShowFlagIsOn) {
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    frame->EnableWindow(FALSE);

    HostView* D = frame->makeView(view("D"));
    // The refusal comes before A is asked to hide, and D stays with the caller. That is why the
    // same D can be handed over again below.
    EXPECT_EQ(frame->AddView(D, -1), 0);
    EXPECT_TRUE(viewCalls().empty()) << "the current view must not be asked";
    EXPECT_EQ(frame->history(), (Names{"A"}));

    frame->SetShowInitialView(false);
    // With the flag off the disabled window no longer matters. A is not asked to hide, unlike in a
    // SetView with the flag off, but D is shown and A is still asked whether it is a throwaway
    // view. The flag is on again afterwards, so turning it off lasts for one AddView.
    EXPECT_EQ(frame->AddView(D, -1), 1);
    EXPECT_EQ(viewCalls(), (Names{"D.ShowView", "A.Throwaway"}));
    EXPECT_TRUE(frame->m_bShowInitialView);
    EXPECT_EQ(frame->history(), (Names{"A", "D"}));
}

TEST_F(ViewHistoryTest, AddViewKeepsTheWaitCursorUpForItsWholeRun) {
    // A refuses only the first time it is asked, so one frame serves for both ways out of AddView:
    // the early return after a refusal and the full run that shows D.
    HostFrame* frame = frameWith({view("A").refusingHide(1)});
    ASSERT_NE(frame, nullptr);
    // The start value of -1 makes the later comparison fail if D's ShowView does not run, as the
    // count before the call would then not be exceeded.
    int countWhileShowing = -1;
    ViewScript d = view("D");
    d.onShow = [&](HostView&) { countWhileShowing = afx::platform::waitCursorCount(); };
    HostView* D = frame->makeView(d);
    const int before = afx::platform::waitCursorCount();

    EXPECT_EQ(frame->AddView(D, -1), 0);
    EXPECT_EQ(afx::platform::waitCursorCount(), before) << "a refusal ends the wait cursor too";
    EXPECT_EQ(frame->AddView(D, -1), 1);
    EXPECT_GT(countWhileShowing, before);
    EXPECT_EQ(afx::platform::waitCursorCount(), before);
}

TEST_F(ViewHistoryTest, CopyHistoryClonesAllButTheFirstViewAndSelectsTheSourceIndex) {
    HostFrame* source = frameWith({view("A"), view("B"), view("C")}, 2);
    ASSERT_NE(source, nullptr);

    HostFrame* copy = static_cast<HostFrame*>(app->GetFrame(source, true));
    ASSERT_NE(copy, nullptr);
    // The copy keeps its own default view in the first slot, where the source has A, and clones of
    // B and C follow. Slots therefore match, and the source's index 2 selects C' in the copy.
    EXPECT_EQ(copy->history(), (Names{"F2:d1", "B'", "C'"}));
    EXPECT_EQ(copy->GetViewIndex(), 2);
    // Both clones are made before the switch, which goes straight from index 0 to index 2. B' is
    // cloned but not shown, because it is not a stop on the way.
    EXPECT_EQ(viewCalls(),
              (Names{"F2:d1.ShowView", "F2:d1.ActivateView", "B.CloneView", "C.CloneView",
                     "F2:d1.HideView", "C'.ShowView", "F2:d1.Throwaway"}));
    EXPECT_EQ(static_cast<HostView*>(copy->GetView(1))->GetParent(), copy);
    EXPECT_EQ(source->history(), (Names{"A", "B", "C"})) << "the source is not changed";

    journal.clear();
    HostFrame* single = frameWith({view("S")});
    HostFrame* fromSingle = static_cast<HostFrame*>(app->GetFrame(single, true));
    ASSERT_NE(fromSingle, nullptr);
    // The only view of the source is its first one, so nothing is cloned. The name starts with F4
    // because the two frames above and the single source have used up F1 to F3.
    EXPECT_EQ(fromSingle->history(), (Names{"F4:d1"}));
    EXPECT_EQ(fromSingle->GetViewIndex(), 0);
}

TEST_F(ViewHistoryTest, CopyHistoryWithTheShowFlagOffSelectsWithoutShowing) {
    HostFrame* source = frameWith({view("A"), view("B")}, 1);
    ASSERT_NE(source, nullptr);
    // With false, selecting the source's index still runs as a switch: the copy's default view is
    // asked to hide and the index becomes 1, but B' is not shown.
    HostFrame* copy = static_cast<HostFrame*>(app->GetFrame(source, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetViewIndex(), 1);
    EXPECT_FALSE(journal.contains("B'.ShowView"));
    EXPECT_TRUE(journal.contains("F2:d1.HideView"));
}

// --- Changes nested inside another change ------------------------------------------------------

TEST_F(ViewHistoryTest, ViewDeletedFromInsideHideViewIsNotTouchedAgainEvenAtAReusedAddress) {
    HostView::recycleAddresses(true);
    HostFrame* frame = frameWith({view("A"), view("P").asThrowaway()}, 1);
    ASSERT_NE(frame, nullptr);
    HostView* P = static_cast<HostView*>(frame->GetView(1));
    HostView* Q = nullptr;

    // P removes itself while it is being left; A, shown again, makes Q, which takes P's
    // address. The switch that is still running must not take Q for P.
    bool once = true;
    // Removing the current view steps back, and that asks the same view to hide again. The flag is
    // cleared before RemoveView is called, so the inner request does not start another removal and
    // recurse without end.
    P->script().onHide = [&](HostView& self) {
        if (std::exchange(once, false))
            self.frame()->RemoveView(&self);
    };
    static_cast<HostView*>(frame->GetView(0))->script().onShow = [&](HostView&) {
        // A can be shown while P still exists, during the step back inside the removal. Q has to
        // wait until P's destruction is in the journal, because only then can it be given P's
        // address.
        if (Q == nullptr && journal.contains("P.~")) {
            Q = frame->makeView(view("Q").asThrowaway());
            frame->PushViewWithoutShow(Q);
        }
    };

    EXPECT_EQ(frame->SetView(0), 0);
    ASSERT_NE(Q, nullptr);
    EXPECT_EQ(static_cast<void*>(Q), static_cast<void*>(P)) << "the address was not reused";
    EXPECT_EQ(frame->history(), (Names{"A", "Q"}));
    EXPECT_EQ(frame->GetViewIndex(), 0);
    // Q is a throwaway view as P was. If the outer switch took it for the view just left, it would
    // ask Q or delete it, and either would leave a "Q." entry.
    EXPECT_EQ(journal.with("Q."), Names{}) << "Q was taken for the deleted P";
    EXPECT_EQ(journal.with("P.~").size(), 1u);
}

TEST_F(ViewHistoryTest, ThrowawayViewRemovingItselfWhenAskedIsNotRemovedTwice) {
    HostView::recycleAddresses(true);
    HostFrame* frame = frameWith({view("A"), view("B").asThrowaway()}, 1);
    ASSERT_NE(frame, nullptr);
    HostView* B = static_cast<HostView*>(frame->GetView(1));
    HostView* R = nullptr;
    B->script().onThrowaway = [&](HostView& self) {
        // The frame is read from the view before the removal, because RemoveView deletes the view
        // and self must not be used afterwards.
        AFXFrame* f = self.frame();
        f->RemoveView(&self);
        // A new view takes the address at once; it must not be removed in B's place.
        R = static_cast<HostFrame*>(f)->makeView(view("R"));
        f->PushViewWithoutShow(R);
    };

    EXPECT_EQ(frame->SetView(0), 0);
    EXPECT_EQ(static_cast<void*>(R), static_cast<void*>(B));
    // R ends up with both the address and the slot that B had, index 1. Neither the pointer nor
    // the index can therefore tell the outer switch that B is already gone.
    EXPECT_EQ(frame->history(), (Names{"A", "R"}));
    EXPECT_EQ(journal.with("B.~").size(), 1u);
    EXPECT_FALSE(journal.contains("R.~"));
}

TEST_F(ViewHistoryTest, FallbackThatDeletesThePreviousViewEndsTheOuterAddCleanly) {
    // P is a throwaway view; the view added after it fails to show, so the fallback steps back
    // to P, and the outer AddView then removes P, stepping back once more to A.
    HostFrame* frame = frameWith({view("A"), view("P").asThrowaway()}, 1);
    ASSERT_NE(frame, nullptr);
    HostView* X = frame->makeView(view("X").failingShow().asThrowaway());

    // The answer is 1 although X does not stay in the history. The frame goes from A and P at
    // index 1 to A alone at index 0, and the counts below check that the inner fallback and the
    // outer add do not delete the same view twice or show A twice.
    EXPECT_EQ(frame->AddView(X, -1), 1);
    EXPECT_EQ(frame->history(), (Names{"A"}));
    EXPECT_EQ(frame->GetViewIndex(), 0);
    EXPECT_EQ(journal.with("P.~").size(), 1u);
    EXPECT_EQ(journal.with("X.~").size(), 1u);
    EXPECT_EQ(journal.with("A.ShowView").size(), 1u);
}

TEST_F(ViewHistoryTest, DefaultViewThatNeverShowsEndsInABoundedDefinedState) {
    HostFrame* frame = static_cast<HostFrame*>(app->GetFrame(NULL, true));
    ASSERT_NE(frame, nullptr);
    for (int i = 0; i < 200; ++i)
        frame->defaultViews.push_back(view("N" + std::to_string(i)).failingShow());
    journal.clear();

    // The flush leaves the frame without a view to fall back to, so the null view passed next
    // makes AddView ask for default views, and they take their scripts from the list of failing
    // ones.
    frame->FlushViews();
    EXPECT_EQ(frame->AddView(NULL, -1), 1);
    const auto made = journal.with("F1.CreateDefaultView").size();
    EXPECT_GT(made, 1u);
    // The limit allows kMaxFreshDefaultViews replacements, and the extra 1 is the default view
    // that the call itself asks for.
    EXPECT_LE(made, std::size_t(AFXFrame::kMaxFreshDefaultViews) + 1);
    ASSERT_GT(frame->GetViewCount(), 0);
    EXPECT_GE(frame->GetViewIndex(), 0);
    EXPECT_LT(frame->GetViewIndex(), frame->GetViewCount());
    // Every view made is either in the history or deleted exactly once.
    for (std::size_t i = 0; i < made; ++i) {
        std::string name = "N" + std::to_string(i);
        auto deletions = journal.with(name + ".~").size();
        auto names = frame->history();
        bool kept = std::find(names.begin(), names.end(), name) != names.end();
        // A view in the history counts 0 deletions plus 1, a dropped one 1 plus 0. A leaked view
        // would give 0; one deleted twice, or deleted but still listed, would give 2.
        EXPECT_EQ(deletions + (kept ? 1 : 0), 1u) << name;
    }
}

TEST_F(ViewHistoryTest, AChainOfViewsThatFailToShowOfAnyLengthFallsBackToTheFirstShownOne) {
    for (int failing : {18, 200}) {
        SCOPED_TRACE(failing);
        std::vector<ViewScript> views{view("A")};
        for (int i = 1; i <= failing; ++i)
            views.push_back(view("X" + std::to_string(i)).failingShow());
        HostFrame* frame = frameWith(views, 0);
        ASSERT_NE(frame, nullptr);

        // SetView answers the index it was asked for, such as 18, while the frame ends at index 0.
        // The fallback walks back from X18 through X1, and each of them fails, until A shows.
        EXPECT_EQ(frame->SetView(failing), failing);
        EXPECT_EQ(frame->GetViewIndex(), 0);
        EXPECT_EQ(frame->GetViewCount(), failing + 1) << "nothing is dropped on the way";
        EXPECT_EQ(journal.with("A.ShowView").size(), 1u);
        EXPECT_EQ(journal.with("X1.ShowView").size(), 1u);
        EXPECT_EQ(journal.with("X" + std::to_string(failing) + ".HideView").size(), 1u);
        EXPECT_EQ(journal.with("F").back(), frame->name() + ".InitView") << "A was shown last";
        app->ReleaseFrame(frame);
        journal.clear();
    }
}

TEST_F(ViewHistoryTest, AViewThatAgreedToBeLeftIsShownAgainWhenTheFrameStaysOnIt) {
    // AddView whose default view cannot be made.
    HostFrame* frame = frameWith({view("A")});
    ASSERT_NE(frame, nullptr);
    // The next default view comes out null. By then A has agreed to hide, so it must be shown
    // again; otherwise the frame would stay on a view that is no longer on display.
    frame->nullDefaultViews = 1;
    EXPECT_EQ(frame->AddView(NULL, -1), 0);
    EXPECT_EQ(viewCalls(), (Names{"A.HideView", "A.ShowView"}));
    EXPECT_EQ(frame->GetViewIndex(), 0);

    // SetView whose target the current view takes away while it agrees to go.
    ViewScript b = view("B");
    HostFrame* second = frameWith({b, view("C"), view("D")});
    ASSERT_NE(second, nullptr);
    auto* B = static_cast<HostView*>(second->GetView(0));
    // B deletes D, the target at index 2, while it is being asked to hide. Two views remain, so
    // index 2 no longer exists when SetView goes on; it answers 0 and shows B again.
    B->script().onHide = [](HostView& self) {
        AFXFrame* f = self.frame();
        f->RemoveView(f->GetView(2));
    };
    EXPECT_EQ(second->SetView(2), 0);
    EXPECT_EQ(second->history(), (Names{"B", "C"}));
    EXPECT_EQ(viewCalls(), (Names{"B.HideView", "D.~", "B.ShowView"}));
}

TEST_F(ViewHistoryTest, NullDefaultViewNeverEntersTheHistory) {
    HostFrame* frame = frameWith({view("A"), view("B")}, 1);
    ASSERT_NE(frame, nullptr);
    frame->nullDefaultViews = 1;
    EXPECT_EQ(frame->AddView(NULL, -1), 0);
    EXPECT_EQ(frame->history(), (Names{"A", "B"}));
    EXPECT_EQ(frame->GetViewIndex(), 1);

    // An explicit index that drops the current view leaves the last remaining one current.
    frame->nullDefaultViews = 1;
    // Index 1 drops B before the default view turns out to be null. A is then the only view left,
    // so it becomes current at index 0 and has to be shown. The add before this one dropped
    // nothing, because B was already last.
    EXPECT_EQ(frame->AddView(NULL, 1), 0);
    EXPECT_EQ(frame->history(), (Names{"A"}));
    EXPECT_EQ(frame->GetViewIndex(), 0);
    EXPECT_TRUE(journal.contains("A.ShowView"));

    frame->nullDefaultViews = 1;
    EXPECT_EQ(frame->AddView(NULL, 0), 0);
    EXPECT_EQ(frame->GetViewCount(), 0);
    EXPECT_EQ(frame->GetViewIndex(), 0);
}

TEST_F(ViewHistoryTest, FrameDestructionHidesTheCurrentViewAndDeletesEveryViewLastFirst) {
    auto* frame = new HostFrame(journal, "W");
    frame->PushViewWithoutShow(frame->makeView(view("X")));
    frame->PushViewWithoutShow(frame->makeView(view("Y").refusingHide()));
    frame->PushViewWithoutShow(frame->makeView(view("Z")));
    // Setting the index directly makes Y current without a switch, so no hide or show call gets
    // into the journal before the destruction.
    frame->m_nCurrentView = 1;
    delete frame;
    // "W.~" comes first because the derived destructor runs before that of its base, which then
    // flushes. Y's refusal does not stop it, and the order of deletion is by slot, Z at 2 down to
    // X at 0, whichever view is current.
    EXPECT_EQ(viewCalls(), (Names{"W.~", "Y.HideView", "Z.~", "Y.~", "X.~"}));
}

} // namespace
} // namespace afx::test
