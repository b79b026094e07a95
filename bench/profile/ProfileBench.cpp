// What the profile functions cost next to the least they could cost.
//
// Reading a key of an unchanged 1,000-key file must stay close to the one stat() that proves
// the cached copy is current (goal: within 2x), and far below reading and parsing the file on
// every call (goal: at least 10x faster). Writing a key must stay close to what any crash-safe
// rewrite costs: writing a temporary file of the same size, syncing it and renaming it over the
// old one (goal: within 1.2x), and to what a rewrite that also survives a power cut costs, which
// syncs the directory after the rename as WriteInt does.
//
// Candidate and baselines run in turn, round after round, in one process; each round gives one
// ratio per pair and the median over the rounds is printed.
#include "platform/kernel/IniFile.h"
#include "platform/kernel/Profile.h"
#include "profile/AFXProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

void writeIntCandidate(benchmark::State& state) {
    AFXProfile profile(g_writeFile.c_str());
    int value = 0;
    for (auto _ : state) {
        if (!profile.WriteInt(10000 + (value++ % 2), "key500", "Settings"))
            std::abort();
    }
}

void renameBaseline(benchmark::State& state, bool syncDirectory) {
    std::string text;
    {
        struct stat st;
        ::stat(g_writeFile.c_str(), &st);
        text.assign(std::size_t(st.st_size), 'x');
    }
    const std::string temporary = g_baselineFile + ".tmp";
    for (auto _ : state) {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.c_str(), g_baselineFile.c_str()) != 0)
            std::abort();
        if (syncDirectory) {
            int dir = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0)
                std::abort();
        }
    }
}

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
        benchmark::RegisterBenchmark(("WriteInt" + suffix).c_str(), writeIntCandidate)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("WriteTemporaryAndRename" + suffix).c_str(), renameBaseline,
                                     false)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("WriteTemporaryRenameAndSyncDirectory" + suffix).c_str(),
                                     renameBaseline, true)
            ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<double> readVsStat, parseVsRead, writeVsRename, writeVsDurable, syncShare;
    for (int round = 0; round < kRounds; ++round) {
        double read = reporter.time("ReadInt", round);
        readVsStat.push_back(read / reporter.time("Stat", round));
        parseVsRead.push_back(reporter.time("ParseWholeFile", round) / read);
        writeVsRename.push_back(reporter.time("WriteInt", round) /
                                reporter.time("WriteTemporaryAndRename", round));
        writeVsDurable.push_back(reporter.time("WriteInt", round) /
                                 reporter.time("WriteTemporaryRenameAndSyncDirectory", round));
        syncShare.push_back(reporter.time("WriteTemporaryRenameAndSyncDirectory", round) /
                            reporter.time("WriteTemporaryAndRename", round));
    }
    std::printf("\nmedian over %d rounds:\n", kRounds);
    std::printf("  ReadInt / stat()                      = %.2fx  (goal: at most 2x)\n",
                median(readVsStat));
    std::printf("  parse whole file / ReadInt            = %.1fx  (goal: at least 10x)\n",
                median(parseVsRead));
    std::printf("  WriteInt / write temporary and rename = %.2fx  (goal: at most 1.2x)\n",
                median(writeVsRename));
    std::printf("  WriteInt / the same and sync directory = %.2fx\n", median(writeVsDurable));
    // What the directory sync alone costs: the least any write that survives a power cut pays
    // over the rename baseline above.
    std::printf("  the same and sync directory / rename   = %.2fx\n", median(syncShare));
    std::printf("  (in %s)\n", g_dir.c_str());
    std::filesystem::remove_all(g_dir);
    return 0;
}
