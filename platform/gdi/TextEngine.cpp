/*
 * Turns a LOGFONT into a Pango font with Win32-style metrics, then lays out, measures and draws
 * text with it. The constructor builds one font map, context and layout with fixed rendering
 * settings. A caller holds the lock, calls realize() for the font, layout() for the text, then
 * width(), inkBounds() or draw() on the result. The single PangoLayout is shared, so a result
 * lasts only until the next layout() call. Realizing a font not yet in the cache also uses that
 * layout, so realize() must come before layout().
 */
#include "platform/gdi/TextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace afx::platform::gdi {

namespace {

constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                                      "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                      "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};

// The core set has no italic faces: slant the upright ones, the same way on every machine.
constexpr const char* kSyntheticOblique = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name>
        <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
      </times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
</fontconfig>
)";

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kSerif = "DejaVu Serif";

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A known face name decides first, whatever the pitch and family bits say; those bits only choose
// for names not in the table. "Courier New" becomes "courier new" and gives kMono, while an
// unknown name with FF_ROMAN gives kSerif. With no hint at all the result is kSans, so it is never
// null.
const char* familyFor(const LOGFONTA& log) {
    static const std::map<std::string, const char*> named = {
        {"arial", kSans},
        {"calibri", kSans},
        {"dejavu sans", kSans},
        {"helvetica", kSans},
        {"microsoft sans serif", kSans},
        {"ms sans serif", kSans},
        {"ms shell dlg", kSans},
        {"ms shell dlg 2", kSans},
        {"segoe ui", kSans},
        {"system", kSans},
        {"tahoma", kSans},
        {"verdana", kSans},
        {"consolas", kMono},
        {"courier", kMono},
        {"courier new", kMono},
        {"dejavu sans mono", kMono},
        {"fixedsys", kMono},
        {"lucida console", kMono},
        {"terminal", kMono},
        {"cambria", kSerif},
        {"dejavu serif", kSerif},
        {"georgia", kSerif},
        {"ms serif", kSerif},
        {"times", kSerif},
        {"times new roman", kSerif},
    };
    if (auto it = named.find(lower(log.lfFaceName)); it != named.end())
        return it->second;
    // The low two bits hold the pitch and the high four the family, so each is masked out before
    // comparing.
    if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN)
        return kMono;
    if ((log.lfPitchAndFamily & 0xF0) == FF_ROMAN)
        return kSerif;
    return kSans;
}

// Builds a configuration that starts empty and receives just the listed files, so the user's
// fontconfig settings are not read. A file that fails to load is skipped and the rest still count.
// The caller owns one reference to the result on either return path.
FcConfig* privateFontSet() {
    FcConfig* config = FcConfigCreate();
    int added = 0;
    for (const char* file : kFontFiles) {
        std::string path = std::string(kFontDirectory) + "/" + file;
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
            ++added;
    }
    if (added == 0) {
        // Without the DejaVu files, the system's fonts are better than no text at all.
        FcConfigDestroy(config);
        return FcInitLoadConfigAndFonts();
    }
    // The slant rule is added to the private set only; the fallback above keeps the system's own
    // rules.
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kSyntheticOblique),
                                   FcFalse);
    return config;
}

int toPixels(int pangoUnits) {
    return int(std::lround(double(pangoUnits) / PANGO_SCALE));
}

// Uses the raw bytes of the LOGFONT as the cache key. Bytes after the face name's terminator may
// hold leftovers, so they are zeroed first; otherwise two equal fonts could get different keys.
std::string fontKey(const LOGFONTA& log) {
    LOGFONTA copy = log;
    std::size_t n = std::strlen(copy.lfFaceName);
    std::memset(copy.lfFaceName + n, 0, sizeof copy.lfFaceName - n);
    return {reinterpret_cast<const char*>(&copy), sizeof copy};
}

} // namespace

// The Pango objects live as long as the engine. The map shares each RealFont between all
// FontObjects whose LOGFONTs give the same fontKey().
struct TextEngine::Pango {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::map<std::string, std::shared_ptr<const RealFont>> fonts;
};

// The RealFont owns its description, which makeFont() hands over once the size is settled.
RealFont::~RealFont() {
    if (description)
        pango_font_description_free(description);
}

TextEngine& TextEngine::instance() {
    // Allocated once and never deleted, so code that runs during process exit can still use the
    // engine.
    static auto* engine = new TextEngine();
    return *engine;
}

