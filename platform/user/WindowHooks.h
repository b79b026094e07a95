// The hook through which the framework attaches its window object to a window before the
// window's first message.
#pragma once

#include "platform/base/Types.h"

namespace afx::platform {

using CreateWindowHook = void (*)(HWND hwnd, void* context);

// Per thread and one-shot: the next CreateWindowExA of this thread calls the hook with the new
// handle as soon as the handle exists, before WM_NCCREATE is sent, and clears it. A null hook
// clears a pending one.
void setCreateWindowHook(CreateWindowHook hook, void* context);

} // namespace afx::platform
