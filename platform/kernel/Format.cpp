/*
 * Turns values into text in buffers the caller owns: wsprintfA hands its arguments to wvsprintfA,
 * while _itoa and formatPointer produce their digits by hand.
 */
#include "platform/kernel/Format.h"

#include <cstdio>

namespace {
constexpr int kWsprintfLimit = 1024;
}

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut)
        return 0;
    if (!lpFmt) {
        *lpOut = '\0';
        return 0;
    }
    int n = std::vsnprintf(lpOut, kWsprintfLimit, lpFmt, arglist);
    if (n < 0) {
        *lpOut = '\0';
        return 0;
    }
    // vsnprintf reports the length the full text would have had, so a cut text is answered with
    // the 1023 characters really stored.
    return n < kWsprintfLimit ? n : kWsprintfLimit - 1;
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    int n = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return n;
}

char* _itoa(int value, char* buffer, int radix) {
    if (!buffer)
        return nullptr;
    if (radix < 2 || radix > 36) {
        *buffer = '\0';
        return buffer;
    }
    bool negative = radix == 10 && value < 0;
    // Negation in unsigned arithmetic is defined for INT_MIN as well.
    unsigned magnitude = negative ? 0u - unsigned(value) : unsigned(value);
    // Radix 2 needs the most digits, 32 for a 32-bit value; they come out lowest first and are
    // copied back in reverse.
    char digits[33];
    int n = 0;
    do {
        unsigned d = magnitude % unsigned(radix);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= unsigned(radix);
    } while (magnitude);
    char* p = buffer;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = '\0';
    return buffer;
}

namespace afx::platform {

std::size_t formatPointer(const void* value, char (&out)[kPointerTextSize]) {
    static const char kHex[] = "0123456789ABCDEF";
    auto bits = reinterpret_cast<std::uintptr_t>(value);
    constexpr std::size_t digits = 2 * sizeof(void*);
    // Takes the top four bits first: with 8-byte pointers, i = 0 shifts by 60 and i = 15 by 0.
    for (std::size_t i = 0; i < digits; ++i)
        out[i] = kHex[(bits >> (4 * (digits - 1 - i))) & 15];
    out[digits] = ' ';
    out[digits + 1] = '\0';
    return digits + 1;
}

} // namespace afx::platform
