/*
 * Drives the Win32 clipboard functions from one process, several threads and child processes, and
 * checks results, last errors and the bytes that come back. Content goes in through putData or
 * through open, empty, set and close by hand. It comes back through readData, which opens and
 * closes the clipboard itself, so a call inside a test's own opening would end that opening. The
 * state under test lies in files below XDG_RUNTIME_DIR, which several tests damage, replace or
 * list directly. Child bodies report the step that failed as their exit code.
 */
#include "platform/Win32.h"
#include "tests/clipboard/ClipboardTestSupport.h"
#include "tests/support/PlatformTest.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace afx::test;
using namespace std::string_literals;
using namespace std::chrono_literals;

// GlobalSize answers 0 both for a block of no bytes and for a handle that is no longer valid, so
// the last error tells the two apart. It is cleared first, or an error left by an earlier call
// would make a live empty block look freed.
bool isLiveBlock(HGLOBAL h) {
    SetLastError(NO_ERROR);
    return GlobalSize(h) != 0 || GetLastError() == NO_ERROR;
}

// Replaces the whole clipboard with one format, as a program would.
bool putData(UINT format, const std::string& bytes) {
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL h = makeBlock(bytes);
    bool ok = SetClipboardData(format, h) != nullptr;
    // Ownership passes to the clipboard only when SetClipboardData succeeds, so a refused block is
    // freed here and an accepted one must not be.
    if (!ok)
        GlobalFree(h);
    // The close runs first so that the clipboard is let go even when the block was refused. The
    // content is published at this point, so its result counts as well.
    return CloseClipboard() && ok;
}

std::string clipboardFile(const char* name) {
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/clipboard/" + name;
}

// A content file as the clipboard writes it, with no owner.
std::string contentFile(const std::vector<std::pair<UINT, std::string>>& formats) {
    // The header is 8 bytes of magic, two 32-bit zeros, a 64-bit zero and a 32-bit format count: 8
    // + 4 + 4 + 8 + 4 = 28 bytes. A 12-byte entry per format follows, its number and its size, and
    // then the data in the same order. One format with 4 bytes of data gives 28 + 12 + 4 = 44
    // bytes.
    std::string out("AFXCLIP1");
    auto put = [&](auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(std::uint32_t(0));
    put(std::uint32_t(0));
    put(std::uint64_t(0));
    put(std::uint32_t(formats.size()));
    for (const auto& [format, bytes] : formats) {
        put(std::uint32_t(format));
        put(std::uint64_t(bytes.size()));
    }
    for (const auto& format : formats)
        out += format.second;
    return out;
}

class ClipboardApi : public afx::test::PlatformTest {};

TEST_F(ClipboardApi, CallsThatNeedTheClipboardOpenAreRefusedWhenItIsNot) {
    HGLOBAL h = makeBlock("kept");
    // The calls run in the order of the table while it is initialised, so the last error checked
    // below is the one CloseClipboard left.
    struct Case {
        const char* call;
        bool failed;
    } cases[] = {
        {"EmptyClipboard", !EmptyClipboard()},
        {"SetClipboardData", SetClipboardData(CF_TEXT, h) == nullptr},
        {"GetClipboardData", GetClipboardData(CF_TEXT) == nullptr},
        {"EnumClipboardFormats", EnumClipboardFormats(0) == 0},
        {"CloseClipboard", !CloseClipboard()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.failed) << c.call;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(blockBytes(h), "kept") << "a refused handle stays with the caller";
    GlobalFree(h);
    EXPECT_EQ(CountClipboardFormats(), 0);
}

// Follows blocks through two openings: the first sets and publishes them, the second gets blocks
// that hold the published bytes. Within an opening GetClipboardData finds the very handle that was
// set; after the close a handle from that opening must not be used.
TEST_F(ClipboardApi, ContentRoundTripsAndTheClipboardOwnsItsBlocks) {
    UINT custom = RegisterClipboardFormatA("Round Trip");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL first = makeBlock("first");
    HGLOBAL second = makeBlock("second\0"s);
    // The length is given because building a string from a plain pointer would stop at the leading
    // zero and give an empty block.
    HGLOBAL extra = makeBlock(std::string("\0\1\2", 3));
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    EXPECT_EQ(SetClipboardData(custom, extra), extra);
    // Setting CF_TEXT again swaps the block but leaves the format in its place, so the enumeration
    // below still gives CF_TEXT before custom and the count stays at 2.
    EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
    EXPECT_FALSE(isLiveBlock(first)) << "a replaced block is freed";
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    EXPECT_EQ(CountClipboardFormats(), 2) << "the opener's process sees its own changes";

    // The enumeration answers 0 both at its end and on failure, and the last error tells which. A
    // nonzero error is planted so that the check after the walk proves success was set.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_TEXT)) << "formats come in the order they came";
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), custom);
    EXPECT_EQ(EnumClipboardFormats(custom), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(isLiveBlock(second)) << "published blocks are freed at close";
    EXPECT_FALSE(isLiveBlock(extra));

    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_TRUE(IsClipboardFormatAvailable(custom));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    EXPECT_EQ(blockBytes(text), "second\0"s);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text) << "one block per format while open";
    EXPECT_EQ(blockBytes(GetClipboardData(custom)), std::string("\0\1\2", 3));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
    EXPECT_FALSE(isLiveBlock(text)) << "the clipboard's block is not valid after close";
}

