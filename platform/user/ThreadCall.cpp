/*
 * Puts work on threads' message queues and lets a thread's message waits watch descriptors. Posted
 * actions go through postEntry, so they keep their place among the thread's posted messages. A
 * watch is held by its queue's wake object under userLock until unwatchDescriptor drops it, the
 * thread exits, or a forked child forgets it.
 */
#include "platform/user/ThreadCall.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/UserState.h"

#include <pthread.h>

namespace afx::platform {

BOOL postThreadAction(DWORD threadId, std::function<void()> action) {
    std::shared_ptr<ThreadQueue> q;
    if (threadId == GetCurrentThreadId()) {
        q = currentQueue();
    } else {
        // The lock covers only the lookup: postEntry takes userLock itself, and one thread cannot
        // lock a std::mutex twice.
        std::lock_guard lock(userLock());
        q = queueOfThread(threadId);
    }
    QueueEntry entry;
    entry.action = std::move(action);
    if (!q || !postEntry(q, std::move(entry))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

DWORD prepareThreadQueue() {
    currentQueue();
    return GetCurrentThreadId();
}

namespace {
// Ends the watches of a thread that ends while it watches: each one's onEnd runs, on the thread.
struct WatchesAtExit {
    std::shared_ptr<ThreadQueue> queue;
    ~WatchesAtExit() {
        if (!queue)
            return;
        // The watches are taken out under the lock but ended after it is released, so an onEnd can
        // call functions that lock userLock.
        std::vector<std::shared_ptr<DescriptorWatch>> ending;
        {
            std::lock_guard lock(userLock());
            ending = queue->wake.takeWatches();
        }
        for (const auto& w : ending)
            if (w->onEnd)
                w->onEnd();
    }
};
thread_local WatchesAtExit watchesAtExit;

void forgetParentsWaits() {
    if (ThreadQueue* q = currentQueueIfAny())
        q->wake.forgetAfterFork();
}

[[maybe_unused]] const bool forkHandlerInstalled =
    ::pthread_atfork(nullptr, nullptr, &forgetParentsWaits) == 0;
} // namespace

std::shared_ptr<DescriptorWatch> watchDescriptor(int fd, std::function<void()> onReadable,
                                                 std::function<void()> onEnd) {
    auto queue = currentQueue();
    auto watch = std::make_shared<DescriptorWatch>();
    watch->fd = fd;
    watch->onReadable = std::move(onReadable);
    watch->onEnd = std::move(onEnd);
    watch->queue = queue;
    watchesAtExit.queue = queue;
    std::lock_guard lock(userLock());
    // Locals go in reverse order, so on a refusal the lock is released before this function's
    // reference to the watch.
    if (!queue->alive || !queue->wake.watch(watch))
        return nullptr;
    return watch;
}

void unwatchDescriptor(const std::shared_ptr<DescriptorWatch>& watch) {
    if (!watch)
        return;
    watch->active.store(false);
    auto queue = watch->queue.lock();
    if (!queue)
        return;
    // Declared outside the block so that this reference is released after the lock.
    std::shared_ptr<DescriptorWatch> dropped;
    {
        std::lock_guard lock(userLock());
        dropped = queue->wake.unwatch(*watch);
    }
}

} // namespace afx::platform
