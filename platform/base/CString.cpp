/*
 * Implements a reference-counted string whose copies share one block until one of them is changed.
 * Each block is a header with count, length and capacity, followed by the characters and a
 * terminating zero. Changes go through assign, append or prepareWrite, which make sure that the
 * block belongs to this string alone before it is written; the caller then sets the length and the
 * zero. Strings without a block of their own point to one static empty block, which is neither
 * counted nor written. Lengths are held to INT_MAX / 2 where text is measured or joined, so that
 * int sums cannot overflow.
 */
#include "platform/base/CString.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Mirrors the layout of a heap block, with the zero where the first character would be, so an
// empty string reads like any other.
struct EmptyBlock {
    CStringData header;
    char zero;
};

// The count of -1 marks the block as not counted, and also fails every "count is 1" test, so a
// writer allocates instead of writing here. constinit sets it up before any constructor runs,
// which lets static strings in other files use it.
constinit EmptyBlock emptyBlock{{{-1}, 0, 0}, '\0'};

const char* const whiteSpace = " \t\n\v\f\r";

bool isSpace(char ch) {
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

// A block with room for nAlloc characters and the terminating zero.
CStringData* allocate(int nAlloc) {
    // The limit leaves room for the header and the zero within int; a negative size is refused the
    // same way as one too large.
    if (nAlloc < 0 || nAlloc > INT_MAX - int(sizeof(CStringData)) - 1)
        throw std::bad_alloc();
    void* raw = ::operator new(sizeof(CStringData) + std::size_t(nAlloc) + 1);
    auto* d = new (raw) CStringData{{1}, 0, nAlloc};
    d->data()[0] = '\0';
    return d;
}

void deallocate(CStringData* d) {
    // The header was built by placement new in raw memory, so it is destroyed by hand before the
    // memory goes back.
    d->~CStringData();
    ::operator delete(d);
}

// Room for a string that grows to nLength: half as much again, so that appending in a loop
// copies each character a bounded number of times.
int grownCapacity(int nCurrent, int nLength) {
    if (nLength <= nCurrent)
        return nCurrent;
    // A capacity of 100 that must hold 101 becomes 150, while one that must hold 400 becomes
    // exactly 400. The sum is done in long long so that it cannot overflow.
    long long grown = (long long)nCurrent + nCurrent / 2;
    return int(std::clamp<long long>(grown, nLength, INT_MAX / 2));
}

int checkedSum(int a, int b) {
    // Compares by subtraction, since a + b itself could overflow before it was tested.
    if (b > INT_MAX / 2 - a)
        throw std::bad_alloc();
    return a + b;
}

int lengthOf(LPCSTR psz) {
    if (!psz)
        return 0;
    std::size_t n = std::strlen(psz);
    if (n > std::size_t(INT_MAX / 2))
        throw std::bad_alloc();
    return int(n);
}

} // namespace

CStringData* CString::emptyData() noexcept {
    return &emptyBlock.header;
}

