#include "platform/backend/Backend.h"

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/HandleTable.h"

#include <mutex>

namespace afx::platform {
namespace {
// Never destroyed: windows of threads that end during process exit still report to it.
struct BackendSlot {
    std::mutex lock;
    Backend* current = new HeadlessBackend;
};
BackendSlot& slot() {
    static auto* s = new BackendSlot;
    return *s;
}
} // namespace

Backend& backend() {
    std::lock_guard lock(slot().lock);
    return *slot().current;
}

bool setBackend(std::unique_ptr<Backend> replacement) {
    if (liveHandleCount(HandleKind::Window) != 0)
        return false;
    std::lock_guard lock(slot().lock);
    delete slot().current;
    slot().current = replacement ? replacement.release() : new HeadlessBackend;
    return true;
}

} // namespace afx::platform
