/*
 * Picks a base directory from the environment, creates what may be created and hands out a path
 * only after checking what is really there. runtimeDirectory passes the area name through the
 * encoder before joining it to the base, and openPrivateFile applies a like check to single files.
 * Nothing is remembered between calls.
 */
#include "platform/kernel/RuntimeDir.h"

#include "platform/base/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::platform {

namespace {

// A directory is safe when it is a real directory of ours that nobody else can write to.
bool isPrivateDirectory(const std::string& path, bool requireClosed) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test below even if it
    // leads to a suitable directory.
    if (::lstat(path.c_str(), &st) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (requireClosed && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// An existing directory is accepted but still checked in full, since in a shared temporary
// directory another user may have taken the name first.
bool ensureDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        setLastErrorFromErrno();
        return false;
    }
    return isPrivateDirectory(path, true);
}

} // namespace

int openPrivateFile(const std::string& path, int flags) {
    // Opened without waiting, so that a FIFO or device planted at the name cannot hold the
    // caller (an open of a FIFO waits for its other end); the waiting is restored once the file
    // is known to be a regular one.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            setLastErrorFromErrno();
        return -1;
    }
    struct stat st;
    // The descriptor is examined, not the path, so the file checked is the one returned even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) {
        int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            setLastErrorFromErrno();
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

std::optional<std::string> runtimeDirectory(std::string_view area) {
    std::string base;
    // A relative value counts as unset. This base is not created when missing, and a failed check
    // does not fall back to the temporary directory.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        base = xdg;
        if (!isPrivateDirectory(base, true))
            return std::nullopt;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        base = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/afxkit-" +
               std::to_string(::geteuid());
        if (!ensureDirectory(base))
            return std::nullopt;
    }
    if (area.empty())
        return base;
    std::string dir = base + "/" + encodeFileName(area);
    if (!ensureDirectory(dir))
        return std::nullopt;
    return dir;
}

namespace {
std::string encode(std::string_view name, bool foldCase) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (foldCase && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        // '%' is not plain, so escapes stay unambiguous: "a/b" gives "a%2Fb", while "a%2Fb" gives
        // "a%252Fb". ".." gives "%2E.".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || (c == '.' && i != 0);
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // No other name yields a lone '%', as two hex digits follow it elsewhere.
    if (out.empty())
        out.push_back('%');
    return out;
}
} // namespace

std::string encodeFileName(std::string_view name) {
    return encode(name, false);
}

std::string encodeFileNameNoCase(std::string_view name) {
    return encode(name, true);
}

} // namespace afx::platform
