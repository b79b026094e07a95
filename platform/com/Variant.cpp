/*
 * Allocates length-prefixed strings and applies the ownership rules of VARIANT on top of them. A
 * string is one malloc block holding prefix, text and zero; callers hold the address of the text,
 * so reading the length or freeing steps back by kPrefix. Clearing and copying test VT_BYREF
 * first, because such a value is borrowed, then refuse types outside knownType, and then deal with
 * strings and interfaces.
 */
#include "platform/com/Variant.h"

#include "platform/com/Unknown.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// A BSTR points just past a 32-bit byte length; the text is followed by a terminating zero.
constexpr std::size_t kPrefix = 8;

std::uint32_t& lengthOf(BSTR bstr) {
    return *reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}

// The types a VARIANT may hold by value; any other is refused rather than freed or copied.
bool knownType(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    // VT_VARIANT and arrays end here, for example VT_ARRAY | VT_I4 (0x2003).
    default:
        return false;
    }
}

} // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    // Keeps prefix, text and terminator within 0x7FFFFFFF bytes, so the byte length fits its
    // 32-bit field.
    if (ui > (0x7FFFFFFFu - kPrefix) / sizeof(OLECHAR) - 1)
        return nullptr;
    char* block =
        static_cast<char*>(std::malloc(kPrefix + (std::size_t(ui) + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    BSTR bstr = reinterpret_cast<BSTR>(block + kPrefix);
    lengthOf(bstr) = std::uint32_t(ui * sizeof(OLECHAR));
    if (strIn)
        std::memcpy(bstr, strIn, ui * sizeof(OLECHAR));
    else
        std::memset(bstr, 0, ui * sizeof(OLECHAR));
    bstr[ui] = 0;
    return bstr;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
    if (!psz)
        return nullptr;
    return SysAllocStringLen(psz, UINT(std::wcslen(psz)));
}

void WINAPI SysFreeString(BSTR bstrString) {
    if (bstrString)
        std::free(reinterpret_cast<char*>(bstrString) - kPrefix);
}

UINT WINAPI SysStringLen(BSTR pbstr) {
    return pbstr ? lengthOf(pbstr) / sizeof(OLECHAR) : 0;
}

void WINAPI VariantInit(VARIANTARG* pvarg) {
    if (!pvarg)
        return;
    // Overwrites without releasing, so a VARIANT that owns something needs VariantClear instead.
    std::memset(pvarg, 0, sizeof(*pvarg));
    pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
    if (!pvarg)
        return E_INVALIDARG;
    if ((pvarg->vt & VT_BYREF) == 0) {
        // A refused value is left exactly as it was.
        if (!knownType(pvarg->vt))
            return DISP_E_BADVARTYPE;
        if (pvarg->vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if ((pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) && pvarg->punkVal) {
            // IDispatch derives from IUnknown, so either member reaches Release.
            pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    // The new value is completed in a local first, so a failed duplication leaves the destination
    // untouched.
    VARIANT copy = *pvargSrc;
    if ((copy.vt & VT_BYREF) == 0) {
        if (!knownType(copy.vt))
            return DISP_E_BADVARTYPE;
        if (copy.vt == VT_BSTR && copy.bstrVal) {
            copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal) {
            // Must precede clearing the destination, whose Release could otherwise drop the last
            // reference to this same object.
            copy.punkVal->AddRef();
        }
    }
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The destination was refused; this gives back the string or reference just taken for the
        // copy.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}
