// Window objects over real platform windows: creation through the framework's window
// procedure, routing through the message maps, destruction, the handle map and subclassing.
#include "platform/framework/Afx.h"

#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

// WM_TEST_DERIVED has an entry in DerivedWnd's map alone. WM_TEST_NOBODY has none in the maps
// here, so it shows where unhandled messages end up.
constexpr UINT WM_TEST_DERIVED = WM_APP + 1;
constexpr UINT WM_TEST_NOBODY = WM_APP + 2;

std::vector<std::string> journal;

class BaseWnd : public CWnd {
public:
    ~BaseWnd() override { journal.push_back("~BaseWnd"); }
    // Two separate points of failure: refusePreCreate stops creation before a window exists,
    // failCreate while WM_CREATE is being handled.
    BOOL refusePreCreate = FALSE;
    BOOL failCreate = FALSE;

    int OnCreate(LPCREATESTRUCT cs) {
        // A std::string must not be built from a null pointer, so a missing structure or name is
        // recorded as empty text.
        journal.push_back(std::string("create ") + (cs && cs->lpszName ? cs->lpszName : ""));
        // Answering -1 to WM_CREATE makes the system destroy the window and the creation call
        // return null.
        return failCreate ? -1 : 0;
    }
    void OnSize(UINT, int, int) { journal.push_back("base size"); }
    // Does not pass the message on. The default handling of WM_CLOSE would destroy the window,
    // which the test goes on using.
    void OnClose() { journal.push_back("base close"); }
    void OnDestroy() {
        journal.push_back("destroy");
        CWnd::OnDestroy();
    }
    // The entry is written before the base call because that call leads to PostNcDestroy, whose
    // entry has to come after this one.
    void OnNcDestroy() {
        journal.push_back("ncdestroy");
        CWnd::OnNcDestroy();
    }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        journal.push_back("precreate");
        return !refusePreCreate && CWnd::PreCreateWindow(cs);
    }
    // Just records the call and does not delete the object, so windows can live on the stack and
    // those made with new are deleted by the test.
    void PostNcDestroy() override { journal.push_back("postncdestroy"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    // Not virtual: DerivedWnd's own map entry for WM_CLOSE is what puts it ahead of the base
    // handler. WM_SIZE has no entry there, so it goes on to BaseWnd's map.
    void OnClose() { journal.push_back("derived close"); }
    LRESULT OnDerived(WPARAM w, LPARAM l) { return LRESULT(w + l); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_TEST_DERIVED, OnDerived)
END_MESSAGE_MAP()

std::vector<UINT> foreignMessages;

// A window procedure that knows nothing of the framework. Its 77 for WM_TEST_NOBODY cannot be
// mistaken for the default procedure's 0.
LRESULT CALLBACK foreignProc(HWND hWnd, UINT msg, WPARAM w, LPARAM l) {
    foreignMessages.push_back(msg);
    if (msg == WM_TEST_NOBODY)
        return 77;
    return DefWindowProcA(hWnd, msg, w, l);
}

// A control that remembers the check state it was given.
class CheckWnd : public CWnd {
public:
    LRESULT OnSetCheck(WPARAM wParam, LPARAM) {
        checked = int(wParam);
        return 0;
    }
    // Starts at -1, which is neither of the states sent, so a check message that did not arrive is
    // noticed.
    int checked = -1;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CheckWnd, CWnd)
ON_MESSAGE(0x00F1 /* BM_SETCHECK */, OnSetCheck)
END_MESSAGE_MAP()

enum : UINT { ID_TOOL_FIRST = 300, ID_TOOL_SAVE = 301, ID_TOOL_LAST = 309, ID_TOOL_NONE = 400 };

// Decides the state of a range of tool commands, as a frame does for its control bars.
class ToolTarget : public CCmdTarget {
public:
    BOOL dirty = FALSE;
    // One handler for the whole range, so it looks at m_nID. The save command is enabled only
    // while dirty is set; the others are always enabled.
    void OnUpdateTools(CCmdUI* pCmdUI) {
        pCmdUI->Enable(pCmdUI->m_nID != ID_TOOL_SAVE || dirty);
        pCmdUI->SetCheck(dirty ? 1 : 0);
        pCmdUI->SetText(dirty ? "Save*" : "Save");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ToolTarget, CCmdTarget)
ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_FIRST, ID_TOOL_LAST, OnUpdateTools)
END_MESSAGE_MAP()

// Maps with many messages, so that they share slots of a map's lookup table: the base answers
// WM_APP + 100 + i with 1000 + i for i below 32; the derived map takes over the even ones of
// those and adds 32 to 47, each answering 2000 + i.
constexpr UINT kManyFirst = WM_APP + 100;

class ManyBaseWnd : public CWnd {
public:
    // A template gives each message a function of its own, and the answer contains its index, so a
    // message sent to a neighbor's handler returns the wrong number.
    template <UINT I> LRESULT OnBase(WPARAM, LPARAM) { return 1000 + I; }
    DECLARE_MESSAGE_MAP()
};
class ManyDerivedWnd : public ManyBaseWnd {
public:
    template <UINT I> LRESULT OnDerived(WPARAM, LPARAM) { return 2000 + I; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
#define MANY_BASE(i) ON_MESSAGE(kManyFirst + (i), OnBase<i>)
// The parentheses keep an argument such as i + 1 whole within the sum; as a template argument it
// is evaluated at compile time.
#define MANY_DERIVED(i) ON_MESSAGE(kManyFirst + (i), OnDerived<i>)
#define MANY_BASE8(i) MANY_BASE(i) MANY_BASE(i + 1) MANY_BASE(i + 2) MANY_BASE(i + 3) \
    MANY_BASE(i + 4) MANY_BASE(i + 5) MANY_BASE(i + 6) MANY_BASE(i + 7)
// Steps by two over a block of eight: MANY_EVEN8(8) maps 8, 10, 12 and 14. The odd messages are
// left to the base map.
#define MANY_EVEN8(i) MANY_DERIVED(i) MANY_DERIVED(i + 2) MANY_DERIVED(i + 4) MANY_DERIVED(i + 6)
#define MANY_DERIVED8(i) MANY_DERIVED(i) MANY_DERIVED(i + 1) MANY_DERIVED(i + 2) \
    MANY_DERIVED(i + 3) MANY_DERIVED(i + 4) MANY_DERIVED(i + 5) MANY_DERIVED(i + 6) \
    MANY_DERIVED(i + 7)
// clang-format on

BEGIN_MESSAGE_MAP(ManyBaseWnd, CWnd)
MANY_BASE8(0)
MANY_BASE8(8)
MANY_BASE8(16)
MANY_BASE8(24)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ManyDerivedWnd, ManyBaseWnd)
MANY_EVEN8(0)
MANY_EVEN8(8)
MANY_EVEN8(16)
MANY_EVEN8(24)
MANY_DERIVED8(32)
MANY_DERIVED8(40)
END_MESSAGE_MAP()

class WindowTest : public PlatformTest {
protected:
    // Registers two classes: one with the framework's window procedure, and one with foreignProc
    // for the subclassing and handle map tests. The same structure is reused with its procedure
    // and name replaced.
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
        foreignMessages.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = "FrameworkTestWnd";
        ASSERT_TRUE(AfxRegisterClass(&wc));
        ASSERT_TRUE(AfxRegisterClass(&wc)); // registered already: still TRUE
        wc.lpfnWndProc = &foreignProc;
        wc.lpszClassName = "ForeignTestWnd";
        ASSERT_TRUE(AfxRegisterClass(&wc));
    }
    void TearDown() override {
        UnregisterClassA("FrameworkTestWnd", AfxGetInstanceHandle());
        UnregisterClassA("ForeignTestWnd", AfxGetInstanceHandle());
        CWnd::DeleteTempMap();
        PlatformTest::TearDown();
    }
    // The window is created without WS_VISIBLE and so starts hidden, and its text is "title". Some
    // tests rely on both.
    static BOOL create(CWnd& w, LPCSTR cls = "FrameworkTestWnd") {
        return w.CreateEx(0, cls, "title", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0);
    }
};

TEST_F(WindowTest, MessagesReachTheHandlerOfTheMostDerivedMap) {
    DerivedWnd w;
    ASSERT_TRUE(create(w));
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    // Creation may record further entries, so the two that must come first are compared by index,
    // after making sure they exist.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "precreate");
    EXPECT_EQ(journal[1], "create title");
    journal.clear();

    w.SendMessage(WM_CLOSE);
    w.SendMessage(WM_SIZE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(journal, (std::vector<std::string>{"derived close", "base size"}));
    EXPECT_EQ(w.SendMessage(WM_TEST_DERIVED, 40, 2), 42);
    EXPECT_EQ(w.SendMessage(WM_TEST_NOBODY, 1, 1), 0); // the default procedure's answer
    EXPECT_TRUE(IsWindow(w.m_hWnd));

    // A base object of the same window class routes to the base handlers.
    BaseWnd b;
    ASSERT_TRUE(create(b));
    journal.clear();
    b.SendMessage(WM_CLOSE);
    EXPECT_EQ(journal, std::vector<std::string>{"base close"});
}

TEST_F(WindowTest, EachMessageOfLargeMapsReachesItsOwnHandler) {
    ManyDerivedWnd derived;
    ManyBaseWnd base;
    ASSERT_TRUE(create(derived));
    ASSERT_TRUE(create(base));
    for (UINT i = 0; i < 56; ++i) {
        // The conditions run from left to right. For the derived window 3 gives 1003 from the base
        // map, 4 gives 2004, 40 gives 2040 and 50 gives 0. The base window answers 1003, 1004, 0
        // and 0.
        LRESULT fromDerived = i < 32 && i % 2 ? 1000 + i : i < 48 ? 2000 + i : 0;
        LRESULT fromBase = i < 32 ? 1000 + i : 0;
        EXPECT_EQ(SendMessageA(derived.m_hWnd, kManyFirst + i, 0, 0), fromDerived) << i;
        EXPECT_EQ(SendMessageA(base.m_hWnd, kManyFirst + i, 0, 0), fromBase) << i;
    }
    // Messages no map names, on both sides of the range, go to the default procedure.
    EXPECT_EQ(SendMessageA(derived.m_hWnd, kManyFirst - 1, 0, 0), 0);
    // The default procedure answers with the length of "title". Unlike a 0, this 5 shows that the
    // message really got there.
    EXPECT_EQ(SendMessageA(derived.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 5);
}

TEST_F(WindowTest, DestroyingSendsDestroyThenNcDestroyAndDetaches) {
    auto* w = new DerivedWnd;
    ASSERT_TRUE(create(*w));
    // Kept aside because m_hWnd is null once the window is destroyed.
    HWND h = w->m_hWnd;
    journal.clear();
    EXPECT_TRUE(w->DestroyWindow());
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy", "ncdestroy", "postncdestroy"}));
    EXPECT_EQ(w->m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_FALSE(w->DestroyWindow()); // nothing left to destroy
    delete w;

    // Deleting an object destroys its window.
    auto* v = new BaseWnd;
    ASSERT_TRUE(create(*v));
    h = v->m_hWnd;
    delete v;
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, FailedCreationLeavesNoWindowAndEndsTheObject) {
    BaseWnd refused;
    refused.refusePreCreate = TRUE;
    EXPECT_FALSE(create(refused));
    EXPECT_EQ(refused.m_hWnd, nullptr);
    // PostNcDestroy is called even though no window ever existed, so a class that deletes itself
    // there is freed after a failed creation too.
    EXPECT_EQ(journal, (std::vector<std::string>{"precreate", "postncdestroy"}));

    journal.clear();
    BaseWnd failing;
    failing.failCreate = TRUE;
    EXPECT_FALSE(create(failing));
    EXPECT_EQ(failing.m_hWnd, nullptr);
    ASSERT_FALSE(journal.empty());
    // This window did exist for a moment, so other messages are recorded in between; what matters
    // is that PostNcDestroy comes last. The check above it is needed because back() on an empty
    // vector is undefined.
    EXPECT_EQ(journal.back(), "postncdestroy");

    journal.clear();
    BaseWnd noClass;
    EXPECT_FALSE(create(noClass, "NoSuchClass"));
    // PreCreateWindow runs before the class name is looked up, since it may still change the
    // creation parameters.
    EXPECT_EQ(journal, (std::vector<std::string>{"precreate", "postncdestroy"}));
}

TEST_F(WindowTest, HandleMapGivesPermanentAndTemporaryObjects) {
    // Created directly through the API, so the framework has no object for it yet.
    HWND raw = CreateWindowExA(0, "ForeignTestWnd", "raw", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                               nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    // FromHandle makes a temporary object and returns the same one until DeleteTempMap; temp must
    // not be used after that call.
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temp);
    CWnd::DeleteTempMap(); // frees the object, not the window
    EXPECT_TRUE(IsWindow(raw));

    CWnd attached;
    EXPECT_FALSE(attached.Attach(nullptr));
    ASSERT_TRUE(attached.Attach(raw));
    // The unnamed object does not take the handle, so its destruction at the end of the statement
    // leaves the window alone.
    EXPECT_FALSE(CWnd().Attach(raw)); // one object per window
    EXPECT_EQ(CWnd::FromHandle(raw), &attached);
    EXPECT_EQ(attached.GetSafeHwnd(), raw);
    // Detaching has to come before the object leaves scope, because destroying an object that
    // still holds a window destroys the window as well.
    EXPECT_EQ(attached.Detach(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    EXPECT_TRUE(IsWindow(raw)); // detaching leaves the window alone
    DestroyWindow(raw);
}

TEST_F(WindowTest, WindowsOfAForeignClassAreSubclassed) {
    DerivedWnd w;
    // The class brings its own procedure, so creation puts the framework's in its place and keeps
    // the old one in m_pfnSuper, where messages without a map entry are passed on.
    ASSERT_TRUE(create(w, "ForeignTestWnd"));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w.m_hWnd, GWLP_WNDPROC)),
              AfxGetAfxWndProc());
    EXPECT_EQ(w.m_pfnSuper, &foreignProc);
    // Messages sent during creation have already reached foreignProc and would spoil the exact
    // comparison below.
    foreignMessages.clear();
    EXPECT_EQ(w.SendMessage(WM_TEST_DERIVED, 1, 2), 3); // the object's map first
    EXPECT_EQ(w.SendMessage(WM_TEST_NOBODY), 77);       // then the class's procedure
    // WM_TEST_DERIVED is missing here: once the map has handled a message, the class's procedure
    // does not see it.
    EXPECT_EQ(foreignMessages, std::vector<UINT>{WM_TEST_NOBODY});
}

TEST_F(WindowTest, StateCallsActOnTheWindow) {
    BaseWnd w;
    ASSERT_TRUE(create(w));
    EXPECT_FALSE(w.IsWindowVisible());
    w.ShowWindow(SW_SHOW);
    EXPECT_TRUE(w.IsWindowVisible());
    w.EnableWindow(FALSE);
    EXPECT_FALSE(w.IsWindowEnabled());
    w.EnableWindow(TRUE);
    EXPECT_TRUE(w.IsWindowEnabled());
    w.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(w.IsIconic());
    w.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(w.IsIconic());
    // The zeros are ignored because of the two flags; the call changes just the stacking order.
    EXPECT_TRUE(w.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    w.SetWindowText("renamed");
    CString text;
    w.GetWindowText(text);
    EXPECT_STREQ(text, "renamed");

    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 10, "Item"));
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.GetMenuItemID(0), 10u);
    ASSERT_TRUE(w.SetMenu(&menu));
    EXPECT_EQ(w.GetMenu(), &menu); // the attached object, not a temporary one
    // The menu object is declared after the window and so is destroyed first; taking the menu off
    // keeps the window from holding a destroyed one.
    w.SetMenu(nullptr);
}

TEST_F(WindowTest, CommandUiOfAControlWindowEnablesChecksAndRenamesIt) {
    CheckWnd control;
    ASSERT_TRUE(create(control));
    ToolTarget target;
    CCmdUI ui;
    // With m_pOther set, the update acts on a control window instead of a menu item: enabling goes
    // to the window, the check state is sent as a message and the text becomes the window text.
    ui.m_pOther = &control;
    ui.m_nID = ID_TOOL_SAVE;
    // dirty is still FALSE and the ID is ID_TOOL_SAVE, so the handler disables the control, sends
    // 0 and sets "Save". The result says that a handler was found.
    EXPECT_TRUE(ui.DoUpdate(&target, TRUE));
    EXPECT_FALSE(control.IsWindowEnabled());
    EXPECT_EQ(control.checked, 0);
    CString text;
    control.GetWindowText(text);
    EXPECT_EQ(text, CString("Save"));

    target.dirty = TRUE;
    EXPECT_TRUE(ui.DoUpdate(&target, TRUE));
    EXPECT_TRUE(control.IsWindowEnabled());
    EXPECT_EQ(control.checked, 1);
    control.GetWindowText(text);
    EXPECT_EQ(text, CString("Save*"));

    // No update handler and no command handler: disabled, unless told to leave it alone.
    ui.m_nID = ID_TOOL_NONE;
    // The order matters: the control is still enabled from the update before, so the call with
    // FALSE shows that it is left alone, and the one with TRUE then has something to disable.
    EXPECT_FALSE(ui.DoUpdate(&target, FALSE));
    EXPECT_TRUE(control.IsWindowEnabled());
    EXPECT_FALSE(ui.DoUpdate(&target, TRUE));
    EXPECT_FALSE(control.IsWindowEnabled());
}

} // namespace
} // namespace afx::test
