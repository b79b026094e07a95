/*
 * Checks the global memory calls: allocation, lock counting, reallocation, freeing and the refusal
 * of handles that name no live block. Content is reached through the pointer GlobalLock returns,
 * while the HGLOBAL stays the block's identity, even when its storage grows. Failures are read
 * from the return value and the last error, and liveHandleCount shows whether blocks were really
 * released.
 */
#include "platform/kernel/GlobalMemory.h"
#include "tests/support/PlatformTest.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

using afx::platform::HandleKind;
using afx::platform::liveHandleCount;

class GlobalMemory : public afx::test::PlatformTest {};

TEST_F(GlobalMemory, AllocatesEveryKindWithItsSizeAndZeroing) {
    struct Case {
        UINT flags;
        bool zeroed;
    } cases[] = {{GMEM_FIXED, false}, {GMEM_MOVEABLE, false}, {GHND, true}, {GPTR, true}};
    for (const auto& c : cases) {
        HGLOBAL h = GlobalAlloc(c.flags, 64);
        ASSERT_NE(h, nullptr) << c.flags;
        EXPECT_EQ(GlobalSize(h), 64u);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        // Content is checked only where the flags ask for zeroing; GHND and GPTR include
        // GMEM_ZEROINIT.
        if (c.zeroed) {
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ(p[i], 0) << "flags " << c.flags << " byte " << i;
        }
        // Touches the full size, and leaves dirty memory that a later zeroed allocation may be
        // given.
        std::memset(p, 0xAB, 64);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    EXPECT_EQ(GlobalAlloc(0x4000, 8), nullptr) << "an unknown flag is refused";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Two locks take the count to 2. The first unlock leaves 1 and returns TRUE; the second reaches 0
// and returns FALSE with NO_ERROR; the third finds nothing locked. FALSE alone is therefore no
// failure, and the last error decides.
TEST_F(GlobalMemory, MoveableBlocksCountLocksAndFixedBlocksDoNot) {
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 16);
    void* first = GlobalLock(moveable);
    EXPECT_EQ(GlobalLock(moveable), first) << "a locked block stays where it is";
    EXPECT_TRUE(GlobalUnlock(moveable)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(GlobalLock(fixed), nullptr);
    // A stale error is planted so that NO_ERROR proves the unlock cleared it.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(fixed));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));

    EXPECT_EQ(GlobalFree(moveable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST_F(GlobalMemory, FreedAndForgedHandlesAreRefused) {
    // Counted relative to the start, so blocks alive elsewhere in the process do not matter.
    std::size_t before = liveHandleCount(HandleKind::GlobalMemory);
    HGLOBAL h = GlobalAlloc(GHND, 8);
    EXPECT_EQ(liveHandleCount(HandleKind::GlobalMemory), before + 1);
    ASSERT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(liveHandleCount(HandleKind::GlobalMemory), before);

    // A fixed block is checked like any other: its handle is not an address to be trusted.
    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    ASSERT_EQ(GlobalFree(fixed), nullptr);

    // A readable address that no allocation returned: it must be refused by lookup, not by a
    // failed memory access.
    int local = 0;
    HGLOBAL forged = &local;
    for (HGLOBAL bad : {h, fixed, forged, INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalFree(bad), bad) << "a failed free hands the handle back";
        EXPECT_EQ(GlobalReAlloc(bad, 4, 0), nullptr);
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(GlobalMemory, ReAllocKeepsTheContentAndMovesOnlyWhenAllowed) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    // An unlocked moveable block may get new storage, but its handle stays the same. The old 4
    // bytes survive and the added tail is zeroed.
    ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 4096u);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(p[4095], 0);

    // Locked: it may shrink in place but not grow into new storage unless told it may move.
    EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 2u) << "a refused reallocation leaves the block as it was";
    GlobalUnlock(h);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 2);
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
    // GMEM_MOVEABLE here permits the move for this one call; without it the same growth was
    // refused just above.
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE), fixed);
    EXPECT_EQ(GlobalSize(fixed), SIZE_T(1) << 20);
    GlobalFree(fixed);
    GlobalFree(h);
}

TEST_F(GlobalMemory, ImpossibleSizeFailsCleanly) {
    // Half of the address range, 2^63 - 1 bytes where SIZE_T has 64 bits, must come back as an
    // error and not as an exception.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T(0) / 2), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

// Four threads each lock and unlock the shared block 1000 times while allocating and freeing their
// own. A lost count update would leave the block locked, and the final unlock would not report
// ERROR_NOT_LOCKED.
TEST_F(GlobalMemory, ThreadsShareBlocksSafely) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([h] {
            for (int i = 0; i < 1000; ++i) {
                GlobalLock(h);
                GlobalUnlock(h);
                HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 16);
                GlobalFree(own);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED)) << "every lock was matched";
    GlobalFree(h);
}

} // namespace
