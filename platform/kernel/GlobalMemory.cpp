#include "platform/kernel/GlobalMemory.h"

#include "platform/base/HandleTable.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>

namespace afx::platform {
namespace {

struct GlobalBlock {
    std::mutex mutex;
    std::unique_ptr<unsigned char[]> data;
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    bool moveable = false;
    UINT lockCount = 0;
};

HandleTable<GlobalBlock>& blockTable() {
    static HandleTable<GlobalBlock> table(HandleKind::GlobalMemory);
    return table;
}

constexpr UINT kAllocFlags = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT |
                             GMEM_DISCARDABLE | GMEM_NOT_BANKED | GMEM_SHARE;

// A block larger than the machine's memory could never be backed; it is refused up front
// rather than left to the allocator (or the out-of-memory killer) to fail later.
SIZE_T largestBlock() {
    static const SIZE_T largest = [] {
        long pages = ::sysconf(_SC_PHYS_PAGES);
        long pageSize = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? SIZE_T(pages) * SIZE_T(pageSize) : SIZE_T(1) << 32;
    }();
    return largest;
}

// A zero-byte block still gets storage, so that locking it yields an address and not NULL.
std::unique_ptr<unsigned char[]> allocateBytes(SIZE_T bytes, bool zero) {
    if (bytes > largestBlock())
        return nullptr;
    SIZE_T capacity = bytes ? bytes : 1;
    auto data = std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[capacity]);
    if (data && zero)
        std::memset(data.get(), 0, capacity);
    return data;
}

std::shared_ptr<GlobalBlock> findBlock(HGLOBAL handle) {
    auto block = blockTable().find(handle);
    if (!block)
        SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

} // namespace
} // namespace afx::platform

using namespace afx::platform;

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (uFlags & ~kAllocFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto block = std::shared_ptr<GlobalBlock>(new (std::nothrow) GlobalBlock);
    if (block)
        block->data = allocateBytes(dwBytes, uFlags & GMEM_ZEROINIT);
    if (!block || !block->data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = dwBytes;
    block->capacity = dwBytes ? dwBytes : 1;
    block->moveable = (uFlags & GMEM_MOVEABLE) != 0;
    return blockTable().insert(std::move(block));
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (uFlags & ~kAllocFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto block = findBlock(hMem);
    if (!block)
        return nullptr;
    std::lock_guard lock(block->mutex);
    if (dwBytes <= block->capacity) {
        if (dwBytes > block->size && (uFlags & GMEM_ZEROINIT))
            std::memset(block->data.get() + block->size, 0, dwBytes - block->size);
        block->size = dwBytes;
        return hMem;
    }
    // Growing needs new storage, which a locked or fixed block may take only when told so:
    // whoever holds its address would otherwise be left pointing at freed memory.
    bool mayMove = (block->moveable && block->lockCount == 0) || (uFlags & GMEM_MOVEABLE);
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto data = allocateBytes(dwBytes, false);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(data.get(), block->data.get(), block->size);
    if (uFlags & GMEM_ZEROINIT)
        std::memset(data.get() + block->size, 0, dwBytes - block->size);
    block->data = std::move(data);
    block->size = dwBytes;
    block->capacity = dwBytes;
    return hMem;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    auto block = findBlock(hMem);
    if (!block)
        return nullptr;
    std::lock_guard lock(block->mutex);
    if (block->moveable && block->lockCount < GMEM_LOCKCOUNT)
        ++block->lockCount;
    return block->data.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    auto block = findBlock(hMem);
    if (!block)
        return FALSE;
    std::lock_guard lock(block->mutex);
    if (!block->moveable) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    if (block->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->lockCount > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem)
        return nullptr;
    // The block's storage goes with the last reference, outside the table's lock.
    if (!blockTable().remove(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    auto block = findBlock(hMem);
    if (!block)
        return 0;
    std::lock_guard lock(block->mutex);
    return block->size;
}
