// GUIDs and interface identifiers, as the component object model spells them.
#pragma once

#include "platform/base/Types.h"

#include <cstring>
#include <string>
#include <string_view>

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline BOOL IsEqualGUID(REFGUID a, REFGUID b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline BOOL IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b) != 0;
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !(a == b);
}

extern const GUID GUID_NULL;

namespace afx::platform {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as the system spells GUIDs.
std::string guidText(REFGUID guid);
// Reads that form (braces required, hex digits of either case); false for anything else.
bool parseGuid(std::string_view text, GUID& guid);

} // namespace afx::platform