TEST_F(ClipboardApi, RefusedDataStaysWithTheCaller) {
    ASSERT_TRUE(putData(CF_TEXT, "before\0"s));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL mine = makeBlock("mine");
    HGLOBAL freed = makeBlock("gone");
    GlobalFree(freed);
    EXPECT_EQ(SetClipboardData(0, mine), nullptr) << "format 0";
    EXPECT_EQ(SetClipboardData(CF_OEMTEXT, nullptr), nullptr) << "no deferred rendering";
    EXPECT_EQ(SetClipboardData(CF_OEMTEXT, freed), nullptr) << "a stale block";
    // This block belongs to the clipboard already. Accepting it under a second format would put
    // one block behind two entries, although closing frees the blocks of the content.
    HANDLE text = GetClipboardData(CF_TEXT);
    EXPECT_EQ(SetClipboardData(CF_OEMTEXT, text), nullptr) << "a block already on it";
    EXPECT_EQ(blockBytes(mine), "mine");
    EXPECT_EQ(blockBytes(text), "before\0"s);
    ASSERT_TRUE(CloseClipboard());
    GlobalFree(mine);
    EXPECT_EQ(readData(CF_TEXT), "before\0"s);
    // CF_TEXT is present and yet CF_OEMTEXT is absent: no text format is offered by converting
    // another.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_OEMTEXT));
}

TEST_F(ClipboardApi, WritingWithoutEmptyingAddsToTheContent) {
    ASSERT_TRUE(putData(CF_TEXT, "text\0"s));
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardData(CF_OEMTEXT, makeBlock("oem\0"s));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(readData(CF_TEXT), "text\0"s);
    EXPECT_EQ(readData(CF_OEMTEXT), "oem\0"s);

    ASSERT_TRUE(putData(CF_DIB, "dib"));
    EXPECT_EQ(CountClipboardFormats(), 1) << "emptying drops every earlier format";
}

