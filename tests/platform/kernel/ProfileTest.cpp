/*
 * Checks reading and writing of INI files through the profile calls. Tests build a file byte by
 * byte, call the API, and compare values or the complete file text, since a write has to leave the
 * other lines alone. A write works on the whole file under a lock beside it and usually replaces
 * it by renaming a temporary file, so later tests look at lost updates, killed writers, links,
 * ownership and disk syncing. Reads must notice changes made by other processes or by direct
 * rewrites. Child entry points do the writes that need another process, user or environment.
 */
#include "platform/kernel/Profile.h"
#include "platform/base/Errors.h"
#include "tests/support/PlatformTest.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Returns the raw bytes, so line ends can be compared too. A file that cannot be opened gives an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and rewrites the file in place, without the lock or the rename of the profile calls,
// so it acts as a foreign editor. The stream closes on return, before the next call reads the
// file.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Follows links, so a link whose target is missing counts as absent.
bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string readString(const std::string& file, const char* section, const char* key,
                       const char* def = "<default>", DWORD size = 1024) {
    // One byte more than the size passed to the call, filled with 'X', so a missing terminator
    // shows and buf[n] stays inside the buffer even if n equals size.
    std::vector<char> buf(size + 1, 'X');
    DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
    EXPECT_EQ(buf[n], '\0');
    // Built from the length, not up to the first zero, because section and key lists contain zeros
    // between the names.
    return std::string(buf.data(), n);
}

class Profile : public afx::test::PlatformTest {
protected:
    // Gives a path inside the temporary directory. A bare file name passed to the API goes to the
    // config directory instead.
    std::string ini(const char* name = "test.ini") const { return temp().file(name); }
};

// One line per parsing rule: blanks around keys and values, matching and mismatched quotes, a line
// without "=", an empty key, duplicates, a section name repeated with padding and in other case,
// text after a header, and a header that is never closed.
const char* const kRules = "; comment=no\n"
                           "top=outside\n"
                           "[Debug]\n"
                           "ComPort = COM3  \n"
                           "  Spaced Key\t=  spaced value  \n"
                           "quoted=\"  padded  \"\n"
                           "single='x'\n"
                           "mismatched=\"x'\n"
                           "empty=\n"
                           "noequals\n"
                           "=emptykey\n"
                           "dup=first\n"
                           "dup=second\n"
                           "number=-12abc\n"
                           "[ debug ]\n"
                           "other=shadowed\n"
                           "[Second] trailing text\n"
                           "dup=third\n"
                           ";hidden=1\n"
                           "[broken\n"
                           "after=broken\n";

// Reads the sample through case-insensitive names. The first occurrence of a duplicate key wins,
// one matching pair of quotes is taken off, and a key outside any section is unreachable, even
// with an empty section name.
TEST_F(Profile, LookupsFollowTheIniRules) {
    writeFile(ini(), kRules);
    writeFile(ini("bom.ini"), "\xEF\xBB\xBF[Debug]\r\nComPort=COM3\r\n");
    EXPECT_EQ(readString(ini("bom.ini"), "debug", "comport"), "COM3");
    // The byte order mark must not hide the first header from a read, and a write has to keep both
    // the mark and the CRLF line ends.
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "ComPort", "COM4", ini("bom.ini").c_str()));
    EXPECT_EQ(readFile(ini("bom.ini")), "\xEF\xBB\xBF[Debug]\r\nComPort=COM4\r\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"debug", "COMPORT", "COM3"},
        {"DEBUG", "spaced key", "spaced value"},
        {"Debug", "quoted", "  padded  "},
        {"Debug", "single", "x"},
        {"Debug", "mismatched", "\"x'"},
        {"Debug", "empty", ""},
        {"Debug", "noequals", std::nullopt},
        {"Debug", "", "emptykey"},
        {"Debug", "dup", "first"},
        {"Debug", "other", "shadowed"}, // both [Debug] sections are one
        {"Second", "dup", "third"},
        {"Second", "hidden", std::nullopt},
        {"Second", ";hidden", std::nullopt},
        {"Second", "after", "broken"}, // the malformed header is skipped
        {"", "top", std::nullopt},
        {"Missing", "dup", std::nullopt},
    };
    for (const auto& c : cases) {
        // An arbitrary code is planted so that both outcomes must set the last error: success for
        // a found key, even one with an empty value, and ERROR_FILE_NOT_FOUND when the default is
        // used.
        SetLastError(12345);
        std::string got = readString(ini(), c.section, c.key);
        EXPECT_EQ(got, c.value.value_or("<default>")) << c.section << "/" << c.key;
        EXPECT_EQ(GetLastError(), c.value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    }
}

