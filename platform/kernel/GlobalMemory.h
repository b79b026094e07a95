// Global memory blocks: heap blocks named by validated handles of kind GlobalMemory.
//
// Every block, GMEM_FIXED ones too, is reached only through its handle: GlobalLock gives the
// address. A fixed block's handle is therefore not its address as on Win32, but it is checked
// like any other, so a stale or forged value is refused instead of being dereferenced. A fixed
// block keeps a lock count of zero and never moves; a moveable block counts its locks and
// moves only while it is unlocked (or when GlobalReAlloc is told GMEM_MOVEABLE).
//
// The clipboard takes blocks over from programs (SetClipboardData) and hands its own out.
#pragma once

#include "platform/base/Errors.h"
#include "platform/base/Types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
