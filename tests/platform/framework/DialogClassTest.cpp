// Dialog objects, data exchange and the control notifications' map entries, driven the way a
// program is: DoModal's loop and the application's loop, input through the input API, data
// through UpdateData, and the controls' own messages.
#include "platform/framework/Afx.h"
#include "platform/user/Input.h"

#include "tests/platform/framework/rc/dialogclass.h"
#include "tests/support/PlatformTest.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace afx::test {
namespace {

namespace input = afx::platform::input;

// Shared record of what handlers saw, in call order. Tests compare the whole vector, so an extra,
// missing or reordered notification fails the comparison. Steps clear it once the setup noise is
// over, and SetUp clears it between tests.
std::vector<std::string> journal;

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("DialogTestApp") {}
};

class OwnerFrame : public CFrameWnd {
public:
    // Logs the paint, then lets Default() run the standard WM_PAINT handling, which validates the
    // update region. Without that call the region would stay dirty, WM_PAINT would keep coming,
    // and a test expecting exactly one "owner paint" would see many.
    void OnPaint() {
        journal.emplace_back("owner paint");
        Default();
    }
    void OnLButtonDown(UINT, CPoint) { journal.emplace_back("owner click"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerFrame, CFrameWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A dialog that runs a script of steps from its own loop: each step is one thing a user does,
// and the next runs from a timer once everything the step caused (input, posted messages,
// painting) has been handled.
class ScriptedDialog : public CDialog {
public:
    explicit ScriptedDialog(UINT id, CWnd* pParent = nullptr) : CDialog(id, pParent) {}
    explicit ScriptedDialog(LPCTSTR name, CWnd* pParent = nullptr) : CDialog(name, pParent) {}
    // Fill this before the dialog starts, because OnInitDialog arms the timer only when the list
    // is not empty. The steps usually capture the dialog and test locals by reference, so those
    // must outlive the dialog's loop.
    std::vector<std::function<void()>> steps;

    // The base call comes first because it performs the initial load from members to controls. The
    // first step therefore finds the controls already filled.
    BOOL OnInitDialog() override {
        BOOL result = CDialog::OnInitDialog();
        if (!steps.empty())
            SetTimer(kStepTimer, 1);
        return result;
    }
    // Runs one step per tick. The timer is killed before the step and set again after it, so a
    // step that runs a loop of its own, such as a nested DoModal, cannot have the next step start
    // inside it.
    void OnTimer(UINT_PTR id) {
        if (id != kStepTimer)
            return;
        KillTimer(kStepTimer);
        // The index moves on before the step's body runs, so a step is counted even when it closes
        // the dialog.
        if (next_ < steps.size())
            steps[next_++]();
        // A step may have destroyed the window, in which case m_hWnd is null and there is nothing
        // left to attach a timer to.
        if (m_hWnd && next_ < steps.size())
            SetTimer(kStepTimer, 1);
    }
    // Counts steps started. Tests compare it with steps.size() after DoModal, because a dialog
    // that ended early would otherwise skip the checks in its later steps without any failure.
    std::size_t stepsRun() const { return next_; }

    HWND item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // The centre of a control, in the dialog's client coordinates, where a click lands on it.
    POINT centreOf(int id) const {
        // The rectangle comes back in screen coordinates, so the midpoint is computed there and
        // converted to client coordinates as a single point.
        RECT r{};
        ::GetWindowRect(item(id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ScreenToClient(m_hWnd, &p);
        return p;
    }
    std::string text(int id) const {
        // Zero-filled, so a control that yields nothing reads as an empty string. Text longer than
        // 127 characters would be cut to leave room for the terminator.
        char buf[128] = {};
        ::GetDlgItemTextA(m_hWnd, id, buf, sizeof buf);
        return buf;
    }
    DECLARE_MESSAGE_MAP()

private:
    static constexpr UINT_PTR kStepTimer = 77;
    // Not reset between runs. An object shown a second time still arms the timer in OnInitDialog,
    // but OnTimer then finds no step left and does nothing.
    std::size_t next_ = 0;
};

BEGIN_MESSAGE_MAP(ScriptedDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Every kind of value the settings template exchanges, with its checks.
class SettingsDialog : public ScriptedDialog {
public:
    // The template id can be replaced, so the same exchange can run against a template that does
    // not exist or one that lacks controls. The arguments are in the opposite order from the base
    // class: parent first, then id.
    explicit SettingsDialog(CWnd* pParent = nullptr, UINT id = IDD_SETTINGS)
        : ScriptedDialog(id, pParent) {
        defaults();
    }
    // These values pass the checks in DoDataExchange: "Grace" has 5 of 8 characters, 3 lies in
    // 1..10, 0.5 in 0..1. A test that reloads them and then spoils one control knows that a
    // refusal comes from that control.
    void defaults() {
        m_strName = "Grace";
        m_nCount = 3;
        m_dRatio = 0.5;
        m_nSize = 10;
        // Below the 32-bit minimum of -2147483648, so an exchange that went through int would lose
        // it. The literal relies on long being 64 bits wide.
        m_lBig = -4000000000L;
        m_sShort = -7;
        // Above 127, so treating the byte as signed would show a negative number.
        m_byte = 200;
        // Like 0.5 above, 1.25 has an exact binary form, so the control's text can be compared
        // literally.
        m_fFloat = 1.25f;
        // Larger than the signed 64-bit maximum of 9223372036854775807, so it needs unsigned
        // formatting and parsing.
        m_huge = 18000000000000000000ULL;
        m_nEnabled = BST_CHECKED;
        m_nMaybe = BST_INDETERMINATE;
        // Zero-based position in the radio group that starts at IDC_SMALL: 0 is Small, 1 is
        // Medium, 2 is Large, and -1 means that none is checked.
        m_nSizeChoice = 1;
    }
    CString m_strName;
    int m_nCount;
    double m_dRatio;
    UINT m_nSize;
    long m_lBig;
    short m_sShort;
    BYTE m_byte;
    float m_fFloat;
    ULONGLONG m_huge;
    int m_nEnabled;
    int m_nMaybe;
    int m_nSizeChoice;

    // One routine serves both directions, with pDX carrying which one is running. Each DDV call
    // directly follows the DDX call for the same control, because a failed check reports on and
    // refocuses the control exchanged last. On saving, DDX stores the value before DDV looks at
    // it, so an out-of-range number stays in the member even though the save is refused.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 8);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDV_MinMaxInt(pDX, m_nCount, 1, 10);
        DDX_Text(pDX, IDC_RATIO, m_dRatio);
        DDV_MinMaxDouble(pDX, m_dRatio, 0.0, 1.0);
        DDX_Text(pDX, IDC_SIZE, m_nSize);
        // The upper bound exceeds the signed 32-bit maximum, so the comparison has to be unsigned.
        DDV_MinMaxUInt(pDX, m_nSize, 0, 4000000000U);
        DDX_Text(pDX, IDC_BIG, m_lBig);
        DDX_Text(pDX, IDC_SHORT, m_sShort);
        DDX_Text(pDX, IDC_BYTE, m_byte);
        DDX_Text(pDX, IDC_FLOAT, m_fFloat);
        DDX_Text(pDX, IDC_HUGE, m_huge);
        DDX_Check(pDX, IDC_ENABLE, m_nEnabled);
        DDX_Check(pDX, IDC_TRISTATE, m_nMaybe);
        // Only the first button of the group is named. The exchange walks on from there, and the
        // member holds a position in the group, not a control id.
        DDX_Radio(pDX, IDC_SMALL, m_nSizeChoice);
    }
};

class DialogClassTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The journal and the list of message boxes are global, so without these resets a test
        // would see what an earlier one left behind.
        journal.clear();
        afx::platform::clearMessageBoxes();
        app_ = std::make_unique<TestApp>();
    }
    // The order matters: the owner goes first while the application object still exists, then
    // whatever its destruction queued is thrown away, then the application and the temporary
    // window objects go, and the base fixture is torn down last.
    void TearDown() override {
        // The check uses the saved handle and not owner_->m_hWnd, because the frame deletes itself
        // along with its window and owner_ may already dangle.
        if (owner_ && ::IsWindow(ownerHwnd_))
            owner_->DestroyWindow(); // deletes itself
        MSG m;
        // Messages are removed without being dispatched, so that nothing left over, a WM_QUIT
        // included, can reach the next test's loop.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        app_.reset();
        CWnd::DeleteTempMap();
        PlatformTest::TearDown();
    }
    // The main window, which a dialog without a parent belongs to.
    OwnerFrame* makeOwner() {
        // Held by a plain pointer because the frame deletes itself when its window is destroyed; a
        // smart pointer would delete it twice. If creation fails, owner_ goes back to null, which
        // makes TearDown skip it and the callers' ASSERT_TRUE fail.
        owner_ = new OwnerFrame;
        if (!owner_->Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            CRect(0, 0, 400, 300)))
            return owner_ = nullptr;
        ownerHwnd_ = owner_->m_hWnd;
        app_->m_pMainWnd = owner_;
        return owner_;
    }
    // Handles what is queued now through the application's loop, so that a modeless dialog
    // sees its keys first.
    void pump() {
        MSG m;
        // The peek leaves the message in the queue, since PumpMessage does the retrieving,
        // pre-translating and dispatching. PumpMessage would block on an empty queue, hence the
        // peek before each call. The limit of 1000 stops the test from spinning if messages keep
        // generating more.
        for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) {
            // The quit message stays in the queue; the peek did not remove it.
            if (m.message == WM_QUIT)
                return;
            app_->PumpMessage();
        }
    }
    // Texts of the message boxes recorded since the last clearMessageBoxes, oldest first, so one
    // comparison checks both their number and their wording.
    static std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : afx::platform::shownMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<TestApp> app_;
    OwnerFrame* owner_ = nullptr;
    HWND ownerHwnd_ = nullptr;
};

TEST_F(DialogClassTest, DoModalFillsTheControlsTakesTypingAndEndsWithTheMembersRead) {
    ASSERT_TRUE(makeOwner());
    SettingsDialog dlg; // no parent: the main window owns it
    bool ownerDisabled = false;
    dlg.steps = {
        [&] {
            // Loaded from the members, with the focus on the first control and its text
            // selected, so typing replaces it.
            EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
            EXPECT_EQ(::GetActiveWindow(), dlg.m_hWnd);
            EXPECT_EQ(::GetWindow(dlg.m_hWnd, GW_OWNER), owner_->m_hWnd);
            // Recorded in a local so that the check after DoModal also fails if this step never
            // ran, since the flag starts out false.
            ownerDisabled = !owner_->IsWindowEnabled();
            EXPECT_EQ(dlg.text(IDC_NAME), "Grace");
            EXPECT_EQ(dlg.text(IDC_COUNT), "3");
            EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, IDC_MEDIUM), UINT(BST_CHECKED));
            EXPECT_EQ(::GetFocus(), dlg.item(IDC_NAME));
            // EM_GETSEL packs the start into the low word and the end into the high word, so 0 and
            // 5 mean that all of "Grace" is selected.
            EXPECT_EQ(::SendMessageA(dlg.item(IDC_NAME), EM_GETSEL, 0, 0), MAKELONG(0, 5));
            // Invalidating only marks the area. The paint is delivered later by the dialog's loop,
            // after the journal has been cleared, so the next step sees exactly this one repaint.
            owner_->Invalidate();
            journal.clear();
            input::typeText(dlg.m_hWnd, "Ada");
        },
        [&] {
            // The owner repainted under the modal loop.
            EXPECT_EQ(journal, std::vector<std::string>{"owner paint"});
            input::pressKey(dlg.m_hWnd, VK_TAB);
        },
        [&] { input::typeText(dlg.m_hWnd, "9"); },
        [&] { input::click(dlg.m_hWnd, dlg.centreOf(IDC_LARGE)); },
        [&] { input::pressKey(dlg.m_hWnd, 'E', input::Alt); }, // the check box's mnemonic
        [&] { input::pressKey(dlg.m_hWnd, VK_RETURN); },
    };
    INT_PTR result;
    {
        // The inner block limits the watchdog's lifetime to the DoModal call.
        afx::test::LoopWatchdog watchdog;
        result = dlg.DoModal();
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.stepsRun(), dlg.steps.size());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner_->IsWindowEnabled());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // "Ada" replaced the selected "Grace". Tab selected the "3" in the count, so typing 9 gave 9
    // and not 39. Clicking Large gave position 2, Alt+E cleared the box that started checked, and
    // the three-state box was never touched.
    EXPECT_STREQ(dlg.m_strName, "Ada");
    EXPECT_EQ(dlg.m_nCount, 9);
    EXPECT_EQ(dlg.m_nSizeChoice, 2);
    EXPECT_EQ(dlg.m_nEnabled, BST_UNCHECKED);
    EXPECT_EQ(dlg.m_nMaybe, BST_INDETERMINATE);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(DialogClassTest, FailedValidationReportsKeepsTheDialogOpenAndRefocusesTheEdit) {
    ASSERT_TRUE(makeOwner());
    SettingsDialog dlg(owner_);
    // Checks the state after a refused OK: the dialog is still open, the focus is on the count
    // edit with its whole text selected, and the latest box has the expected wording and icon.
    // With the text selected, the next step can type a replacement without deleting anything.
    auto expectRefused = [&](const char* message) {
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
        EXPECT_EQ(::GetFocus(), dlg.item(IDC_COUNT));
        DWORD from = 0, to = 0;
        ::SendMessageA(dlg.item(IDC_COUNT), EM_GETSEL, WPARAM(&from), LPARAM(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, DWORD(dlg.text(IDC_COUNT).size()));
        auto boxes = afx::platform::shownMessageBoxes();
        // Guards the back() calls below. Within a lambda a failed ASSERT returns from the lambda
        // only, so the step that called it carries on.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, message);
        EXPECT_EQ(boxes.back().answer, IDOK);
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    };
    // Three attempts at the count. "4x" does not parse as a number, "42" parses but lies outside
    // 1..10, and "10" passes because the upper bound is inclusive. Each Return is followed by a
    // new step, so its message box has come and gone before the result is examined.
    dlg.steps = {
        [&] { input::pressKey(dlg.m_hWnd, VK_TAB); },
        [&] { input::typeText(dlg.m_hWnd, "4x"); },
        [&] { input::pressKey(dlg.m_hWnd, VK_RETURN); },
        [&] {
            expectRefused("Please enter an integer.");
            input::typeText(dlg.m_hWnd, "42"); // over the selected text
        },
        [&] { input::pressKey(dlg.m_hWnd, VK_RETURN); },
        [&] {
            expectRefused("Enter an integer between 1 and 10.");
            input::typeText(dlg.m_hWnd, "10");
        },
        [&] { input::pressKey(dlg.m_hWnd, VK_RETURN); },
    };
    INT_PTR result;
    {
        afx::test::LoopWatchdog watchdog;
        result = dlg.DoModal();
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.stepsRun(), dlg.steps.size());
    EXPECT_EQ(dlg.m_nCount, 10);
    EXPECT_EQ(boxTexts().size(), 2u);
}

TEST_F(DialogClassTest, EscapeAndTheCloseBoxCancelWithoutReadingTheControls) {
    ASSERT_TRUE(makeOwner());
    // Each pass builds a new dialog, because both the step index and the members carry over within
    // one object. The flag streamed into the checks tells which way of closing failed.
    for (bool closeBox : {false, true}) {
        SettingsDialog dlg(owner_);
        dlg.steps = {
            [&] { input::typeText(dlg.m_hWnd, "Changed"); },
            [&] {
                if (closeBox)
                    input::requestClose(dlg.m_hWnd);
                else
                    input::pressKey(dlg.m_hWnd, VK_ESCAPE);
            },
        };
        afx::test::LoopWatchdog watchdog;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << closeBox;
        // "Changed" was in the edit, yet the member keeps its initial value because cancelling
        // ends the dialog without a save.
        EXPECT_STREQ(dlg.m_strName, "Grace") << closeBox;
        EXPECT_TRUE(owner_->IsWindowEnabled());
    }
}

// A nested modal dialog belongs to the dialog that opened it, which it disables in turn.
TEST_F(DialogClassTest, NestedModalDialogDisablesTheOuterDialogAndGivesItBack) {
    ASSERT_TRUE(makeOwner());
    SettingsDialog outer(owner_);
    INT_PTR innerResult = 0;
    bool outerDisabledInside = false;
    outer.steps = {
        [&] {
            // The frame is passed as the parent although the outer dialog has already disabled it.
            // The check inside expects the new dialog to be owned by the outer one instead.
            SettingsDialog inner(owner_);
            inner.steps = {[&] {
                EXPECT_EQ(::GetWindow(inner.m_hWnd, GW_OWNER), outer.m_hWnd);
                outerDisabledInside = !outer.IsWindowEnabled();
                input::pressKey(inner.m_hWnd, VK_ESCAPE);
            }};
            // This loop runs inside the outer dialog's OnTimer. The outer timer is off meanwhile,
            // so the outer script resumes only when this call returns.
            innerResult = inner.DoModal();
            EXPECT_TRUE(outer.IsWindowEnabled());
            // Closing the inner dialog re-enables the window it disabled, the outer dialog. The
            // frame stays disabled until the outer loop ends.
            EXPECT_FALSE(owner_->IsWindowEnabled());
        },
        [&] { input::pressKey(outer.m_hWnd, VK_RETURN); },
    };
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_TRUE(outerDisabledInside);
    EXPECT_TRUE(owner_->IsWindowEnabled());
}

// Both directions of every DDX kind, through a modeless dialog's UpdateData: what loading
// writes into the control, and what saving makes of a control's text.
TEST_F(DialogClassTest, DataExchangeLoadsAndSavesEachKindAndRefusesBadText) {
    ASSERT_TRUE(makeOwner());
    SettingsDialog dlg(owner_);
    ASSERT_TRUE(dlg.Create(IDD_SETTINGS, owner_));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    struct Loaded {
        int id;
        const char* text;
    } loaded[] = {
        {IDC_NAME, "Grace"}, {IDC_COUNT, "3"},         {IDC_RATIO, "0.5"},
        {IDC_SIZE, "10"},    {IDC_BIG, "-4000000000"}, {IDC_SHORT, "-7"},
        {IDC_BYTE, "200"},   {IDC_FLOAT, "1.25"},      {IDC_HUGE, "18000000000000000000"}};
    for (const Loaded& c : loaded)
        EXPECT_EQ(dlg.text(c.id), c.text) << c.id;
    EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, IDC_ENABLE), UINT(BST_CHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, IDC_TRISTATE), UINT(BST_INDETERMINATE));
    EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, IDC_MEDIUM), UINT(BST_CHECKED));

    // Each case writes one control's text (the others keep valid loaded values) and saves.
    auto member = [&](int id) -> std::string {
        // Converts the member behind a control to text, so one table of strings can cover every
        // type the exchange handles.
        char buf[64];
        switch (id) {
        case IDC_NAME:
            return dlg.m_strName.str();
        case IDC_COUNT:
            return std::to_string(dlg.m_nCount);
        case IDC_RATIO:
            // Seventeen significant digits identify any double, so a member that is off by the
            // last bit shows up as different text. Exact values such as 0.25 still print short.
            std::snprintf(buf, sizeof buf, "%.17g", dlg.m_dRatio);
            return buf;
        case IDC_SIZE:
            return std::to_string(dlg.m_nSize);
        case IDC_BIG:
            return std::to_string(dlg.m_lBig);
        case IDC_SHORT:
            return std::to_string(dlg.m_sShort);
        case IDC_BYTE:
            // to_string promotes the byte to int, so 255 gives "255" and not a single character.
            return std::to_string(dlg.m_byte);
        case IDC_FLOAT:
            // Nine significant digits identify any float. The float nearest to 0.1 prints as
            // 0.100000001, which is the value the table expects.
            std::snprintf(buf, sizeof buf, "%.9g", double(dlg.m_fFloat));
            return buf;
        case IDC_HUGE:
            return std::to_string(dlg.m_huge);
        default:
            return "?";
        }
    };
    // The two nullable fields describe three outcomes. A value without a refusal was saved. A
    // value with a refusal was parsed and stored, then rejected by the range or length check. A
    // refusal without a value means that the parsing failed and the member was left alone.
    struct Saved {
        int id;
        // Many rows sit just inside or just outside a type's limits: 32768 is one more than a
        // short holds, 4294967296 one more than a UINT, and 18446744073709551616 one more than an
        // unsigned 64-bit number. 1e39 is a valid double but too large for a float, while 1e999 is
        // too large even for a double.
        const char* text;
        const char* value;   // the member afterwards; null: unchanged (the text was no number)
        const char* refusal; // the message of a refused save; null: saved
    } saved[] = {
        {IDC_NAME, " spaced ", " spaced ", nullptr}, // eight characters
        {IDC_NAME, "ninechars", "ninechars", "Enter no more than 8 characters."},
        {IDC_COUNT, "\t7 ", "7", nullptr},
        {IDC_COUNT, " -0 ", "0", "Enter an integer between 1 and 10."},
        {IDC_COUNT, "", nullptr, "Please enter an integer."},
        {IDC_COUNT, "7 7", nullptr, "Please enter an integer."},
        {IDC_COUNT, "99999999999", nullptr, "Please enter an integer."},
        {IDC_RATIO, "2.5e-1", "0.25", nullptr},
        {IDC_RATIO, "1.5", "1.5", "Enter a number between 0 and 1."},
        {IDC_RATIO, "nan", nullptr, "Please enter a number."},
        {IDC_RATIO, "1e999", nullptr, "Please enter a number."},
        {IDC_SIZE, "4000000000", "4000000000", nullptr},
        {IDC_SIZE, "4000000001", "4000000001", "Enter an integer between 0 and 4000000000."},
        {IDC_SIZE, "-1", nullptr, "Please enter a positive integer."},
        {IDC_SIZE, "4294967296", nullptr, "Please enter a positive integer."},
        {IDC_BIG, "-9000000000000", "-9000000000000", nullptr},
        {IDC_SHORT, "-32768", "-32768", nullptr},
        {IDC_SHORT, "32768", nullptr, "Please enter an integer."},
        {IDC_BYTE, "255", "255", nullptr},
        {IDC_BYTE, "256", nullptr, "Enter an integer between 0 and 255."},
        {IDC_FLOAT, "0.1", "0.100000001", nullptr},
        {IDC_FLOAT, "1e39", nullptr, "Please enter a number."},
        {IDC_HUGE, "18446744073709551615", "18446744073709551615", nullptr},
        {IDC_HUGE, "18446744073709551616", nullptr, "Please enter a positive integer."},
    };
    for (const Saved& c : saved) {
        // Restoring the defaults and loading them overwrites any bad text the previous case left
        // in a control, so a refusal can come only from the control this case changes.
        dlg.defaults();
        ASSERT_TRUE(dlg.UpdateData(FALSE)) << c.text;
        // Cleared after the load, so the boxes compared below belong to this save. The text is
        // then set with WM_SETTEXT, which the edit's typing limit does not restrict; that is how
        // nine characters get into the name field.
        afx::platform::clearMessageBoxes();
        ::SendMessageA(dlg.item(c.id), WM_SETTEXT, 0, LPARAM(c.text));
        // Read before the save, since this is the value an unparsable text must leave in place.
        std::string before = member(c.id);
        EXPECT_EQ(dlg.UpdateData(TRUE), c.refusal ? FALSE : TRUE) << c.text;
        EXPECT_EQ(member(c.id), c.value ? c.value : before) << c.text;
        if (c.refusal) {
            EXPECT_EQ(boxTexts(), std::vector<std::string>{c.refusal}) << c.text;
            EXPECT_EQ(::GetFocus(), dlg.item(c.id)) << c.text;
        } else {
            EXPECT_TRUE(boxTexts().empty()) << c.text;
        }
    }

    // A three-state box and radio buttons, both ways; states out of range load as unchecked.
    struct Choice {
        int maybe;
        // Position in the radio group. The 5 in the last row lies past the third button, so no
        // button is checked, and saving then gives -1 and not 5.
        int choice;
        UINT maybeShown;
        int smallShown, mediumShown, largeShown;
        int maybeSaved, choiceSaved;
    } choices[] = {
        {BST_UNCHECKED, 0, BST_UNCHECKED, 1, 0, 0, BST_UNCHECKED, 0},
        {BST_CHECKED, 2, BST_CHECKED, 0, 0, 1, BST_CHECKED, 2},
        {7, -1, BST_UNCHECKED, 0, 0, 0, BST_UNCHECKED, -1},
        {BST_INDETERMINATE, 5, BST_INDETERMINATE, 0, 0, 0, BST_INDETERMINATE, -1},
    };
    for (const Choice& c : choices) {
        dlg.defaults();
        dlg.m_nMaybe = c.maybe;
        dlg.m_nSizeChoice = c.choice;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, IDC_TRISTATE), c.maybeShown) << c.maybe;
        EXPECT_EQ(int(::IsDlgButtonChecked(dlg.m_hWnd, IDC_SMALL)), c.smallShown) << c.choice;
        EXPECT_EQ(int(::IsDlgButtonChecked(dlg.m_hWnd, IDC_MEDIUM)), c.mediumShown) << c.choice;
        EXPECT_EQ(int(::IsDlgButtonChecked(dlg.m_hWnd, IDC_LARGE)), c.largeShown) << c.choice;
        // -5 is not an expected result in any row, so the comparisons below pass only if the save
        // really wrote both members.
        dlg.m_nMaybe = -5;
        dlg.m_nSizeChoice = -5;
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_nMaybe, c.maybeSaved);
        EXPECT_EQ(dlg.m_nSizeChoice, c.choiceSaved);
    }

    // The window object's item helpers.
    dlg.CheckRadioButton(IDC_SMALL, IDC_LARGE, IDC_LARGE);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_SMALL, IDC_LARGE), IDC_LARGE);
    // Large is the checked button but lies outside the range asked about, so the answer is 0, the
    // same as when none is checked.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_SMALL, IDC_MEDIUM), 0);
    // An id of 0 matches no button in the range, so every one of the three is cleared.
    dlg.CheckRadioButton(IDC_SMALL, IDC_LARGE, 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_SMALL, IDC_LARGE), 0);
    dlg.SetDlgItemInt(IDC_COUNT, UINT(-5), TRUE);
    BOOL translated = FALSE;
    EXPECT_EQ(int(dlg.GetDlgItemInt(IDC_COUNT, &translated, TRUE)), -5);
    EXPECT_TRUE(translated);
    // Starts with content so the calls below show that the string is replaced on success, and
    // emptied when there is no control 4242.
    CString text = "old";
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COUNT, text), 2);
    EXPECT_STREQ(text, "-5");
    EXPECT_EQ(dlg.GetDlgItemText(4242, text), 0);
    EXPECT_TRUE(text.IsEmpty());
    dlg.CheckDlgButton(IDC_ENABLE, BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ENABLE), UINT(BST_UNCHECKED));
    dlg.CheckDlgButton(IDC_ENABLE, BST_CHECKED);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_ENABLE, BM_GETCHECK), BST_CHECKED);
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The text limit comes from DDV_MaxChars when the dialog loads, so typing stops at it, and
// unchanged text is not written again (no change notification).
class LimitedDialog : public ScriptedDialog {
public:
    LimitedDialog() : ScriptedDialog(IDD_NOTIFY) {}
    CString m_strNote = "abc";
    // Counts change notifications from any source, both programmatic loads and typing, which is
    // what lets the test tell a skipped write from a repeated one.
    int changes = 0;
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NOTE, m_strNote);
        // Must follow DDX_Text for the same control, because on loading the limit is applied to
        // the edit that was exchanged last.
        DDV_MaxChars(pDX, m_strNote, 5);
    }
    void OnNoteChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LimitedDialog, ScriptedDialog)
