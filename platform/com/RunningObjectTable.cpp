/*
 * Keeps a per-user-session style table of running COM objects that other processes can find
 * through small record files. Registering an object puts it in this process's mutex-guarded table
 * under a cookie and then publishes a record file in the runtime directory. Lookups list the
 * record files, drop those of dead processes and turn a chosen record into an object: straight
 * from the table when the record is this process's own, otherwise through a remote connection. The
 * remote side comes back into the same table through the two callbacks given to remote::serve. The
 * mutex is not recursive, so table code must not be re-entered while it is held. The rest converts
 * between class ids, program ids and text.
 */
#include "platform/com/RunningObjectTable.h"

#include "platform/base/Errors.h"
#include "platform/com/RemoteDispatch.h"
#include "platform/kernel/DurableFile.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/RuntimeDir.h"
#include "platform/user/ThreadCall.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace afx::platform {

namespace {

constexpr std::size_t kMaxProgId = 39;
// Ample for what writeRecord produces: with a 38-character GUID and a 39-character name the three
// lines take 45 + 47 + 7 = 99 bytes.
constexpr std::size_t kMaxRecord = 512;

// When weak is set the table holds no reference, so the registrant must keep the object alive
// until it revokes the cookie. thread is the thread that registered the object, on which calls
// from other processes run.
struct Registration {
    IUnknown* object;
    CLSID clsid;
    bool weak;
    DWORD thread;
    std::uint64_t order; // registrations of one class: the newest wins
};

struct Table {
    std::mutex mutex;
    std::map<DWORD, Registration> registrations;
    std::map<std::string, CLSID> progIds; // this process's names, by name
    // Starts at 1 because 0 means "no registration": parseRecordName refuses it, and
    // RegisterActiveObject leaves it in *pdwRegister on failure.
    DWORD nextCookie = 1;
    std::uint64_t nextOrder = 1;

    // The records go with the process; a killed process's records are pruned by their readers.
    ~Table() {
        // Removes the files but does not release the objects that strong registrations still hold.
        for (auto& [cookie, r] : registrations)
            removeRecord(cookie);
    }

    // Cookies start at 1 in each process, so the process stem is what keeps two processes' records
    // apart in the shared directory.
    static std::string recordName(DWORD cookie) {
        return DesktopDirectory::processStem(DesktopDirectory::self()) + "-" +
               std::to_string(cookie) + ".obj";
    }

    static void removeRecord(DWORD cookie) {
        if (auto dir = runtimeDirectory("rot"))
            ::unlink((*dir + "/" + recordName(cookie)).c_str());
    }
};

// Built on first use and destroyed at normal process exit, which is when the remaining records are
// removed.
Table& table() {
    static Table t;
    return t;
}

// The caller must hold t.mutex. If several names map to the class, the first in map order is
// returned; an empty string means there is none.
std::string progIdOf(Table& t, REFCLSID clsid) {
    for (auto& [name, id] : t.progIds)
        if (id == clsid)
            return name;
    return {};
}

// Accepts 1 to 39 ASCII letters, digits and dots, not starting with a digit. Because spaces and
// newlines are refused, a name cannot break the line format of a record.
bool validProgId(const char* name) {
    std::size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > kMaxProgId || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name, name + n, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.';
    });
}

