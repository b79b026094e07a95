// The common dialogs on the headless backend: GetOpenFileNameA, GetSaveFileNameA and
// ChooseColorA answered through the input API, with the flags' checks made against a real
// temporary directory.
#include "platform/backend/HeadlessBackend.h"
#include "platform/user/CommonDialogs.h"
#include "tests/platform/user/UserFixture.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace afx::test {
namespace {

namespace input = afx::platform::input;
using afx::platform::HeadlessBackend;

// The scripted answers and the record of shown dialogs are read back from this backend, so with
// another one the tests could check nothing. The cast turns that into an exception, which names
// the cause, instead of a null pointer.
HeadlessBackend& headless() {
    auto* b = dynamic_cast<HeadlessBackend*>(&afx::platform::backend());
    if (!b)
        throw std::runtime_error("the tests need the headless backend");
    return *b;
}

// A program's structure with its own buffers.
struct FileRequest {
    // The buffer starts as all zeros, which the dialogs read as "no name proposed", and `ofn{}`
    // leaves each field not set here null or zero. A test then sets only the fields it is about.
    explicit FileRequest(DWORD flags = 0, std::size_t size = 512) : file(size, '\0') {
        ofn.lStructSize = sizeof ofn;
        // These pointers lead into this same object. A copied FileRequest would still point at the
        // first one's buffers, and resizing `file` would leave `lpstrFile` dangling, so tests
        // build a fresh one for each structure they need.
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = DWORD(file.size());
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = flags;
    }
    // Reads up to the first zero byte. For an Explorer-style multiple selection that is just the
    // folder, which is why that test compares the raw bytes instead.
    std::string path() const { return file.data(); }
    std::vector<char> file;
    char title[64] = {};
    OPENFILENAMEA ofn{};
};

// Creates the file or empties an existing one, then writes one byte. The temporary stream closes
// at the end of the statement, so the file is complete on disk before a dialog looks for it.
void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

// Puts the process-wide state these tests touch into a known condition: queued answers, message
// boxes and the current directory. The backend's record of dialogs is not cleared but counted from
// a mark.
class CommonDialogTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        afx::platform::clearMessageBoxes();
        // The record may already hold dialogs of earlier tests. Remembering its length lets
        // `shown()` skip them.
        shownBefore_ = headless().fileDialogsShown().size();
        char here[4096];
        ASSERT_TRUE(::getcwd(here, sizeof here));
        // Kept for two uses: going back in TearDown, and as the folder expected when a program
        // names none.
        cwd_ = here;
    }
    void TearDown() override {
        // Answers a test left unused must not reach the next one.
        bool chosen = false;
        std::vector<std::string> paths;
        unsigned index = 0;
        // Each call takes one queued answer and returns false once the queue is empty. The values
        // taken are thrown away.
        while (input::takeScriptedFileDialog(chosen, paths, index)) {
        }
        COLORREF color = 0;
        while (input::takeScriptedColorDialog(chosen, color)) {
        }
        // The current-directory test ends inside the temporary directory, so the process moves
        // back out before the base class takes its own state down.
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        UserTest::TearDown();
    }
    // The file dialogs shown since the test began.
    std::vector<afx::platform::FileDialogRequest> shown() const {
        // A copy of the whole record, so the result stays as it was when later dialogs are added.
        // The offset is valid as long as the record has not become shorter than it was in SetUp.
        auto all = headless().fileDialogsShown();
        return {all.begin() + std::ptrdiff_t(shownBefore_), all.end()};
    }

    std::size_t shownBefore_ = 0;
    std::string cwd_;
};

