/*
 * Checks that the profile functions of CWinApp keep settings in ini files, and that
 * m_pszRegistryKey and m_pszProfileName decide which file. With a key, the path is built from key
 * and application name; without one, the profile name itself is the file. Values are written
 * through the application, then compared as raw file text, as read back through the Get functions,
 * or both.
 */
#include "platform/framework/CWinApp.h"

#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class ProfileMembers : public afx::test::PlatformTest {
protected:
    // A file of the configuration directory, which the fixture gives each test.
    static std::string config(const std::string& file) {
        // The variable must be set: a std::string cannot be built from the null that getenv
        // returns otherwise.
        return std::string(std::getenv("XDG_CONFIG_HOME")) + "/" + file;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file[0] == '/' ? file : config(file));
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ProfileMembers, RegistryKeyChoosesAnIniFileNamedAfterKeyAndApplication) {
    CWinApp app("Classic");
    EXPECT_STREQ(app.m_pszAppName, "Classic");
    EXPECT_STREQ(app.m_pszProfileName, "Classic.ini");
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    app.SetRegistryKey("Acme Tools");
    EXPECT_STREQ(app.m_pszRegistryKey, "Acme Tools");
    // Setting the key drops the ".ini" from the profile name; it returns only in the file's path.
    EXPECT_STREQ(app.m_pszProfileName, "Classic");
    EXPECT_EQ(app.GetProfileFilePath(), CString(config("Acme Tools/Classic.ini").c_str()));

    EXPECT_EQ(app.GetProfileInt("Settings", "Speed", 3), 3u);
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Speed", -12));
    EXPECT_TRUE(app.WriteProfileString("Settings", "Name", "slow and steady"));
    EXPECT_EQ(read("Acme Tools/Classic.ini"), "[Settings]\nSpeed=-12\nName=slow and steady\n");
    // The result is unsigned, so a negative setting has to be cast back to int.
    EXPECT_EQ(int(app.GetProfileInt("Settings", "Speed", 3)), -12);
    EXPECT_EQ(app.GetProfileString("Settings", "Name"), "slow and steady");
    EXPECT_EQ(app.GetProfileString("Settings", "Missing", "fallback"), "fallback");
    EXPECT_EQ(app.GetProfileString("Settings", "Missing"), "");

    std::string longValue(3000, 'v');
    EXPECT_TRUE(app.WriteProfileString("Big", "Value", longValue.c_str()));
    EXPECT_EQ(app.GetProfileString("Big", "Value").GetLength(), 3000);

    BYTE bytes[] = {0x00, 0x1F, 0xA5, 0xFF};
    EXPECT_TRUE(app.WriteProfileBinary("Binary", "Blob", bytes, sizeof bytes));
    LPBYTE got = nullptr;
    UINT count = 0;
    ASSERT_TRUE(app.GetProfileBinary("Binary", "Blob", &got, &count));
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::memcmp(got, bytes, 4), 0);
    // GetProfileBinary hands over an array that the caller frees with delete[].
    delete[] got;
    // Each byte becomes two letters counted from A, low half first: 0x1F gives P (15) then B (1),
    // and 0xA5 gives F (5) then K (10).
    EXPECT_NE(read("Acme Tools/Classic.ini").find("Blob=AAPBFKPP"), std::string::npos);

    // A null value removes the entry; a null entry name removes the whole section.
    EXPECT_TRUE(app.WriteProfileString("Settings", "Name", nullptr));
    EXPECT_TRUE(app.WriteProfileString("Big", nullptr, nullptr));
    EXPECT_EQ(read("Acme Tools/Classic.ini").find("Name="), std::string::npos);
    EXPECT_EQ(read("Acme Tools/Classic.ini").find("[Big]"), std::string::npos);
}

TEST_F(ProfileMembers, WithoutAKeyTheProfileNameIsTheFileAndMayBeReplaced) {
    CWinApp app("Plain");
    EXPECT_TRUE(app.WriteProfileInt("Window", "Left", 40));
    EXPECT_EQ(read("Plain.ini"), "[Window]\nLeft=40\n");

    // The classic way of choosing another file.
    std::free(const_cast<char*>(app.m_pszProfileName));
    std::string other = temp().file("elsewhere.ini");
    // The old name was released with free, so its replacement comes from strdup, which allocates
    // the same way.
    app.m_pszProfileName = ::strdup(other.c_str());
    EXPECT_TRUE(app.WriteProfileInt("Window", "Left", 41));
    EXPECT_EQ(read(other), "[Window]\nLeft=41\n");
    EXPECT_EQ(app.GetProfileInt("Window", "Left", 0), 41u);
    // The first file keeps its 40: changing the name moves nothing over.
    EXPECT_EQ(read("Plain.ini"), "[Window]\nLeft=40\n");
}

} // namespace