// A record: "clsid {...}\nprogid NAME\nweak 0|1\n", written whole through a temporary file so
// no reader sees half of it.
HRESULT writeRecord(DWORD cookie, REFCLSID clsid, const std::string& progId, bool weak) {
    auto dir = runtimeDirectory("rot");
    if (!dir)
        return E_ACCESSDENIED;
    std::string text =
        "clsid " + guidText(clsid) + "\nprogid " + progId + "\nweak " + (weak ? "1" : "0") + "\n";
    std::string name = Table::recordName(cookie);
    // The leading dot makes parseRecordName reject the temporary file, so activeObjects skips it.
    // It sits in the same directory as the record so that rename can replace the target in one
    // step.
    std::string temp = *dir + "/." + name + ".tmp";
    int fd = openPrivateFile(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return E_ACCESSDENIED;
    bool written = writeFully(fd, text);
    ::close(fd);
    if (!written || ::rename(temp.c_str(), (*dir + "/" + name).c_str()) != 0) {
        ::unlink(temp.c_str());
        return E_FAIL;
    }
    return S_OK;
}

// "<pid>-<start time>-<cookie>.obj"
bool parseRecordName(const std::string& name, DesktopProcess& process, DWORD& cookie) {
    unsigned long long pid = 0;
    unsigned long long start = 0;
    unsigned long cookieValue = 0;
    int used = 0;
    // %n does not count towards the result of 3 and is reached only if ".obj" matched. Otherwise
    // used stays 0 and the size comparison fails; it also fails when text follows the suffix.
    if (std::sscanf(name.c_str(), "%llu-%llu-%lu.obj%n", &pid, &start, &cookieValue, &used) != 3 ||
        std::size_t(used) != name.size() || pid == 0 || cookieValue == 0)
        return false;
    process = DesktopProcess{pid_t(pid), std::uint64_t(start)};
    cookie = DWORD(cookieValue);
    // sscanf also takes leading zeros, signs and numbers too large for the narrower types.
    // Rebuilding the name and comparing lets through just the exact spelling recordName gives, so
    // "012-5-1.obj" is refused although it parses.
    return DesktopDirectory::processStem(process) + "-" + std::to_string(cookie) + ".obj" == name;
}

// Fills clsid, progId and weak; the process and cookie come from the file name. Unknown lines are
// ignored and an unacceptable program id becomes empty, but a record without a readable class id
// fails as a whole.
bool readRecord(const std::string& path, ActiveObjectRecord& record) {
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name; the S_ISREG test below then
    // rejects it.
    int fd = openPrivateFile(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    char buffer[kMaxRecord + 1];
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buffer, kMaxRecord) : -1;
    ::close(fd);
    if (n <= 0)
        return false;
    std::string text(buffer, std::size_t(n));
    bool haveClass = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false; // a record always ends its lines
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("clsid ", 0) == 0)
            haveClass = parseGuid(line.substr(6), record.clsid);
        else if (line.rfind("progid ", 0) == 0)
            record.progId = validProgId(line.c_str() + 7) ? line.substr(7) : std::string();
        else if (line == "weak 1")
            record.weak = true;
    }
    return haveClass;
}

} // namespace

// The name is known to this process at once, and registering it again replaces its class. Other
// processes see it through the records of objects registered afterwards, since a record takes its
// name when it is written.
HRESULT registerProgId(const char* progId, REFCLSID clsid) {
    if (!validProgId(progId))
        return E_INVALIDARG;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.progIds[progId] = clsid;
    return S_OK;
}

// Returns the readable records of live processes, oldest first. An unreachable directory gives an
// empty list, not an error.
std::vector<ActiveObjectRecord> activeObjects() {
    std::vector<ActiveObjectRecord> out;
    auto dir = runtimeDirectory("rot");
    if (!dir)
        return out;
    DIR* d = ::opendir(dir->c_str());
    if (!d)
        return out;
    std::vector<std::pair<std::uint64_t, ActiveObjectRecord>> found;
    while (dirent* e = ::readdir(d)) {
        ActiveObjectRecord record;
        std::string name = e->d_name;
        if (!parseRecordName(name, record.process, record.cookie))
            continue;
        std::string path = *dir + "/" + name;
        if (!DesktopDirectory::isAlive(record.process)) {
            ::unlink(path.c_str()); // its process is gone, and the registration with it
            continue;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !readRecord(path, record))
            continue;
        // The modification time in nanoseconds is the sort key, so 2 s and 5 ns becomes
        // 2000000005. The cookie breaks ties, which gives registration order within one process.
        found.emplace_back(std::uint64_t(st.st_mtim.tv_sec) * 1000000000ull +
                               std::uint64_t(st.st_mtim.tv_nsec),
                           std::move(record));
    }
    ::closedir(d);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.cookie < b.second.cookie;
    });
    for (auto& [when, record] : found)
        out.push_back(std::move(record));
    return out;
}

