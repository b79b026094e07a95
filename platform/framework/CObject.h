// CObject and run-time class records. A class that declares itself dynamic has one
// CRuntimeClass record, entered at load into the class list of the module that holds it, so a
// class can be found by name (the application's classes first, then the extension modules').
#pragma once

#include "platform/base/Types.h"

class CObject;
class CDumpContext;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject*(PASCAL* m_pfnCreateObject)(); // null for classes that are not dynamically creatable
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass; // the module's class list
    const void* m_pModuleBase;   // where the record was loaded from (set at registration)

    // A new object of the class, or null when the class cannot be created dynamically.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The class of that name: the application's classes first, then those of the extension
    // modules in the chain, in the order they joined it. Null when none has the name.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
};

// Enters a class record into its module's list at static initialisation.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    AFX_MACRO_MEMBER(virtual CRuntimeClass* GetRuntimeClass() const);

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* PASCAL CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                   \
    CRuntimeClass class_name::class##class_name = {                                                \
        #class_name, int(sizeof(class_name)),        wSchema,                                      \
        pfnNew,      RUNTIME_CLASS(base_class_name), nullptr,                                      \
        nullptr};                                                                                  \
    static const AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);                 \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                           \
        return RUNTIME_CLASS(class_name);                                                          \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* PASCAL class_name::CreateObject() {                                                   \
        return new class_name;                                                                     \
    }                                                                                              \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Diagnostics (AfxDebug.h): ASSERT_VALID checks an object through AssertValid, and Dump
    // describes it to a dump context. Both are present in every build, so that a class may
    // override them in its debug build alone.
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
};
