// Kernel objects: everything a HANDLE names (threads, mutexes, files, devices, the console).
// Each kind derives from KernelObject; the one table behind every HANDLE validates the value on
// each use. Several handles may name one object (DuplicateHandle); the object lives until the
// last handle to it is closed and the last caller using it lets it go.
#pragma once

#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/base/Types.h"

#include <memory>

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define INFINITE 0xFFFFFFFF

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

namespace afx::platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Waits until the object is signalled: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the
    // last error set. Objects that cannot be waited on refuse with ERROR_INVALID_HANDLE.
    virtual DWORD wait(DWORD milliseconds);
};

// Enters an object and returns a new handle to it.
HANDLE insertKernelObject(std::shared_ptr<KernelObject> object);

// The object a handle names, or null (last error ERROR_INVALID_HANDLE) for a bad handle.
std::shared_ptr<KernelObject> findKernelObject(HANDLE handle);

// The object a handle names if it is of kind T; null, with ERROR_INVALID_HANDLE, otherwise.
template <class T> std::shared_ptr<T> findKernelObjectAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(findKernelObject(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Pseudo-handles (the current process and thread) are resolved by whoever owns them.
using PseudoHandleResolver = std::shared_ptr<KernelObject> (*)(HANDLE handle);
void setPseudoHandleResolver(PseudoHandleResolver resolver);

} // namespace afx::platform

BOOL WINAPI CloseHandle(HANDLE hObject);
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                            DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetCurrentProcessId();
