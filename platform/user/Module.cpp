/*
 * Gives HMODULE handles to the executable and to shared libraries, keyed by the dynamic loader's
 * link_map entries. An address or a file name is first resolved to its link_map, and enter then
 * finds or makes the ModuleObject behind the handle. Registrations count references, and the
 * handle goes with the last one, except for the executable's. The table, the map and the counts
 * are changed under one lock, which enter expects its caller to hold.
 */
#include "platform/user/Module.h"

#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/ModuleObject.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <unistd.h>

namespace afx::platform {
namespace {
struct ModuleGlobals {
    std::mutex lock;
    HandleTable<ModuleObject> modules{HandleKind::Module};
    std::map<const void*, HMODULE> byLinkMap;
    HMODULE executable = nullptr;
};
ModuleGlobals& moduleGlobals() {
    // Allocated once and not freed, so registrations destroyed at process exit can still reach it.
    static auto* g = new ModuleGlobals;
    return *g;
}

const link_map* mainLinkMap() {
    static const link_map* main = [] {
        link_map* lm = nullptr;
        // A null name opens the main program, which stays loaded, so its link_map remains valid
        // after dlclose.
        if (void* self = ::dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD)) {
            ::dlinfo(self, RTLD_DI_LINKMAP, &lm);
            ::dlclose(self);
        }
        return lm;
    }();
    return main;
}

std::string executablePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the length comes from its result; a failure (-1) gives an
    // empty path.
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Under the module lock.
HMODULE enter(const link_map* lm, int references) {
    auto& g = moduleGlobals();
    auto it = g.byLinkMap.find(lm);
    if (it != g.byLinkMap.end()) {
        if (auto m = g.modules.find(it->second)) {
            m->references += references;
            return it->second;
        }
        // The handle no longer resolves, so its map entry is dropped and a new object is made
        // below.
        g.byLinkMap.erase(it);
    }
    auto m = std::make_shared<ModuleObject>();
    m->linkMap = lm;
    m->executable = lm == mainLinkMap();
    m->path = m->executable ? executablePath() : std::string(lm->l_name ? lm->l_name : "");
    m->references = references;
    auto h = g.modules.insert<HMODULE>(m);
    g.byLinkMap[lm] = h;
    return h;
}

// The executable's module exists from the start, so no test sees it appear.
[[maybe_unused]] const bool executableEntered = [] {
    std::lock_guard lock(moduleGlobals().lock);
    if (const link_map* lm = mainLinkMap())
        moduleGlobals().executable = enter(lm, 1);
    return true;
}();

const link_map* linkMapOf(const void* address) {
    Dl_info info;
    link_map* lm = nullptr;
    if (!::dladdr1(address, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm)
        return nullptr;
    return lm;
}
} // namespace

std::mutex& moduleLock() {
    return moduleGlobals().lock;
}

std::shared_ptr<ModuleObject> moduleObject(HMODULE module) {
    return moduleGlobals().modules.find(module);
}

HMODULE executableModule() {
    std::lock_guard lock(moduleGlobals().lock);
    return moduleGlobals().executable;
}

HMODULE acquireModule(const void* address) {
    const link_map* lm = linkMapOf(address);
    if (!lm)
        return nullptr;
    std::lock_guard lock(moduleGlobals().lock);
    return enter(lm, 1);
}

void releaseModule(HMODULE module) {
    // Declared before the lock and so destroyed after it: if this is the last reference to the
    // object, its destructor runs with the lock released.
    std::shared_ptr<ModuleObject> gone;
    std::lock_guard lock(moduleGlobals().lock);
    auto& g = moduleGlobals();
    auto m = g.modules.find(module);
    // The executable returns before the decrement. With 2 references, the first release leaves 1
    // and keeps the handle; the second reaches 0 and removes it.
    if (!m || m->executable || --m->references > 0)
        return;
    g.byLinkMap.erase(m->linkMap);
    gone = g.modules.remove(module);
}

HMODULE moduleFromAddress(const void* address) {
    const link_map* lm = linkMapOf(address);
    if (!lm)
        return nullptr;
    std::lock_guard lock(moduleGlobals().lock);
    auto it = moduleGlobals().byLinkMap.find(lm);
    if (it != moduleGlobals().byLinkMap.end() && moduleGlobals().modules.contains(it->second))
        return it->second;
    // A module that never registered anything: entered now and kept while the process runs.
    return enter(lm, 1);
}

// The entry's own address tells which module it is compiled into. That module is acquired first,
// so the attach call can pass its handle.
ModuleEntryRegistration::ModuleEntryRegistration(ModuleEntry entry)
    : entry_(entry), module_(acquireModule(reinterpret_cast<const void*>(entry))) {
    if (entry_)
        entry_(module_, DLL_PROCESS_ATTACH, nullptr);
}

ModuleEntryRegistration::~ModuleEntryRegistration() {
    // Detach runs before the release, while this registration still holds its reference.
    if (entry_)
        entry_(module_, DLL_PROCESS_DETACH, nullptr);
    releaseModule(module_);
}

} // namespace afx::platform

using namespace afx::platform;

namespace {

// A versioned library's name without its version ("libx.so.1.2" -> "libx.so"): a program names
// the library, not the version it was linked against, as a Windows program names a DLL.
std::string unversioned(const std::string& base) {
    auto so = base.find(".so.");
    return so == std::string::npos ? base : base.substr(0, so + 3);
}

} // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName)
        return executableModule();
    std::string wanted = lpModuleName;
    for (const link_map* lm = mainLinkMap(); lm; lm = lm->l_next) {
        // The main program's name is empty in the loader's list, so it is not matched by name
        // here.
        if (!lm->l_name || !*lm->l_name)
            continue;
        std::string path = lm->l_name;
        // Without a slash, npos + 1 wraps to 0 and the whole path is the base name.
        std::string base = path.substr(path.find_last_of('/') + 1);
        if (path == wanted || base == wanted || unversioned(base) == wanted) {
            std::lock_guard lock(moduleGlobals().lock);
            auto it = moduleGlobals().byLinkMap.find(lm);
            if (it != moduleGlobals().byLinkMap.end())
                return it->second;
            return enter(lm, 1);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    auto m = moduleObject(hModule ? hModule : executableModule());
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One byte is kept for the terminator. A 10-character path with nSize 10 is cut to 9
    // characters and returns 10 with an error; with nSize 11 it fits and also returns 10, so the
    // last error tells the two apart.
    std::size_t n = std::min<std::size_t>(m->path.size(), nSize - 1);
    std::memcpy(lpFilename, m->path.data(), n);
    lpFilename[n] = '\0';
    if (m->path.size() >= nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    SetLastError(ERROR_SUCCESS);
    return DWORD(n);
}