// On success the caller owns one reference. For this process's own record that is the object
// itself, not a proxy.
HRESULT getActiveObject(const ActiveObjectRecord& record, IUnknown** ppunk) {
    if (!ppunk)
        return E_POINTER;
    *ppunk = nullptr;
    if (record.process == DesktopDirectory::self()) {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.registrations.find(record.cookie);
        if (it == t.registrations.end())
            return MK_E_UNAVAILABLE;
        // Taken under the lock, so that a concurrent RevokeActiveObject cannot drop the table's
        // reference between the lookup and this AddRef. The object's AddRef must therefore not
        // call back into the table.
        it->second.object->AddRef();
        *ppunk = it->second.object;
        return S_OK;
    }
    return remote::connect(record.process, record.cookie, ppunk);
}

std::wstring wideFromUtf8(const std::string& text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = lead < 0x80             ? 0
                            : (lead & 0xE0) == 0xC0 ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 4; // not a lead byte
        // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one,
        // two or three following bytes. For C3 A9 it leaves 3, and the loop makes (3 << 6) | 0x29
        // = 0xE9.
        std::uint32_t value = extra == 0 ? lead : lead & (0x3Fu >> extra);
        bool ok = extra < 4;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            ok = i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (ok)
                value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and values past the last plane are no characters.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // !ok must be tested first: with extra at 4 it stops the evaluation before kLeast is read
        // past its end.
        if (!ok || value < kLeast[extra] || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            out.push_back(L'\uFFFD');
            // Skips one byte only, so decoding resumes at the next possible lead byte. A cut-off
            // E2 82 yields two replacement characters.
            ++i;
            continue;
        }
        out.push_back(wchar_t(value));
        i += extra + 1;
    }
    return out;
}

std::string utf8FromWide(const OLECHAR* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        // Through the unsigned type: a wide character is never sign-extended.
        auto c = std::uint32_t(static_cast<std::make_unsigned_t<OLECHAR>>(text[i]));
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        // The value picks a length of one to four bytes, with six bits in each byte after the
        // first. U+20AC takes the three-byte branch and becomes E2 82 AC.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace afx::platform

using namespace afx::platform;

HRESULT WINAPI RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags,
                                    DWORD* pdwRegister) {
    if (!punk || !pdwRegister)
        return E_INVALIDARG;
    if (dwFlags & ~DWORD(ACTIVEOBJECT_WEAK))
        return E_INVALIDARG;
    *pdwRegister = 0;
    Table& t = table();
    // Other processes' calls run on this thread's loop, which must be able to receive them.
    DWORD thread = prepareThreadQueue();
    // The callbacks capture nothing and reach the table through table(), so they stay usable after
    // this call returns. Both lock the mutex, which is not held here.
    BOOL listening = remote::serve(
        [](DWORD cookie, IUnknown*& object) -> HRESULT {
            Table& t = table();
            std::lock_guard lock(t.mutex);
            auto it = t.registrations.find(cookie);
            if (it == t.registrations.end())
                return MK_E_UNAVAILABLE;
            object = it->second.object;
            object->AddRef();
            return S_OK;
        },
        [](DWORD cookie) -> DWORD {
            Table& t = table();
            std::lock_guard lock(t.mutex);
            auto it = t.registrations.find(cookie);
            return it == t.registrations.end() ? 0 : it->second.thread;
        });
    if (!listening)
        return E_ACCESSDENIED;
    DWORD cookie;
    std::string progId;
    {
        std::lock_guard lock(t.mutex);
        // The entry goes into the table before the record is published, so a process that reads
        // the record finds the cookie already answered.
        cookie = t.nextCookie++;
        progId = progIdOf(t, rclsid);
        const bool weak = (dwFlags & ACTIVEOBJECT_WEAK) != 0;
        if (!weak)
            punk->AddRef();
        t.registrations[cookie] = Registration{punk, rclsid, weak, thread, t.nextOrder++};
    }
    HRESULT hr = writeRecord(cookie, rclsid, progId, (dwFlags & ACTIVEOBJECT_WEAK) != 0);
    if (FAILED(hr)) {
        // Undoes the table entry and, for a strong registration, the reference taken above. The
        // lock has been released by now, as RevokeActiveObject takes it itself.
        RevokeActiveObject(cookie, nullptr);
        return hr;
    }
    *pdwRegister = cookie;
    return S_OK;
}

