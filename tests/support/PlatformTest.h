// Shared test fixtures.
//
// PlatformTest: every test that touches the platform derives from it. It gives the test a fresh
// temporary directory that is its XDG_RUNTIME_DIR and XDG_CONFIG_HOME, and checks at the end
// that the live counts of every kind of handle (windows, menus, accelerator tables, kernel
// objects, pens, brushes, fonts, bitmaps, regions, device contexts...) are back where they
// started.
//
// Child processes: a test binary can run a named entry point of its own in a real child process
// (fork and exec of the same binary), for behaviour that crosses processes.
#pragma once

#include "platform/base/HandleTable.h"
#include "platform/base/Types.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace afx::test {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const TempDir& temp() const { return *temp_; }

private:
    std::unique_ptr<TempDir> temp_;
    std::array<std::size_t, std::size_t(platform::HandleKind::Count_)> liveAtStart_{};
};

// Entry points that a child process can run: registered by AFX_CHILD_MAIN at static
// initialisation, looked up by name when the binary is started as a child.
using ChildMain = int (*)(const std::vector<std::string>& args);
bool registerChildMain(const char* name, ChildMain main);

#define AFX_CHILD_MAIN(name)                                                                       \
    static int afxChildMain_##name(const std::vector<std::string>& args);                          \
    [[maybe_unused]] static const bool afxChildRegistered_##name =                                 \
        ::afx::test::registerChildMain(#name, &afxChildMain_##name);                               \
    static int afxChildMain_##name([[maybe_unused]] const std::vector<std::string>& args)

// The command line that starts this binary at a registered entry point, built before fork
// so that the child only has to exec. valid() is false when the binary cannot be found.
class ChildCommand {
public:
    ChildCommand(const std::string& entry, const std::vector<std::string>& args);
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    bool valid() const { return !strings_.empty(); }
    const char* path() const { return strings_.front().c_str(); }
    char* const* argv() const { return argv_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
};

// A child process running a registered entry point of this binary. It inherits the
// environment (so the test's XDG directories). Its standard output is captured if asked.
class ChildProcess {
public:
    ChildProcess(const std::string& entry, const std::vector<std::string>& args = {},
                 bool captureOutput = false);
    ~ChildProcess(); // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits up to the timeout for the child to end; its exit status, or -1 on timeout or
    // when it died of a signal (then signalled() says which).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void kill(int signal);
    int signalled() const { return signal_; }

    // What the child has written to standard output so far (captureOutput only). Reading
    // blocks until a line arrives or the timeout passes; returns false on timeout or end.
    bool readLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int status_ = -1;
    int signal_ = 0;
    bool reaped_ = false;
    std::string buffered_;
};

// The system calls (strace's -e trace=`calls`, e.g. "openat,rename,fsync") that a child makes
// while it runs a registered entry point of this binary, one line each as strace writes them to
// `log`; nothing where strace is missing or cannot trace. The leak checker cannot run under a
// tracer, so the traced child goes without it.
std::optional<std::vector<std::string>> traceChild(const std::string& log, const std::string& entry,
                                                   const std::vector<std::string>& args,
                                                   const std::string& calls);
// The result of a traced call (the number after "= "), or -1.
int tracedResult(const std::string& line);

// The colour of one pixel of a top-level window's image, at a point of its client area;
// CLR_INVALID for a bad window or a point outside the image.
COLORREF windowPixel(HWND top, POINT at);

// Ends a message loop that hangs, so that the test fails instead of stalling: once the timeout
// passes, it posts WM_QUIT with exitCode to the thread that made it (a modal loop ends with -1).
// fired() tells whether it had to.
class LoopWatchdog {
public:
    explicit LoopWatchdog(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                          WPARAM exitCode = WPARAM(-99));
    ~LoopWatchdog();
    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;
    bool fired();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Polls a condition until it holds or the timeout passes; answers the last result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace afx::test
