#include "platform/kernel/Profile.h"

#include "platform/base/Errors.h"
#include "platform/kernel/DurableFile.h"
#include "platform/kernel/FileLock.h"
#include "platform/kernel/IniFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h> // NOLINT(modernize-deprecated-headers): POSIX declares clock_gettime here
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace afx::platform {

namespace {

constexpr const char* kWinIni = "win.ini";

std::string windowsDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && *home == '/') {
        base = home;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found)
            base = found->pw_dir;
    }
    return base + "/.config";
}

bool isBareName(std::string_view name) {
    return name.find('/') == std::string_view::npos;
}

// A write that rewrites the file in place holds this byte of the file itself, and a reader
// waits for it, so that nobody reads a half-rewritten file. Writes that replace the file never
// take it.
constexpr off_t kInPlaceByte = kProfileRewriteByte;

// What identifies one version of a file's contents, as far as stat can tell.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    explicit FileStamp(const struct stat& st)
        : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

long long nanoseconds(const timespec& t) {
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Reads to the end of the file into `out`; `expected` (the size fstat gave) lets a file that
// has not grown since be read with one read and the one that finds its end.
bool readAll(int fd, std::string& out, off_t expected = 0) {
    std::size_t have = out.size();
    out.resize(have + std::max<std::size_t>(std::size_t(std::max<off_t>(expected, 0)) + 1, 4096));
    for (;;) {
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.resize(have);
            return false;
        }
        if (n == 0) {
            out.resize(have);
            return true;
        }
        have += std::size_t(n);
        if (have == out.size())
            out.resize(have * 2);
    }
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Parsed profile files, each trusted only while stat shows the version it was read from.
class ProfileCache {
public:
    // The parsed file, or null with the last error set (ERROR_FILE_NOT_FOUND when missing).
    std::shared_ptr<const IniFile> load(const std::string& path) {
        std::lock_guard lock(mutex_);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            files_.erase(path);
            setLastErrorFromErrno();
            return nullptr;
        }
        auto it = files_.find(path);
        if (it != files_.end() && it->second.trusted && it->second.stamp == FileStamp(st))
            return it->second.ini;

        timespec before;
        ::clock_gettime(CLOCK_REALTIME, &before);
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd || ::fstat(fd.get(), &st) != 0) {
            files_.erase(path);
            setLastErrorFromErrno();
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            files_.erase(path);
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Where locks are not kept, a rewrite in place is the only time a read can go wrong.
        if (setFileLock(fd.get(), F_RDLCK, true, kInPlaceByte, 1) && ::fstat(fd.get(), &st) != 0) {
            files_.erase(path);
            setLastErrorFromErrno();
            return nullptr;
        }
        std::string text;
        if (!readAll(fd.get(), text, st.st_size)) {
            files_.erase(path);
            setLastErrorFromErrno();
            return nullptr;
        }
        auto parsed = std::make_shared<IniFile>(std::move(text));
        parsed->buildKeyIndex(); // a cached copy answers many lookups
        std::shared_ptr<const IniFile> ini = std::move(parsed);
        if (files_.size() >= kMaxFiles && it == files_.end())
            files_.clear();
        files_.insert_or_assign(
            path, Entry{FileStamp(st), profileStampSettled(st.st_mtim, st.st_ctim, before), ini});
        return ini;
    }

    void forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }

private:
    static constexpr std::size_t kMaxFiles = 32;
    struct Entry {
        FileStamp stamp;
        bool trusted;
        std::shared_ptr<const IniFile> ini;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> files_;
};

ProfileCache& cache() {
    static ProfileCache instance;
    return instance;
}

std::atomic<ProfileWriteHook> g_writeHook{nullptr};

DWORD copyCut(std::string_view text, LPSTR out, DWORD size) {
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return DWORD(n);
}

// A list of names, each ending in a zero, the whole ending in another; a list that does not fit
// is cut and still ends in two zeros, as callers walking it rely on.
DWORD copyNameList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
    std::string list;
    for (const auto& name : names) {
        list += name;
        list += '\0';
    }
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty() && size >= 2)
            out[1] = '\0';
        return DWORD(list.size());
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would not read back as what was written, or would write lines nobody
// asked for: a line break anywhere, '=' in a key (it would set another key), a key that would
// read as a comment or a section header, ']' in a section name.
bool writable(LPCSTR section, LPCSTR key, LPCSTR value) {
    std::string_view s(section);
    if (hasLineBreak(s) || s.find(']') != std::string_view::npos)
        return false;
    if (key) {
        std::string_view k(key);
        std::size_t first = k.find_first_not_of(" \t");
        if (hasLineBreak(k) || k.find('=') != std::string_view::npos ||
            (first != std::string_view::npos && (k[first] == ';' || k[first] == '[')))
            return false;
    }
    return !(value && hasLineBreak(value));
}

