// How a thread sleeps on its message queue, and how others wake it. The thread sleeps in poll()
// on an eventfd of its queue, which a wake writes to only while the thread sleeps, together with
// the descriptors the thread watches (platform/user/ThreadCall.h): a thread that serves a socket
// reads what arrives itself, as soon as it arrives, instead of being handed it by another thread.
// A thread that watches nothing first spins for a moment (kSpin) before it sleeps: the answer to
// a message it sent to a running thread, or the next of a stream of messages, comes within
// microseconds, sooner than a sleeping thread is back on a processor; a wake then costs neither
// side a system call.
//
// Only the queue's own thread waits; every call is made under the layer's lock, except
// notify_all, which may also come after the lock was let go (the waiter looks at its queue under
// the lock before it sleeps, so no wake is missed either way).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace afx::platform {

struct ThreadQueue;

// A descriptor a thread's message waits watch. onReadable runs on that thread, without the
// layer's lock, each time one of its waits finds the descriptor readable (or hung up, or in
// error); it must take what is there, or the next wait finds it again at once. onEnd runs once,
// on the same thread, if the thread ends while it still watches.
struct DescriptorWatch {
    int fd = -1;
    std::function<void()> onReadable;
    std::function<void()> onEnd;
    std::weak_ptr<ThreadQueue> queue;
    std::atomic<bool> active{true};
};

class QueueWake {
public:
    QueueWake() = default;
    QueueWake(const QueueWake&) = delete;
    QueueWake& operator=(const QueueWake&) = delete;
    ~QueueWake();

    // Wakes the queue's thread if it sleeps (or is about to: see above).
    void notify_all();
    // Sleeps until woken or until a watched descriptor has had its onReadable run; may return
    // early, as a condition variable's wait does.
    void wait(std::unique_lock<std::mutex>& lock) {
        wait_until(lock, std::chrono::steady_clock::time_point::max());
    }
    // As wait, and no later than `until`.
    void wait_until(std::unique_lock<std::mutex>& lock,
                    std::chrono::steady_clock::time_point until);

    // How long a wait with nothing to watch spins before it sleeps.
    static constexpr std::chrono::microseconds kSpin{20};

    // While the thread keeps busy and never sleeps, its watched descriptors are looked at (and
    // their onReadable run) at most this often, from its retrievals; a sleeping thread sees them
    // at once.
    static constexpr std::chrono::microseconds kBusyLook{500};
    // Called by the thread's retrievals, at `now`: looks at the watched descriptors without
    // sleeping when the last look is older than kBusyLook.
    void lookIfDue(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point now);

    // Adds a watch; false for one without a descriptor or an onReadable, and when the thread has
    // no eventfd to sleep on (it could not be made), so could not be woken for it.
    bool watch(std::shared_ptr<DescriptorWatch> watch);
    // Drops a watch (it runs no more) and wakes the thread, so that it stops polling it. Answers
    // the queue's reference, for the caller to let go once it has let go of the lock.
    std::shared_ptr<DescriptorWatch> unwatch(const DescriptorWatch& watch);
    // Every watch, dropped; for the thread's end.
    std::vector<std::shared_ptr<DescriptorWatch>> takeWatches();
    // In a forked child, for the thread that forked: the eventfd and what the thread watched
    // are the parent's (the owners of the watches are threads the child does not have). The
    // child makes its own eventfd when it next sleeps, and watches nothing.
    void forgetAfterFork();

private:
    bool ensureDescriptor();
    // One poll of the eventfd and the watches, with the lock let go, until woken or `until`
    // (max: no limit; a time gone by: a look that does not sleep).
    void pollOnce(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until);

    // Without an eventfd (none could be made) the thread sleeps on this, and watches nothing.
    std::condition_variable fallback_;
    std::atomic<int> eventFd_{-1};
    bool noDescriptor_ = false; // making one failed; not tried again
    // What a wake finds the thread doing: awake (nothing to do), spinning (it sees the state
    // change) or sleeping in poll (the wake writes to the eventfd).
    enum class State { Awake, Spinning, Sleeping };
    std::atomic<State> state_{State::Awake};
    // Spins until woken or `until`, with the lock let go; true when woken.
    bool spinUntilWoken(std::chrono::steady_clock::time_point until);
    std::vector<std::shared_ptr<DescriptorWatch>> watches_;
    std::chrono::steady_clock::time_point lastLook_{};
};

} // namespace afx::platform
