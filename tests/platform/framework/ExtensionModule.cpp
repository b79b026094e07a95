// An extension module for the tests: resources of its own, one that the application also has,
// and a run-time class. It enters the chain when it loads and leaves it when it unloads.
#include "platform/framework/Afx.h"
#include "platform/user/Module.h"
#include "platform/user/Resources.h"

#include "tests/platform/framework/TestResources.h"

namespace {

AFX_EXTENSION_MODULE extensionModule = {};

BOOL extensionEntry(HINSTANCE hInstance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(extensionModule, hInstance);
        new CDynLinkLibrary(extensionModule);
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(extensionModule);
    }
    return TRUE;
}

} // namespace

class ExtensionOnlyClass : public CObject {
    DECLARE_DYNCREATE(ExtensionOnlyClass)
};
IMPLEMENT_DYNCREATE(ExtensionOnlyClass, CObject)

class SharedNameClass : public CObject {
    DECLARE_DYNAMIC(SharedNameClass)
};
IMPLEMENT_DYNAMIC(SharedNameClass, CObject)

AFX_RESOURCES(r) {
    r.menu(IDR_SHARED_MENU, {afx::platform::item("From the extension", 1)});
    r.menu(IDR_EXTENSION_MENU, {afx::platform::item("Only here", 2)});
}

AFX_MODULE_ENTRY(extensionEntry);
