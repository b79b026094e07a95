// Work handed to another thread's message loop: the thread runs it the next time it retrieves
// its messages (GetMessageA, PeekMessageA), in order with what was posted to it, exactly as it
// runs the input the display reports. This is how a request from another process reaches the
// thread that owns the object it is about.
#pragma once

#include "platform/base/Types.h"

#include <functional>

namespace afx::platform {

// Queues `action` for the thread's loop; FALSE (ERROR_INVALID_THREAD_ID) when the thread has
// no message queue or has ended. The action never runs on the calling thread.
BOOL postThreadAction(DWORD threadId, std::function<void()> action);

// Gives the calling thread its message queue now, so that others can post to it before it first
// retrieves a message; answers the thread's id.
DWORD prepareThreadQueue();

} // namespace afx::platform
