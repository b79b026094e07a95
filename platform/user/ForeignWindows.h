// Top-level windows of other processes, as window handles of this one.
//
// FindWindowExA hands out such a handle when the window it finds belongs to another process;
// IsWindow, IsIconic, GetWindowTextA, GetClassNameA, ShowWindow (restoring), BringWindowToTop,
// GetLastActivePopup and SetForegroundWindow accept it and ask the backend, which reads the
// window's record or asks the owning process. That
// process carries the request out on the window's own thread, as input. A handle stays the same
// for the same window for as long as this process runs; once the window or its process is gone
// the handle names nothing (IsWindow answers FALSE).
//
// The handles share the window kind but lie in an index range the window table never reaches,
// so they can neither collide with nor be taken for a window of this process.
#pragma once

#include "platform/backend/Backend.h"
#include "platform/base/Types.h"

#include <mutex>
#include <optional>
#include <vector>

namespace afx::platform {

class ForeignWindows {
public:
    // Whether a value is of the kind this table hands out (nothing is looked up).
    static bool isForeignHandle(HWND hwnd);

    // The handle for a window another process has (the same one each time).
    static HWND handleFor(const ForeignWindow& window);

    // The window as its process shows it now; nothing when it is gone or the handle is not one
    // of ours.
    static std::optional<ForeignWindow> current(HWND hwnd);

    // The first foreign top-level window matching class and title (null: any) after `after`
    // (null: from the first), in the backend's order. A walk lists the desktop once, at its
    // first step; each further step resumes in that list (for up to a second).
    static HWND findAfter(HWND after, LPCSTR className, LPCSTR title);

    // The Win32 calls on a foreign handle.
    static BOOL isWindow(HWND hwnd);
    static BOOL isIconic(HWND hwnd);
    static BOOL showWindow(HWND hwnd, int nCmdShow);
    static BOOL bringToTop(HWND hwnd);
    static BOOL setForeground(HWND hwnd);
    static HWND lastActivePopup(HWND hwnd);
    // Text and class as the window's record holds them now; 0 when it is gone.
    static int getText(HWND hwnd, LPSTR buffer, int size);
    static int textLength(HWND hwnd);
    static int getClassName(HWND hwnd, LPSTR buffer, int size);

private:
    static std::optional<ForeignWindow> known(HWND hwnd);
    static BOOL request(HWND hwnd, ForeignRequest what);
};

} // namespace afx::platform
