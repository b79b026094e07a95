#include "platform/kernel/File.h"

#include "platform/kernel/FileLock.h"
#include "platform/kernel/FileObject.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace afx::platform;

namespace {

constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

} // namespace

// "COMn" and "\\.\COMn" (n 1..256, any case) name the n-th serial line; nothing else does.
std::string afx::platform::fileSystemPath(const char* name) {
    if (!name)
        return {};
    const char* p = name;
    if (std::strncmp(p, R"(\\.\)", 4) == 0)
        p += 4;
    if (std::strlen(p) >= 4 && std::strlen(p) <= 6 && std::toupper(p[0]) == 'C' &&
        std::toupper(p[1]) == 'O' && std::toupper(p[2]) == 'M' && p[3] >= '1' && p[3] <= '9') {
        int n = 0;
        for (const char* d = p + 3; *d; ++d) {
            if (!std::isdigit(static_cast<unsigned char>(*d)))
                return name;
            n = n * 10 + (*d - '0');
        }
        if (n >= 1 && n <= 256)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return name;
}

namespace {

// The sharing records of one open: a read lock on each byte that describes it, far beyond any
// real data so that no byte-range lock of a program on its own data meets them.
constexpr off_t kShareBase = off_t(0x7FFFFFFF00000000LL);
enum ShareSlot { kReads, kWrites, kDeniesRead, kDeniesWrite };

bool setRecord(int fd, ShareSlot slot) {
    return setFileLock(fd, F_RDLCK, false, kShareBase + slot, 1);
}

// Whether another open holds the record; an open never sees its own records.
bool heldByOther(int fd, ShareSlot slot) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = kShareBase + slot;
    lk.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lk) != 0)
        return false;
    return lk.l_type != F_UNLCK;
}

bool lockingUnsupported(int err) {
    return err == EINVAL || err == ENOLCK || err == EBADF;
}

// Records this open first and looks for conflicts after, so two racing openers can both be
// refused but never both admitted. Where the file system keeps no locks, nothing is enforced.
bool claimSharing(int fd, bool reads, bool writes, DWORD share) {
    bool denyRead = !(share & FILE_SHARE_READ), denyWrite = !(share & FILE_SHARE_WRITE);
    const std::pair<bool, ShareSlot> mine[] = {
        {reads, kReads}, {writes, kWrites}, {denyRead, kDeniesRead}, {denyWrite, kDeniesWrite}};
    for (const auto& [wanted, slot] : mine) {
        if (wanted && !setRecord(fd, slot))
            return lockingUnsupported(errno);
    }
    if ((reads && heldByOther(fd, kDeniesRead)) || (writes && heldByOther(fd, kDeniesWrite)) ||
        (denyRead && heldByOther(fd, kReads)) || (denyWrite && heldByOther(fd, kWrites)))
        return false;
    return true;
}

bool isOwnTerminal(const struct stat& st) {
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat other;
        if (::isatty(fd) && ::fstat(fd, &other) == 0 && other.st_rdev == st.st_rdev)
            return true;
    }
    return false;
}

// A port carries bytes unchanged: no line editing, echo, signals or newline translation.
void makeBinary(int fd) {
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                           IXOFF | IXANY | IMAXBEL);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

