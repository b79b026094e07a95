// A value kept for each live handle of one kind, stored at the handle's slot index (see
// HandleTable.h) instead of in a map of its own. Handle tables reuse the slots of retired
// handles, so the values stay in one dense vector as large as the most handles alive at once:
// entering and removing a value allocates nothing once the vector has grown, and a lookup is an
// index and a comparison, however many handles there are. Each entry remembers the handle it was
// made for, so a stale handle (its slot since reused) finds nothing. Any other value (of another
// kind, or made up, as a test may use) is kept in a map on the side: whatever the key, it is
// found again as it would be in a map.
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
        std::size_t index = indexOf(handle);
        if (index == kNoSlot) {
            auto it = others_.find(handle);
            return it == others_.end() ? nullptr : &it->second;
        }
        if (index >= entries_.size() || entries_[index].handle != handle)
            return nullptr;
        return &entries_[index].value;
    }
    const V* find(const void* handle) const { return const_cast<HandleSlots*>(this)->find(handle); }
    bool contains(const void* handle) const { return find(handle) != nullptr; }

    // The value for handle: the one it has, else a new default one (replacing what a retired
    // handle of the same slot left). Good until the next insert.
    V& insert(const void* handle) {
        std::size_t index = indexOf(handle);
        if (index == kNoSlot)
            return others_[handle];
        if (index >= entries_.size())
            entries_.resize(index + 1);
        Entry& entry = entries_[index];
        if (entry.handle != handle) {
            if (!entry.handle)
                ++size_;
            entry.handle = handle;
            entry.value = V{};
        }
        return entry.value;
    }

    // Forgets handle's value (reset to a default one); false when it had none.
    bool erase(const void* handle) {
        std::size_t index = indexOf(handle);
        if (index == kNoSlot)
            return others_.erase(handle) != 0;
        V* value = find(handle);
        if (!value)
            return false;
        *value = V{};
        entries_[index].handle = nullptr;
        --size_;
        return true;
    }

    std::size_t size() const { return size_ + others_.size(); }
    bool empty() const { return size() == 0; }

private:
    // As many slots as a handle table has.
    static constexpr std::size_t kMaxSlots = std::size_t(1024) * 4096;
    static constexpr std::size_t kNoSlot = ~std::size_t(0);

    struct Entry {
        const void* handle = nullptr; // null: free
        V value{};
    };

    std::size_t indexOf(const void* handle) const {
        auto d = detail::decodeHandle(handle);
        if (!d.valid || d.kind != kind_ || d.index >= kMaxSlots)
            return kNoSlot;
        return d.index;
    }

    const HandleKind kind_;
    std::vector<Entry> entries_;
    std::size_t size_ = 0; // entries in use
    std::unordered_map<const void*, V> others_;
};

} // namespace afx::platform
