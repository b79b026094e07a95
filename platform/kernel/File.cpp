#include "platform/kernel/File.h"

#include "platform/kernel/FileLock.h"
#include "platform/kernel/FileObject.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The sharing records of one open: locks on the bytes of four slots that describe it, far beyond
// any real data so that no byte-range lock of a program on its own data meets them. An open that
// can read holds a read lock on its slot's first byte, shared with every other such open; a
// write-only open (which may not hold read locks) holds a write lock on a byte of the slot that
// no other open holds. Another open's record in a slot, of either kind, is a lock that this open
// could not set over the whole slot.
constexpr off_t kSlotSpan = off_t(1) << 20;
enum ShareSlot { kReads, kWrites, kDeniesRead, kDeniesWrite };

off_t slotStart(ShareSlot slot) {
    return kShareRecordsBase + off_t(slot) * kSlotSpan;
}

bool setRecord(int fd, bool canRead, ShareSlot slot) {
    if (canRead)
        return setFileLock(fd, F_RDLCK, false, slotStart(slot), 1);
    // Start at a byte of this process's own, so that openers rarely try each other's bytes.
    static std::atomic<unsigned> next{0};
    const auto first = off_t((unsigned(::getpid()) * 7919u + next++) % unsigned(kSlotSpan - 1));
    for (off_t i = 0; i < kSlotSpan - 1; ++i) {
        const off_t at = slotStart(slot) + 1 + (first + i) % (kSlotSpan - 1);
        if (setFileLock(fd, F_WRLCK, false, at, 1))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
    }
    errno = ENOLCK;
    return false;
}

// Whether another open holds a record in the slot; an open never sees its own records. Nothing
// when the question cannot be asked (errno set).
std::optional<bool> heldByOther(int fd, ShareSlot slot) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = slotStart(slot);
    lk.l_len = kSlotSpan;
    if (::fcntl(fd, F_OFD_GETLK, &lk) != 0)
        return std::nullopt;
    return lk.l_type != F_UNLCK;
}

// Records this open first and looks for conflicts after, so two racing openers can both be
// refused but never both admitted. A record that cannot be set or read is a check that cannot be
// made, and the open fails rather than go unchecked.
DWORD claimSharing(int fd, bool canRead, bool reads, bool writes, DWORD share) {
    const bool denyRead = !(share & FILE_SHARE_READ), denyWrite = !(share & FILE_SHARE_WRITE);
    const std::pair<bool, ShareSlot> mine[] = {
        {reads, kReads}, {writes, kWrites}, {denyRead, kDeniesRead}, {denyWrite, kDeniesWrite}};
    auto unchecked = [] {
        const int err = errno;
        return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP ? DWORD(ERROR_NOT_SUPPORTED)
                                                                   : win32ErrorFromErrno(err);
    };
    for (const auto& [wanted, slot] : mine) {
        if (wanted && !setRecord(fd, canRead, slot))
            return unchecked();
    }
    const std::pair<bool, ShareSlot> conflicts[] = {
        {reads, kDeniesRead}, {writes, kDeniesWrite}, {denyRead, kReads}, {denyWrite, kWrites}};
    for (const auto& [asked, slot] : conflicts) {
        if (!asked)
            continue;
        auto held = heldByOther(fd, slot);
        if (!held)
            return unchecked();
        if (*held)
            return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}

// The device of the process's controlling terminal (from /proc), or 0 when it has none.
dev_t controllingTerminal() {
    int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    // The name in parentheses may hold anything; the fields after the last ')' do not.
    const char* p = std::strrchr(buf, ')');
    int field = 2;
    long long tty = 0;
    for (; p && *p; ++p) {
        if (*p == ' ' && ++field == 7) {
            tty = std::atoll(p + 1);
            break;
        }
    }
    return dev_t(tty);
}

// Whether a terminal is one the program and its user work in: the controlling terminal (also
// as /dev/tty), the system console or a virtual console, or the terminal of a standard stream.
bool isInteractiveTerminal(const struct stat& st) {
    const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    if (maj == 5 && (min == 0 || min == 1)) // /dev/tty, /dev/console
        return true;
    if (maj == 4 && min < 64) // /dev/tty0 .. /dev/tty63
        return true;
    if (st.st_rdev == controllingTerminal())
        return true;
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat other;
        if (::isatty(fd) && ::fstat(fd, &other) == 0 && other.st_rdev == st.st_rdev)
            return true;
    }
    return false;
}

// Whether a terminal device is a serial port's hardware (a UART, a USB adapter): the kernel
// shows a device behind it, as it does for no pseudo-terminal or console.
bool isSerialHardware(const struct stat& st) {
    const std::string link = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                             std::to_string(minor(st.st_rdev)) + "/device";
    return ::access(link.c_str(), F_OK) == 0;
}

bool isPortName(const char* name) {
    return fileSystemPath(name) != name;
}

} // namespace

// A port carries bytes unchanged: no line editing, echo, signals or newline translation.
void afx::platform::makeSerialLine(FileObject& file) {
    if (file.serialLine.exchange(true))
        return;
    struct stat st;
    if (::fstat(file.fd(), &st) != 0 || !::isatty(file.fd()) || isInteractiveTerminal(st))
        return;
    termios t;
    if (::tcgetattr(file.fd(), &t) != 0)
        return;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                           IXOFF | IXANY | IMAXBEL);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(file.fd(), TCSANOW, &t);
}

