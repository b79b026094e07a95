/*
 * Gives tests a private environment and tools for working with other processes, message loops and
 * window pixels. PlatformTest makes a temporary directory, points the XDG variables into it and
 * compares live handle counts before and after each test. Child processes are this same executable
 * started again: ChildCommand builds the arguments, and runChildIfRequested in the new process
 * finds the registered function by name. The waiting helpers are bounded by a timeout, so a hang
 * turns into a failure.
 */
#include "tests/support/PlatformTest.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/WindowImage.h"
#include "platform/Win32.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace afx::test {

namespace {
const char* kindName(platform::HandleKind kind) {
    switch (kind) {
    case platform::HandleKind::Window:
        return "windows";
    case platform::HandleKind::Menu:
        return "menus";
    case platform::HandleKind::Accelerator:
        return "accelerator tables";
    case platform::HandleKind::Icon:
        return "icons";
    case platform::HandleKind::Cursor:
        return "cursors";
    case platform::HandleKind::Module:
        return "modules";
    case platform::HandleKind::Kernel:
        return "kernel objects";
    case platform::HandleKind::GlobalMemory:
        return "global memory blocks";
    case platform::HandleKind::Brush:
        return "brushes";
    case platform::HandleKind::Pen:
        return "pens";
    case platform::HandleKind::Font:
        return "fonts";
    case platform::HandleKind::Bitmap:
        return "bitmaps";
    case platform::HandleKind::Region:
        return "regions";
    case platform::HandleKind::DeviceContext:
        return "device contexts";
    default:
        return "objects";
    }
}

std::map<std::string, ChildMain>& childRegistry() {
    // A local static is created on first use, so registration works even from the static
    // initialisers of other source files, whose order is not fixed.
    static std::map<std::string, ChildMain> registry;
    return registry;
}
} // namespace

TempDir::TempDir() {
    const char* base = std::getenv("AFX_TEST_TMP");
    // An unset and an empty variable both fall back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/afxtest-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer; the final name
    // is read back from it.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, as a destructor must.
    std::filesystem::remove_all(path_, ec);
}

void PlatformTest::SetUp() {
    temp_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(temp_->file("runtime"));
    // Owner-only access is what the XDG base directory specification demands of a runtime
    // directory.
    std::filesystem::permissions(temp_->file("runtime"), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(temp_->file("config"));
    ::setenv("XDG_RUNTIME_DIR", temp_->file("runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", temp_->file("config").c_str(), 1);
    // Kind 0 is left out here and in TearDown. The counts are a baseline: handles that already
    // exist are accepted, and only a difference fails the test.
    for (std::size_t k = 1; k < liveAtStart_.size(); ++k)
        liveAtStart_[k] = platform::liveHandleCount(platform::HandleKind(k));
}

void PlatformTest::TearDown() {
    for (std::size_t k = 1; k < liveAtStart_.size(); ++k) {
        auto kind = platform::HandleKind(k);
        EXPECT_EQ(platform::liveHandleCount(kind), liveAtStart_[k])
            << "live " << kindName(kind) << " at the end of the test differ from the start";
    }
    temp_.reset();
}

bool registerChildMain(const char* name, ChildMain main) {
    childRegistry()[name] = main;
    return true;
}

// Answers -1 when no child was asked for, so main can go on to run the tests, and 127 for an
// unknown name. Given "exe --afx-child echo a b", the function registered as echo receives a and
// b.
int runChildIfRequested(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--afx-child") != 0)
        return -1;
    auto it = childRegistry().find(argv[2]);
    if (it == childRegistry().end())
        return 127;
    std::vector<std::string> args(argv + 3, argv + argc);
    return it->second(args);
}

ChildCommand::ChildCommand(const std::string& entry, const std::vector<std::string>& args) {
    char exe[4096];
    // readlink does not terminate its result, so one byte is held back for the zero added below.
    // On failure argv_ stays empty.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    strings_ = {exe, "--afx-child", entry};
    strings_.insert(strings_.end(), args.begin(), args.end());
    // argv_ points into the strings, so strings_ must be complete before this and unchanged after;
    // growing it could move the text.
    argv_.reserve(strings_.size() + 1);
    for (auto& s : strings_)
        argv_.push_back(s.data());
    argv_.push_back(nullptr);
}

ChildProcess::ChildProcess(const std::string& entry, const std::vector<std::string>& args,
                           bool captureOutput) {
    int pipeFds[2] = {-1, -1};
    // Close-on-exec shuts both pipe ends in the new program. The copy that dup2 makes on standard
    // output lacks the flag and stays open.
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Built before the fork, because in a process with several threads the child should do no more
    // than simple system calls until exec.
    ChildCommand command(entry, args);
    if (!command.valid())
        throw std::runtime_error("readlink /proc/self/exe failed");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (captureOutput) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
        }
        ::execv(command.path(), command.argv());
        ::_exit(126);
    }
    // The parent must give up its write end, or readLine would never see the end of the output
    // after the child exits.
    if (captureOutput) {
        ::close(pipeFds[1]);
        outFd_ = pipeFds[0];
    }
}

