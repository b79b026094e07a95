// CFileDialog and CColorDialog, compiled as ported code is (through <afxext.h>) and answered
// through the input API on the headless backend.
#include <afxext.h>

#include "platform/backend/HeadlessBackend.h"
#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace {

namespace input = afx::platform::input;

// Ties the dialog template registered below to HostDialog, which passes the same number to its
// base class.
constexpr UINT kHostDialog = 7301;

// A dialog the program opens a file dialog from.
AFX_RESOURCES(r) {
    using afx::platform::ResourceStatement;
    using afx::platform::ResourceValue;
    ResourceStatement host;
    host.keyword = "DIALOG";
    // Position and size as in a DIALOG statement: x 0, y 0, width 120, height 60, in dialog units.
    for (DWORD n : {0u, 0u, 120u, 60u})
        host.arguments.push_back(ResourceValue{ResourceValue::Kind::Number, n, {}});
    ResourceStatement style;
    style.keyword = "STYLE";
    style.arguments.push_back(ResourceValue{ResourceValue::Kind::Word, 0, "WS_POPUP | WS_CAPTION"});
    // The style has to be added before the host statement is moved into the registration below.
    host.options.push_back(style);
    r.statement(RT_DIALOG, kHostDialog, std::move(host));
}

// Opens a file dialog once it is up, and notes who is enabled while that one runs.
class HostDialog : public CDialog {
public:
    explicit HostDialog(CWnd* parent) : CDialog(kHostDialog, parent) {}
    std::string answerWith;
    HWND fileDialogOwner = nullptr;
    HWND hostWindow = nullptr;
    INT_PTR fileDialogResult = -1;
    // Both flags start as true, so the test fails if OnLook never runs while the file dialog is
    // up.
    bool hostEnabledMeanwhile = true;
    bool parentEnabledMeanwhile = true;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Posted, not called, so that the file dialog opens from this dialog's running message
        // loop, after initialisation has finished.
        PostMessage(WM_APP + 1);
        return TRUE;
    }
    LRESULT OnPick(WPARAM, LPARAM) {
        // Queued before the file dialog starts. DoModal blocks this handler, and its loop delivers
        // the message, so OnLook sees the windows as they are meanwhile.
        PostMessage(WM_APP + 2);
        hostWindow = m_hWnd;
        // Given the frame, which this dialog has disabled: the dialog above it is the owner.
        CFileDialog open(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, nullptr, m_pParentWnd);
        // The answer has to be waiting before DoModal, which does not return until the dialog is
        // answered.
        input::answerFileDialog(answerWith);
        fileDialogResult = open.DoModal();
        // Read after the run, since the owner actually used is not the parent that was passed in.
        fileDialogOwner = open.m_ofn.hwndOwner;
        EndDialog(IDOK);
        return 0;
    }
    LRESULT OnLook(WPARAM, LPARAM) {
        hostEnabledMeanwhile = IsWindowEnabled() != FALSE;
        parentEnabledMeanwhile = m_pParentWnd->IsWindowEnabled() != FALSE;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostDialog, CDialog)
ON_MESSAGE(WM_APP + 1, OnPick)
ON_MESSAGE(WM_APP + 2, OnLook)
END_MESSAGE_MAP()

afx::platform::HeadlessBackend& headless() {
    // The cast is to a reference, so running on another backend throws std::bad_cast instead of
    // giving a null to follow.
    return dynamic_cast<afx::platform::HeadlessBackend&>(afx::platform::backend());
}

