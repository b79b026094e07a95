// Dispatch and interface maps of command targets. A dispatch map lists the methods that
// automation clients call by name; an interface map lists the interface IDs the object answers
// in QueryInterface. Both chain to the base class's map like message maps.
//
// Each dispatch entry calls its handler through a function generated from the handler's own
// signature; the declared parameter and result types are checked against that signature when
// the map is compiled, so an entry can never call a handler with values of another type.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>
#include <cstddef>
#include <type_traits>

class CCmdTarget;

namespace afx::platform {

class DispMapIndex; // built on first use of a map, see CmdTargetDispatch.cpp

// The converted arguments of one call, first parameter first, and the place for the result.
struct DispCall {
    VARIANT* args;   // already coerced to the entry's parameter types
    VARIANT* result; // VT_EMPTY on entry
};

using DispThunk = void (*)(CCmdTarget* target, DispCall& call);

template <class T> struct DispType;
template <> struct DispType<void> { static constexpr VARTYPE vt = VT_EMPTY; };
template <> struct DispType<short> {
    static constexpr VARTYPE vt = VT_I2;
    static short get(const VARIANT& v) { return v.iVal; }
    static void set(VARIANT& v, short x) { v.iVal = x; }
};
template <> struct DispType<long> {
    static constexpr VARTYPE vt = VT_I4;
    static long get(const VARIANT& v) { return v.lVal; }
    static void set(VARIANT& v, long x) { v.lVal = LONG(x); }
};
template <> struct DispType<int> { // BOOL handlers: VT_BOOL is the automation truth value
    static constexpr VARTYPE vt = VT_BOOL;
    static int get(const VARIANT& v) { return v.boolVal ? TRUE : FALSE; }
    static void set(VARIANT& v, int x) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; }
};
template <> struct DispType<BYTE> {
    static constexpr VARTYPE vt = VT_UI1;
    static BYTE get(const VARIANT& v) { return v.bVal; }
    static void set(VARIANT& v, BYTE x) { v.bVal = x; }
};
template <> struct DispType<float> {
    static constexpr VARTYPE vt = VT_R4;
    static float get(const VARIANT& v) { return v.fltVal; }
    static void set(VARIANT& v, float x) { v.fltVal = x; }
};
template <> struct DispType<double> {
    static constexpr VARTYPE vt = VT_R8;
    static double get(const VARIANT& v) { return v.dblVal; }
    static void set(VARIANT& v, double x) { v.dblVal = x; }
};
template <> struct DispType<BSTR> { // a BSTR result passes to the caller's VARIANT
    static constexpr VARTYPE vt = VT_BSTR;
    static BSTR get(const VARIANT& v) { return v.bstrVal; }
    static void set(VARIANT& v, BSTR x) { v.bstrVal = x; }
};
template <> struct DispType<IDispatch*> { // a result carries the reference the handler added
    static constexpr VARTYPE vt = VT_DISPATCH;
    static IDispatch* get(const VARIANT& v) { return v.pdispVal; }
    static void set(VARIANT& v, IDispatch* x) { v.pdispVal = x; }
};
template <> struct DispType<IUnknown*> {
    static constexpr VARTYPE vt = VT_UNKNOWN;
    static IUnknown* get(const VARIANT& v) { return v.punkVal; }
    static void set(VARIANT& v, IUnknown* x) { v.punkVal = x; }
};

template <class R, class... A> constexpr bool dispSignatureMatches(VARTYPE vtRet, const char* vts) {
    if (DispType<R>::vt != vtRet)
        return false;
    const VARTYPE want[] = {DispType<A>::vt..., VT_EMPTY};
    std::size_t i = 0;
    for (; vts[i] != 0; ++i) {
        if (i >= sizeof...(A) || VARTYPE(static_cast<unsigned char>(vts[i])) != want[i])
            return false;
    }
    return i == sizeof...(A);
}

void dispSignatureMismatch(); // never defined: reached only by a wrong entry, at compile time

