#include "platform/user/QueueWake.h"

#include "platform/base/SpinPause.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace afx::platform {

using Clock = std::chrono::steady_clock;

QueueWake::~QueueWake() {
    int fd = eventFd_.load();
    if (fd >= 0)
        ::close(fd);
}

void QueueWake::notify_all() {
    fallback_.notify_all();
    // The first wake of a sleep writes; those that come before the thread is back on a processor
    // find it already woken, so a burst of posts to a sleeping thread makes one write, not one
    // each. A spinning thread sees the state change and needs no write.
    if (state_.exchange(State::Awake) == State::Sleeping) {
        std::uint64_t one = 1;
        // Fails only with the counter at its limit, which means the thread is awake anyway.
        [[maybe_unused]] ssize_t n = ::write(eventFd_.load(), &one, sizeof one);
    }
}

bool QueueWake::ensureDescriptor() {
    if (eventFd_.load(std::memory_order_relaxed) >= 0)
        return true;
    if (noDescriptor_)
        return false;
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        noDescriptor_ = true;
        return false;
    }
    eventFd_.store(fd);
    return true;
}

void QueueWake::wait_until(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    if (!ensureDescriptor()) {
        if (until == Clock::time_point::max())
            fallback_.wait(lock);
        else
            fallback_.wait_until(lock, until);
        return;
    }
    pollOnce(lock, until);
}

void QueueWake::lookIfDue(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    if (watches_.empty() || now - lastLook_ < kBusyLook || !ensureDescriptor())
        return;
    pollOnce(lock, Clock::time_point::min());
}

namespace {

// ppoll's timeout for a wait until `until`, in `out`: null for no limit, zero for a time gone
// by. The caller looks again when it wakes, so a far deadline may be cut short.
const timespec* timeoutFor(Clock::time_point until, timespec& out) {
    if (until == Clock::time_point::max())
        return nullptr;
    const auto now = Clock::now();
    const auto left = until <= now ? Clock::duration::zero()
                                   : std::min<Clock::duration>(until - now, std::chrono::hours(24));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    out = timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
    return &out;
}

} // namespace

bool QueueWake::spinUntilWoken(Clock::time_point until) {
    for (unsigned spins = 0;; ++spins) {
        if (state_.load(std::memory_order_acquire) == State::Awake)
            return true;
        // The clock is read every so often: it costs more than a look at the state.
        if (spins % 64 == 0 && Clock::now() >= until)
            return false;
        relaxWhileSpinning();
    }
}

void QueueWake::pollOnce(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    const int wakeFd = eventFd_.load(std::memory_order_relaxed);
    timespec timeout{};
    if (watches_.empty()) {
        pollfd p{wakeFd, POLLIN, 0};
        // Set under the lock, where the thread last looked at its queue: a wake that comes after
        // that finds the thread spinning or sleeping, never awake.
        state_.store(State::Spinning);
        lock.unlock();
        State spinning = State::Spinning;
        if (spinUntilWoken(std::min(until, Clock::now() + kSpin)) ||
            !state_.compare_exchange_strong(spinning, State::Sleeping)) {
            lock.lock(); // woken while spinning, or as the spin ended
            return;
        }
        int n = ::ppoll(&p, 1, timeoutFor(until, timeout), nullptr);
        state_.store(State::Awake);
        if (n > 0 && (p.revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t r = ::read(wakeFd, &count, sizeof count);
        }
        lock.lock();
        return;
    }
    // Copies, since the lock is let go while polling and watches may come and go meanwhile (and
    // callbacks may wait again); holding each watch keeps whatever owns its descriptor alive
    // until the poll has returned.
    std::vector<std::shared_ptr<DescriptorWatch>> polled = watches_;
    std::vector<pollfd> fds;
    fds.reserve(polled.size() + 1);
    fds.push_back({wakeFd, POLLIN, 0});
    for (const auto& w : polled)
        fds.push_back({w->fd, POLLIN, 0});
    const timespec* limit = timeoutFor(until, timeout);
    if (!limit || limit->tv_sec != 0 || limit->tv_nsec != 0)
        state_.store(State::Sleeping);
    lock.unlock();
    int n = ::ppoll(fds.data(), fds.size(), limit, nullptr);
    state_.store(State::Awake);
    bool invalid = false;
    if (n > 0) {
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t r = ::read(wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            DescriptorWatch& w = *polled[i - 1];
            if (fds[i].revents & POLLNVAL) {
                // Closed under the watch: it can never be read again, and would end every wait.
                w.active.store(false);
                invalid = true;
            } else if (fds[i].revents && w.active.load() && w.onReadable) {
                w.onReadable();
            }
        }
    }
    // Without the lock: the last reference to a watch may go here, and with it its owner.
    polled.clear();
    lock.lock();
    lastLook_ = Clock::now();
    if (invalid) {
        std::vector<std::shared_ptr<DescriptorWatch>> dead;
        for (auto& w : watches_)
            if (!w->active.load())
                dead.push_back(std::move(w));
        std::erase(watches_, nullptr);
        lock.unlock();
        dead.clear();
        lock.lock();
    }
}

bool QueueWake::watch(std::shared_ptr<DescriptorWatch> watch) {
    if (!watch || watch->fd < 0 || !watch->onReadable || !ensureDescriptor())
        return false;
    watches_.push_back(std::move(watch));
    return true;
}

std::shared_ptr<DescriptorWatch> QueueWake::unwatch(const DescriptorWatch& watch) {
    auto it = std::find_if(watches_.begin(), watches_.end(),
                           [&](const auto& w) { return w.get() == &watch; });
    if (it == watches_.end())
        return nullptr;
    auto dropped = std::move(*it);
    watches_.erase(it);
    dropped->active.store(false);
    notify_all();
    return dropped;
}

std::vector<std::shared_ptr<DescriptorWatch>> QueueWake::takeWatches() {
    std::vector<std::shared_ptr<DescriptorWatch>> taken;
    taken.swap(watches_);
    for (const auto& w : taken)
        w->active.store(false);
    return taken;
}

void QueueWake::forgetAfterFork() {
    int fd = eventFd_.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    noDescriptor_ = false;
    // Kept, never run and never let go: their owners' state is whatever the parent's threads
    // were doing with it at the fork.
    static auto* inherited = new std::vector<std::shared_ptr<DescriptorWatch>>;
    for (auto& w : watches_) {
        w->active.store(false);
        inherited->push_back(std::move(w));
    }
    watches_.clear();
}

} // namespace afx::platform
