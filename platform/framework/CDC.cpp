/*
 * Wraps Win32 device contexts in CDC objects and keeps the link from handle to object. Attach puts
 * an object in a process-wide map under a mutex and Detach takes it out; FromHandle looks there
 * first, then in the calling thread's map of temporary objects, and makes a temporary one if both
 * miss. Only attached objects delete their DC, since temporary ones have their handles cleared
 * before they are destroyed. The drawing members pass m_hDC to GDI, and the rectangle, point and
 * string overloads unpack their arguments for a more basic overload.
 */
#include "platform/framework/CDC.h"

#include "platform/framework/CWnd.h"
#include "platform/framework/ThreadState.h"
#include "platform/gdi/WindowImage.h"

#include <mutex>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {
// The DCs the program made or attached (a CPaintDC, a CClientDC...), which FromHandle answers
// before making a temporary one.
struct Permanent {
    // Guards map, which objects on different threads share. Attach, Detach and FromHandle hold it
    // only around the lookup or change.
    std::mutex mutex;
    std::unordered_map<HDC, CDC*> map;
};
// The map is allocated on first use and not freed, so a CDC with static lifetime can still detach
// itself while the program shuts down.
Permanent& permanent() {
    static auto* p = new Permanent;
    return *p;
}
} // namespace

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}

// The handles must be null before Attach runs, because Attach refuses an object that already holds
// a DC. A null hDC leaves the object empty.
CDC::CDC(HDC hDC) : m_hDC(nullptr), m_hAttribDC(nullptr) {
    Attach(hDC);
}

CDC::~CDC() {
    // Detach runs first, as the argument, so the map entry is gone before GDI can give the same
    // handle value to a new DC.
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
    if (!hDC)
        return nullptr;
    {
        Permanent& p = permanent();
        std::lock_guard lock(p.mutex);
        if (auto it = p.map.find(hDC); it != p.map.end())
            return it->second;
    }
    // This map belongs to the thread, so it needs no lock, and two threads asking for the same
    // unattached handle get different objects.
    auto& temps = afx::platform::threadState().temporaryDCs;
    if (auto it = temps.find(hDC); it != temps.end())
        return it->second;
    // The handles are set directly instead of through Attach, which would list this object as
    // permanent and make it outlive the idle cleanup in the lookup.
    auto* p = new CDC;
    p->m_hDC = hDC;
    p->m_hAttribDC = hDC;
    temps.emplace(hDC, p);
    return p;
}

void PASCAL CDC::DeleteTempMap() {
    // The map is emptied before anything is deleted, so no lookup during the deletions can find an
    // object that is about to go.
    auto temps = std::move(afx::platform::threadState().temporaryDCs);
    afx::platform::threadState().temporaryDCs.clear();
    for (auto& [h, p] : temps) {
        // With a null m_hDC the destructor skips DeleteDC, so a DC that the temporary object
        // merely referred to survives.
        p->m_hDC = nullptr;
        p->m_hAttribDC = nullptr;
        delete p;
    }
    // The objects that selections answered go at the same idle time.
    CGdiObject::DeleteTempMap();
}

// Takes ownership of the DC. Returns FALSE and changes nothing for a null handle or when this
// object already has one.
BOOL CDC::Attach(HDC hDC) {
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = hDC;
    m_hAttribDC = hDC;
    Permanent& p = permanent();
    std::lock_guard lock(p.mutex);
    // An earlier entry for the same handle is replaced, so FromHandle answers the latest object
    // attached.
    p.map[hDC] = this;
    return TRUE;
}

// Gives the handle back to the caller, who then has to end the DC. An empty object returns null.
HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    if (h) {
        Permanent& p = permanent();
        std::lock_guard lock(p.mutex);
        // The entry is erased only if it still names this object; another CDC attached later to
        // the same handle keeps its entry.
        if (auto it = p.map.find(h); it != p.map.end() && it->second == this)
            p.map.erase(it);
    }
    return h;
}

// A null pDC asks for a memory DC compatible with the screen. This object must be empty
// beforehand, as Attach accepts only an empty one.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

