/*
 * Implements Win32 file, directory and search calls on top of POSIX ones, passing names on
 * unchanged with '/' as the separator. Failures end up in the last-error value, translated from
 * errno except where a case is mapped by hand. A search is a kernel object: FindFirstFileA splits
 * the name into directory and pattern, opens the directory and delivers the first match,
 * FindNextFileA resumes the same stream, and FindClose ends it.
 */
#include "platform/kernel/FileSystem.h"

#include "platform/base/Errors.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileObject.h"
#include "platform/kernel/KernelObject.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::platform {
namespace {

BOOL failWithErrno() {
    // Takes errno as it stands, so nothing that may change errno can run between the failed call
    // and this one.
    setLastErrorFromErrno();
    return FALSE;
}

// True means the name is refused and the last error is already set: ERROR_INVALID_PARAMETER for
// null, ERROR_PATH_NOT_FOUND for an empty string.
bool badName(LPCSTR name) {
    if (name && *name)
        return false;
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return true;
}

FILETIME fileTime(const timespec& ts) {
    constexpr long long kEpochDifference = 11644473600LL; // seconds from 1601 to 1970
    // FILETIME counts ticks of 100 ns from 1601. A time 1 s and 500 ns after the start of 1970
    // gives 11644473601 * 10,000,000 + 5 = 116444736010000005, returned as two 32-bit halves.
    unsigned long long ticks = (unsigned long long)(ts.tv_sec + kEpochDifference) * 10'000'000ULL +
                               (unsigned long long)ts.tv_nsec / 100;
    return {DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
}

DWORD attributesOf(const std::string& name, const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that no write bit is set for owner, group or others; it does not tell
    // whether the caller may write.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    auto slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A base name such as ".profile" counts as hidden, while "." fails the size test and ".." is
    // excluded by name.
    if (base.size() > 1 && base[0] == '.' && base != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

class FindObject : public KernelObject {
public:
    FindObject(DIR* dir, std::string directory, std::string pattern)
        : dir_(dir), directory_(std::move(directory)), pattern_(std::move(pattern)) {}
    ~FindObject() override { ::closedir(dir_); }
    FindObject(const FindObject&) = delete;
    FindObject& operator=(const FindObject&) = delete;

    // The next matching entry, or FALSE with ERROR_NO_MORE_FILES.
    BOOL next(LPWIN32_FIND_DATAA data) {
        // Held until the entry has been copied out, because another readdir on this stream may
        // overwrite it.
        std::lock_guard lock(mutex_);
        for (;;) {
            // readdir returns null both at the end and on an error; only a changed errno tells the
            // two apart.
            errno = 0;
            dirent* entry = ::readdir(dir_);
            if (!entry) {
                if (errno != 0)
                    return failWithErrno();
                SetLastError(ERROR_NO_MORE_FILES);
                return FALSE;
            }
            // Skipping names of MAX_PATH or more bytes keeps the strcpy below within cFileName.
            // Without flags fnmatch is case-sensitive and lets "*" match a leading dot, so "." and
            // ".." are listed too.
            if (std::strlen(entry->d_name) >= MAX_PATH ||
                ::fnmatch(pattern_.c_str(), entry->d_name, 0) != 0)
                continue;
            std::string path = directory_ + entry->d_name;
            struct stat st {};
            // A link whose target is missing fails stat, so lstat describes the link itself and it
            // is still listed.
            if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
                continue; // gone since it was listed
            *data = {};
            data->dwFileAttributes = attributesOf(entry->d_name, st);
            // struct stat has no birth time; this is the time of the last status change, which
            // chmod or a rename can move.
            data->ftCreationTime = fileTime(st.st_ctim);
            data->ftLastAccessTime = fileTime(st.st_atim);
            data->ftLastWriteTime = fileTime(st.st_mtim);
            // A file of 5 GiB (5368709120 bytes) gives high 1 and low 1073741824.
            data->nFileSizeHigh = DWORD((unsigned long long)st.st_size >> 32);
            data->nFileSizeLow = DWORD((unsigned long long)st.st_size & 0xFFFFFFFF);
            std::strcpy(data->cFileName, entry->d_name);
            return TRUE;
        }
    }

private:
    std::mutex mutex_;
    DIR* dir_;
    std::string directory_;
    std::string pattern_;
};

} // namespace
} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (badName(lpFileName))
        return FALSE;
    struct stat st {};
    // lstat does not follow links, so a link to a directory passes this test and the link itself
    // is unlinked.
    if (::lstat(lpFileName, &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::unlink(lpFileName) == 0 ? TRUE : failWithErrno();
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    if (badName(lpExistingFileName) || badName(lpNewFileName))
        return FALSE;
    // renameat2's RENAME_NOREPLACE refuses an existing target without a window between a check
    // and the rename.
    if (::renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return failWithErrno();
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    if (badName(lpExistingFileName) || badName(lpNewFileName))
        return FALSE;
    int in = ::open(lpExistingFileName, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failWithErrno();
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Opening a directory read-only succeeds, so it is turned away here. If fstat failed, the
        // zeroed st is no directory and errno is used; it is saved because close may change it.
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        errno = err;
        return failWithErrno();
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (bFailIfExists ? O_EXCL : O_TRUNC);
    // The source's permission bits apply only when the target is created, and the umask still
    // reduces them.
    int out = ::open(lpNewFileName, flags, st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        if (err == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        errno = err;
        return failWithErrno();
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            // A write may take only part of the data: if 40000 of 65536 bytes go, the next round
            // offers the remaining 25536 from offset 40000.
            ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    int err = errno;
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not replace an earlier error.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        errno = err;
        return failWithErrno();
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (badName(lpFileName))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(lpFileName, &st) != 0) {
        setLastErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(lpFileName, st);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (badName(lpPathName))
        return FALSE;
    if (::mkdir(lpPathName, 0777) == 0)
        return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return failWithErrno();
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    if (badName(lpPathName))
        return FALSE;
    if (::rmdir(lpPathName) == 0)
        return TRUE;
    // POSIX lets rmdir report a directory that is not empty with either code.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        SetLastError(ERROR_DIR_NOT_EMPTY);
        return FALSE;
    }
    return failWithErrno();
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (badName(lpFileName))
        return INVALID_HANDLE_VALUE;
    std::string name(lpFileName);
    auto slash = name.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // In Win32 "*.*" matches names without a dot as well, whereas fnmatch would insist on one.
    if (pattern == "*.*")
        pattern = "*";
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) {
        DWORD code = setLastErrorFromErrno();
        // A missing directory becomes ERROR_PATH_NOT_FOUND, which leaves ERROR_FILE_NOT_FOUND for
        // a pattern without a match.
        if (code == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindObject>(dir, directory, pattern);
    // No handle exists yet at this point, so returning drops the object and its destructor closes
    // the directory.
    if (!search->next(lpFindFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return insertKernelObject(std::move(search));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto search = findKernelObjectAs<FindObject>(hFindFile);
    if (!search)
        return FALSE;
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return search->next(lpFindFileData);
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The type check comes first so that a handle of another kind is refused here instead of being
    // closed.
    if (!findKernelObjectAs<FindObject>(hFindFile))
        return FALSE;
    return CloseHandle(hFindFile);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto file = findKernelObjectAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if ((file->access() & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) ==
        0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The current position becomes the new size: at 100 a file of 40 bytes grows by 60 zero bytes,
    // and one of 300 loses its last 200.
    off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd(), position) != 0)
        return failWithErrno();
    return TRUE;
}
