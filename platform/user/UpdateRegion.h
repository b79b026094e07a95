// UpdateRegion: a set of pixels kept as disjoint rectangles, for windows' update regions and the
// clipping the paint rules derive from them. Rectangles are half-open, as RECT is everywhere.
#pragma once

#include "platform/base/Types.h"

#include <vector>

namespace afx::platform {

class UpdateRegion {
public:
    UpdateRegion() = default;
    explicit UpdateRegion(const RECT& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<RECT>& rects() const { return rects_; }
    // The smallest rectangle holding the region; all zero when it is empty.
    RECT bounds() const;
    bool contains(POINT p) const;

    void clear() { rects_.clear(); }
    void add(const RECT& r);
    void add(const UpdateRegion& other);
    void subtract(const RECT& r);
    void subtract(const UpdateRegion& other);
    void intersect(const RECT& r);
    void intersect(const UpdateRegion& other);
    void offset(LONG dx, LONG dy);

    bool operator==(const UpdateRegion& other) const;

private:
    // Past this many pieces a region is kept as its bounding box: painting a little more than
    // asked is harmless, an unbounded list is not.
    static constexpr std::size_t kMaxRects = 256;

    std::vector<RECT> rects_;
};

bool isEmptyRect(const RECT& r);
RECT intersectRects(const RECT& a, const RECT& b);

} // namespace afx::platform