// Where one write happens: the profile's directory, held open from the checks at the start to
// the sync at the end, and who writes.
struct WriteSite {
    std::string dir;
    std::string base;     // the profile's name in dir
    int dirFd = -1;       // dir, open
    std::size_t nameMax;  // the longest name the file system takes in dir
    uid_t uid;            // the effective user and group
    gid_t gid;
};

// The longest name the file system of `dir` (open, on device `dev`) takes. It is the file
// system's own limit, the same for every directory on it, so each device is asked once.
std::size_t nameMaxOf(int dir, dev_t dev) {
    static std::mutex mutex;
    static std::unordered_map<dev_t, std::size_t> known;
    {
        std::lock_guard lock(mutex);
        if (auto it = known.find(dev); it != known.end())
            return it->second;
    }
    const long asked = ::fpathconf(dir, _PC_NAME_MAX);
    const std::size_t nameMax = asked > 0 ? std::size_t(asked) : NAME_MAX;
    std::lock_guard lock(mutex);
    known.try_emplace(dev, nameMax);
    return nameMax;
}

// Files beside a profile (its lock, its temporaries) carry its name where that fits the file
// system's limit on a name, and otherwise a prefix of it and a hash of the whole, so that every
// name the file system takes can be written. Two names that share a hashed form merely share a
// lock.
std::string besideName(const WriteSite& site, std::size_t extra) {
    const std::string& base = site.base;
    const std::size_t limit = site.nameMax;
    const std::size_t room = limit > extra + 24 ? limit - extra : 24;
    if (base.size() <= room)
        return base;
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a: the same in every process
    for (char c : base) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return base.substr(0, room - 17) + "~" + hex;
}

// ".<name>.lock" and ".<name>.tmp-<pid>-<n>": one dot before, the longest suffix after.
constexpr std::size_t kLockExtra = 1 + 5;
constexpr std::size_t kTemporaryExtra = 1 + 5 + 10 + 1 + 10;

std::string lockPath(const WriteSite& site) {
    std::string path = site.dir;
    path += "/.";
    path += besideName(site, kLockExtra);
    path += ".lock";
    return path;
}

std::string temporaryPrefix(const WriteSite& site) {
    std::string prefix = ".";
    prefix += besideName(site, kTemporaryExtra);
    prefix += ".tmp-";
    return prefix;
}

// Who may write the profile may open its lock, and nobody else: a reader of the lock could
// hold a read lock that stalls every writer.
mode_t lockModeFor(mode_t profileMode) {
    mode_t mode = 0600;
    if (profileMode & S_IWGRP)
        mode |= 0060;
    if (profileMode & S_IWOTH)
        mode |= 0006;
    return mode;
}

// The cross-process lock of one profile file, held while the object lives: an
// open-file-description lock on a file beside it, so that every writer of the file, whatever
// its runtime directory or user, meets the same lock.
class ProfileLock {
public:
    ProfileLock() = default;
    ~ProfileLock() {
        if (fd_ >= 0)
            ::close(fd_); // closing the description releases its lock
    }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool acquire(const std::string& path) {
        // Opening an existing lock without O_CREAT, so that a lock another user made in a
        // sticky directory is still usable where the kernel refuses O_CREAT on it.
        for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
            fd_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {
                fd_ =
                    ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd_ < 0 && errno == EEXIST)
                    continue;
            }
            if (fd_ < 0)
                break;
        }
        if (fd_ < 0) {
            SetLastError(errno == ELOOP ? ERROR_ACCESS_DENIED : win32ErrorFromErrno(errno));
            return false;
        }
        if (::fstat(fd_, &stat_) != 0 || !S_ISREG(stat_.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (!setFileLock(fd_, F_WRLCK, true, 0, 1)) {
            setLastErrorFromErrno();
            return false;
        }
        return true;
    }

    // A lock of ours follows the profile's writers, who may change with the profile's mode.
    void admitWritersOf(const struct stat& profile, uid_t writer) {
        if (fd_ < 0 || stat_.st_uid != writer)
            return;
        const mode_t wanted = lockModeFor(profile.st_mode);
        if ((stat_.st_mode & 07777) != wanted)
            (void)::fchmod(fd_, wanted);
        if (stat_.st_gid != profile.st_gid)
            (void)!::fchown(fd_, uid_t(-1), profile.st_gid); // only for a group of ours
    }

private:
    int fd_ = -1;
    struct stat stat_ {};
};

std::atomic<unsigned> g_temporaryCounter{0};

