#include "diag/AFXTrace.h"

#include "platform/kernel/Format.h"
#include "profile/AFXProfile.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::size_t kTraceBufferSize = 1024;
constexpr int kComPrimingLineEnds = 55;
const char kLineEnd[] = "\r\n";
const char kOverflowBanner[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n"
                               "!!! Trace buffer overflow !!!\r\n"
                               "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n";
static_assert(sizeof kOverflowBanner - 1 == 93);

// The message buffer, the lock and the object are the process's, shared by every trace object.
char g_szTraceBuffer[kTraceBufferSize];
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
      m_pszLineEnd(kLineEnd) {
    ReadyTraceLock();
    Configure();
}

AFXTrace::~AFXTrace() {
    if (m_nFlags & AFXTRACE_CONSOLE)
        FreeConsole();
    if (m_hLogFile)
        CloseHandle(m_hLogFile);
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
        DWORD nWritten;
        for (int i = 0; i < kComPrimingLineEnds; ++i)
            WriteFile(m_hComPort, kLineEnd, 2, &nWritten, nullptr);
        m_bComPrimed = TRUE;
    }
}

void AFXTrace::OpenLogFile() {
    if (m_hLogFile || !(m_nFlags & AFXTRACE_LOGFILE))
        return;
    // Append-only access: every line lands at the file's current end, so two processes (or two
    // trace objects) sharing one log never overwrite each other's lines.
    HANDLE hFile =
        CreateFileA(m_strLogFileName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return; // the next message tries again
    m_hLogFile = hFile;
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

void AFXTrace::WriteChannels(const char* pszLine, UINT nLineLength) {
    if (m_nFlags & AFXTRACE_SUPPRESS)
        return;
    DWORD nWritten;
    if (m_hComPort && !(m_nFlags & AFXTRACE_NOCOM))
        WriteFile(m_hComPort, pszLine, nLineLength, &nWritten, nullptr);
    if (m_hLogFile && (m_nFlags & AFXTRACE_LOGFILE))
        WriteFile(m_hLogFile, pszLine, nLineLength, &nWritten, nullptr);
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

void AFXTrace::TraceV(const void* pSender, const char* pszFormat, va_list args) {
    if (m_nFlags & AFXTRACE_SUPPRESS)
        return;
    // Tracing an error must not change the error: the caller may report it next.
    const DWORD dwLastError = GetLastError();
    ReadyTraceLock();
    EnterCriticalSection(&g_traceLock);
    if (!pszFormat) {
        LeaveCriticalSection(&g_traceLock);
        return;
    }
    OpenComPort();
    OpenLogFile();

    g_szTraceBuffer[0] = '\0';
    int n = std::vsnprintf(g_szTraceBuffer, kTraceBufferSize, pszFormat, args);
    if (n < 0)
        g_szTraceBuffer[kTraceBufferSize - 1] = '\0'; // an error leaves what was written
    else if (std::size_t(n) >= kTraceBufferSize)
        WriteChannels(kOverflowBanner, sizeof kOverflowBanner - 1);

    FormatTimeStamp(&m_strStamp);
    FormatSender(pSender, &m_strPrefix);
    std::string strLine;
    strLine.reserve(m_strStamp.size() + m_strPrefix.size() + kTraceBufferSize + 2);
    strLine += m_strStamp;
    strLine += m_strPrefix;
    strLine += g_szTraceBuffer;
    strLine += m_pszLineEnd;
    WriteChannels(strLine.c_str(), UINT(strLine.size()));

    CloseComPort();
    LeaveCriticalSection(&g_traceLock);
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