ON_EN_CHANGE(IDC_NOTE, OnNoteChange)
END_MESSAGE_MAP()

TEST_F(DialogClassTest, MaxCharsLimitsTheEditAndUnchangedTextIsNotRewritten) {
    LimitedDialog dlg;
    dlg.steps = {
        [&] {
            EXPECT_EQ(dlg.changes, 1); // the first load wrote "abc"
            // The edit already holds "abc", so this second load leaves it alone and the counter
            // stays at 1.
            EXPECT_TRUE(dlg.UpdateData(FALSE));
            EXPECT_EQ(dlg.changes, 1);
            EXPECT_EQ(::SendMessageA(dlg.item(IDC_NOTE), EM_GETLIMITTEXT, 0, 0), 5);
            // End drops the initial selection and puts the caret after "abc". Without it the
            // typing would replace the text and all five letters would fit.
            input::pressKey(dlg.m_hWnd, VK_END);
        },
        [&] { input::typeText(dlg.m_hWnd, "defgh"); },
        [&] {
            EXPECT_EQ(dlg.text(IDC_NOTE), "abcde");
            input::pressKey(dlg.m_hWnd, VK_RETURN);
        },
    };
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.m_strNote, "abcde");
    EXPECT_EQ(dlg.changes, 3); // "d" and "e"; the rest was refused
}

