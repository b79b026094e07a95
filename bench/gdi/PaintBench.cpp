// A full paint of an 800x600 window (background, a band per line, 36 lines of text) through
// FillRect and TextOutA, against the same cairo and Pango calls made directly on a surface of
// the same size. Rounds of the two alternate in one process; the median ratio is printed
// (the goal: within 1.2).
#include "platform/Win32.h"
#include "platform/gdi/WindowImage.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// 36 lines of 16 pixels take 576 of the 600 rows, so every band and line of text starts inside the
// image.
constexpr int kLines = 36;
constexpr int kLineHeight = 16;
// Plain ASCII, so the byte count from strlen suits both TextOutA and Pango, which expects UTF-8.
constexpr const char* kText =
    "The quick brown fox jumps over the lazy dog; 0123456789 (pack my box with five dozen)";

// No window is created: the value only serves as the key under which the image is made, drawn on
// and dropped, so all three calls must use the same one.
HWND window() {
    return reinterpret_cast<HWND>(std::uintptr_t(0xB0B));
}

// Only one instance may live at a time, since all share the handle from window() and the first
// destructor would drop the image under the other. The benchmark functions keep to this by
// destroying theirs before main makes its own.
struct Platform {
    // A negative height asks for a character height of 13 pixels instead of a cell height,
    // matching the absolute size set in Direct.
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HBRUSH background = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH band = CreateSolidBrush(RGB(230, 236, 245));
    Platform() { afx::platform::resizeWindowImage(window(), kWidth, kHeight); }
    ~Platform() {
        afx::platform::dropWindowImage(window());
        DeleteObject(font);
        DeleteObject(background);
        DeleteObject(band);
    }

    void paint() const {
        HDC dc = afx::platform::createWindowDC(window(), window(), POINT{0, 0},
                                               {RECT{0, 0, kWidth, kHeight}});
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, background);
        HGDIOBJ old = SelectObject(dc, font);
        // The text is drawn over the band of its line; the default opaque mode would fill the
        // text's background and hide part of the band.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(20, 20, 20));
        int n = int(std::strlen(kText));
        for (int i = 0; i < kLines; ++i) {
            // The band covers the upper half of its line: for i = 2 it spans rows 32 to 40, and
            // the text starts at row 32 too.
            RECT r{0, i * kLineHeight, kWidth, i * kLineHeight + kLineHeight / 2};
            FillRect(dc, &r, band);
            TextOutA(dc, 8, i * kLineHeight, kText, n);
        }
        // The font must not stay selected in a device context when the destructor deletes it.
        SelectObject(dc, old);
        afx::platform::releaseWindowDC(dc, nullptr);
    }
};

struct Direct {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");

    Direct() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        // The context keeps its own copy of the options, so they can be destroyed right after.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96);
        // An absolute size is in device units and ignores the resolution set above: 13 *
        // PANGO_SCALE is 13 pixels.
        pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
        layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
    }
    ~Direct() {
        g_object_unref(layout);
        g_object_unref(context);
        pango_font_description_free(font);
        cairo_surface_destroy(surface);
    }

    void paint() const {
        // Created and destroyed in every paint, as the other side does with its device context, so
        // both timings include that setup.
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, kWidth, kHeight);
        cairo_fill(cr);
        int n = int(std::strlen(kText));
        for (int i = 0; i < kLines; ++i) {
            cairo_set_source_rgb(cr, 230 / 255.0, 236 / 255.0, 245 / 255.0);
            cairo_rectangle(cr, 0, i * kLineHeight, kWidth, kLineHeight / 2.0);
            cairo_fill(cr);
            // Setting the text makes Pango lay the line out again, even for the same string. Moved
            // out of the loop, 35 of the 36 layouts would drop out of the baseline.
            pango_layout_set_text(layout, kText, n);
            cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
            cairo_move_to(cr, 8, i * kLineHeight);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
};

void BM_PlatformPaint(benchmark::State& state) {
    Platform p;
    for (auto _ : state)
        p.paint();
}
void BM_DirectPaint(benchmark::State& state) {
    Direct d;
    for (auto _ : state)
        d.paint();
}
BENCHMARK(BM_PlatformPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPaint)->Unit(benchmark::kMicrosecond);

template <class T> double microsPerPaint(const T& painter, int paints) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < paints; ++i)
        painter.paint();
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / paints;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Platform platform;
    Direct direct;
    // One untimed paint each, so that first-use work such as loading fonts does not land in the
    // first round.
    platform.paint();
    direct.paint();
    // An odd number of rounds gives the median a true middle element, index 10 of 21.
    constexpr int kRounds = 21;
    constexpr int kPaints = 20;
    std::vector<double> ratios;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < kRounds; ++round) {
        double a = microsPerPaint(platform, kPaints);
        double b = microsPerPaint(direct, kPaints);
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The ratio is the median of the per-round ratios, so it need not equal the quotient of the
    // two times printed beside it. Rounds of 10/5, 12/10 and 9/9 give 1.2, while the medians 10
    // and 9 give 1.11.
    std::printf("800x600 paint, FillRect + TextOutA / direct cairo + Pango: %.2f "
                "(median of %d rounds; %.0f us / %.0f us)\n",
                median(ratios), kRounds, median(ours), median(theirs));
    return 0;
}
