// afxauto, run as a user runs it against a program that offers an object.
#include "platform/Win32.h"
#include "platform/com/Com.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/framework/CCmdTarget.h"
#include "platform/framework/DispatchMap.h"
#include "tests/support/PlatformTest.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed on to the tool, so that it runs with the same XDG directories as the server, which
// inherits them from this process.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using afx::test::ChildProcess;

// {0C3D8E21-7A44-4F0B-8E5D-91A2B3C4D501}
const CLSID kCalculator = {
    0x0C3D8E21, 0x7A44, 0x4F0B, {0x8E, 0x5D, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0x01}};

// The object offered to the tool. It owns its child, created on the first call of Child() and
// deleted with the parent; later calls hand out the same one.
class Calculator : public CCmdTarget {
public:
    // GetIDispatch works only after EnableAutomation. The name is kept as a pointer, so it must
    // outlive the object; the callers pass literals.
    explicit Calculator(const wchar_t* name) : m_name(name) { EnableAutomation(); }
    ~Calculator() override { delete m_pChild; }
    long Add(long a, long b) { return a + b; }
    BSTR Name() { return SysAllocString(m_name); }
    IDispatch* Child() {
        if (!m_pChild)
            m_pChild = new Calculator(L"child");
        // TRUE adds a reference for the caller, who releases it; m_pChild itself remains the
        // parent's.
        return m_pChild->GetIDispatch(TRUE);
    }
    DECLARE_DISPATCH_MAP()
private:
    const wchar_t* m_name;
    Calculator* m_pChild = nullptr;
};

// Calls are made from these type codes, so they must match the C++ signatures: Add takes two VT_I4
// and returns one, Name and Child take nothing.
BEGIN_DISPATCH_MAP(Calculator, CCmdTarget)
DISP_FUNCTION(Calculator, "Add", Add, VT_I4, VTS_I4 VTS_I4)
DISP_FUNCTION(Calculator, "Name", Name, VT_BSTR, VTS_NONE)
DISP_FUNCTION(Calculator, "Child", Child, VT_DISPATCH, VTS_NONE)
END_DISPATCH_MAP()

AFX_CHILD_MAIN(calculator_server) {
    Calculator calculator(L"top");
    afx::platform::registerProgId("Afxkit.ToolTest", kCalculator);
    // A weak registration holds no reference to the object, which therefore has to live as long as
    // the loop below; being a local of this function, it does.
    DWORD cookie = 0;
    if (FAILED(RegisterActiveObject(calculator.GetIDispatch(FALSE), kCalculator, ACTIVEOBJECT_WEAK,
                                    &cookie)))
        return 1;
    // Printed only after registration, so a test that has read this line can look the object up.
    // Output to a pipe is buffered, hence the flush.
    std::printf("ready %lu\n", (unsigned long)cookie);
    std::fflush(stdout);
    MSG msg;
    // Keeps the server alive and handling messages until it is killed by the ChildProcess
    // destructor; the comparison with 0 also ends the loop on an error, which GetMessage reports
    // as -1.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// A status of -1 stays when the pipes or the start fail, or when the tool dies of a signal.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// afxauto with these arguments: its status and both outputs.
ToolRun afxauto(std::vector<std::string> args) {
    ToolRun run;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    args.insert(args.begin(), AFX_AUTO_PATH);
    // Points into the strings of args, so it is filled only after the insertion above, which may
    // move them.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    bool started = posix_spawn(&pid, AFX_AUTO_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // Reads to the end of the pipe, which comes only once no write end is open; that is why the
    // parent closed its own copies first.
    auto drain = [](int fd, std::string& into) {
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            into.append(buf, std::size_t(n));
        ::close(fd);
    };
    drain(out[0], run.out);
    drain(err[0], run.err);
    int status = 0;
    if (started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

class AutomationTool : public afx::test::PlatformTest {};

TEST_F(AutomationTool, ListsCallsAndChainsObjectResults) {
    ChildProcess server("calculator_server", {}, true);
    std::string ready;
    ASSERT_TRUE(server.readLine(ready, 20s));
    // rfind from position 0 matches only at the start, so this tests for a prefix; the cookie is
    // what follows its 6 characters.
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    const std::string cookie = ready.substr(6);

    ToolRun list = afxauto({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, std::to_string(server.pid()) + ":" + cookie + " " +
                            afx::platform::guidText(kCalculator) + " Afxkit.ToolTest (weak)\n");

    // The arguments, exit status and exact output of one run. A comma separates chained calls and
    // @1 names the first object result: Child prints "@1", Name on it prints "child" and Add of 1
    // and 1 prints 2. Failed runs exit with 1 and print nothing to standard output.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"Afxkit.ToolTest", "Add", "2", "40"}, 0, "42\n"},
        {{"Afxkit.ToolTest", "add", "i4:-5", "3"}, 0, "-2\n"},
        {{afx::platform::guidText(kCalculator), "Name"}, 0, "\"top\"\n"},
        {{std::to_string(server.pid()) + ":" + cookie, "Name"}, 0, "\"top\"\n"},
        {{"Afxkit.ToolTest", "Child", ",", "@1", "Name", ",", "@1", "Add", "1", "1"},
         0,
         "@1\n\"child\"\n2\n"},
        {{"Afxkit.ToolTest", "Add", "two", "3"}, 1, ""},
        {{"Afxkit.ToolTest", "Subtract", "1"}, 1, ""},
        {{"Afxkit.Nobody", "Add"}, 1, ""},
        {{"@3", "Name"}, 1, ""},
    };
    for (const Case& c : cases) {
        ToolRun r = afxauto(c.args);
        std::string words;
        for (const auto& a : c.args)
            words += a + " ";
        EXPECT_EQ(r.status, c.status) << words << r.err;
        EXPECT_EQ(r.out, c.out) << words;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("afxauto: "), std::string::npos) << words << ": says why";
        }
    }
}

TEST_F(AutomationTool, HelpExplainsItselfAndABadCommandLineSaysSo) {
    ToolRun help = afxauto({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: afxauto list"), std::string::npos);
    EXPECT_NE(help.out.find("@N"), std::string::npos);
    ToolRun bad = afxauto({});
    // A malformed command line exits with 2, which sets it apart from a call that failed, 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage:"), std::string::npos);
    EXPECT_EQ(afxauto({"list", "extra"}).status, 2);
}

} // namespace
