/*
 * Ties a mutex handle to one guard, whose destructor closes it; copying and assignment pass on
 * only the class name.
 */
#include "app/AFXSingleInstance.h"

#include "platform/kernel/KernelObject.h"

AFXSingleInstance::AFXSingleInstance() : m_hMutex(nullptr) {}

AFXSingleInstance::~AFXSingleInstance() {
    // Null before Create, and after Create finds the mutex already existing, so nothing is closed
    // then.
    if (m_hMutex != nullptr)
        CloseHandle(m_hMutex);
}

AFXSingleInstance::AFXSingleInstance(const AFXSingleInstance& source)
    : m_hMutex(nullptr), m_strClassName(source.m_strClassName) {}

AFXSingleInstance& AFXSingleInstance::operator=(const AFXSingleInstance& source) {
    // The handle this guard holds stays with it: assignment only renames.
    m_strClassName = source.m_strClassName;
    return *this;
}

CString AFXSingleInstance::GetClassNameA() const {
    return m_strClassName;
}