void CString::release() noexcept {
    CStringData* d = data();
    // The shared empty block is never freed; saying so by address as well as by its count lets
    // the compiler see that it never reaches deallocate.
    if (d == &emptyBlock.header || d->nRefs.load(std::memory_order_relaxed) < 0)
        return;
    // Whoever takes the count from 1 to 0 frees the block. The acquire and release order makes the
    // other owners' earlier accesses finish before that.
    if (d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        deallocate(d);
}

// Afterwards the block is this string's alone and has room for nLength characters. A block that
// already qualifies is left untouched, its length included; otherwise the first nKeep characters
// move to a new one, whose length becomes nKeep. The new block is allocated before anything
// changes, so a failed allocation leaves the string as it was.
void CString::prepareWrite(int nLength, int nKeep) {
    CStringData* d = data();
    if (d->nRefs.load(std::memory_order_acquire) == 1 && nLength <= d->nAllocLength)
        return;
    CStringData* fresh = allocate(std::max(nLength, nKeep));
    nKeep = std::clamp(nKeep, 0, d->nAllocLength);
    std::memcpy(fresh->data(), m_pchData, std::size_t(nKeep));
    fresh->nDataLength = nKeep;
    fresh->data()[nKeep] = '\0';
    release();
    m_pchData = fresh->data();
}

void CString::assign(LPCSTR pch, int nLength) {
    if (nLength <= 0 || !pch) {
        Empty();
        return;
    }
    CStringData* d = data();
    if (d->nRefs.load(std::memory_order_acquire) == 1 && nLength <= d->nAllocLength) {
        std::memmove(m_pchData, pch, std::size_t(nLength)); // the source may be our own text
    } else {
        // The source may lie in the old block, so it is copied before release can free that block.
        // The new block fits exactly; only growth by appending or inserting reserves extra room.
        CStringData* fresh = allocate(nLength);
        std::memcpy(fresh->data(), pch, std::size_t(nLength));
        release();
        m_pchData = fresh->data();
        d = fresh;
    }
    d->nDataLength = nLength;
    m_pchData[nLength] = '\0';
}

void CString::append(LPCSTR pch, int nLength) {
    if (nLength <= 0 || !pch)
        return;
    CStringData* d = data();
    int length = d->nDataLength;
    int total = checkedSum(length, nLength);
    if (d->nRefs.load(std::memory_order_acquire) == 1 && total <= d->nAllocLength) {
        std::memmove(m_pchData + length, pch, std::size_t(nLength));
    } else {
        // The source may be our own text: the old block lives until both parts are copied.
        CStringData* fresh = allocate(grownCapacity(d->nAllocLength, total));
        std::memcpy(fresh->data(), m_pchData, std::size_t(length));
        std::memcpy(fresh->data() + length, pch, std::size_t(nLength));
        release();
        m_pchData = fresh->data();
        d = fresh;
    }
    d->nDataLength = total;
    m_pchData[total] = '\0';
}

CString::CString(LPCSTR psz) : CString() {
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD(psz)); // the classic constructor loads a string resource by number
    else
        assign(psz, lengthOf(psz));
}

CString::CString(LPCSTR pch, int nLength) : CString() {
    assign(pch, nLength);
}

CString::CString(char ch, int nRepeat) : CString() {
    if (nRepeat <= 0)
        return;
    prepareWrite(nRepeat, 0);
    std::memset(m_pchData, ch, std::size_t(nRepeat));
    data()->nDataLength = nRepeat;
    m_pchData[nRepeat] = '\0';
}

// The length comes from the view, so zeros inside the text are kept, unlike with a plain C string.
CString::CString(std::string_view s) : CString() {
    if (s.size() > std::size_t(INT_MAX / 2))
        throw std::bad_alloc();
    assign(s.data(), int(s.size()));
}

CString& CString::operator=(const CString& stringSrc) noexcept {
    // Equal pointers mean the same object or a block already shared, with nothing to do in either
    // case. Otherwise the new block is counted first and the old one released after.
    if (m_pchData != stringSrc.m_pchData) {
        stringSrc.addRef();
        release();
        m_pchData = stringSrc.m_pchData;
    }
    return *this;
}

CString& CString::operator=(CString&& stringSrc) noexcept {
    if (this != &stringSrc) {
        // The source's count passes to this string unchanged, and the source is left as a valid
        // empty string. This also holds when both shared one block: one count is dropped and the
        // other carried over.
        release();
        m_pchData = stringSrc.m_pchData;
        stringSrc.m_pchData = emptyData()->data();
    }
    return *this;
}

CString& CString::operator=(LPCSTR psz) {
    assign(psz, lengthOf(psz));
    return *this;
}

CString& CString::operator=(char ch) {
    assign(&ch, 1);
    return *this;
}

