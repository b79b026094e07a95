// Automation across processes: the round trip of one remote Invoke of "GetFrameCount" against
// a bare request and answer over the same session socket (answered by the server's session
// thread without reaching the object), and against the same Invoke in process. Candidate and
// baselines are interleaved in rounds; the medians of the rounds' ratios are printed.
//
// Client and server run on one processor (--spread lets the scheduler place them): on a
// virtual machine, waking a thread that sleeps on another, idle processor costs tens of
// microseconds more or less depending on where the scheduler happened to put it, and that
// difference (which changes from run to run, and between the two sides of one run) would
// swamp the difference in the code the two round trips run.
#include "bench/BenchHost.h"
#include "frame/AFXFrame.h"
#include "platform/Win32.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/com/Com.h"
#include "platform/com/Marshal.h"
#include "platform/com/RunningObjectTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// {9B1E0F32-4C6D-4A8B-B7E1-0F2A3B4C5D01}
const CLSID kBenchApp = {
    0x9B1E0F32, 0x4C6D, 0x4A8B, {0xB7, 0xE1, 0x0F, 0x2A, 0x3B, 0x4C, 0x5D, 0x01}};

using afx::bench::BenchFrame;
using afx::bench::BenchView;

class BenchApp : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new BenchFrame; }
};

int serve() {
    BenchApp app;
    app.GetFrame(nullptr, true);
    app.GetFrame(nullptr, true);
    DWORD cookie = 0;
    if (FAILED(
            RegisterActiveObject(app.GetIDispatch(FALSE), kBenchApp, ACTIVEOBJECT_WEAK, &cookie)))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// Nanoseconds per call of f over n calls.
template <class F> double timed(int n, F&& f) {
    auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return double(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
           n;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--server") == 0)
        return serve();

    bool spread = argc > 1 && std::strcmp(argv[1], "--spread") == 0;
    if (!spread) {
        // The processor this started on, for this process and (inherited) its server.
        cpu_set_t one;
        CPU_ZERO(&one);
        int cpu = sched_getcpu();
        CPU_SET(cpu < 0 ? 0 : cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            spread = true;
    }
    std::printf("client and server %s\n",
                spread ? "placed by the scheduler" : "on one processor (--spread: not)");

    int out[2];
    if (::pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char server[] = "--server";
    char* args[] = {argv[0], server, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0)
        return 1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char ready[8] = {};
    if (::read(out[0], ready, 6) != 6)
        return 1;

    IUnknown* unknown = nullptr;
    IDispatch* remote = nullptr;
    if (FAILED(GetActiveObject(kBenchApp, nullptr, &unknown)))
        return 1;
    unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&remote));
    unknown->Release();

    BenchApp local;
    IDispatch* inProcess = local.GetIDispatch(FALSE);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetFrameCount")};
    remote->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    auto invoke = [&](IDispatch* target) {
        VariantInit(&result);
        target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    };

    // The bare exchange: a release of an object the session never handed out, which the
    // server's session thread refuses at once.
    afx::platform::DesktopProcess peer{};
    for (const auto& r : afx::platform::activeObjects())
        if (r.process.pid == pid)
            peer = r.process;
    int raw = afx::platform::DesktopChannel::openSession(peer, std::chrono::seconds(3));
    afx::platform::wire::Writer w;
    w.u32(0x41465843);
    w.u32(4);
    w.u64(~0ull);
    w.u32(1);
    const std::string request = w.take();
    char answer[64];
    auto bare = [&] {
        ::send(raw, request.data(), request.size(), MSG_NOSIGNAL);
        pollfd p{raw, POLLIN, 0};
        ::poll(&p, 1, 5000);
        ::recv(raw, answer, sizeof answer, 0);
    };

    constexpr int kRounds = 15;
    constexpr int kCalls = 2000;
    std::vector<double> toBare, toLocal;
    double remoteNs = 0, bareNs = 0, localNs = 0;
    for (int round = 0; round < kRounds; ++round) {
        remoteNs = timed(kCalls, [&] { invoke(remote); });
        bareNs = timed(kCalls, bare);
        localNs = timed(kCalls * 50, [&] { invoke(inProcess); });
        toBare.push_back(remoteNs / bareNs);
        toLocal.push_back(remoteNs / localNs);
    }
    std::printf("remote Invoke(GetFrameCount): %.0f ns; bare request/answer on the session: "
                "%.0f ns; in-process Invoke: %.0f ns\n",
                remoteNs, bareNs, localNs);
    std::printf("remote / bare round trip: %.2f (goal: at most 1.5)\n", median(toBare));
    std::printf("remote / in-process: %.0f\n", median(toLocal));

    remote->Release();
    ::close(raw);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return 0;
}
