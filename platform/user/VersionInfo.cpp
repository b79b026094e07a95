/*
 * Reads the version resource of a loaded module and answers queries on it. The size call and the
 * copy call both find the resource and walk its tree with eachText. The copy call lays down the
 * raw resource, a mark and then one UTF-8 text for each non-empty string value. VerQueryValueA
 * works on that buffer alone: it follows the path down the tree and, for a string, counts its
 * place in the same walk to pick the text. Copying and querying must therefore visit the strings
 * in the same order.
 */
#include "platform/user/VersionInfo.h"

#include "platform/base/Errors.h"
#include "platform/user/Module.h"
#include "platform/user/Resources.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// After the copied resource, a buffer holds this mark and then the text of every string value,
// in the order the values come, each with its terminator.
constexpr char kTextMark[4] = {'A', 'F', 'X', 't'};

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. It is applied to offsets from the
// start of the resource, not to addresses.
std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}
// Put together byte by byte, low byte first, so p need not be aligned.
std::size_t word(const BYTE* p) {
    return std::size_t(p[0] | (p[1] << 8));
}

// One node of the tree: VS_VERSIONINFO, a block, or a value.
struct Node {
    // Offsets count from the start of the resource. No two nodes share a start, so VerQueryValueA
    // uses it to recognise a node.
    std::size_t start = 0;
    std::size_t end = 0; // start + wLength
    std::string key;     // UTF-8
    std::size_t value = 0;
    // In bytes even for text, and cut so that the value stays inside the node.
    std::size_t valueBytes = 0;
    bool text = false;
    // Where the first child would begin; at or past end for a node without children.
    std::size_t children = 0;
};

