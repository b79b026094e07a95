#include "platform/user/Clipboard.h"

#include "platform/backend/Backend.h"
#include "platform/kernel/DurableFile.h"
#include "platform/kernel/FileLock.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeDir.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace afx::platform {
namespace {

// --- Private files of the clipboard area ---------------------------------------------------

bool readAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setLastErrorFromErrno();
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, std::size_t(n));
    }
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter or refuses.
bool readAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetLastError(n == 0 ? DWORD(ERROR_INVALID_DATA) : win32ErrorFromErrno(errno));
            return false;
        }
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// The temporaries a writer of `name` makes: ".<name>.<pid>.<n>.tmp".
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".";
}

// Removes what writers of `name` that were killed before their rename left behind. Called only
// under the lock every writer of `name` holds, so none of them is being written now.
void sweepTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = temporaryPrefix(name);
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry.starts_with(prefix) && entry.ends_with(".tmp"))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// Replaces a file whole: a reader sees the old or the new text, never a mixture, and a writer
// that dies midway leaves the old file in place. Once it answers true the new file survives a
// crash (outside a file system in memory). `write` fills the temporary file.
template <class Write>
bool publishFile(const std::string& dir, const std::string& name, Write write) {
    sweepTemporaries(dir, name);
    static std::atomic<unsigned> counter{0};
    std::string temp = dir + "/" + temporaryPrefix(name) + std::to_string(::getpid()) + "." +
                       std::to_string(counter.fetch_add(1)) + ".tmp";
    int fd = openPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    bool ok = write(fd) && syncFileData(fd);
    if (::close(fd) != 0 && ok) {
        setLastErrorFromErrno();
        ok = false;
    }
    // A rename whose directory could not be synced has happened but may not survive a crash:
    // that is a failure too (the temporary is gone then, so removing it does nothing).
    if (ok && !renameDurably(temp, dir + "/" + name))
        ok = false;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool publishText(const std::string& dir, const std::string& name, const std::string& data) {
    return publishFile(dir, name, [&](int fd) {
        if (writeFully(fd, data))
            return true;
        setLastErrorFromErrno();
        return false;
    });
}

// The whole file, or nothing when it is missing or not ours (then it is as good as empty).
std::optional<std::string> readPrivateFile(const std::string& path) {
    int fd = openPrivateFile(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    bool ok = readAll(fd, data);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return data;
}

// --- The content ---------------------------------------------------------------------------
//
// The content file: "AFXCLIP1", the owner's process id and window (u32 pid, u32 zero, u64
// window), the number of formats (u32), then per format its number (u32) and size (u64), then
// the bytes of every format in that order. Integers in the machine's byte order: the file
// never leaves the machine. Opening the clipboard reads the header and the table only; a
// format's bytes are read from the opened file when they are asked for.

constexpr char kMagic[8] = {'A', 'F', 'X', 'C', 'L', 'I', 'P', '1'};
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr std::size_t kEntrySize = 4 + 8;
// The largest content the clipboard holds (a few uncompressed screen images); a larger file is
// damaged, and a content that would grow past it is refused.
constexpr std::uint64_t kMaxContentBytes = std::uint64_t{256} << 20;
const char* const kContentFile = "content";
const char* const kLockFile = "lock";

struct Entry {
    UINT format = 0;
    std::uint64_t offset = 0; // where the bytes are in the content file read at the opening
    std::uint64_t size = 0;
    HGLOBAL handle = nullptr; // a block the clipboard owns; when set, it holds the data
};

struct Content {
    DWORD ownerPid = 0;
    std::uint64_t owner = 0;
    std::vector<Entry> entries;
};

template <class T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T> T get(const char* in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// Reads the header and table of the content file open on `fd`. A damaged file (cut short,
// sizes that do not add up, a format twice or format 0, larger than the clipboard holds) reads
// as an empty clipboard.
Content parseContent(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < off_t(kHeaderSize) ||
        std::uint64_t(st.st_size) > kMaxContentBytes)
        return {};
    const auto fileSize = std::uint64_t(st.st_size);
    char header[kHeaderSize];
    if (!readAt(fd, header, sizeof header, 0) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return {};
    auto count = get<std::uint32_t>(header + 24);
    if (count > (fileSize - kHeaderSize) / kEntrySize)
        return {};
    std::string table(std::size_t(count) * kEntrySize, '\0');
    if (!readAt(fd, table.data(), table.size(), kHeaderSize))
        return {};
    Content content;
    content.entries.resize(count);
    std::uint64_t at = kHeaderSize + table.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry& entry = content.entries[i];
        entry.format = get<std::uint32_t>(table.data() + std::size_t(i) * kEntrySize);
        entry.size = get<std::uint64_t>(table.data() + std::size_t(i) * kEntrySize + 4);
        if (entry.format == 0 || entry.size > fileSize - at)
            return {};
        entry.offset = at;
        at += entry.size;
    }
    if (at != fileSize)
        return {};
    std::vector<UINT> formats;
    formats.reserve(count);
    for (const Entry& entry : content.entries)
        formats.push_back(entry.format);
    std::sort(formats.begin(), formats.end());
    if (std::adjacent_find(formats.begin(), formats.end()) != formats.end())
        return {};
    content.ownerPid = get<std::uint32_t>(header + 8);
    content.owner = get<std::uint64_t>(header + 16);
    return content;
}

// The published content. With `keep`, the open file is handed over in *keep (or -1), so that
// the bytes of its formats can be read later; a content replaced meanwhile does not change
// what that file holds.
Content readContent(const std::string& dir, int* keep = nullptr) {
    if (keep)
        *keep = -1;
    int fd = openPrivateFile(dir + "/" + kContentFile, O_RDONLY);
    if (fd < 0)
        return {};
    Content content = parseContent(fd);
    if (keep && !content.entries.empty())
        *keep = fd;
    else
        ::close(fd);
    return content;
}

// The size of an entry's data; false when the caller freed a block it had handed over.
bool entrySize(const Entry& entry, std::uint64_t& size) {
    if (!entry.handle) {
        size = entry.size;
        return true;
    }
    SetLastError(NO_ERROR);
    SIZE_T n = GlobalSize(entry.handle);
    if (n == 0 && GetLastError() != NO_ERROR)
        return false;
    size = n;
    return true;
}

// Writes an entry's bytes: from its block, or copied from the content file `source`.
bool writeEntry(int fd, const Entry& entry, std::uint64_t size, int source) {
    if (entry.handle) {
        auto* p = static_cast<const char*>(GlobalLock(entry.handle));
        if (!p)
            return false;
        bool ok = writeFully(fd, std::string_view(p, std::size_t(size)));
        GlobalUnlock(entry.handle);
        if (!ok)
            setLastErrorFromErrno();
        return ok;
    }
    std::string buffer(std::size_t(std::min<std::uint64_t>(size, 1 << 20)), '\0');
    for (std::uint64_t done = 0; done < size;) {
        std::size_t n = std::size_t(std::min<std::uint64_t>(size - done, buffer.size()));
        if (!readAt(source, buffer.data(), n, entry.offset + done))
            return false;
        if (!writeFully(fd, std::string_view(buffer.data(), n))) {
            setLastErrorFromErrno();
            return false;
        }
        done += n;
    }
    return true;
}

// Publishes a content whose formats not yet read are in the content file `source`. Formats
// whose blocks the caller freed are left out.
bool publishContent(const std::string& dir, const Content& content, int source) {
    std::vector<std::pair<const Entry*, std::uint64_t>> formats;
    std::uint64_t total = kHeaderSize;
    for (const auto& entry : content.entries) {
        std::uint64_t size = 0;
        if (entrySize(entry, size)) {
            formats.emplace_back(&entry, size);
            total += kEntrySize + size;
        }
    }
    if (total > kMaxContentBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::string head(kMagic, sizeof kMagic);
    put<std::uint32_t>(head, content.ownerPid);
    put<std::uint32_t>(head, 0);
    put<std::uint64_t>(head, content.owner);
    put<std::uint32_t>(head, std::uint32_t(formats.size()));
    for (const auto& [entry, size] : formats) {
        put<std::uint32_t>(head, entry->format);
        put<std::uint64_t>(head, size);
    }
    return publishFile(dir, kContentFile, [&](int fd) {
        if (!writeFully(fd, head)) {
            setLastErrorFromErrno();
            return false;
        }
        for (const auto& [entry, size] : formats) {
            if (!writeEntry(fd, *entry, size, source))
                return false;
        }
        return true;
    });
}

// Text formats end at their first zero (a zero unit for CF_UNICODETEXT). Handed out with one
// after the data when the data has none, so that a reader that looks for it stays in the block.
std::size_t terminatorFor(UINT format, const char* data, std::size_t size) {
    if (format == CF_TEXT || format == CF_OEMTEXT || format == CF_DSPTEXT)
        return std::memchr(data, 0, size) ? 0 : 1;
    if (format == CF_UNICODETEXT) {
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            if (data[i] == 0 && data[i + 1] == 0)
                return 0;
        }
        return 2 + size % 2;
    }
    return 0;
}

bool isTextFormat(UINT format) {
    return format == CF_TEXT || format == CF_OEMTEXT || format == CF_DSPTEXT ||
           format == CF_UNICODETEXT;
}

// A block the clipboard owns with an entry's bytes read from the content file.
HGLOBAL loadEntry(const Entry& entry, int source) {
    if (source < 0 || entry.size > kMaxContentBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const auto size = std::size_t(entry.size);
    const std::size_t room = isTextFormat(entry.format) ? 3 : 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + room);
    if (!block)
        return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    bool ok = p && readAt(source, p, size, entry.offset);
    std::size_t terminator = ok ? terminatorFor(entry.format, p, size) : 0;
    if (p)
        GlobalUnlock(block);
    // Cut to the data and its terminator, if it needs one; shrinking never moves the block.
    if (ok && room != 0)
        ok = GlobalReAlloc(block, size + terminator, 0) != nullptr;
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// --- This process's opening ----------------------------------------------------------------

struct Session {
    std::mutex mutex;
    bool open = false;
    DWORD thread = 0;
    HWND window = nullptr;
    int lockFd = -1;
    int source = -1; // the content file read at the opening, for the bytes not read yet
    std::string dir;
    bool changed = false;
    Content content;

    bool openedByCaller() const { return open && thread == GetCurrentThreadId(); }

    Entry* find(UINT format) {
        for (auto& entry : content.entries) {
            if (entry.format == format)
                return &entry;
        }
        return nullptr;
    }

    void freeHandles() {
        for (auto& entry : content.entries) {
            if (entry.handle)
                GlobalFree(entry.handle);
            entry.handle = nullptr;
        }
    }
};

Session& session() {
    static Session s;
    return s;
}

// The owner recorded with the content, if it is a window of this process that still exists.
HWND ownerFor(const Content& content) {
    if (content.ownerPid != DWORD(::getpid()))
        return nullptr;
    auto owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(content.owner));
    return IsWindow(owner) ? owner : nullptr;
}

// What a caller that has not opened the clipboard sees: this process's opening if it has one
// (its changes are the clipboard's content to this process), else the published content.
template <class F> auto withCurrentContent(F&& f) {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.open)
        return f(s.content);
    auto dir = runtimeDirectory("clipboard");
    return f(dir ? readContent(*dir) : Content{});
}

// --- Registered formats --------------------------------------------------------------------
//
// The registry file holds one name per line, in order of registration, encoded so that any
// byte can be part of a name; the line's position gives the number. A line that cannot be
// decoded keeps its place (and its number) but matches nothing.

constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;
constexpr std::size_t kMaxFormatName = 255;
const char* const kRegistryFile = "formats";
const char* const kRegistryLock = "formats.lock";

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decodeName(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (i + 2 >= line.size())
            return std::nullopt;
        int hi = hexDigit(line[i + 1]);
        int lo = hexDigit(line[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

std::vector<std::string> readRegistry(const std::string& dir) {
    std::vector<std::string> names;
    auto data = readPrivateFile(dir + "/" + kRegistryFile);
    if (!data)
        return names;
    std::size_t start = 0;
    while (start < data->size()) {
        std::size_t end = data->find('\n', start);
        if (end == std::string::npos)
            end = data->size();
        names.push_back(decodeName(data->substr(start, end - start)).value_or(std::string()));
        start = end + 1;
    }
    return names;
}

bool sameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// --- The desktop's clipboard ---------------------------------------------------------------
//
// With a display, text set here is offered to the desktop's other programs too, and text one
// of them copied stands for CF_TEXT while it is there; every other format stays here only.

void offerDesktopText(const Content& content) {
    auto text = std::find_if(content.entries.begin(), content.entries.end(),
                             [](const Entry& e) { return e.format == CF_TEXT; });
    if (text == content.entries.end())
        backend().offerClipboardText({}); // emptied: no other program's text stands for it
    for (const auto& entry : content.entries) {
        if (entry.format != CF_TEXT || !entry.handle)
            continue;
        const auto* bytes = static_cast<const char*>(GlobalLock(entry.handle));
        if (bytes)
            backend().offerClipboardText(
                std::string(bytes, strnlen(bytes, GlobalSize(entry.handle))));
        GlobalUnlock(entry.handle);
    }
}

void takeDesktopText(Content& content) {
    std::string text;
    if (!backend().desktopClipboardText(text))
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block)
        return;
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    auto entry = std::find_if(content.entries.begin(), content.entries.end(),
                              [](const Entry& e) { return e.format == CF_TEXT; });
    if (entry == content.entries.end())
        content.entries.push_back(Entry{CF_TEXT, 0, text.size() + 1, block});
    else
        *entry = Entry{CF_TEXT, 0, text.size() + 1, block};
}

} // namespace
} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    if (hWndNewOwner && !IsWindow(hWndNewOwner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.open) {
        if (s.thread == GetCurrentThreadId()) {
            s.window = hWndNewOwner;
            return TRUE;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto dir = runtimeDirectory("clipboard");
    if (!dir)
        return FALSE;
    int fd = openPrivateFile(*dir + "/" + kLockFile, O_RDWR | O_CREAT);
    if (fd < 0)
        return FALSE;
    if (!setFileLock(fd, F_WRLCK, false)) {
        DWORD error = (errno == EAGAIN || errno == EACCES) ? DWORD(ERROR_ACCESS_DENIED)
                                                           : win32ErrorFromErrno(errno);
        ::close(fd);
        SetLastError(error);
        return FALSE;
    }
    s.open = true;
    s.thread = GetCurrentThreadId();
    s.window = hWndNewOwner;
    s.lockFd = fd;
    s.dir = *dir;
    s.changed = false;
    s.content = readContent(*dir, &s.source);
    takeDesktopText(s.content);
    return TRUE;
}

BOOL WINAPI CloseClipboard() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.openedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // A content that cannot be published leaves the one published before intact; the
    // clipboard is closed either way, so that a failed write cannot keep it locked.
    BOOL ok = TRUE;
    if (s.changed && !publishContent(s.dir, s.content, s.source))
        ok = FALSE;
    else if (s.changed)
        offerDesktopText(s.content);
    s.freeHandles();
    s.content = Content{};
    if (s.source >= 0)
        ::close(s.source);
    s.source = -1;
    ::close(s.lockFd);
    s.lockFd = -1;
    s.open = false;
    s.thread = 0;
    s.window = nullptr;
    return ok;
}

BOOL WINAPI EmptyClipboard() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.openedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.freeHandles();
    s.content.entries.clear();
    s.content.ownerPid = s.window ? DWORD(::getpid()) : 0;
    s.content.owner = std::uint64_t(reinterpret_cast<std::uintptr_t>(s.window));
    s.changed = true;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.openedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (uFormat == 0 || !hMem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(NO_ERROR);
    if (GlobalSize(hMem) == 0 && GetLastError() != NO_ERROR)
        return nullptr;
    Entry* entry = s.find(uFormat);
    // One block cannot stand for two formats: replacing either would free the other's data.
    for (const auto& other : s.content.entries) {
        if (other.handle == hMem && &other != entry) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // A content the clipboard could not publish, or others could not read, is refused now,
    // while the block is still the caller's.
    std::uint64_t total = kHeaderSize + kEntrySize + GlobalSize(hMem);
    for (const auto& other : s.content.entries) {
        std::uint64_t size = 0;
        if (&other != entry && entrySize(other, size))
            total += kEntrySize + size;
    }
    if (total > kMaxContentBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!entry) {
        s.content.entries.push_back(Entry{uFormat, 0, 0, nullptr});
        entry = &s.content.entries.back();
    }
    if (entry->handle && entry->handle != hMem)
        GlobalFree(entry->handle);
    entry->handle = hMem;
    s.changed = true;
    return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.openedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    Entry* entry = s.find(uFormat);
    if (!entry)
        return nullptr;
    if (!entry->handle)
        entry->handle = loadEntry(*entry, s.source);
    return entry->handle;
}

int WINAPI CountClipboardFormats() {
    return withCurrentContent([](const Content& content) { return int(content.entries.size()); });
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    return withCurrentContent([format](const Content& content) {
        for (const auto& entry : content.entries) {
            if (entry.format == format)
                return TRUE;
        }
        return FALSE;
    });
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.openedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    const auto& entries = s.content.entries;
    std::size_t next = 0;
    if (format != 0) {
        while (next < entries.size() && entries[next].format != format)
            ++next;
        ++next;
    }
    if (next >= entries.size()) {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    return entries[next].format;
}

HWND WINAPI GetClipboardOwner() {
    return withCurrentContent([](const Content& content) { return ownerFor(content); });
}

HWND WINAPI GetOpenClipboardWindow() {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    return s.open ? s.window : nullptr;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat) {
    if (!lpszFormat || !*lpszFormat || std::strlen(lpszFormat) > kMaxFormatName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = lpszFormat;
    auto dir = runtimeDirectory("clipboard");
    if (!dir)
        return 0;
    int fd = openPrivateFile(*dir + "/" + kRegistryLock, O_RDWR | O_CREAT);
    if (fd < 0)
        return 0;
    UINT result = 0;
    if (!setFileLock(fd, F_WRLCK, true)) {
        setLastErrorFromErrno();
    } else {
        std::vector<std::string> names = readRegistry(*dir);
        for (std::size_t i = 0; i < names.size() && !result; ++i) {
            if (sameNameNoCase(names[i], name))
                result = kFirstRegistered + UINT(i);
        }
        if (!result && names.size() > kLastRegistered - kFirstRegistered) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        } else if (!result) {
            std::string data;
            for (const auto& n : names)
                data += (n.empty() ? std::string("%") : encodeFileName(n)) + "\n";
            data += encodeFileName(name) + "\n";
            if (publishText(*dir, kRegistryFile, data))
                result = kFirstRegistered + UINT(names.size());
        }
    }
    ::close(fd);
    return result;
}

int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    if (format < kFirstRegistered || format > kLastRegistered || !lpszFormatName ||
        cchMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto dir = runtimeDirectory("clipboard");
    if (!dir)
        return 0;
    std::vector<std::string> names = readRegistry(*dir);
    std::size_t index = format - kFirstRegistered;
    if (index >= names.size() || names[index].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = std::min(names[index].size(), std::size_t(cchMaxCount - 1));
    std::memcpy(lpszFormatName, names[index].data(), n);
    lpszFormatName[n] = '\0';
    return int(n);
}
