// The C runtime's and the Win32 API's text helpers that classic programs call by their Windows
// names: case-blind comparison, in-place case changes, number-to-text conversions, the bounded
// copies of the "_s" family, and the lstr* functions. Every bounded form terminates its result.
#pragma once

#include "platform/base/CString.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif
#ifndef _countof
// Needs a true array: a pointer would give the pointer's size divided by the element's.
#define _countof(array) (sizeof(array) / sizeof((array)[0]))
#endif
#ifndef ARRAYSIZE
#define ARRAYSIZE(array) _countof(array)
#endif

#define ZeroMemory(destination, length) std::memset((destination), 0, (length))
#define FillMemory(destination, length, fill) std::memset((destination), (fill), (length))
// The two ranges must not overlap; MoveMemory accepts ranges that do.
#define CopyMemory(destination, source, length) std::memcpy((destination), (source), (length))
#define MoveMemory(destination, source, length) std::memmove((destination), (source), (length))

typedef int errno_t;

// Neither pointer may be null here, whereas lstrcmpiA takes null as an empty string.
inline int _stricmp(const char* a, const char* b) {
    return ::strcasecmp(a, b);
}
inline int _strnicmp(const char* a, const char* b, std::size_t n) {
    return ::strncasecmp(a, b, n);
}
inline int _strcmpi(const char* a, const char* b) {
    return ::strcasecmp(a, b);
}
// The copy comes from malloc, so the caller releases it with free.
inline char* _strdup(const char* s) {
    return ::strdup(s);
}
// Works in place and passes null through. The cast to unsigned char is needed because tolower is
// undefined for negative values, which bytes above 127 have where char is signed.
inline char* _strlwr(char* s) {
    for (char* p = s; p && *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}
inline char* _strupr(char* s) {
    for (char* p = s; p && *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}
inline char* _strrev(char* s) {
    // The test for an empty string keeps b from starting before the text. The swaps stop when the
    // pointers meet, so the middle character of an odd length stays put.
    if (s && *s) {
        for (char *a = s, *b = s + std::strlen(s) - 1; a < b; ++a, --b) {
            char c = *a;
            *a = *b;
            *b = c;
        }
    }
    return s;
}

namespace afx::compat {
// value in base 2 to 36; negative only in base 10, as the runtime does.
inline char* integerText(unsigned long long magnitude, bool negative, char* out, int radix) {
    if (!out)
        return out;
    if (radix < 2 || radix > 36) {
        *out = '\0';
        return out;
    }
    char digits[72];
    int n = 0;
    // Runs at least once, so that zero becomes "0" rather than an empty string.
    do {
        int d = int(magnitude % unsigned(radix));
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= unsigned(radix);
    } while (magnitude);
    char* p = out;
    if (negative)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = '\0';
    return out;
}
} // namespace afx::compat

inline char* _i64toa(long long value, char* out, int radix) {
    bool negative = radix == 10 && value < 0;
    // Negated as unsigned because the smallest long long has no positive counterpart; its
    // magnitude, 9223372036854775808, fits only the unsigned type.
    unsigned long long magnitude =
        negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    return afx::compat::integerText(magnitude, negative, out, radix);
}
inline char* _ui64toa(unsigned long long value, char* out, int radix) {
    return afx::compat::integerText(value, false, out, radix);
}
inline char* _itoa(int value, char* out, int radix) {
    // Outside base 10 the value is first cut to unsigned int, so -1 in base 16 gives "ffffffff"
    // with a 32-bit int; widening it directly would give sixteen digits.
    return radix == 10 ? _i64toa(value, out, radix) : _ui64toa(unsigned(value), out, radix);
}
inline char* _ltoa(long value, char* out, int radix) {
    return radix == 10 ? _i64toa(value, out, radix) : _ui64toa((unsigned long)value, out, radix);
}
inline char* _ultoa(unsigned long value, char* out, int radix) {
    return _ui64toa(value, out, radix);
}
inline long long _atoi64(const char* s) {
    return s ? std::atoll(s) : 0;
}

inline int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args) {
    // Answers the length the whole text needs, even when it was cut: a result of count or more
    // means truncation.
    return std::vsnprintf(buffer, count, format, args);
}
inline int _snprintf(char* buffer, std::size_t count, const char* format, ...)
    AFX_PRINTF_FORMAT(3, 4);
inline int _snprintf(char* buffer, std::size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}
// Chosen when anyCString accepts the argument types; each argument passes through varArg before it
// reaches the C variadic call, which is not made for class objects.
template <class... Args>
requires afx::platform::anyCString<Args...>
int _snprintf(char* buffer, std::size_t count, const char* format, const Args&... args) {
    return std::snprintf(buffer, count, format, afx::platform::varArg(args)...);
}

// The bounded forms: a destination too small gets an empty string and the answer ERANGE.
inline errno_t strcpy_s(char* destination, std::size_t size, const char* source) {
    if (!destination || size == 0)
        return EINVAL;
    if (!source) {
        *destination = '\0';
        return EINVAL;
    }
    std::size_t n = std::strlen(source);
    // Equality is already too long, as the zero needs a place: size 4 takes "abc" but answers
    // ERANGE for "abcd".
    if (n >= size) {
        *destination = '\0';
        return ERANGE;
    }
    std::memcpy(destination, source, n + 1);
    return 0;
}
inline errno_t strncpy_s(char* destination, std::size_t size, const char* source,
                         std::size_t count) {
    if (!destination || size == 0)
        return EINVAL;
    if (!source) {
        *destination = '\0';
        return EINVAL;
    }
    // Reads at most count characters, so source need not be terminated within them. Cutting at
    // count is no error: with size 4, "abcdef" and count 3 give "abc", while count 4 gives ERANGE.
    std::size_t n = ::strnlen(source, count);
    if (n >= size) {
        *destination = '\0';
        return ERANGE;
    }
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return 0;
}
inline errno_t strcat_s(char* destination, std::size_t size, const char* source) {
    if (!destination || size == 0)
        return EINVAL;
    std::size_t used = ::strnlen(destination, size);
    // used equals size when the destination has no zero within its bounds, so there is no end to
    // append to.
    if (used == size || !source) {
        *destination = '\0';
        return EINVAL;
    }
    // A failed append empties the whole destination, not just the added part. With size 8 and
    // "abcde" present, 3 places remain: "fg" fits, "fgh" leaves an empty string and ERANGE.
    return strcpy_s(destination + used, size - used, source) == 0 ? 0
                                                                  : (*destination = '\0', ERANGE);
}
// The size is deduced from the array; a destination known only by pointer has to use the form that
// takes a size.
template <std::size_t N> errno_t strcpy_s(char (&destination)[N], const char* source) {
    return strcpy_s(destination, N, source);
}
template <std::size_t N> errno_t strcat_s(char (&destination)[N], const char* source) {
    return strcat_s(destination, N, source);
}
template <std::size_t N>
errno_t strncpy_s(char (&destination)[N], const char* source, std::size_t count) {
    return strncpy_s(destination, N, source, count);
}
inline int vsprintf_s(char* buffer, std::size_t size, const char* format, va_list args) {
    if (!buffer || size == 0 || !format)
        return -1;
    int n = std::vsnprintf(buffer, size, format, args);
    // vsnprintf reports the full length, so size or more means the text was cut. The partial text
    // is discarded here, whereas _snprintf keeps it.
    if (n < 0 || std::size_t(n) >= size) {
        *buffer = '\0';
        return -1;
    }
    return n;
}
inline int sprintf_s(char* buffer, std::size_t size, const char* format, ...)
    AFX_PRINTF_FORMAT(3, 4);
inline int sprintf_s(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}
template <class... Args>
requires afx::platform::anyCString<Args...>
int sprintf_s(char* buffer, std::size_t size, const char* format, const Args&... args) {
    return sprintf_s(buffer, size, format, afx::platform::varArg(args)...);
}
template <std::size_t N, class... Args>
int sprintf_s(char (&buffer)[N], const char* format, const Args&... args) {
    return sprintf_s(buffer, N, format, afx::platform::varArg(args)...);
}

// The Win32 API's own text functions.
inline int lstrlenA(LPCSTR s) {
    return s ? int(std::strlen(s)) : 0;
}
// The destination must have room for the whole source and its zero; null on either side writes
// nothing and answers null.
inline LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    return destination && source ? std::strcpy(destination, source) : nullptr;
}
inline LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength) {
    if (!destination || !source || maxLength <= 0)
        return nullptr;
    // maxLength counts the zero: 4 turns "abcdef" into "abc", and 1 gives an empty string.
    std::size_t n = ::strnlen(source, std::size_t(maxLength - 1));
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}
inline LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    return destination && source ? std::strcat(destination, source) : nullptr;
}
inline int lstrcmpA(LPCSTR a, LPCSTR b) {
    // Null compares as an empty string, so it equals "" and sorts before any other text.
    return std::strcmp(a ? a : "", b ? b : "");
}
inline int lstrcmpiA(LPCSTR a, LPCSTR b) {
    return ::strcasecmp(a ? a : "", b ? b : "");
}
// The Win32 limit of 1024 characters holds, and the text is always terminated.
inline int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
    if (!buffer || !format)
        return -1;
    // 1025 is the 1024 characters plus the zero, so the buffer needs that much unless the text is
    // known to be shorter. The answer is capped because vsnprintf counts the characters it dropped
    // too; a negative error passes through.
    int n = std::vsnprintf(buffer, 1025, format, args);
    return n > 1024 ? 1024 : n;
}
inline int wsprintfA(LPSTR buffer, LPCSTR format, ...) AFX_PRINTF_FORMAT(2, 3);
inline int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buffer, format, args);
    va_end(args);
    return n;
}
template <class... Args>
requires afx::platform::anyCString<Args...>
int wsprintfA(LPSTR buffer, LPCSTR format, const Args&... args) {
    return wsprintfA(buffer, format, afx::platform::varArg(args)...);
}
