// CString: the framework's single-byte text string with value semantics.
//
// The object is one pointer to its characters, which are preceded by a header holding the
// length, the capacity and a reference count, as ported code expects: copies share the
// characters until one of them is changed (the count is atomic, so copies may live on different
// threads), and the string converts to a constant C string for free.
//
// The C++ calling convention passes an object with a copy constructor to a variadic function by
// reference, so printf-style calls are given templates here that hand over the characters of
// every CString argument instead: CString::Format and AppendFormat, and sprintf, snprintf,
// printf and fprintf in the global namespace. Program code with variadic functions of its own
// passes (LPCTSTR)str.
#pragma once

#include "platform/base/Types.h"

#include <atomic>
#include <compare>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__GNUC__)
#define AFX_PRINTF_FORMAT(formatIndex, firstArg)                                                   \
    __attribute__((format(printf, formatIndex, firstArg)))
#else
#define AFX_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// The header in front of a string's characters.
struct CStringData {
    std::atomic<int> nRefs; // negative for the shared empty string, which is never freed
    int nDataLength;        // characters, not counting the terminating zero
    int nAllocLength;       // room for characters, not counting the terminating zero
    LPSTR data() { return reinterpret_cast<LPSTR>(this + 1); }
};

class CString;

namespace afx::platform {
// What a printf-style argument becomes when it is passed on: a CString its characters, any
// other value itself.
template <class T> decltype(auto) varArg(const T& value) {
    if constexpr (std::is_base_of_v<CString, T>)
        return static_cast<LPCSTR>(value);
    else
        return value;
}
template <class... Args>
inline constexpr bool anyCString = (std::is_base_of_v<CString, std::remove_cvref_t<Args>> || ...);
} // namespace afx::platform