// Unlike the destructor this reports the result, and it leaves the object empty and ready for
// another Attach.
BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const {
    return CWnd::FromHandle(afx::platform::windowFromDC(m_hDC));
}

namespace {
// A null object selects nothing and answers null. For pens, brushes, fonts and bitmaps GDI returns
// the previous object of the same kind, which the cast to T relies on.
template <class T> T* selectInto(HDC dc, CGdiObject* object) {
    if (!object)
        return nullptr;
    return static_cast<T*>(CGdiObject::FromHandle(::SelectObject(dc, object->m_hObject)));
}
} // namespace

CPen* CDC::SelectObject(CPen* pPen) {
    return selectInto<CPen>(m_hDC, pPen);
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    return selectInto<CBrush>(m_hDC, pBrush);
}

CFont* CDC::SelectObject(CFont* pFont) {
    return selectInto<CFont>(m_hDC, pFont);
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return selectInto<CBitmap>(m_hDC, pBitmap);
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    return selectInto<CGdiObject>(m_hDC, pObject);
}

// A region becomes the clip region, so the answer is a region code and not a previous object. Null
// is meaningful here: it removes the clipping.
int CDC::SelectObject(CRgn* pRgn) {
    return SelectClipRgn(pRgn);
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    // An index with no stock object gives null, and then the current selection is left alone.
    HGDIOBJ stock = ::GetStockObject(nIndex);
    return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

CPen* CDC::GetCurrentPen() const {
    return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CBrush* CDC::GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetViewportOrg(int x, int y) {
    // Starts at zero so that a failed call answers (0, 0) instead of stray values.
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return {previous.x, previous.y};
}

// Moves relative to the current origin and answers the old one: from (5, 5), an offset of (10, 0)
// returns (5, 5) and leaves (15, 5).
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
    POINT previous{0, 0};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &previous);
    return {previous.x, previous.y};
}

CPoint CDC::GetViewportOrg() const {
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return {p.x, p.y};
}

int CDC::IntersectClipRect(LPCRECT lpRect) {
    if (!lpRect)
        return ERROR;
    return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::ExcludeClipRect(LPCRECT lpRect) {
    if (!lpRect)
        return ERROR;
    return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}

// Fills with the background colour, which is how the classic class paints a solid rectangle
// without a brush; the background colour is changed, as there.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

// Turns a size into corners: (10, 20) with size 30 by 5 becomes the rectangle 10, 20, 40, 25.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : nullptr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    if (lpRect)
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    // The top and left edges stop one pixel short, leaving the top right and bottom left corners
    // to the other colour. For x 10 and cx 20 the top edge covers columns 10 to 28.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A width of -1 reaches back from the far edge: with x 10 and cx 20 the rectangle runs from 30
    // to 29, so the line lies on column 29, inside the box. The bottom edge does the same with its
    // height.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    if (!pRgn || !pBrush)
        return FALSE;
    return ::FillRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject),
                     static_cast<HBRUSH>(pBrush->m_hObject));
}

BOOL CDC::Rectangle(LPCRECT lpRect) {
    return lpRect && Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::RoundRect(LPCRECT lpRect, POINT point) {
    return lpRect &&
           RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
}

BOOL CDC::Ellipse(LPCRECT lpRect) {
    return lpRect && Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return {previous.x, previous.y};
}

CPoint CDC::GetCurrentPosition() const {
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return {p.x, p.y};
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    // A null source suits raster operations that read no source, such as BLACKNESS or PATCOPY.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                    dwRop);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    // The length comes from the string object, so the text is not measured again up to a
    // terminator.
    return TextOut(x, y, str.GetString(), str.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT lpDxWidths) {
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                     LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str.GetString(), UINT(str.GetLength()), lpDxWidths);
}

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
    // A failed measurement answers a size of zero by zero.
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return {size.cx, size.cy};
}

CSize CDC::GetTextExtent(const CString& str) const {
    return GetTextExtent(str.GetString(), str.GetLength());
}