CString& CString::operator=(std::string_view s) {
    if (s.size() > std::size_t(INT_MAX / 2))
        throw std::bad_alloc();
    assign(s.data(), int(s.size()));
    return *this;
}

void CString::SetString(LPCSTR pch, int nLength) {
    assign(pch, nLength);
}

void CString::Empty() noexcept {
    release();
    m_pchData = emptyData()->data();
}

char CString::GetAt(int nIndex) const noexcept {
    return nIndex >= 0 && nIndex < GetLength() ? m_pchData[nIndex] : '\0';
}

void CString::SetAt(int nIndex, char ch) {
    // An index outside the text is ignored, and the terminating zero cannot be overwritten either.
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    prepareWrite(GetLength(), GetLength());
    m_pchData[nIndex] = ch;
}

CString& CString::operator+=(const CString& string) {
    // An empty string shares the other's block instead of copying it, and gives up any capacity it
    // had reserved.
    if (IsEmpty())
        return *this = string;
    append(string.m_pchData, string.GetLength());
    return *this;
}

CString& CString::operator+=(LPCSTR psz) {
    append(psz, lengthOf(psz));
    return *this;
}

CString& CString::operator+=(char ch) {
    append(&ch, 1);
    return *this;
}

CString& CString::operator+=(std::string_view s) {
    if (s.size() > std::size_t(INT_MAX / 2))
        throw std::bad_alloc();
    append(s.data(), int(s.size()));
    return *this;
}

void CString::Append(LPCSTR pch, int nLength) {
    append(pch, nLength);
}

namespace {
CString concatenate(LPCSTR a, int na, LPCSTR b, int nb) {
    CString result;
    // With both lengths 0 this is the shared empty block, which stays unwritten because both
    // copies are then of zero bytes.
    LPSTR p = result.GetBufferSetLength(checkedSum(na, nb));
    std::memcpy(p, a, std::size_t(na));
    std::memcpy(p + na, b, std::size_t(nb));
    return result;
}
} // namespace

CString operator+(const CString& a, const CString& b) {
    // Adding an empty string shares the other operand's block, with no allocation.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return concatenate(a, a.GetLength(), b, b.GetLength());
}

CString operator+(const CString& a, LPCSTR b) {
    return concatenate(a, a.GetLength(), b ? b : "", lengthOf(b));
}

CString operator+(LPCSTR a, const CString& b) {
    return concatenate(a ? a : "", lengthOf(a), b, b.GetLength());
}

CString operator+(const CString& a, char b) {
    return concatenate(a, a.GetLength(), &b, 1);
}

CString operator+(char a, const CString& b) {
    return concatenate(&a, 1, b, b.GetLength());
}

int CString::Compare(LPCSTR psz) const noexcept {
    // Stops at the first zero in either text, whatever the stored length says; a null pointer
    // compares as the empty string.
    return std::strcmp(m_pchData, psz ? psz : "");
}

int CString::CompareNoCase(LPCSTR psz) const noexcept {
    return ::strcasecmp(m_pchData, psz ? psz : "");
}

int CString::Collate(LPCSTR psz) const noexcept {
    return std::strcoll(m_pchData, psz ? psz : "");
}

