/*
 * Starts one detached thread that opens the display and runs the GLib main loop, and passes it
 * work from other threads. The first open starts it, and callers wait for the single answer kept
 * in DisplayStart. From then on post queues work under the state's lock, drain runs it on the
 * display thread, and run adds a wait for completion. An exit handler closes the queue and makes
 * the loop quit.
 */
#include "platform/backend/gtk/DisplayThread.h"

#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace afx::platform::gtk {

struct DisplayThread::State {
    std::mutex lock;
    std::condition_variable ended;
    std::deque<std::function<void()>> work;
    bool scheduled = false;
    bool stopped = false; // the process is ending: nothing runs on the display thread any more
    bool loopEnded = false;
    GMainLoop* loop = nullptr;
    std::thread::id id;
};

namespace {

std::string displayNames() {
    std::string names;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable)) {
            if (!names.empty())
                names += ", ";
            names += std::string(variable) + "=" + value;
        }
    return names;
}

} // namespace

// Starting the thread: it answers once whether GTK opened the display.
struct DisplayStart {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    DisplayThread* thread = nullptr;
    std::string problem;

    static DisplayStart& get() {
        // Not deleted, because the detached thread may still use it while static objects are being
        // destroyed.
        static auto* start = new DisplayStart;
        return *start;
    }

    static gboolean drain(gpointer data) {
        auto* state = static_cast<DisplayThread::State*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard guard(state->lock);
            // The queue is emptied in one step and run without the lock, so work may itself call
            // post. Because scheduled is cleared in the same step, such a post attaches a new
            // source; this one is removed on return.
            batch.swap(state->work);
            state->scheduled = false;
        }
        for (auto& work : batch)
            work();
        return G_SOURCE_REMOVE;
    }

    void runDisplay() {
        if (!std::getenv("WAYLAND_DISPLAY") && !std::getenv("DISPLAY")) {
            finish(nullptr, "no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
            return;
        }
        if (!gtk_init_check()) {
            finish(nullptr, "the display cannot be opened (" + displayNames() + ")");
            return;
        }
        auto* display = new DisplayThread;
        auto* state = new DisplayThread::State;
        display->state_ = state;
        state->id = std::this_thread::get_id();
        state->loop = g_main_loop_new(nullptr, FALSE);
        // Stopped before the process's static objects go, so that GTK never draws with
        // libraries that are being torn down under it.
        instance() = display;
        // Exit handlers run in reverse order of registration, so this one comes ahead of those
        // registered before or during gtk_init_check.
        std::atexit(&DisplayStart::stopAtExit);
        finish(display, {});
        g_main_loop_run(state->loop);
        std::lock_guard guard(state->lock);
        state->loopEnded = true;
        state->ended.notify_all();
    }

    static DisplayThread*& instance() {
        static DisplayThread* opened = nullptr;
        return opened;
    }

    static void stopAtExit() {
        DisplayThread* display = instance();
        // On the display thread, the wait below would be for its own loop.
        if (!display || display->onDisplayThread())
            return;
        DisplayThread::State* state = display->state_;
        std::unique_lock guard(state->lock);
        state->stopped = true;
        state->work.clear();
        // The quit is made from a source because g_main_loop_quit has no effect on a loop that has
        // not started running yet. High priority puts it ahead of a pending drain.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_HIGH);
        g_source_set_callback(
            source,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            state->loop, nullptr);
        g_source_attach(source, nullptr);
        g_source_unref(source);
        // Waiting releases the state's lock, which runDisplay needs to set loopEnded. After one
        // second the exit continues even if the loop is still busy.
        state->ended.wait_for(guard, std::chrono::seconds(1), [&] { return state->loopEnded; });
    }

    void finish(DisplayThread* opened, std::string why) {
        std::lock_guard guard(lock);
        thread = opened;
        problem = std::move(why);
        done = true;
        answered.notify_all();
    }
};

DisplayThread* DisplayThread::open(std::string& problem) {
    auto& start = DisplayStart::get();
    std::unique_lock guard(start.lock);
    static bool started = false;
    if (!started) {
        started = true;
        // Without a session bus the accessibility bridge can only complain; leave it off.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            ::setenv("GTK_A11Y", "none", 0);
        std::thread([&start] { start.runDisplay(); }).detach();
    }
    // Waiting releases start.lock so that finish can store the answer; later calls find done set
    // and return the same result.
    start.answered.wait(guard, [&] { return start.done; });
    problem = start.problem;
    return start.thread;
}

void DisplayThread::post(std::function<void()> work) {
    std::lock_guard guard(state_->lock);
    if (state_->stopped)
        return;
    state_->work.push_back(std::move(work));
    // One source serves the whole queue: three posts before the loop gets to it attach one source,
    // and drain runs all three in order.
    if (state_->scheduled)
        return;
    state_->scheduled = true;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &DisplayStart::drain, state_, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void DisplayThread::run(const std::function<void()>& work) {
    if (onDisplayThread()) {
        work();
        return;
    }
    {
        std::lock_guard guard(state_->lock);
        if (state_->stopped)
            return;
    }
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    // The references stay valid because the caller waits. Notifying under doneLock keeps it from
    // returning, and destroying doneSignal, while the signal is still in use.
    post([&] {
        work();
        std::lock_guard guard(doneLock);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock guard(doneLock);
    doneSignal.wait(guard, [&] { return done; });
}

bool DisplayThread::onDisplayThread() const {
    // Needs no lock: id is set before finish hands out the display and does not change afterwards.
    return std::this_thread::get_id() == state_->id;
}

} // namespace afx::platform::gtk
