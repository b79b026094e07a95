// Text output and measurement: TextOutA, ExtTextOutA, DrawTextA and the metrics, on top of the
// text engine.
#include "platform/base/Errors.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace afx::platform::gdi {
namespace {

using Canvas = DeviceContext::Canvas;

// Paints only the part of the rectangle that visible() returns and reports the same part through
// touch(). The fill colour stays set as the cairo source afterwards, so a caller that goes on to
// draw with the source must set its own colour again.
void fillColor(Canvas& c, const RECT& logical, COLORREF color) {
    RECT r = c.visible(logical);
    if (rectEmpty(r))
        return;
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    c.touch(r);
}

// The cell of a line of text of the given width placed at (x, y) by the DC's alignment.
RECT placeText(const DcState& s, const TEXTMETRICA& tm, int x, int y, int width) {
    // The alignment flags share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
    // contains TA_BOTTOM (8). The larger value therefore serves as the mask, and the result is
    // compared for equality rather than tested bit by bit.
    UINT h = s.textAlign & TA_CENTER;
    UINT v = s.textAlign & TA_BASELINE;
    // With x = 100 and width = 31, centring gives left = 100 - 15 = 85 and a right edge of 116,
    // while right alignment gives 69 and 100.
    int left = h == TA_CENTER ? x - width / 2 : h == TA_RIGHT ? x - width : x;
    int top = v == TA_BASELINE ? y - tm.tmAscent : v == TA_BOTTOM ? y - tm.tmHeight : y;
    return {left, top, left + width, top + tm.tmHeight};
}

// Glyphs can reach outside their cell, as a slanted letter does, so the touched area is the cell
// joined with the ink. The ink bounds are relative to the layout and have to be shifted to the
// cell's corner first.
void drawLayout(Canvas& c, TextEngine& engine, PangoLayout* layout, const RealFont& font,
                const RECT& cell, COLORREF color) {
    engine.draw(c.cr(), layout, font, cell.left, cell.top, color);
    RECT ink = engine.inkBounds(layout);
    c.touch(unite(cell, offset(ink, cell.left, cell.top)));
}

// A null pointer or a count of zero or less gives an empty view, so the conversion to size_t never
// sees a negative number.
std::string_view textOf(LPCSTR s, int c) {
    if (!s || c <= 0)
        return {};
    return {s, std::size_t(c)};
}

// Removes the mnemonic markers: "&&" is one '&'; "&x" underlines x.
std::string stripPrefixes(std::string_view text, bool underline, Underlines& marks) {
    // The marks are byte ranges in the stripped output, not in the input. "A && &B" becomes "A &
    // B" with the mark (4, 5), and that is the text the layout must be built from for the
    // underline to land on the B.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // A lone '&' at the very end has nothing to mark and is dropped.
        if (++i >= text.size())
            break;
        if (text[i] == '&') {
            out.push_back('&');
            continue;
        }
        // The length of the UTF-8 character follows from its lead byte, so that the underline
        // covers a whole character and not just its first byte.
        std::size_t len = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        // A character cut off by the end of the text is limited to the bytes that remain.
        len = std::min(len, text.size() - i);
        // The mark is taken before the append, while out.size() is still the offset where the
        // character will start. A line break after '&' is kept but gets no underline.
        if (underline && text[i] != '\r' && text[i] != '\n')
            marks.emplace_back(int(out.size()), int(out.size() + len));
        out.append(text.substr(i, len));
        // The loop's own ++i steps over the last byte.
        i += len - 1;
    }
    return out;
}

// One line's width without the spaces a wrap left at its end.
int lineWidth(PangoLayoutLine* line, const char* text) {
    // Line indexes are byte offsets into the layout's whole text, so the text passed in must be
    // that of the layout the line belongs to. A line of nothing but blanks shrinks to width 0.
    int end = line->start_index + line->length;
    while (end > line->start_index && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    int x = 0;
    pango_layout_line_index_to_x(line, end, FALSE, &x);
    int start = 0;
    pango_layout_line_index_to_x(line, line->start_index, FALSE, &start);
    return PANGO_PIXELS(x - start);
}

} // namespace
} // namespace afx::platform::gdi

