/*
 * Checks that a handle finds its object from insert until remove and never afterwards, first on
 * tables of a small test type and then through the Win32 calls for kernel objects. Live handles
 * are counted by kind and not by table, so the tests compare with a count taken beforehand and
 * remove what they insert. The kernel test shows the other side of ownership: an object with two
 * handles lives until both are closed.
 */
#include "platform/base/HandleTable.h"
#include "platform/kernel/KernelObject.h"
#include "tests/support/PlatformTest.h"

#include <thread>

using afx::platform::HandleKind;
using afx::platform::HandleTable;

namespace {

struct Thing {
    int value;
};

TEST(HandleTable, IssuesHandlesThatFindTheirObjectUntilRetired) {
    HandleTable<Thing> table(HandleKind::Icon);
    auto before = afx::platform::liveHandleCount(HandleKind::Icon);
    HICON a = table.insert<HICON>(std::make_shared<Thing>(Thing{1}));
    HICON b = table.insert<HICON>(std::make_shared<Thing>(Thing{2}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(table.find(a)->value, 1);
    EXPECT_EQ(table.find(b)->value, 2);
    EXPECT_EQ(afx::platform::liveHandleCount(HandleKind::Icon), before + 2);

    // remove hands the shared pointer back, so the object can still be read after its handle has
    // stopped working.
    auto removed = table.remove(a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value, 1);
    EXPECT_EQ(table.find(a), nullptr);
    EXPECT_EQ(table.remove(a), nullptr) << "a retired handle cannot be retired twice";
    EXPECT_EQ(afx::platform::liveHandleCount(HandleKind::Icon), before + 1);
    table.remove(b);
    EXPECT_EQ(afx::platform::liveHandleCount(HandleKind::Icon), before);
}

TEST(HandleTable, AReusedSlotDoesNotRevalidateTheOldHandle) {
    HandleTable<Thing> table(HandleKind::Icon);
    HICON first = table.insert<HICON>(std::make_shared<Thing>(Thing{1}));
    table.remove(first);
    // Inserting right after the removal is meant to take the freed slot. If find went by slot
    // alone, first would now reach the object with value 2 instead of nothing.
    HICON second = table.insert<HICON>(std::make_shared<Thing>(Thing{2}));
    EXPECT_NE(first, second) << "same slot, new generation";
    EXPECT_EQ(table.find(first), nullptr);
    EXPECT_EQ(table.find(second)->value, 2);
    table.remove(second);
}

TEST(HandleTable, RefusesForgedWrongKindAndSpecialValues) {
    HandleTable<Thing> icons(HandleKind::Icon);
    HandleTable<Thing> cursors(HandleKind::Cursor);
    HICON icon = icons.insert<HICON>(std::make_shared<Thing>(Thing{1}));
    // Besides the special values, the list holds a small number and a real address that was never
    // issued as a handle. The table has a live entry meanwhile, so a careless lookup would have
    // something to find.
    const void* bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<void*>(LONG_PTR(-2)),
                         reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(&icons)};
    for (const void* h : bad)
        EXPECT_EQ(icons.find(h), nullptr) << h;
    EXPECT_EQ(cursors.find(icon), nullptr) << "a handle of one kind is refused by another";
    icons.remove(icon);
}

TEST(HandleTable, ConcurrentInsertAndRemoveKeepCountsExact) {
    HandleTable<Thing> table(HandleKind::Icon);
    auto before = afx::platform::liveHandleCount(HandleKind::Icon);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&table, t] {
            for (int i = 0; i < 2000; ++i) {
                HICON h = table.insert<HICON>(std::make_shared<Thing>(Thing{t}));
                // Each thread stores its own number, so a slot handed to two threads at once would
                // show up as a foreign value. The 16000 inserts and removals must leave both
                // counts where they began.
                ASSERT_EQ(table.find(h)->value, t);
                ASSERT_TRUE(table.remove(h));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(afx::platform::liveHandleCount(HandleKind::Icon), before);
}

class KernelHandles : public afx::test::PlatformTest {};

// Adds nothing to the base class, so it shows the default behaviour, including that a wait on it
// fails.
struct Plain : afx::platform::KernelObject {};

TEST_F(KernelHandles, CloseAndDuplicateFollowTheWin32Rules) {
    HANDLE h = afx::platform::insertKernelObject(std::make_shared<Plain>());
    HANDLE dup = nullptr;
    // DUPLICATE_SAME_ACCESS makes the access argument of 0 irrelevant. The copy must be made while
    // h is still open.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(dup, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(afx::platform::findKernelObject(dup)) << "the object outlives its first handle";
    // Cleared first, so that the error code checked below must come from the second close of h.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_FAILED) << "a plain object cannot be waited on";
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

} // namespace
