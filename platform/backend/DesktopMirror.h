// What a backend does about the desktop shared with the user's other processes: it mirrors this
// process's top-level windows there (class, title, shown, minimized; one record write for each
// change) and carries out the requests other processes make of them as input, the way a click
// would arrive: restoring through the window's SC_RESTORE, bringing to top and to the
// foreground through an activation.
// Both are queued to the window's own thread; nothing here touches window state.
//
// Any backend may use it; the headless backend does, so that programs without a display still
// find and bring forward each other's windows.
#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/backend/DesktopDirectory.h"

#include <map>
#include <mutex>
#include <string>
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

private:
    DesktopMirror() = default;
    void update(HWND hwnd, std::uint32_t set, std::uint32_t clear);
    DesktopReply carryOut(const DesktopRequest& request);

    std::mutex mutex_;
    std::map<HWND, DesktopRecord> windows_;
};

} // namespace afx::platform
