// The desktop's shared window list and request channel, across real processes.
#include "platform/backend/Desktop.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/backend/DesktopDirectory.h"
#include "platform/base/Errors.h"
#include "platform/kernel/RuntimeDir.h"
#include "tests/support/PlatformTest.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <linux/securebits.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace afx::test {
namespace {

using platform::DesktopChannel;
using platform::DesktopDirectory;
using platform::DesktopOp;
using platform::DesktopProcess;
using platform::DesktopRecord;
using platform::DesktopReply;
using platform::DesktopRequest;
using namespace std::chrono_literals;

constexpr std::uint64_t kWindow = 0x0100000100000003ull;

// Keeps a child alive until the test kills it, but never beyond the test's own bounds.
int lingerAndExit() {
    std::this_thread::sleep_for(30s);
    return 2;
}

DesktopProcess processOf(pid_t pid) {
    // The child names itself; a process's start time is read the same way from outside.
    DesktopProcess p{pid, 0};
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            p.startTime = std::stoull(field);
    return p;
}

std::string desktopDir() {
    return platform::runtimeDirectory("desktop").value();
}

AFX_CHILD_MAIN(desktop_publisher) {
    DesktopRecord r;
    r.window = kWindow;
    r.className = args.at(0);
    r.title = args.at(1);
    r.state = platform::kDesktopVisible | platform::kDesktopIconic;
    if (!DesktopDirectory::publish(r))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return lingerAndExit();
}

// Answers every request with what it was asked, so the sender can see it arrived whole.
AFX_CHILD_MAIN(desktop_listener) {
    DesktopChannel channel([](const DesktopRequest& rq) {
        return DesktopReply{TRUE, DWORD(rq.op), std::uint32_t(rq.arg), rq.window + 1};
    });
    if (!channel.listening())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return lingerAndExit();
}

// Connects to a process's channel, as another user when asked to (root only: the capability to
// reach the private directory is kept, so only the kernel's credentials tell it apart).
// Exit 0: answered; 1: refused; 77: could not become another user.
AFX_CHILD_MAIN(desktop_stranger) {
    DesktopProcess target{pid_t(std::stol(args.at(0))), std::stoull(args.at(1))};
    bool asStranger = args.at(2) == "stranger";
    std::string path = desktopDir() + "/" + DesktopDirectory::processStem(target) + ".sock";
    if (asStranger) {
        if (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            return 77;
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return 3;
    auto reply = DesktopChannel::exchange(fd, {DesktopOp::Query, kWindow, 0}, 3s);
    ::close(fd);
    return reply ? 0 : 1;
}

// Two windows of one class on the desktop, served by an executor that reports what it did.
AFX_CHILD_MAIN(desktop_windows) {
    auto& desktop = platform::Desktop::instance();
    desktop.setExecutor([](const DesktopRequest& rq) {
        return DesktopReply{rq.op == DesktopOp::Query ? TRUE : FALSE, 0, 0, rq.window};
    });
    for (std::uint64_t w : {kWindow, kWindow + 1}) {
        DesktopRecord r;
        r.window = w;
        r.className = "Sample Class";
        r.title = w == kWindow ? "first" : "second";
        if (!desktop.publish(r))
            return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return lingerAndExit();
}

// Serves its windows, forks a child that publishes one of its own and exits normally, then
// checks that it still serves. Exit 0 when it does.
AFX_CHILD_MAIN(forking_server) {
    auto& desktop = platform::Desktop::instance();
    desktop.setExecutor([](const DesktopRequest&) { return DesktopReply{TRUE, 0, 0, 0}; });
    DesktopRecord r;
    r.window = kWindow;
    r.className = "Forked";
    if (!desktop.publish(r))
        return 1;
    // Forked only once the service thread is serving: a thread still starting up may hold
    // locks of the runtime (a sanitizer's, say) that the child would inherit taken.
    auto served =
        DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow, 0}, 3s);
    if (!served || !served->result)
        return 4;
    pid_t child = ::fork();
    if (child == 0) {
        // Bounded, and off the test's output, so that even a stuck child stalls nothing.
        ::alarm(20);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        r.window = kWindow + 1;
        std::exit(desktop.publish(r) ? 0 : 1); // runs the static destructors
    }
    int status = -1;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::kill(child, SIGKILL);
        return 2;
    }
    auto reply = DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow, 0}, 3s);
    return reply && reply->result ? 0 : 3;
}

