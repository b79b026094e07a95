// The one thread that runs GTK. GTK is not thread-safe, so every call into it is handed to this
// thread, in the order it was handed over; the thread never reads afxkit state and reports what
// the display did only through the input API. It lives until the process ends: GTK can be
// initialised only once in a process, so backends come and go while the thread stays.
#pragma once

#include <functional>
#include <string>

namespace afx::platform::gtk {

class DisplayThread {
public:
    // The display thread with the display open, started on the first call; null when the
    // display cannot be opened, with what is missing in problem (the first answer stays).
    static DisplayThread* open(std::string& problem);

    // Runs work on the display thread, after everything handed over before it. Once the
    // process is ending (exit), the thread has stopped and work is dropped.
    void post(std::function<void()> work);
    // Runs work on the display thread and waits for it; on the display thread, runs it at once.
    // Once the process is ending, runs nothing.
    void run(const std::function<void()>& work);
    bool onDisplayThread() const;

private:
    DisplayThread() = default;
    struct State;
    State* state_ = nullptr;
    friend struct DisplayStart;
};

} // namespace afx::platform::gtk
