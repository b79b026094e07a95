// The user layer's own state: windows, classes and the per-thread queues. Internal to the
// layer; nothing outside platform/user includes it.
//
// One lock guards all of it. Window procedures, hooks and backends are never called with the
// lock held, since any of them may call back into the layer.
#pragma once

#include "platform/base/HandleSlots.h"
#include "platform/base/HandleTable.h"
#include "platform/base/Types.h"
#include "platform/user/QueueWake.h"
#include "platform/user/Timer.h"
#include "platform/user/UpdateRegion.h"
#include "platform/user/Window.h"
#include "platform/user/WindowHooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace afx::platform {

struct ThreadQueue;

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

using Clock = std::chrono::steady_clock;

// A posted message, or input that the owning thread turns into its effect when it reaches it:
// an action runs; a cook makes the entry's message (false drops the entry), sending what the
// message needs first (WM_NCHITTEST, WM_SETCURSOR).
struct QueueEntry {
    MSG msg{};
    std::function<void()> action;
    std::function<bool(MSG&)> cook;
    bool cooking = false;
    // A pointer move that a later move to the same window, right behind it, replaces.
    bool coalesces = false;
    std::uint64_t seq = 0;
};

struct TimerEntry {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    Clock::duration elapse{};
    Clock::time_point due{};
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    QueueWake wake;
    // Counts what may have given the thread work; WaitMessage waits for a change after the
    // thread's last look at its queue (GetMessage, PeekMessage), as the system's does.
    std::uint64_t changes = 0;
    std::uint64_t changesSeen = 0;
    Clock::time_point lastLook{};
    void signal() {
        ++changes;
        wake.notify_all();
    }
    std::deque<QueueEntry> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::uint64_t nextSeq = 1;
    std::vector<TimerEntry> timers;
    bool quit = false;
    int quitCode = 0;
    std::array<BYTE, 256> keys{};
    std::uint16_t highSurrogate = 0; // of a character typed as two VK_PACKET keys
    LONG messageTime = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    int inSend = 0;
    CreateWindowHook hook = nullptr;
    void* hookContext = nullptr;
};

struct WindowClass {
    std::string name;
    WNDCLASSA info{};
    std::string menuName; // lpszMenuName when it is a string
    ATOM atom = 0;
    int windows = 0;
};

// Windows in Z order, front to back (the top-level windows, or the children of one parent): a
// list linked through entries kept at each window's slot of the window table (HandleSlots), so
// that putting a window in front, behind or after another and taking it out cost the same
// however many windows there are, and allocate nothing. The entries live in a table the list
// shares with others of its kind (the children of every parent share one, as a window is the
// child of one parent), each naming the list it is in. Iterates and copies (to a vector) like a
// list of handles. Guarded by userLock, like the windows.
class WindowOrder {
public:
    struct Links {
        HWND previous = nullptr;     // towards the front
        HWND next = nullptr;         // towards the back
        WindowOrder* list = nullptr; // the list the window is in
    };
    using LinkTable = HandleSlots<Links>;

    explicit WindowOrder(LinkTable& links) : links_(&links) {}
    WindowOrder(const WindowOrder&) = delete;
    WindowOrder& operator=(const WindowOrder&) = delete;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = HWND;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = HWND; // a copy: the list holds no handle an iterator could point at

