// Text formatting that Win32 programs and the C runtime offer beyond the standard library.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <cstddef>

#ifndef WINAPIV
#define WINAPIV
#endif

// printf-style formatting into a buffer that Win32 takes to hold at most 1024 characters with
// the terminating zero; answers the characters stored, without the zero.
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

// The text of `value` in radix 2..36 (lower-case digits); negative numbers carry a '-' in
// radix 10 only, and show their two's complement in every other radix. An unusable radix
// leaves an empty text. Answers the buffer, which must hold 33 characters.
char* _itoa(int value, char* buffer, int radix);

namespace afx::platform {

// A pointer as the 32-bit runtime's "%p " shows it: upper-case hexadecimal digits, zero-padded
// to the width of a pointer (16 digits on 64-bit Linux, 8 on 32-bit), no prefix, one blank.
// `out` takes 2 * sizeof(void*) + 2 characters; answers the length without the zero.
constexpr std::size_t kPointerTextSize = 2 * sizeof(void*) + 2;
std::size_t formatPointer(const void* value, char (&out)[kPointerTextSize]);

} // namespace afx::platform
