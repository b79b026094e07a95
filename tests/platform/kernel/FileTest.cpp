/*
 * Checks the Win32-style file calls by running them on real files in the fixture's temporary
 * directory. A test usually seeds a file with put, acts on it through CreateFileA and the handle
 * calls, and reads the bytes back with get, which goes through the C++ streams so that the result
 * does not depend on the calls being tested. Failures are judged by the return value together with
 * GetLastError, which has to be read before another call can change it. Where a rule must hold
 * between processes or users, or the process itself might die, an AFX_CHILD_MAIN body runs in a
 * child and answers through its exit code.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using afx::test::ChildProcess;

// Supplies the file helpers for the tests below. Paths come from the fixture's temporary
// directory, so calls to path() with the same name within one test reach the same file.
class Files : public afx::test::PlatformTest {
protected:
    std::string path(const char* name = "data.bin") const { return temp().file(name); }

    // Replaces the whole content of the file. The stream is a temporary that dies at the end of
    // the statement, so the bytes are flushed and the file is closed before the caller opens it
    // through the Win32 calls.
    static void put(const std::string& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }
    // Binary mode returns the bytes unchanged. A missing file gives an empty string just as an
    // empty file does, so a test that has to tell them apart must probe for the file separately.
    static std::string get(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// Runs the dispositions against a file that is absent or holds "old". CREATE_ALWAYS and
// OPEN_ALWAYS succeed on an existing file and still report ERROR_ALREADY_EXISTS, so the error code
// alone does not mean that the open failed.
TEST_F(Files, DispositionsCreateOpenAndTruncateAsWin32Does) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter; // null: no file afterwards
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        std::string file = path();
        // The cases share one path, so what the previous case left behind is removed before this
        // case sets up its own starting state.
        std::remove(file.c_str());
        if (c.exists)
            put(file, "old");
        HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Saved at once, because the checks and the CloseHandle that follow could replace the last
        // error.
        DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(error, c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Opening the file is what separates a missing file from an empty one; get would return ""
        // for both.
        std::ifstream probe(file);
        EXPECT_EQ(bool(probe), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(get(file), c.contentAfter);
        }
    }
}

// Follows one handle through writing, sizing, seeking and reading, so each step depends on the
// file position the previous one left.
TEST_F(Files, ReadWriteSeekAndSize) {
    HANDLE h = CreateFileA(path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts at a nonzero value so that the zero checked below proves that the high half of the
    // size was written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);

    // The file holds 10 bytes: 2 from the start is 2, 3 further is 5, and 1 back from the end is
    // 9.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    // From position 9 a move of -20 would land at -11, so it is refused.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // FILE_BEGIN, FILE_CURRENT and FILE_END are 0, 1 and 2, so 9 names no starting point.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 9), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    LONG highMove = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &highMove, FILE_CURRENT), 9u) << "failed moves leave it be";

    char buf[16] = {};
    // From position 9 one byte is left, so asking for 16 succeeds with n equal to 1.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "9");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u) << "the end of a file reads as success with nothing";

    // Overwriting at the start changes two bytes and leaves the length at 10, which gives
    // "ab23456789".
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(get(path()), "ab23456789");
}

// The file's own permissions allow both directions here; it is the access asked for at the open
// that decides what a handle may do.
TEST_F(Files, AccessIsEnforcedPerHandle) {
    put(path(), "data");
    HANDLE reader = CreateFileA(path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A nonzero start shows that a refused write resets the count to 0.
    DWORD n = 5;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    CloseHandle(reader);

    HANDLE writer = CreateFileA(path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(writer);
    EXPECT_EQ(get(path()), "data");
}

// Two append handles take turns. After "one " handle a stands at offset 9, exactly where b then
// puts "two "; if a went on from its own offset, "three" would overwrite that text instead of
// starting at 13.
TEST_F(Files, AppendOnlyAccessAlwaysWritesAtTheEnd) {
    put(path(), "head ");
    HANDLE a = CreateFileA(path().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    HANDLE b = CreateFileA(path().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(a, "one ", 4, &n, nullptr);
    WriteFile(b, "two ", 4, &n, nullptr);
    WriteFile(a, "three", 5, &n, nullptr);
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(get(path()), "head one two three");
}

// Covers names that cannot be opened, then handles that are closed, null or invalid. A missing
// file and a missing directory on the way to it have different error codes, and a directory opened
// as a file is denied access.
TEST_F(Files, BadNamesAndHandlesFailCleanly) {
    struct Case {
        std::string name;
        DWORD error;
    } cases[] = {
        {path("missing"), ERROR_FILE_NOT_FOUND},
        {path("nodir/file"), ERROR_PATH_NOT_FOUND},
        {temp().path(), ERROR_ACCESS_DENIED},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateFileA(c.name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);

    // This handle was valid once; after the close it stands for a stale handle in the loop below.
    HANDLE h = CreateFileA(path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(h));
    DWORD n;
    char c;
    // Every handle call must report failure through its own failure value, which is FALSE,
    // INVALID_FILE_SIZE or INVALID_SET_FILE_POINTER depending on the call.
    for (HANDLE bad : {h, HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(WriteFile(bad, "x", 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(ReadFile(bad, &c, 1, &n, nullptr));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(FlushFileBuffers(bad));
        EXPECT_FALSE(CloseHandle(bad));
    }
}

// COMn becomes /dev/ttyS(n-1) for n from 1 to 256, in either case and with or without the device
// prefix, so COM10 gives ttyS9. A name outside that form, such as COM0, COM257, COM01 with its
// leading zero or COM1x, is passed through unchanged.
TEST_F(Files, ComNamesNameTheSerialLines) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com2", "/dev/ttyS1"},
        {"\\\\.\\COM10", "/dev/ttyS9"},
        {"COM256", "/dev/ttyS255"},
        {"COM257", "COM257"},
        {"COM0", "COM0"},
        {"COM", "COM"},
        {"COM1x", "COM1x"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM01", "COM01"},
        {"\\\\.\\COM3", "/dev/ttyS2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afx::platform::fileSystemPath(c.name), c.path) << c.name;
}

// Sharing: which second open a first one admits.
TEST_F(Files, SharingModesAdmitOnlyCompatibleOpens) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
    constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
    // An open is admitted when each side's access is covered by the other side's share mode. For
    // {R, SR, W, SRW} the first shares reading but the second wants to write, so it is refused.
    // For {W, SRW, R, SR} the first would admit the reader, but the reader does not share the
    // writing already going on, so it is refused too.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool admitted;
    } cases[] = {
        {RW, 0, R, SRW, false}, {R, SRW, RW, 0, false}, {R, SR, R, SR, true},
        {R, SR, W, SRW, false}, {W, SRW, R, SR, false}, {W, SRW, W, SRW, true},
        {R, SRW, W, SRW, true}, {W, SR, R, SRW, true},  {W, SR, W, SRW, false},
        {R, SR, R, SRW, true},
    };
    put(path(), "keep");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
        HANDLE first =
            CreateFileA(path().c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second =
            CreateFileA(path().c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.admitted);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(second);
        }
        // Both handles must be gone before the next case, or its first open would be judged
        // against a leftover share mode.
        CloseHandle(first);
    }
}

// Both dispositions would empty the file, so the sharing conflict has to be found before anything
// is cut. The final read shows that the holder's content survived both attempts.
TEST_F(Files, ARefusedTruncationLosesNothing) {
    put(path(), "precious");
    HANDLE holder =
        CreateFileA(path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    for (DWORD disposition : {DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
        EXPECT_EQ(CreateFileA(path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    CloseHandle(holder);
    EXPECT_EQ(get(path()), "precious");
}

// Exits with 0 when the open is admitted and with the Win32 error code otherwise, so the parent
// can compare the exit status with the error it expects.
AFX_CHILD_MAIN(openShared) {
    HANDLE h = CreateFileA(args.at(0).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return int(GetLastError());
    CloseHandle(h);
    return 0;
}

// The child itself shares reading and writing, so the refusal can come only from the parent's
// open. The second child shows that closing the handle lifts the exclusion.
TEST_F(Files, AnExclusiveOpenHoldsAgainstOtherProcesses) {
    put(path(), "x");
    HANDLE h = CreateFileA(path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ChildProcess refused("openShared", {path()});
    EXPECT_EQ(refused.wait(), int(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    ChildProcess admitted("openShared", {path()});
    EXPECT_EQ(admitted.wait(), 0);
}

AFX_CHILD_MAIN(openWriteOnlyTwice) {
    // args: file [uid]: as that user (when given), opens the file for writing without sharing
    // twice; answers 0 when the second open is refused as a sharing violation.
    if (args.size() > 1 && ::setuid(uid_t(std::atoi(args[1].c_str()))) != 0)
        return 2;
    HANDLE first =
        CreateFileA(args[0].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (first == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE second =
        CreateFileA(args[0].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Read before CloseHandle, which may set an error of its own. The distinct exit codes tell the
    // parent which step went wrong.
    const DWORD error = GetLastError();
    CloseHandle(first);
    if (second != INVALID_HANDLE_VALUE) {
        CloseHandle(second);
        return 4;
    }
    return error == ERROR_SHARING_VIOLATION ? 0 : 5;
}

// A file its writers may not read still holds its exclusive opens: write-only opens keep their
// sharing records as any other open does.
TEST_F(Files, AnExclusiveWriteOnlyOpenHoldsOnAFileWithoutReadPermission) {
    put(path(), "data");
    ASSERT_EQ(::chmod(path().c_str(), 0222), 0);
    std::vector<std::string> args = {path()};
    if (::geteuid() == 0) {
        // The superuser reads every file; an ordinary user meets the missing read bit.
        constexpr uid_t kUser = 4245;
        // Passing -1 as the group leaves the group as it is; only the owner changes.
        ASSERT_EQ(::chown(path().c_str(), kUser, gid_t(-1)), 0);
        // The other user needs search permission on the directory to reach the file by name.
        ASSERT_EQ(::chmod(temp().path().c_str(), 0711), 0);
        args.push_back(std::to_string(kUser));
    }
    ChildProcess child("openWriteOnlyTwice", args);
    EXPECT_EQ(child.wait(), 0);

    // Write-only and read-write opens see each other's records too.
    ::chmod(path().c_str(), 0600);
    // The two writers share writing but not reading, so the second writer gets in while the reader
    // that follows is refused, although the reader shares everything itself.
    HANDLE writer = CreateFileA(path().c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileA(path().c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "two writers that share writing";
    EXPECT_EQ(CreateFileA(path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << "a reader where the writers deny reading";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(second);
    CloseHandle(writer);
}

AFX_CHILD_MAIN(writeToGoneReaders) {
    // args: fifo. Writes to a FIFO and to standard output after their readers have gone; the
    // process must live and see ERROR_NO_DATA each time. Answers 0 when it did.
    int reader = ::open(args.at(0).c_str(), O_RDONLY | O_NONBLOCK);
    // The read end is opened first and without blocking: a FIFO opened for writing waits, or
    // fails, while it has no reader.
    HANDLE fifo = CreateFileA(args[0].c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (reader < 0 || fifo == INVALID_HANDLE_VALUE)
        return 2;
    ::close(reader);
    int pipeFds[2];
    // Standard output becomes the pipe's write end. Closing both original descriptors then leaves
    // a pipe with one writer and no reader.
    if (::pipe(pipeFds) != 0 || ::dup2(pipeFds[1], STDOUT_FILENO) < 0)
        return 3;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    int failures = 0;
    for (HANDLE h : {fifo, GetStdHandle(STD_OUTPUT_HANDLE)}) {
        // The nonzero count and the cleared error make sure that n == 0 and ERROR_NO_DATA come
        // from this write.
        DWORD n = 99;
        SetLastError(0);
        if (WriteFile(h, "line\n", 5, &n, nullptr) || GetLastError() != ERROR_NO_DATA || n != 0)
            ++failures;
    }
    CloseHandle(fifo);
    // A SIGPIPE that was merely blocked would still be pending here, so this catches a signal that
    // was held back and not consumed.
    sigset_t pending;
    sigpending(&pending);
    return failures == 0 && !sigismember(&pending, SIGPIPE) ? 0 : 4;
}

// A program whose output goes to a pipe that was closed (run as "prog | head") lives on: the
// write fails with the system's error instead of SIGPIPE killing the process.
TEST_F(Files, AWriteToAReaderThatHasGoneFailsAndThePipeSignalsNothing) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // Runs in a child because a SIGPIPE would end the whole test process; here it would show up in
    // signalled().
    ChildProcess child("writeToGoneReaders", {path("fifo")});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(child.signalled(), 0);
}

} // namespace
