/*
 * Opens a pseudo-terminal pair, keeps both ends for the object's lifetime and gives tests bounded
 * ways to read the master or run a child on the slave. Bytes written to the slave, by a child or
 * by code that opened its path, come out of read() or drain(), which poll before reading so that
 * silence cannot block them. runChild() waits by polling too, so a stuck child ends as -1.
 */
#include "tests/support/PseudoTerminal.h"

#include "tests/support/PlatformTest.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace afx::test {

PseudoTerminal::PseudoTerminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    char name[256];
    if (::openpty(&master_, &slave_, name, &raw, &ws) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
}

// One deadline covers the whole call: the time left is worked out again for each chunk, and a
// short result is how the caller sees a timeout.
std::string PseudoTerminal::read(std::size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[4096];
        // Capped at what is still missing, so bytes beyond count stay in the terminal for the next
        // read or drain.
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.append(buf, std::size_t(n));
    }
    return out;
}

// The quiet period starts afresh after each chunk, so a steady writer keeps this going without an
// upper limit.
std::string PseudoTerminal::drain(std::chrono::milliseconds quiet) {
    std::string out;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(quiet.count())) <= 0)
            return out;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, std::size_t(n));
    }
}

int PseudoTerminal::runChild(const std::string& entry, const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout) {
    ChildCommand command(entry, args);
    if (!command.valid())
        return -1;
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::setsid();
        int tty = ::open(slavePath_.c_str(), O_RDWR); // the new session's controlling terminal
        // _exit skips the exit handlers and stdio buffers copied from the test process; 125 means
        // the terminal did not open, 126 that exec failed.
        if (tty < 0)
            ::_exit(125);
        ::ioctl(tty, TIOCSCTTY, 0);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::execv(command.path(), command.argv());
        ::_exit(126);
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // A child killed by a signal answers -1, just as a timeout does.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace afx::test