// A window whose WM_APP stands for what the person does while a dialog is up.
class OwnerWnd : public CWnd {
public:
    std::string answerWith;
    bool enabledMeanwhile = true;
    int calls = 0;

protected:
    // Posted before DoModal and delivered by the dialog's own loop, so the enabled state noted
    // here is the one during the dialog. The answer given here then ends it.
    LRESULT OnApp(WPARAM, LPARAM) {
        ++calls;
        enabledMeanwhile = IsWindowEnabled() != FALSE;
        input::answerFileDialog(answerWith);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerWnd, CWnd)
ON_MESSAGE(WM_APP, OnApp)
END_MESSAGE_MAP()

class CommonDialogClasses : public afx::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        WNDCLASS wc{};
        // The framework's window procedure, so that messages to this class reach the message map
        // of OwnerWnd.
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = "DialogOwnerWnd";
        ASSERT_TRUE(AfxRegisterClass(&wc));
        ASSERT_TRUE(owner_.CreateEx(0, "DialogOwnerWnd", "owner",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100),
                                    nullptr, 0));
        // Counted before the test shows anything, so that lastShown can tell a new request from an
        // earlier one.
        shownBefore_ = headless().fileDialogsShown().size();
    }
    void TearDown() override {
        owner_.DestroyWindow();
        // Messages left over from the test are dispatched now, so that none reaches the next test.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // A window class can be unregistered only once its windows are gone, so the owner is
        // destroyed first.
        UnregisterClass("DialogOwnerWnd", AfxGetInstanceHandle());
        CWnd::DeleteTempMap();
        PlatformTest::TearDown();
    }
    // EXPECT_GT does not stop the test, so an empty list is answered with an empty request rather
    // than by calling back() on it.
    afx::platform::FileDialogRequest lastShown() const {
        auto all = headless().fileDialogsShown();
        EXPECT_GT(all.size(), shownBefore_);
        return all.empty() ? afx::platform::FileDialogRequest{} : all.back();
    }
    OwnerWnd owner_;
    std::size_t shownBefore_ = 0;
};

