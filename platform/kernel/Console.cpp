/*
 * Presents descriptors 0, 1 and 2 as Win32 standard handles and tracks whether the process counts
 * as attached to its terminal. Handles and the attached flag are set up during static
 * initialization and are then read and changed under one mutex. AllocConsole and FreeConsole only
 * flip the flag; no terminal is opened or closed for them, and GetStdHandle works the same in
 * either state.
 */
#include "platform/kernel/Console.h"

#include "platform/kernel/File.h"
#include "platform/kernel/FileObject.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace afx::platform;

namespace {

struct ConsoleState {
    std::mutex mutex;
    HANDLE streams[3] = {nullptr, nullptr, nullptr};
    bool attached = false;
};

ConsoleState& console() {
    static ConsoleState state;
    return state;
}

// Redirected streams do not rule out a terminal: /dev/tty opens only when the process has a
// controlling one. O_NOCTTY keeps the check from acquiring one.
bool hasTerminal() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::isatty(fd))
            return true;
    }
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    ::close(tty);
    return true;
}

// The final false marks the descriptor as not owned, so retiring the handle leaves it open.
HANDLE makeStream(int fd) {
    DWORD access = fd == 0 ? GENERIC_READ : GENERIC_WRITE;
    return insertKernelObject(std::make_shared<FileObject>(fd, access, false));
}

// The handles exist from the start, so a program's first GetStdHandle allocates nothing.
[[maybe_unused]] const bool g_consoleReady = [] {
    // Going through console() constructs the state before this initializer uses it.
    ConsoleState& c = console();
    for (int fd = 0; fd <= 2; ++fd)
        c.streams[fd] = makeStream(fd);
    c.attached = hasTerminal();
    return true;
}();

} // namespace

BOOL WINAPI AllocConsole() {
    ConsoleState& c = console();
    std::lock_guard lock(c.mutex);
    if (c.attached) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!hasTerminal()) {
        SetLastError(ERROR_BAD_DEVICE);
        return FALSE;
    }
    c.attached = true;
    return TRUE;
}

BOOL WINAPI FreeConsole() {
    ConsoleState& c = console();
    std::lock_guard lock(c.mutex);
    if (!c.attached) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    c.attached = false;
    return TRUE;
}

HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
    int fd;
    switch (nStdHandle) {
    case STD_INPUT_HANDLE:
        fd = 0;
        break;
    case STD_OUTPUT_HANDLE:
        fd = 1;
        break;
    case STD_ERROR_HANDLE:
        fd = 2;
        break;
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    ConsoleState& c = console();
    std::lock_guard lock(c.mutex);
    // A program may have closed the handle, so it is looked up again and replaced if it no longer
    // names a file object.
    if (!findKernelObjectAs<FileObject>(c.streams[fd]))
        c.streams[fd] = makeStream(fd);
    return c.streams[fd];
}

BOOL WINAPI SetConsoleScreenBufferSize(HANDLE hConsoleOutput, COORD dwSize) {
    auto file = findKernelObjectAs<FileObject>(hConsoleOutput);
    ConsoleState& c = console();
    {
        std::lock_guard lock(c.mutex);
        // A handle that owns its descriptor, such as one from opening a file, is not a standard
        // stream and is refused even if it is a terminal.
        if (!file || file->owned() || !c.attached || !::isatty(file->fd())) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    winsize ws{};
    if (::ioctl(file->fd(), TIOCGWINSZ, &ws) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    // In a window of 80 by 25, a buffer of 80 by 300 passes and 79 by 300 fails. The upper limit
    // needs no check, since a SHORT cannot exceed 32767.
    if (dwSize.X <= 0 || dwSize.Y <= 0 || dwSize.X < ws.ws_col || dwSize.Y < ws.ws_row) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
