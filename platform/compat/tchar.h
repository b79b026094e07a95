// <tchar.h> for ported programs: the generic-text names of the ANSI build. TCHAR is char, _T("x")
// is "x", and each _t function is its single-byte C runtime function.
#pragma once

#include "afxkit/CRuntime.h"
#include "platform/base/Types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef _TEXT
// The argument comes back without an L prefix, so literals stay narrow and match the char types
// below.
#define _TEXT(x) x
#endif
#ifndef __T
#define __T(x) x
#endif

typedef char _TCHAR;
typedef char _TSCHAR;
typedef unsigned char _TUCHAR;
typedef char _TXCHAR;
// An int, so that _TEOF stays distinct from each character value.
typedef int _TINT;
#define _TEOF EOF

// A program has one main, so a source using _tmain cannot be linked together with AfxMain.cpp,
// which defines its own.
#define _tmain main
#define _tWinMain WinMain
#define _targv __argv
#define _tenviron environ

// Formatted input and output.
#define _tprintf printf
#define _ftprintf fprintf
#define _stprintf sprintf
#define _sntprintf _snprintf
#define _stprintf_s sprintf_s
#define _vtprintf vprintf
#define _vftprintf vfprintf
#define _vstprintf vsprintf
#define _vsntprintf _vsnprintf
#define _tscanf scanf
#define _ftscanf fscanf
#define _stscanf sscanf

// Strings.
#define _tcslen strlen
#define _tcsnlen strnlen
#define _tcsclen strlen
#define _tcscpy strcpy
#define _tcscpy_s strcpy_s
#define _tcsncpy strncpy
#define _tcsncpy_s strncpy_s
#define _tcscat strcat
#define _tcscat_s strcat_s
#define _tcsncat strncat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcscoll strcoll
// The same function as _tcsicmp, so the order ignores the locale, whereas _tcscoll follows it
// through strcoll.
#define _tcsicoll _stricmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcsspn strspn
#define _tcscspn strcspn
#define _tcspbrk strpbrk
// strtok writes terminators into the string and remembers its place between calls, so the text
// must be writable and two scans must not be interleaved.
#define _tcstok strtok
#define _tcsdup _strdup
#define _tcslwr _strlwr
#define _tcsupr _strupr
#define _tcsrev _strrev
#define _tcsftime strftime
// One step is one byte; a character stored in two bytes takes two steps.
#define _tcsinc(p) ((p) + 1)
// start is not looked at, so the caller must make sure that p lies beyond it.
#define _tcsdec(start, p) ((p)-1)
// The cast to unsigned char keeps high bytes positive: 0xE9 gives 233, not -23.
#define _tcsnextc(p) ((unsigned int)*(const unsigned char*)(p))
// Copies a single byte and adds no terminator.
#define _tccpy(dst, src) (*(dst) = *(src))

// Numbers.
#define _ttoi atoi
#define _ttol atol
#define _tstoi atoi
#define _tstol atol
#define _ttoi64 _atoi64
#define _ttof atof
#define _tstof atof
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstod strtod
#define _tcstoi64 strtoll
#define _tcstoui64 strtoull
#define _itot _itoa
#define _ltot _ltoa
#define _ultot _ultoa
#define _i64tot _i64toa
#define _ui64tot _ui64toa

// Characters.
#define _istalpha isalpha
// The character tests accept an unsigned char value or EOF. A plain char may be negative, so cast
// it first or read it with _tcsnextc.
#define _istupper isupper
#define _istlower islower
#define _istdigit isdigit
#define _istxdigit isxdigit
#define _istspace isspace
#define _istpunct ispunct
#define _istalnum isalnum
#define _istprint isprint
#define _istgraph isgraph
#define _istcntrl iscntrl
#define _istascii isascii
#define _totupper toupper
#define _totlower tolower

// Files and the environment.
#define _tfopen fopen
#define _tfreopen freopen
#define _fgetts fgets
#define _fputts fputs
#define _fgettc fgetc
#define _fputtc fputc
#define _gettc getc
#define _puttc putc
#define _gettchar getchar
#define _puttchar putchar
#define _getts gets
#define _putts puts
#define _tremove remove
#define _trename rename
#define _tgetenv getenv
#define _tsystem system
#define _tasctime asctime
#define _tctime ctime
#define _tstrdate _strdate
#define _tstrtime _strtime