TEST_F(ClipboardApi, OneThreadHoldsItAndMayReopenIt) {
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(0));
    ASSERT_TRUE(putData(CF_TEXT, "held\0"s));
    ASSERT_TRUE(OpenClipboard(window));
    // Opening twice does not nest: the single CloseClipboard further down ends both, and the one
    // after it fails.
    EXPECT_TRUE(OpenClipboard(window)) << "the holder may open it again";

    // The holder is a thread, not the process, so a second thread of this process is refused like
    // a stranger. Its failed EmptyClipboard and CloseClipboard must leave the holder's opening and
    // content as they are, which is checked after the join.
    std::thread other([] {
        SetLastError(0);
        EXPECT_FALSE(OpenClipboard(nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reads of a refused opener find nothing";
        EXPECT_FALSE(EmptyClipboard());
        EXPECT_FALSE(CloseClipboard()) << "another thread cannot close it";
    });
    other.join();
    EXPECT_EQ(blockBytes(GetClipboardData(CF_TEXT)), "held\0"s)
        << "the holder's content is untouched";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "one close ends the opening";

    std::thread after([] {
        EXPECT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(CloseClipboard());
    });
    after.join();
}

// A plain top-level window of this thread.
class TestWindow {
public:
    TestWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ClipboardTestWindow";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "ClipboardTestWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
    }
    ~TestWindow() {
        // A test may have destroyed the window itself to get a stale handle, so it is destroyed
        // here only while it is still a window.
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
    }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// The open window and the owner are separate. The first lasts from OpenClipboard to the close; the
// second is set by emptying the clipboard and lasts beyond the close.
TEST_F(ClipboardApi, OwnerAndOpenWindowAreTheOpenersLiveWindow) {
    TestWindow window;
    ASSERT_TRUE(IsWindow(window.hwnd()));
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    ASSERT_TRUE(OpenClipboard(window.hwnd()));
    EXPECT_EQ(GetOpenClipboardWindow(), window.hwnd());
    EmptyClipboard();
    SetClipboardData(CF_TEXT, makeBlock("owned"));
    CloseClipboard();
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_EQ(GetClipboardOwner(), window.hwnd());
    DestroyWindow(window.hwnd());
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "a destroyed owner is no owner";

    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(window.hwnd())) << "a stale window cannot open it";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Another thread has to try, because a hold left over on this thread would let this thread
    // open the clipboard again and so hide it.
    EXPECT_TRUE(otherThreadCanOpen()) << "and the refusal left nothing held";

    ASSERT_TRUE(putData(CF_TEXT, "no owner"));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_F(ClipboardApi, ABadContentFileReadsAsEmpty) {
    ASSERT_TRUE(putData(CF_TEXT, "good"));
    std::string content = clipboardFile("content");
    std::string good;
    {
        FILE* f = std::fopen(content.c_str(), "rb");
        char buf[256];
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        good.assign(buf, n);
    }
    // The length must be exact: one byte less and one byte more are both damage. The case with
    // twenty 0xFF bytes is 28 bytes long, a complete header that claims 4294967295 formats with no
    // entries behind it, so the count has to be held against the file's size.
    const std::string cases[] = {
        "",
        "AFXCLIP1",
        good.substr(0, good.size() - 1),
        good + "x",
        std::string("AFXCLIP1") + std::string(20, '\xFF'),
        // A format twice (which would walk EnumClipboardFormats in a circle) and format 0.
        contentFile({{CF_TEXT, "a"}, {CF_DIB, "b"}, {CF_TEXT, "c"}}),
        contentFile({{0, "zero"}}),
    };
    for (const auto& bytes : cases) {
        FILE* f = std::fopen(content.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(CountClipboardFormats(), 0) << bytes.size() << " bytes";
        EXPECT_EQ(readData(CF_TEXT), "<absent>");
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(EnumClipboardFormats(0), 0u);
        CloseClipboard();
    }

    // Well formed but larger than the clipboard holds (sparse, so it costs no disk).
    constexpr std::uint64_t kHuge = (std::uint64_t{256} << 20) + 1;
    std::string huge = contentFile({{CF_DIB, ""}});
    const std::uint64_t dibSize = kHuge - huge.size();
    // Offset 32 is the size field of the first entry: 28 bytes of header and 4 of format number
    // come before it.
    std::memcpy(huge.data() + 28 + 4, &dibSize, sizeof dibSize);
    {
        FILE* f = std::fopen(content.c_str(), "wb");
        std::fwrite(huge.data(), 1, huge.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(::truncate(content.c_str(), off_t(kHuge)), 0);
    EXPECT_EQ(CountClipboardFormats(), 0) << "a file over the size cap is damaged";
    EXPECT_EQ(readData(CF_DIB), "<absent>");

    // A link in place of the file is not followed, and a new content replaces it.
    std::string target = temp().file("elsewhere");
    ASSERT_EQ(::unlink(content.c_str()), 0);
    // The target does not exist, so a writer that followed the link would create it, and the
    // access check below would find it.
    ASSERT_EQ(::symlink(target.c_str(), content.c_str()), 0);
    EXPECT_EQ(CountClipboardFormats(), 0);
    ASSERT_TRUE(putData(CF_TEXT, "new\0"s));
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing was written through the link";
    EXPECT_EQ(readData(CF_TEXT), "new\0"s);
}

TEST_F(ClipboardApi, RegisteredFormatsAreNumberedOnceWithoutRegardToCase) {
    UINT a = RegisterClipboardFormatA("Afx Sample Format");
    // Names are kept one to a line in a file. This one holds a newline and a percent sign and must
    // still take up a single line, or the numbers after it would shift.
    UINT b = RegisterClipboardFormatA("Second/Format\n%");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterClipboardFormatA("AFX SAMPLE format"), a);
    EXPECT_EQ(RegisterClipboardFormatA("Second/Format\n%"), b);

    char name[64];
    EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 17);
    EXPECT_STREQ(name, "Afx Sample Format") << "the name as first registered";
    EXPECT_EQ(GetClipboardFormatNameA(b, name, sizeof name), 15);
    EXPECT_STREQ(name, "Second/Format\n%");
    // A buffer of 4 takes 3 characters and the terminating zero, and the answer is the 3 copied,
    // not the 17 of the full name.
    EXPECT_EQ(GetClipboardFormatNameA(a, name, 4), 3);
    EXPECT_STREQ(name, "Afx");

    // A damaged line keeps its number and matches nothing; the names around it keep theirs.
    {
        FILE* f = std::fopen(clipboardFile("formats").c_str(), "ab");
        std::fputs("%ZZ\n", f);
        std::fclose(f);
    }
    // Numbers follow the lines of the file: were b 0xC001, the damaged line would hold 0xC002 and
    // this name would get 0xC003.
    EXPECT_EQ(RegisterClipboardFormatA("Third"), b + 2);
    EXPECT_EQ(RegisterClipboardFormatA("second/format\n%"), b);
    EXPECT_EQ(GetClipboardFormatNameA(b + 1, name, sizeof name), 0);

    std::string tooLong(256, 'x');
    struct Bad {
        const char* what;
        UINT result;
    } bad[] = {
        {"null name", RegisterClipboardFormatA(nullptr)},
        {"empty name", RegisterClipboardFormatA("")},
        {"name over 255", RegisterClipboardFormatA(tooLong.c_str())},
        {"predefined format", UINT(GetClipboardFormatNameA(CF_TEXT, name, sizeof name))},
        {"unregistered number", UINT(GetClipboardFormatNameA(b + 3, name, sizeof name))},
        {"no room", UINT(GetClipboardFormatNameA(a, name, 0))},
    };
    for (const auto& c : bad)
        EXPECT_EQ(c.result, 0u) << c.what;
}

// --- Across processes ------------------------------------------------------------------------

AFX_CHILD_MAIN(clipboardSetAndExit) {
    return putData(CF_TEXT, args.at(0)) ? 0 : 1;
}

AFX_CHILD_MAIN(clipboardHold) {
    // Publishes a content, then holds the clipboard open until told to let go.
    if (!putData(CF_TEXT, "holder's text\0"s) || !OpenClipboard(nullptr))
        return 1;
    // The signal goes out after OpenClipboard has succeeded, so a parent that sees the file knows
    // the clipboard is held. Sent earlier, it would let the parent's own open win.
    touch(clipboardFile("held"));
    if (!waitForFile(clipboardFile("release")))
        return 2;
    HANDLE text = GetClipboardData(CF_TEXT);
    bool intact = text && blockBytes(text) == "holder's text\0"s;
    return CloseClipboard() && intact ? 0 : 3;
}

AFX_CHILD_MAIN(clipboardRegister) {
    std::printf("%u\n", RegisterClipboardFormatA(args.at(0).c_str()));
    return 0;
}

AFX_CHILD_MAIN(clipboardPublishMany) {
    // Publishes large two-format contents over and over, for a reader that must never see
    // one half-written.
    for (int round = 0; round < 200; ++round) {
        if (!OpenClipboard(nullptr))
            continue;
        EmptyClipboard();
        SetClipboardData(CF_TEXT, makeBlock(std::string(64 * 1024, char('a' + round % 26))));
        SetClipboardData(CF_DIB, makeBlock(std::string(64 * 1024, 'd')));
        if (!CloseClipboard())
            return 1;
    }
    return 0;
}

TEST_F(ClipboardApi, ReadersNeverSeeHalfAContent) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, makeBlock("first"));
    SetClipboardData(CF_DIB, makeBlock("first"));
    ASSERT_TRUE(CloseClipboard());

    ChildProcess writer("clipboardPublishMany");
    int reads = 0, torn = 0;
    // A wait of zero milliseconds just looks: -1 means the child has not exited, and signalled()
    // rules out one that was killed. The cap on reads ends the loop even if the writer goes on.
    while (writer.wait(std::chrono::milliseconds(0)) == -1 && !writer.signalled() &&
           reads < 100000) {
        ++reads;
        // CF_DIB is the format set last in each content, so it is the one a half-written file
        // would lack.
        if (CountClipboardFormats() != 2 || !IsClipboardFormatAvailable(CF_DIB))
            ++torn;
    }
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";

    // Nothing but the content and its lock stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(clipboardFile("")))
        EXPECT_TRUE(entry.path().filename() == "content" || entry.path().filename() == "lock")
            << entry.path();
}