class DesktopTest : public PlatformTest {};

TEST_F(DesktopTest, ForkedChildNeitherStopsNorBorrowsTheParentsChannel) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot follow a child that starts threads after fork";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer cannot follow a child that starts threads after fork";
#endif
#endif
    ChildProcess server("forking_server");
    EXPECT_EQ(server.wait(20s), 0);
}

TEST_F(DesktopTest, WindowsOfOtherProcessesAreFoundByClassAndAsked) {
    ChildProcess child("desktop_windows", {}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    ASSERT_EQ(line, "ready");
    auto& desktop = platform::Desktop::instance();

    auto found = desktop.findOthers("sample CLASS", nullptr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].window, kWindow) << "the older window comes first";
    EXPECT_EQ(found[1].window, kWindow + 1);
    auto titled = desktop.findOthers("Sample Class", "second");
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].window, kWindow + 1);
    EXPECT_TRUE(desktop.findOthers("Sample Class", "Second").empty());
    EXPECT_TRUE(desktop.findOthers("Other Class", nullptr).empty());

    auto reply = desktop.ask(found[1].process, found[1].window, DesktopOp::Query);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->result, TRUE);
    EXPECT_EQ(reply->value, kWindow + 1);
    // A window the process never published is not acted on, whatever the peer asks.
    reply = desktop.ask(found[1].process, kWindow + 2, DesktopOp::Query);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->result, FALSE);
}

TEST_F(DesktopTest, RecordOfAnotherProcessIsListedWholeAndPrunedWhenItDies) {
    // Names that must survive the record format: blanks, a line feed, '%' and bytes above 127.
    const std::string cls = "My App Class\n%41 \xC3\xA9";
    const std::string title = "Untitled - 100%";
    ChildProcess child("desktop_publisher", {cls, title}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    ASSERT_EQ(line, "ready");

    auto records = DesktopDirectory::listOthers();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].process, processOf(child.pid()));
    EXPECT_EQ(records[0].window, kWindow);
    EXPECT_EQ(records[0].className, cls);
    EXPECT_EQ(records[0].title, title);
    EXPECT_EQ(records[0].state, platform::kDesktopVisible | platform::kDesktopIconic);
    EXPECT_TRUE(DesktopDirectory::find(records[0].process, kWindow).has_value());

    child.kill(SIGKILL);
    child.wait(10s);
    EXPECT_TRUE(DesktopDirectory::listOthers().empty());
    EXPECT_FALSE(DesktopDirectory::find(records[0].process, kWindow).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(desktopDir())) << "the dead process's record stays";
}

TEST_F(DesktopTest, OwnRecordsAreNotOthersAndWithdrawRemovesThem) {
    DesktopRecord r;
    r.window = kWindow;
    r.className = "Mine";
    ASSERT_TRUE(DesktopDirectory::publish(r));
    r.title = "replaced";
    ASSERT_TRUE(DesktopDirectory::publish(r));
    EXPECT_TRUE(DesktopDirectory::listOthers().empty());
    auto mine = DesktopDirectory::find(DesktopDirectory::self(), kWindow);
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(mine->title, "replaced");
    EXPECT_TRUE(DesktopDirectory::withdraw(kWindow));
    EXPECT_FALSE(DesktopDirectory::find(DesktopDirectory::self(), kWindow).has_value());
    EXPECT_TRUE(DesktopDirectory::withdraw(kWindow)) << "withdrawing twice is no error";

    // The area removed under the running process is made again at the next record.
    std::filesystem::remove_all(desktopDir());
    ASSERT_TRUE(DesktopDirectory::publish(r));
    EXPECT_TRUE(DesktopDirectory::find(DesktopDirectory::self(), kWindow).has_value());
}

