/*
 * Tests that a process's console is the terminal it runs on, and that there is none without a
 * terminal. AllocConsole and FreeConsole change the state of the whole process, so those checks
 * run in child processes, which answer with an exit code: 0, or the number of the failed step. One
 * child gets a pseudo-terminal, the other a new session with /dev/null as its streams. The closing
 * test works on the standard handles of the test process itself.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/PseudoTerminal.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using afx::test::PseudoTerminal;

class Console : public afx::test::PlatformTest {};

// Runs in a child whose terminal is the test's pseudo-terminal (80 x 24). Answers the number
// of the first step that failed, 0 when all held.
AFX_CHILD_MAIN(consoleOnTerminal) {
    if (AllocConsole() || GetLastError() != ERROR_ACCESS_DENIED)
        return 1; // the terminal is the process's console already
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD n = 0;
    if (!WriteFile(out, "hello\r\n", 7, &n, nullptr) || n != 7)
        return 2;
    if (!SetConsoleScreenBufferSize(out, COORD{80, 300}))
        return 3;
    // The terminal is 80 x 24, so 40 x 10 is too small in both directions.
    if (SetConsoleScreenBufferSize(out, COORD{40, 10}) || GetLastError() != ERROR_INVALID_PARAMETER)
        return 4; // smaller than the window
    if (!FreeConsole())
        return 5;
    if (SetConsoleScreenBufferSize(out, COORD{80, 300}) || GetLastError() != ERROR_INVALID_HANDLE)
        return 6; // no console any more
    // Attaching again makes the old handle usable for the console once more.
    if (!AllocConsole() || !SetConsoleScreenBufferSize(out, COORD{80, 300}))
        return 7;
    return 0;
}

TEST_F(Console, IsTheTerminalOfTheProcess) {
    PseudoTerminal pty;
    EXPECT_EQ(pty.runChild("consoleOnTerminal"), 0);
    // The bytes arrive as written, with no second carriage return put before the line feed.
    EXPECT_EQ(pty.drain(), "hello\r\n");
}

// Runs an entry point in a new session whose standard streams are /dev/null.
int runWithoutTerminal(const char* entry) {
    // readlink does not end the path with a zero, so one byte is kept back for it.
    char exe[4096];
    ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0)
        return -1;
    exe[len] = '\0';
    pid_t pid = ::fork();
    // The new session has no controlling terminal, and replacing descriptors 0 to 2 removes the
    // inherited ones.
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        ::execl(exe, exe, "--afx-child", entry, static_cast<char*>(nullptr));
        ::_exit(126);
    }
    int status = 0;
    // Polls for up to 6000 x 5 ms = 30 seconds, then kills and reaps the child. A child ended by a
    // signal gives -1, as a timeout does.
    for (int i = 0; i < 6000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(5000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

AFX_CHILD_MAIN(consoleWithoutTerminal) {
    // ERROR_ACCESS_DENIED would mean that a console is attached already, so the failure must have
    // another reason.
    if (AllocConsole() || GetLastError() == ERROR_ACCESS_DENIED)
        return 1;
    return SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), COORD{80, 300}) ? 2 : 0;
}

TEST_F(Console, CannotBeMadeWithoutATerminal) {
    EXPECT_EQ(runWithoutTerminal("consoleWithoutTerminal"), 0);
}

TEST_F(Console, ClosingAStandardHandleLeavesTheStreamOpen) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), out);
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_NE(::fcntl(1, F_GETFD), -1) << "descriptor 1 must stay open";
    HANDLE fresh = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD n = 0;
    // An empty write shows that the new handle works without adding to the test's own output.
    EXPECT_TRUE(WriteFile(fresh, "", 0, &n, nullptr));
    EXPECT_FALSE(SetConsoleScreenBufferSize(fresh, COORD{0, 0}));
    EXPECT_EQ(GetStdHandle(12345), INVALID_HANDLE_VALUE);

    std::string file = temp().file("f");
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // An open file is a valid handle but not a console, and it gets the same error as a detached
    // one.
    EXPECT_FALSE(SetConsoleScreenBufferSize(h, COORD{80, 300}));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(h);
}

} // namespace
