// The dispatch engine of CCmdTarget: identifiers by name and calls by identifier through the
// dispatch maps.
#include "platform/framework/CCmdTarget.h"

#include <cstring>
#include <cwctype>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace afx::platform {

namespace {

// Answers the two questions a late-bound client asks of a command target: which identifier a name
// has, and what happens when that identifier is called. The first use of a dispatch map flattens
// it and its base maps into an index stored on the map itself, and later lookups read that index
// without a lock. DispGetIDsOfNames finds a case-folded name there. DispInvoke finds the entry by
// identifier, converts the client's arguments to the entry's declared types and hands them to the
// entry's generated thunk, turning C++ exceptions into automation errors.
std::wstring foldName(const OLECHAR* name) {
    std::wstring out;
    for (; *name; ++name)
        out.push_back(wchar_t(std::towlower(wint_t(*name))));
    return out;
}

// The cast to unsigned char keeps bytes above 0x7F from becoming negative values, which towlower
// does not accept. Names from the maps and names from clients must be folded alike, or byName_
// lookups would miss.
std::wstring foldName(const char* name) {
    std::wstring out;
    for (; *name; ++name)
        out.push_back(wchar_t(std::towlower(wint_t(static_cast<unsigned char>(*name)))));
    return out;
}

// A function-local static is constructed on first call, so the mutex exists even if a map is first
// used during static initialization.
std::mutex& dispBuildMutex() {
    static std::mutex m;
    return m;
}

// The value of an argument as a parameter of type `want`, if it is that type or one that
// widens to it without loss. Nothing else is coerced.
bool coerceArgument(const VARIANT& in, VARTYPE want, VARIANT& out) {
    // One level of VT_BYREF | VT_VARIANT is unwrapped, as script engines pass variables this way.
    // A null pvarVal leaves src on the outer variant, and the null byref test below then rejects
    // it.
    const VARIANT* src = &in;
    if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal)
        src = in.pvarVal;
    VariantInit(&out);
    out.vt = want;
    VARTYPE have = src->vt;
    bool byRef = (have & VT_BYREF) != 0;
    auto base = VARTYPE(have & ~VT_BYREF);
    if (byRef && !src->byref)
        return false;
    // By reference, only the type of `member` matters: it selects the pointer type through which
    // byref is read. BSTR and interface results are borrowed pointers, with no copy and no added
    // reference.
    auto read = [&](auto member) {
        return byRef ? *reinterpret_cast<decltype(member)*>(src->byref) : member;
    };
    if (base == want) {
        switch (want) {
        case VT_I2:
            out.iVal = read(src->iVal);
            return true;
        case VT_I4:
            out.lVal = read(src->lVal);
            return true;
        case VT_R4:
            out.fltVal = read(src->fltVal);
            return true;
        case VT_R8:
            out.dblVal = read(src->dblVal);
            return true;
        case VT_BOOL:
            out.boolVal = read(src->boolVal);
            return true;
        case VT_UI1:
            out.bVal = read(src->bVal);
            return true;
        case VT_BSTR:
            out.bstrVal = read(src->bstrVal);
            return true;
        case VT_DISPATCH:
            out.pdispVal = read(src->pdispVal);
            return true;
        case VT_UNKNOWN:
            out.punkVal = read(src->punkVal);
            return true;
        default:
            return false;
        }
    }
    // Values passed by reference must match exactly; a VT_BYREF | VT_I2 is not widened to VT_I4.
    if (byRef)
        return false;
    switch (want) {
    case VT_I4:
        if (base == VT_I2) {
            out.lVal = src->iVal;
            return true;
        }
        if (base == VT_UI1) {
            out.lVal = src->bVal;
            return true;
        }
        return false;
    case VT_I2:
        if (base == VT_UI1) {
            out.iVal = src->bVal;
            return true;
        }
        return false;
    case VT_R8:
        if (base == VT_I2) {
            out.dblVal = src->iVal;
            return true;
        }
        if (base == VT_I4) {
            out.dblVal = src->lVal;
            return true;
        }
        if (base == VT_UI1) {
            out.dblVal = src->bVal;
            return true;
        }
        if (base == VT_R4) {
            out.dblVal = src->fltVal;
            return true;
        }
        return false;
    // VT_I4 is absent here because a float has 24 bits of precision: 16777217 would become
    // 16777216. A double holds every 32-bit integer, so VT_R8 takes it.
    case VT_R4:
        if (base == VT_I2) {
            out.fltVal = src->iVal;
            return true;
        }
        if (base == VT_UI1) {
            out.fltVal = src->bVal;
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// Every method a class's dispatch maps offer, with its identifier; the most derived class's
// entry wins a name that several levels use.
class DispMapIndex {
public:
    explicit DispMapIndex(const AFX_DISPMAP* map) {
        WORD level = 0;
        // Walks from the most derived map towards the root, raising level by one per map; a null
        // getter or a null map ends the chain.
        for (const AFX_DISPMAP* m = map; m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
            WORD position = 0;
            for (const AFX_DISPMAP_ENTRY* e = m->lpEntries; e && e->lpszName; ++e) {
                ++position;
                // Position counts from 1 and includes entries with explicit identifiers. The third
                // entry of the direct base's map gets MAKELONG(3, 1), or 0x00010003, so reordering
                // entries or adding a class level changes the assigned identifiers.
                DISPID id = e->lDispID == DISPID_UNKNOWN ? DISPID(MAKELONG(position, level))
                                                         : DISPID(e->lDispID);
                // try_emplace keeps an existing key, which is what lets the more derived entry
                // win.
                byId_.try_emplace(id, e);
                byName_.try_emplace(foldName(e->lpszName), id);
            }
            ++level;
        }
    }

    const AFX_DISPMAP_ENTRY* find(DISPID id) const {
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }

    bool find(const OLECHAR* name, DISPID& id) const {
        auto it = byName_.find(foldName(name));
        if (it == byName_.end())
            return false;
        id = it->second;
        return true;
    }

private:
    std::unordered_map<DISPID, const AFX_DISPMAP_ENTRY*> byId_;
    std::unordered_map<std::wstring, DISPID> byName_;
};

static const DispMapIndex& dispIndexOf(const AFX_DISPMAP* map) {
    // Double-checked creation: the acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the finished index.
    DispMapIndex* index = map->pIndex.load(std::memory_order_acquire);
    if (index)
        return *index;
    std::lock_guard lock(dispBuildMutex());
    // Checked again under the lock, since another thread may have built the index while this one
    // waited; relaxed suffices because the mutex already orders the accesses.
    index = map->pIndex.load(std::memory_order_relaxed);
    if (!index) {
        index = new DispMapIndex(map); // lives as long as the static map it describes
        map->pIndex.store(index, std::memory_order_release);
    }
    return *index;
}

} // namespace afx::platform

HRESULT CCmdTarget::DispGetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) {
    if (!rgszNames || !rgDispId)
        return E_POINTER;
    if (cNames == 0)
        return E_INVALIDARG;
    // Every output slot is filled before the lookup, so a failure still leaves defined values.
    // With a known method and extra names, slot 0 keeps the method's identifier although the call
    // fails.
    for (UINT i = 0; i < cNames; ++i)
        rgDispId[i] = DISPID_UNKNOWN;
    const AFX_DISPMAP* map = GetDispatchMap();
    if (!map || !rgszNames[0])
        return DISP_E_UNKNOWNNAME;
    if (!afx::platform::dispIndexOf(map).find(rgszNames[0], rgDispId[0]))
        return DISP_E_UNKNOWNNAME;
    // Methods take no named arguments, so any parameter name is unknown.
    return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CCmdTarget::DispInvoke(DISPID dispIdMember, WORD wFlags, DISPPARAMS* pDispParams,
                               VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    const AFX_DISPMAP* map = GetDispatchMap();
    const AFX_DISPMAP_ENTRY* entry =
        map ? afx::platform::dispIndexOf(map).find(dispIdMember) : nullptr;
    // Every entry is a method; a property get is how some clients call a method too.
    if (!entry || (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (!pDispParams)
        return E_INVALIDARG;
    if (pDispParams->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    // The parameter string holds one type code per character, so its length is the parameter
    // count.
    const UINT nParams = UINT(std::strlen(entry->lpszParams));
    if (pDispParams->cArgs != nParams)
        return DISP_E_BADPARAMCOUNT;
    if (nParams != 0 && !pDispParams->rgvarg)
        return E_INVALIDARG;

    // Shallow copies in declaration order. Their strings and interfaces still belong to the
    // caller, so they are not cleared after the call.
    std::vector<VARIANT> args(nParams);
    for (UINT i = 0; i < nParams; ++i) {
        // rgvarg holds the arguments last first.
        const UINT slot = nParams - 1 - i;
        // With three parameters, i = 0 reads slot 2. Errors report the slot in rgvarg, not the
        // parameter's position.
        const VARIANT& in = pDispParams->rgvarg[slot];
        const auto want = VARTYPE(static_cast<unsigned char>(entry->lpszParams[i]));
        // This is how automation marks an omitted optional argument; here every parameter is
        // required.
        if (in.vt == VT_ERROR && in.scode == DISP_E_PARAMNOTFOUND) {
            if (puArgErr)
                *puArgErr = slot;
            return DISP_E_PARAMNOTOPTIONAL;
        }
        if (!afx::platform::coerceArgument(in, want, args[i])) {
            if (puArgErr)
                *puArgErr = slot;
            return DISP_E_TYPEMISMATCH;
        }
    }

    VARIANT result;
    VariantInit(&result);
    afx::platform::DispCall call{args.data(), &result};
    try {
        // The thunk writes the result only after the handler returns, so a throwing handler leaves
        // it empty.
        entry->pfnThunk(this, call);
    } catch (const std::exception& e) {
        if (pExcepInfo) {
            // Zeroed first so the caller finds null strings rather than stale pointers in the
            // fields not set here.
            std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
            pExcepInfo->scode = E_FAIL;
            std::wstring text;
            for (const char* p = e.what(); *p; ++p)
                text.push_back(wchar_t(static_cast<unsigned char>(*p)));
            // The caller takes ownership of this string and frees it.
            pExcepInfo->bstrDescription = SysAllocString(text.c_str());
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        if (pExcepInfo) {
            std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
            pExcepInfo->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }
    if (pVarResult) {
        // The caller's variant is taken as empty: clearing it would trust whatever it holds.
        *pVarResult = result;
    } else {
        VariantClear(&result); // nobody takes the result: release what it holds
    }
    return S_OK;
}
