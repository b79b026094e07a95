// Icons drawn through a DC: the images an .ico file gave the icon, decoded into premultiplied
// pixels and blended with cairo; the system's icons as pictures drawn with shapes.
#include "platform/user/DrawIcon.h"

#include "platform/base/Errors.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Resources.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace afx::platform {
namespace {

// Owns a cairo surface.
struct Surface {
    Surface() = default;
    explicit Surface(cairo_surface_t* s) : s(s) {}
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // The source is left null, so the surface is destroyed once only.
    Surface(Surface&& other) noexcept : s(other.s) { other.s = nullptr; }
    Surface& operator=(Surface&& other) noexcept {
        // The surface held before passes to other, whose destructor releases it.
        std::swap(s, other.s);
        return *this;
    }
    ~Surface() {
        if (s)
            cairo_surface_destroy(s);
    }
    // Cairo reports a failed creation through a non-null surface in an error state, so the pointer
    // alone proves nothing.
    explicit operator bool() const { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    cairo_surface_t* s = nullptr;
};

// A read position in bytes it does not own; the vector must outlive the reader.
struct PngReader {
    const std::vector<BYTE>* bytes;
    std::size_t at = 0;
};

// Cairo calls this for each piece of the stream. A piece is copied whole or refused, so at never
// passes the end and the subtraction cannot wrap.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (length > r->bytes->size() - r->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// An icon's DIB: the colour image, then the AND mask (1 bit a pixel, set where the background
// shows), both bottom-up; its header's height counts both. 32-bit images carry alpha of their
// own, which wins over the mask when any pixel has it.
Surface decodeDib(const std::vector<BYTE>& bits) {
    const BYTE* d = bits.data();
    std::size_t size = bits.size();
    // 40 bytes is a BITMAPINFOHEADER; the fields read below all lie within it.
    if (size < 40)
        return {};
    std::uint32_t header = read32(d);
    // A header no larger than the data keeps the later size - at from wrapping.
    if (header < 40 || header > size)
        return {};
    auto width = std::int32_t(read32(d + 4));
    auto doubled = std::int32_t(read32(d + 8));
    int bitCount = read16(d + 14);
    std::uint32_t compression = read32(d + 16);
    std::uint32_t used = read32(d + 32);
    // Only uncompressed, bottom-up images pass. The limits also keep the stride and size products
    // below small.
    if (width <= 0 || width > 1024 || doubled <= 0 || doubled > 2048 || compression != 0)
        return {};
    // A stored height of 64 means 32 rows of colour and 32 of mask; a stored height of 1 gives 0
    // and is refused.
    int height = doubled / 2;
    if (height <= 0)
        return {};
    std::size_t colors = 0;
    // A count of 0, or one too large for the depth, means a full palette: at 4 bits, 10 stays 10,
    // while 0 or 20 becomes 16.
    if (bitCount == 1 || bitCount == 4 || bitCount == 8)
        colors = used && used <= (1u << bitCount) ? used : (std::size_t(1) << bitCount);
    else if (bitCount != 24 && bitCount != 32)
        return {};
    std::size_t at = header;
    if (colors * 4 > size - at)
        return {};
    const BYTE* palette = d + at;
    at += colors * 4;
    // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, which take 12 bytes, and their
    // mask row takes 4.
    std::size_t stride = (std::size_t(width) * std::size_t(bitCount) + 31) / 32 * 4;
    std::size_t maskStride = (std::size_t(width) + 31) / 32 * 4;
    if (stride * std::size_t(height) > size - at)
        return {};
    const BYTE* image = d + at;
    at += stride * std::size_t(height);
    // An image without its mask is drawn opaque.
    const BYTE* mask = maskStride * std::size_t(height) <= size - at ? d + at : nullptr;

    Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!out)
        return {};
    // Cairo needs a flush before its pixels are written directly, and the matching mark_dirty
    // afterwards.
    cairo_surface_flush(out.s);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(out.s));
    // Cairo gives the stride in bytes; px is indexed in 32-bit pixels.
    int outStride = cairo_image_surface_get_stride(out.s) / 4;
    // One non-zero alpha byte settles it. If all are zero the channel is taken as unused and the
    // mask decides, otherwise the whole icon would vanish.
    bool ownAlpha = false;
    if (bitCount == 32)
        for (int y = 0; y < height && !ownAlpha; ++y)
            for (int x = 0; x < width && !ownAlpha; ++x)
                ownAlpha = image[std::size_t(y) * stride + std::size_t(x) * 4 + 3] != 0;
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one, so output row 0 of a 32-row image reads stored row
        // 31.
        const BYTE* row = image + std::size_t(height - 1 - y) * stride;
        const BYTE* maskRow = mask ? mask + std::size_t(height - 1 - y) * maskStride : nullptr;
        for (int x = 0; x < width; ++x) {
            auto ux = std::size_t(x);
            std::uint32_t b = 0, g = 0, r = 0, a = 255;
            auto indexed = [&](std::size_t i) {
                // An index past a shortened palette leaves the pixel black instead of reading into
                // the image data.
                if (i < colors) {
                    b = palette[4 * i];
                    g = palette[4 * i + 1];
                    r = palette[4 * i + 2];
                }
            };
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                indexed((row[ux / 8] >> (7 - ux % 8)) & 1);
                break;
            case 4:
                // Even pixels sit in the high half of the byte, odd ones in the low half.
                indexed((row[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                indexed(row[ux]);
                break;
            case 24:
                b = row[3 * ux], g = row[3 * ux + 1], r = row[3 * ux + 2];
                break;
            default:
                b = row[4 * ux], g = row[4 * ux + 1], r = row[4 * ux + 2];
                if (ownAlpha)
                    a = row[4 * ux + 3];
                break;
            }
            if (!ownAlpha && maskRow && ((maskRow[ux / 8] >> (7 - ux % 8)) & 1))
                a = 0;
            // ARGB32 wants colours already multiplied by alpha: red 200 at alpha 128 is stored as
            // 100. A masked-out pixel becomes 0 throughout.
            px[std::ptrdiff_t(y) * outStride + x] =
                a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
        }
    }
    cairo_surface_mark_dirty(out.s);
    return out;
}

// Picks the decoder by the data's first bytes, not by anything recorded in the IconImage. A
// failure in either decoder comes back as an empty Surface, which the caller tests.
Surface decode(const IconImage& image) {
    static const BYTE png[] = {0x89, 'P', 'N', 'G'};
    if (image.bits.size() >= 8 && std::memcmp(image.bits.data(), png, sizeof png) == 0) {
        PngReader reader{&image.bits};
        // The stream is read in full before this call returns, so a reader on the stack is enough.
        Surface s(cairo_image_surface_create_from_png_stream(&readPng, &reader));
        return s ? std::move(s) : Surface{};
    }
    return decodeDib(image.bits);
}

// The image nearest a size: the smallest one at least as large, else the largest.
const IconImage* nearest(const std::vector<IconImage>& images, int cx, int cy) {
    // Stays null only when the list is empty; callers rely on that.
    const IconImage* best = nullptr;
    for (const auto& i : images) {
        if (!best) {
            best = &i;
            continue;
        }
        bool fits = i.width >= cx && i.height >= cy;
        bool bestFits = best->width >= cx && best->height >= cy;
        // An image that fits beats one that does not. For 32 x 32 out of 16, 48 and 64 square, 48
        // wins; for 96 x 96 none fits, so 64 does. Among fitting images of the same width, more
        // bits per pixel win.
        if (fits != bestFits ? fits
                             : (fits ? i.width * i.height < best->width * best->height ||
                                           (i.width == best->width && i.bitCount > best->bitCount)
                                     : i.width * i.height > best->width * best->height))
            best = &i;
    }
    return best;
}

enum class SystemIcon { None, Application, Error, Question, Warning, Information };

// Recognises a system icon by comparing handles, which relies on LoadIconA giving the same handle
// for the same name each time. A null icon is None.
SystemIcon systemIcon(HICON icon) {
    const struct {
        LPCSTR name;
        SystemIcon kind;
    } known[] = {{IDI_APPLICATION, SystemIcon::Application},
                 {IDI_ERROR, SystemIcon::Error},
                 {IDI_QUESTION, SystemIcon::Question},
                 {IDI_WARNING, SystemIcon::Warning},
                 {IDI_INFORMATION, SystemIcon::Information}};
    for (const auto& k : known)
        if (icon && LoadIconA(nullptr, k.name) == icon)
            return k.kind;
    return SystemIcon::None;
}

void rgb(cairo_t* cr, double r, double g, double b) {
    cairo_set_source_rgb(cr, r / 255, g / 255, b / 255);
}

// The system's icons in a 32 x 32 square: a window, a red disc with a cross, a yellow triangle
// with "!", blue discs with "?" and "i".
void drawSystemIcon(cairo_t* cr, SystemIcon kind) {
    // Without smoothing, the shapes keep hard pixel edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    switch (kind) {
    case SystemIcon::Application:
        rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 2, 4, 28, 24);
        cairo_fill(cr);
        // Inset by one pixel on the sides and bottom, as the blue bar is at the top, so the black
        // beneath remains as a frame.
        rgb(cr, 255, 255, 255);
        cairo_rectangle(cr, 3, 10, 26, 17);
        cairo_fill(cr);
        rgb(cr, 0, 0, 128);
        cairo_rectangle(cr, 3, 5, 26, 5);
        cairo_fill(cr);
        return;
    case SystemIcon::Warning:
        rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 16, 1);
        cairo_line_to(cr, 31, 30);
        cairo_line_to(cr, 1, 30);
        cairo_close_path(cr);
        cairo_fill(cr);
        rgb(cr, 255, 221, 0);
        // A smaller triangle over the black one leaves its outline showing.
        cairo_move_to(cr, 16, 4);
        cairo_line_to(cr, 28.5, 28.5);
        cairo_line_to(cr, 3.5, 28.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 14, 11, 4, 10);
        cairo_rectangle(cr, 14, 23, 4, 3);
        cairo_fill(cr);
        return;
    default:
        break;
    }
    // The three disc icons share this path. None would be drawn as the question mark, so the
    // caller comes here only with a recognised kind.
    bool error = kind == SystemIcon::Error;
    if (error)
        rgb(cr, 204, 0, 0);
    else
        rgb(cr, 0, 80, 200);
    cairo_arc(cr, 16, 16, 15, 0, 6.283185307179586);
    cairo_fill(cr);
    rgb(cr, 255, 255, 255);
    if (error) {
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, 9, 9);
        cairo_line_to(cr, 23, 23);
        cairo_move_to(cr, 23, 9);
        cairo_line_to(cr, 9, 23);
        cairo_stroke(cr);
    } else if (kind == SystemIcon::Information) {
        cairo_rectangle(cr, 14, 7, 4, 4);
        cairo_rectangle(cr, 14, 13, 4, 12);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 4);
        // With y pointing down, angles grow clockwise: the hook starts at the left, passes over
        // the top and ends at the lower right, from where the line runs to the stem.
        cairo_arc(cr, 16, 12, 5, 3.4, 6.283185307179586 + 1.2);
        cairo_line_to(cr, 16, 20);
        cairo_stroke(cr);
        cairo_rectangle(cr, 14, 23, 4, 3);
        cairo_fill(cr);
    }
}

} // namespace

