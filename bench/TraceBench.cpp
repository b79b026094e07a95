// How fast trace lines reach a log file, against spdlog's file sink flushed after every message
// and against the floor of formatting each line with snprintf and writing it with write(2) under
// a lock, as any logger that keeps lines whole must; and what a suppressed trace call costs
// against an empty call.
//
// The candidate and its baselines run in turn, round after round, in this one process; the
// ratios printed at the end are the medians over the rounds.
//
// Goals: at 8 threads the trace at least 0.85x the floor and 1.3x spdlog, no collapse as threads
// are added; a suppressed call close to an empty one.
#include "diag/AFXTrace.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

AFXTrace* g_trace = nullptr;
AFXTrace* g_suppressed = nullptr;
std::shared_ptr<spdlog::logger> g_spdlog;
int g_floorFd = -1;
std::mutex g_floorLock;

void BM_Trace(benchmark::State& state) {
    int i = 0;
    for (auto _ : state)
        g_trace->Trace("bench message %d from the %s", ++i, "candidate");
    state.SetItemsProcessed(state.iterations());
}

void BM_Spdlog(benchmark::State& state) {
    int i = 0;
    for (auto _ : state)
        g_spdlog->info("bench message {} from the {}", ++i, "candidate");
    state.SetItemsProcessed(state.iterations());
}

void BM_Floor(benchmark::State& state) {
    int i = 0;
    char line[1100];
    for (auto _ : state) {
        std::lock_guard lock(g_floorLock);
        std::time_t now = std::time(nullptr);
        std::tm t;
        localtime_r(&now, &t);
        int n = std::snprintf(line, sizeof line,
                              "%02d/%02d/%02d %02d:%02d:%02d bench message %d from the %s\r\n",
                              t.tm_mon + 1, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min,
                              t.tm_sec, ++i, "candidate");
        if (::write(g_floorFd, line, std::size_t(n)) != n)
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Suppressed(benchmark::State& state) {
    for (auto _ : state)
        g_suppressed->Trace("never shown %d", 1);
}

__attribute__((noinline)) void emptyCall(const char* format, int value) {
    benchmark::DoNotOptimize(format);
    benchmark::DoNotOptimize(value);
}

void BM_EmptyCall(benchmark::State& state) {
    for (auto _ : state)
        emptyCall("never shown %d", 1);
}

BENCHMARK(BM_Trace)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Spdlog)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Floor)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Suppressed);
BENCHMARK(BM_EmptyCall);

// Keeps the console output and remembers each run's rate (or time per call).
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("items_per_second");
            double value =
                it != run.counters.end() ? double(it->second) : run.GetAdjustedRealTime();
            results[run.benchmark_name()].push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> results;
};

double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ratios.push_back(a[i] / b[i]);
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/afxbench-XXXXXX";
    if (!::mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    // A private runtime directory: no debug monitor listens, as the comparison requires.
    std::filesystem::create_directory(dir + "/runtime");
    std::filesystem::permissions(dir + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

    g_trace = new AFXTrace((dir + "/trace.log").c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    g_suppressed = new AFXTrace((dir + "/never.log").c_str(), AFXTRACE_SUPPRESS);
    g_spdlog = spdlog::basic_logger_mt("bench", dir + "/spdlog.log");
    g_spdlog->set_pattern("%m/%d/%y %H:%M:%S %v");
    g_spdlog->flush_on(spdlog::level::trace);
    g_floorFd =
        ::open((dir + "/floor.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    if (const char* r = std::getenv("AFX_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(r));
    Collector collector;
    const char* order[] = {"BM_Trace/", "BM_Spdlog/", "BM_Floor/", "BM_Suppressed$",
                           "BM_EmptyCall$"};
    for (int round = 0; round < rounds; ++round) {
        for (const char* filter : order)
            benchmark::RunSpecifiedBenchmarks(&collector, filter);
    }

    auto& r = collector.results;
    auto name = [](const char* base, int threads) {
        return std::string(base) + "/real_time/threads:" + std::to_string(threads);
    };
    std::printf("\nMedian ratios over %d rounds (above 1: the trace is faster)\n", rounds);
    for (int threads : {1, 8}) {
        std::printf("  %d thread%s: trace/spdlog %.2f   trace/floor %.2f%s\n", threads,
                    threads == 1 ? " " : "s",
                    medianRatio(r[name("BM_Trace", threads)], r[name("BM_Spdlog", threads)]),
                    medianRatio(r[name("BM_Trace", threads)], r[name("BM_Floor", threads)]),
                    threads == 8 ? " (goal: >= 1.3 and >= 0.85)" : "");
    }
    std::printf("  trace 8 threads / 1 thread: %.2f (no collapse: well above 0)\n",
                medianRatio(r[name("BM_Trace", 8)], r[name("BM_Trace", 1)]));
    std::printf("  suppressed trace / empty call (time per call): %.2f\n",
                medianRatio(r["BM_Suppressed"], r["BM_EmptyCall"]));

    delete g_suppressed;
    delete g_trace;
    g_spdlog.reset();
    spdlog::shutdown();
    ::close(g_floorFd);
    std::filesystem::remove_all(dir);
    return 0;
}
