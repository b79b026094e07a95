// Extension modules joining and leaving the chain.
#include "platform/framework/CDynLinkLibrary.h"

#include "platform/user/Resources.h"

#include <mutex>

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    // A repeated call answers TRUE and leaves the record as it is; AfxTermExtensionModule clears
    // the flag, after which the class list is built afresh.
    if (state.bInitialized)
        return TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    // The record lives in the module it describes, so its address names the module.
    state.pModuleBase = afx::platform::moduleBaseOf(&state);
    state.pFirstSharedClass = nullptr;
    {
        std::lock_guard lock(afx::platform::classListMutex());
        // The tail points at the link to fill next, so the module's classes keep the order of the
        // global list. With A, X and B listed and X from another module, the record ends as A,
        // then B, then null.
        CRuntimeClass** tail = &state.pFirstSharedClass;
        for (CRuntimeClass* c : afx::platform::classList()) {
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

// The handles and module base are copied from the record here, so AfxInitExtensionModule has to
// fill it first. The destructor uses these copies and undoes both registrations.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_pModuleBase(state.pModuleBase),
      m_bSystem(bSystem) {
    afx::platform::addLibrary(this);
    if (m_hResource)
        afx::platform::addResourceModule(m_hResource);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    afx::platform::removeLibrary(this);
    if (m_hResource)
        afx::platform::removeResourceModule(m_hResource);
}
