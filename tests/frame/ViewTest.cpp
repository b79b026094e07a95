// Views and observers: attaching to and detaching from the subject, the copying constructor,
// the menu and accelerator table a view names, and the defaults of its operations.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

namespace afx::test {
namespace {

using afx::platform::HandleKind;
using afx::platform::liveHandleCount;
using Names = std::vector<std::string>;

class ViewTest : public HostTest {};

TEST_F(ViewTest, ViewObservesItsSubjectFromConstructionToDestruction) {
    HostSubject subject(journal);
    auto* frame = new HostFrame(journal, "W");
    HostView* plain = frame->makeView(view("P"));
    HostView* attached = frame->makeView(view("V"), &subject);
    EXPECT_EQ(attached->GetSubject(), &subject);
    EXPECT_EQ(subject.observers(), std::vector<AFXObserver*>{attached})
        << "the observer is the view's AFXObserver part";
    subject.change(7);
    // Neither view was put into the frame's history, so the test has to delete both itself;
    // deleting the frame below would not do it.
    delete plain;
    delete attached;
    // The view detaches after "V.~", in the base part of its destruction, so the subject has to
    // outlive its views. P has no subject and leaves no attach or detach entry.
    EXPECT_EQ(journal.entries(),
              (Names{"subject.Attach", "V.Update", "P.~", "V.~", "subject.Detach"}));
    EXPECT_TRUE(subject.observers().empty());
    delete frame;
}

TEST_F(ViewTest, SetSubjectDetachesBeforeAttachingEvenForTheSameSubject) {
    HostSubject first(journal, "one");
    HostSubject second(journal, "two");
    auto* frame = new HostFrame(journal, "W");
    HostView* v = frame->makeView(view("V"), &first);
    // Setting the same subject is not skipped: it gives one more detach and attach. The first NULL
    // below only detaches from the second subject, and the repeated NULL finds nothing to detach
    // from and leaves no entry.
    v->SetSubject(&first);
    v->SetSubject(&second);
    v->SetSubject(NULL);
    v->SetSubject(NULL);
    EXPECT_EQ(journal.entries(), (Names{"one.Attach", "one.Detach", "one.Attach", "one.Detach",
                                        "two.Attach", "two.Detach"}));
    EXPECT_EQ(v->GetSubject(), nullptr);
    delete v;
    delete frame;
}

TEST_F(ViewTest, CopyIsASecondObserverWithTheNewParentAndTheSourcesFlagAndIDs) {
    HostSubject subject(journal);
    auto* frame = new HostFrame(journal, "W");
    auto* other = new HostFrame(journal, "X");
    HostView* source = frame->makeView(
        view("S").asThrowaway().withMenu(IDR_VIEW_MENU_A).withAccelerators(7), &subject);
    auto* copy = static_cast<HostView*>(source->CloneView(other));
    EXPECT_EQ(copy->GetParent(), other);
    EXPECT_EQ(source->GetParent(), frame);
    EXPECT_EQ(copy->GetSubject(), &subject);
    // The qualified name calls AFXView's own Throwaway and bypasses any override, so this reads
    // the flag that the copy carried over.
    EXPECT_TRUE(copy->AFXView::Throwaway());
    EXPECT_EQ(copy->menuId(), IDR_VIEW_MENU_A);
    EXPECT_EQ(copy->accelId(), 7);
    EXPECT_EQ(subject.observers().size(), 2u);
    delete copy;
    // Deleting the copy detaches that observer alone. The source stays attached, although both
    // share one subject.
    EXPECT_EQ(subject.observers(), std::vector<AFXObserver*>{source});
    delete source;
    delete other;
    delete frame;
}

TEST_F(ViewTest, EachViewMenuIsASeparateObjectAndAMissingMenuIsNull) {
    auto* frame = new HostFrame(journal, "W");
    HostView* v = frame->makeView(view("V").withMenu(IDR_VIEW_MENU_A));
    // The count is taken before the first menu is loaded. Each GetViewMenu call hands the caller a
    // new menu to delete, and deleting both must bring the count back to this value.
    const std::size_t menusBefore = liveHandleCount(HandleKind::Menu);
    CMenu* one = v->GetViewMenu();
    CMenu* two = v->GetViewMenu();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_NE(one->m_hMenu, two->m_hMenu);
    delete one;
    EXPECT_TRUE(::IsMenu(two->m_hMenu));
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(two->m_hMenu, 0), 0), UINT(ID_HOST_VIEW_COMMAND));
    delete two;
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusBefore);

    // An ID without a resource and the ID 0 both answer null, so callers have to check the result
    // before they use the menu.
    v->SetViewMenu(999);
    EXPECT_EQ(v->GetViewMenu(), nullptr);
    v->SetViewMenu(0);
    EXPECT_EQ(v->GetViewMenu(), nullptr);
    EXPECT_EQ(liveHandleCount(HandleKind::Menu), menusBefore) << "nothing left behind";

    EXPECT_EQ(v->GetViewAccelerators(), nullptr);
    v->SetViewAccelerators(IDR_VIEW_ACCEL_A);
    EXPECT_NE(v->GetViewAccelerators(), nullptr);
    // An unknown ID replaces the working one, and the result is null rather than the table that
    // was found before.
    v->SetViewAccelerators(998);
    EXPECT_EQ(v->GetViewAccelerators(), nullptr);
    delete v;
    delete frame;
}

TEST_F(ViewTest, DefaultsDeclineCommandsAgreeToQuitAndUpdateMenuWithoutParentIsHarmless) {
    struct PlainView : HostView {
        using HostView::HostView;
        // Calls the base answer directly, so that the default of AFXView is tested and not what
        // HostView may put in its place.
        BOOL QueryHide() override { return AFXView::QueryHide(); }
    };
    PlainView plain(journal, NULL, view("P"));
    for (UINT id : {UINT(ID_FILE_CLOSE), UINT(ID_APP_EXIT), UINT(ID_NEW_FRAME), 1u})
        EXPECT_EQ(plain.OnCmdMsg(id, CN_COMMAND, NULL, NULL), FALSE) << id;
    EXPECT_EQ(plain.QueryHide(), TRUE);
    EXPECT_EQ(plain.GetParent(), nullptr);
    // There is no parent frame whose menu could be updated, so the call has to return without
    // using one. Reaching the next line is the check.
    plain.UpdateMenu();
    EXPECT_FALSE(plain.IsObserving(&plain));
}

TEST_F(ViewTest, ViewAutomationIsOnAndItsInterfaceIsTheCmdTargetDispatch) {
    auto* frame = new HostFrame(journal, "W");
    HostView* v = frame->makeView(view("V"));
    EXPECT_TRUE(v->IsAutomationEnabled());
    EXPECT_EQ(v->GetRuntimeClass(), RUNTIME_CLASS(CCmdTarget)) << "no class record of its own";
    IDispatch* dispatch = v->GetIDispatch(FALSE);
    void* viaIid = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_AFXView, &viaIid), S_OK);
    EXPECT_EQ(viaIid, static_cast<void*>(dispatch));
    EXPECT_NE(static_cast<void*>(dispatch), static_cast<void*>(v))
        << "the dispatch part is not at the start of the view";
    // GetIDispatch(FALSE) adds no reference, but QueryInterface does, and this Release gives back
    // that one. The view keeps its own reference, so dispatch can still be used on the next line.
    dispatch->Release();
    EXPECT_EQ(CCmdTarget::FromIDispatch(dispatch), static_cast<CCmdTarget*>(v));
    delete v;
    delete frame;
}

} // namespace
} // namespace afx::test
