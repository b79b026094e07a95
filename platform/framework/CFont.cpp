/*
 * Creates GDI fonts and passes each new handle to Attach. The point-size calls form a chain that
 * ends in CreateFontIndirect. CreatePointFont puts the size, in tenths of a point, into a LOGFONT,
 * and CreatePointFontIndirect converts it to pixels for the device.
 */
#include "platform/framework/CFont.h"

#include "platform/framework/CDC.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       LPCTSTR lpszFacename) {
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                                bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                                nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    // Zeroed first, so a face name cut at LF_FACESIZE - 1 characters still ends with a zero.
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (lpszFaceName)
        std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
    if (!lpLogFont)
        return FALSE;
    HDC dc = pDC ? pDC->GetSafeHdc() : nullptr;
    int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dpi <= 0)
        dpi = 96;
    // Tenths of a point to pixels, rounded to nearest: the em height, hence negative.
    LONG tenths = lpLogFont->lfHeight < 0 ? -lpLogFont->lfHeight : lpLogFont->lfHeight;
    // An inch has 72 points, hence 720 tenths: 100 at 96 dpi gives (9600 + 360) / 720 = 13. The
    // 64-bit product avoids overflow.
    LONG pixels = LONG((std::int64_t(tenths) * dpi + 360) / 720);
    LOGFONT lf = *lpLogFont;
    lf.lfHeight = -pixels;
    return CreateFontIndirect(&lf);
}
