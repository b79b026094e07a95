// Automation: the application's and the frame's methods reached by name through IDispatch,
// the interface IDs, and the reference counts of what they answer.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"
#include "platform/com/Com.h"

namespace afx::test {
namespace {

// Drives the application and its frames the way a script client does: a name is turned into an
// identifier, the identifier is invoked, and the returned VARIANT is unpacked. The tests use call
// where the raw result matters and callForDispatch where an interface is expected. An interface
// that comes back carries a reference the test has to release, while appDispatch and
// GetIDispatch(FALSE) lend pointers without one. Reference counts are read straight from the
// targets and compared with a baseline taken before the calls, so an unbalanced Release in one
// step shows in later checks.
class AutomationTest : public HostTest {
protected:
    // Calls a method by name with the given arguments (first argument first). The result
    // VARIANT is the caller's to clear.
    static HRESULT call(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args,
                        VARIANT* result) {
        // When the name is unknown the function returns before VariantInit, so the caller must
        // neither read nor clear the result then.
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr))
            return hr;
        // IDispatch takes its arguments last one first: {a, b} has to arrive as rgvarg[0] = b,
        // rgvarg[1] = a.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{};
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = UINT(reversed.size());
        VariantInit(result);
        return target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }
    // Borrows the pointer without AddRef, so the VARIANT must not be passed to VariantClear, which
    // would release a reference nobody took.
    static VARIANT dispatchArg(IDispatch* p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = p;
        return v;
    }
    // The interface a method answers, with the reference it carries; null when it answers
    // an empty one.
    static IDispatch* callForDispatch(IDispatch* target, const wchar_t* name,
                                      std::vector<VARIANT> args = {}) {
        VARIANT result;
        HRESULT hr = call(target, name, std::move(args), &result);
        EXPECT_EQ(hr, S_OK) << "calling a method";
        EXPECT_EQ(result.vt, VT_DISPATCH);
        // The VARIANT is deliberately not cleared: its reference passes to the caller, who owes
        // one Release for a non-null answer.
        return result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    }
    IDispatch* appDispatch() { return app->GetIDispatch(FALSE); }
    // Reads the counter itself; measuring through AddRef and Release would disturb what is
    // measured.
    static long refs(CCmdTarget* target) { return target->m_dwRef; }
};

