// Regions: sets of pixels kept as disjoint rectangles.
#include "platform/base/Errors.h"
#include "platform/gdi/GdiObjects.h"
#include <algorithm>

namespace {
using namespace afx::platform;
using namespace afx::platform::gdi;

int regionType(const RectList& rects) {
    // Counts rectangles, so the answer depends on the list holding no empty ones and on combine
    // having merged its bands.
    if (rects.empty())
        return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RectList fromRect(int l, int t, int r, int b) {
    // Corners may come in either order: (10, 0, 0, 5) becomes {0, 0, 10, 5}. A zero width or
    // height gives an empty list, which regionType reports as NULLREGION.
    RECT rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return rectEmpty(rect) ? RectList{} : RectList{rect};
}
} // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto region = std::make_shared<RegionObject>();
    region->rects = fromRect(x1, y1, x2, y2);
    return regions().insert<HRGN>(std::move(region));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto region = regions().find(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(region->mutex);
    region->rects = fromRect(left, top, right, bottom);
    return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = regions().find(hrgnDst);
    auto a = regions().find(hrgnSrc1);
    // RGN_COPY ignores the second source, so its handle may be null; reusing the first lets the
    // checks and copies below run unchanged.
    auto b = iMode == RGN_COPY ? a : regions().find(hrgnSrc2);
    if (!dst || !a || !b || iMode < RGN_AND || iMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // Each source is copied under its own lock, which is released before the next is taken. The
    // destination may therefore also be a source, and since two region locks are never held
    // together, calls with the regions in opposite roles cannot deadlock.
    RectList first;
    RectList second;
    {
        std::lock_guard lock(a->mutex);
        first = a->rects;
    }
    {
        std::lock_guard lock(b->mutex);
        second = b->rects;
    }
    RectList result;
    switch (iMode) {
    case RGN_AND:
        result = combine(first, second, SetOp::And);
        break;
    case RGN_OR:
        result = combine(first, second, SetOp::Or);
        break;
    case RGN_XOR:
        result = combine(first, second, SetOp::Xor);
        break;
    case RGN_DIFF:
        result = combine(first, second, SetOp::Diff);
        break;
    default:
        // Only RGN_COPY gets here, as the mode range was checked above.
        result = std::move(first);
        break;
    }
    std::lock_guard lock(dst->mutex);
    dst->rects = std::move(result);
    return regionType(dst->rects);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto region = regions().find(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard lock(region->mutex);
    // Moving the rectangles together keeps them disjoint, so the region's type does not change.
    region->rects = offset(region->rects, x, y);
    return regionType(region->rects);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto region = regions().find(hrgn);
    if (!region || !lprc) {
        SetLastError(region ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard lock(region->mutex);
    *lprc = bounds(region->rects);
    return regionType(region->rects);
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto region = regions().find(hrgn);
    if (!region)
        return FALSE;
    std::lock_guard lock(region->mutex);
    return contains(region->rects, x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto region = regions().find(hrgn);
    if (!region || !lprect)
        return FALSE;
    std::lock_guard lock(region->mutex);
    // Orders the corners first, since an inverted rectangle would count as empty and never hit.
    RECT r = {std::min(lprect->left, lprect->right), std::min(lprect->top, lprect->bottom),
              std::max(lprect->left, lprect->right), std::max(lprect->top, lprect->bottom)};
    return intersect(region->rects, r).empty() ? FALSE : TRUE;
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = regions().find(hrgn1);
    auto b = regions().find(hrgn2);
    if (!a || !b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // Copied so that the first lock is gone before the second is taken; with the same handle given
    // twice, holding both would lock one mutex twice.
    RectList first;
    {
        std::lock_guard lock(a->mutex);
        first = a->rects;
    }
    std::lock_guard lock(b->mutex);
    // The regions are equal when no pixel lies in just one of them, however each is cut into
    // rectangles.
    return combine(first, b->rects, SetOp::Xor).empty() ? TRUE : FALSE;
}
