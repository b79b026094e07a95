/*
 * Records are files in one private directory, and every call starts from area(), which keeps that
 * directory open and shares its descriptor. publish() turns a record into lines of text, writes
 * them to a temporary file and renames it; withdraw() unlinks it. listOthers() and find() go the
 * other way: the file name gives the owner, /proc says whether that owner still runs, and only
 * then is the text read, parsed and checked against the name. The cached area is guarded by a
 * mutex, while the process's own identity is held in atomics that are reset after a fork.
 */
#include "platform/backend/DesktopDirectory.h"

#include "platform/base/Errors.h"
#include "platform/kernel/DurableFile.h"
#include "platform/kernel/RuntimeDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace afx::platform {

namespace {

// What this process caches about itself; a forked child starts afresh.
std::atomic<pid_t> g_selfPid{0};
std::atomic<std::uint64_t> g_selfStart{0};
// uid_t(-1) stands for "not asked yet"; it is not a valid user id. The first answer is kept for
// the life of the process, and forgetSelf leaves it alone.
std::atomic<uid_t> g_euid{uid_t(-1)};

// Runs in the child right after a fork, so it does no more than an atomic store. Clearing the pid
// is enough: self() reads a start time only after it has seen or stored a pid.
void forgetSelf() {
    g_selfPid.store(0);
}

// The constant exists for its initialiser, which registers the handler; without it a forked child
// would publish under its parent's pid.
[[maybe_unused]] const bool g_forkHandlerInstalled =
    ::pthread_atfork(nullptr, nullptr, &forgetSelf) == 0;

uid_t effectiveUser() {
    uid_t uid = g_euid.load();
    if (uid == uid_t(-1)) {
        uid = ::geteuid();
        g_euid.store(uid);
    }
    return uid;
}

// The first line of every record. parseRecord wants it exactly, so a change of format needs a
// change here, and records with the old line are then ignored.
constexpr const char* kMagic = "afx-desktop 1";
// Well above what formatRecord can produce: class and title at three characters a byte come to
// (256 + 1024) * 3 = 3840, and the rest is under 200.
constexpr std::size_t kMaxRecordBytes = std::size_t{16} * 1024;

// Reads a small file that must be a regular file of ours; nothing for anything else.
std::optional<std::string> readOwnFile(int dirFd, const char* name, std::size_t limit) {
    // O_NONBLOCK keeps the open from hanging if the name turns out to be a FIFO. The type, owner
    // and size are then checked on the descriptor, so they hold for the very file that is read.
    int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == effectiveUser() &&
        std::size_t(st.st_size) <= limit) {
        std::string text(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        // A read may return less than asked, so it goes on until the size is reached. At an early
        // end or an error the bytes so far are returned; parseRecord refuses a shortened record
        // because the title, with its newline, comes last.
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        text.resize(got);
        out = std::move(text);
    }
    ::close(fd);
    return out;
}

// Leaves no space, newline or control byte in the result, which is what lets a record be split at
// line ends and at the first space. "A b%" becomes "A%20b%25"; bytes from 0x7F up are encoded too,
// so UTF-8 text comes back byte for byte.
std::string percentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the sign: "%41" passes with 0 + 2 < 3, while "%4" is refused with
        // 2 >= 2.
        if (i + 2 >= text.size())
            return std::nullopt;
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Accepts the whole text or nothing, and leaves value untouched on failure. Twenty characters are
// enough for the largest 64-bit number in decimal, 18446744073709551615.
bool parseUnsigned(std::string_view text, int base, std::uint64_t& value) {
    if (text.empty() || text.size() > 20)
        return false;
    std::string s(text);
    char* end = nullptr;
    // strtoull reports overflow only through errno, which has to be cleared first. It also accepts
    // a sign and would wrap "-1" to the largest value, hence the look at the first character
    // below.
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || s[0] == '-' || s[0] == '+')
        return false;
    value = v;
    return true;
}