// A dialog whose handlers are map entries for its controls' notifications, one control bound
// to a member object with a map of its own.
class NotifyDialog : public ScriptedDialog {
public:
    NotifyDialog() : ScriptedDialog(IDD_NOTIFY) {}

    // Once bound to the control, this object's map sees the control's messages before the edit's
    // own procedure does.
    class UpperEdit : public CEdit {
    public:
        // Letters typed into the edit arrive upper-cased.
        void OnChar(UINT ch, UINT, UINT) {
            // The character has changed, so the message is passed on explicitly; Default() would
            // forward the original parameters. For 'h' the sum is 104 - 97 + 65 = 72, which is
            // 'H'. Everything outside a..z, including control characters such as backspace, goes
            // through unchanged.
            DefWindowProc(WM_CHAR, (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch, 1);
        }
        DECLARE_MESSAGE_MAP()
    };
    UpperEdit m_note;
    CButton m_apply;

    // The first exchange, made while the dialog initialises, attaches both members to their
    // controls, so the first step can already use them. Later exchanges find them attached.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_NOTE, m_note);
        DDX_Control(pDX, IDC_APPLY, m_apply);
    }
    void OnApply() { journal.emplace_back("apply"); }
    // Reads the edit when the notification arrives, by which time the control already holds the
    // new text.
    void OnNoteChange() { journal.emplace_back("change " + text(IDC_NOTE)); }
    void OnNoteFocus() { journal.emplace_back("note focus"); }
    void OnNoteBlur() { journal.emplace_back("note blur"); }
    // A range entry passes the id of the control that sent the notification, so one handler can
    // tell the three buttons apart.
    void OnSize(UINT id) { journal.emplace_back("size " + std::to_string(id)); }
    // Logs before calling the base class, which starts the closing. That is why "ok" precedes the
    // focus loss in the final comparison.
    void OnOK() override {
        journal.emplace_back("ok");
        CDialog::OnOK();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NotifyDialog::UpperEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(NotifyDialog, ScriptedDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_EN_CHANGE(IDC_NOTE, OnNoteChange)
ON_EN_SETFOCUS(IDC_NOTE, OnNoteFocus)
ON_EN_KILLFOCUS(IDC_NOTE, OnNoteBlur)
ON_CONTROL_RANGE(BN_CLICKED, IDC_SMALL, IDC_LARGE, OnSize)
END_MESSAGE_MAP()

TEST_F(DialogClassTest, ControlNotificationsFromInputReachTheirMapEntries) {
    NotifyDialog dlg;
    dlg.steps = {
        [&] {
            EXPECT_EQ(CWnd::FromHandlePermanent(dlg.item(IDC_NOTE)), &dlg.m_note);
            EXPECT_EQ(::GetFocus(), dlg.m_note.m_hWnd);
            // Drops the entries caused by creating the dialog and giving the edit its first focus.
            journal.clear();
            input::typeText(dlg.m_hWnd, "hi");
        },
        [&] { input::click(dlg.m_hWnd, dlg.centreOf(IDC_APPLY)); },
        [&] { input::click(dlg.m_hWnd, dlg.centreOf(IDC_LARGE)); },
        [&] { input::pressKey(dlg.m_hWnd, VK_UP); }, // an arrow in the group clicks Medium
        [&] {
            // Each typed letter causes its own change, already upper-cased. Clicking Apply moves
            // the focus first, so the blur comes before the click. The last two entries carry the
            // ids of Large and then Medium.
            EXPECT_EQ(journal, (std::vector<std::string>{"change H", "change HI", "note blur",
                                                         "apply", "size 1014", "size 1013"}));
            journal.clear();
            // The wrappers send the control's own messages.
            dlg.m_note.SetSel(0, 1);
            // Replaces the selected "H" of "HI" with "O", giving "OI" and a single change
            // notification. The caret ends up after the inserted letter, so both ends of the
            // selection are 1.
            dlg.m_note.ReplaceSel("O");
            int from = -1, to = -1;
            dlg.m_note.GetSel(from, to);
            EXPECT_EQ(from, 1);
            EXPECT_EQ(to, 1);
            EXPECT_EQ(dlg.m_note.GetSel(), DWORD(MAKELONG(1, 1)));
            dlg.m_note.LimitText(3);
            EXPECT_EQ(dlg.m_note.GetLimitText(), 3u);
            EXPECT_EQ(dlg.m_apply.GetButtonStyle(), UINT(BS_PUSHBUTTON));
            dlg.m_apply.Click();
            // Moves the focus back to the edit, which produces the "note focus" entry and lets the
            // Return in the next step start from there.
            dlg.GotoDlgCtrl(&dlg.m_note);
        },
        [&] {
            EXPECT_EQ(journal, (std::vector<std::string>{"change OI", "apply", "note focus"}));
            EXPECT_EQ(::GetFocus(), dlg.m_note.m_hWnd);
            journal.clear();
            input::pressKey(dlg.m_hWnd, VK_RETURN);
        },
    };
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.stepsRun(), dlg.steps.size());
    // The edit loses the focus as the dialog goes.
    EXPECT_EQ(journal, (std::vector<std::string>{"ok", "note blur"}));
    // The bound members let go of their windows with the dialog.
    EXPECT_EQ(dlg.m_note.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_apply.m_hWnd, nullptr);
}

// List and combo boxes: filled through their member objects, exchanged by text and index, and
// their notifications from keys and clicks reaching the map.
class ListsDialog : public ScriptedDialog {
public:
    ListsDialog() : ScriptedDialog(IDD_LISTS) {}
    CListBox m_list;
    CComboBox m_colours;
    CListBox m_multi;
    CString m_strFruit = "Ban"; // the first item it begins: Banana
    int m_nColour = 2;
    CString m_strCount = "Three"; // no such item: the drop-down's edit shows it
    int m_nMultiCaret = -1;

    BOOL OnInitDialog() override {
        // Filled before the first exchange, which then finds its items.
        m_list.SubclassDlgItem(IDC_LIST, this);
        // Added out of order on purpose. The list sorts them, so Apple becomes item 0, Banana 1
        // and Cherry 2, and the later index checks rely on that.
        for (const char* fruit : {"Cherry", "Apple", "Banana"})
            m_list.AddString(fruit);
        // The item is looked up by its text because sorting can move it after it was added. The 42
        // returns in the journal as "chosen Apple 42", which shows that the data follows its item.
        m_list.SetItemData(m_list.FindStringExact(-1, "Apple"), 42);
        ::SendDlgItemMessageA(m_hWnd, IDC_COMBO, CB_ADDSTRING, 0, LPARAM("Red"));
        ::SendDlgItemMessageA(m_hWnd, IDC_COMBO, CB_ADDSTRING, 0, LPARAM("Green"));
        ::SendDlgItemMessageA(m_hWnd, IDC_COMBO, CB_ADDSTRING, 0, LPARAM("Blue"));
        ::SendDlgItemMessageA(m_hWnd, IDC_DROPDOWN, CB_ADDSTRING, 0, LPARAM("One"));
        ::SendDlgItemMessageA(m_hWnd, IDC_DROPDOWN, CB_ADDSTRING, 0, LPARAM("Two"));
        for (const char* item : {"a", "b", "c"})
            ::SendDlgItemMessageA(m_hWnd, IDC_MULTI, LB_ADDSTRING, 0, LPARAM(item));
        // Called last because the base class runs the first exchange, and that can select only
        // items that are already in the lists.
        return ScriptedDialog::OnInitDialog();
    }
    // The fruit list has no DDX_Control here because OnInitDialog has already subclassed it.
    // Loading selects by prefix, and saving reads back the full text of the selected item, so
    // "Ban" would come back as "Banana".
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_COMBO, m_colours);
        DDX_Control(pDX, IDC_MULTI, m_multi);
        DDX_LBString(pDX, IDC_LIST, m_strFruit);
        DDX_CBIndex(pDX, IDC_COMBO, m_nColour);
        DDX_CBString(pDX, IDC_DROPDOWN, m_strCount);
    }
    // The selection has already moved when this notification arrives, so GetCurSel gives the new
    // item.
    void OnFruit() {
        CString text;
        m_list.GetText(m_list.GetCurSel(), text);
        journal.push_back("fruit " + text.str());
    }
    void OnFruitChosen() {
        CString text;
        m_list.GetText(m_list.GetCurSel(), text);
        journal.push_back("chosen " + text.str() + " " +
                          std::to_string(m_list.GetItemData(m_list.GetCurSel())));
    }
    void OnColour() {
        CString text;
        m_colours.GetLBText(m_colours.GetCurSel(), text);
        journal.push_back("colour " + text.str());
    }
    // The edit-change notification comes after the edit has been updated, so the text includes the
    // character just typed.
    void OnCountEdited() { journal.push_back("count " + text(IDC_DROPDOWN)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListsDialog, ScriptedDialog)
ON_LBN_SELCHANGE(IDC_LIST, OnFruit)
ON_LBN_DBLCLK(IDC_LIST, OnFruitChosen)
ON_CBN_SELCHANGE(IDC_COMBO, OnColour)
ON_CBN_EDITCHANGE(IDC_DROPDOWN, OnCountEdited)
END_MESSAGE_MAP()

TEST_F(DialogClassTest, ListAndComboBoxesExchangeTheirSelectionAndNotifyFromInput) {
    ListsDialog dlg;
    // The rectangle is in the list's own client coordinates, so the resulting point must be used
    // with the list's window and not the dialog's.
    auto itemCentre = [&](HWND list, int index) {
        RECT r{};
        ::SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Down moves from Banana to Cherry. The first press of the double click selects Apple and the
    // second makes the choice. Tab goes to the colour box, where Up moves from Blue to Green.
    // Another Tab reaches the drop-down's edit, where End places the caret so that "s" turns
    // "Three" into "Threes".
    dlg.steps = {
        [&] {
            // Loaded: the prefix found Banana in the sorted list, the index chose Blue, and
            // the drop-down's edit took the text no item begins with.
            EXPECT_EQ(dlg.m_list.GetCount(), 3);
            EXPECT_EQ(dlg.m_list.GetCurSel(), 1);
            EXPECT_EQ(dlg.m_colours.GetCurSel(), 2);
            EXPECT_EQ(dlg.text(IDC_DROPDOWN), "Three");
            EXPECT_EQ(::GetFocus(), dlg.m_list.m_hWnd);
            journal.clear();
            input::pressKey(dlg.m_hWnd, VK_DOWN);
        },
        [&] { input::doubleClick(dlg.m_list.m_hWnd, itemCentre(dlg.m_list.m_hWnd, 0)); },
        [&] { input::pressKey(dlg.m_hWnd, VK_TAB); },
        [&] { input::pressKey(dlg.m_hWnd, VK_UP); },
        [&] { input::pressKey(dlg.m_hWnd, VK_TAB); },
        [&] { input::pressKey(dlg.m_hWnd, VK_END); },
        [&] { input::typeText(dlg.m_hWnd, "s"); },
        [&] {
            // The multiple-selection list: clicks toggle items, the wrappers read them.
            input::click(dlg.m_multi.m_hWnd, itemCentre(dlg.m_multi.m_hWnd, 0));
            input::click(dlg.m_multi.m_hWnd, itemCentre(dlg.m_multi.m_hWnd, 2));
        },
        [&] {
            EXPECT_EQ(dlg.m_multi.GetSelCount(), 2);
            // Larger than the expected result and filled with -1, so an entry that was not written
            // cannot pass for an item index.
            int selected[4] = {-1, -1, -1, -1};
            EXPECT_EQ(dlg.m_multi.GetSelItems(4, selected), 2);
            EXPECT_EQ(selected[0], 0);
            EXPECT_EQ(selected[1], 2);
            EXPECT_GT(dlg.m_multi.GetSel(2), 0);
            EXPECT_EQ(dlg.m_multi.GetSel(1), 0);
            dlg.m_multi.SetSel(-1, FALSE); // every item
            EXPECT_EQ(dlg.m_multi.GetSelCount(), 0);
            // The list holds three items, so index 5 is out of range and the call reports the
            // error.
            EXPECT_EQ(dlg.m_multi.DeleteString(5), LB_ERR);
            input::pressKey(dlg.m_hWnd, VK_RETURN);
        },
    };
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.stepsRun(), dlg.steps.size());
    EXPECT_EQ(journal, (std::vector<std::string>{"fruit Cherry", "fruit Apple", "chosen Apple 42",
                                                 "colour Green", "count Threes"}));
    EXPECT_STREQ(dlg.m_strFruit, "Apple");
    EXPECT_EQ(dlg.m_nColour, 1);
    EXPECT_STREQ(dlg.m_strCount, "Threes");
}

// The other list exchanges: by index, a drop-down list by its text, and exact texts.
class ExactListsDialog : public ListsDialog {
public:
    // Must keep the same value for a load and the save that follows, since it decides which member
    // the fruit list uses.
    bool exact = false; // the list by its exact text rather than by index
    int m_nFruit = 0;
    CString m_strFruitExact;
    CString m_strColour;
    CString m_strCountExact;
    // Replaces the base class's exchange without calling it, so the multiple-selection list is not
    // bound here. The fruit list still is, because the inherited OnInitDialog subclasses it.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_COMBO, m_colours);
        if (exact)
            DDX_LBStringExact(pDX, IDC_LIST, m_strFruitExact);
        else
            DDX_LBIndex(pDX, IDC_LIST, m_nFruit);
        // Matches by prefix, so "Gr" selects Green. "Purple" matches nothing, which leaves the box
        // without a selection, and saving then gives an empty string.
        DDX_CBString(pDX, IDC_COMBO, m_strColour);
        // Needs a full match: "Tw" does not select Two, but the edit part still shows "Tw".
        DDX_CBStringExact(pDX, IDC_DROPDOWN, m_strCountExact);
    }
};

TEST_F(DialogClassTest, ListsExchangeByIndexAndByExactText) {
    ExactListsDialog dlg;
    dlg.m_strFruitExact = dlg.m_strColour = dlg.m_strCountExact = "";
    ASSERT_TRUE(dlg.Create(IDD_LISTS));
    struct Case {
        bool exact;
        int index;
        const char* fruit;
        const char* colour;
        const char* count;
        // In the first row, index 2 is Cherry, "Gr" finds Green at 1, and "Tw" has no exact match,
        // hence -1. In the third row, the exact exchange refuses "Ban" as Banana, so nothing is
        // selected and an empty string is saved.
        int listShown, colourShown, countShown; // the selections after loading
        const char* countText;                  // the drop-down's edit after loading
        const char* fruitSaved;                 // by exact text, else the index saved
        const char* colourSaved;
    } cases[] = {
        {false, 2, "", "Gr", "Tw", 2, 1, -1, "Tw", "2", "Green"},
        {false, -1, "", "Purple", "Two", -1, -1, 1, "Two", "-1", ""},
        {true, 0, "Ban", "Blue", "One", -1, 2, 0, "One", "", "Blue"},
        {true, 0, "Banana", "Red", "O", 1, 0, -1, "O", "Banana", "Red"},
    };
    for (const Case& c : cases) {
        dlg.exact = c.exact;
        dlg.m_nFruit = c.index;
        dlg.m_strFruitExact = c.fruit;
        dlg.m_strColour = c.colour;
        dlg.m_strCountExact = c.count;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(dlg.m_list.GetCurSel(), c.listShown) << c.fruit << c.index;
        EXPECT_EQ(dlg.m_colours.GetCurSel(), c.colourShown) << c.colour;
        EXPECT_EQ(::SendDlgItemMessageA(dlg.m_hWnd, IDC_DROPDOWN, CB_GETCURSEL, 0, 0), c.countShown)
            << c.count;
        EXPECT_EQ(dlg.text(IDC_DROPDOWN), c.countText);
        // Values that no case expects, so the comparisons below fail if the save skips a member it
        // should write.
        dlg.m_nFruit = 99;
        dlg.m_strFruitExact = dlg.m_strColour = dlg.m_strCountExact = "stale";
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(c.exact ? dlg.m_strFruitExact.str() : std::to_string(dlg.m_nFruit), c.fruitSaved);
        EXPECT_STREQ(dlg.m_strColour, c.colourSaved);
        // The drop-down saves whatever its edit shows, whether or not an item matched, so the
        // expected value is the same text as after loading.
        EXPECT_STREQ(dlg.m_strCountExact, c.countText);
    }
    dlg.DestroyWindow();
}

// Scroll requests, control colours, an icon static and a multi-line edit through their
// objects and map entries.
class BarsDialog : public ScriptedDialog {
public:
    // The brush is created with the dialog object and deleted in its destructor, so it outlives
    // the window that paints with it. OnCtlColor hands out this same brush on every call, and
    // ownership stays here.
    BarsDialog() : ScriptedDialog(IDD_BARS), m_brush(::CreateSolidBrush(kColour)) {}
    ~BarsDialog() override { ::DeleteObject(m_brush); }
    static constexpr COLORREF kColour = RGB(200, 30, 40);
    CScrollBar m_scroll;
    CEdit m_lines;
    CStatic m_picture;
    HBRUSH m_brush;

