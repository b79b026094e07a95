// The object behind an HDC: where it draws (a window's image or a memory DC's bitmap), what is
// selected into it, its attributes, its clip and its stack of saved states.
//
// Coordinates: logical = device - viewport origin (MM_TEXT); device = surface - origin, where
// the origin is the window's client origin in its top-level image (0 for memory DCs).
#pragma once

#include "platform/gdi/GdiObjects.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace afx::platform::gdi {

// The pixels of a top-level window's client area; the lock guards the surface, which a resize
// replaces. An image nobody has drawn into or asked a surface of has none: it is all white, and
// its pixels cost nothing until surface() makes them.
struct WindowImage {
    WindowImage() = default;
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;
    ~WindowImage();

    // The surface, made white at width x height on first call (with the lock held); null for an
    // empty image or when its memory cannot be had.
    cairo_surface_t* surface();
    // The surface if it has been made, for a reader content with white in its place.
    cairo_surface_t* madeSurface() const { return surface_; }
    // Takes a new size: what is drawn stays where the sizes overlap, the rest is white.
    // False, the image unchanged, when the memory for a new surface cannot be had.
    bool resize(int width, int height);

    std::mutex mutex;
    int width = 0;
    int height = 0;

private:
    cairo_surface_t* surface_ = nullptr;
};

// A reference to a selected object that counts itself in the object's selections.
template <class T> class Selected {
public:
    Selected() = default;
    Selected(HGDIOBJ handle, std::shared_ptr<T> object)
        : handle_(handle), object_(std::move(object)) {
        if (object_)
            ++object_->selections;
    }
    Selected(const Selected& other) : Selected(other.handle_, other.object_) {}
    Selected& operator=(const Selected& other) {
        if (this != &other) {
            Selected copy(other);
            swap(copy);
        }
        return *this;
    }
    ~Selected() {
        if (object_)
            --object_->selections;
    }
    void swap(Selected& other) noexcept {
        std::swap(handle_, other.handle_);
        object_.swap(other.object_);
    }

    HGDIOBJ handle() const { return handle_; }
    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    const std::shared_ptr<T>& shared() const { return object_; }

private:
    HGDIOBJ handle_ = nullptr;
    std::shared_ptr<T> object_;
};

struct DcState {
    Selected<PenObject> pen;
    Selected<BrushObject> brush;
    Selected<FontObject> font;
    Selected<BitmapObject> bitmap; // memory DCs only
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int polyFillMode = ALTERNATE;
    POINT viewportOrg{0, 0};
    POINT position{0, 0};
    std::optional<RectList> clip; // the program's clip in device coordinates; none = all
};

class DeviceContext {
public:
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    static std::shared_ptr<DeviceContext> memory();
    static std::shared_ptr<DeviceContext> window(HWND hwnd, std::shared_ptr<WindowImage> image,
                                                 POINT origin, const RectList& clip);

    bool isMemory() const { return !image_; }
    WindowImage* image() const { return image_.get(); }
    HWND hwnd() const { return hwnd_; }

    std::mutex mutex; // one call at a time on the DC
    DcState state;
    std::vector<DcState> saved;

    // The drawable rectangles in surface coordinates (the window's clip or the bitmap's bounds,
    // cut by the program's clip). Recomputed after a change of the clip, the bitmap or the
    // image's size; call it with a Canvas alive, which holds the image still.
    const RectList& clip();
    void clipChanged() { clipValid_ = false; }
    POINT deviceOrigin() const { return origin_; }
    // Surface coordinates of a logical point.
    POINT toSurface(LONG x, LONG y) const {
        return {x + origin_.x + state.viewportOrg.x, y + origin_.y + state.viewportOrg.y};
    }

    // Everything drawn through the DC since it was made, in surface coordinates.
    RECT damage() const { return damage_; }

    class Canvas;

private:
    DeviceContext() = default;

    HWND hwnd_ = nullptr;
    std::shared_ptr<WindowImage> image_;
    POINT origin_{0, 0};
    RectList windowClip_;
    RectList clip_;
    bool clipValid_ = false;
    int clipWidth_ = 0;
    int clipHeight_ = 0;
    RECT damage_{0, 0, 0, 0};

    cairo_t* cr_ = nullptr;
    cairo_surface_t* crSurface_ = nullptr;
    bool crClipValid_ = false;
};

// Drawing access to a DC's surface for the length of one call: holds the image's lock, brings the
// cairo context up to date (surface, clip, translation to logical coordinates) and collects the
// damage. drawable() is false when nothing can be drawn (empty clip, no surface).
class DeviceContext::Canvas {
public:
    // lockImage false: the caller holds the image's lock already.
    explicit Canvas(DeviceContext& dc, bool lockImage = true);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    bool drawable() const { return cr_ != nullptr; }
    cairo_t* cr() const { return cr_; } // translated: draws in logical coordinates
    cairo_surface_t* surface() const { return surface_; }
    // Raw pixels (flushed on first use, marked dirty at the end).
    std::uint32_t* pixels();
    int stride() const; // in pixels
    int width() const { return width_; }
    int height() const { return height_; }
    const RectList& clip() const { return dc_.clip_; }

    // The part of a rectangle in logical coordinates that lies within the clip's bounds.
    RECT visible(const RECT& logical) const;
    // Records that a rectangle in logical coordinates was drawn.
    void touch(const RECT& logical);

private:
    DeviceContext& dc_;
    std::unique_lock<std::mutex> imageLock_;
    cairo_t* cr_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool raw_ = false;
};

std::shared_ptr<DeviceContext> findDc(HDC hdc);
HDC insertDc(std::shared_ptr<DeviceContext> dc);
std::shared_ptr<DeviceContext> removeDc(HDC hdc);

COLORREF penColor(const DcState& state, const PenObject& pen);

} // namespace afx::platform::gdi
