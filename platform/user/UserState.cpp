/*
 * Keeps the process-wide window tables and the message queue of each thread that has asked for
 * one, and carries posted and sent messages between threads. currentQueue makes a queue on first
 * use and a thread-local owner ends it with the thread. Posting appends under userLock and signals
 * the queue; sent messages are answered by handleSentMessages, which runs the window procedure
 * unlocked. Where both locks are held, userLock is taken before queuesLock, and the reverse order
 * could deadlock.
 */
#include "platform/user/UserState.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/Window.h"

#include <map>

namespace afx::platform {

namespace {
// Deliberately never destroyed: threads that end during process exit still tear their queues
// down through these.
struct Globals {
    std::mutex lock;
    HandleTable<WindowObject> windows{HandleKind::Window};
    WindowOrder::LinkTable topLevelLinks{HandleKind::Window};
    WindowOrder topLevel{topLevelLinks};
    WindowOrder::LinkTable childLinks{HandleKind::Window};
    HWND foreground = nullptr;
    // Its own lock, so a thread can make its queue while it holds the layer's lock.
    std::mutex queuesLock;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

Globals& globals() {
    static auto* g = [] {
        auto* made = new Globals;
        // Set inside the static's initializer, so it is written once, before any caller gets the
        // globals; until then the pointer is null.
        detail::windowTableOnceMade = &made->windows;
        return made;
    }();
    return *g;
}

// Ends a thread's queue when the thread ends: senders waiting on it get 0, its windows go.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueOwner() {
        if (!queue)
            return;
        detail::callingThreadQueue = nullptr;
        std::unique_lock lock(userLock());
        // Cleared under userLock, so a post that gets the lock later sees a dead queue and fails,
        // even if its caller still holds a reference to the queue.
        queue->alive = false;
        for (auto& sent : queue->sent) {
            sent->done = true;
            sent->result = 0;
            sent->sender->signal();
        }
        queue->sent.clear();
        queue->posted.clear();
        {
            std::lock_guard queuesLock(globals().queuesLock);
            globals().queues.erase(queue->threadId);
        }
        lock.unlock();
        destroyWindowsOfDeadThread(*queue);
    }
};
thread_local QueueOwner tlsQueue;
} // namespace

HandleTable<WindowObject>* detail::windowTableOnceMade = nullptr;

// Constant initialization and the initial-exec model let this be read at a fixed offset from the
// thread pointer, with no initialization check.
constinit thread_local ThreadQueue* detail::callingThreadQueue
    __attribute__((tls_model("initial-exec"))) = nullptr;

std::mutex& userLock() {
    return globals().lock;
}
HandleTable<WindowObject>& windowTable() {
    return globals().windows;
}
WindowOrder& topLevelOrder() {
    return globals().topLevel;
}
WindowOrder::LinkTable& childLinks() {
    return globals().childLinks;
}
HWND& foregroundWindow() {
    return globals().foreground;
}

std::shared_ptr<ThreadQueue> currentQueue() {
    if (!tlsQueue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        std::lock_guard lock(globals().queuesLock);
        globals().queues[queue->threadId] = queue;
        tlsQueue.queue = queue;
        detail::callingThreadQueue = queue.get();
    }
    return tlsQueue.queue;
}

// Null for a thread that never called currentQueue or whose queue has been torn down. The queue
// may still end after this returns, so posting checks alive again.
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId) {
    std::lock_guard lock(globals().queuesLock);
    auto it = globals().queues.find(threadId);
    return it == globals().queues.end() ? nullptr : it->second;
}

std::shared_ptr<WindowObject> findWindow(HWND hwnd) {
    auto w = windowTable().find(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Takes userLock itself, so the caller must not hold it. An entry put at the front still gets the
// newest seq, so seq order and deque order can differ.
bool postEntry(const std::shared_ptr<ThreadQueue>& queue, QueueEntry entry, bool atFront) {
    std::lock_guard lock(userLock());
    if (!queue || !queue->alive)
        return false;
    if (!entry.msg.time)
        entry.msg.time = GetTickCount();
    entry.seq = queue->nextSeq++;
    if (atFront)
        queue->posted.push_front(std::move(entry));
    else
        queue->posted.push_back(std::move(entry));
    queue->signal();
    return true;
}

// One lock spans the whole batch, so no other thread's post lands between its entries, and the
// unstamped ones share one time.
bool postEntries(const std::shared_ptr<ThreadQueue>& queue, std::vector<QueueEntry> entries) {
    std::lock_guard lock(userLock());
    if (!queue || !queue->alive)
        return false;
    DWORD now = GetTickCount();
    for (auto& entry : entries) {
        if (!entry.msg.time)
            entry.msg.time = now;
        entry.seq = queue->nextSeq++;
        // Moves pile up faster than a busy thread takes them: only the latest position counts.
        if (entry.coalesces && !queue->posted.empty()) {
            QueueEntry& last = queue->posted.back();
            // Only the entry at the very back can be replaced. Three coalescing moves for one
            // window with seq 5, 6 and 7 leave just the one with seq 7; an entry of another kind
            // between them keeps the moves on both sides.
            if (last.coalesces && !last.cooking && last.msg.hwnd == entry.msg.hwnd) {
                last = std::move(entry);
                continue;
            }
        }
        queue->posted.push_back(std::move(entry));
    }
    queue->signal();
    return true;
}

// An unknown window sets ERROR_INVALID_WINDOW_HANDLE; a queue that has ended only gives false.
bool postAction(HWND hwnd, std::function<void()> action) {
    auto w = findWindow(hwnd);
    if (!w)
        return false;
    QueueEntry entry;
    entry.action = std::move(action);
    return postEntry(w->queue, std::move(entry));
}

LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (WindowObject* own = ownWindow(hwnd)) {
        WNDPROC proc = own->proc.load(std::memory_order_acquire);
        return proc ? proc(hwnd, message, wParam, lParam) : 0;
    }
    // This reference keeps the window object alive during the call, even if the procedure destroys
    // the window.
    auto w = windowTable().find(hwnd);
    if (!w)
        return 0;
    WNDPROC proc = w->proc.load(std::memory_order_acquire);
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Enter with the lock held; it is held again on return and when an exception leaves. New messages
// can arrive while it is released, so the loop tests the queue again each time.
void handleSentMessages(std::unique_lock<std::mutex>& lock, ThreadQueue& self) {
    while (!self.sent.empty()) {
        auto sent = self.sent.front();
        // Removed before the call, so that a nested run of this loop inside the window procedure
        // does not deliver the same message twice.
        self.sent.pop_front();
        ++self.inSend;
        lock.unlock();
        LRESULT result = 0;
        try {
            result = callWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        } catch (...) {
            // The sender gets its answer (0); the exception goes on in this thread.
            lock.lock();
            --self.inSend;
            sent->done = true;
            sent->sender->signal();
            throw;
        }
        lock.lock();
        --self.inSend;
        sent->result = result;
        sent->done = true;
        // As signal(), but woken after the lock is let go, so that the sender does not wake
        // only to wait for it.
        ++sent->sender->changes;
        lock.unlock();
        sent->sender->wake.notify_all();
        lock.lock();
    }
}

} // namespace afx::platform
