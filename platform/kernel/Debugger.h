// Whether a debugger watches the process, and stopping in it.
#pragma once

#include "platform/base/Types.h"

// TRUE while a tracer (a debugger) is attached to the process.
BOOL WINAPI IsDebuggerPresent();
// Stops the calling thread in the debugger with a breakpoint trap. As on Windows, a trap that no
// debugger takes ends the process.
void WINAPI DebugBreak();
