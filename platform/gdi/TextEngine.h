// Text through Pango: the fonts a LOGFONT names, their metrics, and laying out and drawing lines.
//
// Text looks the same on every machine: the faces come from a private fontconfig set made of the
// DejaVu files of fonts-dejavu-core alone (the user's font settings play no part), the classic
// face names map onto them, and antialiasing, hinting and metric rounding are fixed here.
// Pango's font maps are not thread-safe, so every use holds the text lock.
#pragma once

#include "platform/gdi/GdiObjects.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace afx::platform::gdi {

struct RealFont {
    RealFont() = default;
    RealFont(const RealFont&) = delete;
    RealFont& operator=(const RealFont&) = delete;
    ~RealFont();

    PangoFontDescription* description = nullptr;
    TEXTMETRICA metrics{};
    std::string face; // the family drawn with
    bool underline = false;
    bool strikeOut = false;
};

// Byte ranges [first, second) of the text to underline.
using Underlines = std::vector<std::pair<int, int>>;

class TextEngine {
public:
    static TextEngine& instance();

    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    // The following need the lock held.
    const RealFont& realize(FontObject& font);
    // Lays out text in the font on the shared layout; wrapWidth < 0: no wrapping;
    // singleLine: line breaks do not break.
    PangoLayout* layout(const RealFont& font, std::string_view text, const Underlines& underlines,
                        int wrapWidth = -1, bool singleLine = true);
    // The advance width of what layout() laid out (its widest line).
    int width(PangoLayout* layout) const;
    // The ink and logical extents' union, relative to the layout's top left.
    RECT inkBounds(PangoLayout* layout) const;
    // Draws the laid-out text with its first line's cell top at (x, top).
    void draw(cairo_t* cr, PangoLayout* layout, const RealFont& font, int x, int top,
              COLORREF color) const;

private:
    TextEngine();
    std::shared_ptr<const RealFont> makeFont(const LOGFONTA& log);

    std::mutex mutex_;
    struct Pango;
    Pango* pango_;
    std::string clean_; // the text made valid UTF-8 when it was not
};

} // namespace afx::platform::gdi