TEST_F(ClipboardApi, ContentOutlivesTheProcessThatSetIt) {
    ChildProcess child("clipboardSetAndExit", {"from the child"});
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(readData(CF_TEXT), "from the child\0"s) << "the zero the writer left out is added";
    EXPECT_EQ(CountClipboardFormats(), 1);
}

TEST_F(ClipboardApi, AnotherProcessHoldingItRefusesOpensAndWrites) {
    ChildProcess holder("clipboardHold");
    ASSERT_TRUE(waitForFile(clipboardFile("held")));

    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    HGLOBAL mine = makeBlock("intruder");
    EXPECT_EQ(SetClipboardData(CF_TEXT, mine), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(blockBytes(mine), "intruder");
    GlobalFree(mine);
    EXPECT_EQ(CountClipboardFormats(), 1) << "the published content is still readable";

    touch(clipboardFile("release"));
    EXPECT_EQ(holder.wait(), 0) << "the holder's content was damaged";
    EXPECT_EQ(readData(CF_TEXT), "holder's text\0"s);
}

TEST_F(ClipboardApi, ADeadHoldersLockIsDropped) {
    ChildProcess holder("clipboardHold");
    ASSERT_TRUE(waitForFile(clipboardFile("held")));
    EXPECT_FALSE(OpenClipboard(nullptr));
    holder.kill(SIGKILL);
    // The wait collects the killed child, so the process is gone before the next open is tried;
    // otherwise the open could still meet its lock.
    holder.wait();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(blockBytes(GetClipboardData(CF_TEXT)), "holder's text\0"s);
    CloseClipboard();
}

TEST_F(ClipboardApi, ARegisteredFormatHasOneNumberInEveryProcess) {
    // Registering one name first puts the two processes out of step. If each kept its own numbers,
    // the child's name would get the number Padding Format has here, and this process would give
    // that name the number after it.
    RegisterClipboardFormatA("Padding Format");
    ChildProcess child("clipboardRegister", {"Shared Format"}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    EXPECT_EQ(child.wait(), 0);
    UINT theirs = UINT(std::stoul(line));
    EXPECT_NE(theirs, 0u);
    EXPECT_EQ(RegisterClipboardFormatA("shared FORMAT"), theirs);

    // Several processes registering at once still agree, one number per name.
    ChildProcess a("clipboardRegister", {"Raced"}, true), b("clipboardRegister", {"RACED"}, true);
    std::string la, lb;
    ASSERT_TRUE(a.readLine(la));
    ASSERT_TRUE(b.readLine(lb));
    EXPECT_EQ(la, lb);
    EXPECT_EQ(UINT(std::stoul(la)), RegisterClipboardFormatA("raced"));
}

// Opens the clipboard, reads and replaces its content, and registers a format, as a program
// would; in a child so that a call that never returns fails the test instead of hanging it.
AFX_CHILD_MAIN(clipboardUseEverything) {
    if (CountClipboardFormats() != 0 || !OpenClipboard(nullptr))
        return 1;
    if (GetClipboardData(CF_TEXT) != nullptr || EnumClipboardFormats(0) != 0)
        return 2;
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, makeBlock("replaced\0"s)) || !CloseClipboard())
        return 3;
    return RegisterClipboardFormatA("After The FIFO") != 0 ? 0 : 4;
}

