#include "diag/AFXTrace.h"

#include "platform/base/SpinPause.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Format.h"
#include "profile/AFXProfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr std::size_t kTraceBufferSize = 1024;
constexpr int kComPrimingLineEnds = 55;
// How long a channel may keep a line waiting before the line is dropped, and how long it gets
// while it has not taken a line since (a line that fits goes at once).
constexpr DWORD kChannelPatienceMs = 250;
constexpr DWORD kStalledPatienceMs = 1;
const char kLineEnd[] = "\r\n";
const char kOverflowBanner[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n"
                               "!!! Trace buffer overflow !!!\r\n"
                               "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n";
static_assert(sizeof kOverflowBanner - 1 == 93);

// A log file is looked at this often to notice that it was deleted.
constexpr ULONGLONG kLogCheckIntervalMs = 100;
constexpr std::size_t kStampSize = 18;

// Each thread formats its message and line in buffers of its own, outside the trace lock, so
// the lock covers only the writes.
struct LineBuffers {
    char message[kTraceBufferSize];
    char line[kStampSize + afx::platform::kPointerTextSize + kTraceBufferSize + 2];
};
thread_local LineBuffers t_buffers;

// The lock and the object are the process's, shared by every trace object.
CRITICAL_SECTION g_traceLock;
std::atomic<bool> g_traceLockReady{false};
std::mutex g_traceLockSetup;

std::atomic<AFXTrace*> g_pTrace{nullptr};
std::mutex g_traceObjectSetup;

void ReadyTraceLock() {
    if (g_traceLockReady.load(std::memory_order_acquire))
        return;
    std::lock_guard setup(g_traceLockSetup);
    if (!g_traceLockReady.load(std::memory_order_relaxed)) {
        InitializeCriticalSection(&g_traceLock);
        g_traceLockReady.store(true, std::memory_order_release);
    }
}

void DeleteTraceLock() {
    std::lock_guard setup(g_traceLockSetup);
    if (g_traceLockReady.load(std::memory_order_relaxed)) {
        DeleteCriticalSection(&g_traceLock);
        g_traceLockReady.store(false, std::memory_order_release);
    }
}

} // namespace

AFXTrace::AFXTrace(const char* pszLogFileName, UINT nFlags)
    : m_strLogFileName(pszLogFileName ? pszLogFileName : ""), m_hComPort(nullptr),
      m_hLogFile(nullptr), m_hConsole(nullptr), m_nFlags(nFlags), m_nBaudRate(0), m_nDataBits(0),
      m_nParity(0), m_nStopBits(0), m_bHeaderWritten(FALSE), m_bComPrimed(FALSE),
      m_pszLineEnd(kLineEnd), m_bComStalled(FALSE), m_bLogStalled(FALSE), m_nNextLogCheck(0) {
    ReadyTraceLock();
    Configure();
}

AFXTrace::~AFXTrace() {
    if (m_nFlags & AFXTRACE_CONSOLE)
        FreeConsole();
    if (m_hLogFile)
        CloseHandle(m_hLogFile);
    if (m_hComPort)
        CloseHandle(m_hComPort);
}

void AFXTrace::Configure() {
    AFXProfile profile("ZQDebug.ini");
    if (m_nFlags == 0) {
        UINT nComOutput = profile.ReadInt(0, "ComOutput", "Debug", nullptr);
        UINT nSuppress = profile.ReadInt(0, "Suppress", "Debug", nullptr);
        UINT nLogFile = profile.ReadInt(0, "LogFile", "Debug", nullptr);
        UINT nConsole = profile.ReadInt(0, "Console", "Debug", nullptr);
        // Each value goes in as read: a key holding 2 lands one bit higher than its own.
        m_nFlags =
            (((((nComOutput == 0 ? 1u : 0u) | (nSuppress << 1)) << 1) | nLogFile) << 1) | nConsole;
    }
    if (m_strLogFileName.empty())
        m_strLogFileName = profile.ReadString("", "LogFileName", "Debug", nullptr);
    m_nBaudRate = profile.ReadInt(9600, "ComBaudRate", "Debug", nullptr);
    m_nDataBits = profile.ReadInt(8, "ComDataByteSize", "Debug", nullptr);
    m_nParity = profile.ReadInt(0, "ComParity", "Debug", nullptr);
    m_nStopBits = profile.ReadInt(1, "ComStopBit", "Debug", nullptr);
    m_strComPort = profile.ReadString("COM1", "ComPort", "Debug", nullptr);

    if ((m_nFlags & AFXTRACE_LOGFILE) && !(m_nFlags & AFXTRACE_SUPPRESS) &&
        m_strLogFileName.empty()) {
        static const char kWarning[] =
            "AFXTrace: the log file is on (LogFile=1) but no file is named (LogFileName in "
            "section [Debug] of ZQDebug.ini): nothing is logged to a file.\n";
        DWORD nWritten;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kWarning, DWORD(sizeof kWarning - 1), &nWritten,
                  nullptr);
    }
    if (m_nFlags & AFXTRACE_CONSOLE) {
        AllocConsole();
        m_hConsole = GetStdHandle(STD_OUTPUT_HANDLE);
        COORD size = {80, 300};
        SetConsoleScreenBufferSize(m_hConsole, size);
    }
}

