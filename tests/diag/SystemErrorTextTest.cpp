/*
 * Looks up the text for a system error code in three ways, as a std::string, a CString and a raw
 * buffer, and then through the message box that reports the last error. The expected wording comes
 * from the C library's text for the matching errno value, except for one literal sentence. Output
 * strings start as "stale", so a call that left its output alone would show. The last error, the
 * count of live local blocks and the message box queue are process-wide state, so each is set or
 * sampled just before the calls that depend on it.
 */
#include "diag/SystemErrorText.h"
#include "platform/user/MessageBox.h"
#include "tests/support/PlatformTest.h"

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace {

class SystemErrorText : public afx::test::PlatformTest {
protected:
    // newlocale returns null when the environment names a locale that is not installed, hence the
    // retry with "C". The text is copied into a std::string before freelocale, because the pointer
    // from strerror_l need not outlive the locale.
    static std::string systemText(int err) {
        locale_t user = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        if (!user)
            user = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        std::string text = strerror_l(err, user);
        freelocale(user);
        return text + "\r\n";
    }
};

TEST_F(SystemErrorText, AKnownCodeGivesTheSystemsTextWithItsLineBreak) {
    const std::size_t blocks = afx::platform::liveLocalBlockCount();
    const std::string expected = systemText(ENOENT);
    std::string text = "stale";
    // A last error different from the code passed in shows that the lookup goes by its argument.
    SetLastError(ERROR_BUSY);
    EXPECT_EQ(GetSystemErrorText(ERROR_FILE_NOT_FOUND, text), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(text, expected);
    CString ctext = "stale";
    EXPECT_EQ(GetSystemErrorText(ERROR_FILE_NOT_FOUND, ctext), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(std::string(ctext), expected);
    EXPECT_EQ(afx::platform::liveLocalBlockCount(), blocks) << "the string forms free the buffer";

    // This form hands ownership to the caller: the text must be read before LocalFree, which
    // returns null on success. The block count then has to be back at its starting value.
    char* buffer = GetSystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(LocalFree(buffer), nullptr) << "the caller frees the system's own buffer";
    EXPECT_EQ(afx::platform::liveLocalBlockCount(), blocks);
}

TEST_F(SystemErrorText, AnUnknownCodeGivesAnEmptyTextAndTheCodeUnchanged) {
    for (DWORD code : {DWORD(0xDEADBEEF), DWORD(0x2000FFFF)}) {
        std::string text = "stale";
        EXPECT_EQ(GetSystemErrorText(code, text), code);
        EXPECT_EQ(text, "");
        CString ctext = "stale";
        EXPECT_EQ(GetSystemErrorText(code, ctext), code);
        EXPECT_TRUE(ctext.IsEmpty());
        // Where the string forms empty their output, the buffer form returns null, so there is
        // nothing to free.
        EXPECT_EQ(GetSystemErrorText(code), nullptr);
    }
}

TEST_F(SystemErrorText, ReportLastErrorShowsTheCodeThatWasCurrentWhenCalled) {
    afx::platform::clearMessageBoxes();
    // The second code is the platform's own, the third unknown: fetching its text sets a last
    // error of its own.
    for (DWORD code :
         {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_SHARING_VIOLATION), DWORD(0xDEADBEEF)}) {
        std::string expected = code == ERROR_ACCESS_DENIED ? systemText(EACCES)
                               : code == ERROR_SHARING_VIOLATION
                                   ? "The process cannot access the file because it is being "
                                     "used by another process.\r\n"
                                   : "";
        // Answers are used in order: the std::string call gets IDCANCEL and the CString call
        // IDRETRY, so each round must use up exactly two.
        afx::platform::queueMessageBoxAnswer(IDCANCEL);
        afx::platform::queueMessageBoxAnswer(IDRETRY);
        DWORD stored = 0;
        std::string text = "stale";
        SetLastError(code);
        EXPECT_EQ(ReportLastError(stored, text, MB_OKCANCEL | MB_ICONHAND), IDCANCEL);
        EXPECT_EQ(stored, code);
        EXPECT_EQ(text, expected);

        DWORD cstored = 0;
        CString ctext = "stale";
        // Set again because the previous call may have left another last error behind.
        SetLastError(code);
        EXPECT_EQ(ReportLastError(cstored, ctext, MB_RETRYCANCEL), IDRETRY);
        EXPECT_EQ(cstored, code);
        EXPECT_EQ(std::string(ctext), expected);
    }
    // Three codes with two calls each give six boxes: 0 and 1 for access denied, 2 and 3 for the
    // sharing violation, 4 and 5 for the unknown code. Even indexes come from the std::string
    // form.
    auto boxes = afx::platform::shownMessageBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].text, systemText(EACCES));
    EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONHAND));
    EXPECT_EQ(boxes[1].type, UINT(MB_RETRYCANCEL));
    EXPECT_EQ(boxes[2].text, "The process cannot access the file because it is being used by "
                             "another process.\r\n")
        << "a sharing violation has its text";
    EXPECT_EQ(boxes[4].text, "") << "only an unknown code shows an empty box";
    afx::platform::clearMessageBoxes();
}

} // namespace
