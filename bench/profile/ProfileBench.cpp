// What the profile functions cost next to the least they could cost.
//
// Reading a key of an unchanged 1,000-key file must stay close to the one stat() that proves
// the cached copy is current (goal: within 2x), and far below reading and parsing the file on
// every call (goal: at least 10x faster). Writing a key must stay close to what any rewrite costs
// that survives a power cut, as WriteInt does: writing a temporary file of the same size, syncing
// it, renaming it over the old one and syncing the directory that holds the name (goal: within
// 1.2x). The same without the directory sync is printed beside it: that rewrite is safe from a
// crash of the program but not from a power cut, and what the directory sync adds to it is the
// least that any durable write pays over it.
//
// Candidate and baselines run in turn, round after round, in one process; each round gives one
// ratio per pair and the median over the rounds is printed.
#include "platform/kernel/IniFile.h"
#include "platform/kernel/Profile.h"
#include "profile/AFXProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kKeys = 1000;

std::string g_dir;
std::string g_readFile;
std::string g_writeFile;
std::string g_baselineFile;
std::vector<std::string> g_keys;

void writeWhole(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        std::abort();
    ::close(fd);
}

std::string sampleText() {
    std::string text = "[Settings]\n";
    for (int i = 0; i < kKeys; ++i)
        text += "key" + std::to_string(i) + "=" + std::to_string(i * 7919 % 100000) + "\n";
    return text;
}

void setUp() {
    // AFX_BENCH_DIR puts the files elsewhere: /tmp may live in memory, where nothing is synced.
    const char* parent = std::getenv("AFX_BENCH_DIR");
    std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/afxbench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_dir = pattern;
    std::filesystem::create_directories(g_dir + "/runtime");
    std::filesystem::permissions(g_dir + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (g_dir + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
    g_readFile = g_dir + "/read.ini";
    g_writeFile = g_dir + "/write.ini";
    g_baselineFile = g_dir + "/baseline.ini";
    const std::string text = sampleText();
    writeWhole(g_readFile, text);
    writeWhole(g_writeFile, text);
    for (int i = 0; i < kKeys; ++i)
        g_keys.push_back("key" + std::to_string(i));
    // A file changed a moment ago is read again on every call until its stamp has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void readIntCandidate(benchmark::State& state) {
    std::mt19937 random(42);
    for (auto _ : state) {
        const std::string& key = g_keys[random() % kKeys];
        benchmark::DoNotOptimize(
            GetPrivateProfileIntA("Settings", key.c_str(), -1, g_readFile.c_str()));
    }
}

void statBaseline(benchmark::State& state) {
    std::mt19937 random(42);
    struct stat st;
    for (auto _ : state) {
        benchmark::DoNotOptimize(random() % kKeys);
        benchmark::DoNotOptimize(::stat(g_readFile.c_str(), &st));
    }
}

void parseBaseline(benchmark::State& state) {
    std::mt19937 random(42);
    for (auto _ : state) {
        const std::string& key = g_keys[random() % kKeys];
        int fd = ::open(g_readFile.c_str(), O_RDONLY | O_CLOEXEC);
        std::string text;
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            text.append(buf, std::size_t(n));
        ::close(fd);
        afx::platform::IniFile ini(std::move(text));
        auto value = ini.value("Settings", key);
        benchmark::DoNotOptimize(value ? std::atoi(std::string(*value).c_str()) : -1);
    }
}

// The writes run outside the benchmark library, in short turns that take it in turn round
// after round: a disk shared with other work drifts within seconds, and only turns this short
// see the same disk on both sides of a ratio.
constexpr int kWriteRounds = 31;
constexpr long kWritesPerTurn = 8;

double nanosPerWrite(const std::function<void()>& write) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < kWritesPerTurn; ++i)
        write();
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / double(kWritesPerTurn);
}

class Writes {
public:
    Writes() : profile_(g_writeFile.c_str()), temporary_(g_baselineFile + ".tmp") {
        struct stat st;
        ::stat(g_writeFile.c_str(), &st);
        text_.assign(std::size_t(st.st_size), 'x');
    }
    void writeInt() {
        if (!profile_.WriteInt(10000 + (value_++ % 2), "key500", "Settings"))
            std::abort();
    }
    void rename(bool syncDirectory) {
        int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text_.data(), text_.size()) != ssize_t(text_.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary_.c_str(), g_baselineFile.c_str()) != 0)
            std::abort();
        if (syncDirectory) {
            int dir = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0)
                std::abort();
        }
    }

private:
    AFXProfile profile_;
    std::string temporary_;
    std::string text_;
    int value_ = 0;
};

// Collects each run's time per iteration, by name, while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find("/min_time"));
            times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name, int round) const {
        return times_.at(name + "/round:" + std::to_string(round));
    }

private:
    std::map<std::string, double> times_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    setUp();
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("ReadInt" + suffix).c_str(), readIntCandidate);
        benchmark::RegisterBenchmark(("Stat" + suffix).c_str(), statBaseline);
        benchmark::RegisterBenchmark(("ParseWholeFile" + suffix).c_str(), parseBaseline);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<double> readVsStat, parseVsRead;
    for (int round = 0; round < kRounds; ++round) {
        double read = reporter.time("ReadInt", round);
        readVsStat.push_back(read / reporter.time("Stat", round));
        parseVsRead.push_back(reporter.time("ParseWholeFile", round) / read);
    }

    Writes writes;
    const std::function<void()> kinds[3] = {[&] { writes.writeInt(); },
                                            [&] { writes.rename(false); },
                                            [&] { writes.rename(true); }};
    for (const auto& kind : kinds)
        nanosPerWrite(kind); // files, caches and the journal warmed up
    std::vector<double> times[3], writeVsRename, writeVsDurable, syncShare;
    for (int round = 0; round < kWriteRounds; ++round) {
        double t[3];
        for (int i = 0; i < 3; ++i) {
            const int kind = (round + i) % 3; // each kind goes first in turn
            t[kind] = nanosPerWrite(kinds[kind]);
        }
        for (int i = 0; i < 3; ++i)
            times[i].push_back(t[i]);
        writeVsRename.push_back(t[0] / t[1]);
        writeVsDurable.push_back(t[0] / t[2]);
        syncShare.push_back(t[2] / t[1]);
    }
    std::printf("\nmedian over %d rounds:\n", kRounds);
    std::printf("  ReadInt / stat()                      = %.2fx  (goal: at most 2x)\n",
                median(readVsStat));
    std::printf("  parse whole file / ReadInt            = %.1fx  (goal: at least 10x)\n",
                median(parseVsRead));
    std::printf("writes: median over %d rounds of %ld each, in %s\n", kWriteRounds,
                kWritesPerTurn, g_dir.c_str());
    std::printf("  WriteInt %.0f us, write temporary and rename %.0f us, and sync directory %.0f us\n",
                median(times[0]) / 1000, median(times[1]) / 1000, median(times[2]) / 1000);
    std::printf("  WriteInt / the same and sync directory = %.2fx  (goal: at most 1.2x)\n",
                median(writeVsDurable));
    std::printf("  WriteInt / write temporary and rename = %.2fx\n", median(writeVsRename));
    // The least any write that survives a power cut pays over the rename without the sync.
    std::printf("  the same and sync directory / rename   = %.2fx\n", median(syncShare));
    std::filesystem::remove_all(g_dir);
    return 0;
}
