// The console is the process's terminal.
//
// The standard handles are kernel handles on descriptors 0, 1 and 2, made when the platform
// loads. They do not own the descriptors: CloseHandle on one retires that handle (the next
// GetStdHandle issues a fresh one) but leaves the descriptor open, so the process keeps its
// streams whatever a program closes.
//
// A process has its console while it has a terminal: one of its standard streams is one, or it
// has a controlling terminal. AllocConsole then refuses with ERROR_ACCESS_DENIED, as Win32 does
// for a process that already has a console; after FreeConsole it attaches again. A process
// with no terminal at all cannot be given one, and AllocConsole fails.
#pragma once

#include "platform/base/Types.h"

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)

typedef struct _COORD {
    SHORT X;
    SHORT Y;
} COORD, *PCOORD;

BOOL WINAPI AllocConsole();
BOOL WINAPI FreeConsole();
HANDLE WINAPI GetStdHandle(DWORD nStdHandle);

// A terminal keeps its own scroll-back, so a size is only checked, as Win32 checks it: the
// handle must be the attached console's (a standard stream that is a terminal, else
// ERROR_INVALID_HANDLE), and the buffer must be at least as large as the terminal's window and
// at most 32767 in either direction (else ERROR_INVALID_PARAMETER).
BOOL WINAPI SetConsoleScreenBufferSize(HANDLE hConsoleOutput, COORD dwSize);
