/*
 * Loads a file into memory in one go: it opens the path, checks type and size on the open
 * descriptor, then reads until the buffer is full, closing the descriptor on each way out.
 */
#include "tools/afxrc/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace afx::rc {

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return false;
    }
    if (std::size_t(st.st_size) > (std::size_t(256) << 20)) {
        reason = "larger than 256 MiB";
        ::close(fd);
        return false;
    }
    bytes.assign(std::size_t(st.st_size), 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end came before the size fstat gave. On a failure here the caller's
        // vector keeps that size and may be partly filled.
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
            ::close(fd);
            return false;
        }
        done += std::size_t(n);
    }
    ::close(fd);
    return true;
}

} // namespace afx::rc
