// The framework's state of one thread: its thread object, its maps from handles to objects,
// and the message its window procedure is handling.
#pragma once

#include "platform/base/Types.h"

#include <unordered_map>

class CWinThread;
class CWnd;
class CMenu;
class CDC;

namespace afx::platform {

struct FrameworkThreadState {
    CWinThread* thread = nullptr;
    std::unordered_map<HWND, CWnd*> permanentWindows;
    // The last window found in permanentWindows, which a run of messages to one window finds
    // without the map; forgotten when its entry goes.
    HWND lastWindowHandle = nullptr;
    CWnd* lastWindow = nullptr;
    std::unordered_map<HWND, CWnd*> temporaryWindows; // owned
    std::unordered_map<HMENU, CMenu*> permanentMenus;
    std::unordered_map<HMENU, CMenu*> temporaryMenus; // owned
    std::unordered_map<HDC, CDC*> temporaryDCs;       // owned
    MSG lastSentMsg{};

    FrameworkThreadState() = default;
    FrameworkThreadState(const FrameworkThreadState&) = delete;
    FrameworkThreadState& operator=(const FrameworkThreadState&) = delete;
    ~FrameworkThreadState(); // frees what the temporary maps still hold
};

FrameworkThreadState& threadState();

// Frees the temporary window, menu and device-context objects of the calling thread.
void deleteTemporaryObjects();

} // namespace afx::platform
