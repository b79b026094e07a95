#include "platform/kernel/DurableFile.h"

#include "platform/base/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace afx::platform {

namespace {

// fsync answers EINVAL where a file system syncs nothing of this kind (a FUSE directory, a
// pipe) and EROFS where nothing can have changed: neither leaves a write unsaved.
bool synced(int rc) {
    return rc == 0 || errno == EINVAL || errno == EROFS;
}

} // namespace

bool writeFully(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFileData(int fd) {
    if (synced(::fsync(fd)))
        return true;
    setLastErrorFromErrno();
    return false;
}

bool syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setLastErrorFromErrno();
        return false;
    }
    bool ok = syncFileData(fd);
    ::close(fd);
    return ok;
}

bool renameDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    const std::string target = directoryOf(to);
    const std::string source = directoryOf(from);
    return syncDirectory(target) && (source == target || syncDirectory(source));
}

} // namespace afx::platform
