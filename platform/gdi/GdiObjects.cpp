/*
 * Creates, describes and deletes the pens, brushes, fonts and bitmaps behind GDI handles. A create
 * call checks its arguments, fills a shared object and inserts it into the table for its kind,
 * which yields the handle; later calls go from handle back to object through the same table. A
 * stock set, built once, holds objects flagged so that DeleteObject reports success but leaves
 * them in place. Bitmap pixels sit in a 32-bit cairo surface whatever depth was asked for, so
 * CreateBitmap and GetBitmapBits convert between that surface and packed rows.
 */
#include "platform/gdi/GdiObjects.h"

#include "platform/base/Errors.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/TextEngine.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace afx::platform::gdi {

// Runs when the last shared_ptr goes, which can be after the handle was removed: a caller that has
// looked the bitmap up keeps its surface alive until it is done.
BitmapObject::~BitmapObject() {
    if (surface)
        cairo_surface_destroy(surface);
}

// Built on first use, so the stock set can insert into it during static initialisation, and never
// freed, so it outlasts static destructors. The four tables below follow the same pattern.
HandleTable<PenObject>& pens() {
    static auto* t = new HandleTable<PenObject>(HandleKind::Pen);
    return *t;
}
HandleTable<BrushObject>& brushes() {
    static auto* t = new HandleTable<BrushObject>(HandleKind::Brush);
    return *t;
}
HandleTable<FontObject>& fonts() {
    static auto* t = new HandleTable<FontObject>(HandleKind::Font);
    return *t;
}
HandleTable<BitmapObject>& bitmaps() {
    static auto* t = new HandleTable<BitmapObject>(HandleKind::Bitmap);
    return *t;
}
HandleTable<RegionObject>& regions() {
    static auto* t = new HandleTable<RegionObject>(HandleKind::Region);
    return *t;
}

std::shared_ptr<BitmapObject> makeBitmap(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // On failure cairo returns a surface in an error state, not null, so the status must be
    // tested.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto b = std::make_shared<BitmapObject>();
    // The object now owns the surface. The depth keeps its default of 32 until the caller sets
    // another, and there is no handle until the caller inserts the object.
    b->surface = s;
    b->width = width;
    b->height = height;
    return b;
}

namespace {

// The classic default scheme.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};

template <class T, class Table> HGDIOBJ insertStock(Table& table, std::shared_ptr<T> object) {
    // Set before the insert, so that no lookup can find the object without the flag and delete it.
    object->stock = true;
    return table.template insert<HGDIOBJ>(std::move(object));
}

HGDIOBJ stockBrush(UINT style, COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->log = {style, color, 0};
    return insertStock(brushes(), std::move(b));
}

HGDIOBJ stockPen(UINT style, COLORREF color) {
    auto p = std::make_shared<PenObject>();
    p->log = {style, {1, 0}, color};
    return insertStock(pens(), std::move(p));
}

HGDIOBJ stockFont(LONG height, LONG weight, BYTE pitchAndFamily, const char* face) {
    auto f = std::make_shared<FontObject>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = ANSI_CHARSET;
    f->log.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters into a zeroed array, so the last byte stays zero
    // and ends the name.
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    return insertStock(fonts(), std::move(f));
}

// The objects array is indexed directly by the stock constants, with DC_PEN as the highest. An
// index the constructor does not fill, such as DEFAULT_PALETTE, stays null, and GetStockObject
// returns that null.
struct StockSet {
    std::array<HGDIOBJ, DC_PEN + 1> objects{};
    std::array<HBRUSH, kSysColors.size()> sysBrushes{};
    HGDIOBJ bitmap = nullptr;

