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

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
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
//
// Each entry may carry an owner tag (for windows, the queue of the thread that owns them).
// findOwned answers without a lock or a reference count, for callers that rely on only the
// owner ever retiring its handles: the slots live in pages that never move, and a slot's
// generation is read before and after its object, so a lookup racing a retirement or a reuse of
// the slot sees the generation change and answers null.
template <class T> class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(kind) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable() {
        for (auto& page : pages_)
            delete[] page.load(std::memory_order_relaxed);
    }

    // Enters an object and returns its new handle value.
    template <class H = HANDLE> H insert(std::shared_ptr<T> object, const void* owner = nullptr) {
        std::lock_guard lock(mutex_);
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = size_;
            if (index >= kPageSize * kMaxPages)
                throw std::bad_alloc();
            auto& page = pages_[index / kPageSize];
            if (!page.load(std::memory_order_relaxed))
                page.store(new Slot[kPageSize], std::memory_order_release);
            ++size_;
        }
        Slot& slot = slotAt(index);
        slot.raw.store(object.get(), std::memory_order_release);
        slot.owner.store(owner, std::memory_order_release);
        slot.object = std::move(object);
        ++live_;
        detail::adjustLiveCount(kind_, +1);
        return reinterpret_cast<H>(static_cast<std::uintptr_t>(
            detail::encodeHandle(kind_, index, slot.generation.load(std::memory_order_relaxed))));
    }

    // The object a handle names, or null for a handle this table did not issue or has retired.
    std::shared_ptr<T> find(const void* handle) const {
        std::lock_guard lock(mutex_);
        const Slot* slot = slotFor(handle);
        return slot ? slot->object : nullptr;
    }

    // The object a handle names if it is live and was entered with this owner tag, else null;
    // lock-free. The object stays alive only as long as nothing retires its handle, so only the
    // owner, which alone retires its handles, may use what this answers.
    T* findOwned(const void* handle, const void* owner) const {
        auto d = detail::decodeHandle(handle);
        if (!d.valid || d.kind != kind_ || d.index >= kPageSize * kMaxPages || !owner)
            return nullptr;
        const Slot* page = pages_[d.index / kPageSize].load(std::memory_order_acquire);
        if (!page)
            return nullptr;
        const Slot& slot = page[d.index % kPageSize];
        if (slot.generation.load(std::memory_order_acquire) != d.generation)
            return nullptr;
        T* object = slot.raw.load(std::memory_order_acquire);
        const void* tag = slot.owner.load(std::memory_order_acquire);
        if (slot.generation.load(std::memory_order_acquire) != d.generation || tag != owner)
            return nullptr;
        return object;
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
        // The generation changes first, so that a lock-free lookup that still reads the old
        // object sees the change when it checks again.
        std::uint32_t generation = slot->generation.load(std::memory_order_relaxed);
        slot->generation.store((generation % detail::kGenerationMask) + 1,
                               std::memory_order_release);
        slot->raw.store(nullptr, std::memory_order_release);
        slot->owner.store(nullptr, std::memory_order_release);
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        free_.push_back(indexOf(handle));
        --live_;
        detail::adjustLiveCount(kind_, -1);
        return object;
    }

    // A snapshot of every live entry, in slot order.
    template <class H = HANDLE> std::vector<std::pair<H, std::shared_ptr<T>>> snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<H, std::shared_ptr<T>>> out;
        out.reserve(live_);
        for (std::uint32_t i = 0; i < size_; ++i) {
            const Slot& slot = slotAt(i);
            if (slot.object) {
                out.emplace_back(
                    reinterpret_cast<H>(static_cast<std::uintptr_t>(detail::encodeHandle(
                        kind_, i, slot.generation.load(std::memory_order_relaxed)))),
                    slot.object);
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
    // Pages of slots, made as the table grows and never moved or freed while it lives.
    static constexpr std::uint32_t kPageSize = 1024;
    static constexpr std::uint32_t kMaxPages = 4096;

    struct Slot {
        std::shared_ptr<T> object; // guarded by the mutex
        std::atomic<T*> raw{nullptr};
        std::atomic<const void*> owner{nullptr};
        std::atomic<std::uint32_t> generation{1};
    };

    Slot& slotAt(std::uint32_t index) const {
        return pages_[index / kPageSize].load(std::memory_order_relaxed)[index % kPageSize];
    }

    static std::uint32_t indexOf(const void* handle) { return detail::decodeHandle(handle).index; }

    const Slot* slotFor(const void* handle) const {
        auto d = detail::decodeHandle(handle);
        if (!d.valid || d.kind != kind_ || d.index >= size_)
            return nullptr;
        const Slot& slot = slotAt(d.index);
        if (!slot.object || slot.generation.load(std::memory_order_relaxed) != d.generation)
            return nullptr;
        return &slot;
    }

    const HandleKind kind_;
    mutable std::mutex mutex_;
    std::array<std::atomic<Slot*>, kMaxPages> pages_{};
    std::uint32_t size_ = 0; // slots made so far
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace afx::platform