TEST_F(ClipboardApi, AFifoPlantedAtItsFilesHoldsNobody) {
    ASSERT_TRUE(putData(CF_TEXT, "before\0"s));
    // Opening a FIFO in the ordinary way waits for the other end, and no process here provides
    // one, so a plain open inside the clipboard would not return.
    for (const char* name : {"content", "formats"}) {
        ::unlink(clipboardFile(name).c_str());
        ASSERT_EQ(::mkfifo(clipboardFile(name).c_str(), 0600), 0) << name;
    }
    ChildProcess child("clipboardUseEverything");
    ASSERT_EQ(child.wait(20s), 0) << "a call waited on the FIFO";
    EXPECT_EQ(readData(CF_TEXT), "replaced\0"s) << "the new content took the FIFO's place";
    EXPECT_NE(RegisterClipboardFormatA("after the fifo"), 0u);
}

// Puts text without its terminating zero, as a careless program would.
AFX_CHILD_MAIN(clipboardPutUnterminated) {
    if (!OpenClipboard(nullptr))
        return 1;
    EmptyClipboard();
    SetClipboardData(CF_TEXT, makeBlock("abc"));
    SetClipboardData(CF_OEMTEXT, makeBlock("oem\0"s));
    // Three bytes are one and a half UTF-16 units, so this text lacks both the end of its last
    // unit and the zero unit. A reader gets 3 + 1 + 2 = 6 bytes.
    SetClipboardData(CF_UNICODETEXT, makeBlock("a\0b"s));
    SetClipboardData(CF_DIB, makeBlock("dib"));
    return CloseClipboard() ? 0 : 2;
}

