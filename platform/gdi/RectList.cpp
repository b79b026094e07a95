/*
 * Combines, clips, moves and queries pixel sets held as rectangle lists. Set arithmetic goes
 * through combine, which cuts the plane at the edges of both inputs, tests the cells and merges
 * those it keeps into bands; normalize is a union with nothing through the same path. Inputs are
 * left unchanged and results come back as new lists. Right and bottom edges are exclusive.
 */
#include "platform/gdi/RectList.h"

#include <algorithm>

namespace afx::platform::gdi {

namespace {
std::vector<LONG> edges(const RectList& a, const RectList& b, bool horizontal) {
    std::vector<LONG> out;
    out.reserve(2 * (a.size() + b.size()));
    for (const RectList* list : {&a, &b})
        for (const RECT& r : *list) {
            // Empty or inverted rectangles cover no pixel, so their edges would only add useless
            // cuts.
            if (rectEmpty(r))
                continue;
            out.push_back(horizontal ? r.left : r.top);
            out.push_back(horizontal ? r.right : r.bottom);
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool member(bool inA, bool inB, SetOp op) {
    switch (op) {
    case SetOp::And:
        return inA && inB;
    case SetOp::Or:
        return inA || inB;
    case SetOp::Xor:
        return inA != inB;
    case SetOp::Diff:
        return inA && !inB;
    }
    return false;
}
} // namespace

bool contains(const RectList& rects, LONG x, LONG y) {
    return std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
}

// The edges of both sets cut the plane into cells that lie wholly inside or outside each set, so
// testing one corner of a cell decides it. Runs of cells make a band's rectangles, and a band
// equal to the one above extends it.
RectList combine(const RectList& a, const RectList& b, SetOp op) {
    std::vector<LONG> xs = edges(a, b, true);
    std::vector<LONG> ys = edges(a, b, false);
    RectList out;
    std::size_t previousBand = 0;
    std::size_t previousCount = 0;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        std::size_t bandStart = out.size();
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            if (!member(contains(a, xs[i], ys[j]), contains(b, xs[i], ys[j]), op))
                continue;
            // Extends the current run when the cell touches it. The bandStart test keeps the first
            // cell of a band from growing a rectangle of the band above.
            if (out.size() > bandStart && out.back().right == xs[i])
                out.back().right = xs[i + 1];
            else
                out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1]});
        }
        std::size_t count = out.size() - bandStart;
        // The bands must also touch, or a gap would be filled in. For {0,0,4,2} or {0,2,4,5}, the
        // second band matches the first, whose bottom moves from 2 to 5, and one rectangle
        // remains.
        bool same = count != 0 && count == previousCount && out[previousBand].bottom == ys[j] &&
                    std::equal(out.begin() + long(bandStart), out.end(),
                               out.begin() + long(previousBand), [](const RECT& x, const RECT& y) {
                                   return x.left == y.left && x.right == y.right;
                               });
        if (same) {
            for (std::size_t k = 0; k < count; ++k)
                out[previousBand + k].bottom = ys[j + 1];
            // Drops the merged band. previousBand stays on the extended one, so a third equal band
            // can join it too.
            out.resize(bandStart);
        } else {
            previousBand = bandStart;
            previousCount = count;
        }
    }
    return out;
}

RectList normalize(const RectList& rects) {
    return combine(rects, {}, SetOp::Or);
}

RectList intersect(const RectList& rects, const RECT& r) {
    RectList out;
    out.reserve(rects.size());
    for (const RECT& x : rects) {
        RECT i = intersect(x, r);
        if (!rectEmpty(i))
            out.push_back(i);
    }
    return out;
}

RectList offset(const RectList& rects, LONG dx, LONG dy) {
    RectList out;
    out.reserve(rects.size());
    for (const RECT& r : rects)
        out.push_back(offset(r, dx, dy));
    return out;
}

RECT bounds(const RectList& rects) {
    // Starts empty, which unite ignores, so an empty list gives all zeros.
    RECT b{0, 0, 0, 0};
    for (const RECT& r : rects)
        b = unite(b, r);
    return b;
}

} // namespace afx::platform::gdi
