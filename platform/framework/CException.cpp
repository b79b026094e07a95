/*
 * Builds the framework's exception objects, turns them into message text and translates Win32 and
 * errno codes into file causes. The AfxThrow functions throw objects made with new, and the
 * catcher gives them back through Delete, which holds off while a CATCH block has the object
 * registered in a per-thread list. ReportError asks the virtual GetErrorMessage for text, so a
 * derived class changes the message box by overriding that one method.
 */
#include "platform/framework/CException.h"

#include "platform/base/Errors.h"
#include "platform/framework/AfxUtil.h"
#include "platform/kernel/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Copies as much as fits and ends it with a null. "Out of memory." in a buffer of 8 becomes "Out
// of " plus the terminator. A size of 0 is refused first, since nMaxError - 1 would wrap around to
// a huge count.
BOOL copyMessage(LPCSTR text, LPTSTR lpszError, UINT nMaxError) {
    if (!lpszError || nMaxError == 0)
        return FALSE;
    std::size_t n = std::min<std::size_t>(std::strlen(text), nMaxError - 1);
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

} // namespace

namespace {
// Exceptions now held by CATCH blocks of this thread, innermost last. An exception can appear more
// than once when blocks nest, and each entry is released separately.
thread_local std::vector<CException*> guardedExceptions;
} // namespace

void afx::platform::guardException(CException* e, bool guarded) noexcept {
    if (!e)
        return;
    auto& held = guardedExceptions;
    if (guarded) {
        // The function is noexcept, so an allocation failure leaving push_back would end the
        // program.
        try {
            held.push_back(e);
        } catch (...) { // without room to note it, a Delete() in the block frees it early
        }
        return;
    }
    // The search runs from the back so that the innermost hold is released first: with A, B, A
    // held, releasing A leaves A, B. A reverse iterator's base() lies one element further on,
    // hence the std::next before it.
    auto it = std::find(held.rbegin(), held.rend(), e);
    if (it != held.rend())
        held.erase(std::next(it).base());
}

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

// While a CATCH block holds the object this does nothing, because the block frees it at its end
// and a second delete would follow. After a real delete the caller's pointer is dangling.
void CException::Delete() {
    if (std::find(guardedExceptions.begin(), guardedExceptions.end(), this) !=
        guardedExceptions.end())
        return;
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text: it clears both outputs and answers FALSE, which sends ReportError on
// to its other sources.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

// The exception's own text wins; nMessageID is used when there is none, and the fixed sentence
// when that is 0 too. Longer texts are cut to 511 characters.
int CException::ReportError(UINT nType, UINT nMessageID) const {
    char text[512];
    if (GetErrorMessage(text, sizeof text))
        return AfxMessageBox(text, nType);
    if (nMessageID != 0)
        return AfxMessageBox(nMessageID, nType);
    return AfxMessageBox("An unknown error has occurred.", nType);
}

CSimpleException::CSimpleException(LPCTSTR lpszMessage, BOOL bAutoDelete)
    : CException(bAutoDelete), message_(lpszMessage) {}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                       UINT* pnHelpContext) const {
    if (pnHelpContext)
        *pnHelpContext = 0;
    return copyMessage(message_, lpszError, nMaxError);
}

CMemoryException::CMemoryException() : CSimpleException("Out of memory.") {}

CNotSupportedException::CNotSupportedException()
    : CSimpleException("An unsupported operation was attempted.") {}

CInvalidArgException::CInvalidArgException()
    : CSimpleException("An invalid argument was encountered.") {}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext)
        *pnHelpContext = 0;
    // Indexed by m_cause, so the order must stay that of the enum in the class: fileNotFound is 2
    // and picks "was not found". A new cause needs its text at the same position.
    static const char* const causes[] = {
        "no error occurred",
        "an unspecified error occurred",
        "was not found",
        "contains an incorrect path",
        "could not be opened because there are too many open files",
        "access was denied",
        "is an invalid handle",
        "the current directory cannot be removed",
        "the directory is full",
        "the seek failed",
        "a hardware I/O error was reported",
        "a sharing violation occurred",
        "a locking violation occurred",
        "the disk is full",
        "an attempt was made to access beyond the end of the file",
    };
    CString text;
    // A cause outside the table, negative ones included, gets the text of genericException.
    LPCSTR cause =
        m_cause >= 0 && std::size_t(m_cause) < std::size(causes) ? causes[m_cause] : causes[1];
    if (m_strFileName.IsEmpty())
        text.Format("File error: %s.", cause);
    else
        text.Format("%s: %s.", m_strFileName, cause);
    char system[256];
    // The constructor's default of -1 and a code of 0 add no system text. Trailing white space is
    // trimmed so that the closing parenthesis follows the words directly.
    if (m_lOsError > 0 && ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(m_lOsError),
                                           0, system, sizeof system, nullptr) > 0)
        text.AppendFormat(" (%s)", CString(system).TrimRight().GetString());
    return copyMessage(text, lpszError, nMaxError);
}

// Many codes share one cause, so the result can't be turned back into the code: ERROR_FILE_EXISTS
// and ERROR_WRITE_PROTECT both give accessDenied. That is why the exception carries the system
// code beside the cause.
int PASCAL CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIRECTORY:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

// Goes through the Win32 code, so an errno value and its Win32 counterpart end in the same cause.
int PASCAL CFileException::ErrnoToException(int nErrno) {
    return OsErrorToException(LONG(afx::platform::win32ErrorFromErrno(nErrno)));
}

// A code of 0 means success and simply returns, so a caller can pass a result on without testing
// it first.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    if (nErrno != 0)
        ThrowOsError(LONG(afx::platform::win32ErrorFromErrno(nErrno)), lpszFileName);
}

void AFXAPI AfxThrowMemoryException() {
    throw new CMemoryException;
}

void AFXAPI AfxThrowNotSupportedException() {
    throw new CNotSupportedException;
}

void AFXAPI AfxThrowInvalidArgException() {
    throw new CInvalidArgException;
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}