    BOOL OnInitDialog() override {
        // Must run first: its exchange binds m_scroll to the control, and the calls below need
        // that window.
        BOOL result = ScriptedDialog::OnInitDialog();
        m_scroll.SetScrollRange(0, 20, FALSE);
        SCROLLINFO info{};
        // The mask restricts the call to page size and position, so the range set just above is
        // kept.
        info.fMask = SIF_PAGE | SIF_POS;
        info.nPage = 5;
        info.nPos = 3;
        m_scroll.SetScrollInfo(&info);
        ::SetScrollRange(item(IDC_SCROLL2), SB_CTL, 0, 100, FALSE);
        // This control is not in the template. It is created here as a child of the dialog, so it
        // is destroyed along with the dialog's window.
        m_picture.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(150, 40, 182, 72), this,
                         IDC_PICTURE);
        return result;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SCROLL, m_scroll);
        DDX_Control(pDX, IDC_LINES, m_lines);
    }
    void OnHScroll(UINT code, UINT, CScrollBar* pScrollBar) {
        // Every scroll action finishes with SB_ENDSCROLL, and logging it would add a second entry
        // per click. The pointer is null when the message comes from a window's own scroll bar and
        // not from a control.
        if (code == SB_ENDSCROLL || !pScrollBar)
            return;
        // "bound" appears only when the framework passes the member object itself. The second
        // scroll bar has no member, so its object is a different one and the suffix is absent.
        journal.push_back("scroll " + std::to_string(pScrollBar->GetDlgCtrlID()) + " " +
                          std::to_string(code) + (pScrollBar == &m_scroll ? " bound" : ""));
        int step = code == SB_LINEDOWN ? 1 : code == SB_PAGEDOWN ? 5 : 0;
        // A scroll bar control only sends requests; its position stays where it was until the
        // handler sets it. An unlisted code gives a step of 0 and leaves the position unchanged.
        pScrollBar->SetScrollPos(pScrollBar->GetScrollPos() + step);
    }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        if (nCtlColor == CTLCOLOR_STATIC && pWnd && pWnd->GetDlgCtrlID() == IDC_COLOURED) {
            // The returned brush fills the label's background, while this colour fills the cells
            // behind its characters. Both are needed for an even surface.
            pDC->SetBkColor(kColour);
            return m_brush;
        }
        return ScriptedDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarsDialog, ScriptedDialog)
