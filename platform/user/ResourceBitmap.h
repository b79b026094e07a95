// Bitmap resources as drawing objects: LoadBitmapA decodes a module's RT_BITMAP (a device-
// independent bitmap, as a .bmp file holds it after its file header) into a bitmap of the
// drawing layer.
#pragma once

#include "platform/gdi/Gdi.h"

// Decodes 1-, 4-, 8-, 16-, 24- and 32-bit uncompressed images (and 16- and 32-bit ones with
// bit-field masks), bottom-up or top-down. Compressed images and the system's predefined
// bitmaps (a null instance) are refused.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
