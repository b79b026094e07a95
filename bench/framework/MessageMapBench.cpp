// Command routing through message maps of 5 and of 500 entries: the cost of a lookup must not
// grow with the size of the map. Also the first dispatch of a class, the lookup that builds its
// map's index, for both sizes. Each pair is measured in rounds, its two cases back to back in
// each; the program prints the median of the rounds' ratios.
#include "bench/Rounds.h"
#include "platform/framework/CCmdTarget.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using afx::bench::compareInRounds;
using afx::bench::nanosPerCall;
using afx::bench::Ratio;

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

// clang-format off
#define E1(n) ON_COMMAND(1000 + (n), OnAny)
#define E10(n) E1(n) E1(n + 1) E1(n + 2) E1(n + 3) E1(n + 4) E1(n + 5) E1(n + 6) E1(n + 7) \
    E1(n + 8) E1(n + 9)
#define E100(n) E10(n) E10(n + 10) E10(n + 20) E10(n + 30) E10(n + 40) E10(n + 50) \
    E10(n + 60) E10(n + 70) E10(n + 80) E10(n + 90)

BEGIN_MESSAGE_MAP(SmallTarget, CCmdTarget)
    E1(0) E1(1) E1(2) E1(3) E1(4)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(LargeTarget, CCmdTarget)
    E100(0) E100(100) E100(200) E100(300) E100(400)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(SmallDerived, SmallTarget)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(LargeDerived, LargeTarget)
END_MESSAGE_MAP()
    // clang-format on

    // The last entry of each table: where a scan of the table would take longest.
    constexpr UINT kSmallLast = 1004;
constexpr UINT kLargeLast = 1499;
constexpr int kRounds = 15;

template <class T> double nanosPerRoute(UINT id) {
    T target;
    target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); // the index is built on first use
    return nanosPerCall(
        [&](long n) {
            for (long i = 0; i < n; ++i)
                target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        },
        2'000'000);
}

// A class seen for the first time: a target whose map is a fresh copy of T's, with T's map as
// its base, so that its first lookup builds an index as a class's first message does.
template <class T> class FreshTarget : public T {
public:
    FreshTarget() {
        const AFX_MSGMAP* own = T::GetThisMessageMap()->pfnGetBaseMap();
        for (const AFX_MSGMAP_ENTRY* e = own->lpEntries; e->pfnThunk; ++e)
            entries_.push_back(*e);
        entries_.push_back(AFX_MSGMAP_ENTRY{0, 0, 0, 0, nullptr});
        map_.pfnGetBaseMap = own->pfnGetBaseMap;
        map_.lpEntries = entries_.data();
    }
    const AFX_MSGMAP* GetMessageMap() const override { return &map_; }

private:
    std::vector<AFX_MSGMAP_ENTRY> entries_;
    AFX_MSGMAP map_{nullptr, nullptr, {nullptr}};
};

// Nanoseconds for the first dispatch of fresh classes, averaged over a few of them. Their
// indexes are kept, as a class's index lives as long as its map: the targets are too.
template <class T> double nanosFirstDispatch(UINT id) {
    constexpr int kClasses = 20;
    static std::vector<std::unique_ptr<FreshTarget<T>>> kept;
    std::vector<std::unique_ptr<FreshTarget<T>>> targets;
    targets.reserve(kClasses);
    kept.reserve(kept.size() + kClasses);
    for (int i = 0; i < kClasses; ++i)
        targets.push_back(std::make_unique<FreshTarget<T>>());
    auto start = std::chrono::steady_clock::now();
    for (auto& t : targets)
        t->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    for (auto& t : targets)
        kept.push_back(std::move(t));
    return took.count() / kClasses;
}

} // namespace

int main() {
    std::printf("500-entry map / 5-entry map, median of the rounds' ratios\n");
    compareInRounds(
        "route cost, once the index is built (about 1 when flat)", kRounds,
        [] { return nanosPerRoute<LargeDerived>(kLargeLast); },
        [] { return nanosPerRoute<SmallDerived>(kSmallLast); }, Ratio::Cost);
    compareInRounds(
        "first dispatch of a class (builds its index)", kRounds,
        [] { return nanosFirstDispatch<LargeDerived>(kLargeLast); },
        [] { return nanosFirstDispatch<SmallDerived>(kSmallLast); }, Ratio::Cost);
    return 0;
}
