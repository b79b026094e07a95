#include "platform/base/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

int CString::Compare(LPCSTR psz) const { return std::strcmp(s_.c_str(), psz ? psz : ""); }

int CString::CompareNoCase(LPCSTR psz) const { return ::strcasecmp(s_.c_str(), psz ? psz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
    nFirst = std::clamp(nFirst, 0, GetLength());
    nCount = std::clamp(nCount, 0, GetLength() - nFirst);
    return {s_.substr(std::size_t(nFirst), std::size_t(nCount))};
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    auto pos = s_.find(ch, std::size_t(nStart));
    return pos == std::string::npos ? -1 : int(pos);
}

int CString::Find(LPCSTR pszSub, int nStart) const {
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    auto pos = s_.find(pszSub, std::size_t(nStart));
    return pos == std::string::npos ? -1 : int(pos);
}

int CString::ReverseFind(char ch) const {
    auto pos = s_.rfind(ch);
    return pos == std::string::npos ? -1 : int(pos);
}

void CString::MakeUpper() {
    for (char& c : s_)
        c = char(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
    for (char& c : s_)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

CString& CString::TrimLeft() {
    auto it = std::find_if(s_.begin(), s_.end(),
                           [](unsigned char c) { return !std::isspace(c); });
    s_.erase(s_.begin(), it);
    return *this;
}

CString& CString::TrimRight() {
    auto it = std::find_if(s_.rbegin(), s_.rend(),
                           [](unsigned char c) { return !std::isspace(c); });
    s_.erase(it.base(), s_.end());
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

void CString::Format(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args) {
    if (!pszFormat) {
        s_.clear();
        return;
    }
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
        return;
    }
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), pszFormat, args);
    out.resize(std::size_t(n));
    s_ = std::move(out);
}

LPSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength())
        s_.resize(std::size_t(nMinBufLength));
    return s_.data();
}

void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0)
        nNewLength = int(std::strlen(s_.c_str()));
    s_.resize(std::size_t(std::min(nNewLength, GetLength())));
}
