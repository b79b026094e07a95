// Work handed to another thread's message loop: the thread runs it the next time it retrieves
// its messages (GetMessageA, PeekMessageA), in order with what was posted to it, exactly as it
// runs the input the display reports. This is how a request from another process reaches the
// thread that owns the object it is about.
//
// A thread can also watch a descriptor from its message waits, so that it reads the requests
// that arrive there itself, with no other thread handing them over.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <memory>

namespace afx::platform {

struct DescriptorWatch;

// Queues `action` for the thread's loop; FALSE (ERROR_INVALID_THREAD_ID) when the thread has
// no message queue or has ended. The action never runs on the calling thread.
BOOL postThreadAction(DWORD threadId, std::function<void()> action);

// Gives the calling thread its message queue now, so that others can post to it before it first
// retrieves a message; answers the thread's id.
DWORD prepareThreadQueue();

// Makes the calling thread's message waits (GetMessageA, WaitMessage, a send's wait for its
// answer) watch `fd`: whenever one of them finds it readable, hung up or in error, onReadable
// runs there, without the layer's lock; it must take what is waiting (and would post what is
// to run in order with the thread's messages to the thread itself). A thread that keeps busy
// looks at the descriptor from its retrievals too, now and then. If the thread ends while it
// watches, onEnd runs on it instead, once. Null when the thread cannot watch descriptors.
std::shared_ptr<DescriptorWatch> watchDescriptor(int fd, std::function<void()> onReadable,
                                                 std::function<void()> onEnd);

// Ends a watch, from any thread: the watching thread calls neither of its functions afterwards,
// but for an onReadable it had already set out to run. It lets go of the descriptor at its next
// wait (it is woken for it); whoever owns the descriptor keeps it open until the functions are
// destroyed, which they are once the watching thread has let go too.
void unwatchDescriptor(const std::shared_ptr<DescriptorWatch>& watch);

} // namespace afx::platform
