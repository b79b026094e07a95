/*
 * Checks that arbitrary names are encoded into single path components, and that the runtime
 * directory is private and refused beneath a world-writable base.
 */
#include "platform/kernel/RuntimeDir.h"
#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

class RuntimeDir : public afx::test::PlatformTest {};

TEST_F(RuntimeDir, EncodedNamesStayInsideTheirDirectory) {
    // Only a leading dot is escaped, so "../../etc/passwd" becomes "%2E.%2F..%2Fetc%2Fpasswd" with
    // its later dots kept. The empty name becomes a lone "%", distinct from an encoded percent
    // sign, "%25".
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Sample Class", "Sample%20Class"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"", "%"},
        {"a/b", "a%2Fb"},
        {"x%y", "x%25y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afx::platform::encodeFileName(c.name), c.file) << c.name;
    EXPECT_EQ(afx::platform::encodeFileNameNoCase("MyFormat"),
              afx::platform::encodeFileNameNoCase("myformat"));
    EXPECT_NE(afx::platform::encodeFileName("MyFormat"), afx::platform::encodeFileName("myformat"));
}

TEST_F(RuntimeDir, CreatesPrivateAreasAndRefusesAnOpenDirectory) {
    auto dir = afx::platform::runtimeDirectory("mutex");
    ASSERT_TRUE(dir);
    struct stat st;
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string open = temp().file("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The umask trims the mode given to mkdir, so chmod is needed to make the directory really
    // world-writable.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_FALSE(afx::platform::runtimeDirectory("mutex"))
        << "a world-writable directory is refused";
}

} // namespace
