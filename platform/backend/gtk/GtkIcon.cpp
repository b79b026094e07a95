/*
 * Picks the largest square image of an icon that can be decoded and files it as a PNG in a hicolor
 * theme directory under the runtime directory, returning the icon name and the search path that
 * lead to it. Each image is decoded to a cairo surface, as PNG if it has that signature and
 * otherwise as a DIB. The file name contains a hash of size and pixels, so an icon already filed
 * is found by name and not written again. Failure at any stage returns false and leaves the output
 * untouched.
 */
#include "platform/backend/gtk/GtkIcon.h"
#include "platform/kernel/RuntimeDir.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::platform::gtk {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Reads a little-endian number of up to 4 bytes, highest byte first: 28 00 00 00 gives 0x28, or
// 40. It checks no bounds, so the caller must know that at + bytes lies inside b.
std::uint32_t le(const std::vector<BYTE>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

// The read position in a PNG held in memory; at stays within the size, so the subtraction in
// readPng cannot wrap.
struct PngReader {
    const std::vector<BYTE>* bytes;
    std::size_t at = 0;
};

// Delivers the full length or fails; a truncated image thus ends as an error status on the
// surface.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->bytes->size() - r->at < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// An icon image held as a DIB: the colour bits bottom-up, then the 1-bit mask (set where the
// icon is transparent); 32-bit images carry their own alpha and use the mask only if all of it
// is zero.
Surface decodeDib(const std::vector<BYTE>& b) {
    Surface none(nullptr, cairo_surface_destroy);
    if (b.size() < 40)
        return none;
    std::uint32_t header = le(b, 0, 4);
    auto width = std::int32_t(le(b, 4, 4));
    // The stored height counts the colour rows and the mask rows together: 64 means an icon 32
    // high. Negative heights are refused below.
    auto height = std::int32_t(le(b, 8, 4)) / 2;
    int bits = int(le(b, 14, 2));
    std::uint32_t compression = le(b, 16, 4);
    std::uint32_t used = le(b, 32, 4);
    if (header < 40 || header > b.size() || width <= 0 || height <= 0 || width > 1024 ||
        height > 1024 || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return none;
    // A zero count means the full palette for the depth, so 4 bits give 16 entries; deeper images
    // have none.
    std::size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    if (colours > 256)
        return none;
    std::size_t palette = header;
    std::size_t pixels = palette + 4 * colours;
    // Rows are padded to 4 bytes: 17 pixels at 24 bits are 408 bits, which round up to 13 words,
    // or 52 bytes.
    std::size_t stride = ((std::size_t(width) * std::size_t(bits) + 31) / 32) * 4;
    std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
    std::size_t mask = pixels + stride * std::size_t(height);
    // A missing or short mask is tolerated and the image is then drawn without it, whereas missing
    // colour bits reject the image. This check is what keeps the pixel reads below in range.
    bool hasMask = mask + maskStride * std::size_t(height) <= b.size();
    if (mask > b.size())
        return none;

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return none;
    // cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards.
    cairo_surface_flush(surface.get());
    unsigned char* out = cairo_image_surface_get_data(surface.get());
    int outStride = cairo_image_surface_get_stride(surface.get());
    bool anyAlpha = false;
    if (bits == 32)
        for (std::int32_t y = 0; y < height && !anyAlpha; ++y)
            for (std::int32_t x = 0; x < width && !anyAlpha; ++x)
                anyAlpha =
                    b[pixels + std::size_t(height - 1 - y) * stride + 4 * std::size_t(x) + 3];
    for (std::int32_t y = 0; y < height; ++y) {
        // Output row 0 is the last stored row, since the image is held bottom-up.
        std::size_t row = pixels + std::size_t(height - 1 - y) * stride;
        std::size_t maskRow = mask + std::size_t(height - 1 - y) * maskStride;
        auto* line = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t(y) * outStride);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t r = 0, g = 0, bl = 0, a = 255;
            if (bits >= 24) {
                std::size_t p = row + std::size_t(x) * std::size_t(bits / 8);
                bl = b[p], g = b[p + 1], r = b[p + 2];
                if (bits == 32 && anyAlpha)
                    a = b[p + 3];
            } else {
                std::size_t bit = std::size_t(x) * std::size_t(bits);
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte
                // 1, shift 0, the low half.
                unsigned index =
                    (b[row + bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
                // A short palette can leave indices without an entry; they take colour 0 instead
                // of reading into the pixels.
                if (index >= colours)
                    index = 0;
                std::size_t q = palette + 4 * std::size_t(index);
                bl = b[q], g = b[q + 1], r = b[q + 2];
            }
            if (!(bits == 32 && anyAlpha) && hasMask &&
                (b[maskRow + std::size_t(x) / 8] >> (7 - x % 8) & 1))
                a = 0;
            // cairo keeps premultiplied pixels.
            line[x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (bl * a / 255);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

Surface decode(const IconImage& image) {
    static const BYTE pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (image.bits.size() >= sizeof pngSignature &&
        std::equal(std::begin(pngSignature), std::end(pngSignature), image.bits.begin())) {
        PngReader reader{&image.bits};
        Surface s(cairo_image_surface_create_from_png_stream(readPng, &reader),
                  cairo_surface_destroy);
        // cairo reports failure through a surface in an error state, not a null pointer, so the
        // status is turned into the null that callers test.
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
            return {nullptr, cairo_surface_destroy};
        return s;
    }
    return decodeDib(image.bits);
}

std::string hexHash(cairo_surface_t* s) {
    // FNV-1a over the size and the pixels: the same icon keeps its name and file.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    int w = cairo_image_surface_get_width(s), ht = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    mix(std::uint64_t(w));
    mix(std::uint64_t(ht));
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Hashes 4 * w bytes of a row, not the stride, so padding cannot change the name.
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < 4 * w; ++x)
            mix(data[std::ptrdiff_t(y) * stride + x]);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Creates one level only, so parents must be made first; a name that already exists counts as
// success.
bool makeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A theme name keeps to letters, digits, '-' and '_'.
std::string safeName(const std::string& program) {
    std::string name;
    // "My App.exe" becomes "My_App_exe"; a slash is replaced too, so the name cannot add a path
    // level. The cast is needed because isalnum is undefined for negative chars.
    for (char c : program)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return name.empty() ? "program" : name;
}

} // namespace

bool writeIconToTheme(const std::vector<IconImage>& images, const std::string& program,
                      IconInTheme& out) {
    Surface best(nullptr, cairo_surface_destroy);
    for (const auto& image : images) {
        Surface s = decode(image);
        if (!s)
            continue;
        // Only square images: the theme files an icon by one size.
        int w = cairo_image_surface_get_width(s.get());
        if (w != cairo_image_surface_get_height(s.get()))
            continue;
        // Strictly larger, so the first of two equal sizes is kept.
        if (!best || w > cairo_image_surface_get_width(best.get()))
            best = std::move(s);
    }
    if (!best)
        return false;
    auto root = runtimeDirectory("icons");
    if (!root)
        return false;
    int size = cairo_image_surface_get_width(best.get());
    std::string name = "afx-" + safeName(program) + "-" + hexHash(best.get());
    std::string dir = *root + "/hicolor";
    std::string sized = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
    std::string apps = sized + "/apps";
    if (!makeDirectory(dir) || !makeDirectory(sized) || !makeDirectory(apps))
        return false;
    std::string file = apps + "/" + name + ".png";
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name is refused below like
    // anything else that is not a regular file.
    if (::lstat(file.c_str(), &st) != 0) {
        // Written aside and renamed, so a display never finds half a file.
        std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
        if (cairo_surface_write_to_png(best.get(), temporary.c_str()) != CAIRO_STATUS_SUCCESS ||
            ::rename(temporary.c_str(), file.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
    } else if (!S_ISREG(st.st_mode)) {
        return false;
    }
    out.name = name;
    out.searchPath = *root;
    return true;
}

} // namespace afx::platform::gtk
