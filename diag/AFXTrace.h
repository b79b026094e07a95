// AFXTrace: the library's debug trace. Every message becomes one time-stamped line on each
// channel the settings turn on: a console, a log file, a serial port, and always the
// debugger's output stream. The settings come from the constructor and from section "Debug"
// of "ZQDebug.ini" in the Windows directory.
//
// One trace object serves the process, reached through the functions at the end of this file.
// Every message, from every thread and every trace object, is written whole under one
// process-wide lock, so lines never interleave on any channel.
//
// No channel can hold the program up: a serial line or a log file (a FIFO, say) that cannot take
// a line within a short bound drops that line, and until it takes one again each later line is
// offered without waiting. A line is never cut: the part of a line that a serial line took is
// finished before any later line goes there, and the port stays open meanwhile. A log file
// that is deleted while the program runs is made anew, with a new header, at the next message.
// With the log channel on and no log file named, a warning goes to standard error once.
#pragma once

#include "platform/Win32.h"

#include <cstdarg>
#include <string>

#define AFXTRACE_CONSOLE 0x00000001  // open a console and write every message to it
#define AFXTRACE_LOGFILE 0x00000002  // write every message to the log file
#define AFXTRACE_NOCOM 0x00000004    // leave the serial port alone
#define AFXTRACE_SUPPRESS 0x00000008 // output nothing at all

class AFXTrace {
public:
    // A nonzero nFlags is the whole flag word and the settings file's flag keys are not read;
    // a non-empty pszLogFileName wins over the file's "LogFileName".
    AFXTrace(const char* pszLogFileName, UINT nFlags);
    ~AFXTrace();

    void Configure();
    void WriteChannels(const char* pszLine, UINT nLineLength);
    void CloseComPort();

    // pszFormat and what follows it are taken as vsprintf takes them. pSender, when given, is
    // shown as an address in front of the message and never followed.
    void TraceFrom(const void* pSender, const char* pszFormat, ...);
    void Trace(const char* pszFormat, ...);
    void TraceV(const void* pSender, const char* pszFormat, va_list args);

    void FormatTimeStamp(std::string* pStamp);
    void FormatSender(const void* pSender, std::string* pPrefix);

    std::string m_strLogFileName;
    HANDLE m_hComPort;
    HANDLE m_hLogFile;
    HANDLE m_hConsole;
    UINT m_nFlags;
    UINT m_nBaudRate;
    UINT m_nDataBits;
    UINT m_nParity;
    UINT m_nStopBits;
    std::string m_strComPort;
    BOOL m_bHeaderWritten;
    BOOL m_bComPrimed;
    const char* m_pszLineEnd;
    std::string m_strStamp;
    std::string m_strPrefix;

private:
    void OpenComPort();
    void OpenLogFile();
    // Writes a whole line or drops it; answers whether the channel took it.
    BOOL WriteBounded(HANDLE hChannel, const char* pszData, UINT nLength, BOOL& bStalled);
    BOOL FinishComLine();

    BOOL m_bComStalled;
    BOOL m_bLogStalled;
    std::string m_strComPending; // the unsent end of a line the serial line took in part
};

// The process-wide trace object.
//
// AFXCreateTrace makes the object if there is none yet (the arguments are then those of the
// constructor) and answers it; with an object in place it answers that one and ignores the
// arguments. The trace lock is made ready before any trace object exists, whoever constructs
// it. Safe to call from several threads at once.
AFXTrace* AFXCreateTrace(const char* pszLogFileName, UINT nFlags);

// The process-wide object, or null until AFXCreateTrace has made one.
AFXTrace* AFXGetTrace();

// The application's teardown at exit: deletes the object if there is one, then the trace
// lock, and leaves the pointer null. Safe to call when nothing exists, and more than once.
// No message may be in progress meanwhile.
void AFXDeleteTrace();