int CString::CollateNoCase(LPCSTR psz) const noexcept {
    try {
        // The copy shares this string's block until MakeLower has something to change, so the
        // original keeps its case. Lack of memory must not leave a noexcept method, hence the
        // fallback to a comparison that needs no copies.
        CString a(*this);
        CString b(psz);
        return a.MakeLower().Collate(b.MakeLower());
    } catch (const std::bad_alloc&) {
        return CompareNoCase(psz);
    }
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const {
    int length = GetLength();
    // The start is clamped first, so that the count can be limited to what remains: Mid(3, 10) of
    // "hello" takes 2 characters, "lo". A request that covers the whole text shares the block.
    nFirst = std::clamp(nFirst, 0, length);
    nCount = std::clamp(nCount, 0, length - nFirst);
    if (nFirst == 0 && nCount == length)
        return *this;
    return {m_pchData + nFirst, nCount};
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
    return Left(lpszCharSet ? int(std::strspn(m_pchData, lpszCharSet)) : 0);
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
    return Left(lpszCharSet ? int(std::strcspn(m_pchData, lpszCharSet)) : GetLength());
}

// iStart carries the position from call to call and becomes -1 when no token is left. For "a,b"
// split at commas it goes from 0 to 2, then to 4, one past the zero, and the third call returns an
// empty string and -1. Runs of separators count as one, so empty tokens are not reported.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
    int length = GetLength();
    if (iStart >= 0 && iStart < length) {
        if (!pszTokens || !*pszTokens) {
            // No separators: the rest is one token, and the next call ends.
            int from = iStart;
            iStart = length;
            return Mid(from);
        }
        int from = iStart + int(std::strspn(m_pchData + iStart, pszTokens));
        if (from < length) {
            int count = int(std::strcspn(m_pchData + from, pszTokens));
            iStart = from + count + 1;
            return Mid(from, count);
        }
    }
    iStart = -1;
    return {};
}

int CString::Find(char ch, int nStart) const noexcept {
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    auto pos = view().find(ch, std::size_t(nStart));
    return pos == std::string_view::npos ? -1 : int(pos);
}

int CString::Find(LPCSTR pszSub, int nStart) const noexcept {
    // A start equal to the length is allowed here, unlike in the search for a character, so an
    // empty substring is found at the very end.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    auto pos = view().find(pszSub, std::size_t(nStart));
    return pos == std::string_view::npos ? -1 : int(pos);
}

int CString::ReverseFind(char ch) const noexcept {
    auto pos = view().rfind(ch);
    return pos == std::string_view::npos ? -1 : int(pos);
}

int CString::FindOneOf(LPCSTR lpszCharSet) const noexcept {
    if (!lpszCharSet)
        return -1;
    auto pos = view().find_first_of(lpszCharSet);
    return pos == std::string_view::npos ? -1 : int(pos);
}