void AFXTrace::OpenComPort() {
    if (m_hComPort || (m_nFlags & AFXTRACE_NOCOM))
        return;
    HANDLE hPort = CreateFileA(m_strComPort.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hPort == INVALID_HANDLE_VALUE)
        return; // missing or held by another: this message goes without it
    m_hComPort = hPort;
    COMMTIMEOUTS timeouts = {0, 0, 0, 0, m_bComStalled ? kStalledPatienceMs : kChannelPatienceMs};
    SetCommTimeouts(m_hComPort, &timeouts);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(m_hComPort, &dcb)) {
        dcb.BaudRate = m_nBaudRate;
        dcb.ByteSize = BYTE(m_nDataBits);
        dcb.Parity = BYTE(m_nParity);
        dcb.StopBits = BYTE(m_nStopBits);
        SetCommState(m_hComPort, &dcb); // a refused setting leaves the line as it was
    }
    if (!m_bComPrimed) {
        for (int i = 0; i < kComPrimingLineEnds; ++i) {
            if (!WriteBounded(m_hComPort, kLineEnd, 2, m_bComStalled))
                break;
        }
        m_bComPrimed = TRUE;
    }
}

void AFXTrace::OpenLogFile() {
    if (!(m_nFlags & AFXTRACE_LOGFILE))
        return;
    // A log deleted under the program is made anew, and a new file gets its header.
    if (m_hLogFile) {
        const ULONGLONG now = GetTickCount64();
        if (now >= m_nNextLogCheck) {
            m_nNextLogCheck = now + kLogCheckIntervalMs;
            if (afx::platform::fileLinkCount(m_hLogFile) == 0) {
                CloseHandle(m_hLogFile);
                m_hLogFile = nullptr;
                m_bHeaderWritten = FALSE;
            }
        }
    }
    if (m_hLogFile || m_strLogFileName.empty())
        return;
    // Append-only access: every line lands at the file's current end, so two processes (or two
    // trace objects) sharing one log never overwrite each other's lines.
    HANDLE hFile =
        CreateFileA(m_strLogFileName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return; // the next message tries again
    m_hLogFile = hFile;
    afx::platform::setWriteTimeLimit(m_hLogFile,
                                     m_bLogStalled ? kStalledPatienceMs : kChannelPatienceMs);
    if (m_bHeaderWritten)
        return;
    SetFilePointer(m_hLogFile, LONG(GetFileSize(m_hLogFile, nullptr)), nullptr, FILE_BEGIN);
    SYSTEMTIME st;
    GetSystemTime(&st);
    char szLine[128];
    DWORD nWritten;
    static const char kSeparator[] = "======================================================\r\n";
    int n = wsprintfA(szLine, "%s", kSeparator);
    WriteFile(m_hLogFile, szLine, DWORD(n), &nWritten, nullptr);
    n = wsprintfA(szLine, "Log Date: %d/%d/%d - %d:%d\r\n", st.wMonth, st.wDay, st.wYear, st.wHour,
                  st.wMinute);
    WriteFile(m_hLogFile, szLine, DWORD(n), &nWritten, nullptr);
    n = wsprintfA(szLine, "%s", kSeparator);
    WriteFile(m_hLogFile, szLine, DWORD(n), &nWritten, nullptr);
    m_bHeaderWritten = TRUE;
}

BOOL AFXTrace::WriteBounded(HANDLE hChannel, const char* pszData, UINT nLength, BOOL& bStalled) {
    DWORD nWritten = 0;
    SetLastError(ERROR_SUCCESS);
    BOOL bOk = WriteFile(hChannel, pszData, nLength, &nWritten, nullptr);
    if (bOk && nWritten == nLength) {
        if (bStalled) {
            bStalled = FALSE;
            if (hChannel == m_hComPort) {
                COMMTIMEOUTS timeouts = {0, 0, 0, 0, kChannelPatienceMs};
                SetCommTimeouts(hChannel, &timeouts);
            } else {
                afx::platform::setWriteTimeLimit(hChannel, kChannelPatienceMs);
            }
        }
        return TRUE;
    }
    if (!bStalled) {
        bStalled = TRUE;
        if (hChannel == m_hComPort) {
            COMMTIMEOUTS timeouts = {0, 0, 0, 0, kStalledPatienceMs};
            SetCommTimeouts(hChannel, &timeouts);
        } else {
            afx::platform::setWriteTimeLimit(hChannel, kStalledPatienceMs);
        }
    }
    // A serial line whose time ran out may have taken part of a line; the rest must follow
    // before any other line. A line that failed is not finished: the device has gone wrong.
    if (hChannel == m_hComPort && bOk && nWritten > 0)
        m_strComPending.assign(pszData + nWritten, nLength - nWritten);
    return FALSE;
}

BOOL AFXTrace::FinishComLine() {
    if (m_strComPending.empty())
        return TRUE;
    std::string strRest;
    strRest.swap(m_strComPending);
    if (WriteBounded(m_hComPort, strRest.data(), UINT(strRest.size()), m_bComStalled))
        return TRUE;
    if (m_strComPending.empty() && GetLastError() != ERROR_SUCCESS)
        return FALSE; // the line failed: what is left of it is lost with the device
    if (m_strComPending.empty())
        m_strComPending = std::move(strRest); // none of it went this time
    return FALSE;
}

void AFXTrace::WriteChannels(const char* pszLine, UINT nLineLength) {
    if (m_nFlags & AFXTRACE_SUPPRESS)
        return;
    DWORD nWritten;
    if (m_hComPort && !(m_nFlags & AFXTRACE_NOCOM) && FinishComLine())
        WriteBounded(m_hComPort, pszLine, nLineLength, m_bComStalled);
    if (m_hLogFile && (m_nFlags & AFXTRACE_LOGFILE) &&
        !WriteBounded(m_hLogFile, pszLine, nLineLength, m_bLogStalled) &&
        GetLastError() == ERROR_NO_DATA) {
        // The reader of a pipe has gone; the next message opens it again for the next one.
        CloseHandle(m_hLogFile);
        m_hLogFile = nullptr;
    }
    if (m_hConsole && (m_nFlags & AFXTRACE_CONSOLE))
        WriteFile(m_hConsole, pszLine, nLineLength, &nWritten, nullptr);
    OutputDebugStringA(pszLine);
}

void AFXTrace::CloseComPort() {
    if (m_nFlags & AFXTRACE_NOCOM)
        return;
    if (m_hComPort)
        CloseHandle(m_hComPort);
    m_hComPort = nullptr;
}

void AFXTrace::TraceFrom(const void* pSender, const char* pszFormat, ...) {
    if (!pszFormat || (m_nFlags & AFXTRACE_SUPPRESS))
        return;
    va_list args;
    va_start(args, pszFormat);
    TraceV(pSender, pszFormat, args);
    va_end(args);
}

void AFXTrace::Trace(const char* pszFormat, ...) {
    if (!pszFormat || (m_nFlags & AFXTRACE_SUPPRESS))
        return;
    va_list args;
    va_start(args, pszFormat);
    TraceV(nullptr, pszFormat, args);
    va_end(args);
}

// A message waiting for the trace lock. Its line stays in the tracing thread's buffers, and
// that thread waits until `written` is set: whichever thread holds the lock writes the lines
// queued meanwhile, each with writes of its own, so that under contention the channels are
// driven from one processor while the others only wait.
struct afx::diag::PendingTraceLine {
    AFXTrace* pTrace;
    const char* pszLine;
    UINT nLength;
    UINT nSender; // the sender's text follows the stamp
    bool bOverflow;
    PendingTraceLine* pNext;
    std::atomic<bool> written;
};

using afx::diag::PendingTraceLine;

namespace {

// The queue, newest first; the lock's holder takes it whole and writes it oldest first.
// Each of these shared words has a cache line of its own: pushers, the holder and the spinners
// each touch a different one.
alignas(64) std::atomic<PendingTraceLine*> g_pendingLines{nullptr};
// Set while a thread holds the trace lock, so that waiting threads watch a flag of their own
// rather than the lock.
alignas(64) std::atomic<bool> g_writerBusy{false};
// Lines written so far, for waiters to see that the holder is getting on.
alignas(64) std::atomic<unsigned> g_linesWritten{0};

// A waiting thread spins while the holder gets on, and waits for the lock itself once no line
// has gone out for this long (a few lines' writes to a local file): a holder that has lost its
// processor or waits on a slow channel is not helped by spinning, and on a busy machine a
// spinner takes the processor it may need.
constexpr auto kSpinWithoutProgress = std::chrono::microseconds(25);

// With the trace lock held: one more line is out. Only the holder counts, so the count needs no
// atomic addition.
void countWritten() {
    g_linesWritten.store(g_linesWritten.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
}

} // namespace

void AFXTrace::WriteLine(const PendingTraceLine& line) {
    m_strStamp.assign(line.pszLine, kStampSize);
    m_strPrefix.assign(line.pszLine + kStampSize, line.nSender);
    OpenComPort();
    OpenLogFile();
    if (line.bOverflow)
        WriteChannels(kOverflowBanner, sizeof kOverflowBanner - 1);
    WriteChannels(line.pszLine, line.nLength);
    // A line the port took in part keeps the port open until the rest has gone.
    if (m_strComPending.empty())
        CloseComPort();
}

void AFXTrace::WriteQueued(PendingTraceLine& own) {
    // With the lock held: writes the lines queued so far, oldest first.
    auto writeQueue = [] {
        if (!g_pendingLines.load(std::memory_order_relaxed))
            return;
        PendingTraceLine* pNewest = g_pendingLines.exchange(nullptr, std::memory_order_acquire);
        PendingTraceLine* pOldest = nullptr;
        while (pNewest) {
            PendingTraceLine* pNext = pNewest->pNext;
            pNewest->pNext = pOldest;
            pOldest = pNewest;
            pNewest = pNext;
        }
        while (pOldest) {
            PendingTraceLine* pNext = pOldest->pNext;
            pOldest->pTrace->WriteLine(*pOldest);
            countWritten();
            // The waiting thread may go on, and its line's storage with it.
            pOldest->written.store(true, std::memory_order_release);
            pOldest = pNext;
        }
    };
    auto tryTakeLock = [] {
        if (g_writerBusy.load(std::memory_order_relaxed) || !TryEnterCriticalSection(&g_traceLock))
            return false;
        g_writerBusy.store(true, std::memory_order_relaxed);
        return true;
    };
    auto letGo = [] {
        g_writerBusy.store(false, std::memory_order_relaxed);
        LeaveCriticalSection(&g_traceLock);
    };

    // The lock is free, as it is for every line of a single thread: the line goes out at once,
    // without queueing, and then whatever other threads queued meanwhile.
    if (tryTakeLock()) {
        own.pTrace->WriteLine(own);
        countWritten();
        writeQueue();
        letGo();
        return;
    }
    PendingTraceLine* pHead = g_pendingLines.load(std::memory_order_relaxed);
    do {
        own.pNext = pHead;
    } while (!g_pendingLines.compare_exchange_weak(pHead, &own, std::memory_order_release,
                                                   std::memory_order_relaxed));
    // With the lock held: writes the queue until this thread's own line is out (it may be out
    // already when the lock took long to come), then lets go.
    auto writeAsHolder = [&] {
        while (!own.written.load(std::memory_order_relaxed))
            writeQueue();
        letGo();
    };

    // The clock is read only once this thread has had to wait: a line that finds the lock free,
    // as every line of a single thread does, costs no clock reading.
    std::chrono::steady_clock::time_point spinUntil;
    unsigned nSeen = 0;
    for (unsigned nSpins = 0;;) {
        if (own.written.load(std::memory_order_acquire))
            return;
        if (tryTakeLock()) {
            writeAsHolder();
            return;
        }
        if (++nSpins % 16 != 0) {
            afx::platform::relaxWhileSpinning();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (const unsigned nWritten = g_linesWritten.load(std::memory_order_relaxed);
            nSpins == 16 || nWritten != nSeen) {
            nSeen = nWritten;
            spinUntil = now + kSpinWithoutProgress;
        }
        if (now < spinUntil)
            continue;
        // The holder does not get on (a serial line, a FIFO, a lost processor): wait for the
        // lock itself.
        EnterCriticalSection(&g_traceLock);
        g_writerBusy.store(true, std::memory_order_relaxed);
        writeAsHolder();
        return;
    }
}

void AFXTrace::TraceV(const void* pSender, const char* pszFormat, va_list args) {
    if ((m_nFlags & AFXTRACE_SUPPRESS) || !pszFormat)
        return;
    // Tracing an error must not change the error: the caller may report it next.
    const DWORD dwLastError = GetLastError();

    LineBuffers& buffers = t_buffers;
    buffers.message[0] = '\0';
    int n = std::vsnprintf(buffers.message, kTraceBufferSize, pszFormat, args);
    if (n < 0)
        buffers.message[kTraceBufferSize - 1] = '\0'; // an error leaves what was written
    const bool bOverflow = n >= 0 && std::size_t(n) >= kTraceBufferSize;
    const std::size_t nMessage =
        n < 0 ? std::strlen(buffers.message) : std::min(std::size_t(n), kTraceBufferSize - 1);

    char szStamp[kStampSize];
    _strdate(szStamp);
    szStamp[8] = ' ';
    _strtime(szStamp + 9);
    szStamp[17] = ' ';
    char szSender[afx::platform::kPointerTextSize];
    const std::size_t nSender = pSender ? afx::platform::formatPointer(pSender, szSender) : 0;
    const std::size_t nLineEnd = m_pszLineEnd ? std::strlen(m_pszLineEnd) : 0;
    char* pszLine = buffers.line;
    std::size_t nLine = 0;
    std::memcpy(pszLine, szStamp, kStampSize);
    nLine += kStampSize;
    std::memcpy(pszLine + nLine, szSender, nSender);
    nLine += nSender;
    std::memcpy(pszLine + nLine, buffers.message, nMessage);
    nLine += nMessage;
    const std::size_t nEnd = std::min(nLineEnd, sizeof buffers.line - 1 - nLine);
    std::memcpy(pszLine + nLine, m_pszLineEnd, nEnd);
    nLine += nEnd;
    pszLine[nLine] = '\0';

    ReadyTraceLock();
    PendingTraceLine own{this, pszLine, UINT(nLine), UINT(nSender), bOverflow, nullptr, {false}};
    WriteQueued(own);
    SetLastError(dwLastError);
}

void AFXTrace::FormatTimeStamp(std::string* pStamp) {
    if (!pStamp)
        return;
    char szStamp[18];
    _strdate(szStamp);
    szStamp[8] = ' ';
    _strtime(szStamp + 9);
    szStamp[17] = ' ';
    pStamp->assign(szStamp, sizeof szStamp);
}

void AFXTrace::FormatSender(const void* pSender, std::string* pPrefix) {
    if (!pPrefix)
        return;
    if (!pSender) {
        pPrefix->clear();
        return;
    }
    char szSender[afx::platform::kPointerTextSize];
    std::size_t n = afx::platform::formatPointer(pSender, szSender);
    pPrefix->assign(szSender, n);
}

AFXTrace* AFXCreateTrace(const char* pszLogFileName, UINT nFlags) {
    ReadyTraceLock();
    std::lock_guard setup(g_traceObjectSetup);
    AFXTrace* pTrace = g_pTrace.load(std::memory_order_acquire);
    if (!pTrace) {
        pTrace = new AFXTrace(pszLogFileName, nFlags);
        g_pTrace.store(pTrace, std::memory_order_release);
    }
    return pTrace;
}

AFXTrace* AFXGetTrace() {
    return g_pTrace.load(std::memory_order_acquire);
}

void AFXDeleteTrace() {
    {
        std::lock_guard setup(g_traceObjectSetup);
        delete g_pTrace.exchange(nullptr, std::memory_order_acq_rel);
    }
    DeleteTraceLock();
}
