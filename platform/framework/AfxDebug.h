// The framework's diagnostics: trace text to the debugger stream, reports of failed
// assertions, object checks and dumps, and the placement form of new that DEBUG_NEW names.
// The macros of ported code (TRACE, ASSERT, VERIFY, ASSERT_VALID, DEBUG_NEW...) are defined by
// the compatibility header <afx.h> over these functions.
#pragma once

#include "platform/base/CString.h"

#include <cstddef>

class CObject;

// printf formatting to the debug-output stream (OutputDebugStringA), without a line end added.
void AfxTrace(LPCSTR lpszFormat, ...) AFX_PRINTF_FORMAT(1, 2);
template <class... Args>
requires afx::platform::anyCString<Args...>
void AfxTrace(LPCSTR lpszFormat, const Args&... args) {
    AfxTrace(lpszFormat, afx::platform::varArg(args)...);
}

// Reports a failed assertion with its file and line on the debug-output stream and standard
// error. TRUE when a debugger is attached, which the caller then stops in.
BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);
// Asserts that the object is there and lets it check itself (CObject::AssertValid).
void AFXAPI AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine);
void AFXAPI AfxDebugBreak();

// Where Dump writes: the debug-output stream, one piece of text at a time.
class CDumpContext {
public:
    CDumpContext() = default;
    CDumpContext(const CDumpContext&) = delete;
    CDumpContext& operator=(const CDumpContext&) = delete;

    int GetDepth() const { return m_nDepth; }
    void SetDepth(int nNewDepth) { m_nDepth = nNewDepth; }
    void Flush() {}

    CDumpContext& operator<<(LPCSTR lpsz);
    CDumpContext& operator<<(const CString& str) { return *this << str.GetString(); }
    CDumpContext& operator<<(const void* lp);
    CDumpContext& operator<<(const CObject* pOb);
    CDumpContext& operator<<(const CObject& ob) { return *this << &ob; }
    CDumpContext& operator<<(char ch);
    CDumpContext& operator<<(int n);
    CDumpContext& operator<<(unsigned int u);
    CDumpContext& operator<<(long n);
    CDumpContext& operator<<(unsigned long u);
    CDumpContext& operator<<(long long n);
    CDumpContext& operator<<(unsigned long long u);
    CDumpContext& operator<<(double d);
    // Bytes in hexadecimal, nWidth to a line, each line starting with lpszLine.
    void HexDump(LPCSTR lpszLine, const BYTE* pby, int nBytes, int nWidth);

private:
    int m_nDepth = 0;
};

extern CDumpContext afxDump;

// The allocations of DEBUG_NEW: operator new with the file and line of the new-expression.
void* operator new(std::size_t nSize, LPCSTR lpszFileName, int nLine);
void* operator new[](std::size_t nSize, LPCSTR lpszFileName, int nLine);
void operator delete(void* p, LPCSTR lpszFileName, int nLine) noexcept;
void operator delete[](void* p, LPCSTR lpszFileName, int nLine) noexcept;