// Runs one open dialog per row and compares each field the dialog fills in: path, offsets, title
// and the extension flag.
TEST_F(CommonDialogTest, TheChosenNameFillsTheBufferWithItsOffsetsAndTitle) {
    struct Case {
        const char* answer;
        const char* defExt;
        DWORD flags;
        std::string path;
        // Both count characters from the start of the path. In "/data/notes.txt" the name starts
        // after the 6 of "/data/" and the extension after the 6 more of "notes.", at 12. With no
        // extension the value is the index of the ending zero, 11 for "/data/notes"; a name ending
        // in a dot gives 0. A dot in a folder, as in "/d.x/readme", or at the start of a name does
        // not begin an extension.
        WORD offset, extension;
        const char* title;
        // Set only when a default extension was given and the name has another of its own. "TXT"
        // against "txt" counts as the same, and a name that had the default appended matches it.
        bool extensionDifferent;
    } cases[] = {
        {"/data/notes.txt", nullptr, 0, "/data/notes.txt", 6, 12, "notes.txt", false},
        {"/data/notes", nullptr, 0, "/data/notes", 6, 11, "notes", false},
        {"/data/notes.", nullptr, 0, "/data/notes.", 6, 0, "notes.", false},
        {"/data/notes", "txt", 0, "/data/notes.txt", 6, 12, "notes.txt", false},
        {"/data/notes.md", "txt", 0, "/data/notes.md", 6, 12, "notes.md", true},
        {"/data/notes.TXT", "txt", 0, "/data/notes.TXT", 6, 12, "notes.TXT", false},
        {"/d.x/readme", nullptr, 0, "/d.x/readme", 5, 11, "readme", false},
        {"/home/.profile", nullptr, 0, "/home/.profile", 6, 14, ".profile", false},
        {"/home/.profile", "txt", 0, "/home/.profile.txt", 6, 15, ".profile.txt", false},
        // A relative name is in the folder the dialog opened in.
        {"sub/b.c", nullptr, 0, "/start/sub/b.c", 11, 13, "b.c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Without OFN_NOCHANGEDIR a successful choice would move the process's current directory
        // to the chosen file's folder, which these invented paths do not need to have.
        FileRequest r(c.flags | OFN_NOCHANGEDIR);
        r.ofn.lpstrDefExt = c.defExt;
        r.ofn.lpstrInitialDir = "/start";
        // The answer has to be queued before the call, since the dialog takes it while the call
        // runs and treats an empty queue as a cancel.
        input::answerFileDialog(c.answer);
        ASSERT_TRUE(GetOpenFileNameA(&r.ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(r.path(), c.path);
        EXPECT_EQ(r.ofn.nFileOffset, c.offset);
        EXPECT_EQ(r.ofn.nFileExtension, c.extension);
        EXPECT_STREQ(r.title, c.title);
        EXPECT_EQ((r.ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent);
    }
}

// No answers are scripted here, so all three calls are cancelled and return FALSE. What matters is
// the request each one left in the backend's record.
TEST_F(CommonDialogTest, TheDialogOpensWhereTheProgramSaysWithItsTitleAndName) {
    FileRequest open(OFN_NOCHANGEDIR);
    open.ofn.lpstrInitialDir = "/srv";
    // On entry the buffer holds the name to propose. A bare name leaves the folder to
    // `lpstrInitialDir`.
    std::strcpy(open.file.data(), "start.txt");
    EXPECT_FALSE(GetOpenFileNameA(&open.ofn));

    FileRequest save(OFN_NOCHANGEDIR);
    save.ofn.lpstrInitialDir = "/srv";
    save.ofn.lpstrTitle = "Export";
    std::strcpy(save.file.data(), "/tmp/out/report.csv"); // its folder wins over lpstrInitialDir
    EXPECT_FALSE(GetSaveFileNameA(&save.ofn));

    // No title, folder or name: the dialog falls back to its standard title and the current
    // directory.
    FileRequest plain(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetSaveFileNameA(&plain.ofn));

    auto dialogs = shown();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_FALSE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].title, "Open");
    EXPECT_EQ(dialogs[0].folder, "/srv");
    EXPECT_EQ(dialogs[0].fileName, "start.txt");
    EXPECT_TRUE(dialogs[1].save);
    EXPECT_EQ(dialogs[1].title, "Export");
    EXPECT_EQ(dialogs[1].folder, "/tmp/out");
    EXPECT_EQ(dialogs[1].fileName, "report.csv");
    EXPECT_EQ(dialogs[2].title, "Save As");
    EXPECT_EQ(dialogs[2].folder, cwd_);
    EXPECT_EQ(dialogs[2].fileName, "");
}

TEST_F(CommonDialogTest, FiltersAreReadInPairsAndTheChosenOneComesBack) {
    // Strings run in pairs of label and patterns, and an empty string ends the list. The written
    // `\0` closes the last pattern and the literal's own hidden zero supplies the empty string.
    static const char filter[] = "Text (*.txt)\0*.txt\0Images\0*.png;*.jpg\0All\0*.*\0";
    struct Case {
        // The structure's index and the scripted answer count from 1, with 0 for none, while the
        // backend's `filter` counts from 0. The row {2, 3, 1, 3} opens on "Images", position 1,
        // and comes back with 3 for "All".
        DWORD initialIndex;
        unsigned answeredIndex;
        std::size_t shownFilter;
        DWORD resultIndex;
    } cases[] = {
        {0, 0, 0, 1}, // no index: the first
        {2, 0, 1, 2}, // kept when the person chose no other
        {2, 3, 1, 3}, // the one chosen
        {9, 0, 0, 1}, // past the end: the first
        {1, 7, 0, 1}, // an answer past the end changes nothing
    };
    for (const auto& c : cases) {
        // Packs both indexes into one label: 2 and 3 print as 23.
        SCOPED_TRACE(c.initialIndex * 10 + c.answeredIndex);
        FileRequest r(OFN_NOCHANGEDIR);
        r.ofn.lpstrFilter = filter;
        r.ofn.nFilterIndex = c.initialIndex;
        input::answerFileDialog("/x/y.txt", c.answeredIndex);
        ASSERT_TRUE(GetOpenFileNameA(&r.ofn));
        EXPECT_EQ(r.ofn.nFilterIndex, c.resultIndex);
        auto dialogs = shown();
        ASSERT_FALSE(dialogs.empty());
        // The last entry is this row's dialog, because the record keeps the dialogs of the rows
        // before it.
        const auto& filters = dialogs.back().filters;
        ASSERT_EQ(filters.size(), 3u);
        EXPECT_EQ(filters[0], std::make_pair(std::string("Text (*.txt)"), std::string("*.txt")));
        EXPECT_EQ(filters[1], std::make_pair(std::string("Images"), std::string("*.png;*.jpg")));
        EXPECT_EQ(filters[2], std::make_pair(std::string("All"), std::string("*.*")));
        EXPECT_EQ(dialogs.back().filter, c.shownFilter);
    }
    // A name without its patterns ends the list at its double zero.
    FileRequest cut(OFN_NOCHANGEDIR);
    // "Odd" is followed directly by the empty string that ends the list, so it has no patterns and
    // is dropped. One filter of the two labels remains.
    static const char unpaired[] = "Text\0*.txt\0Odd\0";
    cut.ofn.lpstrFilter = unpaired;
    EXPECT_FALSE(GetOpenFileNameA(&cut.ofn));
    ASSERT_EQ(shown().back().filters.size(), 1u);
}

TEST_F(CommonDialogTest, ABufferTooSmallFailsWithTheSizeNeededInItsFirstTwoBytes) {
    const std::string chosen = "/home/someone/documents/a-rather-long-name.txt"; // 46 characters
    // Twenty bytes cannot hold the 46 characters and their ending zero, but have room for the
    // two-byte size.
    FileRequest small(OFN_NOCHANGEDIR, 20);
    input::answerFileDialog(chosen);
    EXPECT_FALSE(GetSaveFileNameA(&small.ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    // The size comes back as a WORD laid over the character buffer, here 47 with the ending zero
    // counted. Copying it out avoids reading a WORD through a char pointer that may not be aligned
    // for it.
    WORD needed = 0;
    std::memcpy(&needed, small.file.data(), sizeof needed);
    EXPECT_EQ(needed, chosen.size() + 1);

    // One byte: no room for the size, and nothing written past the buffer.
    FileRequest tiny(OFN_NOCHANGEDIR, 8);
    // The vector really has 8 bytes while the structure admits to one. A write beyond the
    // announced end therefore lands on the marker in `file[1]`, where the test can see it, and not
    // outside the allocation.
    tiny.ofn.nMaxFile = 1;
    tiny.file[1] = 'k';
    input::answerFileDialog(chosen);
    EXPECT_FALSE(GetOpenFileNameA(&tiny.ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_EQ(tiny.file[1], 'k');

    // Exactly the size needed fits.
    FileRequest exact(OFN_NOCHANGEDIR, chosen.size() + 1);
    input::answerFileDialog(chosen);
    EXPECT_TRUE(GetOpenFileNameA(&exact.ofn));
    EXPECT_EQ(exact.path(), chosen);
}

TEST_F(CommonDialogTest, CancelNothingScriptedAndBadStructuresEachGiveTheirError) {
    FileRequest r(OFN_NOCHANGEDIR);
    // A cancel must leave the proposed name as it was. The second call relies on this too, as it
    // reuses the same structure.
    std::strcpy(r.file.data(), "kept.txt");
    input::cancelFileDialog();
    EXPECT_FALSE(GetOpenFileNameA(&r.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(r.path(), "kept.txt");
    EXPECT_FALSE(GetSaveFileNameA(&r.ofn)) << "nothing scripted is a cancel";
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A handle that was once valid and no longer names a window, for the owner case below.
    HWND gone = makeWindow("gone");
    DestroyWindow(gone);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture. The dead window is passed as a
        // parameter instead, and just the owner case uses it.
        void (*spoil)(OPENFILENAMEA&, HWND);
        DWORD error;
    } cases[] = {
        {"size", [](OPENFILENAMEA& o, HWND) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
        {"no buffer", [](OPENFILENAMEA& o, HWND) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
        {"no room", [](OPENFILENAMEA& o, HWND) { o.nMaxFile = 0; }, CDERR_INITIALIZATION},
        {"hook", [](OPENFILENAMEA& o, HWND) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
        {"owner", [](OPENFILENAMEA& o, HWND bad) { o.hwndOwner = bad; }, CDERR_DIALOGFAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileRequest bad(OFN_NOCHANGEDIR);
        c.spoil(bad.ofn, gone);
        // Queued although it should not be used. Otherwise a dialog shown by mistake would return
        // FALSE as a cancel and look much like a refusal.
        input::answerFileDialog("/x/never.txt");
        EXPECT_FALSE(GetOpenFileNameA(&bad.ofn));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        bool chosen = false;
        std::vector<std::string> paths;
        unsigned index = 0;
        // Finding the answer still queued shows that the structure was rejected before a dialog
        // came up. Taking it also empties the queue for the next case.
        EXPECT_TRUE(input::takeScriptedFileDialog(chosen, paths, index))
            << "a refused structure shows no dialog";
    }
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));

    // The older, shorter structure is taken.
    FileRequest older(OFN_NOCHANGEDIR);
    older.ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    input::answerFileDialog("/x/old.txt");
    EXPECT_TRUE(GetOpenFileNameA(&older.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The result's layout depends on the flags: zero-separated with OFN_EXPLORER, space-separated
// without it, and an ordinary path when one file is chosen.
TEST_F(CommonDialogTest, SeveralFilesComeBackAsTheirFolderAndNames) {
    const std::vector<std::string> chosen = {"/music/a.ogg", "/music/b c.ogg", "/music/live/d.ogg"};
    FileRequest explorer(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NOCHANGEDIR);
    input::answerFileDialog(chosen);
    ASSERT_TRUE(GetOpenFileNameA(&explorer.ofn));
    EXPECT_TRUE(shown().back().multiple);
    // The third file lies in a subfolder, so its entry keeps "live/" relative to the common
    // folder. `sizeof` counts the literal's hidden zero as well, so the comparison covers the
    // double zero that ends the list.
    static const char expected[] = "/music\0a.ogg\0b c.ogg\0live/d.ogg\0";
    EXPECT_EQ(std::string(explorer.file.data(), sizeof expected),
              std::string(expected, sizeof expected));
    // The first name follows the 6 characters of "/music" and one separator. The offset is 7 in
    // all three layouts, whether that separator is a zero, a space or a slash.
    EXPECT_EQ(explorer.ofn.nFileOffset, 7);

    FileRequest oldStyle(OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR);
    input::answerFileDialog(std::vector<std::string>{"/music/a.ogg", "/music/b.ogg"});
    ASSERT_TRUE(GetOpenFileNameA(&oldStyle.ofn));
    EXPECT_EQ(oldStyle.path(), "/music a.ogg b.ogg");
    EXPECT_EQ(oldStyle.ofn.nFileOffset, 7);

    // One file of a multiple-selection dialog is a whole path; a single-selection dialog takes
    // the first of several.
    FileRequest one(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NOCHANGEDIR);
    input::answerFileDialog("/music/a.ogg");
    ASSERT_TRUE(GetOpenFileNameA(&one.ofn));
    EXPECT_EQ(one.path(), "/music/a.ogg");
    EXPECT_EQ(one.ofn.nFileOffset, 7);
    FileRequest single(OFN_NOCHANGEDIR);
    input::answerFileDialog(chosen);
    ASSERT_TRUE(GetOpenFileNameA(&single.ofn));
    EXPECT_EQ(single.path(), "/music/a.ogg");
}

// Answers are taken in order, one for each time the dialog shows, so a refused name needs a second
// answer or the dialog ends as cancelled.
TEST_F(CommonDialogTest, AMissingFileOrFolderIsRefusedAndTheDialogShowsAgain) {
    std::string there = temp().file("there.txt");
    touch(there);
    struct Case {
        DWORD flags;
        std::string refused;
        const char* says;
    } cases[] = {
        {OFN_FILEMUSTEXIST, temp().file("missing.txt"), "File not found"},
        {OFN_PATHMUSTEXIST, temp().file("nowhere/new.txt"), "Path does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        afx::platform::clearMessageBoxes();
        // Counted per case, since the record goes on growing within the test.
        std::size_t before = shown().size();
        FileRequest r(c.flags | OFN_NOCHANGEDIR);
        input::answerFileDialog(c.refused);
        // The second showing takes this one. It names an existing file, so it passes either flag.
        input::answerFileDialog(there);
        ASSERT_TRUE(GetOpenFileNameA(&r.ofn));
        EXPECT_EQ(r.path(), there);
        EXPECT_EQ(shown().size(), before + 2) << "the dialog stayed open for another name";
        auto boxes = afx::platform::shownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << boxes[0].text;

        // Refused and then cancelled: no name, no error.
        FileRequest given(c.flags | OFN_NOCHANGEDIR);
        input::answerFileDialog(c.refused);
        // Only the refused name was queued. The dialog shows again, finds no answer and is
        // cancelled, and the refused name must not remain in the buffer.
        EXPECT_FALSE(GetOpenFileNameA(&given.ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(given.path(), "");
    }
    // A folder named instead of a file is where the dialog goes on, with or without flags.
    ASSERT_EQ(::mkdir(temp().file("inner").c_str(), 0700), 0);
    for (DWORD flags : {DWORD(0), DWORD(OFN_FILEMUSTEXIST)}) {
        SCOPED_TRACE(flags);
        afx::platform::clearMessageBoxes();
        std::size_t before = shown().size();
        FileRequest r(flags | OFN_NOCHANGEDIR);
        r.ofn.lpstrInitialDir = temp().path().c_str();
        // Resolved against the initial folder, this names the directory just made. The dialog
        // enters it, and "there.txt" then means "inner/there.txt", not the file of the same name
        // one level up.
        input::answerFileDialog("inner");
        input::answerFileDialog("there.txt"); // relative to the folder it went into
        std::string inner = temp().file("inner/there.txt");
        // The file must exist before the call, because the OFN_FILEMUSTEXIST pass checks for it.
        touch(inner);
        ASSERT_TRUE(GetOpenFileNameA(&r.ofn));
        EXPECT_EQ(r.path(), inner);
        auto dialogs = shown();
        ASSERT_EQ(dialogs.size(), before + 2);
        EXPECT_EQ(dialogs.back().folder, temp().file("inner"));
        // Entering a folder is not a refusal, so no box tells the person about it.
        EXPECT_TRUE(afx::platform::shownMessageBoxes().empty());
    }
    // Without the flags a missing name is the program's business.
    FileRequest free(OFN_NOCHANGEDIR);
    input::answerFileDialog(temp().file("nowhere/new.txt"));
    EXPECT_TRUE(GetOpenFileNameA(&free.ofn));
}

// Each row queues one file answer plus the replies to any question. A No brings the dialog back
// with nothing left to take, so it ends as a cancel and the buffer stays empty.
TEST_F(CommonDialogTest, ReplacingOrCreatingAFileIsAskedFirst) {
    std::string existing = temp().file("old.txt");
    touch(existing);
    std::string fresh = temp().file("new.txt");
    // Row by row: the overwrite question needs a save, its flag and an existing file; the create
    // question needs its flag and a missing file. With OFN_CREATEPROMPT and OFN_FILEMUSTEXIST
    // together, the question takes the place of the "not found" refusal, and Yes accepts the name.
    struct Case {
        bool save;
        DWORD flags;
        std::string path;
        std::vector<int> answers; // the boxes' answers, in order
        bool chosen;
        std::size_t boxes;
    } cases[] = {
        {true, OFN_OVERWRITEPROMPT, existing, {IDYES}, true, 1},
        {true, OFN_OVERWRITEPROMPT, existing, {IDNO}, false, 1}, // shown again, then cancelled
        {true, OFN_OVERWRITEPROMPT, existing, {}, false, 1},     // unattended: No, the default
        {true, OFN_OVERWRITEPROMPT, fresh, {}, true, 0},
        {true, 0, existing, {}, true, 0},
        {false, OFN_OVERWRITEPROMPT, existing, {}, true, 0}, // opening replaces nothing
        {false, OFN_CREATEPROMPT | OFN_FILEMUSTEXIST, fresh, {IDYES}, true, 1},
        {false, OFN_CREATEPROMPT, fresh, {IDNO}, false, 1},
        {true, OFN_CREATEPROMPT, existing, {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.save ? " save " : " open ") + std::to_string(c.flags));
        afx::platform::clearMessageBoxes();
        for (int a : c.answers)
            afx::platform::queueMessageBoxAnswer(a);
        FileRequest r(c.flags | OFN_NOCHANGEDIR);
        input::answerFileDialog(c.path);
        BOOL got = c.save ? GetSaveFileNameA(&r.ofn) : GetOpenFileNameA(&r.ofn);
        EXPECT_EQ(got != FALSE, c.chosen);
        EXPECT_EQ(r.path(), c.chosen ? c.path : "");
        auto boxes = afx::platform::shownMessageBoxes();
        EXPECT_EQ(boxes.size(), c.boxes);
        // The mask keeps just the bits for the set of buttons, so an icon or default-button flag
        // does not disturb the comparison.
        for (const auto& box : boxes)
            EXPECT_EQ(box.type & MB_TYPEMASK, UINT(MB_YESNO));
    }
    // The file is untouched by all of it.
    std::ifstream in(existing);
    // `touch` wrote this one byte. An agreed overwrite still leaves it, since the dialog returns a
    // name and does not open the file for writing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
    struct stat st {};
    // stat fails for a path that does not exist. The rows using `fresh` depend on this as well, as
    // each needs the file to be missing still.
    EXPECT_NE(::stat(fresh.c_str(), &st), 0) << "asking to create creates nothing";
}

TEST_F(CommonDialogTest, TheOwnerIsDisabledWhileTheCallersMessagesAreDispatched) {
    HWND owner = makeWindow("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = makeChild(owner, 5);
    std::string chosen = temp().file("picked.txt");
    // Starts as true so that the check below fails if the handler never runs.
    bool ownerEnabledMeanwhile = true;
    // Runs inside GetSaveFileNameA, when the dialog's loop dispatches the posted message. No
    // answer is queued until then, so the call can succeed only if the dialog keeps waiting while
    // it dispatches.
    answer(WM_APP, [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        ownerEnabledMeanwhile = IsWindowEnabled(hwnd) != FALSE;
        // What the person does while the dialog is up reaches it.
        input::answerFileDialog(chosen);
        return 0;
    });
    // Posted, not sent: SendMessageA would run the handler at once, before the dialog had disabled
    // the owner.
    PostMessageA(owner, WM_APP, 0, 0);
    FileRequest r(OFN_NOCHANGEDIR);
    r.ofn.hwndOwner = child; // a child names its top-level window
    ASSERT_TRUE(GetSaveFileNameA(&r.ofn));
    EXPECT_EQ(r.path(), chosen);
    EXPECT_EQ(received(WM_APP).size(), 1u);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));

    // A quit met by the dialog's loop cancels it and stays for the loop outside.
    PostQuitMessage(3);
    // With an answer ready, the FALSE below must come from the quit and not from an empty queue.
    input::answerFileDialog(chosen);
    FileRequest quit(OFN_NOCHANGEDIR);
    quit.ofn.hwndOwner = owner;
    EXPECT_FALSE(GetOpenFileNameA(&quit.ofn));
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG msg;
    // The exit code 3 has to survive in `wParam`. Removing the message here also keeps it from
    // cancelling the next dialog.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);

    // An owner the program had disabled stays disabled.
    EnableWindow(owner, FALSE);
    input::answerFileDialog(chosen);
    EXPECT_TRUE(GetOpenFileNameA(&quit.ofn));
    // The dialog puts back the state it found instead of simply enabling the owner.
    EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(CommonDialogTest, TheCurrentDirectoryFollowsTheChosenFileUnlessTheProgramKeepsIt) {
    ASSERT_EQ(::mkdir(temp().file("docs").c_str(), 0700), 0);
    std::string start = cwd_;
    FileRequest keep(OFN_NOCHANGEDIR);
    // The file itself need not exist for a save without flags. The folder does, because the second
    // half moves into it.
    input::answerFileDialog(temp().file("docs/a.txt"));
    ASSERT_TRUE(GetSaveFileNameA(&keep.ofn));
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    EXPECT_EQ(std::string(here), start);

    FileRequest follow(0);
    input::answerFileDialog(temp().file("docs/a.txt"));
    ASSERT_TRUE(GetSaveFileNameA(&follow.ofn));
    ASSERT_TRUE(::getcwd(here, sizeof here));
    char real[4096];
    // getcwd reports a path with symbolic links resolved, while the temporary directory's own path
    // may go through one. Resolving the expected path makes the two comparable.
    ASSERT_TRUE(::realpath(temp().file("docs").c_str(), real));
    EXPECT_EQ(std::string(here), std::string(real));
}

TEST_F(CommonDialogTest, ChooseColorAnswersTheColourChosenAndKeepsItsOwnOnCancel) {
    // The structure expects an array of exactly 16 colours. One entry that is not black shows that
    // the array reaches the dialog in its order.
    COLORREF custom[16] = {};
    custom[3] = RGB(1, 2, 3);
    HWND owner = makeWindow("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(10, 20, 30);
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    std::size_t before = headless().colorDialogsShown().size();
    input::answerColorDialog(RGB(200, 100, 50));
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(IsWindowEnabled(owner));

    // `rgbResult` still holds the colour chosen above, so an initial value of 0 proves the field
    // is ignored without CC_RGBINIT. Of the two opposing flags, CC_PREVENTFULLOPEN wins.
    cc.Flags = CC_PREVENTFULLOPEN | CC_FULLOPEN; // without CC_RGBINIT it opens on black
    input::cancelColorDialog();
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));

    auto dialogs = headless().colorDialogsShown();
    ASSERT_EQ(dialogs.size(), before + 2);
    EXPECT_EQ(dialogs[before].initial, RGB(10, 20, 30));
    EXPECT_TRUE(dialogs[before].fullOpen);
    EXPECT_EQ(dialogs[before].custom[3], RGB(1, 2, 3));
    EXPECT_EQ(dialogs[before + 1].initial, 0u);
    EXPECT_FALSE(dialogs[before + 1].fullOpen);
    EXPECT_TRUE(dialogs[before + 1].preventFullOpen);

    struct Case {
        const char* what;
        void (*spoil)(CHOOSECOLORA&);
        DWORD error;
    } cases[] = {
        {"size", [](CHOOSECOLORA& c) { c.lStructSize = 4; }, CDERR_STRUCTSIZE},
        {"colours", [](CHOOSECOLORA& c) { c.lpCustColors = nullptr; }, CDERR_INITIALIZATION},
        {"hook", [](CHOOSECOLORA& c) { c.Flags |= CC_ENABLEHOOK; }, CDERR_NOHOOK},
        {"owner", [](CHOOSECOLORA& c) { c.hwndOwner = HWND(std::uintptr_t(0x7777)); },
         CDERR_DIALOGFAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one field of a fresh copy, so its error can only come from that field.
        CHOOSECOLORA bad = cc;
        c.spoil(bad);
        EXPECT_FALSE(ChooseColorA(&bad));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_FALSE(ChooseColorA(nullptr));
    // Nothing is scripted for the bad structures, so a dialog shown by mistake would also return
    // FALSE. The unchanged count confirms that neither they nor the null pointer got as far as a
    // dialog.
    EXPECT_EQ(headless().colorDialogsShown().size(), before + 2);
}

} // namespace
} // namespace afx::test