DWORD missingFileError(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    std::string parent = path.substr(0, slash);
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

int openRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::shared_ptr<FileObject> findFile(HANDLE h) {
    return findKernelObjectAs<FileObject>(h);
}

// The open file a transfer goes to, if the handle names one that was opened with the rights the
// transfer needs and the buffer is there; null, with the last error set, otherwise.
std::shared_ptr<FileObject> findFileFor(HANDLE h, DWORD rights, LPCVOID buffer, DWORD size) {
    auto file = findFile(h);
    if (!file)
        return nullptr;
    if (!(file->access() & rights)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!buffer && size) {
        SetLastError(ERROR_NOACCESS);
        return nullptr;
    }
    return file;
}

} // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = dwDesiredAccess & kReadRights;
    const bool writes = dwDesiredAccess & kWriteRights;
    const bool appendOnly = (dwDesiredAccess & FILE_APPEND_DATA) &&
                            !(dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
    bool create = false, exclusive = false, truncate = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        create = exclusive = true;
        break;
    case CREATE_ALWAYS:
        create = truncate = true;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        create = true;
        break;
    case TRUNCATE_EXISTING:
        if (!writes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    const std::string path = fileSystemPath(lpFileName);
    // Writers open for reading too where they may, so that their sharing records (read locks)
    // can be set; what the handle may do is still checked against the access asked for.
    int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (appendOnly ? O_APPEND : 0);
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    auto openAs = [&](int extra) {
        if (!writes)
            return openRetrying(path.c_str(), base | O_RDONLY | extra, mode);
        int fd = openRetrying(path.c_str(), base | O_RDWR | extra, mode);
        if (fd < 0 && errno == EACCES && !reads)
            fd = openRetrying(path.c_str(), base | O_WRONLY | extra, mode);
        return fd;
    };

    bool existed = true;
    int fd = -1;
    if (exclusive) {
        fd = openAs(O_CREAT | O_EXCL);
        existed = false;
    } else {
        // Opening first and creating only when missing tells whether the file was there, and
        // never truncates before the sharing check below has admitted this open.
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd = openAs(0);
            if (fd >= 0 || errno != ENOENT || !create)
                break;
            fd = openAs(O_CREAT | O_EXCL);
            if (fd >= 0 || errno != EEXIST) {
                existed = false;
                break;
            }
        }
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST && exclusive)
            SetLastError(ERROR_FILE_EXISTS);
        else if (err == ENOENT)
            SetLastError(missingFileError(path));
        else if (err == EISDIR)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastError(win32ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }

    auto fail = [&](DWORD code) {
        ::close(fd);
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(win32ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (!claimSharing(fd, reads, writes, dwShareMode))
        return fail(ERROR_SHARING_VIOLATION);
    if (truncate && existed && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        return fail(win32ErrorFromErrno(errno));
    if (S_ISCHR(st.st_mode) && ::isatty(fd) && !isOwnTerminal(st))
        makeBinary(fd);
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    HANDLE h = insertKernelObject(std::make_shared<FileObject>(fd, dwDesiredAccess, true));
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = findFileFor(hFile, kReadRights, lpBuffer, nNumberOfBytesToRead);
    if (!file)
        return FALSE;
    ssize_t n;
    do
        n = ::read(file->fd(), lpBuffer, nNumberOfBytesToRead);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = DWORD(n);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = findFileFor(hFile, kWriteRights, lpBuffer, nNumberOfBytesToWrite);
    if (!file)
        return FALSE;
    // Synchronous: the call returns once every byte is written or the device refuses more.
    const char* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = ::write(file->fd(), p + done, nNumberOfBytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            setLastErrorFromErrno();
            return FALSE;
        }
        done += DWORD(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = findFile(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(file->fd(), &st) != 0) {
        setLastErrorFromErrno();
        return INVALID_FILE_SIZE;
    }
    auto size = std::uint64_t(S_ISREG(st.st_mode) ? st.st_size : 0);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size >> 32);
    // A size whose low half looks like the failure value is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    auto file = findFile(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int whence;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the distance is a signed 64-bit number; without one, the low part is a
    // signed 32-bit distance.
    std::int64_t distance =
        lpDistanceToMoveHigh
            ? std::int64_t((std::uint64_t(std::uint32_t(*lpDistanceToMoveHigh)) << 32) |
                           std::uint32_t(lDistanceToMove))
            : std::int64_t(lDistanceToMove);
    off_t from = 0;
    if (whence != SEEK_SET) {
        from = ::lseek(file->fd(), 0, whence);
        if (from < 0) {
            setLastErrorFromErrno();
            return INVALID_SET_FILE_POINTER;
        }
    }
    if ((distance < 0 && from + distance < 0) || (distance > 0 && from > LLONG_MAX - distance)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = from + distance;
    if (!lpDistanceToMoveHigh && target > std::int64_t(0xFFFFFFFE)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the position would not fit the answer
        return INVALID_SET_FILE_POINTER;
    }
    off_t at = ::lseek(file->fd(), off_t(target), SEEK_SET);
    if (at < 0) {
        setLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = LONG(std::uint64_t(at) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(std::uint64_t(at));
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = findFileFor(hFile, kWriteRights, nullptr, 0);
    if (!file)
        return FALSE;
    int rc = ::isatty(file->fd()) ? ::tcdrain(file->fd()) : ::fsync(file->fd());
    if (rc != 0 && errno != EINVAL && errno != EROFS) { // pipes and the like hold nothing back
        setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}
