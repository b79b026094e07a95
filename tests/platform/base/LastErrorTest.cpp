/*
 * Checks the last-error value and its translation to and from errno. A second thread proves that
 * each thread has its own slot, and a table of pairs is then read in both directions, with the
 * lossy cases tested apart from it. The closing calls set errno by hand and let the library store
 * the translated code for GetLastError.
 */
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 1;
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
    }).join();
    EXPECT_EQ(seenByOther, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(LastError, MapsPosixErrorsBothWays) {
    struct Case {
        int err;
        DWORD code;
    } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
                 {EBADF, ERROR_INVALID_HANDLE},  {EEXIST, ERROR_ALREADY_EXISTS},
                 {ENOSPC, ERROR_DISK_FULL},      {EINVAL, ERROR_INVALID_PARAMETER}};
    for (const auto& c : cases) {
        EXPECT_EQ(afx::platform::win32ErrorFromErrno(c.err), c.code) << c.err;
        EXPECT_EQ(afx::platform::errnoFromWin32Error(c.code), c.err) << c.code;
    }
    // ENOTDIR does not survive a round trip: it maps to ERROR_PATH_NOT_FOUND, which maps back to
    // ENOENT, so it stays out of the table.
    EXPECT_EQ(afx::platform::win32ErrorFromErrno(ENOTDIR), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(afx::platform::errnoFromWin32Error(ERROR_PATH_NOT_FOUND), ENOENT)
        << "a missing path reads as a missing file or directory, not as a file in the way";
    EXPECT_EQ(afx::platform::errnoFromWin32Error(ERROR_INVALID_WINDOW_HANDLE), 0)
        << "a code with no POSIX counterpart";
    errno = ENOTDIR;
    EXPECT_EQ(afx::platform::setLastErrorFromErrno(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

} // namespace
