// The waiting message loop: how late WM_TIMER comes against its due time (10 ms timers, 1 and
// 100 of them), and how long a posted message takes to wake a thread asleep in GetMessageA.
// Prints the median and the 99th percentile of each.
#include "platform/Win32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Figures {
    double median = 0, p99 = 0; // microseconds
    std::size_t samples = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}

Figures summarise(std::vector<double> us) {
    Figures f;
    f.samples = us.size();
    if (us.empty())
        return f;
    std::sort(us.begin(), us.end());
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return f;
}

// Lateness of each WM_TIMER against the due time of the period it ends: periods count from
// SetTimer, and a timer that was late keeps its phase, its next due time being the first multiple
// of the period after the delivery.
void BM_TimerLateness(benchmark::State& state) {
    const int timers = int(state.range(0));
    constexpr auto period = 10ms;
    std::vector<double> lateness;
    for (auto _ : state) {
        struct Timing {
            Clock::time_point origin;
            long next = 1; // the period whose end comes next
        };
        std::map<UINT_PTR, Timing> timing;
        for (int i = 0; i < timers; ++i) {
            auto before = Clock::now(); // at or before the timer's own start: never flatters
            timing[SetTimer(nullptr, 0, 10, nullptr)] = Timing{before};
        }
        auto end = Clock::now() + 2s;
        MSG msg;
        while (Clock::now() < end && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            auto now = Clock::now();
            auto it = timing.find(msg.wParam);
            if (msg.message != WM_TIMER || it == timing.end())
                continue;
            Timing& t = it->second;
            auto due = t.origin + t.next * period;
            lateness.push_back(std::chrono::duration<double, std::micro>(now - due).count());
            t.next = long((now - t.origin) / period) + 1;
        }
        for (auto& [id, t] : timing)
            KillTimer(nullptr, id);
    }
    char what[64];
    std::snprintf(what, sizeof what, "timer lateness, %d timer(s) of 10 ms", timers);
    figures()[what] = summarise(lateness);
}

// One-way: the poster stamps the message, the waiting thread reads the clock when it wakes.
void BM_WakeUp(benchmark::State& state) {
    std::atomic<DWORD> loopThread{0};
    std::atomic<long> received{0};
    std::vector<double> latency;
    latency.reserve(4096);
    std::thread loop([&] {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists from here on
        loopThread = GetCurrentThreadId();
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            auto now = Clock::now().time_since_epoch().count();
            latency.push_back(double(now - LONGLONG(msg.lParam)) / 1000.0);
            received.fetch_add(1, std::memory_order_release);
        }
    });
    while (!loopThread)
        std::this_thread::yield();
    long sent = 0;
    for (auto _ : state) {
        // Long enough for the loop to be asleep again.
        std::this_thread::sleep_for(200us);
        PostThreadMessageA(loopThread, WM_USER, 0, LPARAM(Clock::now().time_since_epoch().count()));
        ++sent;
        while (received.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }
    PostThreadMessageA(loopThread, WM_QUIT, 0, 0);
    loop.join();
    figures()["wake-up of a waiting GetMessageA by a posted message"] = summarise(latency);
}

BENCHMARK(BM_TimerLateness)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeUp)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [what, f] : figures())
        std::printf("%s: median %.0f us, 99th percentile %.0f us (%zu samples)\n", what.c_str(),
                    f.median, f.p99, f.samples);
    return 0;
}