        const_iterator() = default;
        HWND operator*() const { return at_; }
        const_iterator& operator++() {
            at_ = order_->next(at_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        // From end(), the last window.
        const_iterator& operator--() {
            at_ = at_ ? order_->previous(at_) : order_->back();
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class WindowOrder;
        const_iterator(const WindowOrder* order, HWND at) : order_(order), at_(at) {}
        const WindowOrder* order_ = nullptr;
        HWND at_ = nullptr; // null: the end
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    const_iterator begin() const { return {this, front_}; }
    const_iterator end() const { return {this, nullptr}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    HWND front() const { return front_; }
    HWND back() const { return back_; }
    bool contains(HWND hwnd) const { return linksOf(hwnd) != nullptr; }
    operator std::vector<HWND>() const {
        std::vector<HWND> out;
        out.reserve(size());
        out.assign(begin(), end());
        return out;
    }

    // The window behind / in front of hwnd; null at the end or when hwnd is not in the list.
    HWND next(HWND hwnd) const {
        const Links* at = linksOf(hwnd);
        return at ? at->next : nullptr;
    }
    HWND previous(HWND hwnd) const {
        const Links* at = linksOf(hwnd);
        return at ? at->previous : nullptr;
    }

    // Each puts hwnd in its new place, taking it out of any old one first.
    void pushFront(HWND hwnd) { place(hwnd, front_); }
    void pushBack(HWND hwnd) { place(hwnd, nullptr); }
    // False (and nothing moved) when `after` is not in the list.
    bool insertAfter(HWND after, HWND hwnd) {
        if (after == hwnd)
            return contains(hwnd);
        const Links* at = linksOf(after);
        if (!at)
            return false;
        place(hwnd, at->next);
        return true;
    }
    void erase(HWND hwnd) {
        if (unlink(hwnd))
            links_->erase(hwnd);
    }
    // Takes every window out (a parent freed before its children).
    void clear() {
        while (front_)
            erase(front_);
    }

private:
    const Links* linksOf(HWND hwnd) const {
        const Links* links = links_->find(hwnd);
        return links && links->list == this ? links : nullptr;
    }
    Links* linksOf(HWND hwnd) {
        Links* links = links_->find(hwnd);
        return links && links->list == this ? links : nullptr;
    }

    // Puts hwnd in front of `before` (null: at the back), out of any other list of the table.
    void place(HWND hwnd, HWND before) {
        if (before == hwnd) // already there
            return;
        unlink(hwnd);
        Links& links = links_->insert(hwnd);
        if (links.list)
            links.list->unlink(hwnd);
        HWND previous = before ? links_->find(before)->previous : back_;
        links.previous = previous;
        links.next = before;
        links.list = this;
        (previous ? links_->find(previous)->next : front_) = hwnd;
        (before ? links_->find(before)->previous : back_) = hwnd;
        ++size_;
    }
    // Takes hwnd out of the chain (its entry stays, in no list); false when it is not in the list.
    bool unlink(HWND hwnd) {
        Links* links = linksOf(hwnd);
        if (!links)
            return false;
        (links->previous ? links_->find(links->previous)->next : front_) = links->next;
        (links->next ? links_->find(links->next)->previous : back_) = links->previous;
        *links = Links{};
        --size_;
        return true;
    }

    LinkTable* links_;
    HWND front_ = nullptr;
    HWND back_ = nullptr;
    std::size_t size_ = 0;
};

// The table the children of every parent are linked through.
WindowOrder::LinkTable& childLinks();

struct WindowObject {
    HWND hwnd = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    // Atomic so that the owner's sends read it without the lock while others subclass.
    std::atomic<WNDPROC> proc{nullptr};
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    RECT rect{}; // the client area, relative to the parent's client area (screen: top level)
    UpdateRegion update; // client coordinates
    bool erase = false;  // WM_ERASEBKGND due at the next BeginPaint
    bool internalPaint = false;
    bool destroying = false;
    HWND lastActivePopup = nullptr;
    WindowOrder children{childLinks()}; // front to back
    std::vector<HWND> owned; // the top-level windows this one owns, oldest first

    bool needsPaint() const { return internalPaint || !update.empty(); }
};

std::mutex& userLock();
// Windows are entered with their queue as owner tag, and only their own thread retires them.
HandleTable<WindowObject>& windowTable();

// Top-level windows of the process, front to back. Guarded by userLock.
WindowOrder& topLevelOrder();
HWND& foregroundWindow();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> currentQueue();

namespace detail {
// In the static TLS block, as every send reads it.
extern constinit thread_local ThreadQueue* callingThreadQueue
    __attribute__((tls_model("initial-exec")));
} // namespace detail
// The calling thread's queue if it has made one, without a reference: the thread keeps it.
inline ThreadQueue* currentQueueIfAny() {
    return detail::callingThreadQueue;
}
namespace detail {
// The window table, set when the layer's state is made, which is before any thread has a
// queue: a thread with a queue reads it without a call.
extern HandleTable<WindowObject>* windowTableOnceMade;
} // namespace detail
// A window of the calling thread, found without a lock; null for a handle that names no window
// or one of another thread (which the caller then looks up the ordinary way). The pointer is
// good until the calling thread itself destroys the window. Inline, as every send starts here.
inline WindowObject* ownWindow(HWND hwnd) {
    ThreadQueue* self = currentQueueIfAny();
    if (!self)
        return nullptr;
    return detail::windowTableOnceMade->findOwned(hwnd, self);
}
// The queue of a live thread, or null.
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId);

// The window a handle names (not yet freed), or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<WindowObject> findWindow(HWND hwnd);

// Adds to a queue's posted messages and wakes its thread; false when the thread has ended.
bool postEntry(const std::shared_ptr<ThreadQueue>& queue, QueueEntry entry, bool atFront = false);
// Adds several at once, so that nothing comes between them.
bool postEntries(const std::shared_ptr<ThreadQueue>& queue, std::vector<QueueEntry> entries);
// Queues an action for the thread that owns the window.
bool postAction(HWND hwnd, std::function<void()> action);

// Delivers sent messages waiting for the calling thread. Called with the lock held (it is
// released around each window procedure).
void handleSentMessages(std::unique_lock<std::mutex>& lock, ThreadQueue& self);

// Calls a window's procedure on the calling thread; 0 for a freed window.
LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Activation on the calling thread (the window's owner): WM_ACTIVATE to the window losing and
// the window gaining it. Null deactivates.
void activateWindow(HWND hwnd, WORD how = WA_ACTIVE);
// The window that takes over when hwnd stops being eligible (hidden, minimized, destroyed).
HWND nextActivationCandidate(HWND leaving);

// Destroys every window of a thread that has ended, without messages: nobody is left to
// receive them.
void destroyWindowsOfDeadThread(ThreadQueue& queue);

// Painting (Paint.cpp). All under the lock.
// Visible: the window and all its ancestors have WS_VISIBLE.
bool isVisibleLocked(const WindowObject& w);
// The top-level window whose image holds hwnd, and where hwnd's client area lies in it.
HWND topLevelOfLocked(const WindowObject& w, POINT& origin);
// The part of the client area that drawing into the window may touch, in client coordinates:
// clipped by the ancestors, by siblings in front (WS_CLIPSIBLINGS) and children
// (WS_CLIPCHILDREN).
UpdateRegion visibleRegionLocked(const WindowObject& w);
// RedrawWindow's invalidation and validation (RDW_* flags) of region (client coordinates; null:
// the whole client area), carried to the children as the flags and styles say.
void redrawLocked(WindowObject& w, const UpdateRegion* region, UINT flags);
// The first window of the queue (within filter and its children) that needs WM_PAINT: parents
// before children, siblings back to front, as they are drawn.
HWND paintTargetLocked(ThreadQueue& q, HWND filter);

// What changes in the windows means for painting; called without the lock.
void windowShownForPaint(HWND hwnd, bool shown);
// before and after in the parent's client coordinates; redrawAll for CS_HREDRAW/CS_VREDRAW.
void windowMovedForPaint(HWND hwnd, const RECT& before, const RECT& after, bool redrawAll);
void windowDestroyedForPaint(HWND hwnd, bool topLevel);
// DefWindowProcA's WM_ERASEBKGND: the class brush over the update region.
LRESULT defaultEraseBackground(HWND hwnd, HDC hdc);

// Timers (Timer.cpp). All under the lock.
// The timer whose WM_TIMER is due first for the filter, made into its message; when remove is
// set the timer is re-armed for its next period. False when none is due.
bool takeTimerLocked(ThreadQueue& q, HWND filter, bool remove, MSG& out);
// When the earliest timer of the queue (within a retrieval filter) falls due; max() for none.
Clock::time_point nextTimerDueLocked(const ThreadQueue& q, HWND filter = nullptr);
void killWindowTimersLocked(ThreadQueue& q, HWND hwnd);
// Whether a WM_TIMER carries the procedure of a live timer of the queue.
bool isTimerProcLocked(const ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc);

// Input (Mouse.cpp, Keyboard.cpp). All under the lock.
// The key state messages leave behind, updated as the thread retrieves them (GetKeyState).
void updateKeyStateLocked(ThreadQueue& q, const MSG& msg);
// The state input has now (GetAsyncKeyState), keys and mouse buttons alike.
bool asyncKeyDownLocked(UINT vk);
void setAsyncKeyLocked(UINT vk, bool down);
// A key going down or up as the keyboard reports it: its message for window `to`
// (WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP with Alt or for F10), the input state updated.
MSG keyMessageLocked(HWND to, UINT vk, bool up, bool extended);
// Where the thread that owns w takes keyboard input: its focus window, else its active window,
// else w.
HWND keyboardWindowLocked(const WindowObject& w);
// The messages of modifier keys going down (or up, in the reverse order) for window `to`.
std::vector<QueueEntry> modifierEntriesLocked(HWND to, unsigned modifiers, bool up);
// Whether a window's messages pass a retrieval filter (a window takes its children's).
bool messageWindowMatches(HWND filter, HWND hwnd);
void windowDestroyedForInput(HWND hwnd);

// Menus destroyed with their window (defined with the menus).
BOOL destroyMenuInternal(HMENU menu);
bool isMenuHandle(HMENU menu);

} // namespace afx::platform
