/*
 * Checks AFXProfile against real ini files. Each test works in the temporary directory that
 * PlatformTest makes for it, and compares what the object returns with the text on disk. An
 * AFXProfile keeps the file, section and key of its last operation, and names passed as null or
 * left out are taken from there. The calls in a test therefore depend on the ones before them.
 */
#include "profile/AFXProfile.h"
#include "tests/support/PlatformTest.h"

#include <climits>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before a profile opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class AFXProfileTest : public afx::test::PlatformTest {
protected:
    std::string ini(const char* name = "x.ini") const { return temp().file(name); }
};

TEST_F(AFXProfileTest, ADefaultObjectUsesWindowsIniInTheConfigDirectory) {
    AFXProfile profile;
    EXPECT_EQ(profile.m_strFileName, "windows.ini");
    EXPECT_TRUE(profile.WriteInt(3, "k", "S"));
    // PlatformTest::SetUp points XDG_CONFIG_HOME at this directory, so a bare file name ends up
    // here.
    EXPECT_EQ(readFile(temp().file("config/windows.ini")), "[S]\nk=3\n");
    EXPECT_EQ(profile.ReadInt(0, "k", "S"), 3u);
}

TEST_F(AFXProfileTest, NamesLeftOutAreTakenFromThePreviousOperation) {
    writeFile(ini(), "[S]\nA=1\nB=2\n");
    AFXProfile profile;
    EXPECT_EQ(profile.ReadInt(0, "A", "S", ini().c_str()), 1u);
    EXPECT_EQ(profile.ReadInt(0, "B", nullptr, nullptr), 2u);
    EXPECT_EQ(profile.m_strKey, "B");
    EXPECT_EQ(profile.m_strSection, "S");
    EXPECT_EQ(profile.m_strFileName, ini());
    // Key B, section S and the file all come from the reads above, so B changes from 2 to 5 and A
    // stays.
    EXPECT_TRUE(profile.WriteInt(5, nullptr, nullptr, nullptr));
    EXPECT_EQ(readFile(ini()), "[S]\nA=1\nB=5\n");
    EXPECT_EQ(profile.ReadString("", "A", "S"), "1");
    // The string read of A has moved the remembered key too: the answer is 1, not the 5 held by B.
    EXPECT_EQ(profile.ReadInt(0), 1u);
}

TEST_F(AFXProfileTest, UnnamedKeyAndSectionAreEmptyNames) {
    AFXProfile profile(ini().c_str());
    EXPECT_TRUE(profile.WriteInt(5));
    EXPECT_EQ(readFile(ini()), "[]\n=5\n");
    // A second object remembers nothing but its file, so it finds the value under the empty names
    // by itself.
    EXPECT_EQ(AFXProfile(ini().c_str()).ReadInt(0), 5u);
}

TEST_F(AFXProfileTest, WritesTheDocumentedTexts) {
    AFXProfile profile(ini().c_str());
    struct Case {
        BOOL (AFXProfile::*write)(int, const char*, const char*, const char*);
        int value;
        const char* text;
    } cases[] = {
        {&AFXProfile::WriteBool, 7, "1"},
        {&AFXProfile::WriteBool, 0, "0"},
        {&AFXProfile::WriteBool, -1, "1"},
        {&AFXProfile::WriteInt, -42, "-42"},
        {&AFXProfile::WriteInt, 0, "0"},
        {&AFXProfile::WriteInt, 1234567, "1234567"},
        {&AFXProfile::WriteInt, INT_MIN, "-2147483648"},
    };
    // Each round overwrites the same key, so the file holds one entry whatever ran before.
    for (const auto& c : cases) {
        EXPECT_TRUE((profile.*c.write)(c.value, "k", "S", nullptr));
        EXPECT_EQ(readFile(ini()), std::string("[S]\nk=") + c.text + "\n") << c.value;
    }
    // Null text deletes the key but leaves the section header; the section is still S from the
    // loop.
    EXPECT_TRUE(profile.WriteString(nullptr, "k"));
    EXPECT_EQ(readFile(ini()), "[S]\n");
}

TEST_F(AFXProfileTest, ReadsNumbersFlagsAndTextWithTheirDefaults) {
    writeFile(ini(), "[Debug]\nTwo=2\nMinus=-1\nBig=" + std::string(2000, 'b') + "\n");
    AFXProfile profile(ini().c_str());
    EXPECT_EQ(profile.ReadBool(0, "Two", "Debug"), 1);
    EXPECT_EQ(profile.ReadBool(0, "Missing"), 0);
    // The default is reduced to 0 or 1 like a stored value, so 3 comes back as 1.
    EXPECT_EQ(profile.ReadBool(3, "Missing"), 1);
    EXPECT_EQ(profile.ReadInt(0, "Minus"), 0xFFFFFFFFu);
    EXPECT_EQ(profile.ReadInt(-7, "Missing"), UINT(-7));
    EXPECT_EQ(profile.ReadString("COM1", "ComPort", "Debug", nullptr), "COM1");
    EXPECT_EQ(profile.ReadString(nullptr, "ComPort", "Debug"), "");
    // Of 2000 stored characters 1023 come back: a long value is cut, not replaced by the default.
    EXPECT_EQ(profile.ReadString("", "Big", "Debug"), std::string(1023, 'b'));
    AFXProfile absent(ini("absent.ini").c_str());
    EXPECT_EQ(absent.ReadInt(9, "Two", "Debug"), 9u);
    EXPECT_EQ(absent.ReadString("d", "Two", "Debug"), "d");
}

TEST_F(AFXProfileTest, AFailedWriteReportsAndChangesNothing) {
    std::string missing = temp().file("none/x.ini");
    AFXProfile profile(missing.c_str());
    EXPECT_FALSE(profile.WriteInt(1, "k", "S"));
    // Written as it stands, this value would add a second line, x=1, to the section. It is refused
    // before the file is created.
    EXPECT_FALSE(profile.WriteString("v\nx=1", "k", "S", ini().c_str()));
    EXPECT_NE(::access(temp().file("none").c_str(), F_OK), 0);
    EXPECT_NE(::access(ini().c_str(), F_OK), 0);
}

TEST_F(AFXProfileTest, OneObjectReadsWhatAnotherWrote) {
    AFXProfile reader(ini().c_str());
    AFXProfile writer(ini().c_str());
    // The reader stays alive through all the rounds, so a value kept from an earlier read would
    // show up at once.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(writer.WriteInt(i, "k", "S"));
        ASSERT_EQ(reader.ReadInt(-1, "k", "S"), UINT(i));
    }
}

} // namespace
