// A value kept for each live handle of one kind, stored at the handle's slot index (see
// HandleTable.h) instead of in a map of its own. Handle tables reuse the slots of retired
// handles, so the values stay in one dense vector as large as the most handles alive at once:
// entering and removing a value allocates nothing once the vector has grown, and a lookup is an
// index and a comparison, however many handles there are. Each entry remembers the handle it was
// made for, so a stale handle (its slot since reused) finds nothing. Any other value (of another
// kind, or made up, as a test may use), and a handle whose slot still holds the value of the
// handle before it, is kept in a map on the side: whatever the keys and the order they come and
// go in, each is found as it would be in a map.
//
// Not thread-safe: its owner guards it.
#pragma once

#include "platform/base/HandleTable.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace afx::platform {

template <class V> class HandleSlots {
public:
    explicit HandleSlots(HandleKind kind) : kind_(kind) {}

    // The value kept for handle, or null when it has none.
    V* find(const void* handle) {
        if (Entry* entry = entryOf(handle))
            return &entry->value;
        if (others_.empty())
            return nullptr;
        auto it = others_.find(handle);
        return it == others_.end() ? nullptr : &it->second;
    }
    const V* find(const void* handle) const { return const_cast<HandleSlots*>(this)->find(handle); }
    bool contains(const void* handle) const { return find(handle) != nullptr; }

    // The value for handle: the one it has, else a new default one. Good until the next insert.
    V& insert(const void* handle) {
        if (V* value = find(handle))
            return *value;
        std::size_t index = indexOf(handle);
        if (index != kNoSlot) {
            if (index >= entries_.size())
                entries_.resize(index + 1);
            Entry& entry = entries_[index];
            if (!entry.handle) { // a free entry holds a default value
                entry.handle = handle;
                ++used_;
                return entry.value;
            }
        }
        // No slot, or the slot still holds the value of the handle retired before this one,
        // which its owner has not let go of yet.
        return others_[handle];
    }

    // Forgets handle's value (reset to a default one); false when it had none.
    bool erase(const void* handle) {
        Entry* entry = entryOf(handle);
        if (!entry)
            return others_.erase(handle) != 0;
        entry->value = V{};
        entry->handle = nullptr;
        --used_;
        return true;
    }

    // Forgets every value; the vector keeps its size, so that it fills again without allocating.
    void clear() {
        for (Entry& entry : entries_)
            entry = Entry{};
        used_ = 0;
        others_.clear();
    }

    std::size_t size() const { return used_ + others_.size(); }
    bool empty() const { return size() == 0; }

private:
    // As many slots as a handle table has.
    static constexpr std::size_t kMaxSlots = std::size_t(1024) * 4096;
    static constexpr std::size_t kNoSlot = ~std::size_t(0);

    struct Entry {
        const void* handle = nullptr; // null: free
        V value{};
    };

    // The entry at handle's slot if it is handle's.
    Entry* entryOf(const void* handle) {
        std::size_t index = indexOf(handle);
        if (index >= entries_.size() || entries_[index].handle != handle)
            return nullptr;
        return &entries_[index];
    }

    std::size_t indexOf(const void* handle) const {
        auto d = detail::decodeHandle(handle);
        if (!d.valid || d.kind != kind_ || d.index >= kMaxSlots)
            return kNoSlot;
        return d.index;
    }

    const HandleKind kind_;
    std::vector<Entry> entries_;
    std::size_t used_ = 0; // entries holding a handle's value
    std::unordered_map<const void*, V> others_;
};

} // namespace afx::platform
