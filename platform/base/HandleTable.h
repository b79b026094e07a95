// Validated handles. A handle value packs a slot index, the slot's generation and the kind of
// object it names; a table hands out values for the objects it holds and answers lookups only
// for values it issued and has not retired. A stale, forged or wrong-kind value finds nothing,
// so no call ever dereferences freed memory on a bad handle.
//
//   bits  0..31  slot index + 1 (0 is never issued, so no handle is null)
//   bits 32..55  generation of the slot (never 0)
//   bits 56..62  kind
//   bit  63      always 0, so INVALID_HANDLE_VALUE and the pseudo-handles never match
#pragma once

#include "platform/base/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace afx::platform {

enum class HandleKind : std::uint8_t {
    Window = 1,
    Menu,
    Accelerator,
    Icon,
    Cursor,
    Module,
    Kernel,
    GlobalMemory,
    Brush,
    Pen,
    Font,
    Bitmap,
    Region,
    DeviceContext,
    Count_
};

// How many objects of a kind are alive now, over every table of that kind. Tests read this to
// show that nothing leaks and nothing is destroyed twice.
std::size_t liveHandleCount(HandleKind kind);

namespace detail {
void adjustLiveCount(HandleKind kind, long delta);

constexpr std::uint64_t kIndexMask = 0xFFFFFFFFull;
constexpr std::uint64_t kGenerationMask = 0xFFFFFFull;

inline std::uint64_t encodeHandle(HandleKind kind, std::uint32_t index, std::uint32_t generation) {
    return (std::uint64_t(kind) << 56) | (std::uint64_t(generation & kGenerationMask) << 32) |
           (std::uint64_t(index) + 1);
}

struct DecodedHandle {
    HandleKind kind;
    std::uint32_t index;
    std::uint32_t generation;
    bool valid;
};

inline DecodedHandle decodeHandle(const void* handle) {
    auto value = std::uint64_t(reinterpret_cast<std::uintptr_t>(handle));
    DecodedHandle d{};
    if ((value >> 63) != 0 || (value & kIndexMask) == 0)
        return d;
    d.kind = HandleKind((value >> 56) & 0x7F);
    d.index = std::uint32_t((value & kIndexMask) - 1);
    d.generation = std::uint32_t((value >> 32) & kGenerationMask);
    d.valid = d.generation != 0;
    return d;
}
} // namespace detail

// The kind a handle value claims to be (no table is consulted).
inline bool handleHasKind(const void* handle, HandleKind kind) {
    auto d = detail::decodeHandle(handle);
    return d.valid && d.kind == kind;
}

// A table of objects of one type, addressed by handle. Objects are held by shared_ptr: a lookup
// returns a strong reference, so an object stays usable by a caller that found it even if
// another thread retires its handle meanwhile. Thread-safe.
template <class T> class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(kind) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Enters an object and returns its new handle value.
    template <class H = HANDLE> H insert(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = std::uint32_t(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        ++live_;
        detail::adjustLiveCount(kind_, +1);
        return reinterpret_cast<H>(
            static_cast<std::uintptr_t>(detail::encodeHandle(kind_, index, slot.generation)));
    }

    // The object a handle names, or null for a handle this table did not issue or has retired.
    std::shared_ptr<T> find(const void* handle) const {
        std::lock_guard lock(mutex_);
        const Slot* slot = slotFor(handle);
        return slot ? slot->object : nullptr;
    }

    bool contains(const void* handle) const {
        std::lock_guard lock(mutex_);
        return slotFor(handle) != nullptr;
    }

    // Retires a handle and hands its object back to the caller, who lets it go outside the
    // table's lock (an object's destructor may call into the platform again). Null when the
    // handle is not live.
    std::shared_ptr<T> remove(const void* handle) {
        std::lock_guard lock(mutex_);
        Slot* slot = const_cast<Slot*>(slotFor(handle));
        if (!slot)
            return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        slot->generation = (slot->generation % detail::kGenerationMask) + 1;
        free_.push_back(std::uint32_t(slot - slots_.data()));
        --live_;
        detail::adjustLiveCount(kind_, -1);
        return object;
    }

    // A snapshot of every live entry, in slot order.
    template <class H = HANDLE> std::vector<std::pair<H, std::shared_ptr<T>>> snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<H, std::shared_ptr<T>>> out;
        out.reserve(live_);
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].object) {
                out.emplace_back(reinterpret_cast<H>(static_cast<std::uintptr_t>(
                                     detail::encodeHandle(kind_, i, slots_[i].generation))),
                                 slots_[i].object);
            }
        }
        return out;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return live_;
    }

    HandleKind kind() const { return kind_; }

private:
    struct Slot {
        std::shared_ptr<T> object;
        std::uint32_t generation = 1;
    };

    const Slot* slotFor(const void* handle) const {
        auto d = detail::decodeHandle(handle);
        if (!d.valid || d.kind != kind_ || d.index >= slots_.size())
            return nullptr;
        const Slot& slot = slots_[d.index];
        if (!slot.object || slot.generation != d.generation)
            return nullptr;
        return &slot;
    }

    const HandleKind kind_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace afx::platform
