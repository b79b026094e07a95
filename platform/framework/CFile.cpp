/*
 * Reads, writes and searches files through Win32-style handle calls, turning failures into
 * CFileException objects that carry a cause, the system code and a file name. Open reports failure
 * by its return value and an optional error object, while the constructors that take a name and
 * the later file operations throw. CStdioFile adds a read-ahead buffer, so the handle's pointer
 * can be ahead of the caller's position; writes, seeks, length changes and flushes first move it
 * back. CFileFind stays one entry ahead of its caller, so that it can tell which match is the
 * last.
 */
#include "platform/framework/CFile.h"

#include "platform/base/Errors.h"
#include "platform/kernel/File.h"
#include "platform/kernel/KernelObject.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Fixes a relative name to the directory current at this moment, so a later change of directory
// doesn't alter what the file reports: "a.txt" in "/home" becomes "/home/a.txt". Empty and
// absolute names, or a failing getcwd, leave the name as given; "." and ".." parts are not
// resolved.
CString absolutePath(LPCTSTR name) {
    if (!name || !*name || name[0] == '/')
        return {name};
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return {name};
    CString path(cwd);
    if (path.Right(1) != "/")
        path += '/';
    return path + name;
}

// The name after the last '/'.
CString baseName(const CString& path) {
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and the whole name is returned.
    return path.Mid(path.ReverseFind('/') + 1);
}

// Cuts at the last dot: "a.tar.gz" gives "a.tar". A dot in first place doesn't count, so
// ".profile" stays whole.
CString titleOf(const CString& name) {
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Takes over the handle: the destructor closes it unless Close or Abort did so earlier.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(TRUE) {}

// Inside a constructor the virtual call reaches CFile::Open even for a derived object, which is
// why CStdioFile has a constructor of its own that opens the file.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Abort is used because, unlike Close, it ignores a failing CloseHandle, and a destructor must not
// throw.
CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CFile::Abort();
}

// A file still open is closed first, and stays closed even if the new open fails. The members are
// set only after success, so a failed Open leaves the object without a handle.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_hFile != hFileNull)
        Abort();
    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        if (pError) {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = ERROR_INVALID_PARAMETER;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70) {
    case shareExclusive:
        share = 0;
        break;
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    default: // shareCompat and shareDenyNone
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    }
    // modeNoTruncate matters only together with modeCreate: the pair keeps an existing file's
    // contents, modeCreate alone empties it, and without modeCreate the file must exist.
    DWORD creation = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = ::CreateFileA(lpszFileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // The code is fetched before anything else runs, since a later system call could
            // replace it.
            LONG code = LONG(::GetLastError());
            pError->m_cause = CFileException::OsErrorToException(code);
            pError->m_lOsError = code;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_strFileName = absolutePath(lpszFileName);
    return TRUE;
}

void CFile::throwLastError() const {
    LONG code = LONG(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, m_strFileName);
}

// The members are reset before the handle is closed, so if this throws, the object already counts
// as closed and the destructor won't close the handle again. A second Close does nothing.
void CFile::Close() {
    HANDLE h = m_hFile;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (h != hFileNull && !::CloseHandle(h))
        throwLastError();
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

// Fewer bytes than asked for, or 0 at the end of the file, is a normal result and not an
// exception. A count of 0 returns before the pointer is checked, so a null buffer is accepted
// then.
UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    DWORD read = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        throwLastError();
    return UINT(read);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    DWORD written = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        throwLastError();
    // A write that succeeds but falls short is reported as a full disk, so a normal return means
    // that nCount bytes were accepted.
    if (written < nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    if (nFrom > end)
        AfxThrowInvalidArgException();
    // The 64-bit offset travels as two halves; the arithmetic shift keeps the sign, so -1 becomes
    // a high half of -1 and a low half of 0xFFFFFFFF.
    LONG high = LONG(lOff >> 32);
    ::SetLastError(ERROR_SUCCESS);
    DWORD low = ::SetFilePointer(m_hFile, LONG(lOff & 0xFFFFFFFF), &high, nFrom);
    // 0xFFFFFFFF is also a valid low half, for instance at position 0x1FFFFFFFF. Only the error
    // code tells the two apart, which is why it is cleared before the call.
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != ERROR_SUCCESS)
        throwLastError();
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const {
    LONG high = 0;
    ::SetLastError(ERROR_SUCCESS);
    DWORD low = ::SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != ERROR_SUCCESS)
        throwLastError();
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const {
    DWORD high = 0;
    ::SetLastError(ERROR_SUCCESS);
    // The low half of a size is as ambiguous as that of a position, so the error code is cleared
    // and checked here too.
    DWORD low = ::GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != ERROR_SUCCESS)
        throwLastError();
    return (ULONGLONG(high) << 32) | low;
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there and then put
// back, but not beyond the new end: from position 100, a length of 40 leaves it at 40 and a length
// of 500 at 100.
void CFile::SetLength(ULONGLONG dwNewLen) {
    ULONGLONG position = GetPosition();
    Seek(LONGLONG(dwNewLen), begin);
    if (!::SetEndOfFile(m_hFile))
        throwLastError();
    Seek(LONGLONG(std::min(position, dwNewLen)), begin);
}

void CFile::Flush() {
    if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile))
        throwLastError();
}

