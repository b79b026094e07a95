// The drawing objects behind HPEN, HBRUSH, HFONT, HBITMAP and HRGN, and the tables that issue
// their handles. Pens, brushes and fonts never change once made; a bitmap's pixels change through
// the one DC it is selected into; a region changes through the region calls.
#pragma once

#include "platform/base/HandleTable.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RectList.h"

#include <atomic>
#include <memory>
#include <mutex>

typedef struct _cairo_surface cairo_surface_t;

namespace afx::platform::gdi {

struct RealFont;

struct GdiObject {
    GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject() = default;

    bool stock = false;
    // How many DC states (current or saved) hold the object; DeleteObject refuses while any do.
    std::atomic<int> selections{0};
};

struct PenObject : GdiObject {
    LOGPEN log{};
    bool dcPen = false; // DC_PEN: draws with the DC's pen colour
};

struct BrushObject : GdiObject {
    LOGBRUSH log{};
    bool dcBrush = false; // DC_BRUSH: paints with the DC's brush colour
    int sysColor = -1;    // a system colour brush follows its colour
};

struct FontObject : GdiObject {
    LOGFONTA log{};
    std::shared_ptr<const RealFont> real; // made on first use, under the text lock
};

struct BitmapObject : GdiObject {
    ~BitmapObject() override;
    cairo_surface_t* surface = nullptr; // RGB24, 0x00RRGGBB per pixel
    int width = 0;
    int height = 0;
    WORD bitsPixel = 32;
    // The memory DC the bitmap is selected into; a bitmap is in at most one DC at a time.
    std::atomic<const void*> owner{nullptr};
};

struct RegionObject : GdiObject {
    std::mutex mutex;
    RectList rects;
};

HandleTable<PenObject>& pens();
HandleTable<BrushObject>& brushes();
HandleTable<FontObject>& fonts();
HandleTable<BitmapObject>& bitmaps();
HandleTable<RegionObject>& regions();

// The 1x1 bitmap a new memory DC starts with.
HBITMAP defaultBitmap();
HFONT systemFont();

// A brush as FillRect takes it: a handle, or a system colour index + 1. Null for neither.
std::shared_ptr<BrushObject> findBrush(HBRUSH brush);

// A new bitmap of the given size, cleared to black; null when cairo cannot make it.
std::shared_ptr<BitmapObject> makeBitmap(int width, int height);

} // namespace afx::platform::gdi
