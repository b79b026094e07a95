#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

class ErrorText : public afx::test::PlatformTest {
protected:
    static constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    static std::string cText(int err) {
        locale_t user = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        if (!user)
            user = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        std::string text = strerror_l(err, user);
        freelocale(user);
        return text;
    }
};

TEST_F(ErrorText, AKnownCodeGivesTheCLibrarysTextWithItsLineBreak) {
    const std::size_t blocks = afx::platform::liveLocalBlockCount();
    struct Case {
        DWORD code;
        int err;
    } cases[] = {{ERROR_FILE_NOT_FOUND, ENOENT},
                 {ERROR_ACCESS_DENIED, EACCES},
                 {ERROR_SHARING_VIOLATION, 0}, // no POSIX counterpart
                 {ERROR_DISK_FULL, ENOSPC},
                 {ERROR_SUCCESS, 0}};
    for (const auto& c : cases) {
        char* text = reinterpret_cast<char*>(1);
        DWORD n = FormatMessageA(kFlags, nullptr, c.code, 0x400, reinterpret_cast<LPSTR>(&text), 0,
                                 nullptr);
        if (c.err == 0 && c.code != ERROR_SUCCESS) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
            continue;
        }
        ASSERT_NE(text, nullptr) << c.code;
        std::string expected = cText(c.err) + "\r\n";
        EXPECT_EQ(std::string(text), expected);
        EXPECT_EQ(n, expected.size());
        EXPECT_EQ(LocalFree(text), nullptr);
    }
    EXPECT_EQ(afx::platform::liveLocalBlockCount(), blocks);
}

TEST_F(ErrorText, CodesWithoutATextAndBadRequestsGiveNone) {
    for (DWORD code : {DWORD(ERROR_INVALID_WINDOW_HANDLE), DWORD(0x12345678), DWORD(0xFFFFFFFF)}) {
        char* text = nullptr;
        EXPECT_EQ(
            FormatMessageA(kFlags, nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr),
            0u);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
    }
    EXPECT_EQ(FormatMessageA(kFlags, nullptr, ERROR_FILE_NOT_FOUND, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    char small[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                             sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(ErrorText, LocalFreeRefusesWhatItDidNotHandOut) {
    int onStack = 0;
    EXPECT_EQ(LocalFree(&onStack), &onStack);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    HLOCAL block = LocalAlloc(LPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<char*>(block)[15], 0);
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), block) << "a second free is refused";
}

} // namespace
