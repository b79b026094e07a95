/*
 * Turns trace calls, failed assertions and object dumps into text on the debug-output stream.
 * CDumpContext's number operators format into a short buffer and pass it to its string operator,
 * while an object pointer hands the context to the object's own Dump, so nested dumps land in the
 * same stream. Reporting an assertion is separate from stopping: AfxAssertFailedLine answers
 * whether to break, and its caller does so.
 */
#include "platform/framework/AfxDebug.h"

#include "platform/framework/CObject.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/Debugger.h"

#include <cinttypes>
#include <cstdio>
#include <new>

CDumpContext afxDump;

void AfxTrace(LPCSTR lpszFormat, ...) {
    // Tested before va_start, so each started argument list reaches its va_end.
    if (!lpszFormat)
        return;
    CString text;
    va_list args;
    va_start(args, lpszFormat);
    text.FormatV(lpszFormat, args);
    va_end(args);
    ::OutputDebugStringA(text);
}

BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine) {
    CString report;
    report.Format("%s(%d): assertion failed\n", lpszFileName ? lpszFileName : "?", nLine);
    ::OutputDebugStringA(report);
    // The debug stream reaches standard error itself while a debugger is attached.
    if (!::IsDebuggerPresent()) {
        std::fputs(report, stderr);
        // With no debugger to take the break, FALSE lets the program run on.
        return FALSE;
    }
    return TRUE;
}

void AFXAPI AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine) {
    if (!pOb) {
        if (AfxAssertFailedLine(lpszFileName, nLine))
            AfxDebugBreak();
        // Reached also when the debugger resumes after the break, so the null pointer is not used
        // below.
        return;
    }
    pOb->AssertValid();
}

void AFXAPI AfxDebugBreak() {
    ::DebugBreak();
}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& dc) const {
    // The cast to const void* picks the address operator. Passing this as it is would pick the
    // object operator, which calls Dump again without end.
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this)
       << "\n";
}

CDumpContext& CDumpContext::operator<<(LPCSTR lpsz) {
    ::OutputDebugStringA(lpsz ? lpsz : "(null)");
    return *this;
}

namespace {
template <class T> CDumpContext& put(CDumpContext& dc, const char* format, T value) {
    // Enough for the longest integer, the 20 digits of a 64-bit unsigned value; snprintf would cut
    // anything longer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return dc << static_cast<LPCSTR>(text);
}
} // namespace

CDumpContext& CDumpContext::operator<<(const void* lp) {
    return put(*this, "$%p", lp);
}

CDumpContext& CDumpContext::operator<<(const CObject* pOb) {
    if (!pOb)
        return *this << "NULL";
    pOb->Dump(*this);
    return *this;
}

CDumpContext& CDumpContext::operator<<(char ch) {
    return put(*this, "%c", ch);
}
CDumpContext& CDumpContext::operator<<(int n) {
    return put(*this, "%d", n);
}
CDumpContext& CDumpContext::operator<<(unsigned int u) {
    return put(*this, "%u", u);
}
CDumpContext& CDumpContext::operator<<(long n) {
    return put(*this, "%ld", n);
}
CDumpContext& CDumpContext::operator<<(unsigned long u) {
    return put(*this, "%lu", u);
}
CDumpContext& CDumpContext::operator<<(long long n) {
    return put(*this, "%lld", n);
}
CDumpContext& CDumpContext::operator<<(unsigned long long u) {
    return put(*this, "%llu", u);
}
CDumpContext& CDumpContext::operator<<(double d) {
    return put(*this, "%g", d);
}

void CDumpContext::HexDump(LPCSTR lpszLine, const BYTE* pby, int nBytes, int nWidth) {
    if (!pby || nBytes <= 0)
        return;
    // A width of zero or less becomes 16, which also keeps the remainder below from dividing by
    // zero.
    nWidth = nWidth > 0 ? nWidth : 16;
    CString line;
    for (int i = 0; i < nBytes; ++i) {
        // A full line is written when the next one begins, and the last after the loop: 20 bytes
        // at width 16 give lines of 16 and 4.
        if (i % nWidth == 0) {
            if (i > 0)
                *this << line + "\n";
            line = lpszLine ? lpszLine : "";
        }
        line.AppendFormat(" %02X", unsigned(pby[i]));
    }
    *this << line + "\n";
}

// The file and line are dropped and the memory comes from the ordinary operator new, so a plain
// delete releases it.
void* operator new(std::size_t nSize, LPCSTR, int) {
    return ::operator new(nSize);
}
void* operator new[](std::size_t nSize, LPCSTR, int) {
    return ::operator new[](nSize);
}
// Called by the language when a constructor throws inside the matching new; without it that memory
// would leak.
void operator delete(void* p, LPCSTR, int) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, LPCSTR, int) noexcept {
    ::operator delete[](p);
}
