/*
 * Keeps a table from top-level windows to their images and serves resizing, copying, PNG output
 * and window DCs from it. The table's mutex covers looking up and changing entries; each image's
 * own mutex covers its size and pixels. Functions here take a shared reference under the table
 * lock, release it, and only then lock the image, so slow pixel work does not hold up other
 * windows and the two locks are never nested. Pixels come into being through surface(), at first
 * use.
 */
#include "platform/gdi/WindowImage.h"

#include "platform/base/Errors.h"
#include "platform/base/HandleSlots.h"
#include "platform/gdi/DeviceContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace afx::platform {

namespace {
using gdi::WindowImage;

// A top-level window's entry: its size, and its image once something draws into it or reads it
// as a file. Until then the entry is all there is, and copies read white.
struct ImageEntry {
    // These follow resizes only while there is no image; afterwards the image's own size is the
    // current one.
    int width = 0;
    int height = 0;
    std::shared_ptr<WindowImage> image; // holds the size once made
};

struct Images {
    std::mutex mutex;
    HandleSlots<ImageEntry> byWindow{HandleKind::Window};
};

// Never deleted, so windows torn down during process exit still find the table.
Images& images() {
    static auto* i = new Images;
    return *i;
}

// The image top has, made (of the size its entry holds) when it has none yet; null when top has
// no entry.
std::shared_ptr<WindowImage> imageFor(HWND top) {
    Images& all = images();
    std::lock_guard lock(all.mutex);
    ImageEntry* entry = all.byWindow.find(top);
    if (!entry)
        return nullptr;
    if (!entry->image) {
        // Only the object is made here, with its size; the pixels wait for surface(). Filling in
        // the size under the table lock means nobody sees an image without it.
        entry->image = std::make_shared<WindowImage>();
        entry->image->width = entry->width;
        entry->image->height = entry->height;
    }
    return entry->image;
}

// What a reader needs of top's entry: its image if made, else its size; false when top has no
// entry.
bool lookUp(HWND top, std::shared_ptr<WindowImage>& image, int& width, int& height) {
    Images& all = images();
    std::lock_guard lock(all.mutex);
    const ImageEntry* entry = all.byWindow.find(top);
    if (!entry)
        return false;
    // The shared reference keeps the image alive for the reader even if the window's entry is
    // dropped meanwhile.
    image = entry->image;
    width = entry->width;
    height = entry->height;
    return true;
}

// Cairo identifies user data by the key's address, so its content is unused.
cairo_user_data_key_t pixelsKey;
void freePixels(void* data) {
    std::free(data);
}

// A surface over pixels of its own: those of `from` (when given) where the sizes overlap, white
// elsewhere. Each pixel is written once; null when the memory cannot be had.
cairo_surface_t* makeSurface(int width, int height, cairo_surface_t* from) {
    // Each RGB24 pixel takes 4 bytes. The stride is 0 for a width of 0 and negative for a width
    // cairo cannot handle, so the check below rejects both.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0 || height <= 0)
        return nullptr;
    auto rowBytes = std::size_t(stride);
    auto* data = static_cast<unsigned char*>(std::malloc(rowBytes * std::size_t(height)));
    if (!data)
        return nullptr;
    int keptRows = 0;
    std::size_t keptBytes = 0;
    if (from) {
        // Finishes pending drawing so that the bytes read below are current.
        cairo_surface_flush(from);
        const unsigned char* old = cairo_image_surface_get_data(from);
        auto oldStride = std::size_t(cairo_image_surface_get_stride(from));
        // Growing from 100x50 to 120x40 keeps 40 rows of 400 bytes; each new row of 480 bytes then
        // gets 80 white bytes at its end, and no rows remain for the fill below.
        keptRows = std::min(height, cairo_image_surface_get_height(from));
        keptBytes = 4 * std::size_t(std::min(width, cairo_image_surface_get_width(from)));
        for (int y = 0; y < keptRows; ++y) {
            unsigned char* row = data + std::size_t(y) * rowBytes;
            std::memcpy(row, old + std::size_t(y) * oldStride, keptBytes);
            std::memset(row + keptBytes, 0xFF, rowBytes - keptBytes);
        }
    }
    // Without an old surface keptRows is 0, so this whitens the whole buffer.
    std::memset(data + std::size_t(keptRows) * rowBytes, 0xFF,
                std::size_t(height - keptRows) * rowBytes);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride);
    // Once the user data is attached, the surface owns the pixels and frees them when it is
    // destroyed. On failure that link does not exist, so the buffer is freed by hand after the
    // surface.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &pixelsKey, data, &freePixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(data);
        return nullptr;
    }
    return s;
}
} // namespace

