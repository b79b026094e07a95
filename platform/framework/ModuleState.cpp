/*
 * Holds one process-wide record of the instance and resource handles, and finds which loaded
 * module contains a given resource. Both handles start as the executable's own;
 * AfxSetResourceHandle moves only the resource one, which AfxFindResourceHandle tries before it
 * walks the library chain.
 */
#include "platform/framework/ModuleState.h"

#include "platform/framework/CDynLinkLibrary.h"
#include "platform/user/User.h"

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    static AFX_MODULE_STATE state = [] {
        AFX_MODULE_STATE s{};
        s.m_hCurrentInstanceHandle = ::GetModuleHandleA(nullptr);
        s.m_hCurrentResourceHandle = s.m_hCurrentInstanceHandle;
        return s;
    }();
    return &state;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    // A null handle is ignored, so the previous resource module stays in force.
    if (!hInstResource)
        return;
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
    // Keep the user layer's own search (CString::LoadString and the like) in step.
    afx::platform::setApplicationModule(hInstResource);
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    HINSTANCE app = AfxGetResourceHandle();
    if (app && ::FindResourceA(app, lpszName, lpszType))
        return app;
    // The program's extension modules first, the system ones after them.
    auto chain = afx::platform::libraryChain();
    // Pass 0 takes libraries with m_bSystem zero and pass 1 the others, so chain order decides
    // only within each group.
    for (int pass = 0; pass < 2; ++pass) {
        for (CDynLinkLibrary* library : chain) {
            if (bool(library->m_bSystem) != (pass == 1) || !library->m_hResource)
                continue;
            if (::FindResourceA(library->m_hResource, lpszName, lpszType))
                return library->m_hResource;
        }
    }
    return app;
}
