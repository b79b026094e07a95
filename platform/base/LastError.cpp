#include "platform/base/Errors.h"

#include <cerrno>
#include <iterator>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrnoMapping {
    int err;
    DWORD code;
};

// One table serves both directions: an errno value maps to the code of its first row, a code
// back to the errno of its first row. The second ENOENT row only gives "path not found" the
// text of a missing file or directory, which is what it means.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_PRIVILEGE_NOT_HELD},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENODEV, ERROR_BAD_UNIT},
    {ENXIO, ERROR_BAD_DEVICE},
    {EIO, ERROR_GEN_FAILURE},
    {ESPIPE, ERROR_SEEK},
    {EBUSY, ERROR_BUSY},
    {EAGAIN, ERROR_LOCK_VIOLATION},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_HANDLE_DISK_FULL},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EISDIR, ERROR_DIRECTORY},
    {ECANCELED, ERROR_CANCELLED},
    {ECONNREFUSED, ERROR_CONNECTION_REFUSED},
    {EFAULT, ERROR_NOACCESS},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {E2BIG, ERROR_BAD_LENGTH},
    {ENOTTY, ERROR_INVALID_FUNCTION},
    {ESRCH, ERROR_INVALID_THREAD_ID},
    {EDEADLK, ERROR_POSSIBLE_DEADLOCK},
    {EINTR, ERROR_OPERATION_ABORTED},
    {ENOBUFS, ERROR_OUTOFMEMORY},
    {EILSEQ, ERROR_INVALID_DATA},
};

} // namespace

DWORD WINAPI GetLastError() { return t_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

namespace afx::platform {

DWORD win32ErrorFromErrno(int err) {
    if (err == 0)
        return ERROR_SUCCESS;
    for (const auto& row : kErrnoTable) {
        if (row.err == err)
            return row.code;
    }
    return ERROR_GEN_FAILURE;
}

int errnoFromWin32Error(DWORD code) {
    if (code == ERROR_SUCCESS)
        return 0;
    for (const auto& row : kErrnoTable) {
        if (row.code == code)
            return row.err;
    }
    return 0;
}

DWORD setLastErrorFromErrno() {
    DWORD code = win32ErrorFromErrno(errno);
    t_lastError = code;
    return code;
}

} // namespace afx::platform
