/*
 * Runs the afxdbgmon program as a child process and checks its printed lines, its exit statuses
 * and whether the path from debugMonitorPath() exists. Tests that need a live monitor start a
 * Monitor and wait for listening() before they send text or start a second one. output() collects
 * what the child has printed, wait() reaps it, and the destructor kills a child that wait() has
 * not reaped.
 */
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/Process.h"
#include "tests/support/PlatformTest.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using afx::test::waitUntil;

// afxdbgmon in a child process, its standard output read through a pipe.
class Monitor {
public:
    explicit Monitor(std::vector<std::string> args) {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the child; only the copy made on descriptor 1
        // survives the exec, so reading ends once the child has gone.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        args.insert(args.begin(), AFX_DBGMON_PATH);
        // The pointers lead into the strings of args, which must not change until the spawn is
        // done.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, AFX_DBGMON_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Monitor() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    // Output that has arrived within the timeout.
    std::string output(int timeoutMs) {
        std::string text;
        pollfd p{out_, POLLIN, 0};
        // Only the first poll waits; after a read the timeout is 0, so the loop just drains what
        // is already there.
        while (::poll(&p, 1, timeoutMs) > 0) {
            char buf[512];
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, std::size_t(n));
            timeoutMs = 0;
        }
        return text;
    }
    int wait() {
        int status = 0;
        bool done = waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        // A reaped pid may be reused, so the destructor must not signal it.
        exited_ = done;
        return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop() { ::kill(pid_, SIGTERM); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
};

class DebugMonitorTool : public afx::test::PlatformTest {
protected:
    static bool listening() {
        struct stat st;
        auto path = afx::platform::debugMonitorPath();
        return path && ::stat(path->c_str(), &st) == 0;
    }
};

TEST_F(DebugMonitorTool, PrintsEachMessageAsOneLineWithItsSender) {
    Monitor monitor({"--count", "1"});
    ASSERT_TRUE(waitUntil(listening));
    // Text sent before the monitor is noticed never reaches it, so the message is repeated, for
    // about five seconds at most.
    std::string out;
    // This process notices the new monitor within its renewal period.
    for (int i = 0; i < 500 && out.empty(); ++i) {
        OutputDebugStringA("hello \x1b[1mthere\r\n");
        out = monitor.output(10);
    }
    EXPECT_EQ(out, "[" + std::to_string(::getpid()) + "] hello \\x1b[1mthere\n");
    EXPECT_EQ(monitor.wait(), 0);
    EXPECT_FALSE(listening()) << "the socket goes with the monitor";
}

TEST_F(DebugMonitorTool, OneMonitorAtATimeAndAnInterruptEndsItCleanly) {
    Monitor first({});
    ASSERT_TRUE(waitUntil(listening));
    Monitor second({});
    EXPECT_EQ(second.wait(), 1);
    first.stop();
    EXPECT_EQ(first.wait(), 0);
    EXPECT_FALSE(listening());
    // A bad argument gives 2, distinct from the 1 of a second monitor.
    Monitor bad({"--count", "zero"});
    EXPECT_EQ(bad.wait(), 2);
}

TEST_F(DebugMonitorTool, HelpExplainsTheOutputAndTheOptionsAndSucceeds) {
    Monitor monitor({"--help"});
    std::string out = monitor.output(5000);
    EXPECT_EQ(monitor.wait(), 0);
    EXPECT_NE(out.find("usage: afxdbgmon"), std::string::npos) << out;
    EXPECT_NE(out.find("[pid] text"), std::string::npos) << out;
    EXPECT_NE(out.find("--count N"), std::string::npos) << out;
    EXPECT_FALSE(listening()) << "asking for help starts no monitor";
}

} // namespace
