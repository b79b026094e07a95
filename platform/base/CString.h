// CString: the framework's single-byte text string with value semantics. It converts to a
// constant C string, so it can be passed wherever a LPCSTR is expected.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <utility>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR psz) : s_(psz ? psz : "") {}
    CString(LPCSTR pch, int nLength) : s_(pch ? std::string(pch, std::size_t(nLength > 0 ? nLength : 0)) : std::string()) {}
    CString(char ch, int nRepeat = 1) : s_(std::size_t(nRepeat > 0 ? nRepeat : 0), ch) {}
    CString(std::string s) : s_(std::move(s)) {}
    CString(std::string_view s) : s_(s) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz) {
        s_ = psz ? psz : "";
        return *this;
    }
    CString& operator=(char ch) {
        s_.assign(1, ch);
        return *this;
    }

    int GetLength() const { return int(s_.size()); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int nIndex) const { return s_.at(std::size_t(nIndex)); }
    void SetAt(int nIndex, char ch) { s_.at(std::size_t(nIndex)) = ch; }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCSTR() const { return s_.c_str(); }
    LPCSTR GetString() const { return s_.c_str(); }

    CString& operator+=(const CString& s) {
        s_ += s.s_;
        return *this;
    }
    CString& operator+=(LPCSTR psz) {
        if (psz)
            s_ += psz;
        return *this;
    }
    CString& operator+=(char ch) {
        s_ += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return {a.s_ + b.s_}; }
    friend CString operator+(const CString& a, LPCSTR b) { return {a.s_ + (b ? b : "")}; }
    friend CString operator+(LPCSTR a, const CString& b) { return {(a ? a : "") + b.s_}; }
    friend CString operator+(const CString& a, char b) { return {a.s_ + b}; }

    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    void MakeUpper();
    void MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();

    void Format(LPCSTR pszFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(LPCSTR pszFormat, va_list args);

    // Loads string resource nID from the application or its extension modules. FALSE, with the
    // string unchanged, when no module holds it.
    BOOL LoadString(UINT nID);

    // Direct access for C-style writers: the buffer holds at least nMinBufLength characters
    // and a terminating zero; ReleaseBuffer(-1) takes the length up to that zero.
    LPSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);

    const std::string& str() const { return s_; }

private:
    std::string s_;
};