    StockSet() {
        objects[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
        objects[NULL_BRUSH] = stockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = stockPen(PS_NULL, 0);
        objects[OEM_FIXED_FONT] = stockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        objects[ANSI_FIXED_FONT] = stockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        objects[ANSI_VAR_FONT] =
            stockFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        objects[SYSTEM_FONT] = stockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        objects[DEVICE_DEFAULT_FONT] = stockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        objects[SYSTEM_FIXED_FONT] = stockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        objects[DEFAULT_GUI_FONT] =
            stockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
        auto dcBrush = std::make_shared<BrushObject>();
        dcBrush->log = {BS_SOLID, RGB(255, 255, 255), 0};
        // The flag makes the drawing code take the colour from the DC's state, so one shared brush
        // serves DCs with different colours. The white in the log is what GetObjectA reports.
        dcBrush->dcBrush = true;
        objects[DC_BRUSH] = insertStock(brushes(), std::move(dcBrush));
        auto dcPen = std::make_shared<PenObject>();
        dcPen->log = {PS_SOLID, {1, 0}, RGB(0, 0, 0)};
        dcPen->dcPen = true;
        objects[DC_PEN] = insertStock(pens(), std::move(dcPen));
        // Slot i holds the brush for colour index i; findBrush and GetSysColorBrush depend on this
        // order.
        for (std::size_t i = 0; i < kSysColors.size(); ++i) {
            auto b = std::make_shared<BrushObject>();
            b->log = {BS_SOLID, kSysColors[i], 0};
            b->sysColor = int(i);
            sysBrushes[i] = static_cast<HBRUSH>(insertStock(brushes(), std::move(b)));
        }
        auto one = makeBitmap(1, 1);
        // Marks the bitmap as monochrome although its surface is 32-bit, so GetObjectA reports one
        // bit per pixel and BitBlt treats it as a monochrome source.
        one->bitsPixel = 1;
        bitmap = insertStock(bitmaps(), std::move(one));
    }
};

const StockSet& stock() {
    // A function-local static is initialised once even when threads race here, so the stock
    // objects are inserted a single time.
    static const auto* set = new StockSet();
    return *set;
}
// Made at load, so they never show as new objects.
[[maybe_unused]] const StockSet& stockMade = stock();

// Shared by the GetObjectA cases. A null buffer asks for the full size; otherwise the copy is cut
// to the smaller of the two sizes, so a size of 4 copies the first 4 bytes and returns 4. A size
// of zero or less copies nothing and returns 0.
template <class T> int copyOut(const T& value, int size, LPVOID out) {
    if (!out)
        return int(sizeof(T));
    int n = std::min<int>(size, int(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(out, &value, std::size_t(n));
    return n;
}

} // namespace

HBITMAP defaultBitmap() {
    return static_cast<HBITMAP>(stock().bitmap);
}

HFONT systemFont() {
    return static_cast<HFONT>(stock().objects[SYSTEM_FONT]);
}

std::shared_ptr<BrushObject> findBrush(HBRUSH brush) {
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    // There are 31 system colours, so the values 1 to 31 are read as colour index + 1: 6 gives
    // sysBrushes[5], which is white. This works only while the table issues no handle in that
    // range. Other values, null included, go to the table.
    if (value >= 1 && value <= kSysColors.size())
        return brushes().find(stock().sysBrushes[value - 1]);
    return brushes().find(brush);
}

} // namespace afx::platform::gdi

using namespace afx::platform;
using namespace afx::platform::gdi;

DWORD WINAPI GetSysColor(int nIndex) {
    // An index out of range gives 0, which is also the value of black, and sets no error, so a
    // caller cannot tell the two apart.
    if (nIndex < 0 || std::size_t(nIndex) >= kSysColors.size())
        return 0;
    return kSysColors[std::size_t(nIndex)];
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || std::size_t(nIndex) >= kSysColors.size())
        return nullptr;
    // The same shared brush comes back on each call. It is a stock object, so a DeleteObject by
    // one caller does not take it from the others.
    return stock().sysBrushes[std::size_t(nIndex)];
}

HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || std::size_t(i) >= stock().objects.size())
        return nullptr;
    return stock().objects[std::size_t(i)];
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    LOGPEN log{UINT(iStyle), {cWidth, 0}, color};
    return CreatePenIndirect(&log);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    // Only the style bits are compared, and other bits are dropped when the style is stored.
    // PS_NULL lies below PS_INSIDEFRAME and so passes.
    if (!plpen || (plpen->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->log = *plpen;
    p->log.lopnStyle &= PS_STYLE_MASK;
    // Clears the top byte, leaving plain red, green and blue.
    p->log.lopnColor &= 0x00FFFFFF;
    // A width of 0 or less becomes 1. Together with the next step this means a dashed pen asked
    // for at width 5 is stored at width 1, and strokePolyline relies on that: it applies dashes
    // only on its one-pixel path.
    if (p->log.lopnWidth.x < 1)
        p->log.lopnWidth.x = 1;
    // Styled lines exist only one pixel wide.
    if (p->log.lopnStyle >= PS_DASH && p->log.lopnStyle <= PS_DASHDOTDOT)
        p->log.lopnWidth.x = 1;
    p->log.lopnWidth.y = 0;
    return pens().insert<HPEN>(std::move(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    LOGBRUSH log{BS_SOLID, color, 0};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    LOGBRUSH log{BS_HATCHED, color, ULONG_PTR(iHatch)};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    // The hatch index is checked only for hatched brushes; for the others it is stored as given.
    // It is unsigned, so a negative index passed to CreateHatchBrush arrives as a huge value and
    // is refused here.
    if (!plbrush ||
        (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL &&
         plbrush->lbStyle != BS_HATCHED) ||
        (plbrush->lbStyle == BS_HATCHED && plbrush->lbHatch > HS_DIAGCROSS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->log = *plbrush;
    b->log.lbColor &= 0x00FFFFFF;
    return brushes().insert<HBRUSH>(std::move(b));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Tested before narrowing: a plain cast to BYTE would turn a flag value such as 0x100 into 0.
    lf.lfItalic = BYTE(bItalic ? 1 : 0);
    lf.lfUnderline = BYTE(bUnderline ? 1 : 0);
    lf.lfStrikeOut = BYTE(bStrikeOut ? 1 : 0);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    if (pszFaceName)
        std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<FontObject>();
    f->log = *lplf;
    // The caller's structure may fill the whole array with no terminator, so one is forced into
    // the copy.
    f->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    return fonts().insert<HFONT>(std::move(f));
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits) {
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1 ||
        (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty size yields the shared 1x1 stock bitmap, not a new one. Callers may still pass it
    // to DeleteObject, which leaves it in place.
    if (nWidth == 0 || nHeight == 0)
        return defaultBitmap();
    auto b = makeBitmap(nWidth, nHeight);
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Records the depth asked for, which decides how GetObjectA and GetBitmapBits describe the
    // rows.
    b->bitsPixel = WORD(nBitCount);
    if (lpBits) {
        // Rows of the source are padded to a multiple of 16 bits.
        const auto* src = static_cast<const BYTE*>(lpBits);
        // Rounds the bits up to whole 16-bit words, then converts to bytes: 17 pixels at 1 bit
        // give (17 + 15) / 16 = 2 words, so 4 bytes; 3 pixels at 24 bits give 87 / 16 = 5 words,
        // so 10 bytes.
        std::size_t rowBytes = ((std::size_t(nWidth) * nBitCount + 15) / 16) * 2;
        auto* data = cairo_image_surface_get_data(b->surface);
        int stride = cairo_image_surface_get_stride(b->surface);
        for (int y = 0; y < nHeight; ++y) {
            const BYTE* row = src + std::size_t(y) * rowBytes;
            // The stride is in bytes, so it is applied before the cast to 32-bit pixels.
            auto* out = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < nWidth; ++x) {
                if (nBitCount == 1) {
                    // The highest bit of a byte is its leftmost pixel: x = 10 reads byte 1 shifted
                    // right by 5.
                    bool set = (row[x / 8] >> (7 - x % 8)) & 1;
                    out[x] = set ? 0x00FFFFFFu : 0;
                } else {
                    const BYTE* p = row + std::size_t(x) * (nBitCount / 8);
                    // Source bytes come as blue, green, red, which gives 0x00RRGGBB. The fourth
                    // byte of a 32-bit pixel is ignored.
                    out[x] =
                        std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                }
            }
        }
        // Tells cairo that the pixels were changed without its drawing calls, so that it drops
        // anything it has cached.
        cairo_surface_mark_dirty(b->surface);
    }
    return bitmaps().insert<HBITMAP>(std::move(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    // The DC is only checked for existence; nothing is read from it.
    if (!findDc(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Every DC draws in colour, so the bitmap is always a colour one.
    return CreateBitmap(cx, cy, 1, 32, nullptr);
}

namespace {
template <class T> BOOL deleteFrom(HandleTable<T>& table, HGDIOBJ ho) {
    auto object = table.find(ho);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Tested before the selection count, so deleting a stock object succeeds without effect even
    // while a DC holds it.
    if (object->stock)
        return TRUE;
    if (object->selections.load() > 0) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    // Drops the table's reference only. Code that has already found the object can finish with it.
    table.remove(ho);
    return TRUE;
}
} // namespace

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    // The kind only picks the table; deleteFrom still looks the handle up, so a stale handle of
    // the right kind fails there.
    if (handleHasKind(ho, HandleKind::Pen))
        return deleteFrom(pens(), ho);
    if (handleHasKind(ho, HandleKind::Brush))
        return deleteFrom(brushes(), ho);
    if (handleHasKind(ho, HandleKind::Font))
        return deleteFrom(fonts(), ho);
    if (handleHasKind(ho, HandleKind::Bitmap))
        return deleteFrom(bitmaps(), ho);
    if (handleHasKind(ho, HandleKind::Region))
        return deleteFrom(regions(), ho);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Tries the tables in turn. Regions are not among them, so a region handle ends in
// ERROR_INVALID_HANDLE.
int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
    if (auto p = pens().find(h))
        return copyOut(p->log, c, pv);
    if (auto b = brushes().find(h))
        return copyOut(b->log, c, pv);
    if (auto f = fonts().find(h))
        return copyOut(f->log, c, pv);
    if (auto b = bitmaps().find(h)) {
        // Built on the spot from the recorded depth, not the surface's: 10 pixels at 24 bits
        // report (240 + 15) / 16 * 2 = 30 bytes a row. The bits pointer is null, so pixels must be
        // fetched with GetBitmapBits.
        BITMAP bm{0,       b->width,     b->height, LONG(((b->width * b->bitsPixel + 15) / 16) * 2),
                  WORD(1), b->bitsPixel, nullptr};
        return copyOut(bm, c, pv);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
    if (pens().contains(h))
        return OBJ_PEN;
    if (brushes().contains(h))
        return OBJ_BRUSH;
    if (fonts().contains(h))
        return OBJ_FONT;
    if (bitmaps().contains(h))
        return OBJ_BITMAP;
    if (regions().contains(h))
        return OBJ_REGION;
    // The handle is tried as a DC only after the five object tables have refused it.
    if (auto dc = findDc(static_cast<HDC>(h)))
        return dc->isMemory() ? OBJ_MEMDC : OBJ_DC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    auto b = bitmaps().find(hbit);
    if (!b || cb < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::size_t rowBytes = ((std::size_t(b->width) * b->bitsPixel + 15) / 16) * 2;
    std::size_t total = rowBytes * std::size_t(b->height);
    // A null buffer asks for the size needed, whatever cb says.
    if (!lpvBits)
        return LONG(total);
    std::size_t n = std::min(total, std::size_t(cb));
    auto* out = static_cast<BYTE*>(lpvBits);
    // The monochrome branch only sets bits, so the buffer must start at zero.
    std::memset(out, 0, n);
    // Finishes cairo's pending drawing before the pixels are read directly.
    cairo_surface_flush(b->surface);
    const auto* data = cairo_image_surface_get_data(b->surface);
    int stride = cairo_image_surface_get_stride(b->surface);
    for (int y = 0; y < b->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < b->width; ++x) {
            std::uint32_t px = row[x] & 0x00FFFFFFu;
            std::size_t at = std::size_t(y) * rowBytes;
            if (b->bitsPixel == 1) {
                at += std::size_t(x / 8);
                // Only pure white sets a bit; other colours come out as 0. For x = 10 the bit is
                // 0x80 >> 2 = 0x20 in byte 1 of the row.
                if (at < n && px == 0x00FFFFFFu)
                    out[at] = BYTE(out[at] | (0x80 >> (x % 8)));
                continue;
            }
            std::size_t bytes = b->bitsPixel / 8;
            at += std::size_t(x) * bytes;
            // Each byte is checked against n, since a short buffer can end in the middle of a
            // pixel. The fourth byte of a 32-bit pixel is written as 0.
            for (std::size_t k = 0; k < bytes; ++k)
                if (at + k < n)
                    out[at + k] = BYTE(k < 3 ? px >> (8 * k) : 0);
        }
    }
    return LONG(n);
}