namespace gdi {
// Makes the white pixels on first call. Null means an empty size or no memory; a later call tries
// again.
cairo_surface_t* WindowImage::surface() {
    if (!surface_ && width > 0 && height > 0)
        surface_ = makeSurface(width, height, nullptr);
    return surface_;
}

bool WindowImage::resize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height)
        return true;
    if (surface_) {
        cairo_surface_t* next = makeSurface(newWidth, newHeight, surface_);
        // Null for a non-empty size means the memory was not available, and the old pixels and
        // size stay as they were. For an empty size null is expected: the old surface goes, and a
        // later growth starts white.
        if (!next && newWidth > 0 && newHeight > 0)
            return false;
        cairo_surface_destroy(surface_);
        surface_ = next;
    }
    width = newWidth;
    height = newHeight;
    return true;
}
} // namespace gdi

void resizeWindowImage(HWND top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::shared_ptr<WindowImage> image;
    {
        Images& all = images();
        std::lock_guard lock(all.mutex);
        // Without an image, only the recorded size changes and no pixels are allocated.
        ImageEntry& entry = all.byWindow.insert(top);
        if (!entry.image) {
            entry.width = width;
            entry.height = height;
            return;
        }
        image = entry.image;
    }
    std::lock_guard lock(image->mutex);
    image->resize(width, height);
}

void dropWindowImage(HWND top) {
    // Declared before the lock, so it is destroyed after the lock is released and freeing the
    // pixels does not happen under the table mutex. A DC still holding the image keeps it alive.
    std::shared_ptr<WindowImage> gone;
    Images& all = images();
    std::lock_guard lock(all.mutex);
    if (ImageEntry* entry = all.byWindow.find(top)) {
        gone = std::move(entry->image);
        all.byWindow.erase(top);
    }
}

bool windowImageSize(HWND top, int& width, int& height) {
    std::shared_ptr<WindowImage> image;
    if (!lookUp(top, image, width, height))
        return false;
    // The entry's size may be out of date once an image exists, so the image's size replaces it.
    if (image) {
        std::lock_guard lock(image->mutex);
        width = image->width;
        height = image->height;
    }
    return true;
}

bool copyWindowImage(HWND top, const RECT& area, ImageCopy& out) {
    std::shared_ptr<WindowImage> image;
    int width = 0, height = 0;
    if (!lookUp(top, image, width, height))
        return false;
    // Declared outside the branch so that it stays held through the pixel copy; it stays empty
    // when there is no image to guard.
    std::unique_lock<std::mutex> lock;
    if (image) {
        lock = std::unique_lock(image->mutex);
        width = image->width;
        height = image->height;
    }
    RECT r = gdi::intersect(area, RECT{0, 0, width, height});
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    cairo_surface_t* surface = image ? image->madeSurface() : nullptr;
    // Nothing drawn yet: white, without making the pixels.
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height),
                      surface ? 0u : 0x00FFFFFFu);
    if (out.pixels.empty() || !surface)
        return true;
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < out.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(r.top + y) * stride);
        std::uint32_t* dst = out.pixels.data() + std::size_t(y) * std::size_t(out.width);
        // Cairo leaves the top byte of an RGB24 pixel undefined, so it is cleared to give
        // 0x00RRGGBB.
        for (int x = 0; x < out.width; ++x)
            dst[x] = row[r.left + x] & 0x00FFFFFFu;
    }
    return true;
}

bool writeWindowImagePng(HWND top, const char* path) {
    // A null path and a window without an entry end in the same error. A window never drawn into
    // is written as a white picture, because surface() makes its pixels.
    auto image = path ? imageFor(top) : nullptr;
    if (!image) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(image->mutex);
    cairo_surface_t* surface = image->surface();
    if (!surface) {
        SetLastError(image->width == 0 || image->height == 0 ? ERROR_INVALID_DATA
                                                             : ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

HDC createWindowDC(HWND hwnd, HWND top, POINT origin, const std::vector<RECT>& clip) {
    auto image = imageFor(top);
    if (!image) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The DC receives a shared reference to the image, not the window's entry.
    return gdi::insertDc(gdi::DeviceContext::window(hwnd, std::move(image), origin, clip));
}

BOOL releaseWindowDC(HDC hdc, RECT* damage) {
    auto dc = gdi::findDc(hdc);
    if (!dc || dc->isMemory()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Removal comes first, so of two releases of one handle only one reports damage; dc still
    // holds the object, so its damage can be read afterwards.
    if (!gdi::removeDc(hdc))
        return FALSE;
    if (damage) {
        std::lock_guard lock(dc->mutex);
        *damage = dc->damage();
    }
    return TRUE;
}

HWND windowFromDC(HDC hdc) {
    auto dc = gdi::findDc(hdc);
    return dc ? dc->hwnd() : nullptr;
}

} // namespace afx::platform
