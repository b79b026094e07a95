// Local memory blocks, the buffers that FormatMessageA hands out. Only fixed blocks exist:
// the handle is the block's address. LocalFree knows the blocks it may free, so a stale or
// foreign pointer is refused (answered back, ERROR_INVALID_HANDLE) and never freed.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL WINAPI LocalFree(HLOCAL hMem);

namespace afx::platform {
// Blocks allocated and not yet freed, for tests that prove nothing leaks.
std::size_t liveLocalBlockCount();
} // namespace afx::platform