ON_WM_HSCROLL()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(DialogClassTest, ScrollBarsColoursIconsAndMultiLineEditsThroughTheirObjects) {
    BarsDialog dlg;
    auto nearRightEnd = [&](int id) {
        RECT r{};
        ::GetClientRect(dlg.item(id), &r);
        // Three pixels in from the right edge at mid height, which lands on the right arrow, so a
        // click there asks for one line.
        return POINT{r.right - 3, r.bottom / 2};
    };
    HICON icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    dlg.steps = {
        [&] {
            SCROLLINFO info{};
            EXPECT_TRUE(dlg.m_scroll.GetScrollInfo(&info));
            EXPECT_EQ(info.nMin, 0);
            EXPECT_EQ(info.nMax, 20);
            EXPECT_EQ(info.nPage, 5u);
            EXPECT_EQ(info.nPos, 3);
            // The thumb covers a page of 5, so the furthest position is 20 - 5 + 1 = 16 and not
            // the range's maximum.
            EXPECT_EQ(dlg.m_scroll.GetScrollLimit(), 16);
            journal.clear();
            input::click(dlg.m_scroll.m_hWnd, nearRightEnd(IDC_SCROLL));
        },
        [&] { input::click(dlg.item(IDC_SCROLL2), nearRightEnd(IDC_SCROLL2)); },
        [&] {
            // Code 1 is a single line to the right. The entries also show which bar was bound to a
            // member. The positions checked next follow from the handler: 3 + 1 = 4 for the first
            // bar and 0 + 1 = 1 for the second.
            EXPECT_EQ(journal, (std::vector<std::string>{"scroll 1021 1 bound", "scroll 1022 1"}));
            EXPECT_EQ(dlg.m_scroll.GetScrollPos(), 4);
            EXPECT_EQ(::GetScrollPos(dlg.item(IDC_SCROLL2), SB_CTL), 1);
            int low = -1, high = -1;
            dlg.m_scroll.GetScrollRange(&low, &high);
            EXPECT_EQ(low, 0);
            EXPECT_EQ(high, 20);
            // The dialog's brush paints the label's background.
            RECT r{};
            ::GetWindowRect(dlg.item(IDC_COLOURED), &r);
            // A point just inside the label's lower left corner, chosen to hit background and not
            // a letter.
            POINT corner{r.left + 1, r.bottom - 2};
            ::ScreenToClient(dlg.m_hWnd, &corner);
            EXPECT_EQ(windowPixel(dlg.m_hWnd, corner), BarsDialog::kColour);
            // The icon static takes and answers its icon.
            EXPECT_EQ(dlg.m_picture.SetIcon(icon), nullptr);
            EXPECT_EQ(dlg.m_picture.GetIcon(), icon);
            dlg.GotoDlgCtrl(&dlg.m_lines);
        },
        [&] { input::typeText(dlg.m_hWnd, "one"); },
        [&] { input::pressKey(dlg.m_hWnd, VK_RETURN); }, // a new line, not OK
        [&] { input::typeText(dlg.m_hWnd, "two"); },
        [&] {
            EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
            EXPECT_EQ(dlg.m_lines.GetLineCount(), 2);
            EXPECT_EQ(dlg.m_lines.LineIndex(1), 5);
            EXPECT_EQ(dlg.m_lines.LineLength(5), 3);
            EXPECT_EQ(dlg.m_lines.LineFromChar(6), 1);
            char line[8] = {};
            // The edit copies the characters without a terminator. The zero-filled buffer and the
            // limit of one less than its size provide it.
            EXPECT_EQ(dlg.m_lines.GetLine(1, line, int(sizeof line) - 1), 3);
            EXPECT_STREQ(line, "two");
            EXPECT_EQ(dlg.m_lines.GetLine(0, line, 1), 0); // no room for the size WORD
            EXPECT_TRUE(dlg.m_lines.GetModify());
            dlg.m_lines.SetModify(FALSE);
            EXPECT_FALSE(dlg.m_lines.GetModify());
            // The last step ends the dialog directly after this, since Return goes into this edit
            // as a new line.
            EXPECT_TRUE(dlg.m_lines.CanUndo());
            ::EndDialog(dlg.m_hWnd, IDOK);
        },
    };
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.stepsRun(), dlg.steps.size());
}

