// The library's module entry: it registers the library with the framework as an extension
// module while it loads, so that the host and the program's other modules find its resources
// and run-time classes through the framework's chain, and ends that registration as it unloads.
#include "platform/framework/Afx.h"
#include "platform/user/Module.h"

#include <new>

namespace {

AFX_EXTENSION_MODULE afxkitModule = {};

BOOL afxkitEntry(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(afxkitModule, hInstance);
        // The framework owns the chain entry from here and deletes it at the application's end.
        CDynLinkLibrary* pLibrary = new (std::nothrow) CDynLinkLibrary(afxkitModule, FALSE);
        (void)pLibrary;
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(afxkitModule, FALSE);
    }
    return TRUE;
}

} // namespace

AFX_MODULE_ENTRY(afxkitEntry);
