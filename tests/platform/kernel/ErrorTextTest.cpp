/*
 * Tests FormatMessageA for system error codes, and the LocalAlloc and LocalFree pair that owns the
 * buffers it allocates. Codes with a POSIX counterpart are compared with the C library's own text,
 * and a long list of codes is checked just for having some text that ends in a line break. The
 * remaining tests cover failure: unknown codes, a missing or too small buffer, and pointers that
 * LocalFree must refuse. Failures are read from the return value first and then from GetLastError,
 * before another call can change it.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

class ErrorText : public afx::test::PlatformTest {
protected:
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // which receives a new block. That is why the calls cast &text to LPSTR and free the result
    // with LocalFree.
    static constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // The expected text in the language of the user's environment, which the empty locale name
    // selects. If that locale is not installed, newlocale gives null and the "C" locale is used
    // instead. The text is copied into a string before freelocale, since it may belong to the
    // locale.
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
    // Counted before the loop, so the check at the end compares a difference and blocks that were
    // live earlier do not matter.
    const std::size_t blocks = afx::platform::liveLocalBlockCount();
    struct Case {
        DWORD code;
        int err;
    } cases[] = {{ERROR_FILE_NOT_FOUND, ENOENT},
                 {ERROR_ACCESS_DENIED, EACCES},
                 {ERROR_DISK_FULL, ENOSPC},
                 {ERROR_SUCCESS, 0}};
    for (const auto& c : cases) {
        // Starts as a non-null value that points to no block, so the text can be right only if the
        // call stores a pointer of its own.
        char* text = reinterpret_cast<char*>(1);
        DWORD n = FormatMessageA(kFlags, nullptr, c.code, 0x400, reinterpret_cast<LPSTR>(&text), 0,
                                 nullptr);
        ASSERT_NE(text, nullptr) << c.code;
        std::string expected = cText(c.err) + "\r\n";
        EXPECT_EQ(std::string(text), expected);
        // The count includes the line break but not the closing zero. For "No such file or
        // directory" that is 25 + 2 = 27.
        EXPECT_EQ(n, expected.size());
        EXPECT_EQ(LocalFree(text), nullptr);
    }
    EXPECT_EQ(afx::platform::liveLocalBlockCount(), blocks);
}

// Every code the platform sets has a text, the ones without a POSIX counterpart included, so a
// program reporting its last error never shows an empty box.
TEST_F(ErrorText, EveryCodeThePlatformSetsHasAText) {
    // A code that the platform newly starts to set belongs in this list too, or nothing here
    // checks that it has a text.
    const DWORD codes[] = {ERROR_INVALID_FUNCTION,
                           ERROR_FILE_NOT_FOUND,
                           ERROR_PATH_NOT_FOUND,
                           ERROR_TOO_MANY_OPEN_FILES,
                           ERROR_ACCESS_DENIED,
                           ERROR_INVALID_HANDLE,
                           ERROR_NOT_ENOUGH_MEMORY,
                           ERROR_INVALID_DATA,
                           ERROR_OUTOFMEMORY,
                           ERROR_INVALID_DRIVE,
                           ERROR_NOT_SAME_DEVICE,
                           ERROR_NO_MORE_FILES,
                           ERROR_WRITE_PROTECT,
                           ERROR_BAD_UNIT,
                           ERROR_NOT_READY,
                           ERROR_BAD_COMMAND,
                           ERROR_CRC,
                           ERROR_BAD_LENGTH,
                           ERROR_SEEK,
                           ERROR_WRITE_FAULT,
                           ERROR_READ_FAULT,
                           ERROR_GEN_FAILURE,
                           ERROR_SHARING_VIOLATION,
                           ERROR_LOCK_VIOLATION,
                           ERROR_HANDLE_EOF,
                           ERROR_HANDLE_DISK_FULL,
                           ERROR_NOT_SUPPORTED,
                           ERROR_FILE_EXISTS,
                           ERROR_CANNOT_MAKE,
                           ERROR_INVALID_PARAMETER,
                           ERROR_BROKEN_PIPE,
                           ERROR_OPEN_FAILED,
                           ERROR_BUFFER_OVERFLOW,
                           ERROR_DISK_FULL,
                           ERROR_CALL_NOT_IMPLEMENTED,
                           ERROR_SEM_TIMEOUT,
                           ERROR_INSUFFICIENT_BUFFER,
                           ERROR_INVALID_NAME,
                           ERROR_MOD_NOT_FOUND,
                           ERROR_PROC_NOT_FOUND,
                           ERROR_NEGATIVE_SEEK,
                           ERROR_DIR_NOT_EMPTY,
                           ERROR_BUSY,
                           ERROR_ALREADY_EXISTS,
                           ERROR_FILENAME_EXCED_RANGE,
                           ERROR_NO_DATA,
                           ERROR_MORE_DATA,
                           ERROR_WAIT_NO_CHILDREN,
                           ERROR_DIRECTORY,
                           ERROR_NOT_OWNER,
                           ERROR_TOO_MANY_POSTS,
                           ERROR_OPERATION_ABORTED,
                           ERROR_IO_INCOMPLETE,
                           ERROR_IO_PENDING,
                           ERROR_NOACCESS,
                           ERROR_INVALID_FLAGS,
                           ERROR_NO_TOKEN,
                           ERROR_BAD_DEVICE,
                           ERROR_CANCELLED,
                           ERROR_CONNECTION_REFUSED,
                           ERROR_PRIVILEGE_NOT_HELD,
                           ERROR_INVALID_WINDOW_HANDLE,
                           ERROR_INVALID_MENU_HANDLE,
                           ERROR_INVALID_CURSOR_HANDLE,
                           ERROR_INVALID_ACCEL_HANDLE,
                           ERROR_WINDOW_OF_OTHER_THREAD,
                           ERROR_CLASS_ALREADY_EXISTS,
                           ERROR_CLASS_DOES_NOT_EXIST,
                           ERROR_CLASS_HAS_WINDOWS,
                           ERROR_INVALID_INDEX,
                           ERROR_INVALID_ICON_HANDLE,
                           ERROR_CLIPBOARD_NOT_OPEN,
                           ERROR_INVALID_THREAD_ID,
                           ERROR_NON_MDICHILD_WINDOW,
                           ERROR_TIMEOUT,
                           ERROR_RESOURCE_DATA_NOT_FOUND,
                           ERROR_RESOURCE_TYPE_NOT_FOUND,
                           ERROR_RESOURCE_NAME_NOT_FOUND,
                           ERROR_RESOURCE_LANG_NOT_FOUND,
                           ERROR_MR_MID_NOT_FOUND,
                           ERROR_CANT_RESOLVE_FILENAME,
                           ERROR_POSSIBLE_DEADLOCK};
    for (DWORD code : codes) {
        char buf[512];
        // This form writes into the caller's buffer, so there is nothing to free.
        DWORD n =
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, buf, sizeof buf, nullptr);
        // More than 2 means that at least one character comes before the line break. It also keeps
        // buf + n - 2 inside the buffer, so this has to be a fatal check.
        ASSERT_GT(n, 2u) << code;
        EXPECT_EQ(std::string(buf + n - 2), "\r\n") << code;
    }
    char buf[512];
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_SHARING_VIOLATION, 0, buf,
                             sizeof buf, nullptr),
              0u);
    // This wording is compared as a fixed English string, whereas the texts taken from the C
    // library follow the user's locale.
    EXPECT_STREQ(buf, "The process cannot access the file because it is being used by another "
                      "process.\r\n");
}

TEST_F(ErrorText, CodesWithoutATextAndBadRequestsGiveNone) {
    for (DWORD code : {DWORD(0x12345678), DWORD(0xFFFFFFFF)}) {
        char* text = nullptr;
        EXPECT_EQ(
            FormatMessageA(kFlags, nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr),
            0u);
        // The pointer is still null after a failure, so a caller has no block to free.
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
    }
    // When the call is to allocate, a null buffer leaves it nowhere to store the pointer, so it is
    // refused although the code itself has a text.
    EXPECT_EQ(FormatMessageA(kFlags, nullptr, ERROR_FILE_NOT_FOUND, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // Four bytes can't hold the text, its line break and the closing zero. The call then gives 0
    // and an error, not a shortened text.
    char small[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                             sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(ErrorText, LocalFreeRefusesWhatItDidNotHandOut) {
    int onStack = 0;
    // LocalFree answers null when it succeeds and hands the pointer back when it refuses. Freeing
    // null gives null as well, so that result alone does not show that a block was freed.
    EXPECT_EQ(LocalFree(&onStack), &onStack);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    HLOCAL block = LocalAlloc(LPTR, 16);
    ASSERT_NE(block, nullptr);
    // LPTR asks for zeroed memory; index 15 is the last of the 16 bytes.
    EXPECT_EQ(static_cast<char*>(block)[15], 0);
    EXPECT_EQ(LocalFree(block), nullptr);
    // The freed pointer is passed only as a value and not read through. No allocation may come
    // between the two frees: a new block could get the same address, and the second call would
    // then free that one.
    EXPECT_EQ(LocalFree(block), block) << "a second free is refused";
}

} // namespace
