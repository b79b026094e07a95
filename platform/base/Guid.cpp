/*
 * Converts GUIDs to and from a braced text of fixed width; since every field is zero-padded, the
 * parser checks the length once and then reads each field at a constant offset.
 */
#include "platform/base/Guid.h"

#include <cstdint>
#include <cstdio>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace afx::platform {

std::string guidText(REFGUID g) {
    // 38 characters, braces and hyphens included, plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool parseGuid(std::string_view text, GUID& guid) {
    // Positions of the hex digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    for (std::size_t i : {9u, 14u, 19u, 24u})
        if (text[i] != '-')
            return false;
    // Relies on the length check above for its bounds. Callers ask for at most 8 digits, so value
    // cannot overflow and their narrowing casts drop nothing; "1F" gives 1 * 16 + 15 = 31.
    auto hex = [&](std::size_t from, std::size_t digits, std::uint64_t& value) {
        value = 0;
        for (std::size_t i = from; i < from + digits; ++i) {
            char c = text[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return false;
            value = value * 16 + std::uint64_t(d);
        }
        return true;
    };
    std::uint64_t v;
    GUID g{};
    if (!hex(1, 8, v))
        return false;
    g.Data1 = DWORD(v);
    if (!hex(10, 4, v))
        return false;
    g.Data2 = WORD(v);
    if (!hex(15, 4, v))
        return false;
    g.Data3 = WORD(v);
    // Where each byte's digit pair starts; 22 jumps to 25 to pass the hyphen at 24.
    const std::size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!hex(bytes[i], 2, v))
            return false;
        g.Data4[i] = BYTE(v);
    }
    // Written only once everything has parsed, so a failure leaves the caller's guid unchanged.
    guid = g;
    return true;
}

} // namespace afx::platform
