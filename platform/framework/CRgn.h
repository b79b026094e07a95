// CRgn: a region object.
#pragma once

#include "platform/framework/CGdiObject.h"

// The Create functions attach a new region to the inherited m_hObject, and the other calls work on
// the region already held there.
class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    CRgn() = default;

    static CRgn* PASCAL FromHandle(HRGN hRgn) {
        return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn));
    }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }

    // The right and bottom edges lie outside the region: one made from 0, 0, 10, 10 contains the
    // point 9, 9 but not 10, 10.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) {
        return Attach(::CreateRectRgn(x1, y1, x2, y2));
    }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    // Reshapes the region held instead of making one, so a Create call has to come first.
    void SetRectRgn(int x1, int y1, int x2, int y2) {
        ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2);
    }
    void SetRectRgn(LPCRECT lpRect) {
        // A null rectangle leaves the region as it was.
        if (lpRect)
            SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    // The result replaces the contents of this object's region, which must therefore exist
    // beforehand. A null source is passed on as a null handle, which suits modes that read one
    // source, as CopyRgn does with RGN_COPY.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
        return ::CombineRgn(static_cast<HRGN>(m_hObject),
                            pRgn1 ? static_cast<HRGN>(pRgn1->m_hObject) : nullptr,
                            pRgn2 ? static_cast<HRGN>(pRgn2->m_hObject) : nullptr, nCombineMode);
    }
    int CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }
    BOOL EqualRgn(const CRgn* pRgn) const {
        return pRgn && ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn->m_hObject));
    }
    int OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
    BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
    BOOL RectInRegion(LPCRECT lpRect) const {
        return ::RectInRegion(static_cast<HRGN>(m_hObject), lpRect);
    }
};
