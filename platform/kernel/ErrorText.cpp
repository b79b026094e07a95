/*
 * Turns an error code into one line of text for the caller. FormatMessageA turns away flags and
 * languages it does not serve, then asks errnoFromWin32Error for an errno value: a nonzero one
 * goes to systemText, while 0 sends the code to the table behind ownText. Either way the text ends
 * in a carriage return and line feed, and is copied into the caller's buffer or into a new
 * LocalAlloc block. Nothing is kept between calls.
 */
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
    // The locale object is built afresh on each call and used only here, so the program's own
    // setlocale state is neither consulted nor changed.
    locale_t user = ::newlocale(LC_ALL_MASK, "", locale_t(nullptr));
    if (!user)
        user = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Plain strerror serves only if even the "C" locale could not be made. The text is copied into
    // the string before the locale is freed, since the C library's pointer need not outlive it.
    std::string text = user ? ::strerror_l(err, user) : std::strerror(err);
    if (user)
        ::freelocale(user);
    return text + "\r\n";
}

// The texts of the codes that no errno value stands for: the platform sets these itself (a
// sharing violation, a window handle that names no window), and a program reporting one must
// have something to show.
struct OwnText {
    DWORD code;
    const char* text;
};
// A row is consulted only when errnoFromWin32Error answers 0 for its code. The texts carry no line
// end, because FormatMessageA appends it.
constexpr OwnText kOwnTexts[] = {
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_BAD_COMMAND, "The device does not recognize the command."},
    {ERROR_CRC, "Data error (cyclic redundancy check)."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_MR_MID_NOT_FOUND, "The system cannot find message text for the message number."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NO_TOKEN, "An attempt was made to reference a token that does not exist."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
    {ERROR_INVALID_CURSOR_HANDLE, "Invalid cursor handle."},
    {ERROR_INVALID_ACCEL_HANDLE, "Invalid accelerator table handle."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_INVALID_ICON_HANDLE, "Invalid icon handle."},
    {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open."},
    {ERROR_NON_MDICHILD_WINDOW, "Cannot process a message from a window that is not a multiple "
                                "document interface (MDI) window."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND,
     "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     "The specified resource language ID cannot be found in the image file."},
};

// The answer points at a string literal, so it stays valid and is not freed; null means the code
// has no row.
const char* ownText(DWORD code) {
    for (const auto& row : kOwnTexts) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

} // namespace

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list*) {
    (void)lpSource;
    // The buffer is required in allocate mode too, where it is the address that receives the
    // block's pointer.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The two defaults work out as 0x0400 and 0x0800. Another identifier, such as 0x0409, is
    // refused, and an accepted one does not alter the text.
    if (dwLanguageId != 0 && dwLanguageId != LANG_USER_DEFAULT &&
        dwLanguageId != LANG_SYSTEM_DEFAULT) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const bool allocate = dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // Cleared before the lookup, so a later failure leaves the caller a null pointer; the refusals
    // above leave it untouched.
    if (allocate)
        *reinterpret_cast<LPSTR*>(lpBuffer) = nullptr;

    // A code that an errno value stands for speaks the C library's text, in the user's language.
    int err = afx::platform::errnoFromWin32Error(dwMessageId);
    const char* own = err == 0 ? ownText(dwMessageId) : nullptr;
    // ERROR_SUCCESS has no row but is let through, so systemText(0) supplies its text.
    if (err == 0 && !own && dwMessageId != ERROR_SUCCESS) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::string text = own ? std::string(own) + "\r\n" : systemText(err);
    const std::size_t length = text.size();
    if (allocate) {
        // In this mode nSize is a minimum: "Invalid flags." needs 14 characters, 2 for the line
        // end and 1 for the zero, so nSize 0 gives 17 bytes and nSize 64 gives 64.
        std::size_t bytes = length + 1 > nSize ? length + 1 : nSize;
        auto block = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, bytes));
        if (!block)
            return 0;
        std::memcpy(block, text.c_str(), length + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = block;
    } else {
        // A text that does not fit whole is refused, not cut, and the buffer stays unwritten: the
        // same message fails with nSize 16 and fits with 17.
        if (nSize < length + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpBuffer, text.c_str(), length + 1);
    }
    // The line end is counted, so that message answers 16, and no success can be mistaken for the
    // 0 of a failure.
    return DWORD(length);
}