TEST_F(ClipboardApi, TextIsHandedOutWithItsTerminatingZero) {
    ChildProcess child("clipboardPutUnterminated");
    ASSERT_EQ(child.wait(20s), 0);
    const struct {
        UINT format;
        std::string bytes;
    } cases[] = {
        {CF_TEXT, "abc\0"s},             // the zero added after the data
        {CF_OEMTEXT, "oem\0"s},          // already there: nothing added
        {CF_UNICODETEXT, "a\0b\0\0\0"s}, // the unit completed, then a zero unit
        {CF_DIB, "dib"},                 // not text: exactly the bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(readData(c.format), c.bytes) << c.format;
}

TEST_F(ClipboardApi, WritersKilledBeforeTheirRenameLeaveNothingBehind) {
    // What a writer killed between writing its temporary and renaming it leaves, for each of
    // the clipboard's two shared files; and a file that is no temporary of theirs.
    const std::string leftovers[] = {clipboardFile(".content.99999.0.tmp"),
                                     clipboardFile(".formats.99999.7.tmp")};
    ASSERT_TRUE(putData(CF_TEXT, "first\0"s));
    for (const auto& path : leftovers)
        touch(path);
    touch(clipboardFile("unrelated.tmp"));
    ASSERT_TRUE(putData(CF_TEXT, "second\0"s));
    ASSERT_NE(RegisterClipboardFormatA("Sweeping"), 0u);
    for (const auto& path : leftovers)
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
    // The sweep goes by the writers' own naming; a file that merely ends in .tmp must survive it.
    EXPECT_EQ(::access(clipboardFile("unrelated.tmp").c_str(), F_OK), 0);
    EXPECT_EQ(readData(CF_TEXT), "second\0"s);
}

TEST_F(ClipboardApi, AContentTooLargeToShareIsRefusedWhileTheBlockIsTheCallers) {
    ASSERT_TRUE(putData(CF_TEXT, "kept\0"s));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // One byte over 256 MiB. The refusal comes from SetClipboardData, while the caller can still
    // keep the block, and not at the close, when the clipboard would own it.
    HGLOBAL huge = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T{256} << 20) + 1);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(SetClipboardData(CF_DIB, huge), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(isLiveBlock(huge)) << "a refused block stays with the caller";
    GlobalFree(huge);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(readData(CF_TEXT), "kept\0"s);
}