CString CFile::GetFileName() const {
    return baseName(m_strFileName);
}

CString CFile::GetFileTitle() const {
    return titleOf(GetFileName());
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    m_strFileName = absolutePath(lpszNewName);
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (!::MoveFileA(lpszOldName, lpszNewName)) {
        LONG code = LONG(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, lpszOldName);
    }
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
    if (!::DeleteFileA(lpszFileName)) {
        LONG code = LONG(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, lpszFileName);
    }
}

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Runs before the base destructor, which then finds no handle and has nothing left to close.
CStdioFile::~CStdioFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CStdioFile::Abort();
}

// Buffered bytes belong to the previous file and would otherwise be served as the start of the new
// one.
BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    bufferPos_ = bufferEnd_ = 0;
    return CFile::Open(lpszFileName, nOpenFlags, pError);
}

void CStdioFile::Close() {
    bufferPos_ = bufferEnd_ = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    bufferPos_ = bufferEnd_ = 0;
    CFile::Abort();
}

// Overwrites the buffer from its start, so it may be called only when the buffered bytes are used
// up. The buffer is allocated at the first read, so a file that is only written never has one.
bool CStdioFile::fill() {
    if (buffer_.empty())
        buffer_.resize(16384);
    bufferPos_ = 0;
    bufferEnd_ = CFile::Read(buffer_.data(), UINT(buffer_.size()));
    return bufferEnd_ > 0;
}

int CStdioFile::nextByte() {
    if (bufferPos_ == bufferEnd_ && !fill())
        return -1;
    // The cast keeps a byte of 0xFF at 255, apart from the -1 that means the end of the file.
    return static_cast<unsigned char>(buffer_[bufferPos_++]);
}

// Moves the handle's pointer back to the caller's position: after 100 bytes were buffered and 30
// used, it seeks by -70. The call names CFile::Seek because the virtual Seek would come back here
// without end.
void CStdioFile::dropReadAhead() {
    if (bufferPos_ < bufferEnd_)
        CFile::Seek(-LONGLONG(bufferEnd_ - bufferPos_), current);
    bufferPos_ = bufferEnd_ = 0;
}

// Reads one line of any length and drops its line end. The result tells an empty line, TRUE with
// an empty string, from the end of the file, FALSE. "ab\r\ncd" gives "ab", then "cd", then FALSE.
BOOL CStdioFile::ReadString(CString& rString) {
    rString.Empty();
    bool any = false;
    for (;;) {
        if (bufferPos_ == bufferEnd_ && !fill())
            break;
        any = true;
        const char* start = buffer_.data() + bufferPos_;
        const char* stop = buffer_.data() + bufferEnd_;
        const char* lf =
            static_cast<const char*>(std::memchr(start, '\n', std::size_t(stop - start)));
        if (!lf) {
            rString.Append(start, int(stop - start));
            bufferPos_ = bufferEnd_;
            continue;
        }
        rString.Append(start, int(lf - start));
        bufferPos_ += std::size_t(lf - start) + 1;
        break;
    }
    // Checked on the assembled line, so a carriage return and line feed that fall into different
    // buffer loads are still handled.
    if (rString.Right(1) == "\r")
        rString.Truncate(rString.GetLength() - 1);
    return any ? TRUE : FALSE;
}

