#include "platform/user/ThreadCall.h"

#include "platform/base/Errors.h"
#include "platform/kernel/Process.h"
#include "platform/user/UserState.h"

namespace afx::platform {

BOOL postThreadAction(DWORD threadId, std::function<void()> action) {
    std::shared_ptr<ThreadQueue> q;
    if (threadId == GetCurrentThreadId()) {
        q = currentQueue();
    } else {
        std::lock_guard lock(userLock());
        q = queueOfThread(threadId);
    }
    QueueEntry entry;
    entry.action = std::move(action);
    if (!q || !postEntry(q, std::move(entry))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

DWORD prepareThreadQueue() {
    currentQueue();
    return GetCurrentThreadId();
}

} // namespace afx::platform