// A modeless dialog that deletes itself when its window goes.
class ModelessDialog : public SettingsDialog {
public:
    // No parent is passed to the base class; the owner is given to Create instead. The flag
    // belongs to the caller and must outlive the dialog.
    explicit ModelessDialog(bool* deleted) : deleted_(deleted) {}
    ~ModelessDialog() override { *deleted_ = true; }
    // The base version would call EndDialog, which does not destroy a modeless dialog. This one
    // destroys the window after a successful save, and a refused save leaves the dialog open.
    void OnOK() override {
        if (UpdateData(TRUE))
            DestroyWindow();
    }
    // The object must come from new, and nothing may touch it after its window is gone.
    void PostNcDestroy() override { delete this; }

private:
    bool* deleted_;
};

TEST_F(DialogClassTest, ModelessDialogAndItsOwnerBothTakeInputThroughTheApplicationLoop) {
    ASSERT_TRUE(makeOwner());
    bool deleted = false;
    auto* dlg = new ModelessDialog(&deleted);
    ASSERT_TRUE(dlg->Create(IDD_SETTINGS, owner_));
    // Copied now because dlg dangles once Return has closed the dialog; the final checks use only
    // this handle and the flag.
    HWND hDlg = dlg->m_hWnd;
    dlg->ShowWindow(SW_SHOW);
    EXPECT_TRUE(owner_->IsWindowEnabled());
    EXPECT_EQ(::GetWindow(hDlg, GW_OWNER), owner_->m_hWnd);
    ASSERT_TRUE(input::activate(hDlg));
    pump();
    // Tab is the dialog manager's, reached through the application's pre-translation.
    input::pressKey(hDlg, VK_TAB);
    pump();
    EXPECT_EQ(::GetFocus(), dlg->item(IDC_COUNT));
    input::typeText(hDlg, "8");
    pump();
    journal.clear();
    ASSERT_TRUE(input::click(owner_->m_hWnd, POINT{20, 20}));
    pump();
    EXPECT_EQ(journal, std::vector<std::string>{"owner click"});
    EXPECT_EQ(::GetActiveWindow(), owner_->m_hWnd);
    ASSERT_TRUE(input::activate(hDlg));
    pump();
    EXPECT_EQ(::GetFocus(), dlg->item(IDC_COUNT)); // where it was
    // The count is now 8, which passes validation, so OK destroys the window and the object
    // deletes itself during the pump below.
    input::pressKey(hDlg, VK_RETURN);
    pump();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(hDlg));
}

