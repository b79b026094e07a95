// The system's text for an error code. A Win32 code has the text that the C library gives, in
// the user's locale, for the POSIX error it stands for, ended by "\r\n" as Win32's own texts
// are. Every other code the platform sets (a sharing violation, a bad window handle) has an
// English text of its own; an unknown code has none (ERROR_MR_MID_NOT_FOUND).
//
// FormatMessageA takes its text from the system only (FORMAT_MESSAGE_FROM_SYSTEM) and inserts
// nothing (FORMAT_MESSAGE_IGNORE_INSERTS is implied); with FORMAT_MESSAGE_ALLOCATE_BUFFER it
// stores a LocalAlloc block, to be freed with LocalFree, in *(LPSTR*)lpBuffer.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)

#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

// Answers the characters stored (without the terminating zero), or 0 with the last error set.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
