/*
 * Turns automation values and exception records into a flat run of bytes and back. A value travels
 * as a 16-bit type followed by a payload whose width that type fixes, so both directions must
 * group the types alike. Writer only appends, while Reader consumes from the front of a view, and
 * each read takes all it needs or fails. Object pointers never enter the bytes: callbacks supplied
 * by the caller swap them for numbers.
 */
#include "platform/com/Marshal.h"

#include <cstring>

namespace afx::platform::wire {

namespace {

// Stands in the length field for a null string. It lies far above kMaxString, so no accepted
// length can be mistaken for it.
constexpr std::uint32_t kNullText = 0xFFFFFFFFu;

// Whether a value read as a wide character is one: not a surrogate, not past the last plane.
bool isCharacter(std::uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

// One 32-bit count, then 32 bits per character: "ab" takes 4 + 2 * 4 = 12 bytes, an empty string 4
// bytes holding 0.
void Writer::text(const OLECHAR* s, std::size_t length, bool isNull) {
    if (isNull) {
        u32(kNullText);
        return;
    }
    u32(std::uint32_t(length));
    for (std::size_t i = 0; i < length; ++i)
        u32(std::uint32_t(s[i]));
}

// On short input neither the target nor the position changes, so a value the caller preset stands.
bool Reader::get(void* p, std::size_t n) {
    if (in_.size() < n)
        return false;
    std::memcpy(p, in_.data(), n);
    in_.remove_prefix(n);
    return true;
}

bool Reader::text(BSTR& out) {
    // Set before anything can fail, so callers may free the result whatever is returned.
    out = nullptr;
    std::uint32_t length;
    if (!u32(length))
        return false;
    if (length == kNullText)
        return true;
    // Checked before allocating, so a bare length cannot cause a large allocation. A length of 3
    // needs 12 bytes left, which also means the reads in the loop below cannot run short.
    if (length > kMaxString || in_.size() < std::size_t(length) * 4)
        return false;
    BSTR s = SysAllocStringLen(nullptr, length);
    if (!s)
        return false;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = 0;
        u32(c);
        if (!isCharacter(c)) {
            SysFreeString(s);
            return false;
        }
        s[i] = OLECHAR(c);
    }
    out = s;
    return true;
}

// Every failure returns before the first write, so a refused value leaves the output as it was.
HRESULT writeVariant(Writer& out, const VARIANT& v, const ExportObject& exportObject) {
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        out.u16(v.vt);
        return S_OK;
    case VT_I1:
    case VT_UI1:
        out.u16(v.vt);
        out.u8(v.bVal);
        return S_OK;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        out.u16(v.vt);
        out.u16(std::uint16_t(v.uiVal));
        return S_OK;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        out.u16(v.vt);
        out.u32(v.ulVal);
        return S_OK;
    case VT_R4: {
        std::uint32_t bits;
        std::memcpy(&bits, &v.fltVal, sizeof bits);
        out.u16(v.vt);
        out.u32(bits);
        return S_OK;
    }
    case VT_I8:
    case VT_UI8:
        out.u16(v.vt);
        out.u64(v.ullVal);
        return S_OK;
    case VT_R8:
        out.u16(v.vt);
        out.f64(v.dblVal);
        return S_OK;
    case VT_BSTR:
        out.u16(v.vt);
        // The length comes from the BSTR itself, so embedded zero characters survive.
        out.text(v.bstrVal, SysStringLen(v.bstrVal), v.bstrVal == nullptr);
        return S_OK;
    case VT_DISPATCH: {
        std::uint64_t id = 0;
        if (v.pdispVal) {
            // A null pointer skips the callback and crosses as 0, even when no callback is given.
            HRESULT hr = exportObject ? exportObject(v.pdispVal, id) : DISP_E_BADVARTYPE;
            if (FAILED(hr))
                return hr;
        }
        out.u16(v.vt);
        out.u64(id);
        return S_OK;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

HRESULT readVariant(Reader& in, VARIANT& v, const ImportObject& importObject) {
    // The type stays VT_EMPTY until the payload is complete, so the early returns below need no
    // cleanup.
    VariantInit(&v);
    std::uint16_t vt;
    if (!in.u16(vt))
        return E_INVALIDARG;
    bool ok = true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I1:
    case VT_UI1:
        ok = in.u8(v.bVal);
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: {
        std::uint16_t x = 0;
        ok = in.u16(x);
        v.uiVal = x;
        if (ok && vt == VT_BOOL && x != 0 && x != 0xFFFF)
            return E_INVALIDARG; // a boolean is VARIANT_TRUE or VARIANT_FALSE, nothing between
        break;
    }
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: {
        std::uint32_t x = 0;
        ok = in.u32(x);
        v.ulVal = x;
        break;
    }
    case VT_R4: {
        std::uint32_t bits = 0;
        ok = in.u32(bits);
        std::memcpy(&v.fltVal, &bits, sizeof bits);
        break;
    }
    case VT_I8:
    case VT_UI8: {
        std::uint64_t x = 0;
        ok = in.u64(x);
        v.ullVal = x;
        break;
    }
    case VT_R8:
        ok = in.f64(v.dblVal);
        break;
    case VT_BSTR:
        ok = in.text(v.bstrVal);
        break;
    case VT_DISPATCH: {
        std::uint64_t id = 0;
        if (!in.u64(id))
            return E_INVALIDARG;
        IDispatch* object = nullptr;
        if (id != 0) {
            HRESULT hr = importObject ? importObject(id, object) : DISP_E_BADVARTYPE;
            if (FAILED(hr))
                return hr;
        }
        v.pdispVal = object;
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    if (!ok) {
        // Resetting suffices here: a failed read has stored no string or object that would need
        // freeing.
        VariantInit(&v);
        return E_INVALIDARG;
    }
    v.vt = vt;
    return S_OK;
}

// The deferred fill-in callback is not sent, so a caller that has one must run it first.
void writeExcepInfo(Writer& out, const EXCEPINFO& info) {
    out.u16(info.wCode);
    out.text(info.bstrSource, SysStringLen(info.bstrSource), info.bstrSource == nullptr);
    out.text(info.bstrDescription, SysStringLen(info.bstrDescription),
             info.bstrDescription == nullptr);
    out.text(info.bstrHelpFile, SysStringLen(info.bstrHelpFile), info.bstrHelpFile == nullptr);
    out.u32(info.dwHelpContext);
    out.i32(info.scode);
}

bool readExcepInfo(Reader& in, EXCEPINFO& info) {
    std::memset(&info, 0, sizeof info);
    std::int32_t scode = 0;
    // Reads in the order writeExcepInfo wrote and stops at the first failure; strings not reached
    // are still null from the zeroing, so clearing frees just those that were read.
    if (!in.u16(info.wCode) || !in.text(info.bstrSource) || !in.text(info.bstrDescription) ||
        !in.text(info.bstrHelpFile) || !in.u32(info.dwHelpContext) || !in.i32(scode)) {
        clearExcepInfo(info);
        return false;
    }
    info.scode = scode;
    return true;
}

void clearExcepInfo(EXCEPINFO& info) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    // Zeroing drops the freed pointers, so clearing the same record twice is harmless.
    std::memset(&info, 0, sizeof info);
}

} // namespace afx::platform::wire
