// The program entry: a real host program runs its application object.
#include "tests/support/PlatformTest.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace afx::test {
namespace {

// The status stays -1 unless the host exits by itself, so a failed pipe, a timeout or a death by
// signal cannot pass for an exit code.
struct HostResult {
    int status = -1;
    std::string output;
};

HostResult runHost(const char* argument) {
    HostResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(AFX_TEST_MAIN_HOST, AFX_TEST_MAIN_HOST, argument, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent holds a write end, the read loop below would never see the end of the
    // output.
    close(fds[1]);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polled so that the deadline can end a stuck host. The output is read only after the exit,
    // which relies on its few bytes fitting in the pipe.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(fds[0]);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        result.output.append(buf, std::size_t(n));
    close(fds[0]);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

class AfxMainTest : public PlatformTest {};

TEST_F(AfxMainTest, RunsTheApplicationAndExitsWithRunsResult) {
    HostResult r = runHost("5");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.output, "init\nexit\n");
}

TEST_F(AfxMainTest, AFailedStartCallsExitInstanceAndEndsWithFailure) {
    HostResult r = runHost("fail");
    EXPECT_NE(r.status, 0);
    // Rules out a host that was killed or never ran.
    EXPECT_NE(r.status, -1);
    EXPECT_EQ(r.output, "init\nexit\n");
}

} // namespace
} // namespace afx::test