// Unlike the CString version this keeps the '\n', and a line too long for the buffer continues in
// the next call: with nMax 4, "hello\n" arrives as "hel" and "lo\n". Null is returned when no byte
// was read.
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    UINT n = 0;
    bool any = false;
    while (n + 1 < nMax) {
        int c = nextByte();
        if (c < 0)
            break;
        any = true;
        if (c == '\n') {
            if (n > 0 && lpsz[n - 1] == '\r')
                --n;
            lpsz[n++] = '\n';
            break;
        }
        lpsz[n++] = char(c);
    }
    lpsz[n] = '\0';
    return any ? lpsz : nullptr;
}

// Writes the characters as they stand, without the terminator and without adding a line end.
void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (!lpsz)
        AfxThrowInvalidArgException();
    Write(lpsz, UINT(std::strlen(lpsz)));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    // Buffered bytes go first and the handle supplies the rest, which follows on directly because
    // its pointer stands at the end of the buffer. With 30 bytes left, a request for 100 copies 30
    // and reads up to 70.
    auto* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    if (bufferPos_ < bufferEnd_) {
        done = UINT(std::min<std::size_t>(nCount, bufferEnd_ - bufferPos_));
        std::memcpy(out, buffer_.data() + bufferPos_, done);
        bufferPos_ += done;
    }
    if (done < nCount)
        done += CFile::Read(out + done, nCount - done);
    return done;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    // Without this the data would land after the read-ahead and not at the position the caller
    // sees.
    dropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    // An offset relative to the current position must count from the caller's position, so the
    // pointer is corrected before the seek.
    dropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const {
    // The unread bytes are subtracted: a pointer at 100 with 70 bytes still buffered is position
    // 30.
    return CFile::GetPosition() - (bufferEnd_ - bufferPos_);
}

ULONGLONG CStdioFile::GetLength() const {
    return CFile::GetLength();
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
    dropReadAhead();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() {
    dropReadAhead();
    CFile::Flush();
}

CFileFind::CFileFind()
    : m_hContext(nullptr), m_bHaveNext(false), m_bHaveFound(false), m_found(), m_next() {}

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    if (m_hContext)
        ::FindClose(m_hContext);
    m_hContext = nullptr;
    m_bHaveNext = m_bHaveFound = false;
}

// The first match goes into m_next, so the getters have nothing to show until FindNextFile is
// called once. The second parameter is ignored, and a null name searches for "*.*".
BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    Close();
    CString pattern(pstrName ? pstrName : "*.*");
    HANDLE h = ::FindFirstFileA(pattern, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hContext = h;
    m_bHaveNext = true;
    int slash = pattern.ReverseFind('/');
    m_strRoot = slash >= 0 ? pattern.Left(slash + 1) : CString();
    return TRUE;
}

// FALSE can come with a valid entry, namely the last one. With matches a and b, the first call
// shows a and answers TRUE, the second shows b and answers FALSE, so a loop must use the entry
// before it tests the result.
BOOL CFileFind::FindNextFile() {
    if (!m_hContext || !m_bHaveNext)
        return FALSE;
    m_found = m_next;
    m_bHaveFound = true;
    m_bHaveNext = ::FindNextFileA(m_hContext, &m_next) != FALSE;
    return m_bHaveNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    return m_bHaveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
    return m_bHaveFound ? m_strRoot + m_found.cFileName : CString();
}

CString CFileFind::GetFileTitle() const {
    return titleOf(GetFileName());
}

CString CFileFind::GetRoot() const {
    return m_strRoot;
}

ULONGLONG CFileFind::GetLength() const {
    return m_bHaveFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

namespace {
// A FILETIME counts 100-nanosecond steps from 1601, and the subtracted seconds are the span from
// there to 1970. Fractions of a second are lost.
BOOL toCTime(const FILETIME& ft, CTime& refTime) {
    ULONGLONG ticks = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    refTime = CTime(std::time_t(ticks / 10'000'000ULL) - std::time_t(11644473600LL));
    return TRUE;
}
} // namespace

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    return m_bHaveFound ? toCTime(m_found.ftLastWriteTime, refTime) : FALSE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
    return m_bHaveFound ? toCTime(m_found.ftLastAccessTime, refTime) : FALSE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
    return m_bHaveFound ? toCTime(m_found.ftCreationTime, refTime) : FALSE;
}

// One shared attribute bit is enough; a mask of 0 matches nothing.
BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0 ? TRUE : FALSE;
}

// The directory attribute is required as well as the name, so callers that walk a tree can skip
// these two entries and not descend into them endlessly.
BOOL CFileFind::IsDots() const {
    if (!m_bHaveFound || !(m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    return std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0
               ? TRUE
               : FALSE;
}