// Appends one code point as one to four bytes: 0xE9 becomes C3 A9. An unpaired surrogate is not
// rejected but written as three bytes.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 units up to a terminator or the limit, as UTF-8; where the terminator ends.
std::string utf8(const BYTE* data, std::size_t at, std::size_t limit, std::size_t* after) {
    std::string out;
    while (at + 2 <= limit) {
        auto c = std::uint32_t(word(data + at));
        at += 2;
        if (c == 0)
            break;
        // A high surrogate joins a low one that follows it: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. Without its partner it passes through as it is, and the unit after it
        // is read on its own.
        if (c >= 0xD800 && c < 0xDC00 && at + 2 <= limit) {
            auto low = std::uint32_t(word(data + at));
            if (low >= 0xDC00 && low < 0xE000) {
                at += 2;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        appendUtf8(out, c);
    }
    // Past the terminator when there is one, otherwise where the limit stopped the reading.
    if (after)
        *after = at;
    return out;
}

// Reads a header of three words (length, value length, type) and the key after it. It fails if the
// header does not fit or the length is below 6 or runs past limit; callers rely on end staying
// within limit.
bool readNode(const BYTE* data, std::size_t at, std::size_t limit, Node& n) {
    if (at + 6 > limit)
        return false;
    std::size_t length = word(data + at);
    if (length < 6 || length > limit - at)
        return false;
    n.start = at;
    n.end = at + length;
    std::size_t valueLength = word(data + at + 2);
    n.text = word(data + at + 4) == 1;
    std::size_t afterKey = 0;
    n.key = utf8(data, at + 6, n.end, &afterKey);
    n.value = align4(afterKey);
    // A text value gives its length in UTF-16 units, so 5 units are 10 bytes; other values give
    // bytes.
    n.valueBytes = n.text ? valueLength * 2 : valueLength;
    // A value that runs over is shortened to the node's end rather than refused. Aligning after
    // the key can put value past the end, which leaves no bytes.
    if (n.value > n.end || n.valueBytes > n.end - n.value)
        n.valueBytes = n.value > n.end ? 0 : n.end - n.value;
    n.children = align4(n.value + n.valueBytes);
    return true;
}

// Calls visit for every string value, depth first; false if the tree is malformed.
template <class Visit>
bool eachText(const BYTE* data, std::size_t at, std::size_t limit, Visit& visit, int depth) {
    // The root is depth 0; nesting deeper than 16 counts as malformed, which bounds the recursion.
    Node n;
    if (depth > 16 || !readNode(data, at, limit, n))
        return false;
    // Empty strings are not visited, so they have no text in the appended area. VerQueryValueA
    // answers them before it counts places.
    if (n.text && n.valueBytes > 0)
        visit(n);
    // readNode refuses lengths below 6, so each step moves forward and the loop ends. Fewer than
    // six bytes left over are ignored.
    for (std::size_t c = n.children; c + 6 <= n.end;) {
        Node child;
        if (!readNode(data, c, n.end, child) || !eachText(data, c, n.end, visit, depth + 1))
            return false;
        c = align4(child.end);
    }
    return true;
}

// The bytes of the version resource of a loaded module named by its file.
bool versionResource(LPCSTR file, const BYTE*& data, std::size_t& size) {
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HMODULE module = nullptr;
    char path[PATH_MAX];
    char wanted[PATH_MAX];
    // The executable is recognised by its path, as given or after realpath, and then asked for
    // with a null name. Other files are looked up by the name the caller gave.
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n > 0 && n < sizeof path &&
        (std::strcmp(path, file) == 0 ||
         (::realpath(file, wanted) && std::strcmp(path, wanted) == 0)))
        module = GetModuleHandleA(nullptr);
    if (!module)
        module = GetModuleHandleA(file);
    if (!module) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The module's version resource: VS_VERSION_INFO, which is 1 where headers define it.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(1), RT_VERSION);
    if (!found)
        found = FindResourceA(module, "VS_VERSION_INFO", RT_VERSION);
    if (!found) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    size = SizeofResource(module, found);
    if (!data || size < 6 || word(data) > size) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    // The length in the first word replaces the section's size. VerQueryValueA knows only that
    // word, so both must derive the mark's position from the same number.
    size = word(data);
    return true;
}

// Returns 0 for a malformed tree. A resource of 90 bytes needs 92 + 4 plus each text with its
// terminator.
std::size_t neededSize(const BYTE* data, std::size_t size) {
    std::size_t text = 0;
    auto count = [&](const Node& n) {
        text += utf8(data, n.value, n.value + n.valueBytes, nullptr).size() + 1;
    };
    if (!eachText(data, 0, size, count, 0))
        return 0;
    return align4(size) + sizeof kTextMark + text;
}

} // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    const BYTE* data = nullptr;
    std::size_t size = 0;
    if (!versionResource(lptstrFilename, data, size))
        return 0;
    std::size_t needed = neededSize(data, size);
    if (!needed)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return DWORD(needed);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
    (void)dwHandle;
    const BYTE* data = nullptr;
    std::size_t size = 0;
    if (!versionResource(lptstrFilename, data, size))
        return FALSE;
    std::size_t needed = neededSize(data, size);
    if (!needed) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    // A short buffer is refused before anything is written to it.
    if (!lpData || dwLen < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<BYTE*>(lpData);
    // Clears the padding between the resource and the mark too.
    std::memset(out, 0, needed);
    std::memcpy(out, data, size);
    std::size_t at = align4(size);
    std::memcpy(out + at, kTextMark, sizeof kTextMark);
    at += sizeof kTextMark;
    auto copy = [&](const Node& n) {
        std::string s = utf8(data, n.value, n.value + n.valueBytes, nullptr);
        std::memcpy(out + at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
    };
    // The result can be ignored, as neededSize has already walked these same bytes successfully.
    eachText(data, 0, size, copy, 0);
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, LPUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* data = static_cast<const BYTE*>(pBlock);
    std::size_t size = word(data);
    // The mark must stand right after the aligned resource, so a block GetFileVersionInfoA did not
    // fill is normally turned away here.
    if (size < 6 || std::memcmp(data + align4(size), kTextMark, sizeof kTextMark) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    Node node;
    if (!readNode(data, 0, size, node)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Down the path, one key at a time.
    std::string path = lpSubBlock;
    std::size_t pos = 0;
    int depth = 0;
    while (pos < path.size()) {
        // Runs of separators count as one, so a path of separators alone, or an empty one, stays
        // at the root.
        while (pos < path.size() && path[pos] == '\\')
            ++pos;
        if (pos == path.size())
            break;
        std::size_t end = path.find('\\', pos);
        std::string key = path.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? path.size() : end;
        bool found = false;
        // depth is not reset between levels: it limits the nodes examined for the whole path to
        // 4095.
        for (std::size_t c = node.children; c + 6 <= node.end && ++depth < 4096;) {
            Node child;
            if (!readNode(data, c, node.end, child))
                break;
            if (::strcasecmp(child.key.c_str(), key.c_str()) == 0) {
                // Offsets are relative to the resource, not to the parent, so the child can simply
                // take the parent's place.
                node = child;
                found = true;
                break;
            }
            c = align4(child.end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
    }
    // Binary and empty values are answered from the copied resource itself. Without any bytes the
    // result is FALSE, though the pointer and length are still set.
    if (!node.text || node.valueBytes == 0) {
        *lplpBuffer = const_cast<BYTE*>(data + node.value);
        if (puLen)
            *puLen = UINT(node.valueBytes);
        return node.valueBytes > 0;
    }
    // A string: its text in the area after the resource, found by its place among the strings.
    std::size_t index = 0;
    std::size_t wanted = 0;
    bool seen = false;
    auto locate = [&](const Node& n) {
        if (n.start == node.start) {
            wanted = index;
            seen = true;
        }
        ++index;
    };
    if (!eachText(data, 0, size, locate, 0) || !seen) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const char* text = reinterpret_cast<const char*>(data + align4(size) + sizeof kTextMark);
    // Each stored text ends at its first terminator, since utf8 stops there, so strlen steps over
    // exactly one value at a time.
    for (std::size_t i = 0; i < wanted; ++i)
        text += std::strlen(text) + 1;
    *lplpBuffer = const_cast<char*>(text);
    if (puLen)
        *puLen = UINT(std::strlen(text) + 1);
    return TRUE;
}
