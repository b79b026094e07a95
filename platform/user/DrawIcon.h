// Drawing icons: an icon compiled from an .ico file is drawn from its image nearest the size
// asked for (a DIB with its AND mask, or a PNG), blended over what is there; the system's icons
// (IDI_*) are drawn as small pictures of the platform's own.
#pragma once

#include "platform/base/Types.h"

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// The size DrawIcon draws at, and the one LoadIconA's icons are made for.
#define SM_CXICON 11
#define SM_CYICON 12

// FALSE for a bad DC or icon, and for an icon that has no image (declared by its description
// only).
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                       UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);

namespace afx::platform {

constexpr int kIconSize = 32;

// The size an icon is drawn at by default: that of its image nearest 32 x 32, or 32 x 32.
// False for a bad handle or an icon with nothing to draw.
bool iconSize(HICON icon, SIZE& out);

} // namespace afx::platform
