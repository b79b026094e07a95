// Shapes, pixels and bit-block transfers. Everything is drawn without antialiasing: cairo samples
// pixel centres, so a rectangle on integer coordinates covers exactly [left, right) x
// [top, bottom). One-pixel lines are rasterised here, as the system does, so that their pixels
// (last point excluded, styles' dashes) are the system's.
#include "platform/base/Errors.h"
#include "platform/gdi/DeviceContext.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace afx::platform::gdi {
namespace {

using Canvas = DeviceContext::Canvas;

void setColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// A COLORREF keeps red in its low byte and a surface pixel keeps it in the high one, so the
// channels swap: RGB(10, 36, 106) becomes 0x000A246A.
std::uint32_t toPixel(COLORREF c) {
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

COLORREF fromPixel(std::uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool hatchBit(ULONG_PTR hatch, int x, int y) {
    // Masking also wraps negative coordinates properly, -1 to 7, so the pattern runs unbroken
    // across the origin.
    x &= 7;
    y &= 7;
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 7;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 7 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

// Sets the cairo source to the brush; false for a null brush. Hatches are anchored at the
// device origin.
bool setBrush(cairo_t* cr, const DcState& s, const BrushObject& b) {
    switch (b.log.lbStyle) {
    case BS_NULL:
        return false;
    case BS_HATCHED: {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_surface_flush(tile);
        auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
        int stride = cairo_image_surface_get_stride(tile) / 4;
        // In transparent mode the gaps get alpha 0, so what is already on the surface shows
        // through them.
        std::uint32_t bk = s.bkMode == OPAQUE ? 0xFF000000u | toPixel(s.bkColor) : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                px[y * stride + x] =
                    hatchBit(b.log.lbHatch, x, y) ? 0xFF000000u | toPixel(b.log.lbColor) : bk;
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the tile, as the context does to the pattern
        // after cairo_set_source, so both local references are dropped here.
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        // Takes tile pixels as they are, with no blending between neighbours.
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        // A pattern matrix maps drawing coordinates to tile coordinates. With a viewport origin of
        // 3, logical x = 0 reads tile column 3, which keeps the hatch fixed to the device and not
        // to the logical origin.
        cairo_matrix_init_translate(&m, s.viewportOrg.x, s.viewportOrg.y);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    default:
        setColor(cr, b.dcBrush ? s.dcBrushColor : b.log.lbColor);
        return true;
    }
}

RECT normalized(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Adds the visible part of a rectangle to the path.
void addRect(const Canvas& c, const RECT& logical) {
    RECT r = c.visible(logical);
    if (!rectEmpty(r))
        cairo_rectangle(c.cr(), r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool fillRect(Canvas& c, const DcState& s, const RECT& r, const BrushObject& brush) {
    // Nothing to paint counts as success, so FillRect with a null brush still returns nonzero.
    if (rectEmpty(r) || !setBrush(c.cr(), s, brush))
        return true;
    addRect(c, r);
    cairo_fill(c.cr());
    c.touch(r);
    return true;
}

// --- One-pixel lines ---------------------------------------------------------------------------

// The on/off runs of the styled cosmetic pens, in pixels.
const std::vector<int>& dashes(UINT style) {
    static const std::array<std::vector<int>, 5> table = {
        std::vector<int>{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    return table[style <= PS_DASHDOTDOT ? style : 0];
}

// Collects the pixels of one-pixel lines, with the style's phase carried from segment to
// segment, and fills them as runs.
class PixelLine {
public:
    PixelLine(const DcState& s, const PenObject& pen) : pattern_(dashes(pen.log.lopnStyle)) {
        color_ = penColor(s, pen);
        // Gaps are painted only for a styled pen in opaque mode; otherwise they are collected but
        // not drawn.
        opaqueGaps_ = s.bkMode == OPAQUE && !pattern_.empty();
        bk_ = s.bkColor;
    }

    // Bresenham from a to b, b itself excluded.
    void segment(POINT a, POINT b) {
        // dx is kept positive and dy negative, so err balances the two. From (0,0) to (3,1): err
        // starts at 2, the pixels are (0,0), (1,0) and (2,1), and the loop stops on reaching
        // (3,1). Equal end points plot nothing.
        long dx = std::labs(long(b.x) - a.x);
        long dy = -std::labs(long(b.y) - a.y);
        int sx = a.x < b.x ? 1 : -1;
        int sy = a.y < b.y ? 1 : -1;
        long err = dx + dy;
        LONG x = a.x;
        LONG y = a.y;
        while (x != b.x || y != b.y) {
            plot(x, y);
            // Both tests must use the value from before either step; one pass may move in x, in y
            // or in both.
            long e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

    void point(POINT p) { plot(p.x, p.y); }

    void fill(Canvas& c) {
        // The last run is still open when the segments end and would be lost without this.
        flushRun();
        draw(c, on_, color_);
        if (opaqueGaps_)
            draw(c, off_, bk_);
    }

private:
    void plot(LONG x, LONG y) {
        bool on = true;
        if (!pattern_.empty()) {
            // Steps the dash phase once per pixel. With {18, 6}, pixels 1 to 18 are on, the 18th
            // moves the index to 1, pixels 19 to 24 are off, and then the list starts over. The
            // phase is kept in members, so a corner does not restart it.
            on = (dashIndex_ % 2) == 0;
            if (++dashCount_ >= pattern_[dashIndex_]) {
                dashCount_ = 0;
                dashIndex_ = (dashIndex_ + 1) % pattern_.size();
            }
        }
        // A run grows only to the right on one row, within one dash state. Vertical or leftward
        // lines give one rectangle per pixel.
        if (runOpen_ && y == run_.top && x == run_.right && on == runOn_) {
            ++run_.right;
            return;
        }
        flushRun();
        run_ = {x, y, x + 1, y + 1};
        runOn_ = on;
        runOpen_ = true;
    }

    void flushRun() {
        if (runOpen_)
            (runOn_ ? on_ : off_).push_back(run_);
        runOpen_ = false;
    }

    static void draw(Canvas& c, const RectList& rects, COLORREF color) {
        if (rects.empty())
            return;
        setColor(c.cr(), color);
        // The rectangles gather in one path and are filled together, so a pixel crossed twice is
        // painted once.
        for (const RECT& r : rects) {
            addRect(c, r);
            c.touch(r);
        }
        cairo_fill(c.cr());
    }

    const std::vector<int>& pattern_;
    std::size_t dashIndex_ = 0;
    int dashCount_ = 0;
    COLORREF color_ = 0;
    COLORREF bk_ = 0;
    bool opaqueGaps_ = false;
    RectList on_;
    RectList off_;
    RECT run_{};
    bool runOn_ = true;
    bool runOpen_ = false;
};

int penWidth(const PenObject& pen) {
    return std::max<int>(1, pen.log.lopnWidth.x);
}

bool nullPen(const PenObject& pen) {
    return pen.log.lopnStyle == PS_NULL;
}

// Lines through the given points with the DC's pen; closed joins the last point to the first.
void strokePolyline(Canvas& c, const DcState& s, const POINT* pts, int n, bool closed) {
    const PenObject& pen = *s.pen;
    if (nullPen(pen) || n < 1)
        return;
    if (penWidth(pen) == 1) {
        PixelLine line(s, pen);
        // Each segment leaves out its end, which the next one plots as its start, so a joint is
        // drawn once and uses up one dash step. An open line therefore lacks its final point,
        // while the closing segment supplies it.
        for (int i = 0; i + 1 < n; ++i)
            line.segment(pts[i], pts[i + 1]);
        if (closed && n > 1)
            line.segment(pts[n - 1], pts[0]);
        line.fill(c);
        return;
    }
    // Wide pens: round ends and joins around the centres of the points' pixels.
    cairo_t* cr = c.cr();
    int w = penWidth(pen);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (int i = 1; i < n; ++i)
        cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    if (closed)
        cairo_close_path(cr);
    // A lone point gets a zero-length line, which the round caps turn into a dot.
    if (n == 1)
        cairo_line_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    setColor(cr, penColor(s, pen));
    cairo_stroke(cr);
    RECT box{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
    for (int i = 1; i < n; ++i)
        box = unite(box, RECT{pts[i].x, pts[i].y, pts[i].x + 1, pts[i].y + 1});
    // Grows the box by the full width, more than the half width that the stroke reaches beyond its
    // points.
    c.touch({box.left - w, box.top - w, box.right + w, box.bottom + w});
}

// --- Closed figures ----------------------------------------------------------------------------

// The box the pen's outside edge follows: a one-pixel pen runs just inside the figure's box; a
// wider one is centred on it, except PS_INSIDEFRAME, which stays inside.
RECT outerBox(const RECT& box, const PenObject& pen) {
    int w = penWidth(pen);
    if (w == 1 || pen.log.lopnStyle == PS_INSIDEFRAME)
        return box;
    // For width 4 a box from 10 to 20 becomes 8 to 21. drawFigure then takes 4 off each side,
    // leaving 12 to 17, so the outline covers columns 8 to 11 and 17 to 20.
    return {box.left - w / 2, box.top - w / 2, box.right + (w - 1) / 2, box.bottom + (w - 1) / 2};
}

RECT deflate(const RECT& r, int d) {
    return {r.left + d, r.top + d, r.right - d, r.bottom - d};
}

enum class Figure { Rectangle, RoundRect, Ellipse };

void figurePath(cairo_t* cr, Figure figure, const RECT& r, double cw, double ch) {
    // An empty box adds nothing to the path. When the pen is too thick to leave an inside, the
    // outline fill in drawFigure thus covers the whole outer figure.
    if (rectEmpty(r))
        return;
    double w = r.right - r.left;
    double h = r.bottom - r.top;
    switch (figure) {
    case Figure::Rectangle:
        cairo_rectangle(cr, r.left, r.top, w, h);
        return;
    case Figure::Ellipse:
        // Draws a unit circle under a scaled matrix. The path keeps its points when the matrix is
        // restored, so later drawing is not stretched.
        cairo_save(cr);
        cairo_translate(cr, r.left + w / 2, r.top + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        // Without this, cairo would join an existing current point to the start of the arc with a
        // line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr);
        cairo_restore(cr);
        return;
    case Figure::RoundRect: {
        // Limits the radii to half the box: a corner width of 30 on a box 20 wide gives 10.
        // Negative sizes, which arise when the pen is wider than the corner, become 0 and give
        // square corners.
        double rx = std::clamp(cw / 2, 0.0, w / 2);
        double ry = std::clamp(ch / 2, 0.0, h / 2);
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, r.left, r.top, w, h);
            return;
        }
        // Each call adds a quarter ellipse starting at the given angle. The corners go clockwise
        // from the top right, and cairo_arc itself adds the straight side from the previous
        // corner.
        auto corner = [&](double cx, double cy, double from) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
            cairo_restore(cr);
        };
        cairo_new_sub_path(cr);
        corner(r.right - rx, r.top + ry, -M_PI / 2);
        corner(r.right - rx, r.bottom - ry, 0);
        corner(r.left + rx, r.bottom - ry, M_PI / 2);
        corner(r.left + rx, r.top + ry, M_PI);
        cairo_close_path(cr);
        return;
    }
    }
}

BOOL drawFigure(HDC hdc, Figure figure, int left, int top, int right, int bottom, int cw, int ch) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    Canvas c(*dc);
    if (!c.drawable())
        return TRUE;
    const DcState& s = dc->state;
    RECT box = normalized(left, top, right, bottom);
    cairo_t* cr = c.cr();
    if (nullPen(*s.pen)) {
        // Without a pen the figure is one pixel smaller, as on the system.
        RECT inside{box.left, box.top, box.right - 1, box.bottom - 1};
        // The inside box is touched here because this branch returns before the outline code.
        if (!rectEmpty(inside) && setBrush(cr, s, *s.brush)) {
            figurePath(cr, figure, inside, cw, ch);
            cairo_fill(cr);
            c.touch(inside);
        }
        return TRUE;
    }
    int w = penWidth(*s.pen);
    RECT outer = outerBox(box, *s.pen);
    RECT inner = deflate(outer, w);
    if (!rectEmpty(inner) && setBrush(cr, s, *s.brush)) {
        // The corner ellipse loses the pen width on both sides, just as the box does, so the
        // outline stays even around the corners.
        figurePath(cr, figure, inner, cw - 2.0 * w, ch - 2.0 * w);
        cairo_fill(cr);
    }
    // The outline: the outer figure less the inner one.
    figurePath(cr, figure, outer, cw, ch);
    figurePath(cr, figure, inner, cw - 2.0 * w, ch - 2.0 * w);
    // With both figures in one path, points inside the two of them count twice and stay unpainted,
    // which leaves only the ring between them. The interior is therefore not painted over.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setColor(cr, penColor(s, *s.pen));
    cairo_fill(cr);
    // Winding is cairo's default, and the fills that set no rule of their own count on it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    c.touch(outer);
    return TRUE;
}

// --- Raster operations ---------------------------------------------------------------------------

// The result of a ternary raster operation on 24-bit pattern, source and destination values:
// bit i of the code says what (P, S, D) = (i>>2 & 1, i>>1 & 1, i & 1) gives.
std::uint32_t rop3(BYTE code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        // Each set bit adds the bit positions where P, S and D have that combination. Code 0xCC
        // has bits 2, 3, 6 and 7, the four with S = 1, so the result is the source; 0x55 has the
        // four with D = 0, so it is the inverted destination.
        out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    // The complements set the top byte, so it is cleared.
    return out & 0x00FFFFFFu;
}

bool usesSource(BYTE code) {
    // Compares the results for S = 1, moved down by two, with those for S = 0; if they agree, the
    // source has no effect. 0xCC gives 0x33 against 0, so it needs a source; 0x55 gives 0x11 on
    // both sides, so it does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

bool usesPattern(BYTE code) {
    // The upper four bits are the results for P = 1 and the lower four those for P = 0: 0xF0
    // differs, so it needs the brush.
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// The pattern colour at a device pixel; false for a null brush.
bool patternAt(const DcState& s, const BrushObject& b, int dx, int dy, std::uint32_t& out) {
    switch (b.log.lbStyle) {
    case BS_NULL:
        return false;
    case BS_HATCHED:
        // Gaps in the hatch take the background colour in either background mode, whereas setBrush
        // leaves them open unless the mode is opaque.
        out = toPixel(hatchBit(b.log.lbHatch, dx, dy) ? b.log.lbColor : s.bkColor);
        return true;
    default:
        out = toPixel(b.dcBrush ? s.dcBrushColor : b.log.lbColor);
        return true;
    }
}

// Applies a raster operation over dest (surface coordinates) within the canvas's clip. source,
// when given, holds the source pixels of dest's rectangle, row-major.
void applyRop(Canvas& c, const DcState& s, POINT deviceOrigin, const RECT& dest, BYTE code,
              const std::vector<std::uint32_t>* source) {
    std::uint32_t* px = c.pixels();
    int stride = c.stride();
    const BrushObject& brush = *s.brush;
    bool pattern = usesPattern(code);
    long srcWidth = dest.right - dest.left;
    // The clip rectangles are disjoint, so a pixel is handled once. That matters for operations
    // that read the destination: inverting a pixel twice would put it back.
    for (const RECT& clip : c.clip()) {
        RECT part = intersect(clip, dest);
        if (rectEmpty(part))
            continue;
        for (LONG y = part.top; y < part.bottom; ++y) {
            std::uint32_t* row = px + std::ptrdiff_t(y) * stride;
            // Shifted back by dest.left so that srow can be indexed with the surface x, as row is;
            // srow[dest.left] is the first source pixel of the row.
            const std::uint32_t* srow =
                source ? source->data() + (y - dest.top) * srcWidth - dest.left : nullptr;
            // A plain source copy depends on neither brush nor destination, so the row is copied
            // whole.
            if (code == 0xCC && srow) {
                std::memcpy(row + part.left, srow + part.left,
                            std::size_t(part.right - part.left) * 4);
                continue;
            }
            for (LONG x = part.left; x < part.right; ++x) {
                std::uint32_t p = 0;
                // A null brush leaves the pixel unchanged, but only for codes that use the
                // pattern.
                if (pattern && !patternAt(s, brush, x - deviceOrigin.x, y - deviceOrigin.y, p))
                    continue;
                // Without source pixels the value 0 stands in. It cannot affect the result, since
                // PatBlt refuses codes that depend on the source.
                std::uint32_t sv = srow ? srow[x] : 0;
                row[x] = rop3(code, p, sv, row[x] & 0x00FFFFFFu);
            }
        }
    }
}

} // namespace
} // namespace afx::platform::gdi

using namespace afx::platform;
using namespace afx::platform::gdi;

namespace {
// Runs a drawing function on a DC with a canvas; success when nothing is drawable.
template <class F> BOOL draw(HDC hdc, F&& f) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held while f runs. The mutex is not recursive, so f must not call a function that locks the
    // same DC, such as PatBlt.
    std::lock_guard lock(dc->mutex);
    DeviceContext::Canvas c(*dc);
    if (!c.drawable())
        return TRUE;
    return f(*dc, c);
}
} // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto brush = findBrush(hbr);
    if (!lprc || !brush) {
        SetLastError(lprc ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    return draw(hDC, [&](DeviceContext& dc, Canvas& c) {
        return fillRect(c, dc.state, *lprc, *brush) ? TRUE : FALSE;
    });
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto brush = findBrush(hbr);
    if (!lprc || !brush) {
        SetLastError(lprc ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    return draw(hDC, [&](DeviceContext& dc, Canvas& c) {
        const RECT& r = *lprc;
        if (rectEmpty(r) || !setBrush(c.cr(), dc.state, *brush))
            return TRUE;
        // The side strips leave out the top and bottom rows, which already hold the corners. In a
        // rectangle one row high the top and bottom strips coincide, and the single fill paints
        // them once.
        addRect(c, {r.left, r.top, r.right, r.top + 1});
        addRect(c, {r.left, r.bottom - 1, r.right, r.bottom});
        addRect(c, {r.left, r.top + 1, r.left + 1, r.bottom - 1});
        addRect(c, {r.right - 1, r.top + 1, r.right, r.bottom - 1});
        cairo_fill(c.cr());
        c.touch(r);
        return TRUE;
    });
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    if (!lprc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // DSTINVERT flips the colour bits, so a second call on the same area restores it. An inverted
    // rectangle gives negative sizes, which PatBlt puts in order.
    return PatBlt(hDC, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top,
                  DSTINVERT);
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto region = regions().find(hrgn);
    auto brush = findBrush(hbr);
    if (!region || !brush) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Works on a copy so that the region's lock is released before the DC's is taken; the two are
    // never held together here.
    RectList rects;
    {
        std::lock_guard lock(region->mutex);
        rects = region->rects;
    }
    return draw(hdc, [&](DeviceContext& dc, Canvas& c) {
        for (const RECT& r : rects)
            fillRect(c, dc.state, r, *brush);
        return TRUE;
    });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return drawFigure(hdc, Figure::Rectangle, left, top, right, bottom, 0, 0);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return drawFigure(hdc, Figure::RoundRect, left, top, right, bottom, width, height);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return drawFigure(hdc, Figure::Ellipse, left, top, right, bottom, 0, 0);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return draw(hdc, [&](DeviceContext& dc, Canvas& c) {
        const DcState& s = dc.state;
        cairo_t* cr = c.cr();
        // The interior goes first so that the outline lies on top. A null brush skips the fill but
        // not the outline.
        if (setBrush(cr, s, *s.brush)) {
            // The fill uses the corners as given, while wide outlines add 0.5 to follow pixel
            // centres.
            cairo_move_to(cr, apt[0].x, apt[0].y);
            RECT box{apt[0].x, apt[0].y, apt[0].x + 1, apt[0].y + 1};
            for (int i = 1; i < cpt; ++i) {
                cairo_line_to(cr, apt[i].x, apt[i].y);
                box = unite(box, RECT{apt[i].x, apt[i].y, apt[i].x + 1, apt[i].y + 1});
            }
            cairo_close_path(cr);
            cairo_set_fill_rule(cr, s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                              : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            c.touch(box);
        }
        strokePolyline(c, s, apt, cpt, true);
        return TRUE;
    });
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return draw(hdc, [&](DeviceContext& dc, Canvas& c) {
        strokePolyline(c, dc.state, apt, cpt, false);
        return TRUE;
    });
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    // The old position must be handed out before it is overwritten.
    if (lppt)
        *lppt = dc->state.position;
    dc->state.position = {x, y};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    auto dc = findDc(hdc);
    if (!dc || !lppt) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    *lppt = dc->state.position;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    POINT pts[2] = {dc->state.position, {x, y}};
    // The start point has been taken into pts, so the position can move now. It moves even when
    // nothing is drawable, so that later lines start from the right place.
    dc->state.position = {x, y};
    DeviceContext::Canvas c(*dc);
    if (c.drawable())
        strokePolyline(c, dc->state, pts, 2, false);
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    std::lock_guard lock(dc->mutex);
    DeviceContext::Canvas c(*dc);
    POINT p = dc->toSurface(x, y);
    // The clip test also guards the direct pixel write below, which has no bounds check of its
    // own. A clipped pixel gives CLR_INVALID without setting an error.
    if (!c.drawable() || !contains(c.clip(), p.x, p.y))
        return CLR_INVALID;
    c.pixels()[std::ptrdiff_t(p.y) * c.stride() + p.x] = toPixel(color);
    // touch takes logical coordinates, unlike the write above, which uses surface ones.
    c.touch({x, y, x + 1, y + 1});
    return color & 0x00FFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    std::lock_guard lock(dc->mutex);
    DeviceContext::Canvas c(*dc);
    POINT p = dc->toSurface(x, y);
    if (!c.drawable() || !contains(c.clip(), p.x, p.y))
        return CLR_INVALID;
    // Earlier cairo drawing must have reached memory before the pixel is read directly.
    cairo_surface_flush(c.surface());
    const auto* data =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(c.surface()));
    return fromPixel(data[std::ptrdiff_t(p.y) * c.stride() + p.x]);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    // The operation's truth table is in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
    BYTE code = BYTE(rop >> 16);
    if (usesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return draw(hdc, [&](DeviceContext& dc, Canvas& c) {
        // Negative sizes extend to the left or upwards: x = 10 with w = -4 covers 6 to 10.
        RECT logical = normalized(x, y, x + w, y + h);
        POINT o = dc.toSurface(logical.left, logical.top);
        RECT dest{o.x, o.y, o.x + (logical.right - logical.left),
                  o.y + (logical.bottom - logical.top)};
        applyRop(c, dc.state, dc.deviceOrigin(), dest, code, nullptr);
        c.touch(logical);
        return TRUE;
    });
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    BYTE code = BYTE(rop >> 16);
    // Without a need for source pixels hdcSrc is never looked at and may be null. This must come
    // before the locking, since PatBlt locks the DC itself.
    if (!usesSource(code))
        return PatBlt(hdc, x, y, cx, cy, rop);
    auto dst = findDc(hdc);
    auto src = findDc(hdcSrc);
    if (!dst || !src) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Unlike PatBlt, a negative size here draws nothing and still succeeds.
    if (cx <= 0 || cy <= 0)
        return TRUE;
    // Both DCs and both images are taken together, in an order that two threads blitting in
    // opposite directions cannot deadlock on.
    std::unique_lock<std::mutex> dcLocks[2];
    std::unique_lock<std::mutex> imageLocks[2];
    // Source and destination may be one DC, whose mutex this thread can lock only once.
    if (src == dst) {
        dcLocks[0] = std::unique_lock(dst->mutex);
    } else {
        std::lock(dst->mutex, src->mutex);
        // std::lock has already taken both mutexes; adopt_lock passes them to guards that release
        // them on each return path.
        dcLocks[0] = std::unique_lock(dst->mutex, std::adopt_lock);
        dcLocks[1] = std::unique_lock(src->mutex, std::adopt_lock);
    }
    WindowImage* di = dst->image();
    WindowImage* si = src->image();
    // Two DCs can draw on the same image. That case falls to the next branch, which locks it once.
    if (di && si && di != si) {
        std::lock(di->mutex, si->mutex);
        imageLocks[0] = std::unique_lock(di->mutex, std::adopt_lock);
        imageLocks[1] = std::unique_lock(si->mutex, std::adopt_lock);
    } else if (di) {
        imageLocks[0] = std::unique_lock(di->mutex);
    } else if (si) {
        imageLocks[0] = std::unique_lock(si->mutex);
    }

    // Declared after the lock guards, so both canvases are destroyed before the locks are
    // released.
    DeviceContext::Canvas sc(*src, false);
    DeviceContext::Canvas dcv(*dst, false);
    if (!sc.surface() || !dcv.drawable())
        return TRUE;
    // The part of the destination that both has source pixels and can be drawn: nothing larger
    // is ever copied, however large the rectangle asked for.
    POINT so = src->toSurface(x1, y1);
    POINT d = dst->toSurface(x, y);
    RECT dest{d.x, d.y, d.x + cx, d.y + cy};
    // Cuts the request to the source surface. With so.x = -5, cx = 20 and a wide source, columns 0
    // to 15 remain; for d.x = 50 they land at 55 to 70, and destination columns 50 to 54 are left
    // alone.
    RECT fromSource =
        intersect(RECT{so.x, so.y, so.x + cx, so.y + cy}, RECT{0, 0, sc.width(), sc.height()});
    if (rectEmpty(fromSource))
        return TRUE;
    RECT target =
        intersect(intersect(dest, offset(fromSource, d.x - so.x, d.y - so.y)), bounds(dcv.clip()));
    if (rectEmpty(target))
        return TRUE;

    // The source pixels, copied first so that overlapping copies within one surface work.
    auto width = std::size_t(target.right - target.left);
    std::vector<std::uint32_t> limited(width * std::size_t(target.bottom - target.top));
    const std::uint32_t* data = sc.pixels();
    for (LONG yy = target.top; yy < target.bottom; ++yy) {
        // Maps a destination position back to the source: in the example above, 55 - 50 + (-5) =
        // 0.
        const std::uint32_t* row =
            data + std::ptrdiff_t(yy - d.y + so.y) * sc.stride() + (target.left - d.x + so.x);
        std::uint32_t* out = limited.data() + std::size_t(yy - target.top) * width;
        for (std::size_t k = 0; k < width; ++k)
            out[k] = row[k] & 0x00FFFFFFu;
    }
    if (src->isMemory() && src->state.bitmap.get() && src->state.bitmap->bitsPixel == 1) {
        // A monochrome source paints its white in the background colour, its black in the
        // text colour.
        std::uint32_t fg = toPixel(dst->state.textColor);
        std::uint32_t bg = toPixel(dst->state.bkColor);
        for (std::uint32_t& p : limited)
            p = p ? bg : fg;
    }
    // The buffer was sized to target, so target and not dest must be passed, or the source rows
    // would be misread. applyRop still cuts to the single clip rectangles, as target was limited
    // only to their bounding box.
    applyRop(dcv, dst->state, dst->deviceOrigin(), target, code, &limited);
    // Turns target back into logical coordinates for touch by adding its offset within dest to x
    // and y.
    POINT lo{x + (target.left - dest.left), y + (target.top - dest.top)};
    dcv.touch(
        {lo.x, lo.y, lo.x + (target.right - target.left), lo.y + (target.bottom - target.top)});
    return TRUE;
}
