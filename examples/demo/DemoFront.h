// The demo's terminal front. Everything it does goes through the platform's input API, as a
// user at a display would: key presses, menu picks, minimize and restore. After each step it
// prints the desktop and the frames' histories. It runs on the UI thread as an idle function,
// so each step starts only once the previous one has been handled completely.
#pragma once

#include "app/AFXIdleFunction.h"
#include "platform/user/User.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DemoApp;

class DemoFront : public AFXIdleFunction {
public:
    // Window: on a display, driven by the person at it.
    enum class Mode { Automatic, Tour, Interactive, Window };

    DemoFront(DemoApp& app, Mode mode);
    ~DemoFront() override;

    void Start();
    void Stop();
    bool Execute() const override;

private:
    struct Step {
        std::string title;
        std::function<void()> action;
        std::function<bool()> done; // null: done once the action has been handled
    };

    void buildTour();
    bool runTour() const;
    bool runInteractive() const;
    void readTerminal();
    void perform(char key);
    void printDesktop() const;
    HWND frameWindow(int index) const;
    void nudge() const;

    DemoApp& app_;
    Mode mode_;
    std::vector<Step> steps_;
    mutable std::size_t next_ = 0;
    mutable bool waiting_ = false;
    mutable DWORD waitStarted_ = 0;
    mutable bool finished_ = false;
    std::thread ticker_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    mutable std::atomic<bool> printPending_{false};
    DWORD uiThread_ = 0;
    // Starts this program again with one argument; the child's pid, or -1.
    static pid_t spawnSelf(const char* argument);
    // Whether a child started so has ended (it is then reaped and its status printed).
    static bool reaped(pid_t& child, const char* what);

    pid_t secondInstance_ = -1;
    pid_t clientProcess_ = -1;
    int secondStatus_ = -1;
};
