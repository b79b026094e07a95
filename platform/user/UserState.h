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

// A parent's children in Z order, front to back, kept back to front underneath: a new child
// goes in front and children are destroyed from the front, so both touch only the end of the
// vector, whatever the number of children. Reads like a vector of handles, front to back.
class ChildOrder {
public:
    using const_iterator = std::vector<HWND>::const_reverse_iterator;
    using const_reverse_iterator = std::vector<HWND>::const_iterator;

    const_iterator begin() const { return backToFront_.rbegin(); }
    const_iterator end() const { return backToFront_.rend(); }
    const_reverse_iterator rbegin() const { return backToFront_.begin(); }
    const_reverse_iterator rend() const { return backToFront_.end(); }
    std::size_t size() const { return backToFront_.size(); }
    bool empty() const { return backToFront_.empty(); }
    // The i-th from the front.
    HWND operator[](std::size_t i) const { return backToFront_[backToFront_.size() - 1 - i]; }
    HWND front() const { return empty() ? nullptr : backToFront_.back(); }
    HWND back() const { return empty() ? nullptr : backToFront_.front(); }
    operator std::vector<HWND>() const { return {begin(), end()}; }

    HWND next(HWND hwnd) const {
        auto it = find(hwnd);
        return it == backToFront_.rend() || std::next(it) == backToFront_.rend() ? nullptr
                                                                                 : *std::next(it);
    }
    HWND previous(HWND hwnd) const {
        auto it = find(hwnd);
        return it == backToFront_.rend() || it == backToFront_.rbegin() ? nullptr : *std::prev(it);
    }

    // A window that is in no list yet.
    void addFront(HWND hwnd) { backToFront_.push_back(hwnd); }
    void pushFront(HWND hwnd) {
        erase(hwnd);
        backToFront_.push_back(hwnd);
    }
    void pushBack(HWND hwnd) {
        erase(hwnd);
        backToFront_.insert(backToFront_.begin(), hwnd);
    }
    // False (and nothing moved) when `after` is not in the list.
    bool insertAfter(HWND after, HWND hwnd) {
        if (after == hwnd)
            return find(hwnd) != backToFront_.rend();
        if (find(after) == backToFront_.rend())
            return false;
        erase(hwnd);
        // Behind `after` is before it underneath.
        backToFront_.insert(std::prev(find(after).base()), hwnd);
        return true;
    }
    void erase(HWND hwnd) {
        auto it = find(hwnd);
        if (it != backToFront_.rend())
            backToFront_.erase(std::prev(it.base()));
    }

private:
    // Searched from the front, where the windows most often looked for are.
    std::vector<HWND>::const_reverse_iterator find(HWND hwnd) const {
        return std::find(backToFront_.rbegin(), backToFront_.rend(), hwnd);
    }

    std::vector<HWND> backToFront_;
};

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
    ChildOrder children;     // front to back
    std::vector<HWND> owned; // the top-level windows this one owns, oldest first

    bool needsPaint() const { return internalPaint || !update.empty(); }
};

std::mutex& userLock();
// Windows are entered with their queue as owner tag, and only their own thread retires them.
HandleTable<WindowObject>& windowTable();

// Windows in Z order, front to back: a list linked through entries kept at each window's slot
// of the window table (HandleSlots), so that putting a window in front, behind or after another
// and taking it out cost the same however many windows there are, and allocate nothing.
// Iterates and copies (to a vector) like a list of handles.
class WindowOrder {
    struct Links {
        HWND previous = nullptr; // towards the front
        HWND next = nullptr;     // towards the back
    };

public:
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
    std::size_t size() const { return links_.size(); }
    bool empty() const { return links_.empty(); }
    HWND front() const { return front_; }
    HWND back() const { return back_; }
    bool contains(HWND hwnd) const { return links_.contains(hwnd); }
    operator std::vector<HWND>() const {
        std::vector<HWND> out;
        out.reserve(size());
        out.assign(begin(), end());
        return out;
    }

    // The window behind / in front of hwnd; null at the end or when hwnd is not in the list.
    HWND next(HWND hwnd) const {
        const Links* at = links_.find(hwnd);
        return at ? at->next : nullptr;
    }
    HWND previous(HWND hwnd) const {
        const Links* at = links_.find(hwnd);
        return at ? at->previous : nullptr;
    }

    // Each puts hwnd in its new place, taking it out of any old one first.
    void pushFront(HWND hwnd) { place(hwnd, front_); }
    void pushBack(HWND hwnd) { place(hwnd, nullptr); }
    // False (and nothing moved) when `after` is not in the list.
    bool insertAfter(HWND after, HWND hwnd) {
        if (after == hwnd)
            return contains(hwnd);
        const Links* at = links_.find(after);
        if (!at)
            return false;
        place(hwnd, at->next);
        return true;
    }
    void erase(HWND hwnd) {
        if (unlink(hwnd))
            links_.erase(hwnd);
    }

private:
    // Puts hwnd in front of `before` (null: at the back).
    void place(HWND hwnd, HWND before) {
        if (before == hwnd) // already there
            return;
        unlink(hwnd);
        Links& links = links_.insert(hwnd);
        HWND previous = before ? links_.find(before)->previous : back_;
        links.previous = previous;
        links.next = before;
        (previous ? links_.find(previous)->next : front_) = hwnd;
        (before ? links_.find(before)->previous : back_) = hwnd;
    }
    // Takes hwnd out of the chain (its entry stays); false when it is not in the list.
    bool unlink(HWND hwnd) {
        Links* links = links_.find(hwnd);
        if (!links)
            return false;
        (links->previous ? links_.find(links->previous)->next : front_) = links->next;
        (links->next ? links_.find(links->next)->previous : back_) = links->previous;
        links->previous = links->next = nullptr;
        return true;
    }

    HandleSlots<Links> links_{HandleKind::Window};
    HWND front_ = nullptr;
    HWND back_ = nullptr;
};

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