std::optional<DesktopRecord> parseRecord(const std::string& text) {
    DesktopRecord r;
    std::size_t pos = 0;
    // One bit for each of the seven keys, in whatever order they come: 1 + 2 + 4 + 8 + 16 + 32 +
    // 64 = 127 when none is missing. If a key is repeated, its last value stands.
    unsigned seen = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        // Each line must end in a newline, the last one too; this is how a record cut off in its
        // title is noticed.
        if (eol == std::string::npos)
            return std::nullopt;
        std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        if (first) {
            if (line != kMagic)
                return std::nullopt;
            first = false;
            continue;
        }
        std::size_t sp = line.find(' ');
        std::string_view key = line.substr(0, sp);
        std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
        std::uint64_t n = 0;
        // A key whose value is malformed or out of range fails its test and falls through to the
        // final else, so one bad line refuses the whole record. A new key must be added here and
        // to the sum checked at the end.
        if (key == "pid" && parseUnsigned(value, 10, n) && n > 0 && n < 0x7FFFFFFF) {
            r.process.pid = pid_t(n);
            seen |= 1;
        } else if (key == "start" && parseUnsigned(value, 10, n)) {
            r.process.startTime = n;
            seen |= 2;
        } else if (key == "window" && parseUnsigned(value, 16, n) && n != 0) {
            r.window = n;
            seen |= 4;
        } else if (key == "state" && parseUnsigned(value, 10, n) && n <= 0xFFFFFFFFu) {
            r.state = std::uint32_t(n);
            seen |= 8;
        } else if (key == "created" && parseUnsigned(value, 10, n)) {
            r.created = n;
            seen |= 16;
        } else if (key == "class") {
            auto s = percentDecode(value);
            if (!s)
                return std::nullopt;
            r.className = std::move(*s);
            seen |= 32;
        } else if (key == "title") {
            auto s = percentDecode(value);
            if (!s)
                return std::nullopt;
            r.title = std::move(*s);
            seen |= 64;
        } else {
            return std::nullopt;
        }
    }
    if (seen != 127)
        return std::nullopt;
    return r;
}

std::string formatRecord(const DesktopRecord& r) {
    // The longest numbers need about 112 characters, so nothing is cut by snprintf.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "pid %d\nstart %" PRIu64 "\nwindow %" PRIx64 "\nstate %" PRIu32
                  "\ncreated %" PRIu64 "\n",
                  int(r.process.pid), r.process.startTime, r.window, r.state, r.created);
    std::string text = std::string(kMagic) + "\n" + numbers;
    // Cut before encoding, so the limits count bytes of the original text and an escape is not
    // split.
    text +=
        "class " +
        percentEncode(std::string_view(r.className).substr(0, DesktopDirectory::kMaxClassName)) +
        "\n";
    text += "title " +
            percentEncode(std::string_view(r.title).substr(0, DesktopDirectory::kMaxTitle)) + "\n";
    return text;
}

// A record's file name, "<pid>-<start time>-<window in hex>.win", in a buffer of the caller's:
// removing a record allocates nothing.
struct RecordName {
    // The longest name is 10 + 1 + 20 + 1 + 16 + 4 = 52 characters and its terminator.
    char text[80];
};

// Window 0x1A2F of process 41, started at 900, gives "41-900-1a2f.win". publish, withdraw,
// listOthers and find all build the name here, so they agree on it.
RecordName recordNameOf(const DesktopProcess& p, std::uint64_t window) {
    RecordName name{};
    std::snprintf(name.text, sizeof name.text, "%d-%" PRIu64 "-%" PRIx64 ".win", int(p.pid),
                  p.startTime, window);
    return name;
}

std::string recordName(const DesktopProcess& p, std::uint64_t window) {
    return recordNameOf(p, window).text;
}

