// The component-object interfaces of automation: IUnknown, IDispatch and the type-information
// interfaces they mention, with the structures their calls take. Objects of this process call
// one another through them directly; nothing here crosses a process.
#pragma once

#include "platform/base/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Variant.h"

#define STDMETHODCALLTYPE
// The parameter list follows the macro's closing parenthesis, so STDMETHOD(Foo)(int a) declares a
// virtual Foo that answers an HRESULT; the underscore form takes another return type first.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
// For definitions outside the class, where the language does not allow virtual to be repeated.
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

typedef LONG DISPID;
typedef DWORD LCID;
typedef DISPID MEMBERID;

// Negative IDs are reserved: DISPID_UNKNOWN answers a name that was not found, and
// DISPID_PROPERTYPUT labels the new value among a property put's named arguments.
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE (0)
#define DISPID_PROPERTYPUT (-3)
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

// Bits that may be combined: a caller that cannot tell a method from a property read passes 0x3.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg; // arguments, last one first
    // Named arguments occupy the front of rgvarg. Setting an indexed property has cArgs 2 and
    // cNamedArgs 1: rgvarg[0] is the new value, rgvarg[1] the index.
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When set, the caller runs it before reading the strings, which it then has to free.
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    HRESULT scode;
} EXCEPINFO, *LPEXCEPINFO;

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;
extern const IID IID_NULL;

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, so
    // clients end their use with Release, and the destructor takes no slot among the virtual
    // methods.
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct ITypeInfo;
struct ITypeLib;
typedef ITypeInfo* LPTYPEINFO;
typedef ITypeLib* LPTYPELIB;

struct IDispatch : IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) = 0;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    STDMETHOD(GetIDsOfNames)
    (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
    // puArgErr receives an index into rgvarg, so it counts from the last argument.
    STDMETHOD(Invoke)
    (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};
typedef IDispatch* LPDISPATCH;

// Declared for the signatures that mention them; this platform ships no type libraries.
struct ITypeInfo : IUnknown {
    STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    STDMETHOD(Invoke)
    (PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
     EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    STDMETHOD_(UINT, GetTypeInfoCount)() = 0;
    STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** ppTInfo) = 0;

protected:
    ~ITypeLib() = default;
};
