/*
 * Implements GDI device contexts over cairo image surfaces, for memory bitmaps and window images
 * alike. A call looks its HDC up in a process-wide table, locks the DC and reads or changes its
 * state; a Canvas then locks the window image and readies the DC's cached cairo context with the
 * current clip and origin. Three coordinate spaces meet here: logical plus viewportOrg gives
 * device, and device plus origin_ gives surface. Code that changes the clip or the selected bitmap
 * calls clipChanged, so that clip() works the rectangles out afresh.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/base/Errors.h"

#include <cairo.h>

#include <climits>

namespace afx::platform::gdi {

namespace {
// The table is allocated on first use and not freed, so destructors that run at program exit can
// still look up handles.
HandleTable<DeviceContext>& dcs() {
    static auto* t = new HandleTable<DeviceContext>(HandleKind::DeviceContext);
    return *t;
}

// Bitmaps move between DCs under one lock, so two DCs never take the same bitmap.
std::mutex& bitmapSelectionLock() {
    static auto* m = new std::mutex;
    return *m;
}

// A quarter of the 32-bit range, 536870911, leaves room to shift these edges by an origin without
// overflow.
constexpr LONG kFar = INT32_MAX / 4;
constexpr RECT kEverything{-kFar, -kFar, kFar, kFar};

// Relies on the list holding no empty rectangles: a single one would count as SIMPLEREGION though
// it covers nothing.
int regionType(const RectList& rects) {
    if (rects.empty())
        return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The kind of region the DC's clip is now; the canvas holds the image still while it is read.
int clipType(DeviceContext& dc) {
    DeviceContext::Canvas canvas(dc);
    return regionType(dc.clip());
}
} // namespace

WindowImage::~WindowImage() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Destroying the context also drops the reference that cairo_create took on the surface.
DeviceContext::~DeviceContext() {
    if (cr_)
        cairo_destroy(cr_);
}

// Each selection pairs the handle, which SelectObject later returns as the previous object, with a
// shared pointer to the object itself.
std::shared_ptr<DeviceContext> DeviceContext::memory() {
    std::shared_ptr<DeviceContext> dc(new DeviceContext());
    dc->state.pen = {GetStockObject(BLACK_PEN), pens().find(GetStockObject(BLACK_PEN))};
    dc->state.brush = {GetStockObject(WHITE_BRUSH), brushes().find(GetStockObject(WHITE_BRUSH))};
    dc->state.font = {systemFont(), fonts().find(systemFont())};
    dc->state.bitmap = {defaultBitmap(), bitmaps().find(defaultBitmap())};
    return dc;
}

// Starts from the memory defaults but clears the bitmap, because a window's DC draws into the
// shared image. The origin says where device (0,0) lies in that image, and the clip is given in
// image coordinates.
std::shared_ptr<DeviceContext> DeviceContext::window(HWND hwnd, std::shared_ptr<WindowImage> image,
                                                     POINT origin, const RectList& clip) {
    std::shared_ptr<DeviceContext> dc = memory();
    dc->state.bitmap = {};
    dc->hwnd_ = hwnd;
    dc->image_ = std::move(image);
    dc->origin_ = origin;
    dc->windowClip_ = normalize(clip);
    return dc;
}

// Returns the visible rectangles in surface coordinates, cached until clipChanged or a change in
// the surface's size. The size check catches a window image that was resized without this DC being
// told. The reference is to the cached list, which a later rebuild overwrites.
const RectList& DeviceContext::clip() {
    int width = 0;
    int height = 0;
    if (image_) {
        width = image_->width;
        height = image_->height;
    } else if (state.bitmap.get()) {
        width = state.bitmap->width;
        height = state.bitmap->height;
    }
    if (clipValid_ && width == clipWidth_ && height == clipHeight_)
        return clip_;
    RECT all{0, 0, width, height};
    RectList base = image_ ? intersect(windowClip_, all) : RectList{all};
    // A surface of zero width or height must give an empty list, not a list with one empty
    // rectangle, which regionType would call simple.
    if (rectEmpty(all))
        base.clear();
    // The program's clip is kept in device coordinates, so origin_ moves it onto the surface. An
    // absent clip means no limit, while a present but empty one hides everything.
    clip_ = state.clip ? combine(base, offset(*state.clip, origin_.x, origin_.y), SetOp::And)
                       : std::move(base);
    clipValid_ = true;
    clipWidth_ = width;
    clipHeight_ = height;
    // The cairo context still carries the old clip; the next Canvas that gets past its checks
    // applies the new one.
    crClipValid_ = false;
    return clip_;
}

// Prepares the surface for one operation. The image lock is taken before the surface is fetched
// and lasts as long as the Canvas, so the image cannot be swapped or resized by another holder of
// that lock meanwhile. With lockImage false no lock is taken here.
DeviceContext::Canvas::Canvas(DeviceContext& dc, bool lockImage) : dc_(dc) {
    if (dc.image_) {
        if (lockImage)
            imageLock_ = std::unique_lock(dc.image_->mutex);
        surface_ = dc.image_->surface();
    } else if (dc.state.bitmap.get()) {
        surface_ = dc.state.bitmap->surface;
    }
    if (!surface_)
        return;
    width_ = cairo_image_surface_get_width(surface_);
    height_ = cairo_image_surface_get_height(surface_);
    // With nothing visible the constructor stops before it hands out a cairo context, though width
    // and height are already set and can still be read.
    if (dc.clip().empty())
        return;
    // The context is reused from one Canvas to the next and rebuilt only for a different surface.
    // Comparing addresses is enough, since the old context keeps its surface alive and the address
    // cannot be reused.
    if (!dc.cr_ || dc.crSurface_ != surface_) {
        if (dc.cr_)
            cairo_destroy(dc.cr_);
        dc.cr_ = cairo_create(surface_);
        dc.crSurface_ = surface_;
        cairo_set_antialias(dc.cr_, CAIRO_ANTIALIAS_NONE);
        dc.crClipValid_ = false;
    }
    // The clip rectangles are in surface coordinates, so the translation left by the previous
    // Canvas must go before they are added.
    cairo_identity_matrix(dc.cr_);
    if (!dc.crClipValid_) {
        cairo_reset_clip(dc.cr_);
        // All rectangles go into one path that is clipped once; clipping to them one by one would
        // leave only their intersection.
        for (const RECT& r : dc.clip_)
            cairo_rectangle(dc.cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(dc.cr_);
        dc.crClipValid_ = true;
    }
    // Done last, and anew for each Canvas, so callers draw in logical coordinates and a changed
    // viewport origin needs no other notice.
    cairo_translate(dc.cr_, dc.origin_.x + dc.state.viewportOrg.x,
                    dc.origin_.y + dc.state.viewportOrg.y);
    cr_ = dc.cr_;
}

// Tells cairo that the pixels were written behind its back, but only if pixels() was called.
DeviceContext::Canvas::~Canvas() {
    if (raw_)
        cairo_surface_mark_dirty(surface_);
}

// Flushes cairo's pending drawing before the first direct access, so that the memory is up to
// date. The flag it sets makes the destructor mark the surface dirty.
std::uint32_t* DeviceContext::Canvas::pixels() {
    if (!raw_) {
        cairo_surface_flush(surface_);
        raw_ = true;
    }
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

// Counts 32-bit pixels, not bytes, to match the pointer from pixels(): a row of 400 bytes gives
// 100.
int DeviceContext::Canvas::stride() const {
    return cairo_image_surface_get_stride(surface_) / 4;
}

// Trims a logical rectangle to the bounding box of the clip and returns it in logical coordinates.
// With an origin of 10 and a viewport origin of 5, the span 0 to 100 becomes 15 to 115 on the
// surface; a clip box of 20 to 60 cuts it to 20 to 60, returned as 5 to 45. Gaps between clip
// rectangles are not taken out.
RECT DeviceContext::Canvas::visible(const RECT& logical) const {
    // In 64 bits: a program's rectangle may reach to the ends of the 32-bit range.
    std::int64_t dx = std::int64_t(dc_.origin_.x) + dc_.state.viewportOrg.x;
    std::int64_t dy = std::int64_t(dc_.origin_.y) + dc_.state.viewportOrg.y;
    RECT box = bounds(dc_.clip_);
    std::int64_t left = std::max<std::int64_t>(logical.left + dx, box.left);
    std::int64_t top = std::max<std::int64_t>(logical.top + dy, box.top);
    std::int64_t right = std::min<std::int64_t>(logical.right + dx, box.right);
    std::int64_t bottom = std::min<std::int64_t>(logical.bottom + dy, box.bottom);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {LONG(left - dx), LONG(top - dy), LONG(right - dx), LONG(bottom - dy)};
}

// Adds the visible part of a drawn rectangle to the DC's damage, in surface coordinates. Drawing
// that is wholly clipped away adds nothing.
void DeviceContext::Canvas::touch(const RECT& logical) {
    RECT v = visible(logical);
    if (rectEmpty(v))
        return;
    POINT p = dc_.toSurface(v.left, v.top);
    RECT r{p.x, p.y, p.x + (v.right - v.left), p.y + (v.bottom - v.top)};
    dc_.damage_ = unite(dc_.damage_, r);
}

std::shared_ptr<DeviceContext> findDc(HDC hdc) {
    return dcs().find(hdc);
}

HDC insertDc(std::shared_ptr<DeviceContext> dc) {
    return dcs().insert<HDC>(std::move(dc));
}

// Hands the table's reference to the caller, so the DC lives on until its last user lets go.
std::shared_ptr<DeviceContext> removeDc(HDC hdc) {
    return dcs().remove(hdc);
}

// A pen marked dcPen takes its colour from the DC when asked, so SetDCPenColor works without
// selecting the pen again.
COLORREF penColor(const DcState& state, const PenObject& pen) {
    return pen.dcPen ? state.dcPenColor : pen.log.lopnColor;
}

} // namespace afx::platform::gdi

using namespace afx::platform;
using namespace afx::platform::gdi;

namespace {
// Runs f on the DC's state under its lock; fail when the handle is not a live DC.
template <class F, class R> R withDc(HDC hdc, R fail, F&& f) {
    // The shared pointer keeps the DC alive through f even if another thread deletes the handle
    // meanwhile. The type of fail also fixes the return type, which is why callers cast it.
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    std::lock_guard lock(dc->mutex);
    return f(*dc);
}
} // namespace

// The given DC is only checked for being live; none of its settings pass to the new one. Null is
// accepted.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !findDc(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return insertDc(DeviceContext::memory());
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = findDc(hdc);
    if (!dc || !dc->isMemory()) {
        // A window's DC ends with ReleaseDC or EndPaint.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<DeviceContext> gone = removeDc(hdc);
    // Another thread may have removed the handle since the lookup, and then only one of the two
    // calls reports success.
    return gone ? TRUE : FALSE;
}

// Finds the kind of object by trying each table in turn. Pens, brushes, fonts and bitmaps return
// the handle they replace, read before the slot is overwritten; a region returns its clip type
// instead.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    return withDc(hdc, HGDIOBJ(nullptr), [&](DeviceContext& dc) -> HGDIOBJ {
        DcState& s = dc.state;
        if (auto pen = pens().find(h)) {
            HGDIOBJ previous = s.pen.handle();
            s.pen = {h, std::move(pen)};
            return previous;
        }
        if (auto brush = brushes().find(h)) {
            HGDIOBJ previous = s.brush.handle();
            s.brush = {h, std::move(brush)};
            return previous;
        }
        if (auto font = fonts().find(h)) {
            HGDIOBJ previous = s.font.handle();
            s.font = {h, std::move(font)};
            return previous;
        }
        if (auto bitmap = bitmaps().find(h)) {
            if (!dc.isMemory()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            std::lock_guard lock(bitmapSelectionLock());
            // A bitmap that is not stock may be selected in one DC at a time. Selecting it again
            // into the DC that owns it is allowed.
            if (!bitmap->stock && bitmap->selections.load() > 0 && bitmap->owner.load() != &dc) {
                SetLastError(ERROR_BUSY);
                return nullptr;
            }
            bitmap->owner.store(&dc);
            HGDIOBJ previous = s.bitmap.handle();
            s.bitmap = {h, std::move(bitmap)};
            dc.clipChanged();
            return previous;
        }
        if (auto region = regions().find(h)) {
            std::lock_guard lock(region->mutex);
            // The rectangles are copied, so changing or deleting the region later leaves the DC's
            // clip as it is.
            s.clip = region->rects;
            dc.clipChanged();
            return reinterpret_cast<HGDIOBJ>(INT_PTR(clipType(dc)));
        }
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    });
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    return withDc(hdc, HGDIOBJ(nullptr), [&](DeviceContext& dc) -> HGDIOBJ {
        switch (type) {
        case OBJ_PEN:
            return dc.state.pen.handle();
        case OBJ_BRUSH:
            return dc.state.brush.handle();
        case OBJ_FONT:
            return dc.state.font.handle();
        case OBJ_BITMAP:
            return dc.state.bitmap.handle();
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    });
}

// Returns the new depth of the stack, 1 for the first save, which leaves 0 free to mean failure.
int WINAPI SaveDC(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) {
        dc.saved.push_back(dc.state);
        return int(dc.saved.size());
    });
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        int depth = int(dc.saved.size());
        // A negative number counts back from the newest save: at depth 3, -1 gives 3 and -3 gives
        // 1, while -4 gives 0 and is refused.
        int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
        if (nSavedDC == 0 || target < 1 || target > depth) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        dc.state = dc.saved[std::size_t(target - 1)];
        // The restored level goes too, along with those above it: restoring level 2 of 3 leaves
        // one saved state.
        dc.saved.resize(std::size_t(target - 1));
        dc.clipChanged();
        return TRUE;
    });
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    return withDc(hdc, 0, [&](DeviceContext& dc) {
        switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case HORZRES:
        case VERTRES: {
            // The resolution is the size of the DC's own surface, not of a screen; the Canvas
            // holds a window's image steady while it is read.
            DeviceContext::Canvas canvas(dc);
            return index == HORZRES ? canvas.width() : canvas.height();
        }
        default:
            return 0;
        }
    });
}

// Only MM_TEXT is supported, where one logical unit is one pixel, so the previous mode it returns
// is also MM_TEXT.
int WINAPI SetMapMode(HDC hdc, int iMode) {
    return withDc(hdc, 0, [&](DeviceContext&) {
        if (iMode != MM_TEXT) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        return MM_TEXT;
    });
}

int WINAPI GetMapMode(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext&) { return MM_TEXT; });
}

// The clip needs no refresh here, because it is stored in device coordinates and stays put when
// the logical origin moves.
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.state.viewportOrg;
        dc.state.viewportOrg = {x, y};
        return TRUE;
    });
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (!lppoint)
            return FALSE;
        *lppoint = dc.state.viewportOrg;
        return TRUE;
    });
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (lppt)
            *lppt = dc.state.viewportOrg;
        dc.state.viewportOrg.x += x;
        dc.state.viewportOrg.y += y;
        return TRUE;
    });
}

// Converts the points in place by adding the viewport origin. The DC's place within a window image
// is left out, so device points count from the DC's own corner. With an origin of (10, 20), the
// point (5, 5) becomes (15, 25).
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (!lppt && c > 0)
            return FALSE;
        for (int i = 0; i < c; ++i) {
            lppt[i].x += dc.state.viewportOrg.x;
            lppt[i].y += dc.state.viewportOrg.y;
        }
        return TRUE;
    });
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        if (!lppt && c > 0)
            return FALSE;
        for (int i = 0; i < c; ++i) {
            lppt[i].x -= dc.state.viewportOrg.x;
            lppt[i].y -= dc.state.viewportOrg.y;
        }
        return TRUE;
    });
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF(CLR_INVALID), [&](DeviceContext& dc) {
        COLORREF previous = dc.state.textColor;
        // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, the failure
        // result.
        dc.state.textColor = color & 0x00FFFFFF;
        return previous;
    });
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    return withDc(hdc, COLORREF(CLR_INVALID), [](DeviceContext& dc) { return dc.state.textColor; });
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF(CLR_INVALID), [&](DeviceContext& dc) {
        COLORREF previous = dc.state.bkColor;
        dc.state.bkColor = color & 0x00FFFFFF;
        return previous;
    });
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    return withDc(hdc, COLORREF(CLR_INVALID), [](DeviceContext& dc) { return dc.state.bkColor; });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    return withDc(hdc, 0, [&](DeviceContext& dc) {
        // Neither valid mode is 0, so a return of 0 can only mean failure.
        if (mode != TRANSPARENT && mode != OPAQUE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        int previous = dc.state.bkMode;
        dc.state.bkMode = mode;
        return previous;
    });
}

int WINAPI GetBkMode(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) { return dc.state.bkMode; });
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    return withDc(hdc, UINT(GDI_ERROR), [&](DeviceContext& dc) {
        UINT previous = dc.state.textAlign;
        // Keeps the update, horizontal and vertical bits; TA_RIGHT and TA_BOTTOM lie within the
        // TA_CENTER and TA_BASELINE masks. Other flags are dropped silently.
        dc.state.textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
        return previous;
    });
}

UINT WINAPI GetTextAlign(HDC hdc) {
    return withDc(hdc, UINT(GDI_ERROR), [](DeviceContext& dc) { return dc.state.textAlign; });
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    return withDc(hdc, 0, [&](DeviceContext& dc) {
        if (mode != ALTERNATE && mode != WINDING) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        int previous = dc.state.polyFillMode;
        dc.state.polyFillMode = mode;
        return previous;
    });
}

int WINAPI GetPolyFillMode(HDC hdc) {
    return withDc(hdc, 0, [](DeviceContext& dc) { return dc.state.polyFillMode; });
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF(CLR_INVALID), [&](DeviceContext& dc) {
        COLORREF previous = dc.state.dcBrushColor;
        dc.state.dcBrushColor = color & 0x00FFFFFF;
        return previous;
    });
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    return withDc(hdc, COLORREF(CLR_INVALID), [&](DeviceContext& dc) {
        COLORREF previous = dc.state.dcPenColor;
        dc.state.dcPenColor = color & 0x00FFFFFF;
        return previous;
    });
}

namespace {
// Combines a logical rectangle with the program's clip and returns the resulting kind of region.
// The type comes from the clip as limited by the surface, so a rectangle wholly outside it gives
// NULLREGION under And.
int changeClip(HDC hdc, const RECT& logical, SetOp op) {
    return withDc(hdc, int(ERROR), [&](DeviceContext& dc) {
        RECT device = offset(logical, dc.state.viewportOrg.x, dc.state.viewportOrg.y);
        // Without a clip the start is a huge rectangle, so that Diff has something to cut from;
        // clip() later trims it to the surface.
        RectList current = dc.state.clip ? *dc.state.clip : RectList{kEverything};
        dc.state.clip = combine(current, {device}, op);
        dc.clipChanged();
        return clipType(dc);
    });
}
} // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return changeClip(hdc, {left, top, right, bottom}, SetOp::And);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return changeClip(hdc, {left, top, right, bottom}, SetOp::Diff);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    std::shared_ptr<RegionObject> region;
    if (hrgn) {
        // The region is looked up before the DC is locked, and the shared pointer keeps it alive
        // until its rectangles are copied.
        region = regions().find(hrgn);
        if (!region) {
            SetLastError(ERROR_INVALID_HANDLE);
            return ERROR;
        }
    }
    return withDc(hdc, int(ERROR), [&](DeviceContext& dc) {
        if (region) {
            std::lock_guard lock(region->mutex);
            dc.state.clip = region->rects;
        } else {
            // A null region removes the program's clip; the limits of the window or bitmap still
            // hold.
            dc.state.clip.reset();
        }
        dc.clipChanged();
        return clipType(dc);
    });
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    return withDc(hdc, int(ERROR), [&](DeviceContext& dc) {
        if (!lprect)
            return int(ERROR);
        // Locks a window's image so that its size, and with it the clip, stays the same between
        // the box and the region type.
        DeviceContext::Canvas canvas(dc);
        RECT box = bounds(dc.clip());
        // Logical (0,0) on the surface gives the shift to undo: if it lands at x = 110, a box from
        // 120 to 150 is reported as 10 to 40.
        POINT o = dc.toSurface(0, 0);
        *lprect = rectEmpty(box) ? RECT{0, 0, 0, 0} : offset(box, -o.x, -o.y);
        return regionType(dc.clip());
    });
}

// Tests the point against the clip rectangles themselves, so a point in a gap inside the box from
// GetClipBox counts as hidden.
BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    return withDc(hdc, FALSE, [&](DeviceContext& dc) {
        DeviceContext::Canvas canvas(dc);
        POINT p = dc.toSurface(x, y);
        return contains(dc.clip(), p.x, p.y) ? TRUE : FALSE;
    });
}
