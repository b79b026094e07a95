// The state the platform's own controls keep for each of their windows, found by handle.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Paint.h"

#include <map>
#include <memory>
#include <mutex>

namespace afx::platform {

// One control class's state per window: made on first use, dropped when the window goes
// (WM_NCDESTROY). Callers hold a shared pointer, so a state outlives its entry while a message
// that was being handled finishes.
template <class State> class ControlStates {
public:
    std::shared_ptr<State> of(HWND hwnd) {
        std::lock_guard lock(lock_);
        auto& slot = states_[hwnd];
        if (!slot)
            slot = std::make_shared<State>();
        return slot;
    }

    // Null when the window has none (yet, or any more).
    std::shared_ptr<State> find(HWND hwnd) {
        std::lock_guard lock(lock_);
        auto it = states_.find(hwnd);
        return it == states_.end() ? nullptr : it->second;
    }

    void forget(HWND hwnd) {
        std::lock_guard lock(lock_);
        states_.erase(hwnd);
    }

private:
    std::mutex lock_;
    std::map<HWND, std::shared_ptr<State>> states_;
};

// WM_PAINT of a control that draws its whole client area itself (and so answers WM_ERASEBKGND
// with 1): paint(dc) between BeginPaint and EndPaint. Answers what WM_PAINT answers, 0.
template <class Paint> LRESULT paintWhole(HWND hwnd, Paint&& paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
}

// The table of one kind of state. Never destroyed, so that a window destroyed while the
// process exits still finds it.
template <class State> ControlStates<State>& controlStates() {
    static auto* states = new ControlStates<State>;
    return *states;
}

} // namespace afx::platform
