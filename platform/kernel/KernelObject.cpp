#include "platform/kernel/KernelObject.h"

#include "platform/kernel/NoParkRegion.h"

#include <atomic>
#include <unistd.h>

namespace afx::platform {

namespace {
HandleTable<KernelObject>& kernelTable() {
    static HandleTable<KernelObject> table(HandleKind::Kernel);
    return table;
}

std::atomic<PseudoHandleResolver> g_pseudoResolver{nullptr};

// The current-process pseudo-handle, as Win32 defines it.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(LONG_PTR(-1));
} // namespace

DWORD KernelObject::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// The table is used in regions where the thread is not parked: ResumeThread looks its thread up
// in it (see NoParkRegion.h).
HANDLE insertKernelObject(std::shared_ptr<KernelObject> object) {
    NoParkRegion region;
    return kernelTable().insert(std::move(object));
}

std::shared_ptr<KernelObject> findKernelObject(HANDLE handle) {
    if (auto object = [&] {
            NoParkRegion region;
            return kernelTable().find(handle);
        }())
        return object;
    if (auto resolver = g_pseudoResolver.load(std::memory_order_acquire)) {
        if (auto object = resolver(handle))
            return object;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

void setPseudoHandleResolver(PseudoHandleResolver resolver) {
    g_pseudoResolver.store(resolver, std::memory_order_release);
}

} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI CloseHandle(HANDLE hObject) {
    // The object itself is released here, outside the table's lock, once no one else uses it.
    std::shared_ptr<KernelObject> object = [&] {
        NoParkRegion region;
        return kernelTable().remove(hObject);
    }();
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
    // Only handles of this process can be duplicated, into this process.
    if (hSourceProcessHandle != kCurrentProcess || hTargetProcessHandle != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<KernelObject> object = findKernelObject(hSourceHandle);
    if (!object)
        return FALSE;
    HANDLE duplicate = insertKernelObject(object);
    if (lpTargetHandle)
        *lpTargetHandle = duplicate;
    else
        CloseHandle(duplicate);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(hSourceHandle);
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    std::shared_ptr<KernelObject> object = findKernelObject(hHandle);
    if (!object)
        return WAIT_FAILED;
    return object->wait(dwMilliseconds);
}

HANDLE WINAPI GetCurrentProcess() {
    return kCurrentProcess;
}

DWORD WINAPI GetCurrentProcessId() {
    return DWORD(::getpid());
}
