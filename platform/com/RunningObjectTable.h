// The running-object table: how a program offers one of its objects to other programs of the
// same user, and how a client finds it.
//
// RegisterActiveObject publishes a record of the registration (class, program ID, process) in
// the runtime directory's "rot" area; GetActiveObject finds the newest live registration of a
// class and answers the object itself when it is this process's, else a proxy whose calls are
// carried out in the owning process, on the thread that registered the object (its message
// loop runs them, as it runs its input). A registration ends when the program revokes it,
// exits or is killed: a record whose process is gone is ignored and removed by whoever lists
// the directory. Only processes of the same user see the records or reach the process.
#pragma once

#include "platform/backend/DesktopDirectory.h"
#include "platform/com/Unknown.h"

#include <string>
#include <vector>

#define ACTIVEOBJECT_STRONG 0x0
#define ACTIVEOBJECT_WEAK 0x1

#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define RPC_E_INVALID_DATAPACKET ((HRESULT)0x80010009L)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define RPC_E_INVALID_OBJECT ((HRESULT)0x80010114L)
#define RPC_E_TIMEOUT ((HRESULT)0x8001011FL)

typedef CLSID* LPCLSID;

// Offers punk under its class; *pdwRegister receives the registration's cookie. A strong
// registration holds a reference until it is revoked; a weak one holds none (the program must
// revoke it before the object goes).
HRESULT WINAPI RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags,
                                    DWORD* pdwRegister);
// Ends a registration of this process; E_INVALIDARG for a cookie it does not hold.
HRESULT WINAPI RevokeActiveObject(DWORD dwRegister, void* pvReserved);
// The newest live registration of the class: the object itself (a reference added) when it is
// this process's, else a proxy. MK_E_UNAVAILABLE when no live process has one.
HRESULT WINAPI GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);

// Program IDs: the names programs register for their classes (afx::platform::registerProgId),
// known in their own process and, through their registrations' records, to every client.
HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// The program ID of a class, allocated with CoTaskMemAlloc.
HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
// "{...}" text to a class ID; CO_E_CLASSSTRING for anything else.
HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The "{...}" text of a GUID into the buffer (39 characters with the zero); the length written
// with the zero, or 0 when the buffer is too small.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
void WINAPI CoTaskMemFree(LPVOID pv);

namespace afx::platform {

// Names a class for CLSIDFromProgID and ProgIDFromCLSID, in this process and in the records of
// its registrations. The name is at most 39 characters of letters, digits and '.', not starting
// with a digit, as program IDs are; E_INVALIDARG otherwise.
HRESULT registerProgId(const char* progId, REFCLSID clsid);

// One registration, as the running-object table's records show it.
struct ActiveObjectRecord {
    DesktopProcess process;
    DWORD cookie = 0;
    CLSID clsid{};
    std::string progId; // empty when the class has none
    bool weak = false;
};

// The live registrations of every process of this user (this one included), oldest first.
std::vector<ActiveObjectRecord> activeObjects();

// The object of one registration: the object itself when it is this process's, else a proxy.
HRESULT getActiveObject(const ActiveObjectRecord& record, IUnknown** ppunk);

// UTF-8 to the platform's wide characters and back (invalid bytes become U+FFFD).
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const OLECHAR* text, std::size_t length);

} // namespace afx::platform
