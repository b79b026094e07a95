// Files and devices as byte streams: CreateFileA and the synchronous calls on its handles.
//
// Sharing follows Win32 across threads and processes alike: each open records what it reads
// and writes and what it lets others do in advisory open-file-description locks on the file
// itself, so an open that conflicts with a live one is refused with ERROR_SHARING_VIOLATION.
// Only openers that go through this platform see the records. Where the records cannot be kept
// (a file system without locks) the open fails (ERROR_NOT_SUPPORTED) rather than go unchecked.
//
// "COM1".."COM256" (also "\\.\COMn") name /dev/ttyS0 onward; every other name is a path. A port
// opened by its name, or a serial adapter's device (a UART, a USB adapter), is a communications
// port: it is put into binary transfer as Win32 ports always are, keeping its speed, byte size,
// parity and stop bits, which GetCommState and SetCommState handle. Any other terminal (a
// pseudo-terminal opened by path) becomes a port when the program first sets it up as one
// (SetCommState, SetCommTimeouts); the controlling terminal, the consoles and the terminals of
// the standard streams are never switched.
//
// A write to a pipe whose reader has gone fails with ERROR_NO_DATA; no SIGPIPE is raised.
#pragma once

#include "platform/base/Types.h"

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#include <string>

typedef LONG* PLONG;
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod);
BOOL WINAPI FlushFileBuffers(HANDLE hFile);

namespace afx::platform {
class FileObject;

// The file-system path a CreateFileA name stands for: the serial line for "COMn", else the name.
std::string fileSystemPath(const char* name);

// Puts a terminal opened as a port into binary transfer, once; never an interactive terminal.
void makeSerialLine(FileObject& file);

// How many names the open file has (0 once it has been deleted), or -1 for a bad handle.
long fileLinkCount(HANDLE hFile);

// Bounds every later WriteFile on a handle this process opened (a FIFO, say, whose reader has
// stopped reading): after `ms` milliseconds without room the write ends with the bytes that
// went, as a port's write time-out does. A write of at most PIPE_BUF bytes to a pipe goes whole
// or not at all. 0 lifts the bound. FALSE for a standard handle, whose description the rest of
// the program shares.
BOOL setWriteTimeLimit(HANDLE hFile, DWORD ms);
} // namespace afx::platform