TEST_F(AutomationTest, EmptyRegistryAnswersZeroAndNulls) {
    VARIANT result;
    ASSERT_EQ(call(appDispatch(), L"GetFrameCount", {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);
    EXPECT_EQ(callForDispatch(appDispatch(), L"GetFirstFrame"), nullptr);
    EXPECT_EQ(callForDispatch(appDispatch(), L"GetNextFrame", {dispatchArg(nullptr)}), nullptr);
    // A null argument and a live object that is no frame are both legal calls: they succeed with
    // an empty interface instead of an error.
    EXPECT_EQ(callForDispatch(appDispatch(), L"GetNextFrame", {dispatchArg(appDispatch())}),
              nullptr);
}

TEST_F(AutomationTest, FrameWalkFollowsTheRegistryAndAddsOneReferencePerAnswer) {
    HostFrame* frames[] = {frameWith({view("A")}), frameWith({view("B")}), frameWith({view("C")})};
    // Constructed directly and not entered in the registry, so it has a valid interface but no
    // successor.
    auto* stranger = new HostFrame(journal, "X");
    const long before[] = {refs(frames[0]), refs(frames[1]), refs(frames[2])};

    IDispatch* first = callForDispatch(appDispatch(), L"GetFirstFrame");
    EXPECT_EQ(first, frames[0]->GetIDispatch(FALSE));
    EXPECT_EQ(refs(frames[0]), before[0] + 1);

    struct Step {
        IDispatch* given;
        IDispatch* expected;
    };
    // The last registered frame and the unregistered one both end the walk with null; the other
    // two lead to their neighbour in registration order.
    const Step steps[] = {{frames[0]->GetIDispatch(FALSE), frames[1]->GetIDispatch(FALSE)},
                          {frames[1]->GetIDispatch(FALSE), frames[2]->GetIDispatch(FALSE)},
                          {frames[2]->GetIDispatch(FALSE), nullptr},
                          {stranger->GetIDispatch(FALSE), nullptr}};
    for (const Step& step : steps) {
        IDispatch* next =
            callForDispatch(appDispatch(), L"GetNextFrame", {dispatchArg(step.given)});
        EXPECT_EQ(next, step.expected);
        // Gives back the reference of this answer, so that the counts after the loop show only
        // what the library itself kept.
        if (next != nullptr)
            next->Release();
    }
    // The comparisons took no references; only the first answer still holds one.
    EXPECT_EQ(refs(frames[0]), before[0] + 1);
    EXPECT_EQ(refs(frames[1]), before[1]);
    EXPECT_EQ(refs(frames[2]), before[2]);
    // Still just the reference of its construction: being passed as an argument left nothing
    // behind.
    EXPECT_EQ(refs(stranger), 1);
    first->Release();
    EXPECT_EQ(refs(frames[0]), before[0]);

    VARIANT count;
    ASSERT_EQ(call(appDispatch(), L"GetFrameCount", {}, &count), S_OK);
    EXPECT_EQ(count.lVal, 3);
    // The registry does not know this frame, so the test that made it deletes it.
    delete stranger;
}

TEST_F(AutomationTest, CreatedFrameCarriesOneAddedReferenceAndNoReleaseDeletesIt) {
    IDispatch* created = callForDispatch(appDispatch(), L"CreateFrame");
    ASSERT_NE(created, nullptr);
    // Maps the interface back to its object without adding a reference, which keeps the count
    // below at 2.
    CCmdTarget* target = CCmdTarget::FromIDispatch(created);
    ASSERT_NE(dynamic_cast<HostFrame*>(target), nullptr);
    EXPECT_EQ(refs(target), 2) << "the constructed reference and the client's";
    // A frame made through automation starts with no view, is not counted by the registry and has
    // no window, as the next checks show.
    EXPECT_EQ(callForDispatch(created, L"GetView"), nullptr);
    VARIANT count;
    ASSERT_EQ(call(appDispatch(), L"GetFrameCount", {}, &count), S_OK);
    EXPECT_EQ(count.lVal, 0);
    EXPECT_EQ(::IsWindow(static_cast<HostFrame*>(target)->GetSafeHwnd()), FALSE);

    // Release returns the remaining count: 2 - 1 = 1, the reference of the construction.
    EXPECT_EQ(created->Release(), 1u);
    EXPECT_FALSE(journal.contains("F1.~")) << "the client's release never deletes the frame";
    EXPECT_EQ(refs(target), 1);
    delete static_cast<HostFrame*>(target); // the leak the library accepts, undone by the test
    EXPECT_TRUE(journal.contains("F1.~"));

    // With the factory failing, the method still returns S_OK and carries a null interface;
    // callForDispatch checks both.
    app->failFactory = 1;
    EXPECT_EQ(callForDispatch(appDispatch(), L"CreateFrame"), nullptr);
}

TEST_F(AutomationTest, GetViewFollowsTheCurrentView) {
    HostFrame* frame = frameWith({view("A"), view("B")});
    IDispatch* frameDispatch = callForDispatch(appDispatch(), L"GetFirstFrame");
    ASSERT_NE(frameDispatch, nullptr);
    // Coming back to 0 after 1 catches an answer that was remembered from an earlier round.
    for (int index : {0, 1, 0}) {
        frame->SetView(index);
        // The index -1 asks for the current view, the one SetView has just chosen.
        AFXView* current = frame->GetView(-1);
        const long before = refs(current);
        IDispatch* viewDispatch = callForDispatch(frameDispatch, L"GetView");
        EXPECT_EQ(viewDispatch, current->GetIDispatch(FALSE));
        EXPECT_EQ(refs(current), before + 1);
        viewDispatch->Release();
    }
    // With its views flushed the frame has no current view, yet the frame and the client's
    // interface to it remain usable.
    frame->FlushViews();
    EXPECT_EQ(callForDispatch(frameDispatch, L"GetView"), nullptr);
    frameDispatch->Release();
}

TEST_F(AutomationTest, NamesMatchInAnyCaseAndIdentifiersFollowTablePositions) {
    HostFrame* frame = frameWith({view("A")});
    struct Name {
        IDispatch* target;
        const wchar_t* name;
        DISPID id;
    };
    // Identifiers count from 1 in the order of a class's dispatch map, so inserting an entry ahead
    // of others renumbers them. The frame has a map of its own, which is why its GetView is 1 as
    // well.
    const Name names[] = {
        {appDispatch(), L"GetFrameCount", 1}, {appDispatch(), L"getframecount", 1},
        {appDispatch(), L"CREATEFRAME", 2},   {appDispatch(), L"GetFirstFrame", 3},
        {appDispatch(), L"getNextFrame", 4},  {frame->GetIDispatch(FALSE), L"getview", 1}};
    for (const Name& n : names) {
        DISPID id = 0;
        LPOLESTR list[] = {const_cast<LPOLESTR>(n.name)};
        EXPECT_EQ(n.target->GetIDsOfNames(IID_NULL, list, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }
    VARIANT result;
    EXPECT_EQ(call(appDispatch(), L"NoSuchMethod", {}, &result), DISP_E_UNKNOWNNAME);
}

TEST_F(AutomationTest, WrongArgumentsGetTheStandardErrors) {
    // With a frame registered, a refusal below comes from the arguments and not from an empty
    // registry.
    frameWith({view("A")});
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"frame");
    VARIANT result;
    EXPECT_EQ(call(appDispatch(), L"GetNextFrame", {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(call(appDispatch(), L"GetFrameCount", {dispatchArg(nullptr)}, &result),
              DISP_E_BADPARAMCOUNT);
    // A string cannot be converted to an interface, so the count is right but the type is refused.
    EXPECT_EQ(call(appDispatch(), L"GetNextFrame", {text}, &result), DISP_E_TYPEMISMATCH);
    // call copies the VARIANT structure only, so the string still belongs to this test and is
    // freed once, here.
    VariantClear(&text);
}

TEST_F(AutomationTest, EachClassAnswersItsOwnInterfaceIdWithItsDispatchInterface) {
    HostFrame* frame = frameWith({view("A")});
    struct Query {
        CCmdTarget* target;
        const IID* iid;
        HRESULT expected;
    };
    AFXView* current = frame->GetView(-1);
    // Pairs each object with its own interface ID and with that of another class, so an object
    // that accepted foreign IDs would be caught.
    const Query queries[] = {
        {app.get(), &IID_AFXApp, S_OK}, {app.get(), &IID_AFXFrame, E_NOINTERFACE},
        {frame, &IID_AFXFrame, S_OK},   {frame, &IID_AFXView, E_NOINTERFACE},
        {current, &IID_AFXView, S_OK},  {current, &IID_AFXApp, E_NOINTERFACE}};
    for (const Query& q : queries) {
        const long before = refs(q.target);
        void* answer = nullptr;
        EXPECT_EQ(q.target->GetIDispatch(FALSE)->QueryInterface(*q.iid, &answer), q.expected);
        if (q.expected == S_OK) {
            // The class-specific ID leads to the very pointer GetIDispatch gives, not to a
            // separate interface.
            EXPECT_EQ(answer, static_cast<void*>(q.target->GetIDispatch(FALSE)));
            EXPECT_EQ(refs(q.target), before + 1);
            static_cast<IDispatch*>(answer)->Release();
        }
        // Holds for both outcomes: a refused query adds no reference, and a granted one has been
        // released above.
        EXPECT_EQ(refs(q.target), before);
    }
}

} // namespace
} // namespace afx::test