// A template named by a string, whose name the dialog keeps a copy of, and a result of the
// program's own choosing.
TEST_F(DialogClassTest, ATemplateNamedByAStringEndsWithTheResultGiven) {
    auto name = std::make_unique<std::string>("NAMED");
    ScriptedDialog dlg(name->c_str());
    name.reset();
    // A dialog named by a string has no numeric resource id to offer as its help id, so the value
    // stays 0.
    EXPECT_EQ(dlg.m_nIDHelp, 0u);
    dlg.steps = {[&] {
        EXPECT_EQ(::GetFocus(), dlg.item(IDC_NAME));
        // Ends the loop directly with this value, without going through OnOK, so 42 is exactly
        // what DoModal returns.
        dlg.EndDialog(42);
    }};
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(dlg.stepsRun(), 1u);
    // The same object again, modeless this time.
    ASSERT_TRUE(dlg.Create("NAMED"));
    // The script does not run again: its only step was counted in the first run.
    EXPECT_TRUE(::IsWindow(dlg.item(IDC_NAME)));
    dlg.DestroyWindow();
}

TEST_F(DialogClassTest, MissingTemplatesAndControlsFailWithoutHarm) {
    ASSERT_TRUE(makeOwner());
    SettingsDialog missing(owner_, IDD_NO_SUCH);
    // -1 means that the dialog could not be created, which keeps it apart from IDCANCEL. The frame
    // must be enabled again even though no loop ever ran.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(owner_->IsWindowEnabled());
    EXPECT_FALSE(missing.Create(IDD_NO_SUCH, owner_));
    EXPECT_EQ(missing.m_hWnd, nullptr);
    // The window of the next creation is not taken for the dialog's.
    CWnd plain;
    // The framework ties an object to its window while the window is being created. If the failed
    // creation above left its object waiting, this window would be attached to that dialog and not
    // to plain.
    ASSERT_TRUE(plain.Create(nullptr, "plain", WS_CHILD, CRect(0, 0, 5, 5), owner_, 1));
    EXPECT_EQ(CWnd::FromHandlePermanent(plain.m_hWnd), &plain);
    plain.DestroyWindow();

    // The settings exchange over a template without most of its controls: the load is
    // reported and fails, the dialog still runs and Cancel ends it.
    SettingsDialog partial(owner_, IDD_MISSING_CONTROL);
    partial.steps = {[&] {
        // Saving meets the same absent controls as the load did, so it fails too. That accounts
        // for the second of the two identical messages checked at the end; the first came from the
        // load while the dialog was initialising.
        EXPECT_FALSE(partial.UpdateData(TRUE));
        input::pressKey(partial.m_hWnd, VK_ESCAPE);
    }};
    afx::test::LoopWatchdog watchdog;
    EXPECT_EQ(partial.DoModal(), IDCANCEL);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"An unsupported operation was attempted.",
                                                    "An unsupported operation was attempted."}));
}

} // namespace
} // namespace afx::test
