// A shared library with its own resources and entry function, loaded by the tests with
// dlopen. Its entry writes what it was called with to the file named by AFX_TEST_MODULE_LOG.
#include "platform/Win32.h"
#include "tests/platform/user/TestResources.h"

#include <cstdio>
#include <cstdlib>

AFX_RESOURCES(r) {
    r.string(IDS_IN_BOTH, "from the module");
    r.string(IDS_ONLY_IN_MODULE, "module only");
    r.menu("ModuleMenu", {afx::platform::popup("&Tools", {afx::platform::item("&Options", 300)})});
    r.accelerators(7, {{FVIRTKEY, VK_F2, 300}});
    r.icon(IDR_TEST_FRAME, "module icon");
}

static BOOL moduleEntry(HINSTANCE instance, DWORD reason, LPVOID) {
    const char* log = std::getenv("AFX_TEST_MODULE_LOG");
    if (!log)
        return TRUE;
    if (FILE* f = std::fopen(log, "a")) {
        char text[64] = "";
        // The module's own resources are there by the time it attaches.
        LoadStringA(instance, IDS_ONLY_IN_MODULE, text, sizeof text);
        std::fprintf(f, "%s %s\n", reason == DLL_PROCESS_ATTACH ? "attach" : "detach", text);
        std::fclose(f);
    }
    return TRUE;
}
AFX_MODULE_ENTRY(moduleEntry);
