#include "app/AFXSingleInstance.h"

#include "platform/kernel/KernelObject.h"

AFXSingleInstance::AFXSingleInstance() = default;

AFXSingleInstance::~AFXSingleInstance() {
    if (m_hMutex != nullptr)
        CloseHandle(m_hMutex);
}

// A copy holds no mutex of its own: the handle stays with the guard that opened it.
AFXSingleInstance::AFXSingleInstance(const AFXSingleInstance& source)
    : m_strClassName(source.m_strClassName) {}

AFXSingleInstance& AFXSingleInstance::operator=(const AFXSingleInstance& source) {
    // The handle this guard holds stays with it: assignment only renames.
    m_strClassName = source.m_strClassName;
    return *this;
}

CString AFXSingleInstance::GetClassNameA() const {
    return m_strClassName;
}