// The parameter string of an entry, after checking it and the result type against the handler.
template <class C, class R, class... A>
consteval LPCSTR dispCheckedParams(R (C::*)(A...), VARTYPE vtRet, LPCSTR vts) {
    if (!dispSignatureMatches<R, A...>(vtRet, vts))
        dispSignatureMismatch();
    return vts;
}

template <class T, class C, class R, class... A>
void dispCall(CCmdTarget* t, R (C::*pmf)(A...), DispCall& call) {
    static_assert(std::is_base_of_v<C, T>);
    T* self = static_cast<T*>(t);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (self->*pmf)(DispType<A>::get(call.args[I])...);
        } else {
            R r = (self->*pmf)(DispType<A>::get(call.args[I])...);
            call.result->vt = DispType<R>::vt;
            DispType<R>::set(*call.result, r);
        }
    }
    (std::index_sequence_for<A...>{});
}

} // namespace afx::platform

struct AFX_DISPMAP_ENTRY {
    LPCSTR lpszName;   // the name clients see; null ends the table
    long lDispID;      // DISPID_UNKNOWN: assigned from position and inheritance level
    LPCSTR lpszParams; // VTS_* codes, one per parameter
    WORD vt;           // result type
    afx::platform::DispThunk pfnThunk;
};

struct AFX_DISPMAP {
    const AFX_DISPMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
    mutable std::atomic<afx::platform::DispMapIndex*> pIndex;
};

#define DECLARE_DISPATCH_MAP()                                                                     \
protected:                                                                                         \
    static const AFX_DISPMAP* PASCAL GetThisDispatchMap();                                         \
    AFX_MACRO_MEMBER(virtual const AFX_DISPMAP* GetDispatchMap() const);

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                    \
    const AFX_DISPMAP* theClass::GetDispatchMap() const {                                          \
        return GetThisDispatchMap();                                                               \
    }                                                                                              \
    const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() {                                     \
        using TheDispBaseClass [[maybe_unused]] = baseClass;                                       \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP()                                                                         \
    { nullptr, 0, nullptr, 0, nullptr }                                                            \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_DISPMAP dispatchMap = {                                                       \
        &TheDispBaseClass::GetThisDispatchMap, &_dispatchEntries[0], {nullptr}};                   \
    return &dispatchMap;                                                                           \
    }

#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams)         \
    {szExternalName, long(dispid),                                                                 \
     ::afx::platform::dispCheckedParams(&theClass::pfnMember, VARTYPE(vtRetVal), vtsParams),       \
     WORD(vtRetVal), [](CCmdTarget* pTarget, ::afx::platform::DispCall& call) {                    \
         ::afx::platform::dispCall<theClass>(pTarget, &theClass::pfnMember, call);                 \
     }},

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)                    \
    DISP_FUNCTION_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)

// Interface maps: each entry answers an interface ID with one of the object's interfaces.
using AfxInterfaceGetter = IUnknown* (*)(CCmdTarget* target);

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid; // null ends the table
    AfxInterfaceGetter pfnGetInterface;
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP()                                                                    \
protected:                                                                                         \
    static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();                                   \
    AFX_MACRO_MEMBER(virtual const AFX_INTERFACEMAP* GetInterfaceMap() const);

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                     \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const {                                    \
        return GetThisInterfaceMap();                                                              \
    }                                                                                              \
    const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() {                               \
        using ThisInterfaceClass [[maybe_unused]] = theClass;                                      \
        using TheInterfaceBase [[maybe_unused]] = theBase;                                         \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

// The part is a member m_x<localClass> of the class, itself an interface object.
#define INTERFACE_PART(theClass, iid, localClass)                                                  \
    {&iid, [](CCmdTarget* pTarget) -> IUnknown* {                                                  \
         return &static_cast<theClass*>(pTarget)->m_x##localClass;                                 \
     }},

#define END_INTERFACE_MAP()                                                                        \
    { nullptr, nullptr }                                                                           \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_INTERFACEMAP interfaceMap = {&TheInterfaceBase::GetThisInterfaceMap,          \
                                                  &_interfaceEntries[0]};                          \
    return &interfaceMap;                                                                          \
    }