using namespace afx::platform;
using namespace afx::platform::gdi;

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned length.
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, UINT(std::max(c, 0)), nullptr);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                        UINT c, const INT* lpDx) {
    if ((c > 0 && !lpString) || ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !lprect)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The rectangle is taken whichever way round its corners are given.
    RECT box =
        lprect ? RECT{std::min(lprect->left, lprect->right), std::min(lprect->top, lprect->bottom),
                      std::max(lprect->left, lprect->right), std::max(lprect->top, lprect->bottom)}
               : RECT{0, 0, 0, 0};
    // The DC's mutex is taken before the engine's lock here and in the other functions that need
    // both; the reverse order in one place could deadlock.
    std::lock_guard lock(dc->mutex);
    DcState& s = dc->state;
    std::string_view text = textOf(lpString, int(c));
    if (text.empty()) {
        // Only the rectangle: no font is needed (FillSolidRect paints this way).
        Canvas canvas(*dc);
        if (canvas.drawable() && (options & ETO_OPAQUE))
            fillColor(canvas, box, s.bkColor);
        return TRUE;
    }
    TextEngine& engine = TextEngine::instance();
    auto textLock = engine.lock();
    const RealFont& font = engine.realize(*s.font);

    // Each character is drawn on its own when the caller gives the advances.
    std::vector<std::pair<std::string_view, int>> pieces;
    int width = 0;
    PangoLayout* layout = nullptr;
    // The advances are indexed by byte, so a character of several bytes moves the pen by the sum
    // of its entries. If a two-byte character has advances 5 and 3, the next piece starts at 8.
    // The find call returns null at the last character, which then takes the rest of the text.
    if (lpDx) {
        for (std::size_t i = 0; i < text.size();) {
            const char* next = g_utf8_find_next_char(text.data() + i, text.data() + text.size());
            std::size_t len = next ? std::size_t(next - (text.data() + i)) : text.size() - i;
            pieces.emplace_back(text.substr(i, len), width);
            for (std::size_t k = 0; k < len; ++k)
                width += lpDx[i + k];
            i += len;
        }
    } else {
        layout = engine.layout(font, text, {});
        width = engine.width(layout);
    }
    // With TA_UPDATECP the DC's current position replaces the caller's x and y. It is advanced
    // before the canvas is checked, so it moves even when nothing can be drawn; centred text
    // leaves it where it is.
    if (s.textAlign & TA_UPDATECP) {
        x = s.position.x;
        y = s.position.y;
    }
    RECT cell = placeText(s, font.metrics, x, y, width);
    if (s.textAlign & TA_UPDATECP) {
        UINT h = s.textAlign & TA_CENTER;
        if (h == TA_LEFT)
            s.position.x = x + width;
        else if (h == TA_RIGHT)
            s.position.x = x - width;
    }

    Canvas canvas(*dc);
    if (!canvas.drawable())
        return TRUE;
    cairo_t* cr = canvas.cr();
    // Painting order matters: first the caller's rectangle, then the text cell's background, then
    // the glyphs, as each covers what came before.
    if (options & ETO_OPAQUE)
        fillColor(canvas, box, s.bkColor);
    if (options & ETO_CLIPPED) {
        cairo_save(cr);
        cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
        cairo_clip(cr);
    }
    if (s.bkMode == OPAQUE)
        fillColor(canvas, cell, s.bkColor);
    if (layout) {
        drawLayout(canvas, engine, layout, font, cell, s.textColor);
    } else {
        for (auto [piece, at] : pieces) {
            PangoLayout* one = engine.layout(font, piece, {});
            // Only the left and top of the shifted cell place the piece; it keeps the width of the
            // whole text.
            RECT pc = offset(cell, at, 0);
            drawLayout(canvas, engine, one, font, pc, s.textColor);
        }
    }
    if (options & ETO_CLIPPED)
        cairo_restore(cr);
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    if (!lprc || (!lpchText && cchText != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A negative count means the text is null-terminated. The check above has already rejected a
    // null pointer with a non-zero count, so strlen gets a real string.
    if (cchText < 0)
        cchText = int(std::strlen(lpchText));
    std::lock_guard lock(dc->mutex);
    const DcState& s = dc->state;
    TextEngine& engine = TextEngine::instance();
    auto textLock = engine.lock();
    const RealFont& font = engine.realize(*s.font);
    const TEXTMETRICA& tm = font.metrics;

    Underlines marks;
    std::string text(textOf(lpchText, cchText));
    // DT_HIDEPREFIX still removes the markers but records no underlines; DT_NOPREFIX leaves every
    // '&' in the text.
    if (!(format & DT_NOPREFIX))
        text = stripPrefixes(text, !(format & DT_HIDEPREFIX), marks);
    bool single = (format & DT_SINGLELINE) != 0;
    RECT r = *lprc;
    // The wrap width is in pixels, with -1 for no wrapping. DT_SINGLELINE overrides DT_WORDBREAK,
    // and a rectangle with its sides reversed counts as width 0.
    int wrap = !single && (format & DT_WORDBREAK) ? std::max<LONG>(0, r.right - r.left) : -1;
    PangoLayout* layout = engine.layout(font, text, marks, wrap, single);
    if (wrap < 0 && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        // Pango wants its own units here, so 200 pixels become 200 * 1024 = 204800.
        pango_layout_set_width(layout, std::max<LONG>(0, r.right - r.left) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE
                                                                       : PANGO_ELLIPSIZE_END);
    }
    const char* laidOut = pango_layout_get_text(layout);

    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    // Pango reports one line even for an empty layout, so empty text is counted as 0 lines
    // explicitly.
    int lines = text.empty() ? 0 : pango_layout_get_line_count(layout);
    int height = lines * lineHeight;
    int top = r.top;
    // Vertical placement applies to single-line text only. For a rectangle from 10 to 50 and a
    // line height of 16, centring gives top = 10 + (40 - 16) / 2 = 22, and the function returns 12
    // + 16 = 28.
    if (single && (format & DT_VCENTER))
        top = r.top + (r.bottom - r.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = r.bottom - lineHeight;

    std::vector<int> widths;
    int widest = 0;
    for (int i = 0; i < lines; ++i) {
        int w = lineWidth(pango_layout_get_line_readonly(layout, i), laidOut);
        widths.push_back(w);
        widest = std::max(widest, w);
    }

    // Measuring draws nothing, keeps the left and top edges, and returns the plain text height
    // without any vertical offset.
    if (format & DT_CALCRECT) {
        // The width shrinks to the widest line, or grows to the widest unbreakable word.
        lprc->right = r.left + widest;
        lprc->bottom = r.top + height;
        return height;
    }

    Canvas canvas(*dc);
    if (!canvas.drawable() || lines == 0)
        return (top - r.top) + height;
    cairo_t* cr = canvas.cr();
    if (!(format & DT_NOCLIP)) {
        cairo_save(cr);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(s.textColor) / 255.0, GetGValue(s.textColor) / 255.0,
                         GetBValue(s.textColor) / 255.0);
    for (int i = 0; i < lines; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        int w = widths[std::size_t(i)];
        // Each line is aligned by its own width without trailing blanks, so spaces left by a wrap
        // don't push it off centre.
        int x = (format & DT_CENTER)  ? r.left + (r.right - r.left - w) / 2
                : (format & DT_RIGHT) ? r.right - w
                                      : r.left;
        int lineTop = top + i * lineHeight;
        RECT cell{x, lineTop, x + w, lineTop + tm.tmHeight};
        if (s.bkMode == OPAQUE) {
            // fillColor leaves the background colour as the source, so the text colour is set
            // again before the glyphs are shown.
            fillColor(canvas, cell, s.bkColor);
            cairo_set_source_rgb(cr, GetRValue(s.textColor) / 255.0, GetGValue(s.textColor) / 255.0,
                                 GetBValue(s.textColor) / 255.0);
        }
        int startX = 0;
        pango_layout_line_index_to_x(line, line->start_index, FALSE, &startX);
        // Cairo shows a layout line from its baseline, hence the ascent. Subtracting startX puts
        // the line's first character at x.
        cairo_move_to(cr, x - PANGO_PIXELS(startX), lineTop + tm.tmAscent);
        pango_cairo_show_layout_line(cr, line);
        PangoRectangle ink;
        pango_layout_line_get_pixel_extents(line, &ink, nullptr);
        // The ink extents are relative to the baseline origin, with y negative above it, so both
        // are moved into the cell's coordinates.
        RECT inkRect{x + ink.x, lineTop + tm.tmAscent + ink.y, x + ink.x + ink.width,
                     lineTop + tm.tmAscent + ink.y + ink.height};
        RECT touched = unite(cell, inkRect);
        // Drawing is clipped to the rectangle, so the reported area is cut to it as well.
        if (!(format & DT_NOCLIP))
            touched = intersect(touched, r);
        canvas.touch(touched);
    }
    if (!(format & DT_NOCLIP))
        cairo_restore(cr);
    return (top - r.top) + height;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    if (!psizl || c < 0 || (c > 0 && !lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    TextEngine& engine = TextEngine::instance();
    auto textLock = engine.lock();
    const RealFont& font = engine.realize(*dc->state.font);
    std::string_view text = textOf(lpString, c);
    // Empty text has width 0 but still gets the font's full height below.
    psizl->cx = text.empty() ? 0 : engine.width(engine.layout(font, text, {}));
    psizl->cy = font.metrics.tmHeight;
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(dc->mutex);
    TextEngine& engine = TextEngine::instance();
    auto textLock = engine.lock();
    *lptm = engine.realize(*dc->state.font).metrics;
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
    auto dc = findDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard lock(dc->mutex);
    TextEngine& engine = TextEngine::instance();
    auto textLock = engine.lock();
    // The name is a reference into the engine's font, so it is read and copied while the lock is
    // held.
    const std::string& face = engine.realize(*dc->state.font).face;
    // Without a buffer the result is the size needed, including the terminator; with one it is the
    // number of characters copied, without it. A five-letter name with c = 4 copies three letters,
    // adds the terminator and returns 3.
    if (!lpName)
        return int(face.size() + 1);
    if (c <= 0)
        return 0;
    std::size_t n = std::min(face.size(), std::size_t(c - 1));
    std::memcpy(lpName, face.data(), n);
    lpName[n] = '\0';
    return int(n);
}
