// Extension modules and the class lists: which module each run-time class came from, and the
// chain of extension modules that class and resource lookups search after the application.
#include "platform/framework/CDynLinkLibrary.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

namespace afx::platform {

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::vector<CRuntimeClass*> classes;     // in order of registration
    std::vector<CDynLinkLibrary*> libraries; // the chain, searched first to last
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every module's static destructors
    return *r;
}

bool claimedByLibrary(const Registry& r, const void* base) {
    return std::any_of(r.libraries.begin(), r.libraries.end(),
                       [&](const CDynLinkLibrary* l) { return l->m_pModuleBase == base; });
}

const void* moduleBaseOf(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

} // namespace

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

static void forgetModuleClasses(const void* base) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.classes, [&](const CRuntimeClass* c) { return c->m_pModuleBase == base; });
}

} // namespace afx::platform

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    if (state.bInitialized)
        return TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    // The record lives in the module it describes, so its address names the module.
    state.pModuleBase = afx::platform::moduleBaseOf(&state);
    state.pFirstSharedClass = nullptr;
    {
        auto& r = afx::platform::registry();
        std::lock_guard lock(r.mutex);
        CRuntimeClass** tail = &state.pFirstSharedClass;
        for (CRuntimeClass* c : r.classes) {
            if (c->m_pModuleBase == state.pModuleBase) {
                c->m_pNextClass = nullptr;
                *tail = c;
                tail = &c->m_pNextClass;
            }
        }
    }
    state.bInitialized = TRUE;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
    for (CDynLinkLibrary* library : afx::platform::libraryChain()) {
        if (bAll || library->m_pModuleBase == state.pModuleBase)
            delete library;
    }
    if (state.bInitialized && state.pModuleBase)
        afx::platform::forgetModuleClasses(state.pModuleBase);
    state.bInitialized = FALSE;
    state.pFirstSharedClass = nullptr;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_pModuleBase(state.pModuleBase),
      m_bSystem(bSystem) {
    afx::platform::addLibrary(this);
    afx::platform::resourceChainChanged();
}

CDynLinkLibrary::~CDynLinkLibrary() {
    afx::platform::removeLibrary(this);
    afx::platform::resourceChainChanged();
}
