/*
 * Reads and writes single INI keys by handing remembered names to the platform's profile
 * functions. ReadInt, ReadString and WriteString first pass their names through Remember, and the
 * flag and number variants are built on them, so each operation changes what a later call with
 * null names refers to. That makes the order of calls on one object matter.
 */
#include "profile/AFXProfile.h"

#include "platform/kernel/Format.h"
#include "platform/kernel/Profile.h"

AFXProfile::AFXProfile() : m_strFileName("windows.ini") {}

// A null name, which callers must not pass, falls back to the default file instead of crashing.
AFXProfile::AFXProfile(const char* pszFileName)
    : m_strFileName(pszFileName ? pszFileName : "windows.ini") {}

AFXProfile::~AFXProfile() = default;

// Only null keeps a remembered name; an empty string replaces it. The change comes before the
// profile call and stays even if that call fails.
void AFXProfile::Remember(const char* pszKey, const char* pszSection, const char* pszFileName) {
    if (pszKey)
        m_strKey = pszKey;
    if (pszSection)
        m_strSection = pszSection;
    if (pszFileName)
        m_strFileName = pszFileName;
}

UINT AFXProfile::ReadInt(int nDefault, const char* pszKey, const char* pszSection,
                         const char* pszFileName) {
    Remember(pszKey, pszSection, pszFileName);
    return GetPrivateProfileIntA(m_strSection.c_str(), m_strKey.c_str(), nDefault,
                                 m_strFileName.c_str());
}

int AFXProfile::ReadBool(int nDefault, const char* pszKey, const char* pszSection,
                         const char* pszFileName) {
    // A negative default reaches this test as a large UINT and still counts as true: -1 gives 1.
    return ReadInt(nDefault, pszKey, pszSection, pszFileName) != 0 ? 1 : 0;
}

std::string AFXProfile::ReadString(const char* pszDefault, const char* pszKey,
                                   const char* pszSection, const char* pszFileName) {
    Remember(pszKey, pszSection, pszFileName);
    char buffer[1024];
    GetPrivateProfileStringA(m_strSection.c_str(), m_strKey.c_str(), pszDefault, buffer,
                             sizeof buffer, m_strFileName.c_str());
    return buffer;
}

BOOL AFXProfile::WriteString(const char* pszValue, const char* pszKey, const char* pszSection,
                             const char* pszFileName) {
    Remember(pszKey, pszSection, pszFileName);
    return WritePrivateProfileStringA(m_strSection.c_str(), m_strKey.c_str(), pszValue,
                                      m_strFileName.c_str());
}

BOOL AFXProfile::WriteBool(int bValue, const char* pszKey, const char* pszSection,
                           const char* pszFileName) {
    return WriteString(bValue ? "1" : "0", pszKey, pszSection, pszFileName);
}

BOOL AFXProfile::WriteInt(int nValue, const char* pszKey, const char* pszSection,
                          const char* pszFileName) {
    // Decimal text needs at most 12 bytes, for "-2147483648" and its null; 33 would hold even 32
    // binary digits.
    char buffer[33];
    return WriteString(_itoa(nValue, buffer, 10), pszKey, pszSection, pszFileName);
}
