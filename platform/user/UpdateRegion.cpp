#include "platform/user/UpdateRegion.h"

#include <algorithm>

namespace afx::platform {

namespace {

bool containsRect(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Appends the parts of r outside cut: at most four bands.
void appendDifference(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    RECT overlap = intersectRects(r, cut);
    if (isEmptyRect(overlap)) {
        out.push_back(r);
        return;
    }
    if (r.top < overlap.top)
        out.push_back(RECT{r.left, r.top, r.right, overlap.top});
    if (overlap.bottom < r.bottom)
        out.push_back(RECT{r.left, overlap.bottom, r.right, r.bottom});
    if (r.left < overlap.left)
        out.push_back(RECT{r.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < r.right)
        out.push_back(RECT{overlap.right, overlap.top, r.right, overlap.bottom});
}

} // namespace

bool isEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT intersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return isEmptyRect(r) ? RECT{} : r;
}

RECT UpdateRegion::bounds() const {
    if (rects_.empty())
        return RECT{};
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool UpdateRegion::contains(POINT p) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    });
}

void UpdateRegion::add(const RECT& r) {
    if (isEmptyRect(r))
        return;
    // What r covers entirely goes; what remains is cut out of r.
    rects_.erase(std::remove_if(rects_.begin(), rects_.end(),
                                [&](const RECT& e) { return containsRect(r, e); }),
                 rects_.end());
    std::vector<RECT> pieces{r}, next;
    for (const RECT& e : rects_) {
        next.clear();
        for (const RECT& p : pieces)
            appendDifference(p, e, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    if (rects_.size() > kMaxRects)
        rects_.assign(1, bounds());
}

void UpdateRegion::add(const UpdateRegion& other) {
    for (const RECT& r : other.rects_)
        add(r);
}

void UpdateRegion::subtract(const RECT& r) {
    if (isEmptyRect(r) || rects_.empty())
        return;
    std::vector<RECT> out;
    out.reserve(rects_.size());
    for (const RECT& e : rects_)
        appendDifference(e, r, out);
    rects_.swap(out);
    if (rects_.size() > kMaxRects)
        rects_.assign(1, bounds());
}

void UpdateRegion::subtract(const UpdateRegion& other) {
    for (const RECT& r : other.rects_)
        subtract(r);
}

void UpdateRegion::intersect(const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& e : rects_)
        if (RECT i = intersectRects(e, r); !isEmptyRect(i))
            out.push_back(i);
    rects_.swap(out);
}

void UpdateRegion::intersect(const UpdateRegion& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_)
            if (RECT i = intersectRects(a, b); !isEmptyRect(i))
                out.push_back(i);
    rects_.swap(out);
}

void UpdateRegion::offset(LONG dx, LONG dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool UpdateRegion::operator==(const UpdateRegion& other) const {
    // Same pixels: nothing of either outside the other.
    UpdateRegion a = *this, b = other;
    a.subtract(other);
    b.subtract(*this);
    return a.empty() && b.empty();
}

} // namespace afx::platform