// Blanks and matching quotes are taken off as for strings, then an optional sign and digits are
// read up to the first other character, so "12abc" gives 12 and "0x1F" gives 0. Negative numbers
// come back in two's complement form.
TEST_F(Profile, IntegersAreTheLeadingSignedDecimalNumber) {
    struct Case {
        const char* text;
        UINT value;
    } cases[] = {
        {"42", 42},
        {"-5", UINT(-5)},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"  8  ", 8},
        {"\"9\"", 9},
        {"", 0},
        {"0x1F", 0},
        {"-", 0},
        {"2147483647", 2147483647u},
        {"-2147483648", 0x80000000u},
    };
    for (const auto& c : cases) {
        writeFile(ini(), std::string("[S]\nk=") + c.text + "\n");
        // The default of 99 is for a missing key only. A value with no number in it, such as "abc"
        // or "", gives 0.
        EXPECT_EQ(GetPrivateProfileIntA("S", "k", 99, ini().c_str()), c.value) << c.text;
    }
    EXPECT_EQ(GetPrivateProfileIntA("S", "missing", -3, ini().c_str()), UINT(-3));
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 5, ini("absent.ini").c_str()), 5u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, StringsAreCutToTheBufferWithATerminatingZero) {
    // Longer than the 1024-byte buffer readString passes, which leaves room for 1023 characters
    // and the terminator.
    std::string big(2000, 'v');
    writeFile(ini(), "[S]\nbig=" + big + "\nshort=COM3\n");
    EXPECT_EQ(readString(ini(), "S", "big"), big.substr(0, 1023));
    // A size of 4 holds "COM" and the zero; a size of 1 has room for the zero alone.
    EXPECT_EQ(readString(ini(), "S", "short", "", 4), "COM");
    EXPECT_EQ(readString(ini(), "S", "short", "", 1), "");
    // Defaults: trailing blanks go, a null default is empty, and defaults are cut too.
    EXPECT_EQ(readString(ini(), "S", "none", "abc \t "), "abc");
    EXPECT_EQ(readString(ini(), "S", "none", nullptr), "");
    EXPECT_EQ(readString(ini(), "S", "none", "default", 4), "def");
    EXPECT_EQ(readString(ini("absent.ini"), "S", "short", "COM1"), "COM1");
    char buf[8];
    // With a size of 0 there is no room even for a terminator, and the call reports 0 characters.
    EXPECT_EQ(GetPrivateProfileStringA("S", "short", "", buf, 0, ini().c_str()), 0u);
}

TEST_F(Profile, NullNamesListSectionsAndKeys) {
    writeFile(ini(), "[One]\na=1\nB=2\na=3\n[two]\n[ONE]\nc=4\n");
    // A null section lists the section names and a null key lists the keys of one section. Names
    // that differ only in case appear once, in the spelling met first. The returned length counts
    // the zero after each name but not the final extra one, so "One" and "two" give 8.
    EXPECT_EQ(readString(ini(), nullptr, nullptr), std::string("One\0two\0", 8));
    EXPECT_EQ(readString(ini(), "one", nullptr), std::string("a\0B\0c\0", 6));
    // Cut lists still end in two zeros.
    char buf[6];
    // Two places are kept for the closing zeros, so a 6-byte buffer carries 6 - 2 = 4 characters:
    // "One" with its zero. Nothing of "two" fits.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini().c_str()), 4u);
    EXPECT_EQ(std::string(buf, 6), std::string("One\0\0\0", 6));
    // Listing the keys of a missing section gives an empty list, not the default text that
    // readString passes.
    EXPECT_EQ(readString(ini(), "none", nullptr), "");
}

TEST_F(Profile, BareNamesLiveInTheConfigDirectoryReadOnEveryCall) {
    // A name without a directory is placed in the config directory, which is "config" under the
    // temporary directory at this point.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "bare.ini"));
    EXPECT_EQ(readFile(temp().file("config/bare.ini")), "[S]\nk=v\n");
    EXPECT_EQ(readString("bare.ini", "S", "k"), "v");

    std::string other = temp().file("other");
    ::mkdir(other.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    // The same bare name now leads to the new directory, where no such file exists; a directory
    // remembered from the first call would still find "v".
    EXPECT_EQ(readString("bare.ini", "S", "k"), "<default>");
    // The calls without a file name work on win.ini in the config directory.
    ASSERT_TRUE(WriteProfileStringA("S", "k", "w"));
    EXPECT_EQ(readFile(other + "/win.ini"), "[S]\nk=w\n");
    char buf[8];
    EXPECT_EQ(GetProfileStringA("S", "k", "", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "w");
    EXPECT_EQ(GetProfileIntA("S", "missing", 7), 7u);

    // Without XDG_CONFIG_HOME the directory is ~/.config, created on the first write.
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", temp().path().c_str(), 1);
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "home", "bare.ini"));
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(readFile(temp().file(".config/bare.ini")), "[S]\nk=home\n");
}