bool isMemberOf(gid_t group, gid_t own) {
    if (group == own)
        return true;
    int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    auto groups = std::vector<gid_t>(std::size_t(count));
    count = ::getgroups(count, groups.data());
    if (count <= 0)
        return false;
    groups.resize(std::size_t(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether a new file put in the old one's place by rename would lose something of it: another
// owner or a group we cannot give, a second link that would keep the old text, an access
// list. Such a file is rewritten in place.
bool renameWouldLoseAttributes(int fd, const struct stat& st, const WriteSite& site) {
    const bool privileged = site.uid == 0;
    if (st.st_uid != site.uid && !privileged)
        return true;
    if (st.st_gid != site.gid && !privileged && !isMemberOf(st.st_gid, site.gid))
        return true;
    if (st.st_nlink > 1)
        return true;
    return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0;
}

// Writes `text` to a new file in `dir`, synced, made with the mode, owner and group of the file
// it will replace (the mode is never wider than that at any moment); answers its name, or
// nothing with the last error set.
std::optional<std::string> writeTemporary(const WriteSite& site, std::string_view text,
                                          const std::optional<struct stat>& original) {
    const std::string prefix =
        site.dir + "/" + temporaryPrefix(site) + std::to_string(::getpid()) + "-";
    // A new file gets what any new file gets, 0666 less the umask; a replacement starts at its
    // original's mode less the umask and is widened to exactly that mode once its owner is set.
    const mode_t mode = original ? original->st_mode & 07777 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + std::to_string(g_temporaryCounter++);
        UniqueFd fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            setLastErrorFromErrno();
            return std::nullopt;
        }
        bool ok = true;
        if (original) {
            const bool foreign = original->st_uid != site.uid || original->st_gid != site.gid;
            ok = (!foreign || ::fchown(fd.get(), original->st_uid, original->st_gid) == 0) &&
                 ::fchmod(fd.get(), mode) == 0;
        }
        ok = ok && writeFully(fd.get(), text);
        if (!ok)
            setLastErrorFromErrno();
        ok = ok && syncFileData(fd.get());
        if (ok && ::close(fd.release()) != 0) {
            setLastErrorFromErrno();
            ok = false;
        }
        if (!ok) {
            ::unlink(name.c_str());
            return std::nullopt;
        }
        return name;
    }
    SetLastError(ERROR_CANNOT_MAKE);
    return std::nullopt;
}

// Rewrites the open file with `text` and syncs it. Only under the in-place byte, so that no
// reader sees the file midway.
bool rewriteInPlace(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setLastErrorFromErrno();
            return false;
        }
        done += std::size_t(n);
    }
    if (::ftruncate(fd, off_t(text.size())) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return syncFileData(fd);
}