TEST_F(ClipboardApi, APublishedContentReachesTheDisk) {
    struct statfs fs;
    ASSERT_EQ(::statfs(temp().path().c_str(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)
        GTEST_SKIP() << "the runtime directory is in memory here: nothing to sync";
    auto calls = afx::test::traceChild(temp().file("strace.log"), "clipboardSetAndExit",
                                       {"durable"}, "openat,rename,renameat,renameat2,fsync");
    if (!calls)
        GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(readData(CF_TEXT), "durable\0"s);

    // The temporary's data is synced before the rename, the directory after it.
    const std::string temporary = "\"" + clipboardFile(".content.");
    // The opening quote pins a match to the start of a path argument. The slash at the end is
    // dropped, and the closing quote added in the search keeps files inside the directory from
    // matching.
    std::string directory = "\"" + clipboardFile("");
    directory.pop_back();
    int temporaryFd = -1, dirFd = -1;
    bool fileSynced = false, renamed = false, dirSynced = false;
    // Walks the calls in order. Say openat of the temporary gives 5, then come fsync(5), a rename
    // that gives 0, openat of the directory that gives 5 again, and fsync(5). The first fsync
    // counts for the file and the second for the directory, because descriptor numbers are reused
    // and renamed separates the two. The closing bracket in the search keeps 5 from matching 51.
    for (const auto& line : *calls) {
        if (!renamed && line.find("openat(") != std::string::npos &&
            line.find(temporary) != std::string::npos && line.find("O_CREAT") != std::string::npos)
            temporaryFd = afx::test::tracedResult(line);
        else if (!renamed && temporaryFd >= 0 &&
                 line.find("fsync(" + std::to_string(temporaryFd) + ")") != std::string::npos)
            fileSynced = true;
        else if (line.find("rename") != std::string::npos &&
                 line.find(temporary) != std::string::npos)
            renamed = afx::test::tracedResult(line) == 0;
        else if (renamed && line.find("openat(") != std::string::npos &&
                 line.find(directory + "\"") != std::string::npos)
            dirFd = afx::test::tracedResult(line);
        else if (renamed && dirFd >= 0 &&
                 line.find("fsync(" + std::to_string(dirFd) + ")") != std::string::npos)
            dirSynced = true;
    }
    EXPECT_GE(temporaryFd, 0);
    EXPECT_TRUE(fileSynced) << "the content's data was not synced before the rename";
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(dirSynced) << "the directory was not synced after the rename";
}

} // namespace