namespace {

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
    // Opened for exactly the access asked for: a write-only open of a FIFO must not be a reader
    // of it too, or a write would never learn that its reader has gone.
    const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (appendOnly ? O_APPEND : 0) |
                     (reads && writes ? O_RDWR
                      : writes        ? O_WRONLY
                                      : O_RDONLY);
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    auto openAs = [&](int extra) { return openRetrying(path.c_str(), base | extra, mode); };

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
    if (DWORD sharing = claimSharing(fd, reads || !writes, reads, writes, dwShareMode))
        return fail(sharing);
    if (truncate && existed && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        return fail(win32ErrorFromErrno(errno));
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    auto file = std::make_shared<FileObject>(fd, dwDesiredAccess, true);
    // A port's name, or a serial adapter's device, opens a serial line; any other terminal stays
    // as its user set it until the program treats it as a port.
    if (S_ISCHR(st.st_mode) && ::isatty(fd) && (isPortName(lpFileName) || isSerialHardware(st)))
        makeSerialLine(*file);
    HANDLE h = insertKernelObject(std::move(file));
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll, at least 0; -1 (no limit) without a deadline.
int remainingMs(const std::optional<Clock::time_point>& deadline) {
    if (!deadline)
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

// Waits until the descriptor is ready for `events` or the time is up; false on time-out.
bool waitReady(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return true; // the transfer itself will report what is wrong
    }
}

std::optional<Clock::time_point> deadlineAfter(std::uint64_t ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

DWORD writeError(int err) {
    return err == EPIPE ? DWORD(ERROR_NO_DATA) : win32ErrorFromErrno(err);
}

// A read under the handle's time limits, as COMMTIMEOUTS describe them.
bool readTimed(const FileObject& file, char* buffer, DWORD size, DWORD& done) {
    const TransferTimeouts t = file.timeouts();
    constexpr DWORD kMax = 0xFFFFFFFF;
    std::optional<Clock::time_point> deadline;
    bool firstByteEnds = false;
    if (t.readInterval == kMax && t.readMultiplier == 0 && t.readConstant == 0) {
        deadline = Clock::now(); // what has arrived, at once
    } else if (t.readInterval == kMax && t.readMultiplier == kMax && t.readConstant > 0 &&
               t.readConstant < kMax) {
        deadline = deadlineAfter(t.readConstant);
        firstByteEnds = true;
    } else if (t.readMultiplier || t.readConstant) {
        deadline = deadlineAfter(std::uint64_t(t.readMultiplier) * size + t.readConstant);
    }
    const bool interval = t.readInterval != 0 && t.readInterval != kMax;
    while (done < size) {
        ssize_t n = ::read(file.fd(), buffer + done, size - done);
        if (n > 0) {
            done += DWORD(n);
            if (firstByteEnds)
                break;
            continue;
        }
        if (n == 0)
            break; // the end of the data
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            setLastErrorFromErrno();
            return false;
        }
        int wait = remainingMs(deadline);
        if (interval && done > 0)
            wait = wait < 0 ? int(t.readInterval) : std::min(wait, int(t.readInterval));
        if (wait == 0 || !waitReady(file.fd(), POLLIN, wait))
            break; // a time-out ends the read with what has arrived
    }
    return true;
}

} // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = findFileFor(hFile, kReadRights, lpBuffer, nNumberOfBytesToRead);
    if (!file)
        return FALSE;
    DWORD done = 0;
    if (file->hasTimeouts()) {
        BOOL ok = readTimed(*file, static_cast<char*>(lpBuffer), nNumberOfBytesToRead, done);
        if (lpNumberOfBytesRead)
            *lpNumberOfBytesRead = done;
        return ok;
    }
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

// Synchronous: the call returns once every byte is written, the device refuses more, or the
// handle's write time limit has passed (then with fewer bytes written, as a port's time-out
// ends a write). A reader that has gone fails the write with ERROR_NO_DATA; no signal is raised.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = findFileFor(hFile, kWriteRights, lpBuffer, nNumberOfBytesToWrite);
    if (!file)
        return FALSE;
    std::optional<Clock::time_point> deadline;
    if (file->hasTimeouts()) {
        const TransferTimeouts t = file->timeouts();
        if (t.writeMultiplier || t.writeConstant)
            deadline = deadlineAfter(std::uint64_t(t.writeMultiplier) * nNumberOfBytesToWrite +
                                     t.writeConstant);
    }
    const bool guardPipe = file->mayBreakPipe();
    const char* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = guardPipe
                        ? writeWithoutSigpipe(file->fd(), p + done, nNumberOfBytesToWrite - done)
                        : ::write(file->fd(), p + done, nNumberOfBytesToWrite - done);
        if (n >= 0) {
            done += DWORD(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            int wait = remainingMs(deadline);
            if (wait != 0 && waitReady(file->fd(), POLLOUT, wait))
                continue;
            break; // timed out
        }
        if (lpNumberOfBytesWritten)
            *lpNumberOfBytesWritten = done;
        SetLastError(writeError(errno));
        return FALSE;
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL afx::platform::setWriteTimeLimit(HANDLE hFile, DWORD ms) {
    auto file = findFile(hFile);
    if (!file)
        return FALSE;
    TransferTimeouts t = file->timeouts();
    t.writeMultiplier = 0;
    t.writeConstant = ms;
    if (!file->setTimeouts(t)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

long afx::platform::fileLinkCount(HANDLE hFile) {
    auto file = findFile(hFile);
    if (!file)
        return -1;
    struct stat st;
    if (::fstat(file->fd(), &st) != 0) {
        setLastErrorFromErrno();
        return -1;
    }
    return long(st.st_nlink);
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
