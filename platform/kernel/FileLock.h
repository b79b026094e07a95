// Open-file-description locks, the one locking primitive behind every cross-process resource of
// the platform (named mutexes, the clipboard, profile writes, file sharing). Such a lock belongs
// to one open of a file, so two opens in one process conflict as two processes do, and the
// kernel drops it when the descriptor is closed or its process dies: a crash leaves nothing
// stale.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>

namespace afx::platform {

// Where the platform's own records live in a file's lock space: far beyond any real data, so
// that no byte-range lock a program sets on its data meets them. CreateFileA's sharing records
// start at kShareRecordsBase; a profile rewritten in place holds kProfileRewriteByte.
constexpr off_t kShareRecordsBase = off_t(0x7FFFFFFF00000000LL);
constexpr off_t kProfileRewriteByte = kShareRecordsBase - 1;

// Sets a lock of `type` (F_RDLCK, F_WRLCK or F_UNLCK) on `length` bytes from `start` (0: to the
// end of the file and beyond). With `wait` it blocks until the lock is granted. Retried when a
// signal interrupts it; false, with errno set, when refused or when locking fails.
inline bool setFileLock(int fd, short type, bool wait, off_t start = 0, off_t length = 0) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace afx::platform
