/*
 * Serves blocks from the C heap and records each address handed out in one mutex-guarded set,
 * which decides what may be freed.
 */
#include "platform/kernel/LocalMemory.h"

#include "platform/base/Errors.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

struct Blocks {
    std::mutex mutex;
    std::unordered_set<void*> live;
};

Blocks& blocks() {
    static Blocks b;
    return b;
}

} // namespace

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if (uFlags & ~UINT(LMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero-byte request takes one byte, since malloc(0) may answer null, which would read as out
    // of memory below.
    void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1)
                                       : std::malloc(uBytes ? uBytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Blocks& b = blocks();
    // The insert can throw; an unrecorded block could never pass LocalFree's check, so it is given
    // back here.
    try {
        std::lock_guard lock(b.mutex);
        b.live.insert(p);
    } catch (...) {
        std::free(p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return p;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    if (!hMem)
        return nullptr;
    Blocks& b = blocks();
    {
        std::lock_guard lock(b.mutex);
        // Erasing before the free matters: afterwards another thread could be given the same
        // address, and its new record would be lost.
        if (b.live.erase(hMem) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
    }
    std::free(hMem);
    return nullptr;
}

namespace afx::platform {
std::size_t liveLocalBlockCount() {
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    return b.live.size();
}
} // namespace afx::platform
