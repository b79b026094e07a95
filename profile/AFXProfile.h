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

// Single keys of one INI file (see above).
class AFXProfile {
public:
    // The file is "windows.ini" in the Windows directory; key and section are empty.
    AFXProfile();
    // The file is pszFileName (a bare name lives in the Windows directory), which must not be
    // null; key and section are empty.
    explicit AFXProfile(const char* pszFileName);
    // Releases the remembered names; keeps no file open, so nothing else is done.
    ~AFXProfile();

    // The key's value read as a decimal number (GetPrivateProfileIntA), nDefault when the file,
    // section or key is missing.
    UINT ReadInt(int nDefault, const char* pszKey = nullptr, const char* pszSection = nullptr,
                 const char* pszFileName = nullptr);
    // 1 when the key's number (or nDefault) is nonzero, else 0.
    int ReadBool(int nDefault, const char* pszKey = nullptr, const char* pszSection = nullptr,
                 const char* pszFileName = nullptr);
    // The key's text (GetPrivateProfileStringA, at most 1023 characters), or pszDefault (empty
    // when null) when the file, section or key is missing. pszKey and pszSection must not be
    // null; if they are, the remembered names are used.
    std::string ReadString(const char* pszDefault, const char* pszKey, const char* pszSection,
                           const char* pszFileName = nullptr);

    // Writes the key's text, creating the file and section as needed; a null pszValue removes
    // the key. Answers nonzero when the file was written.
    BOOL WriteString(const char* pszValue, const char* pszKey = nullptr,
                     const char* pszSection = nullptr, const char* pszFileName = nullptr);
    // Writes "1" when bValue is nonzero, else "0".
    BOOL WriteBool(int bValue, const char* pszKey = nullptr, const char* pszSection = nullptr,
                   const char* pszFileName = nullptr);
    // Writes nValue as signed decimal text.
    BOOL WriteInt(int nValue, const char* pszKey = nullptr, const char* pszSection = nullptr,
                  const char* pszFileName = nullptr);

    // The key of the last operation.
    std::string m_strKey;
    // The section of the last operation.
    std::string m_strSection;
    // The file of the last operation.
    std::string m_strFileName;

private:
    void Remember(const char* pszKey, const char* pszSection, const char* pszFileName);
};
