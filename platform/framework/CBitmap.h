// CBitmap: a bitmap object.
#pragma once

#include "platform/framework/CGdiObject.h"

class CDC;

// Adds no data of its own: the handle is the inherited m_hObject.
class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    CBitmap() = default;

    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) {
        // The cast checks nothing, so the handle has to be a bitmap's.
        return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap));
    }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    // dwCount is in bytes, and lpBits must have room for that many.
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
        return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(dwCount), lpBits));
    }
};
