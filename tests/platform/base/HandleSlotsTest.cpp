#include "platform/base/HandleSlots.h"
#include "platform/base/HandleTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using afx::platform::HandleKind;
using afx::platform::HandleSlots;
using afx::platform::HandleTable;

namespace {

struct Thing {};

struct Record {
    std::string name;
    int count = 0;
};

// Handles issued and retired by a real table, so that slots are reused as windows reuse them.
class HandleSlotsTest : public ::testing::Test {
protected:
    HWND issue() { return table_.insert<HWND>(std::make_shared<Thing>()); }
    void retire(HWND h) { table_.remove(h); }

    HandleTable<Thing> table_{HandleKind::Window};
    HandleSlots<Record> slots_{HandleKind::Window};
};

TEST_F(HandleSlotsTest, AHandleInAReusedSlotStartsAfreshAndTheOldOneFindsNothing) {
    HWND old = issue();
    slots_.insert(old) = Record{"a long name that lives on the heap", 3};
    retire(old);
    ASSERT_TRUE(slots_.erase(old));
    EXPECT_FALSE(slots_.erase(old)) << "forgotten once";
    HWND fresh = issue(); // the same slot, a new generation
    ASSERT_NE(fresh, old);
    EXPECT_FALSE(slots_.contains(fresh));
    Record& made = slots_.insert(fresh);
    EXPECT_EQ(made.name, "");
    EXPECT_EQ(made.count, 0);
    EXPECT_EQ(slots_.find(old), nullptr);
    EXPECT_EQ(slots_.size(), 1u);
    slots_.erase(fresh);
    retire(fresh);
    EXPECT_TRUE(slots_.empty());
}

TEST_F(HandleSlotsTest, AHandleWhoseSlotStillHoldsThePreviousOnesValueKeepsBoth) {
    // The owner of the old handle lets go of its value only after the slot was issued again,
    // as when another thread makes a window while one is being freed.
    HWND old = issue();
    slots_.insert(old).count = 1;
    retire(old);
    HWND fresh = issue();
    slots_.insert(fresh).count = 2;
    ASSERT_NE(slots_.find(old), nullptr);
    EXPECT_EQ(slots_.find(old)->count, 1);
    EXPECT_EQ(slots_.find(fresh)->count, 2);
    EXPECT_EQ(slots_.size(), 2u);
    EXPECT_TRUE(slots_.erase(old));
    EXPECT_EQ(slots_.find(old), nullptr);
    ASSERT_NE(slots_.find(fresh), nullptr);
    EXPECT_EQ(slots_.find(fresh)->count, 2);
    EXPECT_TRUE(slots_.erase(fresh));
    retire(fresh);
    EXPECT_TRUE(slots_.empty());
}

TEST_F(HandleSlotsTest, AnyOtherValueIsAKeyAsInAMap) {
    HandleTable<Thing> icons(HandleKind::Icon);
    HICON icon = icons.insert<HICON>(std::make_shared<Thing>());
    const void* keys[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<void*>(0xB0B), icon,
                          reinterpret_cast<void*>(~std::uintptr_t(0) >> 1),
                          // a window handle of a slot far beyond any table's
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                              afx::platform::detail::encodeHandle(HandleKind::Window,
                                                                  0x80000001u, 1)))};
    int n = 0;
    for (const void* key : keys)
        slots_.insert(key).count = ++n;
    n = 0;
    for (const void* key : keys) {
        ASSERT_NE(slots_.find(key), nullptr) << key;
        EXPECT_EQ(slots_.find(key)->count, ++n) << key;
    }
    for (const void* key : keys)
        EXPECT_TRUE(slots_.erase(key)) << key;
    EXPECT_TRUE(slots_.empty());
    icons.remove(icon);
}

} // namespace

namespace {

TEST_F(HandleSlotsTest, ClearForgetsSlotValuesAndOtherKeysAlike) {
    HWND a = issue();
    HWND b = issue();
    slots_.insert(a) = Record{"a long name that lives on the heap", 1};
    slots_.insert(b).count = 2;
    const void* other = reinterpret_cast<void*>(0xB0B);
    slots_.insert(other).count = 3;
    ASSERT_EQ(slots_.size(), 3u);
    slots_.clear();
    EXPECT_TRUE(slots_.empty());
    for (const void* key : {static_cast<const void*>(a), static_cast<const void*>(b), other})
        EXPECT_EQ(slots_.find(key), nullptr);
    // The slots are free again: the same handles start afresh.
    EXPECT_EQ(slots_.insert(a).name, "");
    EXPECT_EQ(slots_.size(), 1u);
    slots_.erase(a);
    retire(a);
    retire(b);
}

} // namespace