// Awkward on purpose: CRLF line ends, a semicolon inside a value, a line that is no entry, blank
// lines, a comment after the last key of a section, and no line end after the last line.
const char* const kKept = "; settings\r\n"
                          "[General]\r\n"
                          "Name = old  ; not a comment\r\n"
                          "junk line\r\n"
                          "\r\n"
                          "[Debug]\r\n"
                          "Console=1\r\n"
                          "LogFile=0\r\n"
                          "; trailing comment\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "x=1";

// Each case starts from kKept and compares the whole file. A changed key keeps its spelling and
// the spacing around "=". A new key goes after the section's last key, ahead of trailing comments.
// A missing section is appended with CRLF ends. Removing a section takes everything up to the next
// header, and removing what is not there succeeds and changes nothing.
TEST_F(Profile, WritesKeepTheRestOfTheFileByteForByte) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"general", "NAME", "new",
         "; settings\r\n[General]\r\nName = new\r\njunk line\r\n\r\n[Debug]\r\nConsole=1\r\n"
         "LogFile=0\r\n; trailing comment\r\n\r\n[Other]\r\nx=1"},
        {"Debug", "ComPort", "COM2",
         "; settings\r\n[General]\r\nName = old  ; not a comment\r\njunk line\r\n\r\n[Debug]\r\n"
         "Console=1\r\nLogFile=0\r\nComPort=COM2\r\n; trailing comment\r\n\r\n[Other]\r\nx=1"},
        {"Other", "y", "2",
         "; settings\r\n[General]\r\nName = old  ; not a comment\r\njunk line\r\n\r\n[Debug]\r\n"
         "Console=1\r\nLogFile=0\r\n; trailing comment\r\n\r\n[Other]\r\nx=1\r\ny=2"},
        {"New", "k", "v",
         "; settings\r\n[General]\r\nName = old  ; not a comment\r\njunk line\r\n\r\n[Debug]\r\n"
         "Console=1\r\nLogFile=0\r\n; trailing comment\r\n\r\n[Other]\r\nx=1\r\n[New]\r\nk=v\r\n"},
        {"debug", "console", nullptr,
         "; settings\r\n[General]\r\nName = old  ; not a comment\r\njunk line\r\n\r\n[Debug]\r\n"
         "LogFile=0\r\n; trailing comment\r\n\r\n[Other]\r\nx=1"},
        {"DEBUG", nullptr, nullptr,
         "; settings\r\n[General]\r\nName = old  ; not a comment\r\njunk line\r\n\r\n[Other]\r\n"
         "x=1"},
        {"Debug", "absent", nullptr, kKept},
        {"Absent", nullptr, nullptr, kKept},
    };
    for (const auto& c : cases) {
        writeFile(ini(), kKept);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, ini().c_str()));
        EXPECT_EQ(readFile(ini()), c.expected) << c.section << "/" << (c.key ? c.key : "(null)");
    }
}

