/*
 * Answers questions about class at run time by following records linked through m_pBaseClass. A
 * static AFX_CLASSINIT beside each record registers it at load, which is what lets FromName find
 * it later.
 */
#include "platform/framework/CObject.h"

#include "platform/framework/ModuleState.h"

#include <cstring>
#include <dlfcn.h>

CRuntimeClass CObject::classCObject = {
    "CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject() {
    if (!m_pfnCreateObject)
        return nullptr;
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    if (!pBaseClass)
        return FALSE;
    // Records are compared by address, not by name, and the walk starts at the class itself, so a
    // class counts as derived from itself. For CMenu it visits CMenu, then CObject, whose null
    // base ends it.
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass) {
        if (p == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
    // The module is the loaded object that holds the record, so classes sort themselves by
    // module without the module having to say which it is.
    Dl_info info{};
    // If dladdr finds no module, the base stays null and the class is still registered.
    if (dladdr(pNewClass, &info) != 0)
        pNewClass->m_pModuleBase = info.dli_fbase;
    afx::platform::registerRuntimeClass(pNewClass);
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName)
        return nullptr;
    return afx::platform::findRuntimeClass(lpszClassName);
}
