// AFXProfile: single keys of one INI file, read and written as numbers, flags and text.
//
// The object remembers the key, the section and the file of the previous operation; every
// operation takes the value (or default) first and then key, section and file, each of which
// replaces the remembered name when it is not null. The object keeps no file open and caches no
// values, so what one object writes any other object or process reads back at once.
//
// The write operations answer the profile function's result (nonzero when the key was written),
// because it costs nothing and the one useful thing a caller can do with a failed write - report
// it - needs it; callers that do not care simply ignore it.
#pragma once

#include "platform/base/Types.h"

#include <string>

class AFXProfile {
public:
    AFXProfile();
    explicit AFXProfile(const char* pszFileName);
    ~AFXProfile();

    UINT ReadInt(int nDefault, const char* pszKey = nullptr, const char* pszSection = nullptr,
                 const char* pszFileName = nullptr);
    int ReadBool(int nDefault, const char* pszKey = nullptr, const char* pszSection = nullptr,
                 const char* pszFileName = nullptr);
    // pszKey and pszSection must not be null; if they are, the remembered names are used.
    std::string ReadString(const char* pszDefault, const char* pszKey, const char* pszSection,
                           const char* pszFileName = nullptr);

    // A null pszValue removes the key.
    BOOL WriteString(const char* pszValue, const char* pszKey = nullptr,
                     const char* pszSection = nullptr, const char* pszFileName = nullptr);
    BOOL WriteBool(int bValue, const char* pszKey = nullptr, const char* pszSection = nullptr,
                   const char* pszFileName = nullptr);
    BOOL WriteInt(int nValue, const char* pszKey = nullptr, const char* pszSection = nullptr,
                  const char* pszFileName = nullptr);

    std::string m_strKey;
    std::string m_strSection;
    std::string m_strFileName;

private:
    void Remember(const char* pszKey, const char* pszSection, const char* pszFileName);
};