bool iconSize(HICON icon, SIZE& out) {
    // System icons are drawn from shapes at a fixed size, so they are settled before any image is
    // looked up.
    if (systemIcon(icon) != SystemIcon::None) {
        out = SIZE{kIconSize, kIconSize};
        return true;
    }
    std::vector<IconImage> images = iconImages(icon);
    const IconImage* image = nearest(images, kIconSize, kIconSize);
    if (!image)
        return false;
    out = SIZE{image->width, image->height};
    return true;
}

} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    // Zero sizes together with DI_DEFAULTSIZE give kIconSize both ways, whatever the icon's own
    // images measure.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// Works in two stages: first it identifies the icon, settles the size and decodes the image, so a
// bad icon fails before anything is drawn; then it locks the DC and paints through a cairo canvas.
// The unnamed UINT, the animation step, is ignored.
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    auto dc = gdi::findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SystemIcon kind = systemIcon(hIcon);
    std::vector<IconImage> images =
        kind == SystemIcon::None ? iconImages(hIcon) : std::vector<IconImage>{};
    SIZE natural{kIconSize, kIconSize};
    if (kind == SystemIcon::None) {
        if (images.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Cannot be null, since the list was just found not to be empty.
        const IconImage* n = nearest(images, kIconSize, kIconSize);
        natural = SIZE{n->width, n->height};
    }
    // A zero size is the default size with DI_DEFAULTSIZE, else the image's own.
    int cx = cxWidth > 0 ? cxWidth : (diFlags & DI_DEFAULTSIZE) ? kIconSize : int(natural.cx);
    // Negative sizes are treated like zero. Width and height are settled separately, so one may be
    // given and the other defaulted.
    int cy = cyWidth > 0 ? cyWidth : (diFlags & DI_DEFAULTSIZE) ? kIconSize : int(natural.cy);
    Surface picture;
    int w = kIconSize, h = kIconSize;
    if (kind == SystemIcon::None) {
        // Chosen again for the final size: drawing at 16 x 16 takes a 16-pixel image even when the
        // natural size came from a 32-pixel one.
        picture = decode(*nearest(images, cx, cy));
        if (!picture) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        // The decoded picture's real dimensions, which the scaling below must use, rather than
        // those listed for the image.
        w = cairo_image_surface_get_width(picture.s);
        h = cairo_image_surface_get_height(picture.s);
    }
    if (hbrFlickerFreeDraw) {
        // Drawn over the brush first, as if into a memory DC the size of the icon.
        RECT r{xLeft, yTop, xLeft + cx, yTop + cy};
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    // DI_NORMAL is both DI_MASK and DI_IMAGE, so this refuses only flags that have neither.
    if (!(diFlags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Declared before the canvas, so the canvas is destroyed while the lock is still held.
    std::lock_guard lock(dc->mutex);
    gdi::DeviceContext::Canvas c(*dc);
    // Having no surface to draw on counts as success.
    if (!c.drawable())
        return TRUE;
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, xLeft, yTop);
    // Clipped before scaling, so the rectangle is in the DC's units; the scale then stretches the
    // picture to fill it, by 2 for a 32-pixel picture drawn at 64.
    cairo_rectangle(cr, 0, 0, cx, cy);
    cairo_clip(cr);
    cairo_scale(cr, double(cx) / w, double(cy) / h);
    if (picture) {
        // At its own size the picture is copied pixel for pixel; smoothing is used only when it is
        // stretched or shrunk.
        cairo_filter_t filter = cx == w && cy == h ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
        if ((diFlags & DI_NORMAL) == DI_MASK) {
            // The mask alone: black where the icon covers, the background elsewhere.
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_pattern_t* mask = cairo_pattern_create_for_surface(picture.s);
            cairo_pattern_set_filter(mask, filter);
            // Paints the black source through the picture's alpha, so partly transparent pixels
            // darken the background only in part.
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
        } else {
            // The image alone covers the whole square, black where the mask would let through.
            if ((diFlags & DI_NORMAL) == DI_IMAGE) {
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_paint(cr);
            }
            cairo_set_source_surface(cr, picture.s, 0, 0);
            // The filter belongs to the source pattern, which the line above has just replaced, so
            // it has to be set afterwards.
            cairo_pattern_set_filter(cairo_get_source(cr), filter);
            cairo_paint(cr);
        }
    } else {
        // w and h are still kIconSize here, so the 32 x 32 shapes scale to the size asked for.
        // DI_MASK and DI_IMAGE make no difference to them.
        drawSystemIcon(cr, kind);
    }
    cairo_restore(cr);
    // The same rectangle as the clip, so it covers every pixel the drawing could have changed.
    c.touch(RECT{xLeft, yTop, xLeft + cx, yTop + cy});
    return TRUE;
}