ChildProcess::~ChildProcess() {
    // A child still running is killed, and then reaped so that no zombie remains. The wait can
    // block because SIGKILL cannot be ignored.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    if (outFd_ >= 0)
        ::close(outFd_);
}

// Polls every 5 ms without blocking and checks at least once, even with a zero timeout. It answers
// -1 on timeout, leaving the child running so that the call can be repeated. Once the child is
// reaped, later calls return the stored status. Death by a signal sets signal_ and leaves status_
// untouched.
int ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (reaped_)
        return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            if (WIFEXITED(status))
                status_ = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                signal_ = WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::kill(int signal) {
    // After reaping, the system may give the number to another process, so no signal is sent any
    // more.
    if (!reaped_ && pid_ > 0)
        ::kill(pid_, signal);
}

bool ChildProcess::readLine(std::string& line, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Text beyond the first line stays buffered for the next call: "ab\ncd" yields "ab" and
        // keeps "cd". A last piece without a line break is not returned.
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return true;
        }
        if (outFd_ < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond rounds down to 0 and counts as expired; a negative value
        // would make poll wait forever.
        if (left.count() <= 0)
            return false;
        pollfd p{outFd_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buf[512];
        ssize_t n = ::read(outFd_, buf, sizeof buf);
        if (n <= 0)
            return false;
        buffered_.append(buf, std::size_t(n));
    }
}

struct LoopWatchdog::State {
    // Initialised on the thread that creates the watchdog, so the quit goes to that thread's queue
    // and not to the worker's.
    DWORD thread = ::GetCurrentThreadId();
    std::mutex mutex;
    std::condition_variable done;
    bool stop = false;
    bool fired = false;
    std::thread worker;
};

LoopWatchdog::LoopWatchdog(std::chrono::milliseconds timeout, WPARAM exitCode)
    : state_(std::make_unique<State>()) {
    state_->worker = std::thread([state = state_.get(), timeout, exitCode] {
        std::unique_lock lock(state->mutex);
        // False means the time ran out with stop still unset; an early or spurious wake-up just
        // continues the wait.
        if (!state->done.wait_for(lock, timeout, [state] { return state->stop; })) {
            state->fired = true;
            ::PostThreadMessageA(state->thread, WM_QUIT, exitCode, 0);
        }
    });
}

LoopWatchdog::~LoopWatchdog() {
    {
        // The flag changes under the mutex so that the worker cannot miss it between its check and
        // its sleep. The lock ends with this block: the worker needs the mutex to wake, and join
        // would otherwise wait forever.
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->done.notify_all();
    state_->worker.join();
}

bool LoopWatchdog::fired() {
    std::lock_guard lock(state_->mutex);
    return state_->fired;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        // The condition is tried once more after the deadline, so a result that arrived during the
        // last sleep still counts. It may run many times and should have no side effects.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<std::vector<std::string>> traceChild(const std::string& log, const std::string& entry,
                                                   const std::vector<std::string>& args,
                                                   const std::string& calls) {
    // An empty optional means no trace could be had, which differs from a trace without matching
    // calls. strace hands on its child's exit status, so a failing child gives the same answer
    // below.
    if (::access("/usr/bin/strace", X_OK) != 0)
        return std::nullopt;
    ChildCommand command(entry, args);
    const std::string filter = "trace=" + calls;
    std::vector<const char*> argv = {"strace",    "-f", "-qq",          "-o",
                                     log.c_str(), "-e", filter.c_str(), "--"};
    for (char* const* a = command.argv(); *a; ++a)
        argv.push_back(*a);
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        // The old setting is left out and added again below with leak detection off, because
        // LeakSanitizer does not work under ptrace, which strace uses. "a=1" becomes
        // "a=1:detect_leaks=0".
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back(*e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                          (asan && *asan ? ":" : "") + "detect_leaks=0");
    // Filled only after the last string is added, since the pointers refer to text inside
    // environment.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execve("/usr/bin/strace", const_cast<char* const*>(argv.data()), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int tracedResult(const std::string& line) {
    // Searches from the end, as arguments may contain the same text. "close(3) = 0" gives 0, and
    // for "= -1 ENOENT" atoi stops after -1. A line without a result also gives -1.
    auto at = line.rfind("= ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 2);
}

COLORREF windowPixel(HWND top, POINT at) {
    platform::ImageCopy copy;
    if (!platform::copyWindowImage(top, RECT{at.x, at.y, at.x + 1, at.y + 1}, copy) ||
        copy.pixels.size() != 1)
        return CLR_INVALID;
    std::uint32_t p = copy.pixels[0];
    // The image keeps red in the high byte and COLORREF in the low one, so 0x112233 becomes
    // 0x332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace afx::test
