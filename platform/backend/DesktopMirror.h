// What a backend does about the desktop shared with the user's other processes: it mirrors this
// process's top-level windows there (class, title, shown, minimized; one record write for each
// change) and carries out the requests other processes make of them as input, the way a click
// would arrive: restoring through the window's SC_RESTORE, bringing to top and to the
// foreground through an activation.
// Both are queued to the window's own thread; nothing here touches window state.
//
// A change others need at once (shown, minimized or restored, retitled) is written at once,
// with whatever else changed before it: creating and showing a window is one write. A change
// nobody waits for (created hidden, hidden) is written by a publisher thread a moment later
// unless something else writes it first, so hiding and destroying a window writes nothing
// but the removal of its record.
//
// Any backend may use it; the headless backend does, so that programs without a display still
// find and bring forward each other's windows.
#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/backend/DesktopDirectory.h"
#include "platform/base/HandleSlots.h"
#include "platform/base/NameTable.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace afx::platform {

class DesktopMirror {
public:
    static DesktopMirror& instance();

    void windowCreated(const BackendWindow& window);
    void windowDestroyed(HWND hwnd);
    void windowShown(HWND hwnd, bool visible);
    void windowMinimized(HWND hwnd, bool minimized);
    void windowTitled(HWND hwnd, const std::string& title);

    std::vector<ForeignWindow> findForeignWindows(LPCSTR className, LPCSTR title);
    bool requestForeignWindow(const ForeignWindow& window, ForeignRequest request);

    ~DesktopMirror();
    DesktopMirror(const DesktopMirror&) = delete;
    DesktopMirror& operator=(const DesktopMirror&) = delete;

    // How long a change nobody needs at once (a window created hidden, a window hidden) waits
    // to be published, so that it merges with what follows (the window shown, or destroyed):
    // it is written once this process's windows have been left alone that long, so that a
    // burst of windows made and destroyed again writes nothing; but never later than
    // kQuietLimit after it was made, however busy the windows stay.
    static constexpr std::chrono::milliseconds kQuietDelay{50};
    static constexpr std::chrono::milliseconds kQuietLimit{1000};

private:
    using Clock = std::chrono::steady_clock;

    // What a window's record says, kept small (one cache line, near enough): a program that
    // tears down thousands of windows reads and clears each entry once, cold. The process and
    // the window's id are the same for every record of this process and the entry's handle,
    // and a class name is shared by the windows of its class; the record is made from these
    // when it is written.
    struct Window {
        std::string title;
        const std::string* className = nullptr; // interned in classNames_
        std::uint64_t created = 0;              // as the record carries it
        Clock::time_point due;                  // when a quiet change is published at the latest
        std::uint32_t state = 0;                // as the record carries it
        bool published = false;                 // a record of it is on the desktop
        bool dirty = false;                     // the record on the desktop is not this one
    };
    // A window whose quiet change falls due; an entry whose window has gone, been published
    // since or changed again (a later due) is passed over.
    struct Quiet {
        HWND hwnd;
        Clock::time_point due;
    };

    DesktopMirror();
    // When a change happened, as the publisher compares it with the precise clock.
    static Clock::time_point changeTime();
    // Applies a change to a window's record (edit answers whether it changed anything) and
    // publishes it, at once or (now false) quietly.
    void change(HWND hwnd, bool now, const std::function<bool(Window&)>& edit);
    void flush(HWND hwnd);
    // Has the publisher write a quiet change (queued in quiet_) by `due`; with mutex_ held.
    void schedule(Clock::time_point due);
    void publishQuietChanges();
    DesktopReply carryOut(const DesktopRequest& request);

    std::mutex writing_; // held while this process's records are written or removed
    std::mutex mutex_;   // guards the rest
    HandleSlots<Window> windows_{HandleKind::Window}; // at each window's slot: no allocation each
    NameTable classNames_; // of every window made, for the life of the process
    // In the order they fall due, which is the order they were made: the delay is the same
    // for all.
    std::deque<Quiet> quiet_;
    Clock::time_point lastChange_{}; // of any window: made, changed or destroyed
    std::condition_variable wake_;
    std::thread publisher_;
    pid_t publisherPid_ = 0;
    Clock::time_point publisherWakesAt_ = Clock::time_point::max();
    bool stopping_ = false;
};

} // namespace afx::platform