TextEngine::TextEngine() : pango_(new Pango) {
    // The FreeType backend is asked for by name because its font map is a fontconfig one, which
    // the cast and the private configuration below depend on.
    pango_->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    FcConfig* config = privateFontSet();
    // The configuration goes in before the context and layout are created, so no font is looked up
    // in the default set first.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(pango_->map), config);
    FcConfigDestroy(config); // the font map holds its own reference
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(pango_->map), 96.0);
    pango_->context = pango_font_map_create_context(pango_->map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(pango_->context, options);
    cairo_font_options_destroy(options);
    // Whole-pixel glyph positions go together with the hinted metrics above: advances measured by
    // width() then match where glyphs are drawn.
    pango_context_set_round_glyph_positions(pango_->context, TRUE);
    pango_context_set_language(pango_->context, pango_language_from_string("en-us"));
    pango_context_set_base_dir(pango_->context, PANGO_DIRECTION_LTR);
    pango_->layout = pango_layout_new(pango_->context);
}

// Looks in two places before making a font: the FontObject itself, then the shared cache. The
// FontObject keeps its own shared reference, so the returned font stays valid for it even after
// the cache is emptied.
const RealFont& TextEngine::realize(FontObject& font) {
    if (!font.real) {
        std::string key = fontKey(font.log);
        auto it = pango_->fonts.find(key);
        if (it == pango_->fonts.end()) {
            // A bounded cache: programs that make fonts of ever new sizes start it over.
            if (pango_->fonts.size() >= 256)
                pango_->fonts.clear();
            it = pango_->fonts.emplace(key, makeFont(font.log)).first;
        }
        font.real = it->second;
    }
    return *font.real;
}

std::shared_ptr<const RealFont> TextEngine::makeFont(const LOGFONTA& log) {
    auto real = std::make_shared<RealFont>();
    real->face = familyFor(log);
    real->underline = log.lfUnderline != 0;
    real->strikeOut = log.lfStrikeOut != 0;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, real->face.c_str());
    // FW_DONTCARE becomes normal weight and the rest is held within 100 to 900, so 1000 gives 900.
    // Pango uses the same numeric scale, which allows the direct cast below.
    LONG weight =
        log.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(log.lfWeight, 100, 900);
    pango_font_description_set_weight(d, PangoWeight(weight));
    pango_font_description_set_style(d, log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    struct Measured {
        int ascent, descent, average, underlinePos, underlineThickness;
    };
    // Sets the size on the shared description and reads the metrics at that size, so after the
    // last call the description holds the final em size.
    auto measure = [&](double emPixels) {
        pango_font_description_set_absolute_size(d, emPixels * PANGO_SCALE);
        Measured m{};
        PangoFont* f = pango_font_map_load_font(pango_->map, pango_->context, d);
        // When no font loads, all metrics stay zero; the loop below then stops at its check for a
        // positive sum and never divides by zero.
        if (!f)
            return m;
        PangoFontMetrics* fm = pango_font_get_metrics(f, nullptr);
        m.ascent = toPixels(pango_font_metrics_get_ascent(fm));
        m.descent = toPixels(pango_font_metrics_get_descent(fm));
        m.average = toPixels(pango_font_metrics_get_approximate_char_width(fm));
        pango_font_metrics_unref(fm);
        g_object_unref(f);
        return m;
    };

    // A negative height is the em size; a positive one the cell height (ascent + descent),
    // reached from the font's proportions and then corrected for the rounding of the metrics.
    LONG height = log.lfHeight == 0 ? 16 : log.lfHeight;
    // A height of -12 asks for an em of 12 and is measured once. A positive height is only a first
    // guess for the em and is corrected below; a height of 0 is treated as a cell of 16.
    double em = height < 0 ? -double(height) : double(height);
    Measured m = measure(em);
    if (height > 0) {
        // Scales the em by wanted over measured cell height. If an em of 16 measures 19 for a
        // height of 16, the next try is 16 * 16 / 19, about 13.47. Rounded metrics may never hit
        // the height exactly, so it stops after three corrections.
        for (int i = 0; i < 3 && m.ascent + m.descent != height && m.ascent + m.descent > 0; ++i) {
            em = em * double(height) / double(m.ascent + m.descent);
            m = measure(em);
        }
    }
    // Ownership passes to the RealFont here, and it must happen before the layout() call below,
    // which reads font.description.
    real->description = d;

    TEXTMETRICA& tm = real->metrics;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmHeight = m.ascent + m.descent;
    // The part of the cell beyond the em: a cell of 14 with an em of 12 gives 2. It is held at 0
    // when the cell is smaller than the em.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(em)));
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = m.average;
    tm.tmWeight = weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 32;
    tm.tmLastChar = 255;
    tm.tmDefaultChar = 31;
    tm.tmBreakChar = 32;
    tm.tmItalic = log.lfItalic ? 1 : 0;
    tm.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm.tmStruckOut = log.lfStrikeOut ? 1 : 0;
    bool fixed = real->face == kMono;
    // TMPF_FIXED_PITCH set means a variable pitch, as the system has it.
    tm.tmPitchAndFamily = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH) |
                               (fixed                  ? FF_MODERN
                                : real->face == kSerif ? FF_ROMAN
                                                       : FF_SWISS));
    tm.tmCharSet = ANSI_CHARSET;
    // The width of "W" stands in for the widest character, and is raised to the average width if
    // that is larger.
    PangoLayout* widest = layout(*real, "W", {});
    tm.tmMaxCharWidth = std::max(width(widest), m.average);
    return real;
}

