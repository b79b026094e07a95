// AFXTrace: the library's debug trace. Every message becomes one time-stamped line on each
// channel the settings turn on: a console, a log file, a serial port, and always the
// debugger's output stream. The settings come from the constructor and from section "Debug"
// of "ZQDebug.ini" in the Windows directory.
//
// One trace object serves the process, reached through the functions at the end of this file.
// Every message, from every thread and every trace object, is written whole under one
// process-wide lock, so lines never interleave on any channel. A thread formats its line before
// it asks for the lock; while one thread holds the lock, the others queue their lines, and the
// holder writes them too, each line with writes of its own, before it lets go. A call returns
// once its line has been written.
//
// No channel can hold the program up: a serial line or a log file (a FIFO, say) that cannot take
// a line within a short bound drops that line, and until it takes one again each later line is
// offered without waiting. A line is never cut: the part of a line that a serial line took is
// finished before any later line goes there, and the port stays open meanwhile. A log file
// that is deleted while the program runs is made anew, with a new header: the trace looks at most
// a tenth of a second after it last looked, at the next message.
// With the log channel on and no log file named, a warning goes to standard error once.
#pragma once

#include "platform/Win32.h"

#include <cstdarg>
#include <string>

namespace afx::diag {
struct PendingTraceLine;
}

#define AFXTRACE_CONSOLE 0x00000001  // open a console and write every message to it
#define AFXTRACE_LOGFILE 0x00000002  // write every message to the log file
#define AFXTRACE_NOCOM 0x00000004    // leave the serial port alone
#define AFXTRACE_SUPPRESS 0x00000008 // output nothing at all

// The trace (see above); docs/trace.md lists the settings file's keys.
class AFXTrace {
public:
    // A nonzero nFlags is the whole flag word and the settings file's flag keys are not read;
    // a non-empty pszLogFileName wins over the file's "LogFileName".
    AFXTrace(const char* pszLogFileName, UINT nFlags);
    // Frees the console when it was opened and closes the log file.
    ~AFXTrace();

    // Reads the settings file: the flags (when the constructor gave none), the log file's name
    // (when it gave none) and the serial line's settings; opens the console when it is on. Opens
    // neither the serial port nor the log file. The constructor runs it.
    void Configure();
    // Writes one line of nLineLength characters to every open channel (serial line, log file,
    // console) and, zero-terminated, to the debug output stream; nothing when output is suppressed.
    void WriteChannels(const char* pszLine, UINT nLineLength);
    // Closes the serial port after a message, so that others can use it between messages.
    void CloseComPort();

    // pszFormat and what follows it are taken as vsprintf takes them. pSender, when given, is
    // shown as an address in front of the message and never followed.
    void TraceFrom(const void* pSender, const char* pszFormat, ...);
    // TraceFrom without a sender.
    void Trace(const char* pszFormat, ...);
    // TraceFrom with the arguments as a va_list.
    void TraceV(const void* pSender, const char* pszFormat, va_list args);

    // The time stamp that starts each line: "MM/DD/YY HH:MM:SS ".
    void FormatTimeStamp(std::string* pStamp);
    // The sender's address as text, empty for a null sender.
    void FormatSender(const void* pSender, std::string* pPrefix);

    // The log file's path.
    std::string m_strLogFileName;
    // The serial port while a message is written, else NULL.
    HANDLE m_hComPort;
    // The log file, open from the first message that could open it until destruction.
    HANDLE m_hLogFile;
    // The console's output, when the console channel is on.
    HANDLE m_hConsole;
    // The channel flags (AFXTRACE_...).
    UINT m_nFlags;
    // The serial line's speed in bits per second.
    UINT m_nBaudRate;
    // The serial line's data bits per character.
    UINT m_nDataBits;
    // The serial line's parity code: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    UINT m_nParity;
    // The serial line's stop-bit code: 0 one, 1 one and a half, 2 two.
    UINT m_nStopBits;
    // The serial port's name (COM1 ... or a device path).
    std::string m_strComPort;
    // Whether this object has written the log file's header.
    BOOL m_bHeaderWritten;
    // Whether the empty lines that start the serial output have been written.
    BOOL m_bComPrimed;
    // The line end written after each message.
    const char* m_pszLineEnd;
    // The time stamp of the message being written.
    std::string m_strStamp;
    // The sender prefix of the message being written.
    std::string m_strPrefix;

private:
    void OpenComPort();
    void OpenLogFile();
    // Writes a whole line or drops it; answers whether the channel took it.
    BOOL WriteBounded(HANDLE hChannel, const char* pszData, UINT nLength, BOOL& bStalled);
    BOOL FinishComLine();
    // The locked part of a message: opens what it needs and writes the line to the channels.
    void WriteLine(const afx::diag::PendingTraceLine& line);
    // Writes `own` at once when the trace lock is free; otherwise queues it and waits until it
    // is written, writing the queued lines itself when it gets the lock.
    static void WriteQueued(afx::diag::PendingTraceLine& own);

    BOOL m_bComStalled;
    BOOL m_bLogStalled;
    ULONGLONG m_nNextLogCheck;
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
