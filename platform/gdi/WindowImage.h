// Each top-level window's image: the pixels of its client area, into which the window and its
// children draw through window DCs. The user layer makes and sizes the images and the DCs of
// painting; a backend copies an image to present it.
//
// The images are drawn on the window's owning thread; a lock of their own lets a backend copy
// one from another thread.
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

namespace afx::platform {

// The image of a top-level window's client area (its children are drawn into it too).
// resizeWindowImage creates it on the first call (white) and keeps the overlapping pixels. Until
// a DC draws into it (or it is written as a PNG) it is only a size kept at the window's slot of
// the window table, and its pixels are made on first drawing: copies read white meanwhile, and a
// window that is never drawn costs no allocation for its image.
void resizeWindowImage(HWND top, int width, int height);
void dropWindowImage(HWND top);

struct ImageCopy {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, row-major, width*height
};
// The pixels of an area of the image; the area is clipped to the image. False when top has no
// image.
bool copyWindowImage(HWND top, const RECT& area, ImageCopy& out);
bool writeWindowImagePng(HWND top, const char* path);

// A DC that draws into top's image: hwnd is the window drawn on (top or a descendant), origin is
// hwnd's client origin in top's image, clip the drawable rectangles in image coordinates
// (an empty list: nothing is drawable). Device coordinates of the DC are hwnd's client coordinates.
HDC createWindowDC(HWND hwnd, HWND top, POINT origin, const std::vector<RECT>& clip);
// Ends such a DC (ReleaseDC/EndPaint call this); damage receives the bounding box, in image
// coordinates, of everything drawn through it (empty when nothing was drawn).
BOOL releaseWindowDC(HDC hdc, RECT* damage);
HWND windowFromDC(HDC hdc); // null for memory DCs and bad handles

// The size of top's image; false when it has none.
bool windowImageSize(HWND top, int& width, int& height);

} // namespace afx::platform
