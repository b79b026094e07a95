// UpdateRegion: a set of pixels as disjoint rectangles (the drawing layer's rectangle lists),
// for windows' update regions and the clipping the paint rules derive from them.
#pragma once

#include "platform/base/Types.h"
#include "platform/gdi/RectList.h"

#include <vector>

namespace afx::platform {

class UpdateRegion {
public:
    UpdateRegion() = default;
    explicit UpdateRegion(const RECT& r);
    explicit UpdateRegion(const gdi::RectList& rects);

    bool empty() const { return rects_.empty(); }
    const gdi::RectList& rects() const { return rects_; }
    // The smallest rectangle holding the region; all zero when it is empty.
    RECT bounds() const;

    void clear() { rects_.clear(); }
    void add(const RECT& r);
    void add(const UpdateRegion& other);
    void subtract(const RECT& r);
    void subtract(const UpdateRegion& other);
    void intersect(const RECT& r);
    void intersect(const UpdateRegion& other);
    void offset(LONG dx, LONG dy);

private:
    gdi::RectList rects_;
};

bool isEmptyRect(const RECT& r);

} // namespace afx::platform