class CString {
public:
    CString() noexcept : m_pchData(emptyData()->data()) {}
    CString(const CString& stringSrc) noexcept : m_pchData(stringSrc.m_pchData) { addRef(); }
    CString(CString&& stringSrc) noexcept : m_pchData(stringSrc.m_pchData) {
        stringSrc.m_pchData = emptyData()->data();
    }
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1);
    CString(std::string_view s);
    CString(const std::string& s) : CString(std::string_view(s)) {}
    ~CString() { release(); }

    CString& operator=(const CString& stringSrc) noexcept;
    CString& operator=(CString&& stringSrc) noexcept;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);
    CString& operator=(std::string_view s);

    int GetLength() const noexcept { return data()->nDataLength; }
    int GetAllocLength() const noexcept { return data()->nAllocLength; }
    BOOL IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    // The character at nIndex; an index outside the string answers (and SetAt writes) nothing.
    char GetAt(int nIndex) const noexcept;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const noexcept { return GetAt(nIndex); }
    operator LPCSTR() const noexcept { return m_pchData; }
    LPCSTR GetString() const noexcept { return m_pchData; }
    std::string_view view() const noexcept {
        return {m_pchData, static_cast<std::size_t>(GetLength())};
    }
    std::string str() const { return std::string(view()); }
    void SetString(LPCSTR psz) { *this = psz; }
    void SetString(LPCSTR pch, int nLength);

    CString& operator+=(const CString& string);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view s);
    void Append(LPCSTR psz) { *this += psz; }
    void Append(LPCSTR pch, int nLength);
    void AppendChar(char ch) { *this += ch; }
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    int Compare(LPCSTR psz) const noexcept;
    int CompareNoCase(LPCSTR psz) const noexcept;
    int Collate(LPCSTR psz) const noexcept;
    int CollateNoCase(LPCSTR psz) const noexcept;
    friend bool operator==(const CString& a, const CString& b) noexcept {
        return a.m_pchData == b.m_pchData || a.view() == b.view();
    }
    friend bool operator==(const CString& a, LPCSTR b) noexcept { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const CString& a, LPCSTR b) noexcept {
        return a.Compare(b) <=> 0;
    }

    // Pieces. Counts and positions outside the string are brought inside it.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // The leading characters that are all in (or none of which is in) the set.
    CString SpanIncluding(LPCSTR lpszCharSet) const;
    CString SpanExcluding(LPCSTR lpszCharSet) const;
    // The next piece between characters of the set from iStart on, which moves past it; at the
    // end an empty string, with iStart -1.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // Positions, or -1.
    int Find(char ch, int nStart = 0) const noexcept;
    int Find(LPCSTR pszSub, int nStart = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    int FindOneOf(LPCSTR lpszCharSet) const noexcept;

    // Each answers the number of characters replaced or removed.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
    int Remove(char chRemove);
    // Both answer the new length; nIndex past the end appends.
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void Truncate(int nNewLength);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // White space, one character, or any character of a set.
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);

    // printf formatting; a format the C library refuses leaves the string empty (Format) or as
    // it was (AppendFormat).
    void Format(LPCSTR pszFormat, ...) AFX_PRINTF_FORMAT(2, 3);
    void AppendFormat(LPCSTR pszFormat, ...) AFX_PRINTF_FORMAT(2, 3);
    template <class... Args>
    requires afx::platform::anyCString<Args...>
    void Format(LPCSTR pszFormat, const Args&... args) {
        Format(pszFormat, afx::platform::varArg(args)...);
    }
    template <class... Args>
    requires afx::platform::anyCString<Args...>
    void AppendFormat(LPCSTR pszFormat, const Args&... args) {
        AppendFormat(pszFormat, afx::platform::varArg(args)...);
    }
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // Loads string resource nID from the application or its extension modules. FALSE, with the
    // string unchanged, when no module holds it.
    BOOL LoadString(UINT nID);
    // The name ported code reaches through the compatibility headers' A mappings.
    BOOL LoadStringA(UINT nID) { return LoadString(nID); }

    // Direct access for C-style writers: the buffer holds at least nMinBufLength characters
    // and a terminating zero, and belongs to this string alone. ReleaseBuffer(-1) takes the
    // length up to the first zero, any other value that many characters (at most the buffer).
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void Preallocate(int nLength) { GetBuffer(nLength); }
    void FreeExtra();

private:
    static CStringData* emptyData() noexcept;
    CStringData* data() const noexcept { return reinterpret_cast<CStringData*>(m_pchData) - 1; }
    void addRef() const noexcept {
        CStringData* d = data();
        if (d->nRefs.load(std::memory_order_relaxed) >= 0)
            d->nRefs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;
    // Makes the characters this string's own with room for nLength, keeping the first nKeep.
    void prepareWrite(int nLength, int nKeep);
    void assign(LPCSTR pch, int nLength);
    void append(LPCSTR pch, int nLength);
    void formatInto(bool append, LPCSTR pszFormat, va_list args);

    LPSTR m_pchData;
};

static_assert(sizeof(CString) == sizeof(LPSTR), "a CString is one pointer to its characters");

// printf-family calls with CString arguments pass their characters.
template <class... Args>
requires afx::platform::anyCString<Args...>
int sprintf(char* buffer, const char* format, const Args&... args) {
    return std::sprintf(buffer, format, afx::platform::varArg(args)...);
}
template <class... Args>
requires afx::platform::anyCString<Args...>
int snprintf(char* buffer, std::size_t size, const char* format, const Args&... args) {
    return std::snprintf(buffer, size, format, afx::platform::varArg(args)...);
}
template <class... Args>
requires afx::platform::anyCString<Args...>
int printf(const char* format, const Args&... args) {
    return std::printf(format, afx::platform::varArg(args)...);
}
template <class... Args>
requires afx::platform::anyCString<Args...>
int fprintf(std::FILE* stream, const char* format, const Args&... args) {
    return std::fprintf(stream, format, afx::platform::varArg(args)...);
}
