// The process's module state: its instance and resource handles, the chain of extension
// modules, and the lookups that search the application first and then that chain.
#pragma once

#include "platform/base/Types.h"
#include "platform/framework/CObject.h"

#include <mutex>
#include <vector>

class CWinApp;
class CDynLinkLibrary;

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    LPCTSTR m_lpszCurrentAppName;
    CWinApp* m_pCurrentWinApp;
};

// One record per extension module, static in that module and zero until initialised.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
    CRuntimeClass* pFirstSharedClass;
    const void* pModuleBase; // the loaded object that holds the record
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

// The module that holds a resource: the application's first, then the extension modules of
// the chain. The application's resource handle when none holds it.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Takes the module out of the chain and deletes its CDynLinkLibrary objects; with bAll, every
// extension module's.
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

namespace afx::platform {

void registerRuntimeClass(CRuntimeClass* pClass);
CRuntimeClass* findRuntimeClass(LPCSTR lpszClassName);

// The chain of extension modules, searched from first to last.
void addLibrary(CDynLinkLibrary* library);
void removeLibrary(CDynLinkLibrary* library);
std::vector<CDynLinkLibrary*> libraryChain();
void forgetModuleClasses(const void* moduleBase);
const void* moduleBaseOf(const void* address);
std::recursive_mutex& classListMutex();
std::vector<CRuntimeClass*>& classList();
// Deletes every CDynLinkLibrary still in the chain (at the end of the program).
void deleteRemainingLibraries();

} // namespace afx::platform
