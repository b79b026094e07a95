// Sets of pixels as lists of disjoint rectangles: the clip of a DC and the content of a region.
#pragma once

#include "platform/base/Types.h"

#include <vector>

namespace afx::platform::gdi {

using RectList = std::vector<RECT>;

inline bool rectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

inline RECT intersect(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return rectEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT unite(const RECT& a, const RECT& b) {
    if (rectEmpty(a))
        return b;
    if (rectEmpty(b))
        return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

inline RECT offset(RECT r, LONG dx, LONG dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

enum class SetOp { And, Or, Xor, Diff };

// The combination of two sets, as disjoint rectangles in bands from top to bottom.
RectList combine(const RectList& a, const RectList& b, SetOp op);
// The set made disjoint (the union of possibly overlapping rectangles).
RectList normalize(const RectList& rects);
RectList intersect(const RectList& rects, const RECT& r);
RectList offset(const RectList& rects, LONG dx, LONG dy);
RECT bounds(const RectList& rects);
bool contains(const RectList& rects, LONG x, LONG y);

} // namespace afx::platform::gdi
