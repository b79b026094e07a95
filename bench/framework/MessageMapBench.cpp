// Command routing through message maps of 5 and of 500 entries: the cost of a lookup must not
// grow with the size of the map. Prints the ratio of the two costs (about 1 when flat).
#include "platform/framework/CCmdTarget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

class SmallTarget : public CCmdTarget {
public:
    long hits = 0;
    void OnAny() { ++hits; }
    DECLARE_MESSAGE_MAP()
};

class LargeTarget : public CCmdTarget {
public:
    long hits = 0;
    void OnAny() { ++hits; }
    DECLARE_MESSAGE_MAP()
};

// A derived level on each, so that the lookup also goes through the base chain.
class SmallDerived : public SmallTarget {
    DECLARE_MESSAGE_MAP()
};
class LargeDerived : public LargeTarget {
    DECLARE_MESSAGE_MAP()
};

#define E1(n) ON_COMMAND(1000 + (n), OnAny)
#define E10(n)                                                                                     \
    E1(n) E1(n + 1) E1(n + 2) E1(n + 3) E1(n + 4) E1(n + 5) E1(n + 6) E1(n + 7) E1(n + 8) E1(n + 9)
#define E100(n)                                                                                    \
    E10(n)                                                                                         \
    E10(n + 10) E10(n + 20) E10(n + 30) E10(n + 40) E10(n + 50) E10(n + 60) E10(n + 70)            \
        E10(n + 80) E10(n + 90)

BEGIN_MESSAGE_MAP(SmallTarget, CCmdTarget)
E1(0)
E1(1) E1(2) E1(3) E1(4) END_MESSAGE_MAP()

    BEGIN_MESSAGE_MAP(LargeTarget, CCmdTarget) E100(0) E100(100) E100(200) E100(300) E100(400)
        END_MESSAGE_MAP()

            BEGIN_MESSAGE_MAP(SmallDerived, SmallTarget) END_MESSAGE_MAP()

                BEGIN_MESSAGE_MAP(LargeDerived, LargeTarget) END_MESSAGE_MAP()

    // The last entry of each table: where a scan of the table would take longest.
    constexpr UINT kSmallLast = 1004;
constexpr UINT kLargeLast = 1499;

template <class T> void routeLast(benchmark::State& state, UINT id) {
    T target;
    for (auto _ : state)
        benchmark::DoNotOptimize(target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    benchmark::DoNotOptimize(target.hits);
}

void BM_Route5(benchmark::State& state) {
    routeLast<SmallDerived>(state, kSmallLast);
}
void BM_Route500(benchmark::State& state) {
    routeLast<LargeDerived>(state, kLargeLast);
}
BENCHMARK(BM_Route5);
BENCHMARK(BM_Route500);

template <class T> double nanosPerRoute(UINT id) {
    T target;
    constexpr int kRounds = 2'000'000;
    target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); // the index is built on first use
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRounds;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double small = nanosPerRoute<SmallDerived>(kSmallLast);
    double large = nanosPerRoute<LargeDerived>(kLargeLast);
    std::printf("route cost, 500-entry map / 5-entry map: %.2f (%.1f ns / %.1f ns)\n",
                large / small, large, small);
    return 0;
}