TEST_F(DesktopTest, ForgedMalformedAndLinkedRecordsAreIgnored) {
    ChildProcess child("desktop_publisher", {"Real", ""}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    const std::string dir = desktopDir();
    const std::string stem = DesktopDirectory::processStem(processOf(child.pid()));
    const std::string real = dir + "/" + stem + "-100000100000003.win";
    ASSERT_TRUE(std::filesystem::exists(real));
    std::string text;
    {
        std::ifstream in(real);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name) << content;
    };
    // A record whose file name and content disagree about the window.
    write(stem + "-7.win", text);
    // Lines cut short, an unknown key, a broken escape.
    write(stem + "-8.win", text.substr(0, text.size() / 2));
    write(stem + "-9.win", text + "extra 1\n");
    std::string badEscape = text;
    badEscape.replace(badEscape.find("class Real"), 10, "class Re%G");
    write(stem + "-a.win", badEscape);
    // A link planted where a record would be, pointing at a good record.
    std::filesystem::create_symlink(real, dir + "/" + stem + "-b.win");

    auto records = DesktopDirectory::listOthers();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].className, "Real");
    EXPECT_EQ(records[0].window, kWindow);
}

TEST_F(DesktopTest, RecordOfAReusedPidIsDead) {
    // This process's pid with another start time is a process that no longer runs.
    DesktopProcess ghost = DesktopDirectory::self();
    ghost.startTime += 1;
    EXPECT_FALSE(DesktopDirectory::isAlive(ghost));
    EXPECT_TRUE(DesktopDirectory::isAlive(DesktopDirectory::self()));
    const std::string file = desktopDir() + "/" + DesktopDirectory::processStem(ghost) + "-5.win";
    std::ofstream(file) << "afx-desktop 1\n";
    EXPECT_TRUE(DesktopDirectory::listOthers().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DesktopTest, RequestReachesTheOtherProcessAndItsAnswerComesBack) {
    ChildProcess child("desktop_listener", {}, true);
    std::string line;
    ASSERT_TRUE(child.readLine(line));
    ASSERT_EQ(line, "ready");
    const DesktopProcess peer = processOf(child.pid());
    auto reply = DesktopChannel::send(peer, {DesktopOp::Restore, kWindow, 9}, 3s);
    ASSERT_TRUE(reply.has_value()) << GetLastError();
    EXPECT_EQ(reply->result, TRUE);
    EXPECT_EQ(reply->lastError, DWORD(DesktopOp::Restore));
    EXPECT_EQ(reply->state, 9u);
    EXPECT_EQ(reply->value, kWindow + 1);

    child.kill(SIGKILL);
    child.wait(10s);
    SetLastError(0);
    EXPECT_FALSE(DesktopChannel::send(peer, {}, 3s).has_value());
    EXPECT_NE(GetLastError(), 0u);
}

TEST_F(DesktopTest, PeerOfAnotherUserIsRefused) {
    std::atomic<int> served{0};
    DesktopChannel channel([&](const DesktopRequest&) {
        ++served;
        return DesktopReply{TRUE, 0, 0, 0};
    });
    ASSERT_TRUE(channel.listening());
    DesktopProcess me = DesktopDirectory::self();
    auto run = [&](const char* who) {
        ChildProcess child("desktop_stranger",
                           {std::to_string(me.pid), std::to_string(me.startTime), who});
        return child.wait(20s);
    };
    ASSERT_EQ(run("same"), 0) << "the same user must be served";
    EXPECT_EQ(served.load(), 1);
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a child as another user";
    int result = run("stranger");
    if (result == 77)
        GTEST_SKIP() << "this system does not let a child keep access as another user";
    EXPECT_EQ(result, 1) << "a process of another user was answered";
    EXPECT_EQ(served.load(), 1);
}

TEST(DesktopPeerCheck, OnlyTheSameUserIsAccepted) {
    const uid_t me = ::geteuid();
    struct Case {
        pid_t pid;
        uid_t uid;
        bool accepted;
    } cases[] = {{1234, me, true}, {1234, me + 1, false}, {0, me, false}};
    for (const auto& c : cases) {
        ucred cred{c.pid, c.uid, ::getegid()};
        EXPECT_EQ(DesktopChannel::acceptsPeer(cred), c.accepted) << c.pid << " " << c.uid;
    }
}

// A listener that takes connections into its backlog but never serves them.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path =
            desktopDir() + "/" + DesktopDirectory::processStem(DesktopDirectory::self()) + ".sock";
        path_ = path;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~SilentListener() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string path_;
};

