#include "platform/gdi/WindowImage.h"

#include "platform/base/Errors.h"
#include "platform/gdi/DeviceContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace afx::platform {

namespace {
using gdi::WindowImage;

struct Images {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<WindowImage>> byWindow;
};

Images& images() {
    static auto* i = new Images;
    return *i;
}

std::shared_ptr<WindowImage> findImage(HWND top) {
    Images& all = images();
    std::lock_guard lock(all.mutex);
    auto it = all.byWindow.find(top);
    return it == all.byWindow.end() ? nullptr : it->second;
}

cairo_surface_t* whiteSurface(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    if (unsigned char* data = cairo_image_surface_get_data(s)) // none for an empty image
        std::memset(data, 0xFF,
                    std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(height));
    cairo_surface_mark_dirty(s);
    return s;
}
} // namespace

void resizeWindowImage(HWND top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::shared_ptr<WindowImage> image;
    {
        Images& all = images();
        std::lock_guard lock(all.mutex);
        auto& slot = all.byWindow[top];
        if (!slot)
            slot = std::make_shared<WindowImage>();
        image = slot;
    }
    std::lock_guard lock(image->mutex);
    if (image->surface && image->width == width && image->height == height)
        return;
    cairo_surface_t* next = whiteSurface(width, height);
    if (!next)
        return;
    if (image->surface) {
        cairo_t* cr = cairo_create(next);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image->surface, 0, 0);
        cairo_rectangle(cr, 0, 0, std::min(width, image->width), std::min(height, image->height));
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(image->surface);
    }
    image->surface = next;
    image->width = width;
    image->height = height;
}

void dropWindowImage(HWND top) {
    std::shared_ptr<WindowImage> gone;
    Images& all = images();
    std::lock_guard lock(all.mutex);
    auto it = all.byWindow.find(top);
    if (it == all.byWindow.end())
        return;
    gone = std::move(it->second);
    all.byWindow.erase(it);
}

bool windowImageSize(HWND top, int& width, int& height) {
    auto image = findImage(top);
    if (!image)
        return false;
    std::lock_guard lock(image->mutex);
    width = image->width;
    height = image->height;
    return true;
}

bool copyWindowImage(HWND top, const RECT& area, ImageCopy& out) {
    auto image = findImage(top);
    if (!image)
        return false;
    std::lock_guard lock(image->mutex);
    RECT r = gdi::intersect(area, RECT{0, 0, image->width, image->height});
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    if (out.pixels.empty() || !image->surface)
        return true;
    cairo_surface_flush(image->surface);
    const auto* data = cairo_image_surface_get_data(image->surface);
    int stride = cairo_image_surface_get_stride(image->surface);
    for (int y = 0; y < out.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(r.top + y) * stride);
        std::uint32_t* dst = out.pixels.data() + std::size_t(y) * std::size_t(out.width);
        for (int x = 0; x < out.width; ++x)
            dst[x] = row[r.left + x] & 0x00FFFFFFu;
    }
    return true;
}

bool writeWindowImagePng(HWND top, const char* path) {
    auto image = findImage(top);
    if (!image || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(image->mutex);
    if (!image->surface || image->width == 0 || image->height == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (cairo_surface_write_to_png(image->surface, path) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

HDC createWindowDC(HWND hwnd, HWND top, POINT origin, const std::vector<RECT>& clip) {
    auto image = findImage(top);
    if (!image) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return gdi::insertDc(gdi::DeviceContext::window(hwnd, std::move(image), origin, clip));
}

BOOL releaseWindowDC(HDC hdc, RECT* damage) {
    auto dc = gdi::findDc(hdc);
    if (!dc || dc->isMemory()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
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