// "<pid>-<start>" at the front of a file name, as processStem writes it.
std::optional<DesktopProcess> stemOf(std::string_view name) {
    std::size_t a = name.find('-');
    if (a == std::string_view::npos)
        return std::nullopt;
    // The start time ends at a dash in a record or temporary name and at a dot in a socket name:
    // "41-900-1a.win" and "41-900.sock" both give pid 41, start 900.
    std::size_t b = name.find_first_of("-.", a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    std::uint64_t pid = 0, start = 0;
    if (!parseUnsigned(name.substr(0, a), 10, pid) || pid == 0 || pid >= 0x7FFFFFFF ||
        !parseUnsigned(name.substr(a + 1, b - a - 1), 10, start))
        return std::nullopt;
    return DesktopProcess{pid_t(pid), start};
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Nothing when the process is gone or its line cannot be read; zombie is set only once the start
// time field is reached, so callers initialise it.
std::optional<std::uint64_t> startTimeOf(pid_t pid, bool& zombie) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    buf[n] = '\0';
    // The command name may hold spaces and parentheses; the fields resume after the last ')'.
    char* p = std::strrchr(buf, ')');
    if (!p)
        return std::nullopt;
    ++p;
    // Field 3 is the state; field 22 the start time.
    char state = 0;
    // Two fields, pid and command name, lie before the text being split, so the first token is
    // counted as field 3. For "41 (a) b) S 1 ..." that token is "S".
    int field = 2;
    char* save = nullptr;
    for (char* tok = ::strtok_r(p, " ", &save); tok; tok = ::strtok_r(nullptr, " ", &save)) {
        ++field;
        if (field == 3)
            state = tok[0];
        if (field == 22) {
            zombie = state == 'Z' || state == 'X' || state == 'x';
            std::uint64_t v = 0;
            if (!parseUnsigned(tok, 10, v))
                return std::nullopt;
            return v;
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

// The runtime environment the area was opened for: a change of either variable (tests point
// them elsewhere) opens the area afresh.
struct EnvironmentKey {
    // Optional, because a variable that is unset differs from one that is set but empty.
    std::optional<std::string> xdg;
    std::optional<std::string> tmp;
};

EnvironmentKey environmentKey() {
    EnvironmentKey key;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"))
        key.xdg = xdg;
    if (const char* tmp = std::getenv("TMPDIR"))
        key.tmp = tmp;
    return key;
}

// Whether the environment is still the one key was taken from; compared in place, since the
// area is asked for by every record written or removed.
bool environmentIs(const EnvironmentKey& key) {
    auto same = [](const std::optional<std::string>& kept, const char* now) {
        return kept ? now != nullptr && *kept == now : now == nullptr;
    };
    return same(key.xdg, std::getenv("XDG_RUNTIME_DIR")) && same(key.tmp, std::getenv("TMPDIR"));
}

// The mutex covers both key and area. Callers get a shared pointer and use the descriptor without
// the lock.
struct AreaCache {
    std::mutex mutex;
    EnvironmentKey key;
    std::shared_ptr<const DesktopArea> area;
};

AreaCache& areaCache() {
    static AreaCache cache;
    return cache;
}

} // namespace

// Runs when the last holder lets go, so replacing or forgetting the cached area does not close the
// descriptor under a call still using it.
DesktopArea::~DesktopArea() {
    if (fd >= 0)
        ::close(fd);
}

std::shared_ptr<const DesktopArea> DesktopDirectory::area() {
    AreaCache& cache = areaCache();
    std::lock_guard lock(cache.mutex);
    if (cache.area && environmentIs(cache.key))
        return cache.area;
    // Taken before the directory is looked up: if the environment changes in between, the key no
    // longer matches and the next call opens the area again.
    EnvironmentKey key = environmentKey();
    auto dir = runtimeDirectory("desktop");
    if (!dir)
        return nullptr;
    // Checked again through the descriptor: it is what every later call goes through.
    int fd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        setLastErrorFromErrno();
        return nullptr;
    }
    // The area owns the descriptor from here on, so the refusals below close it by returning.
    auto area = std::make_shared<DesktopArea>();
    area->path = *dir;
    area->fd = fd;
    struct stat st;
    // No permission may be granted to group or others: mode 0700 passes, 0750 does not. The cache
    // is filled only after this check.
    if (::fstat(fd, &st) != 0 || st.st_uid != effectiveUser() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    cache.key = std::move(key);
    cache.area = area;
    return area;
}

void DesktopDirectory::forgetArea(const std::shared_ptr<const DesktopArea>& stale) {
    AreaCache& cache = areaCache();
    std::lock_guard lock(cache.mutex);
    // Another thread may already have opened a new area; only the one the caller found stale is
    // dropped.
    if (cache.area == stale)
        cache.area.reset();
}

DesktopProcess DesktopDirectory::self() {
    pid_t pid = g_selfPid.load();
    if (pid == 0) {
        pid = ::getpid();
        bool zombie = false;
        // The start time is stored before the pid, so a thread that sees a pid other than 0 also
        // finds the start time that belongs to it. Threads arriving together compute the same
        // values.
        g_selfStart.store(startTimeOf(pid, zombie).value_or(0));
        g_selfPid.store(pid);
    }
    return {pid, g_selfStart.load()};
}

bool DesktopDirectory::isAlive(const DesktopProcess& process) {
    if (process.pid <= 0)
        return false;
    bool zombie = false;
    auto start = startTimeOf(process.pid, zombie);
    // If pid 41 was recorded with start 900 and now belongs to a process started at 5000, the
    // recorded one counts as dead.
    return start && *start == process.startTime && !zombie;
}

std::string DesktopDirectory::processStem(const DesktopProcess& process) {
    return std::to_string(process.pid) + "-" + std::to_string(process.startTime);
}

BOOL DesktopDirectory::publish(const DesktopRecord& record) {
    DesktopRecord r = record;
    // Whatever process the caller filled in is replaced: a process publishes only its own windows.
    r.process = self();
    // Zero asks for the current time. A caller replacing a record passes the earlier value, or the
    // window moves to the end of the list.
    if (r.created == 0) {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        r.created = std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
    }
    const std::string text = formatRecord(r);
    const std::string name = recordName(r.process, r.window);
    // Shared by all threads, so two publishing at once get different temporary names; O_EXCL below
    // relies on that.
    static std::atomic<unsigned> serial{0};
    // A directory removed under the process refuses new names: opened afresh once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto dir = area();
        if (!dir)
            return FALSE;
        // The leading dot keeps listOthers from reading the file as a record, while the stem after
        // it still lets a leftover be matched to a dead process and removed.
        std::string tmp = ".";
        tmp.append(processStem(r.process)).append("-").append(std::to_string(++serial));
        tmp.append(".tmp");
        int fd = ::openat(dir->fd, tmp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // ENOENT when creating a file means the open directory itself has been removed. A second
        // failure is reported like any other error.
        if (fd < 0 && errno == ENOENT && attempt == 0) {
            forgetArea(dir);
            continue;
        }
        if (fd < 0) {
            setLastErrorFromErrno();
            return FALSE;
        }
        // err must not stay 0 after a failed write, or a partial file would be renamed into place;
        // EIO stands in when errno says nothing.
        int err = writeFully(fd, text) ? 0 : (errno ? errno : EIO);
        // Some write errors appear only at close, so it is checked before the rename. The first
        // error is the one kept.
        if (::close(fd) != 0 && err == 0)
            err = errno;
        if (err == 0 && ::renameat(dir->fd, tmp.c_str(), dir->fd, name.c_str()) != 0)
            err = errno;
        if (err != 0) {
            ::unlinkat(dir->fd, tmp.c_str(), 0);
            // err was saved before the unlink, which may have changed errno.
            SetLastError(win32ErrorFromErrno(err));
            return FALSE;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL DesktopDirectory::withdraw(std::uint64_t window) {
    auto dir = area();
    if (!dir)
        return FALSE;
    if (::unlinkat(dir->fd, recordNameOf(self(), window).text, 0) != 0 && errno != ENOENT) {
        setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

std::vector<DesktopRecord> DesktopDirectory::listOthers() {
    std::vector<DesktopRecord> out;
    auto dir = area();
    if (!dir)
        return out;
    // A description of its own, so that listings on several threads do not share a position.
    int listFd = ::openat(dir->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return out;
    std::unique_ptr<DIR, DirCloser> d(::fdopendir(listFd));
    // On success the stream owns listFd and closes it; on failure it is still ours to close.
    if (!d) {
        ::close(listFd);
        return out;
    }
    const DesktopProcess me = self();
    const int dirFd = dir->fd;
    // Removed after the scan, so the directory is not altered while it is being read. The names
    // are copied because an entry lasts only until the next readdir.
    std::vector<std::string> deadFiles;
    // Each process is looked up once per listing, however many windows it has.
    std::map<std::pair<pid_t, std::uint64_t>, bool> alive;
    while (dirent* e = ::readdir(d.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Temporary files are judged by their owner too, so the dot is taken off before the stem
        // is read. Names without a stem are left alone.
        std::string_view bare = name.front() == '.' ? name.substr(1) : name;
        auto owner = stemOf(bare);
        if (!owner)
            continue;
        if (*owner == me)
            continue;
        // The false is a placeholder, replaced at once when the process is new to this listing.
        auto [known, added] = alive.emplace(std::pair{owner->pid, owner->startTime}, false);
        if (added)
            known->second = isAlive(*owner);
        if (!known->second) {
            deadFiles.emplace_back(name);
            continue;
        }
        // What remains belongs to a live process; its temporary files and sockets are neither
        // listed nor removed.
        if (name.front() == '.' || !name.ends_with(".win"))
            continue;
        // The owner may withdraw the window between readdir and this open; the entry is then
        // simply passed over.
        auto text = readOwnFile(dirFd, e->d_name, kMaxRecordBytes);
        if (!text)
            continue;
        auto record = parseRecord(*text);
        // A record must name the process its file name names, or it is somebody's mistake.
        if (!record || !(record->process == *owner) || recordName(*owner, record->window) != name)
            continue;
        out.push_back(std::move(*record));
    }
    for (const auto& name : deadFiles)
        ::unlinkat(dirFd, name.c_str(), 0);
    // The window value breaks ties in creation time, so the order does not hang on how the
    // directory returns its entries.
    std::stable_sort(out.begin(), out.end(), [](const DesktopRecord& a, const DesktopRecord& b) {
        return a.created != b.created ? a.created < b.created : a.window < b.window;
    });
    return out;
}

std::optional<DesktopRecord> DesktopDirectory::find(const DesktopProcess& process,
                                                    std::uint64_t window) {
    // Unlike listOthers, this leaves a dead owner's file in place, and it also finds windows of
    // the calling process.
    if (!isAlive(process))
        return std::nullopt;
    auto dir = area();
    if (!dir)
        return std::nullopt;
    std::string name = recordName(process, window);
    auto text = readOwnFile(dir->fd, name.c_str(), kMaxRecordBytes);
    if (!text)
        return std::nullopt;
    auto record = parseRecord(*text);
    if (!record || !(record->process == process) || record->window != window)
        return std::nullopt;
    return record;
}

} // namespace afx::platform
