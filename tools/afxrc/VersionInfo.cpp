/*
 * Serialises a version resource by mutual recursion: encodeVersionInfo packs the fixed part and
 * passes it to node as the root's value, node writes header, key and value, and child picks the
 * form of each nested entry and calls node again. Nodes append to one shared buffer, so padding
 * depends on the offset from the resource's start, and a length can be filled in once the children
 * are written. toUtf16 supplies the code units for keys and text.
 */
#include "tools/afxrc/VersionInfo.h"

namespace afx::rc {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void set16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t v) {
    out[at] = std::uint8_t(v & 0xFF);
    out[at + 1] = std::uint8_t((v >> 8) & 0xFF);
}
void align(std::vector<std::uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}
void putText(std::vector<std::uint8_t>& out, const std::string& s) {
    for (std::uint16_t unit : toUtf16(s))
        put16(out, unit);
    put16(out, 0);
}

// Nodes are laid out relative to the resource's start, which is itself aligned.
void node(std::vector<std::uint8_t>& out, const std::string& key, std::uint32_t type,
          const std::vector<std::uint8_t>& value, std::size_t valueLength,
          const std::vector<VersionNode>& children);

void child(std::vector<std::uint8_t>& out, const VersionNode& n) {
    if (n.block) {
        node(out, n.key, 1, {}, 0, n.children);
        return;
    }
    if (!n.isText) {
        node(out, n.key, 0, n.binary, n.binary.size(), {});
        return;
    }
    // putText adds one terminator itself, so NULs already at the end would be counted twice.
    std::string text = n.text;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::vector<std::uint8_t> value;
    putText(value, text);
    // Text length is counted in 16-bit units, binary length in bytes: "1.0" with its terminator
    // takes 8 bytes and is passed as 4.
    node(out, n.key, 1, value, value.size() / 2, {});
}

void node(std::vector<std::uint8_t>& out, const std::string& key, std::uint32_t type,
          const std::vector<std::uint8_t>& value, std::size_t valueLength,
          const std::vector<VersionNode>& children) {
    // Padding goes in before start is taken, so it counts towards the parent's length but not this
    // node's.
    align(out);
    std::size_t start = out.size();
    put16(out, 0); // wLength, set below
    put16(out, std::uint32_t(valueLength));
    put16(out, type);
    putText(out, key);
    // The root key takes 32 bytes after a 6-byte header, so two zeros move the value from offset
    // 38 to 40.
    align(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const auto& c : children)
        child(out, c);
    set16(out, start, out.size() - start);
}

} // namespace

std::vector<std::uint16_t> toUtf16(const std::string& s) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t code = b;
        std::size_t length = 1;
        if (b >= 0xC2 && b <= 0xF4) {
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            // The mask keeps the lead byte's payload bits: C3 A9 gives 0xC3 & 0x1F = 3, then (3 <<
            // 6) | 0x29 = 0xE9.
            code = b & (0x7F >> length);
            bool valid = i + length <= s.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                valid = (c & 0xC0) == 0x80;
                code = (code << 6) | (c & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are refused as well. One byte is
            // then consumed, so the bytes after it are decoded afresh.
            if (!valid || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) ||
                (length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) {
                code = b;
                length = 1;
            }
        }
        // U+1F600 becomes 0xF600 after the subtraction, which splits into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(std::uint16_t(0xD800 | (code >> 10)));
            out.push_back(std::uint16_t(0xDC00 | (code & 0x3FF)));
        } else {
            out.push_back(std::uint16_t(code));
        }
        i += length;
    }
    return out;
}

std::vector<std::uint8_t> encodeVersionInfo(const VersionFixed& f,
                                            const std::vector<VersionNode>& children) {
    std::vector<std::uint8_t> fixed;
    // The order here is the binary layout: thirteen values of four bytes, 52 in all.
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, f.fileVersionMS, f.fileVersionLS,
                            f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags,
                            f.fileOS, f.fileType, f.fileSubtype, 0u, 0u})
        put32(fixed, v);
    std::vector<std::uint8_t> out;
    node(out, "VS_VERSION_INFO", 0, fixed, fixed.size(), children);
    return out;
}

} // namespace afx::rc
