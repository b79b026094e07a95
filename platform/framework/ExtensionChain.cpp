// The class lists and the chain of extension modules: which module each run-time class came
// from, and the modules that class and resource lookups search after the application.
#include "platform/framework/CDynLinkLibrary.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace afx::platform {

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::vector<CRuntimeClass*> classes;     // in order of registration
    std::vector<CDynLinkLibrary*> libraries; // the chain, searched first to last
};

Registry& registry() {
    static auto* r = new Registry; // outlives every module's static destructors
    return *r;
}

bool claimedByLibrary(const Registry& r, const void* base) {
    return std::any_of(r.libraries.begin(), r.libraries.end(),
                       [&](const CDynLinkLibrary* l) { return l->m_pModuleBase == base; });
}

} // namespace

const void* moduleBaseOf(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

std::recursive_mutex& classListMutex() {
    return registry().mutex;
}
std::vector<CRuntimeClass*>& classList() {
    return registry().classes;
}

void registerRuntimeClass(CRuntimeClass* pClass) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.push_back(pClass);
}

CRuntimeClass* findRuntimeClass(LPCSTR lpszClassName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (CRuntimeClass* c : r.classes) {
        if (!claimedByLibrary(r, c->m_pModuleBase) &&
            std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    }
    for (const CDynLinkLibrary* l : r.libraries) {
        for (CRuntimeClass* c : r.classes) {
            if (c->m_pModuleBase == l->m_pModuleBase &&
                std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
                return c;
        }
    }
    return nullptr;
}

void addLibrary(CDynLinkLibrary* library) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.libraries.push_back(library);
}

void removeLibrary(CDynLinkLibrary* library) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.libraries, library);
}

std::vector<CDynLinkLibrary*> libraryChain() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.libraries;
}

void deleteRemainingLibraries() {
    // Each deletion takes the object out of the chain; take them one at a time so a
    // destructor that ends another module's libraries cannot leave a dangling entry here.
    for (;;) {
        CDynLinkLibrary* library = nullptr;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            if (r.libraries.empty())
                return;
            library = r.libraries.back();
        }
        delete library;
    }
}

void forgetModuleClasses(const void* base) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.classes, [&](const CRuntimeClass* c) { return c->m_pModuleBase == base; });
}

// Libraries still in the chain when the program ends are deleted once, here, unless the
// program's end (AfxWinTerm) or their module's detach took them out already.
static struct LibrariesAtExit {
    ~LibrariesAtExit() { deleteRemainingLibraries(); }
} librariesAtExit;

} // namespace afx::platform
