/*
 * Tests where OutputDebugStringA sends its text: to listeners inside the process, to a
 * DebugMonitor that receives from other processes over a Unix datagram socket, and to standard
 * error while the process is traced. Child processes act as the senders where a second process or
 * a debugger is needed. The monitor tests also cover its exclusive opening, a full queue, a
 * leftover socket file and messages sent under another user's id.
 */
#include "platform/kernel/DebugMonitor.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using afx::platform::DebugMonitor;
using afx::test::ChildProcess;
using afx::test::waitUntil;

class DebugOutput : public afx::test::PlatformTest {};

TEST_F(DebugOutput, ListenersHearEveryTextAsGivenAndTheLastErrorSurvives) {
    std::vector<std::string> heard;
    // The listener holds a reference to heard, so it has to be removed before that vector goes
    // away.
    int id = afx::platform::addDebugOutputListener(
        [&](std::string_view text) { heard.emplace_back(text); });
    SetLastError(ERROR_FILE_NOT_FOUND);
    OutputDebugStringA("one\r\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    afx::platform::removeDebugOutputListener(id);
    OutputDebugStringA("unheard");
    // Of the null and the empty text just one reaches the listener, and the text sent after the
    // removal does not.
    EXPECT_EQ(heard, (std::vector<std::string>{"one\r\n", ""}));
}

AFX_CHILD_MAIN(sendDebugText) {
    // The first message may precede the monitor being seen; the last one is the proof.
    for (int i = 0; i < 20; ++i) {
        // Twenty probes 10 ms apart stretch the sending over at least 200 ms before the final
        // text.
        OutputDebugStringA(("probe " + std::to_string(i)).c_str());
        Sleep(10);
    }
    OutputDebugStringA(args.at(0).c_str());
    return 0;
}

TEST_F(DebugOutput, AMonitorHearsOtherProcessesOfTheUser) {
    auto monitor = DebugMonitor::open();
    ASSERT_TRUE(monitor);
    EXPECT_FALSE(DebugMonitor::open()) << "one monitor at a time";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));

    ChildProcess child("sendDebugText", {"the end\r\n"});
    DebugMonitor::Message m;
    bool gotEnd = false;
    // Reads past the probes until the final text arrives, or until 10 seconds pass without a
    // message. Each message must carry the child's process id.
    while (!gotEnd && monitor->receive(m, 10000)) {
        EXPECT_EQ(m.pid, child.pid());
        gotEnd = m.text == "the end\r\n";
    }
    EXPECT_TRUE(gotEnd);
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(DebugOutput, AMonitorThatStopsReadingDoesNotStallTheSender) {
    auto monitor = DebugMonitor::open();
    ASSERT_TRUE(monitor);
    const std::string text(1000, 'x');
    // Far more than the socket queues: each full-queue wait would take half a second.
    auto sending = std::async(std::launch::async, [&] {
        for (int i = 0; i < 400; ++i)
            OutputDebugStringA(text.c_str());
    });
    // If each of the 400 sends waited half a second, they would take 200 seconds, far over this
    // limit. The future's destructor still waits for the sender to finish, even when the check
    // fails.
    EXPECT_EQ(sending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    DebugMonitor::Message m;
    ASSERT_TRUE(monitor->receive(m, 1000));
    EXPECT_EQ(m.text, text) << "what the queue held arrives whole";
}

TEST_F(DebugOutput, AStaleMonitorSocketIsReplaced) {
    auto first = DebugMonitor::open();
    ASSERT_TRUE(first);
    // The path is needed after the monitor is gone, so it is copied first.
    std::string path = first->path();
    // A monitor that died leaves its socket file behind.
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    first.reset();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // The bind succeeds only if no file is left at the path, so it also shows that the first
    // monitor removed its own. Closing a bound Unix socket does not remove its file, which leaves
    // the stale one that the next open has to replace.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    auto second = DebugMonitor::open();
    EXPECT_TRUE(second);
}

TEST_F(DebugOutput, AMonitorDropsWhatAnotherUserSends) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "forging another user's credentials needs root";
    auto monitor = DebugMonitor::open();
    ASSERT_TRUE(monitor);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, monitor->path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Sends one datagram with an explicit credentials record. The kernel checks such a record and
    // lets a privileged process name a user id other than its own, hence the root check above.
    auto sendAs = [&](uid_t uid, const char* text) {
        ucred cred{::getpid(), uid, ::getegid()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof cred)] = {};
        iovec iov{const_cast<char*>(text), std::strlen(text)};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_CREDENTIALS;
        c->cmsg_len = CMSG_LEN(sizeof cred);
        std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
        return ::sendmsg(fd, &msg, 0);
    };
    // Both sends succeed, as dropping is up to the receiver. The stranger's text was queued first,
    // so receiving "friend" shows that it was skipped.
    ASSERT_GT(sendAs(65534, "stranger"), 0);
    ASSERT_GT(sendAs(::geteuid(), "friend"), 0);
    ::close(fd);
    DebugMonitor::Message m;
    ASSERT_TRUE(monitor->receive(m, 5000));
    EXPECT_EQ(m.text, "friend");
}

