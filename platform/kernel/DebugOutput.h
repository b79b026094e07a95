// The debug-output stream. OutputDebugStringA hands its text to every party that listens:
//  - a monitor process of the same user (afxdbgmon, or any DebugMonitor), through a datagram
//    socket in the runtime directory's "debug" area;
//  - standard error, while a debugger (any tracer) is attached to the process;
//  - the listeners installed in the process (tests use these).
// Whether a monitor listens and a debugger is attached is renewed at most every 100 ms, so a
// message that nobody hears costs no system call. Output neither changes the last error nor
// blocks for long: a monitor that cannot keep up is waited for at most half a second.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

namespace afx::platform {

// Receives each text exactly as given (up to its terminating zero), on the calling thread, one
// text at a time. A listener must not send debug output itself.
using DebugOutputListener = std::function<void(std::string_view text)>;

// Installs a listener and answers the number that removes it.
int addDebugOutputListener(DebugOutputListener listener);
void removeDebugOutputListener(int id);

// Where the monitor's socket lives, or nothing when the runtime directory cannot be had.
std::optional<std::string> debugMonitorPath();

} // namespace afx::platform
