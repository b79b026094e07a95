// Serial lines: the device-control block over termios, and the time limits of transfers. A port
// handle comes from CreateFileA ("COMn" or the path of a terminal device); setting a terminal up
// with SetCommState or SetCommTimeouts makes it a port (binary transfer) if it was not one.
#pragma once

#include "platform/base/Types.h"

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

// The line's current settings. fBinary is always TRUE: ports opened here carry bytes unchanged.
BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);

// Applies the settings, or refuses with ERROR_INVALID_PARAMETER (and leaves the line exactly as
// it was) when the line cannot take one of them: an unknown speed, a byte size outside 5..8, an
// unknown parity, 1.5 stop bits with other than 5 data bits, 2 stop bits with 5, or any setting
// the driver silently declines (a pseudo-terminal, for one, keeps 8 bits without parity).
BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);

#ifndef MAXDWORD
#define MAXDWORD 0xffffffff
#endif

typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

// The time limits of ReadFile and WriteFile on a port, in milliseconds. A write may take
// WriteTotalTimeoutMultiplier per byte plus WriteTotalTimeoutConstant, and then ends with fewer
// bytes written (TRUE, the count tells); zero for both means no limit. Reads follow the same
// rule with their own members, ReadIntervalTimeout bounds the gap between two bytes, and MAXDWORD
// with zero totals returns at once with what has arrived. All zero (the state of a port just
// opened) waits for the device. ERROR_INVALID_FUNCTION for a handle that is no terminal.
BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
