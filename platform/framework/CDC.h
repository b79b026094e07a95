// CDC: a device context owned through its handle, with the drawing calls as members. A CDC made
// with CreateCompatibleDC (or attached) deletes its DC when it goes; the DCs of painting and of
// GetDC belong to CPaintDC, CClientDC and CWindowDC, which end them. FromHandle makes a temporary
// object for a handle, freed at the thread's next idle time without touching the DC.
//
// Coordinates are logical: MM_TEXT, moved by the viewport origin.
#pragma once

#include "platform/Win32.h"
#include "platform/base/CRect.h"
#include "platform/base/CString.h"
#include "platform/framework/CBitmap.h"
#include "platform/framework/CBrush.h"
#include "platform/framework/CFont.h"
#include "platform/framework/CObject.h"
#include "platform/framework/CPen.h"
#include "platform/framework/CRgn.h"

class CWnd;

// Copying is disabled because two objects holding one handle would both delete it, and the handle
// map can name only one of them.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC();
    explicit CDC(HDC hDC);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null means that no DC is held. Assigning it directly bypasses the handle map, so ownership
    // should change through Attach and Detach.
    HDC m_hDC;
    // Set and cleared together with m_hDC. The members of this class pass m_hDC to GDI for queries
    // as well as for drawing.
    HDC m_hAttribDC;
    HDC GetSafeHdc() const { return m_hDC; }
    // Lets a CDC stand where a Win32 call expects a handle. Ownership stays with the object, so
    // the result must not outlive it.
    operator HDC() const { return m_hDC; }

    // A temporary object for a handle, freed at the thread's next idle time; null for null.
    static CDC* PASCAL FromHandle(HDC hDC);
    // Frees the calling thread's temporary objects, and those of CGdiObject with them. Pointers to
    // temporary objects from FromHandle, selection or GetCurrentPen are dangling afterwards, so
    // they must not be kept in members.
    static void PASCAL DeleteTempMap();
    // From here on the destructor deletes the DC. A DC that has to be ended another way must be
    // detached first.
    BOOL Attach(HDC hDC);
    HDC Detach();

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // The number returned is the one to give to RestoreDC; zero means that the save failed.
    int SaveDC() { return ::SaveDC(m_hDC); }
    // A positive number names a saved state and a negative one counts back, so -1 restores the
    // latest. States saved after the restored one are discarded.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
    // Depends on the DC belonging to a window; a memory DC from CreateCompatibleDC has none.
    CWnd* GetWindow() const;

    // Selection answers the previously selected object (a temporary one when the program did
    // not wrap it), or null on failure.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CGdiObject* SelectObject(CGdiObject* pObject);
    // Sets the clip region and answers its region code, so there is no previous region to select
    // back later.
    int SelectObject(CRgn* pRgn);
    // Works on bare handles and makes no temporary object, so the handle it answers is not
    // affected by the idle cleanup.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    CGdiObject* SelectStockObject(int nIndex);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // The colour and mode setters answer the previous value, which a caller keeps in order to put
    // the DC back as it was.
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    // FillSolidRect and Draw3dRect also change this colour, so set it again after them when opaque
    // text follows.
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
    int GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }

    // The origin is in device units and replaces the old one, while OffsetViewportOrg adds to it.
    // Both answer the origin before the change.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetViewportOrg() const;
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
    // A RECT is laid out as two points, left and top followed by right and bottom, so a count of 2
    // converts both corners. In MM_TEXT with the viewport origin at (10, 5), the rectangle 0, 0,
    // 20, 10 becomes 10, 5, 30, 15.
    void LPtoDP(LPRECT lpRect) const { LPtoDP(reinterpret_cast<LPPOINT>(lpRect), 2); }
    void DPtoLP(LPRECT lpRect) const { DPtoLP(reinterpret_cast<LPPOINT>(lpRect), 2); }

    // Clipping can only shrink here; a wider area needs SelectClipRgn or RestoreDC. The result is
    // a region code, with ERROR for failure.
    int IntersectClipRect(int x1, int y1, int x2, int y2) {
        return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
    }
    int IntersectClipRect(LPCRECT lpRect);
    int ExcludeClipRect(int x1, int y1, int x2, int y2) {
        return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
    }
    int ExcludeClipRect(LPCRECT lpRect);
    int SelectClipRgn(CRgn* pRgn);
    // Gives the bounds of the clip region, which may cover more than the region itself when that
    // is not a rectangle.
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }

    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    // Takes a size, as the second Draw3dRect does, whereas Rectangle and Ellipse take the opposite
    // corner.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    // Inverting the same rectangle twice brings the first picture back.
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect);
    // The last pair is the width and height of the corner ellipse, not a third corner; the
    // overload below passes its point in that place.
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
        return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
    }
    BOOL RoundRect(LPCRECT lpRect, POINT point);
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT lpRect);
    // The figure is closed from the last point to the first and filled with the current brush;
    // Polyline does neither.
    BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
    BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // Draws from the current position, leaves out the end pixel and makes the end the new
    // position, so successive calls join up.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const;
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    // Paints with the brush selected in the DC, so select it before the call.
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
        return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
    }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);

    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                    LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                    LPINT lpDxWidths);
    // With DT_CALCRECT nothing is drawn and lpRect is changed to fit the text, so the rectangle
    // must be writable.
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // Gives the same answer as GetTextExtent, since both measure on m_hDC.
    CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const {
        return GetTextExtent(lpszString, nCount);
    }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
        return ::GetTextMetricsA(m_hDC, lpMetrics);
    }
    // nCount is the size of the buffer in characters, including the terminator.
    int GetTextFace(int nCount, LPTSTR lpszFacename) const {
        return ::GetTextFaceA(m_hDC, nCount, lpszFacename);
    }
};
