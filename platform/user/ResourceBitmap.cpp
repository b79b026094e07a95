/*
 * Turns a module's bitmap resource into a 32-bit bitmap of the drawing layer. LoadBitmapA gets the
 * resource's bytes, parse checks them and describes them in a Dib, and pixel then reads one pixel
 * at a time from a row, whatever the depth, so that the rows can be written top first for
 * CreateBitmap. The bounds checks on the image data sit in parse: pixel indexes its row unchecked
 * and relies on a Dib that parse accepted. A Dib borrows the resource's bytes, which must stay in
 * place until the conversion ends.
 */
#include "platform/user/ResourceBitmap.h"

#include "platform/base/Errors.h"
#include "platform/user/Module.h"
#include "platform/user/Resources.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using afx::platform::read16;
using afx::platform::read32;

// A channel of a bit-field pixel scaled to eight bits.
BYTE channel(std::uint32_t pixel, std::uint32_t mask) {
    // With no bits set the shift below would be 32, which is undefined for a 32-bit value.
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t v = (pixel & mask) >> shift;
    // The guard keeps the shift below 32. For a five-bit mask max is 31, so 31 becomes 255 and 16
    // becomes 16 * 255 / 31 = 131.
    std::uint32_t max = (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
    return BYTE(max ? v * 255 / max : 0);
}

// The masks serve 16- and 32-bit pixels, the palette 1-, 4- and 8-bit ones; 24-bit pixels use
// neither. bits points into the resource and is not owned.
struct Dib {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    const BYTE* bits = nullptr;
    std::size_t stride = 0;
};

// Reads the header, masks and palette of a DIB and checks that its rows lie inside it.
bool parse(const BYTE* data, std::size_t size, Dib& dib) {
    // Twelve bytes is the shortest header accepted, and covers the reads of the first branch.
    if (size < 12)
        return false;
    std::uint32_t header = read32(data);
    std::size_t at = header;
    std::uint32_t compression = 0;
    std::size_t colors = 0;
    std::size_t entry = 4;
    // The short header has unsigned 16-bit sizes, so its rows are bottom-up, and palette entries
    // of three bytes instead of four.
    if (header == 12) {
        dib.width = read16(data + 4);
        dib.height = read16(data + 6);
        dib.bitCount = read16(data + 10);
        entry = 3;
    } else if (header >= 40 && header <= size) {
        auto width = std::int32_t(read32(data + 4));
        auto height = std::int32_t(read32(data + 8));
        dib.bitCount = read16(data + 14);
        compression = read32(data + 16);
        colors = read32(data + 32);
        // INT32_MIN has no positive counterpart, so the negation below would overflow.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return false;
        dib.width = width;
        dib.topDown = height < 0;
        dib.height = height < 0 ? -height : height;
        if (compression == 3) { // BI_BITFIELDS: masks in the header, or after a short one
            const BYTE* masks = data + 40;
            // After a 40-byte header the masks take 12 more bytes, which the palette and rows must
            // start behind. In a longer header they lie at the same offset, inside it.
            if (header == 40) {
                if (size < 52)
                    return false;
                at += 12;
            }
            for (std::size_t i = 0; i < 3; ++i)
                dib.masks[i] = read32(masks + 4 * i);
        } else if (compression != 0) {
            return false; // compressed images are not decoded
        }
    } else {
        return false;
    }
    // This also catches zero sizes from the short header. At four bytes a pixel, the limit of 2^28
    // pixels keeps the output within 1 GiB.
    if (dib.width <= 0 || dib.height <= 0 || dib.width > 32768 || dib.height > 32768 ||
        std::uint64_t(dib.width) * std::uint64_t(dib.height) > (std::uint64_t(1) << 28))
        return false;
    switch (dib.bitCount) {
    case 1:
    case 4:
    case 8:
        // Zero means a full palette: 16 entries at 4 bits. A count too large for the depth is cut
        // to the same number.
        if (colors == 0 || colors > (std::size_t(1) << dib.bitCount))
            colors = std::size_t(1) << dib.bitCount;
        break;
    case 16:
        if (compression == 0)
            dib.masks[0] = 0x7C00, dib.masks[1] = 0x03E0, dib.masks[2] = 0x001F;
        colors = 0;
        break;
    case 24:
    case 32:
        if (compression == 0 && dib.bitCount == 32)
            dib.masks[0] = 0xFF0000, dib.masks[1] = 0xFF00, dib.masks[2] = 0xFF;
        colors = 0;
        break;
    default:
        return false;
    }
    if (compression == 3 && dib.bitCount != 16 && dib.bitCount != 32)
        return false;
    // Tested in this order, and by subtraction, so that size - at cannot wrap.
    if (at > size || colors * entry > size - at)
        return false;
    for (std::size_t i = 0; i < colors; ++i) {
        const BYTE* p = data + at + i * entry;
        // Entries are stored blue, green, red; a fourth byte, if there is one, is skipped.
        dib.palette.push_back(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                              std::uint32_t(p[2]) << 16);
    }
    at += colors * entry;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
    // 12 bytes.
    dib.stride = (std::size_t(dib.width) * std::size_t(dib.bitCount) + 31) / 32 * 4;
    if (dib.stride * std::size_t(dib.height) > size - at)
        return false;
    dib.bits = data + at;
    return true;
}

// The pixel at (x, y) of a row as 0x00RRGGBB.
std::uint32_t pixel(const Dib& dib, const BYTE* row, int x) {
    auto fromMasks = [&](std::uint32_t v) {
        return std::uint32_t(channel(v, dib.masks[0])) << 16 |
               std::uint32_t(channel(v, dib.masks[1])) << 8 | channel(v, dib.masks[2]);
    };
    // An index past a short palette gives black instead of a read outside it.
    auto indexed = [&](std::size_t i) { return i < dib.palette.size() ? dib.palette[i] : 0u; };
    auto ux = std::size_t(x);
    switch (dib.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0.
        return indexed((row[ux / 8] >> (7 - ux % 8)) & 1);
    case 4:
        // Even pixels are in the high half of the byte.
        return indexed((row[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF);
    case 8:
        return indexed(row[ux]);
    case 16:
        return fromMasks(read16(row + 2 * ux));
    case 24:
        return std::uint32_t(row[3 * ux]) | std::uint32_t(row[3 * ux + 1]) << 8 |
               std::uint32_t(row[3 * ux + 2]) << 16;
    default:
        return fromMasks(read32(row + 4 * ux));
    }
}

} // namespace

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!lpBitmapName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!hInstance) {
        // The system's predefined bitmaps (OBM_*) are not provided.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HRSRC found = FindResourceA(hInstance, lpBitmapName, RT_BITMAP);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(hInstance, found);
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    DWORD size = SizeofResource(hInstance, found);
    Dib dib;
    // A failed LoadResource ends here too, since LockResource answers null for a null handle.
    if (!data || !parse(data, size, dib)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Top-down rows of 32-bit pixels, blue first, as CreateBitmap takes them.
    std::vector<BYTE> out(std::size_t(dib.width) * std::size_t(dib.height) * 4);
    for (int y = 0; y < dib.height; ++y) {
        // Bottom-up images store the last row first: with a height of 3, y = 0 reads row 2.
        int sourceRow = dib.topDown ? y : dib.height - 1 - y;
        const BYTE* row = dib.bits + std::size_t(sourceRow) * dib.stride;
        BYTE* dest = out.data() + std::size_t(y) * std::size_t(dib.width) * 4;
        for (int x = 0; x < dib.width; ++x) {
            std::uint32_t rgb = pixel(dib, row, x);
            BYTE* p = dest + std::size_t(x) * 4;
            p[0] = BYTE(rgb & 0xFF);
            p[1] = BYTE((rgb >> 8) & 0xFF);
            p[2] = BYTE((rgb >> 16) & 0xFF);
            p[3] = 0;
        }
    }
    return CreateBitmap(dib.width, dib.height, 1, 32, out.data());
}