// Sets every property again on each call, because the layout still carries those of the previous
// text.
PangoLayout* TextEngine::layout(const RealFont& font, std::string_view text,
                                const Underlines& underlines, int wrapWidth, bool singleLine) {
    PangoLayout* l = pango_->layout;
    const char* end = nullptr;
    if (text.empty()) {
        // An empty view may have a null data pointer, so it is pointed at a real empty string.
        text = "";
    } else if (!g_utf8_validate(text.data(), gssize(text.size()), &end) ||
               std::memchr(text.data(), '\0', text.size())) {
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        // Kept in a member so that the view assigned below outlives this block. GLib replaces
        // invalid bytes and embedded NULs, so the copy as a C string is complete.
        clean_ = valid;
        g_free(valid);
        text = clean_;
    }
    pango_layout_set_font_description(l, font.description);
    pango_layout_set_single_paragraph_mode(l, singleLine);
    // Pixels become Pango units, so 100 turns into 102400; -1 is Pango's value for no wrapping.
    pango_layout_set_width(l, wrapWidth < 0 ? -1 : wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_text(l, text.data(), int(text.size()));
    if (font.underline || font.strikeOut || !underlines.empty()) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeOut)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        for (auto [first, last] : underlines) {
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // Indices count bytes, not characters, and the end is exclusive. The list takes
            // ownership of the attribute when it is inserted.
            a->start_index = guint(first);
            a->end_index = guint(last);
            pango_attr_list_insert(attrs, a);
        }
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
    } else {
        // Clears the attributes, or underlines from the previous text would show on this one.
        pango_layout_set_attributes(l, nullptr);
    }
    return l;
}

int TextEngine::width(PangoLayout* layout) const {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Rounds both edges and subtracts, so the width agrees with the pixel positions of the edges.
    // With x at 400 and a width of 1200 units, the edges round to 0 and 2, giving 2, where
    // rounding the width alone would give 1.
    return toPixels(logical.x + logical.width) - toPixels(logical.x);
}

RECT TextEngine::inkBounds(PangoLayout* layout) const {
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Ink may reach outside the logical box, as slanted glyphs do, and the logical box may exceed
    // the ink, as with spaces; the union covers both.
    RECT a{ink.x, ink.y, ink.x + ink.width, ink.y + ink.height};
    RECT b{logical.x, logical.y, logical.x + logical.width, logical.y + logical.height};
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void TextEngine::draw(cairo_t* cr, PangoLayout* layout, const RealFont& font, int x, int top,
                      COLORREF color) const {
    int baseline = toPixels(pango_layout_get_baseline(layout));
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
    // Pango places the layout's top left at the current point, but its baseline can differ from
    // the font's ascent, for instance when a fallback font makes the line taller. The shift puts
    // the baseline at top + tmAscent: with an ascent of 15 and a baseline of 18, the layout starts
    // 3 pixels above top.
    cairo_move_to(cr, x, top + font.metrics.tmAscent - baseline);
    pango_cairo_show_layout(cr, layout);
}

} // namespace afx::platform::gdi
