/*
 * Looks up the process's tracer in /proc/self/status, and raises SIGTRAP to stop in it.
 */
#include "platform/kernel/Debugger.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BOOL WINAPI IsDebuggerPresent() {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return FALSE;
    buf[n] = '\0';
    const char* p = std::strstr(buf, "TracerPid:");
    // The 10 skips the label itself; a tracer number of 0 means none.
    return p && std::atol(p + 10) != 0 ? TRUE : FALSE;
}

void WINAPI DebugBreak() {
    std::raise(SIGTRAP);
}
