/*
 * Exercises CStdioFile, CFile and CFileFind on real files in the test's temporary directory. Where
 * contents matter, exact bytes are put on disk or fetched back through standard streams in binary
 * mode, so the classes are not judged by their own reading and writing. Failures arrive in two
 * ways: Open returns FALSE and fills the CFileException it is given, while constructors and the
 * other operations throw a CFileException pointer, which fileErrorOf turns into a cause that can
 * be compared.
 */
#include "platform/base/Errors.h"
#include "platform/framework/CFile.h"

#include "tests/support/PlatformTest.h"

#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class FileClasses : public afx::test::PlatformTest {
protected:
    CString path(const char* name) const { return {temp().file(name).c_str()}; }
    // The stream is a temporary, flushed and closed at the end of the statement, so the bytes are
    // on disk before a caller opens the file. An existing file is replaced, and binary mode keeps
    // line ends as given.
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(temp().file(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::string read(const char* name) const {
        std::ifstream in(temp().file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The cause of the CFileException that f throws (which is freed), or -1 when none.
template <class F> int fileErrorOf(F f) {
    try {
        f();
    } catch (CFileException* e) {
        // The cause is taken out first, because Delete ends the exception's life.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST_F(FileClasses, ReadStringTakesLfAndCrLfLinesAlike) {
    // The lines are expected without their ends. A CR belongs to the end only right before an LF,
    // so "a\rb\n" is one line that keeps its CR.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"lf", "one\ntwo\n\nfour\n", {"one", "two", "", "four"}},
        {"crlf", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"mixed, no final line end", "a\r\nb\nc", {"a", "b", "c"}},
        {"lone cr kept", "a\rb\n", {"a\rb"}},
        {"empty", "", {}},
        {"long line", std::string(40000, 'x') + "\r\nend", {std::string(40000, 'x'), "end"}},
    };
    for (const auto& c : cases) {
        write("lines.txt", c.bytes);
        CStdioFile file;
        ASSERT_TRUE(file.Open(path("lines.txt"), CFile::modeRead | CFile::typeText)) << c.what;
        std::vector<std::string> got;
        CString line;
        // An empty line still counts as a line read. FALSE comes only when nothing is left, so
        // "a\r\nb\nc" gives three lines and an empty file none.
        while (file.ReadString(line))
            got.push_back(line.str());
        EXPECT_EQ(got, c.lines) << c.what;
        // The position counts bytes of the file, dropped CRs included: the crlf case ends at 18
        // although its lines hold only 10 characters.
        EXPECT_EQ(file.GetPosition(), c.bytes.size()) << c.what;
    }
}

TEST_F(FileClasses, ReadStringIntoABufferKeepsTheLineEndAsLf) {
    write("lines.txt", "first\r\nsecond line\nx");
    CStdioFile file(path("lines.txt"), CFile::modeRead);
    // Room for seven characters and the terminator: "first\n" fits, while "second line\n" has to
    // come in two pieces.
    char buf[8];
    EXPECT_STREQ(file.ReadString(buf, sizeof buf), "first\n");
    EXPECT_STREQ(file.ReadString(buf, sizeof buf), "second "); // the rest comes next
    EXPECT_STREQ(file.ReadString(buf, sizeof buf), "line\n");
    // A last line without a line end gets none added; the null after it marks the end of the file.
    EXPECT_STREQ(file.ReadString(buf, sizeof buf), "x");
    EXPECT_EQ(file.ReadString(buf, sizeof buf), nullptr);
}

TEST_F(FileClasses, WriteStringAndSeekingMixWithBufferedReading) {
    {
        // Leaving the block destroys the writer and closes its file, so both lines are on disk
        // before they are checked.
        CStdioFile file(path("out.txt"), CFile::modeCreate | CFile::modeWrite);
        file.WriteString("alpha\n");
        file.WriteString("beta\n");
    }
    EXPECT_EQ(read("out.txt"), "alpha\nbeta\n");
    CStdioFile file(path("out.txt"), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "alpha");
    // "alpha\n" takes six bytes, whatever the buffer already holds beyond them.
    EXPECT_EQ(file.GetPosition(), 6u);
    file.WriteString("BETA\n"); // lands where reading stopped, not after what was read ahead
    // The new text is as long as the old "beta\n", so from the start there are exactly two lines
    // to read and the third read fails.
    file.SeekToBegin();
    ASSERT_TRUE(file.ReadString(line));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "BETA");
    EXPECT_FALSE(file.ReadString(line));
    // A failed read empties the string instead of leaving "BETA" in it.
    EXPECT_TRUE(line.IsEmpty());
    file.Close();
    EXPECT_EQ(read("out.txt"), "alpha\nBETA\n");
}

TEST_F(FileClasses, CFileReadsWritesSeeksAndResizes) {
    CFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(path("data.bin"), CFile::modeCreate | CFile::modeReadWrite, &error));
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    // Seek returns the new position from the start: 10 - 4 = 6. That leaves four bytes, so the
    // read of 16 comes back short.
    EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
    // Zeroed so that the four bytes read are followed by a terminator for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "6789");
    // Reading at the end returns 0 and throws nothing.
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
    file.SetLength(3);
    EXPECT_EQ(file.GetLength(), 3u);
    // SetLength also moves the position to the new end, here back from 10 to 3.
    EXPECT_EQ(file.GetPosition(), 3u);
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.GetFileName(), "data.bin");
    EXPECT_EQ(file.GetFileTitle(), "data");
    EXPECT_EQ(file.GetFilePath(), path("data.bin"));
    file.Close();
    // The explicit length keeps the two zero bytes that growing from 3 to 5 added; without it the
    // expected string would stop at "012".
    EXPECT_EQ(read("data.bin"), std::string("012\0\0", 5));

    // modeNoTruncate keeps what is there.
    CFile again(path("data.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    EXPECT_EQ(again.GetLength(), 5u);
}

TEST_F(FileClasses, FailuresAreFileExceptionsWithTheirCause) {
    CFileException error;
    CFile file;
    // The directory "missing" does not exist, hence badPath; in the next call only the last name
    // is absent. The same error object is filled again, so each cause is checked before the next
    // Open.
    EXPECT_FALSE(file.Open(path("missing/deeper"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    EXPECT_FALSE(file.Open(path("missing"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error.m_strFileName, path("missing"));
    char message[256];
    EXPECT_TRUE(error.GetErrorMessage(message, sizeof message));
    EXPECT_NE(std::string(message).find("missing"), std::string::npos);

    EXPECT_EQ(fileErrorOf([&] { CFile f(path("missing"), CFile::modeRead); }),
              CFileException::fileNotFound);
    write("locked", "x");
    // Stays open to the end of the test. Exclusive sharing refuses a second CFile even though both
    // only read.
    CFile holder(path("locked"), CFile::modeRead | CFile::shareExclusive);
    EXPECT_EQ(fileErrorOf([&] { CFile f(path("locked"), CFile::modeRead); }),
              CFileException::sharingViolation);
    // Opened for writing only, so reading is denied. It also leaves a file "data" in place for the
    // refused rename below.
    CFile reader(path("data"), CFile::modeCreate | CFile::modeWrite);
    char buf[4];
    EXPECT_EQ(fileErrorOf([&] { reader.Read(buf, sizeof buf); }), CFileException::accessDenied);
    EXPECT_EQ(fileErrorOf([&] { CFile::Remove(path("nothing")); }), CFileException::fileNotFound);
    // The holder is still open: its share mode stops neither the rename nor the plain stream that
    // reads the result.
    CFile::Rename(path("locked"), path("renamed"));
    EXPECT_EQ(read("renamed"), "x");
    // Rename does not replace an existing target.
    EXPECT_EQ(fileErrorOf([&] { CFile::Rename(path("renamed"), path("data")); }),
              CFileException::accessDenied);
    CFile::Remove(path("renamed"));
    CFile closed;
    EXPECT_EQ(fileErrorOf([&] { closed.Read(buf, 1); }), CFileException::invalidFile);
}

TEST_F(FileClasses, FindFileWalksMatchingNamesWithTheirDetails) {
    ::mkdir(temp().file("dir").c_str(), 0755);
    write("dir/a.txt", "12345");
    write("dir/b.txt", "");
    write("dir/c.dat", "");
    write("dir/.hidden.txt", "");
    ::mkdir(temp().file("dir/sub.txt").c_str(), 0755);
    CFileFind finder;
    std::set<std::string> names;
    // FindFile only starts the search. FindNextFile makes a match current and tells whether
    // another follows, so the details are read after it, even when it returned FALSE for the last
    // match.
    BOOL working = finder.FindFile(path("dir/*.txt"));
    while (working) {
        working = finder.FindNextFile();
        names.insert(finder.GetFileName().str());
        if (finder.GetFileName() == "a.txt") {
            EXPECT_EQ(finder.GetLength(), 5u);
            EXPECT_EQ(finder.GetFilePath(), path("dir/a.txt"));
            EXPECT_EQ(finder.GetFileTitle(), "a");
            CTime written;
            EXPECT_TRUE(finder.GetLastWriteTime(written));
            EXPECT_LE((CTime::GetCurrentTime() - written).GetTotalSeconds(), 60);
            EXPECT_FALSE(finder.IsDirectory());
        }
        if (finder.GetFileName() == "sub.txt") {
            EXPECT_TRUE(finder.IsDirectory());
        }
        if (finder.GetFileName() == ".hidden.txt") {
            EXPECT_TRUE(finder.IsHidden());
        }
    }
    // A set, because the order of a directory listing is not fixed. The hidden file and the
    // directory match "*.txt" too; c.dat does not.
    EXPECT_EQ(names, (std::set<std::string>{".hidden.txt", "a.txt", "b.txt", "sub.txt"}));

    names.clear();
    working = finder.FindFile(path("dir/*.*"));
    int dots = 0;
    while (working) {
        working = finder.FindNextFile();
        if (finder.IsDots())
            ++dots;
        else
            names.insert(finder.GetFileName().str());
    }
    // The entries "." and ".." are reported as well, and IsDots tells them from the five real
    // ones.
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(names.size(), 5u);
    EXPECT_FALSE(finder.FindFile(path("*.none")));
    EXPECT_FALSE(finder.FindFile(path("no-such-dir/*")));
    // Read straight after the failed search, before another call can change the last error.
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    finder.Close();
}

} // namespace
