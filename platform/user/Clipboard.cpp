#include "platform/user/Clipboard.h"

#include "platform/kernel/FileLock.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeDir.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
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

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setLastErrorFromErrno();
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Replaces a file whole: a reader sees the old or the new text, never a mixture, and a writer
// that dies midway leaves the old file in place.
bool publishFile(const std::string& dir, const std::string& name, const std::string& data) {
    static std::atomic<unsigned> counter{0};
    std::string temp = dir + "/." + name + "." + std::to_string(::getpid()) + "." +
                       std::to_string(counter.fetch_add(1)) + ".tmp";
    int fd = openPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data);
    if (::close(fd) != 0 && ok) {
        setLastErrorFromErrno();
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) {
        setLastErrorFromErrno();
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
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
// never leaves the machine.

constexpr char kMagic[8] = {'A', 'F', 'X', 'C', 'L', 'I', 'P', '1'};
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr std::size_t kEntrySize = 4 + 8;
const char* const kContentFile = "content";
const char* const kLockFile = "lock";

struct Entry {
    UINT format = 0;
    std::string bytes;        // as read from the file, until a handle is made for it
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

template <class T> T get(const std::string& in, std::size_t at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

// A malformed file (cut short, sizes that do not add up) reads as an empty clipboard.
Content parseContent(const std::string& data) {
    Content content;
    if (data.size() < kHeaderSize || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return content;
    auto count = get<std::uint32_t>(data, 24);
    if (count > (data.size() - kHeaderSize) / kEntrySize)
        return content;
    std::size_t at = kHeaderSize + std::size_t(count) * kEntrySize;
    std::vector<Entry> entries(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t header = kHeaderSize + std::size_t(i) * kEntrySize;
        auto size = get<std::uint64_t>(data, header + 4);
        if (size > data.size() - at)
            return content;
        entries[i].format = get<std::uint32_t>(data, header);
        entries[i].bytes.assign(data, at, std::size_t(size));
        at += std::size_t(size);
    }
    if (at != data.size())
        return content;
    content.ownerPid = get<std::uint32_t>(data, 8);
    content.owner = get<std::uint64_t>(data, 16);
    content.entries = std::move(entries);
    return content;
}

Content readContent(const std::string& dir) {
    auto data = readPrivateFile(dir + "/" + kContentFile);
    return data ? parseContent(*data) : Content{};
}

// The bytes of an entry; false when the caller freed a block it had handed over.
bool entryBytes(const Entry& entry, std::string& out) {
    if (!entry.handle) {
        out = entry.bytes;
        return true;
    }
    SetLastError(NO_ERROR);
    SIZE_T size = GlobalSize(entry.handle);
    if (size == 0 && GetLastError() != NO_ERROR)
        return false;
    auto* p = static_cast<const char*>(GlobalLock(entry.handle));
    if (!p)
        return false;
    out.assign(p, size);
    GlobalUnlock(entry.handle);
    return true;
}

std::string serialize(const Content& content) {
    std::vector<std::pair<UINT, std::string>> formats;
    for (const auto& entry : content.entries) {
        std::string bytes;
        if (entryBytes(entry, bytes))
            formats.emplace_back(entry.format, std::move(bytes));
    }
    std::string out(kMagic, sizeof kMagic);
    put<std::uint32_t>(out, content.ownerPid);
    put<std::uint32_t>(out, 0);
    put<std::uint64_t>(out, content.owner);
    put<std::uint32_t>(out, std::uint32_t(formats.size()));
    for (const auto& [format, bytes] : formats) {
        put<std::uint32_t>(out, format);
        put<std::uint64_t>(out, bytes.size());
    }
    for (const auto& format : formats)
        out += format.second;
    return out;
}

// --- This process's opening ----------------------------------------------------------------

struct Session {
    std::mutex mutex;
    bool open = false;
    DWORD thread = 0;
    HWND window = nullptr;
    int lockFd = -1;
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
    s.content = readContent(*dir);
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
    if (s.changed && !publishFile(s.dir, kContentFile, serialize(s.content)))
        ok = FALSE;
    s.freeHandles();
    s.content = Content{};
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
    if (!entry) {
        s.content.entries.push_back(Entry{uFormat, {}, nullptr});
        entry = &s.content.entries.back();
    }
    if (entry->handle && entry->handle != hMem)
        GlobalFree(entry->handle);
    entry->handle = hMem;
    entry->bytes.clear();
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
    if (!entry->handle) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, entry->bytes.size());
        if (!block)
            return nullptr;
        std::memcpy(GlobalLock(block), entry->bytes.data(), entry->bytes.size());
        GlobalUnlock(block);
        entry->handle = block;
        entry->bytes = std::string();
    }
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
            if (publishFile(*dir, kRegistryFile, data))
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