TEST_F(CommonDialogClasses, TheFileDialogReadsTheFrameworksFilterAndTellsTheNamesParts) {
    CFileDialog save(FALSE, "txt", "draft", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     "Text (*.txt)|*.txt|All files (*.*)|*.*||", &owner_);
    // The structure counts filters from 1, while the backend's request counts from 0: this 2 is
    // seen as 1 below.
    save.m_ofn.nFilterIndex = 2;
    owner_.answerWith = temp().file("Report.final");
    // Must be queued before DoModal, because nothing after that call runs until the dialog has
    // ended.
    owner_.PostMessage(WM_APP);
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(owner_.calls, 1);
    EXPECT_FALSE(owner_.enabledMeanwhile) << "the parent is disabled while the dialog runs";
    EXPECT_TRUE(owner_.IsWindowEnabled());
    EXPECT_EQ(save.m_ofn.hwndOwner, owner_.GetSafeHwnd());

    auto shown = lastShown();
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.fileName, "draft");
    using Filter = std::pair<std::string, std::string>;
    EXPECT_EQ(shown.filters, (std::vector<Filter>{{"Text (*.txt)", "*.txt"},
                                                   {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(shown.filter, 1u);

    EXPECT_EQ(std::string(save.GetPathName()), temp().file("Report.final"));
    EXPECT_EQ(std::string(save.GetFileName()), "Report.final");
    // An extension the person typed stays; the default "txt" is not added to it.
    EXPECT_EQ(std::string(save.GetFileExt()), "final");
    EXPECT_EQ(std::string(save.GetFileTitle()), "Report");
    EXPECT_EQ(std::string(save.GetFolderPath()), temp().path());
    // A single choice is walked like several: one path, after which the position is null.
    POSITION pos = save.GetStartPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(std::string(save.GetNextPathName(pos)), temp().file("Report.final"));
    EXPECT_EQ(pos, nullptr);

    // A name typed without an extension gets the default one; a filter without the closing
    // bars is read the same.
    CFileDialog open(TRUE, "txt", nullptr, OFN_NOCHANGEDIR, "Text|*.txt");
    // This dialog has no owner window to answer from its loop, so the answer is given ahead.
    input::answerFileDialog("/notes/todo");
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_FALSE(lastShown().save);
    EXPECT_EQ(lastShown().filters, (std::vector<Filter>{{"Text", "*.txt"}}));
    EXPECT_EQ(std::string(open.GetPathName()), "/notes/todo.txt");
    EXPECT_EQ(std::string(open.GetFileTitle()), "todo");
    EXPECT_EQ(std::string(open.GetFileExt()), "txt");
    EXPECT_EQ(std::string(open.GetFolderPath()), "/notes");
}

TEST_F(CommonDialogClasses, AFileDialogOpenedFromAModalDialogBelongsToThatDialog) {
    // The owner window is the host's parent and also the parent that the host passes to the file
    // dialog. The host's loop has already disabled it by then, so the file dialog must attach to
    // the host instead.
    HostDialog host(&owner_);
    host.answerWith = "/reports/q3.txt";
    ASSERT_EQ(host.DoModal(), IDOK);
    EXPECT_EQ(host.fileDialogResult, IDOK);
    ASSERT_NE(host.hostWindow, nullptr);
    EXPECT_EQ(host.fileDialogOwner, host.hostWindow);
    EXPECT_FALSE(host.hostEnabledMeanwhile) << "the dialog it was opened from is its owner";
    EXPECT_FALSE(host.parentEnabledMeanwhile);
    // Both dialogs have ended, so the window that was disabled first is usable again.
    EXPECT_TRUE(owner_.IsWindowEnabled());
    EXPECT_TRUE(RUNTIME_CLASS(CFileDialog)->IsDerivedFrom(RUNTIME_CLASS(CDialog)));
}

TEST_F(CommonDialogClasses, SeveralFilesAreWalkedAndCancelAnswersIdCancel) {
    CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR);
    input::answerFileDialog(std::vector<std::string>{"/pics/a.png", "/pics/b.png", "/pics/c.png"});
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_TRUE(lastShown().multiple);
    EXPECT_EQ(std::string(open.GetFolderPath()), "/pics");
    std::vector<std::string> walked;
    // GetNextPathName advances the position itself and sets it to null after the last file, which
    // ends the loop.
    for (POSITION pos = open.GetStartPosition(); pos;)
        walked.emplace_back(open.GetNextPathName(pos));
    EXPECT_EQ(walked, (std::vector<std::string>{"/pics/a.png", "/pics/b.png", "/pics/c.png"}));

    CFileDialog cancelled(TRUE, nullptr, "start.txt", OFN_NOCHANGEDIR);
    input::cancelFileDialog();
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // Cancelling leaves the name the dialog started with.
    EXPECT_EQ(std::string(cancelled.GetPathName()), "start.txt");
    // Zero tells a person's cancel from a failure, since DoModal returns IDCANCEL for both.
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A failing dialog is IDCANCEL too, with the reason kept.
    CFileDialog spoilt(TRUE);
    // A wrong structure size makes the dialog fail before it is shown, so no answer is queued for
    // it.
    spoilt.m_ofn.lStructSize = 1;
    EXPECT_EQ(spoilt.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(CommonDialogClasses, TheColourDialogStartsOnItsColourAndAnswersTheOneChosen) {
    // The backend's list may already hold dialogs from earlier tests, so only the growth by one is
    // checked.
    std::size_t before = headless().colorDialogsShown().size();
    CColorDialog dialog(RGB(0, 128, 255), CC_FULLOPEN, &owner_);
    EXPECT_EQ(dialog.GetColor(), RGB(0, 128, 255));
    // A starting colour given to the constructor sets this flag; the dialog built without one
    // below leaves it clear and keeps black.
    EXPECT_TRUE(dialog.m_cc.Flags & CC_RGBINIT);
    // The custom colours are shared by all colour dialogs through a static function, so a change
    // made here shows up in the request of this one.
    CColorDialog::GetSavedCustomColors()[0] = RGB(9, 9, 9);
    input::answerColorDialog(RGB(250, 0, 0));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(250, 0, 0));
    EXPECT_EQ(dialog.m_cc.hwndOwner, owner_.GetSafeHwnd());
    auto shown = headless().colorDialogsShown();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().initial, RGB(0, 128, 255));
    EXPECT_TRUE(shown.back().fullOpen);
    EXPECT_EQ(shown.back().custom[0], RGB(9, 9, 9));

    CColorDialog black;
    EXPECT_FALSE(black.m_cc.Flags & CC_RGBINIT);
    input::cancelColorDialog();
    EXPECT_EQ(black.DoModal(), IDCANCEL);
    EXPECT_EQ(black.GetColor(), 0u);
}

TEST_F(CommonDialogClasses, PortedCodeReachesTheDialogsByTheirUnsuffixedNames) {
    // Serves as both input and output: empty means no suggested name, and the chosen path is
    // written into it, up to the size given in nMaxFile.
    char file[MAX_PATH] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(OPENFILENAME);
    // The window object converts to its handle here.
    ofn.hwndOwner = owner_;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_NOCHANGEDIR;
    input::answerFileDialog("/srv/a.log");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(file, "/srv/a.log");

    // ChooseColor needs an array of 16 custom colours from the caller, which must outlive the
    // call.
    COLORREF custom[16] = {};
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof(CHOOSECOLOR);
    cc.lpCustColors = custom;
    input::answerColorDialog(RGB(1, 2, 3));
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
}

} // namespace
