// An extension module's entry in the chain that resource and class lookups search.
#pragma once

#include "platform/framework/CCmdTarget.h"
#include "platform/framework/ModuleState.h"

class CDynLinkLibrary : public CCmdTarget {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    ~CDynLinkLibrary() override;

    HMODULE m_hModule;
    HMODULE m_hResource;
    const void* m_pModuleBase;
    BOOL m_bSystem;
};
