// The user layer's own state: windows, classes and the per-thread queues. Internal to the
// layer; nothing outside platform/user includes it.
//
// One lock guards all of it. Window procedures, hooks and backends are never called with the
// lock held, since any of them may call back into the layer.
#pragma once

#include "platform/base/HandleTable.h"
#include "platform/base/Types.h"
#include "platform/user/Window.h"
#include "platform/user/WindowHooks.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

// A posted message, or an input action that the owning thread runs when it reaches it.
struct QueueEntry {
    MSG msg{};
    std::function<void()> action;
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    std::condition_variable wake;
    std::deque<QueueEntry> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    std::array<BYTE, 256> keys{};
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
    RECT rect{};
    bool invalid = false;
    bool destroying = false;
    HWND lastActivePopup = nullptr;
    std::vector<HWND> children; // front to back
    std::vector<HWND> owned;    // the top-level windows this one owns, newest first
};

std::mutex& userLock();
// Windows are entered with their queue as owner tag, and only their own thread retires them.
HandleTable<WindowObject>& windowTable();

// Top-level windows of the process, front to back. Guarded by userLock.
std::vector<HWND>& topLevelOrder();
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
// A window of the calling thread, found without a lock; null for a handle that names no window
// or one of another thread (which the caller then looks up the ordinary way). The pointer is
// good until the calling thread itself destroys the window.
WindowObject* ownWindow(HWND hwnd);
// The queue of a live thread, or null.
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId);

// The window a handle names (not yet freed), or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<WindowObject> findWindow(HWND hwnd);

// Adds to a queue's posted messages and wakes its thread; false when the thread has ended.
bool postEntry(const std::shared_ptr<ThreadQueue>& queue, QueueEntry entry, bool atFront = false);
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

// Menus destroyed with their window (defined with the menus).
BOOL destroyMenuInternal(HMENU menu);
bool isMenuHandle(HMENU menu);

} // namespace afx::platform
