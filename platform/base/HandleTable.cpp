/*
 * Keeps one atomic counter per handle kind, shared by all tables of that kind.
 */
#include "platform/base/HandleTable.h"

#include <array>
#include <atomic>

namespace afx::platform {

namespace {
// Created on first call, so tables used during static initialization find it ready.
std::array<std::atomic<long>, std::size_t(HandleKind::Count_)>& liveCounts() {
    static std::array<std::atomic<long>, std::size_t(HandleKind::Count_)> counts{};
    return counts;
}
} // namespace

std::size_t liveHandleCount(HandleKind kind) {
    long n = liveCounts()[std::size_t(kind)].load(std::memory_order_acquire);
    // A negative count answers 0 instead of wrapping.
    return n > 0 ? std::size_t(n) : 0;
}

namespace detail {
void adjustLiveCount(HandleKind kind, long delta) {
    liveCounts()[std::size_t(kind)].fetch_add(delta, std::memory_order_acq_rel);
}
} // namespace detail

} // namespace afx::platform
