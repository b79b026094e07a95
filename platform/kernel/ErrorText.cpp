#include "platform/kernel/ErrorText.h"

#include "platform/base/Errors.h"
#include "platform/kernel/LocalMemory.h"

#include <clocale>
#include <cstring>
#include <locale.h> // NOLINT(modernize-deprecated-headers): POSIX declares newlocale here
#include <string>

namespace {

// The C library's message for an errno value in the user's locale, as the environment names it
// now (LC_ALL, LC_MESSAGES, LANG); the "C" messages where that locale is not installed.
std::string systemText(int err) {
    locale_t user = ::newlocale(LC_ALL_MASK, "", locale_t(nullptr));
    if (!user)
        user = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    std::string text = user ? ::strerror_l(err, user) : std::strerror(err);
    if (user)
        ::freelocale(user);
    return text + "\r\n";
}

} // namespace

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list*) {
    (void)lpSource;
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwLanguageId != 0 && dwLanguageId != LANG_USER_DEFAULT &&
        dwLanguageId != LANG_SYSTEM_DEFAULT) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const bool allocate = dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if (allocate)
        *reinterpret_cast<LPSTR*>(lpBuffer) = nullptr;

    int err = afx::platform::errnoFromWin32Error(dwMessageId);
    if (err == 0 && dwMessageId != ERROR_SUCCESS) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::string text = systemText(err);
    const std::size_t length = text.size();
    if (allocate) {
        std::size_t bytes = length + 1 > nSize ? length + 1 : nSize;
        auto block = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, bytes));
        if (!block)
            return 0;
        std::memcpy(block, text.c_str(), length + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = block;
    } else {
        if (nSize < length + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpBuffer, text.c_str(), length + 1);
    }
    return DWORD(length);
}
