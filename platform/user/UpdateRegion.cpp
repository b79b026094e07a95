/*
 * Does set arithmetic on a list of rectangles by handing each operation to the gdi list functions
 * and storing the list they return. An empty region is an empty list, so a single empty rectangle
 * is dropped before it is stored, added or subtracted.
 */
#include "platform/user/UpdateRegion.h"

namespace afx::platform {

UpdateRegion::UpdateRegion(const RECT& r) {
    if (!gdi::rectEmpty(r))
        rects_.push_back(r);
}

UpdateRegion::UpdateRegion(const gdi::RectList& rects) : rects_(gdi::normalize(rects)) {}

bool isEmptyRect(const RECT& r) {
    return gdi::rectEmpty(r);
}

RECT UpdateRegion::bounds() const {
    return rects_.empty() ? RECT{} : gdi::bounds(rects_);
}

void UpdateRegion::add(const RECT& r) {
    if (!gdi::rectEmpty(r))
        rects_ = gdi::combine(rects_, gdi::RectList{r}, gdi::SetOp::Or);
}

void UpdateRegion::add(const UpdateRegion& other) {
    rects_ = gdi::combine(rects_, other.rects_, gdi::SetOp::Or);
}

// Taking {0,0,10,4} from {0,0,10,10} leaves {0,4,10,10}. An empty operand on either side changes
// nothing, so combine is skipped.
void UpdateRegion::subtract(const RECT& r) {
    if (!gdi::rectEmpty(r) && !rects_.empty())
        rects_ = gdi::combine(rects_, gdi::RectList{r}, gdi::SetOp::Diff);
}

void UpdateRegion::subtract(const UpdateRegion& other) {
    if (!rects_.empty())
        rects_ = gdi::combine(rects_, other.rects_, gdi::SetOp::Diff);
}

void UpdateRegion::intersect(const RECT& r) {
    rects_ = gdi::intersect(rects_, r);
}

void UpdateRegion::intersect(const UpdateRegion& other) {
    rects_ = gdi::combine(rects_, other.rects_, gdi::SetOp::And);
}

void UpdateRegion::offset(LONG dx, LONG dy) {
    rects_ = gdi::offset(rects_, dx, dy);
}

} // namespace afx::platform