// Sections that share a name are one section to reads, writes and removals alike: whatever a
// read can see, a write changes and a removal removes, and nothing it cannot see is touched.
TEST_F(Profile, RepeatedSectionsAreOneSection) {
    // The second block is spelled [a] and holds its own k, so it shows whether case, order and
    // duplicates are handled the same way by reads and writes. [B] has a k too, which must
    // survive.
    const std::string file = "[A]\nk=1\nk=2\nj=3\n[B]\nk=4\n[a]\nk=5\nm=6\n";
    writeFile(ini(), file);
    EXPECT_EQ(readString(ini(), "A", "k"), "1");
    EXPECT_EQ(readString(ini(), "A", "m"), "6");
    EXPECT_EQ(readString(ini(), "a", nullptr), std::string("k\0j\0m\0", 6));

    // The key exists only in the second block, so it is changed there and not added to the first
    // one.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "m", "7", ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[A]\nk=1\nk=2\nj=3\n[B]\nk=4\n[a]\nk=5\nm=7\n");
    // A key found in neither block is added to the first, after its last key, j=3.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "n", "8", ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[A]\nk=1\nk=2\nj=3\nn=8\n[B]\nk=4\n[a]\nk=5\nm=7\n");

    writeFile(ini(), file);
    // Every k of both blocks goes at once. Removing just the first match would bring k=2 or k=5
    // into view as the new value.
    ASSERT_TRUE(WritePrivateProfileStringA("a", "K", nullptr, ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[A]\nj=3\n[B]\nk=4\n[a]\nm=6\n");
    EXPECT_EQ(readString(ini(), "A", "k"), "<default>");
    // Removing the section takes both blocks with the lines in them.
    ASSERT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[B]\nk=4\n");
    EXPECT_EQ(readString(ini(), "A", nullptr), "");
}

// Blanks around names are no part of them, in the file or in a call, so a padded name reaches
// the key it names and no other line is written.
TEST_F(Profile, PaddedNamesReachTheKeyTheyName) {
    // Follows one file through updates, an addition and removals, all with blanks or tabs around
    // the names. New headers and keys are written without the padding.
    writeFile(ini(), "[S]\nk=1\n");
    ASSERT_TRUE(WritePrivateProfileStringA(" S ", "\tk ", "2", ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[S]\nk=2\n");
    ASSERT_TRUE(WritePrivateProfileStringA(" T\t", " j ", "3", ini().c_str()));
    EXPECT_EQ(readFile(ini()), "[S]\nk=2\n[T]\nj=3\n");
    EXPECT_EQ(readString(ini(), " T ", " j "), "3");
    EXPECT_EQ(readString(ini(), "T", "j"), "3");
    EXPECT_EQ(GetPrivateProfileIntA(" S", "k\t", 0, ini().c_str()), 2u);
    ASSERT_TRUE(WritePrivateProfileStringA("S ", " k", nullptr, ini().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("  T", nullptr, nullptr, ini().c_str()));
    // Removing the last key leaves the header [S] in place, while the removal of T took its header
    // as well.
    EXPECT_EQ(readFile(ini()), "[S]\n");
}

// A line break in any part would start a new line in the file. "=" in a key, "]" in a section, or
// a key that begins with ";" or "[" would be read back as something else. The " [k" case shows
// that the start of a key is judged after its blanks are taken off.
TEST_F(Profile, NamesAndValuesThatWouldWriteOtherLinesAreRefused) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "v\n[Evil]\nx=1"},
        {"S", "k", "v\r"},
        {"S", "k\n", "v"},
        {"S\r\n", "k", "v"},
        {"S", "a=b", "c"},
        {"S", ";k", "v"},
        {"S", " [k", "v"},
        {"S]x", "k", "v"},
        {"S\n", nullptr, nullptr},
        {nullptr, "k", "v"},
    };
    const std::string before = "[S]\r\nk=old\r\n";
    for (const auto& c : cases) {
        writeFile(ini(), before);
        // Cleared for each case so that the error of the previous refusal cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, ini().c_str()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(readFile(ini()), before);
    }
}

TEST_F(Profile, WritesThatCannotBeDoneChangeNothing) {
    // The missing directories of an explicit path are not created, unlike the config directory,
    // which the first write makes.
    std::string missingDir = temp().file("no/such/dir.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", missingDir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(exists(temp().file("no")));

    writeFile(ini(), "[S]\nk=old\n");
    // A rename over the file needs write permission on the directory only, so a read-only file has
    // to be refused by looking at the file itself.
    ASSERT_EQ(::chmod(ini().c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", ini().c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(ini()), "[S]\nk=old\n");

    // The reverse case: the file is writable but its directory is closed to new entries, and the
    // old content must stay whole.
    std::string dir = temp().file("locked");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    writeFile(dir + "/f.ini", "[S]\nk=old\n");
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", (dir + "/f.ini").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(dir + "/f.ini"), "[S]\nk=old\n");
    ::chmod(dir.c_str(), 0700);

    // A directory or a pipe where the file should be is no file to read or to replace (and a
    // pipe is not waited on).
    ::mkdir(ini("dir.ini").c_str(), 0700);
    ::mkfifo(ini("pipe.ini").c_str(), 0600);
    // Both names exist without being regular files. Reading gives the default, and a plain open of
    // the pipe would block for want of a writer.
    for (const char* name : {"dir.ini", "pipe.ini"}) {
        EXPECT_EQ(readString(ini(name), "S", "k"), "<default>");
        EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", ini(name).c_str()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
}

// Writes through a symbolic link. A rename onto the link's own name would turn the link into a
// regular file and leave the real file at the old value.
TEST_F(Profile, WritesKeepPermissionsAndFollowLinks) {
    writeFile(ini(), "[S]\nk=1\n");
    ASSERT_EQ(::chmod(ini().c_str(), 0640), 0);
    ASSERT_EQ(::symlink(ini().c_str(), ini("link.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", ini("link.ini").c_str()));
    struct stat st;
    // lstat looks at the link itself; the stat further down follows names to the real file.
    ASSERT_EQ(::lstat(ini("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(ini().c_str(), &st), 0);
    // The mask keeps the permission bits, with set-id and sticky bits, and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(ini()), "[S]\nk=2\n");
    // No temporary file is left behind; the lock stays beside the file.
    std::set<std::string> names;
    // The lock is named after test.ini although the write went through link.ini, so writers that
    // use either name meet at one lock.
    for (const auto& e : std::filesystem::directory_iterator(temp().path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{".test.ini.lock", "config", "link.ini", "runtime",
                                            "test.ini"}));
}

// A rewrite in place that keeps the size and puts the modification time back can only be seen
// through the change time, which within one clock tick may not move either.
TEST_F(Profile, SeesASameSizeRewriteInsideOneTick) {
    // Repeated because only some rounds have the write, the read and the rewrite within one clock
    // tick.
    for (int round = 0; round < 50; ++round) {
        writeFile(ini(), "[S]\nk=1\n");
        ASSERT_EQ(GetPrivateProfileIntA("S", "k", 0, ini().c_str()), 1u);
        struct stat st;
        ASSERT_EQ(::stat(ini().c_str(), &st), 0);
        {
            int fd = ::open(ini().c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // "[S]\n" takes offsets 0 to 3 and "k=" takes 4 and 5, so offset 6 is the digit. One
            // byte replaces one byte and the size stays the same.
            ASSERT_EQ(::pwrite(fd, "2", 1, 6), 1);
            // Access time first, then modification time, as futimens expects them. Both go back to
            // their values from before the rewrite.
            timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(fd, times);
            ::close(fd);
        }
        ASSERT_EQ(GetPrivateProfileIntA("S", "k", 0, ini().c_str()), 2u) << "round " << round;
    }
}

// Kernels with fine-grained stamps make the case above pass on stamps alone; the rule that
// covers coarse ones is checked here on its own.
TEST_F(Profile, ACopyReadWithinOneTickOfTheLastChangeIsNotTrusted) {
    // The stamp lies at 1000.5 s. A read 50 ms later is too close to rule out another change under
    // the same stamp, while one 200 ms later is far enough. A read dated before the stamp, as
    // after a clock set back, is not settled either.
    const timespec changed{1000, 500000000};
    // A stamp without a fraction may come from a file system that counts coarse seconds, so it
    // needs a longer distance: 1.5 s is not enough, just over 2 s is.
    const timespec wholeSecond{1000, 0};
    struct Case {
        timespec stamp;
        timespec readAt;
        bool settled;
    } cases[] = {
        {changed, {1000, 550000000}, false}, {changed, {1000, 700000000}, true},
        {changed, {999, 0}, false},          {wholeSecond, {1001, 500000000}, false},
        {wholeSecond, {1002, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afx::platform::profileStampSettled(c.stamp, c.stamp, c.readAt), c.settled)
            << c.stamp.tv_sec << "." << c.stamp.tv_nsec << " read at " << c.readAt.tv_sec << "."
            << c.readAt.tv_nsec;
    }
    // The later of the two stamps counts.
    EXPECT_FALSE(afx::platform::profileStampSettled({990, 0}, changed, {1000, 550000000}));
}

// A write reads the whole file, changes one key and stores everything again. If two threads
// overlapped in that, the later store would drop the other's key; the lock has to cover the
// complete cycle.
TEST_F(Profile, ThreadsWritingOneFileLoseNoKey) {
    constexpr int kThreads = 4, kCount = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCount; ++i) {
                std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                EXPECT_TRUE(WritePrivateProfileStringA("S", key.c_str(), std::to_string(i).c_str(),
                                                       ini().c_str()));
                // Reading back at once, while the other threads keep replacing the file, checks
                // that a thread sees its own write.
                EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), -1, ini().c_str()), UINT(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Looks for all 160 keys again at the end, since a key could be read back correctly and still
    // be lost to a later store.
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kCount; ++i) {
            std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), -1, ini().c_str()), UINT(i));
        }
    }
}

AFX_CHILD_MAIN(profileWrite) {
    // args: file section key value [count]: writes value, or key<i>=i for i below count
    if (args.size() == 5) {
        // With five arguments the value argument is ignored: prefix "a" and count 3 write a0=0,
        // a1=1 and a2=2.
        int count = std::atoi(args[4].c_str());
        for (int i = 0; i < count; ++i) {
            std::string key = args[2] + std::to_string(i);
            if (!WritePrivateProfileStringA(args[1].c_str(), key.c_str(), std::to_string(i).c_str(),
                                            args[0].c_str()))
                return 1;
        }
        return 0;
    }
    return WritePrivateProfileStringA(args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                      args[0].c_str())
               ? 0
               : 1;
}

// The parent reads before and after each child's write, so content kept from the earlier read
// would be out of date. The values run from 0 to 9 and stay one digit long, which means the file
// size gives no hint of the change.
TEST_F(Profile, SeesWhatAnotherProcessWrote) {
    writeFile(ini(), "[S]\nk=0\n");
    for (int i = 1; i <= 9; ++i) {
        ASSERT_EQ(GetPrivateProfileIntA("S", "k", -1, ini().c_str()), UINT(i - 1));
        afx::test::ChildProcess child("profileWrite", {ini(), "S", "k", std::to_string(i)});
        ASSERT_EQ(child.wait(), 0);
        EXPECT_EQ(readString(ini(), "S", "k"), std::to_string(i));
    }
}

TEST_F(Profile, TwoProcessesWritingOneFileLoseNoKey) {
    constexpr int kCount = 1000;
    {
        // The empty string fills the unused value slot, so that the count arrives as the fifth
        // argument.
        afx::test::ChildProcess a("profileWrite", {ini(), "S", "a", "", std::to_string(kCount)});
        afx::test::ChildProcess b("profileWrite", {ini(), "S", "b", "", std::to_string(kCount)});
        // Each child makes 1000 separate locked writes, so the wait is given a long limit.
        ASSERT_EQ(a.wait(120s), 0);
        ASSERT_EQ(b.wait(120s), 0);
    }
    for (int i = 0; i < kCount; ++i) {
        for (const char* prefix : {"a", "b"}) {
            std::string key = prefix + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), -1, ini().c_str()), UINT(i)) << key;
        }
    }
}

// Installed as the write hook, it stops a writer in the middle of its work. The line must be
// flushed before pause, because the parent waits for it and then kills the process.
void announceAndStall(const std::string&) {
    std::printf("renaming\n");
    std::fflush(stdout);
    ::pause();
}

AFX_CHILD_MAIN(profileStalledWrite) {
    // Set before the write, which then stops inside the hook. The exit code 1 appears only if the
    // write returns, and the parent does not expect that.
    afx::platform::setProfileWriteHook(&announceAndStall);
    WritePrivateProfileStringA("S", "k", "new", args[0].c_str());
    return 1;
}

AFX_CHILD_MAIN(profileWriteLoop) {
    // Runs until it is killed. A failed write ends it with code 1, which the parent notices
    // because the child then did not die from SIGKILL.
    for (int i = 1;; ++i) {
        if (!WritePrivateProfileStringA("S", "n", std::to_string(i).c_str(), args[0].c_str()))
            return 1;
    }
}

// First kills a writer at a known point, where the old text must still be in place, and then at
// varying moments of a large write, where either version is acceptable but no mixture.
TEST_F(Profile, AWriterKilledMidWriteLeavesTheOldOrTheNewFile) {
    const std::string before = "[S]\nk=old\n";
    writeFile(ini(), before);
    {
        afx::test::ChildProcess child("profileStalledWrite", {ini()}, true);
        std::string line;
        // The line proves that the writer has reached the hook; a kill sent earlier might hit it
        // before the write began.
        ASSERT_TRUE(child.readLine(line));
        ASSERT_EQ(line, "renaming");
        child.kill(SIGKILL);
        child.wait();
        EXPECT_EQ(child.signalled(), SIGKILL);
    }
    EXPECT_EQ(readFile(ini()), before);
    // The dead writer's temporary file goes with the next write.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "later", ini().c_str()));
    // Temporary names begin with ".test.ini.tmp-", so an entry with that text would be the dead
    // writer's leftover.
    for (const auto& entry : std::filesystem::directory_iterator(temp().path()))
        EXPECT_EQ(entry.path().filename().string().find(".test.ini.tmp-"), std::string::npos);

    // Killed at random points of a large write, the file is always one whole version.
    const std::string pad(4 << 20, 'p');
    writeFile(ini(), "[S]\npad=" + pad + "\nn=0\n");
    for (int round = 0; round < 10; ++round) {
        afx::test::ChildProcess child("profileWriteLoop", {ini()});
        // The delays run from 20 to 83 ms in steps of 7, so the kills fall at different stages.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
        child.kill(SIGKILL);
        child.wait();
        ASSERT_EQ(child.signalled(), SIGKILL);
        std::string text = readFile(ini());
        // The counter found in the file is used to rebuild the full text it belongs to. A cut or
        // mixed file would differ in the padding or the length even if n could still be read.
        UINT n = GetPrivateProfileIntA("S", "n", -1, ini().c_str());
        ASSERT_EQ(text, "[S]\npad=" + pad + "\nn=" + std::to_string(n) + "\n");
    }
}

} // namespace

namespace {

AFX_CHILD_MAIN(profileWriteWithRuntime) {
    // args: runtime-dir file section prefix count
    ::setenv("XDG_RUNTIME_DIR", args[0].c_str(), 1);
    int count = std::atoi(args[4].c_str());
    // Writes prefix0=0, prefix1=1 and so on, as separate API calls, so that two such children
    // interleave on the same file.
    for (int i = 0; i < count; ++i) {
        std::string key = args[3] + std::to_string(i);
        if (!WritePrivateProfileStringA(args[2].c_str(), key.c_str(), std::to_string(i).c_str(),
                                        args[1].c_str()))
            return 1;
    }
    return 0;
}

// A desktop login and a service job have runtime directories of their own; they still write
// one file, and the lock that keeps their keys is the file's, not the runtime directory's.
TEST_F(Profile, WritersWithDifferentRuntimeDirectoriesLoseNoKey) {
    constexpr int kCount = 150;
    // Two private runtime directories for two children that write one file. If the lock were kept
    // there, each child would take a different one and they would overwrite each other's keys.
    const std::string runA = temp().file("run-a"), runB = temp().file("run-b");
    ASSERT_EQ(::mkdir(runA.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(runB.c_str(), 0700), 0);
    {
        afx::test::ChildProcess a("profileWriteWithRuntime",
                                  {runA, ini(), "S", "a", std::to_string(kCount)});
        afx::test::ChildProcess b("profileWriteWithRuntime",
                                  {runB, ini(), "S", "b", std::to_string(kCount)});
        ASSERT_EQ(a.wait(120s), 0);
        ASSERT_EQ(b.wait(120s), 0);
    }
    // Every key of both children has to be present with its own number; a gap means that one
    // writer stored text it had read before the other's write.
    for (int i = 0; i < kCount; ++i) {
        for (const char* prefix : {"a", "b"}) {
            std::string key = prefix + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), -1, ini().c_str()), UINT(i)) << key;
        }
    }

    // A directory nobody may write to still gives its files to readers.
    const std::string shut = temp().file("shut");
    ASSERT_EQ(::mkdir(shut.c_str(), 0700), 0);
    writeFile(shut + "/f.ini", "[S]\nk=1\n");
    // An ordinary user cannot create a lock file in this directory, so a read must not depend on
    // making one.
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    EXPECT_EQ(readString(shut + "/f.ini", "S", "k"), "1");
    ::chmod(shut.c_str(), 0700);
}

// Every name the file system takes can be written, however long or however far from ASCII, and
// names that differ only past the length a lock name can carry stay apart.
TEST_F(Profile, TheLongestNamesCanBeWritten) {
    // 125 letters of two bytes each make 250 bytes, and 254 with ".ini". The limit on a file name
    // counts bytes, not letters.
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xC3\xA9"; // é
    // 251 + 4 = 255 bytes is the longest name Linux file systems commonly take, so adding ".lock"
    // or ".tmp-" to it would go past the limit. The first two names differ only in the case of
    // their last letters.
    const std::string names[] = {std::string(251, 'x') + ".ini", std::string(251, 'x') + ".INI",
                                 accented + ".ini"};
    for (const auto& name : names) {
        SetLastError(0);
        // The tail from byte 250 serves as the value: "x.ini", "x.INI" and ".ini". They differ, so
        // two names that ended up in one file would show in the reads below.
        EXPECT_TRUE(WritePrivateProfileStringA("S", "k", name.substr(250).c_str(),
                                               temp().file(name).c_str()))
            << GetLastError();
    }
    for (const auto& name : names)
        EXPECT_EQ(readString(temp().file(name), "S", "k"), name.substr(250));
    for (const auto& entry : std::filesystem::directory_iterator(temp().path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

// A write that answers TRUE has reached the disk, the new name included: the file's data is
// synced before the rename and the directory after it. The temporary file is created with the
// final mode, so the new text is never open to more readers than the old.
TEST_F(Profile, AWriteReachesTheDiskWithTheFilesMode) {
    // Traces the system calls of one write in a child and goes through them in order, because
    // neither the syncing nor the mode at creation can be seen from the finished file.
    writeFile(ini(), "[S]\nk=1\n");
    ASSERT_EQ(::chmod(ini().c_str(), 0600), 0);
    // The child inherits a mask of 0, so nothing but the mode passed to the open limits who may
    // read the temporary file. The old mask is restored right after the trace.
    const mode_t mask = ::umask(0);
    auto calls =
        afx::test::traceChild(temp().file("strace.log"), "profileWrite", {ini(), "S", "k", "2"},
                              "openat,rename,renameat,renameat2,fsync,fdatasync");
    ::umask(mask);
    if (!calls)
        GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(readString(ini(), "S", "k"), "2");

    // The trace prints paths in quotes; the leading quote ties the match to the start of the path
    // argument.
    const std::string temporaryPrefix = "\"" + temp().path() + "/.test.ini.tmp-";
    // -1 stands for not opened yet. The three flags record the required order: file synced, then
    // renamed, then directory synced.
    int temporaryFd = -1, dirFd = -1;
    bool fileSynced = false, renamed = false, dirSynced = false;
    for (const auto& line : *calls) {
        if (line.find("openat(") != std::string::npos &&
            line.find(temporaryPrefix) != std::string::npos &&
            line.find("O_CREAT") != std::string::npos) {
            // The mode has to be right at creation; a chmod afterwards would leave a moment in
            // which others could open the new text.
            EXPECT_NE(line.find(", 0600)"), std::string::npos) << line;
            temporaryFd = afx::test::tracedResult(line);
        } else if (!renamed &&
                   line.find("fsync(" + std::to_string(temporaryFd) + ")") != std::string::npos) {
            // Counts only before the rename. Later the same descriptor number may belong to
            // another file, and a sync after the rename would come too late for the data.
            fileSynced = true;
        } else if (line.find("rename") != std::string::npos &&
                   line.find(temporaryPrefix) != std::string::npos) {
            // Merely seeing the call is not enough: a result other than 0 means the new file did
            // not take the name.
            renamed = afx::test::tracedResult(line) == 0;
        } else if (line.find("openat(AT_FDCWD, \"" + temp().path() + "\"") != std::string::npos &&
                   line.find("O_DIRECTORY") != std::string::npos) {
            dirFd = afx::test::tracedResult(line); // opened before the rename or after it
        } else if (renamed && dirFd >= 0 &&
                   line.find("fsync(" + std::to_string(dirFd) + ")") != std::string::npos) {
            // Reached only after a successful rename, since an earlier sync of the directory would
            // not cover the new entry.
            dirSynced = true;
        }
    }
    EXPECT_GE(temporaryFd, 0);
    EXPECT_TRUE(fileSynced);
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(dirSynced) << "the directory is synced after the rename";
}

AFX_CHILD_MAIN(profileWriteAs) {
    // args: uid gid file section key value: writes as that user, a member of that group only
    const auto uid = uid_t(std::atoi(args[0].c_str()));
    const auto gid = gid_t(std::atoi(args[1].c_str()));
    // The order matters: once setuid has given up the superuser's rights, the groups can no longer
    // be changed. setgroups also drops the supplementary groups inherited from the parent.
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return 2;
    return WritePrivateProfileStringA(args[3].c_str(), args[4].c_str(), args[5].c_str(),
                                      args[2].c_str())
               ? 0
               : 1;
}

// A file shared by a group keeps its owner, group and mode when another member writes it, and a
// file with a second link is rewritten where it is, so both names see the new text.
TEST_F(Profile, AWriteKeepsTheFilesOwnerGroupAndLinks) {
    writeFile(ini(), "[S]\nk=1\n");
    // A second name for the same file. A rename would give test.ini a new inode and leave
    // other.ini with the old text.
    ASSERT_EQ(::link(ini().c_str(), ini("other.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", ini().c_str()));
    EXPECT_EQ(readFile(ini("other.ini")), "[S]\nk=2\n");
    struct stat st;
    ASSERT_EQ(::stat(ini().c_str(), &st), 0);
    // A count of 2 confirms that both names still lead to one file.
    EXPECT_EQ(st.st_nlink, 2u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "changing users needs the superuser";
    constexpr uid_t kOwner = 4242, kMember = 4243;
    constexpr gid_t kGroup = 4244;
    const std::string shared = temp().file("shared");
    // The owner and the member are different users from the one running the test, and they need
    // search permission to pass through the temporary directory.
    ASSERT_EQ(::chmod(temp().path().c_str(), 0711), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0770), 0);
    ASSERT_EQ(::chown(shared.c_str(), kOwner, kGroup), 0);
    // The mode given to mkdir was cut by the umask, so the group's write permission is set again
    // explicitly.
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    const std::string file = shared + "/team.ini";
    writeFile(file, "[S]\nk=1\n");
    ASSERT_EQ(::chown(file.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    // The member writes twice: the second write shows that the first left the file, its mode and
    // its lock usable for the group.
    for (int i = 2; i <= 3; ++i) {
        afx::test::ChildProcess child(
            "profileWriteAs",
            {std::to_string(kMember), std::to_string(kGroup), file, "S", "k", std::to_string(i)});
        ASSERT_EQ(child.wait(), 0) << "write " << i;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // A replacement made by the member would normally belong to the member, so an unchanged
        // owner shows that the write took care to keep it.
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kGroup);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(readFile(file), "[S]\nk=" + std::to_string(i) + "\n");
    }
    // The owner writes the same file after the member, through the same lock.
    afx::test::ChildProcess owner(
        "profileWriteAs", {std::to_string(kOwner), std::to_string(kGroup), file, "S", "j", "4"});
    // The member used the lock first, so this fails if the lock was left with permissions that
    // shut the owner out. The new key j joins the member's last value, k=3.
    ASSERT_EQ(owner.wait(), 0);
    EXPECT_EQ(readFile(file), "[S]\nk=3\nj=4\n");
}

} // namespace
