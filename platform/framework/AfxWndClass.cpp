/*
 * Builds a class name out of the instance, style, cursor, background and icon, so that equal
 * requests share one window class, then registers it and returns a lasting copy of the name.
 */
#include "platform/framework/AfxWndClass.h"

#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                                   HICON hIcon) {
    HINSTANCE instance = AfxGetInstanceHandle();
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance),
                  nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                  static_cast<void*>(hIcon));
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.hInstance = instance;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = name;
    if (!AfxRegisterClass(&wc))
        return nullptr;
    // Names are kept for the process's life: callers hold on to the pointer.
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard lock(mutex);
    // A set never moves its strings, so pointers given out earlier stay good as names are added; a
    // repeated name gives back the string already stored.
    return names.insert(name).first->c_str();
}

LPCTSTR afx::platform::defaultWindowClass() {
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
}