TEST_F(DebugOutput, PrintableLinesShowEveryUnprintableByteAsAnEscape) {
    // The line break at the end is dropped, one inside becomes \n, and a backslash is doubled so
    // that it can't be taken for an escape. In the C1 case the literal is split because "\x9b2J"
    // would read the 2 as another hex digit.
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"plain\r\n", "plain"},
        {"two\nlines\r\n", "two\\nlines"},
        {"\x1b[2Jwipe", "\\x1b[2Jwipe"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7f", "del\\x7f"},
        // Bytes from 0x80 up could form terminal control sequences (C1 codes) or invalid text.
        {"caf\xc3\xa9 \x9b" "2J", "caf\\xc3\\xa9 \\x9b2J"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugMonitor::printable(c.text), c.line) << c.text;
}

// The child is traced by a helper process of its own; while that lasts its debug output
// goes to standard error (here the captured standard output).
AFX_CHILD_MAIN(tracedOutput) {
    ::dup2(1, 2);
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    // Taken before the fork, because the helper has to attach to its parent.
    pid_t self = ::getpid();
    int ready[2];
    if (::pipe(ready) != 0)
        return 2;
    pid_t tracer = ::fork();
    if (tracer == 0) {
        // PTRACE_SEIZE attaches without stopping the target, so the parent can go on to read the
        // answer from the pipe. The helper then stays alive, since its end would also end the
        // tracing.
        char ok = ::ptrace(PTRACE_SEIZE, self, nullptr, nullptr) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    // Starts as 'n', so a read that fails counts as not traced.
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    if (ok != 'y') {
        ::kill(tracer, SIGKILL);
        ::waitpid(tracer, nullptr, 0);
        std::puts("SKIP");
        return 0;
    }
    OutputDebugStringA("seen by the debugger\r\n");
    ::kill(tracer, SIGKILL);
    ::waitpid(tracer, nullptr, 0);
    return 0;
}

TEST_F(DebugOutput, GoesToStandardErrorWhileADebuggerIsAttached) {
    ChildProcess child("tracedOutput", {}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    if (line == "SKIP")
        GTEST_SKIP() << "this system does not allow tracing";
    // The reader takes off the line feed and leaves the carriage return.
    EXPECT_EQ(line, "seen by the debugger\r");
    EXPECT_EQ(child.wait(), 0);
}

AFX_CHILD_MAIN(untracedOutput) {
    ::dup2(1, 2);
    OutputDebugStringA("nobody listens\r\n");
    std::puts("done");
    return 0;
}

TEST_F(DebugOutput, NothingReachesStandardErrorWithoutADebugger) {
    ChildProcess child("untracedOutput", {}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    // Standard error goes to the same pipe and the debug text is sent before "done", so a leaked
    // text would be the first line read.
    EXPECT_EQ(line, "done");
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