TEST_F(DesktopTest, UnresponsivePeersTimeOut) {
    // A listener that never accepts, then one whose window thread never gets to the request.
    auto sendBounded = [] {
        auto pending = std::async(std::launch::async, [] {
            auto reply = DesktopChannel::send(DesktopDirectory::self(), {}, 300ms);
            return reply ? 0u : GetLastError();
        });
        EXPECT_EQ(pending.wait_for(10s), std::future_status::ready) << "the sender hung";
        return pending.get();
    };
    {
        SilentListener silent;
        ASSERT_TRUE(silent.ok());
        EXPECT_EQ(sendBounded(), DWORD(ERROR_TIMEOUT));
    }
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    DesktopChannel stuck([&](const DesktopRequest&) {
        std::unique_lock lock(m);
        cv.wait_for(lock, 10s, [&] { return release; });
        return DesktopReply{TRUE, 0, 0, 0};
    });
    ASSERT_TRUE(stuck.listening());
    EXPECT_EQ(sendBounded(), DWORD(ERROR_TIMEOUT));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

// A connection to this process's channel that sends nothing, as a stuck or hostile peer would.
int connectSilently() {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path =
        desktopDir() + "/" + DesktopDirectory::processStem(DesktopDirectory::self()) + ".sock";
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(DesktopTest, SilentPeersNeitherDelayOthersNorStayConnected) {
    DesktopChannel channel([](const DesktopRequest& rq) {
        return DesktopReply{TRUE, 0, 0, rq.window};
    });
    ASSERT_TRUE(channel.listening());
    // More silent peers than a one-at-a-time service could wait out within a request's bound.
    std::vector<int> silent;
    for (int i = 0; i < 5; ++i) {
        silent.push_back(connectSilently());
        ASSERT_GE(silent.back(), 0);
    }
    auto reply = DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow, 0},
                                      platform::Desktop::kRequestTimeout);
    ASSERT_TRUE(reply.has_value()) << GetLastError();
    EXPECT_EQ(reply->value, kWindow);
    // Each silent connection is dropped at its own deadline.
    for (int fd : silent) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 10000), 1);
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "the service hung up";
        ::close(fd);
    }
}

TEST_F(DesktopTest, ASlowRequestDoesNotHoldUpAnother) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    DesktopChannel channel([&](const DesktopRequest& rq) {
        if (rq.window == kWindow) {
            std::unique_lock lock(m);
            cv.wait_for(lock, 10s, [&] { return release; });
        }
        return DesktopReply{TRUE, 0, 0, rq.window};
    });
    ASSERT_TRUE(channel.listening());
    auto slow = std::async(std::launch::async, [] {
        return DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow, 0}, 5s);
    });
    std::this_thread::sleep_for(50ms); // let the slow request reach its handler first
    auto quick =
        DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow + 1, 0}, 3s);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(quick.has_value()) << GetLastError();
    EXPECT_EQ(quick->value, kWindow + 1);
    auto late = slow.get();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->value, kWindow);
}

TEST_F(DesktopTest, ChannelWorksInARuntimeDirectoryTooDeepForASocketAddress) {
    std::string deep = temp().file(std::string(60, 'd') + "/" + std::string(60, 'e'));
    std::filesystem::create_directories(deep);
    std::filesystem::permissions(temp().file(std::string(60, 'd')),
                                 std::filesystem::perms::owner_all);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    ASSERT_GT(desktopDir().size(), sizeof(sockaddr_un{}.sun_path));
    DesktopChannel channel([](const DesktopRequest& rq) {
        return DesktopReply{TRUE, 0, 0, rq.window};
    });
    ASSERT_TRUE(channel.listening());
    auto reply = DesktopChannel::send(DesktopDirectory::self(), {DesktopOp::Query, kWindow, 0}, 3s);
    ASSERT_TRUE(reply.has_value()) << GetLastError();
    EXPECT_EQ(reply->value, kWindow);
}

TEST_F(DesktopTest, DeadOrMissingPeerFailsAtOnce) {
    DesktopProcess ghost = DesktopDirectory::self();
    ghost.startTime += 1;
    EXPECT_FALSE(DesktopChannel::send(ghost, {}, 3s).has_value());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Alive but not listening: refused by the kernel, not waited for.
    EXPECT_FALSE(DesktopChannel::send(DesktopDirectory::self(), {}, 3s).has_value());
    EXPECT_NE(GetLastError(), DWORD(ERROR_TIMEOUT));
}

} // namespace
} // namespace afx::test
