// Interleaved rounds for the benchmarks that print a ratio: each round measures the candidate
// and its baseline back to back, so that drift of a shared, noisy machine falls on both sides
// of the round's ratio; the median of the rounds' ratios is what is reported.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace afx::bench {

// Nanoseconds per call of body(n), which does n calls.
inline double nanosPerCall(const std::function<void(long)>& body, long n) {
    auto start = std::chrono::steady_clock::now();
    body(n);
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / double(n);
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// Speed: baseline time / candidate time (above 1 the candidate is faster). Cost: candidate
// time / baseline time (how many times the baseline's cost the candidate's is).
enum class Ratio { Speed, Cost };

struct RoundsResult {
    double ratio;     // median over the rounds
    double candidate; // median ns per call
    double baseline;  // median ns per call
};

// Runs `rounds` rounds of candidate then baseline (alternating which goes first), each a
// function answering nanoseconds per operation, and prints the median of the rounds' ratios.
inline RoundsResult compareInRounds(const char* what, int rounds,
                                    const std::function<double()>& candidate,
                                    const std::function<double()>& baseline,
                                    Ratio kind = Ratio::Speed) {
    std::vector<double> ratios, cand, base;
    candidate(); // warm both up: caches, indexes, lazy set-up
    baseline();
    for (int i = 0; i < rounds; ++i) {
        double c = 0, b = 0;
        if (i % 2 == 0) {
            c = candidate();
            b = baseline();
        } else {
            b = baseline();
            c = candidate();
        }
        cand.push_back(c);
        base.push_back(b);
        if (kind == Ratio::Speed)
            ratios.push_back(c > 0 ? b / c : 0);
        else
            ratios.push_back(b > 0 ? c / b : 0);
    }
    RoundsResult r{median(ratios), median(cand), median(base)};
    std::printf("%-64s %6.2f  (candidate %.1f ns, baseline %.1f ns; median of %d rounds)\n", what,
                r.ratio, r.candidate, r.baseline, rounds);
    std::fflush(stdout);
    return r;
}

} // namespace afx::bench
