// Modules: the executable and every shared library, identified by the addresses they hold.
#pragma once

#include "platform/base/Types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// NULL is the executable; otherwise the file name (with or without directory) of a loaded
// module.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

namespace afx::platform {

using ModuleEntry = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The module that holds an address (code or data), or null.
HMODULE moduleFromAddress(const void* address);

// Calls the entry with DLL_PROCESS_ATTACH when constructed (as its module loads) and with
// DLL_PROCESS_DETACH when destroyed (dlclose, or the end of the process).
class ModuleEntryRegistration {
public:
    explicit ModuleEntryRegistration(ModuleEntry entry);
    ~ModuleEntryRegistration();
    ModuleEntryRegistration(const ModuleEntryRegistration&) = delete;
    ModuleEntryRegistration& operator=(const ModuleEntryRegistration&) = delete;

private:
    ModuleEntry entry_;
    HMODULE module_;
};

} // namespace afx::platform

// Declares fn, BOOL fn(HINSTANCE, DWORD reason, LPVOID), as the entry of the module it is
// compiled into. Use once per module.
#define AFX_MODULE_ENTRY(fn) static ::afx::platform::ModuleEntryRegistration afxModuleEntry_(&fn)