// A writer that died between making its temporary file and renaming it left that file behind.
// The first write of a file in each process, holding the file's lock, removes the temporaries of
// writers that no longer run; a writer that still runs keeps its own.
void removeStaleTemporaries(const WriteSite& site) {
    static std::mutex mutex;
    static std::unordered_set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(site.dir + "/" + site.base).second)
            return;
    }
    // A copy of the held descriptor: the directory the write checked, not whatever the name
    // leads to now.
    const int copy = ::fcntl(site.dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    ::rewinddir(d);
    const std::string prefix = temporaryPrefix(site);
    while (const dirent* entry = ::readdir(d)) {
        std::string_view name(entry->d_name);
        if (!name.starts_with(prefix))
            continue;
        std::string_view rest = name.substr(prefix.size());
        std::size_t dash = rest.find('-');
        pid_t pid = 0;
        auto parsed = std::from_chars(rest.data(), rest.data() + std::min(dash, rest.size()), pid);
        if (dash == std::string_view::npos || parsed.ec != std::errc() ||
            parsed.ptr != rest.data() + dash || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

BOOL writeProfile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) {
        // With nothing named there is nothing to flush: every write has reached the file by
        // the time it returns.
        if (!key && !value)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!writable(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* name = fileName ? fileName : kWinIni;
    if (!*name) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::string path = profilePath(name);
    if (isBareName(name))
        ::mkdir(windowsDirectory().c_str(), 0700); // the Windows directory always exists

    // A link is followed, so the file it names is rewritten and the link stays.
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) {
            setLastErrorFromErrno();
            return FALSE;
        }
        target = resolved;
    }
    WriteSite site;
    site.dir = directoryOf(target);
    const std::size_t slash = target.rfind('/');
    site.base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The directory is opened once: for the checks now and for the sync that makes the new name
    // durable at the end. One that cannot be opened could not be synced either.
    UniqueFd dirFd(::open(site.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat dirStat;
    if (!dirFd) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::fstat(dirFd.get(), &dirStat) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    site.dirFd = dirFd.get();
    site.nameMax = nameMaxOf(site.dirFd, dirStat.st_dev);
    site.uid = ::geteuid();
    site.gid = ::getegid();

    if ((dirStat.st_mode & 0222) == 0 ||
        ::faccessat(AT_FDCWD, site.dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }

    ProfileLock lock;
    if (!lock.acquire(lockPath(site)))
        return FALSE;
    removeStaleTemporaries(site);

    std::string text;
    std::optional<struct stat> original;
    bool inPlace = false;
    // Non-blocking, so that a pipe or device where the file should be is refused, not waited on.
    UniqueFd fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd && (errno == EACCES || errno == EISDIR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fd) {
        if (::fstat(fd.get(), &st) != 0) {
            setLastErrorFromErrno();
            return FALSE;
        }
        // A file nobody may write is read-only for everyone, the superuser included, as a file
        // with the read-only attribute is.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        inPlace = renameWouldLoseAttributes(fd.get(), st, site);
        if (inPlace && !setFileLock(fd.get(), F_WRLCK, true, kInPlaceByte, 1)) {
            setLastErrorFromErrno();
            return FALSE;
        }
        if (!readAll(fd.get(), text, st.st_size)) {
            setLastErrorFromErrno();
            return FALSE;
        }
        original = st;
    } else if (errno != ENOENT) {
        setLastErrorFromErrno();
        return FALSE;
    }

    IniFile ini(std::move(text));
    bool changed = !key     ? ini.removeSection(section)
                   : !value ? ini.removeKey(section, key)
                            : ini.setValue(section, key, value);
    if (!changed) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (inPlace) {
        if (!rewriteInPlace(fd.get(), ini.text()))
            return FALSE;
    } else {
        auto temporary = writeTemporary(site, ini.text(), original);
        if (!temporary)
            return FALSE;
        if (auto hook = g_writeHook.load())
            hook(*temporary);
        if (::rename(temporary->c_str(), target.c_str()) != 0) {
            setLastErrorFromErrno();
            ::unlink(temporary->c_str());
            return FALSE;
        }
        if (!syncFileData(site.dirFd))
            return FALSE; // renamed, but the new name may not survive a crash
    }
    cache().forget(path);
    cache().forget(target);
    if (!original && ::stat(target.c_str(), &st) == 0)
        original = st;
    if (original)
        lock.admitWritersOf(*original, site.uid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

std::string profilePath(LPCSTR fileName) {
    const char* name = fileName ? fileName : kWinIni;
    if (!isBareName(name))
        return name;
    return windowsDirectory() + "/" + name;
}

void setProfileWriteHook(ProfileWriteHook hook) {
    g_writeHook.store(hook);
}

// File systems with whole-second stamps (all nanoseconds zero) may tick as slowly as two
// seconds; the others tick at the kernel's coarse clock, a few milliseconds, for which 100 ms
// leaves ample room.
bool profileStampSettled(const timespec& mtime, const timespec& ctime, const timespec& readAt) {
    const bool wholeSeconds = mtime.tv_nsec == 0 && ctime.tv_nsec == 0;
    const long long tick = wholeSeconds ? 2000000000LL : 100000000LL;
    const long long newest = std::max(nanoseconds(mtime), nanoseconds(ctime));
    return nanoseconds(readAt) - newest > tick;
}

} // namespace afx::platform

using afx::platform::cache;
using afx::platform::profilePath;

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto ini = (lpFileName && !*lpFileName) ? nullptr : cache().load(profilePath(lpFileName));
    if (lpFileName && !*lpFileName)
        SetLastError(ERROR_FILE_NOT_FOUND);

    if (!lpAppName || !lpKeyName) {
        std::vector<std::string> names;
        if (ini && !lpAppName) {
            names = ini->sectionNames();
        } else if (ini) {
            if (auto keys = ini->keyNames(lpAppName))
                names = std::move(*keys);
        }
        return afx::platform::copyNameList(names, lpReturnedString, nSize);
    }
    if (ini) {
        if (auto value = ini->value(lpAppName, lpKeyName)) {
            SetLastError(ERROR_SUCCESS);
            return afx::platform::copyCut(*value, lpReturnedString, nSize);
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return afx::platform::copyCut(afx::platform::withoutTrailingBlanks(lpDefault ? lpDefault : ""),
                                  lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName || (lpFileName && !*lpFileName)) {
        SetLastError(lpAppName && lpKeyName ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return UINT(nDefault);
    }
    auto ini = cache().load(profilePath(lpFileName));
    if (!ini)
        return UINT(nDefault);
    auto value = ini->value(lpAppName, lpKeyName);
    if (!value) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return UINT(nDefault);
    }
    SetLastError(ERROR_SUCCESS);
    // The leading decimal number, with its sign; text that does not start with one reads as 0.
    std::string_view v = *value;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    UINT result = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        result = result * 10u + UINT(v[i] - '0');
    return negative ? 0u - result : result;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
    return afx::platform::writeProfile(lpAppName, lpKeyName, lpString, lpFileName);
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, afx::platform::kWinIni);
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize) {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                    afx::platform::kWinIni);
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return afx::platform::writeProfile(lpAppName, lpKeyName, lpString, afx::platform::kWinIni);
}