// The entry is copied out and erased under the lock, so of two calls with the same cookie one gets
// E_INVALIDARG and the reference is released once.
HRESULT WINAPI RevokeActiveObject(DWORD dwRegister, void*) {
    Table& t = table();
    Registration r{};
    {
        std::lock_guard lock(t.mutex);
        auto it = t.registrations.find(dwRegister);
        if (it == t.registrations.end())
            return E_INVALIDARG;
        r = it->second;
        t.registrations.erase(it);
    }
    Table::removeRecord(dwRegister);
    // Released outside the lock because the last Release may run the object's destructor, which
    // may itself use this table.
    if (!r.weak)
        r.object->Release();
    return S_OK;
}

HRESULT WINAPI GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
    if (!ppunk)
        return E_POINTER;
    *ppunk = nullptr;
    auto records = activeObjects();
    std::reverse(records.begin(), records.end()); // the newest registration first
    for (const auto& record : records) {
        if (record.clsid != rclsid)
            continue;
        HRESULT hr = getActiveObject(record, ppunk);
        // A registration can be revoked after its record was listed; only that result moves on to
        // the next older one. Other failures, such as a disconnected server, are returned at once.
        if (hr != MK_E_UNAVAILABLE)
            return hr;
    }
    return MK_E_UNAVAILABLE;
}

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    std::string name = utf8FromWide(lpszProgID, std::wcslen(lpszProgID));
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.progIds.find(name);
        if (it != t.progIds.end()) {
            *lpclsid = it->second;
            return S_OK;
        }
    }
    // This process's own names take precedence. Among the records the oldest with the name wins,
    // and the comparison is case-sensitive.
    for (const auto& record : activeObjects()) {
        if (record.progId == name) {
            *lpclsid = record.clsid;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string name;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        name = progIdOf(t, clsid);
    }
    if (name.empty()) {
        // There is no break, so the last match stands: the newest record of the class that carries
        // a name.
        for (const auto& record : activeObjects())
            if (record.clsid == clsid && !record.progId.empty())
                name = record.progId;
    }
    if (name.empty())
        return REGDB_E_CLASSNOTREG;
    std::wstring wide = wideFromUtf8(name);
    // The caller frees the string with CoTaskMemFree. The extra element holds the terminator,
    // which the copy below includes.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::wmemcpy(out, wide.c_str(), wide.size() + 1);
    *lplpszProgID = out;
    return S_OK;
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!lpsz || !pclsid)
        return E_INVALIDARG;
    std::string text = utf8FromWide(lpsz, std::wcslen(lpsz));
    return parseGuid(text, *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

// Returns the number of characters written including the terminator, or 0 with the buffer
// untouched when it is null or too small. A 38-character GUID needs cchMax of at least 39.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    std::string text = guidText(rguid);
    if (!lpsz || cchMax < int(text.size()) + 1)
        return 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        lpsz[i] = OLECHAR(text[i]);
    lpsz[text.size()] = 0;
    return int(text.size()) + 1;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
    // malloc(0) may return null, which a caller would take for a lack of memory, so an empty
    // request asks for one byte.
    return std::malloc(cb ? cb : 1);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}