int CString::Replace(char chOld, char chNew) {
    if (chOld == chNew)
        return 0;
    int first = Find(chOld);
    if (first < 0)
        return 0;
    // Done only once a match is known, so a search without a hit leaves a shared block shared.
    prepareWrite(GetLength(), GetLength());
    int count = 0;
    for (int i = first; i < GetLength(); ++i) {
        if (m_pchData[i] == chOld) {
            m_pchData[i] = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
    int oldLength = lengthOf(lpszOld);
    if (oldLength == 0)
        return 0;
    std::string_view from(lpszOld, std::size_t(oldLength));
    std::string_view to(lpszNew ? lpszNew : "");
    std::string_view text = view();
    int count = 0;
    std::string result;
    std::size_t done = 0;
    // Each search resumes behind the previous match, so matches do not overlap and inserted text
    // is not searched again: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1. The
    // string itself stays unchanged until the result is complete, which also allows both arguments
    // to point into it.
    for (auto pos = text.find(from); pos != std::string_view::npos; pos = text.find(from, done)) {
        result.append(text, done, pos - done).append(to);
        done = pos + from.size();
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(text, done);
    *this = std::string_view(result);
    return count;
}

int CString::Remove(char chRemove) {
    int first = Find(chRemove);
    if (first < 0)
        return 0;
    int length = GetLength();
    prepareWrite(length, length);
    // Kept characters slide down over removed ones; out cannot pass i, so nothing is overwritten
    // before it is read. Removing 'a' from "banana" leaves "bnn" and returns 3.
    int out = first;
    for (int i = first; i < length; ++i)
        if (m_pchData[i] != chRemove)
            m_pchData[out++] = m_pchData[i];
    data()->nDataLength = out;
    m_pchData[out] = '\0';
    return length - out;
}

int CString::Insert(int nIndex, char ch) {
    char text[2] = {ch, '\0'};
    return Insert(nIndex, text);
}

int CString::Insert(int nIndex, LPCSTR psz) {
    int count = lengthOf(psz);
    int length = GetLength();
    if (count == 0)
        return length;
    nIndex = std::clamp(nIndex, 0, length);
    // The inserted text may be our own: it is copied before the characters move.
    std::string inserted(psz, std::size_t(count));
    int total = checkedSum(length, count);
    // Only the old text is kept here, and the tail then moves up to open the gap. Enough spare
    // capacity comes back unchanged from grownCapacity, so a block of its own is reused.
    prepareWrite(grownCapacity(GetAllocLength(), total), length);
    std::memmove(m_pchData + nIndex + count, m_pchData + nIndex, std::size_t(length - nIndex));
    std::memcpy(m_pchData + nIndex, inserted.data(), std::size_t(count));
    data()->nDataLength = total;
    m_pchData[total] = '\0';
    return total;
}

int CString::Delete(int nIndex, int nCount) {
    int length = GetLength();
    nIndex = std::max(nIndex, 0);
    if (nCount <= 0 || nIndex >= length)
        return length;
    // Limits the count before any sum is formed, so a huge nCount simply deletes to the end.
    // Delete(1, 2) on "abcdef" moves 3 characters down from index 3 and leaves "adef".
    nCount = std::min(nCount, length - nIndex);
    prepareWrite(length, length);
    std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount,
                 std::size_t(length - nIndex - nCount));
    int total = length - nCount;
    data()->nDataLength = total;
    m_pchData[total] = '\0';
    return total;
}

void CString::Truncate(int nNewLength) {
    if (nNewLength < 0 || nNewLength >= GetLength())
        return;
    if (nNewLength == 0) {
        Empty();
        return;
    }
    prepareWrite(GetLength(), GetLength());
    data()->nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
}

CString& CString::MakeUpper() {
    auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    // The scan first looks for a character that would change, so text already in upper case costs
    // no copy of a shared block. The cast matters because toupper is undefined for negative values
    // other than EOF.
    if (std::any_of(m_pchData, m_pchData + GetLength(), [&](char c) { return upper(c) != c; })) {
        prepareWrite(GetLength(), GetLength());
        std::transform(m_pchData, m_pchData + GetLength(), m_pchData, upper);
    }
    return *this;
}

CString& CString::MakeLower() {
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    if (std::any_of(m_pchData, m_pchData + GetLength(), [&](char c) { return lower(c) != c; })) {
        prepareWrite(GetLength(), GetLength());
        std::transform(m_pchData, m_pchData + GetLength(), m_pchData, lower);
    }
    return *this;
}

CString& CString::MakeReverse() {
    if (GetLength() > 1) {
        prepareWrite(GetLength(), GetLength());
        std::reverse(m_pchData, m_pchData + GetLength());
    }
    return *this;
}

namespace {
bool inSet(char c, LPCSTR set) {
    // strchr also matches the set's own terminating zero, so a zero inside the text has to be
    // excluded by hand.
    return c != '\0' && std::strchr(set, c) != nullptr;
}
} // namespace

CString& CString::Trim() {
    // The right end goes first, leaving fewer characters for TrimLeft to move.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char chTarget) {
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCSTR pszTargets) {
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft() {
    return TrimLeft(whiteSpace);
}

CString& CString::TrimLeft(char chTarget) {
    char set[2] = {chTarget, '\0'};
    return TrimLeft(set);
}

CString& CString::TrimLeft(LPCSTR pszTargets) {
    if (!pszTargets || !*pszTargets)
        return *this;
    int count = 0;
    while (count < GetLength() && inSet(m_pchData[count], pszTargets))
        ++count;
    // A count of 0 returns at once in Delete, without copying a shared block.
    Delete(0, count);
    return *this;
}

CString& CString::TrimRight() {
    int length = GetLength();
    while (length > 0 && isSpace(m_pchData[length - 1]))
        --length;
    // Text that was blank throughout gives up its block; when nothing was trimmed, Truncate leaves
    // the string alone.
    if (length == 0)
        Empty();
    else
        Truncate(length);
    return *this;
}

CString& CString::TrimRight(char chTarget) {
    char set[2] = {chTarget, '\0'};
    return TrimRight(set);
}

CString& CString::TrimRight(LPCSTR pszTargets) {
    if (!pszTargets || !*pszTargets)
        return *this;
    int length = GetLength();
    while (length > 0 && inSet(m_pchData[length - 1], pszTargets))
        --length;
    if (length == 0)
        Empty();
    else
        Truncate(length);
    return *this;
}

void CString::Format(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    formatInto(false, pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    formatInto(true, pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args) {
    formatInto(false, pszFormat, args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args) {
    formatInto(true, pszFormat, args);
}

void CString::formatInto(bool appendTo, LPCSTR pszFormat, va_list args) {
    if (!pszFormat) {
        if (!appendTo)
            Empty();
        return;
    }
    // Most texts fit the stack buffer, and are formatted once.
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass over a long text needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, pszFormat, args);
    if (n < 0) {
        va_end(again);
        if (!appendTo)
            Empty();
        return;
    }
    // The result n leaves out the terminating zero: 255 characters fit the buffer, while 256 take
    // the long way.
    if (std::size_t(n) < sizeof small) {
        va_end(again);
        if (appendTo)
            append(small, n);
        else
            assign(small, n);
        return;
    }
    int start = appendTo ? GetLength() : 0;
    int total = checkedSum(start, n);
    // Appending reserves spare room and keeps the old text, while replacing keeps nothing and asks
    // only for what it needs. vsnprintf then writes the zero, so just the length remains to be
    // set.
    prepareWrite(appendTo ? grownCapacity(GetAllocLength(), total) : total, start);
    std::vsnprintf(m_pchData + start, std::size_t(n) + 1, pszFormat, again);
    va_end(again);
    data()->nDataLength = total;
}

LPSTR CString::GetBuffer(int nMinBufLength) {
    int length = GetLength();
    int room = std::max(nMinBufLength, length);
    if (room == 0 && data() == emptyData())
        return m_pchData; // room for the terminating zero only, which is there
    // The stored length stays as it was, so a caller that writes a different amount of text has to
    // set it through ReleaseBuffer.
    prepareWrite(room, length);
    return m_pchData;
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
    nNewLength = std::max(nNewLength, 0);
    GetBuffer(nNewLength);
    // Only a requested length of 0 can still leave the shared empty block here, and that block
    // must not be written.
    if (data() != emptyData()) {
        data()->nDataLength = nNewLength;
        m_pchData[nNewLength] = '\0';
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
    CStringData* d = data();
    if (d == emptyData())
        return;
    // A negative length means to measure up to the first zero. The search stops at the capacity,
    // in case the caller filled the buffer without ending it.
    if (nNewLength < 0)
        nNewLength = int(::strnlen(m_pchData, std::size_t(d->nAllocLength)));
    nNewLength = std::min(nNewLength, d->nAllocLength);
    // A copy taken while the buffer was out shares it; the copy keeps the text it saw.
    prepareWrite(d->nAllocLength, d->nAllocLength);
    data()->nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
}

void CString::FreeExtra() {
    CStringData* d = data();
    if (d == emptyData() || d->nAllocLength == d->nDataLength)
        return;
    if (d->nDataLength == 0) {
        Empty();
        return;
    }
    // Spare room is given back by moving to a block of exact size. If the old block was shared,
    // the other owners keep it, and this string gets a copy of its own.
    CStringData* fresh = allocate(d->nDataLength);
    std::memcpy(fresh->data(), m_pchData, std::size_t(d->nDataLength) + 1);
    fresh->nDataLength = d->nDataLength;
    release();
    m_pchData = fresh->data();
}
