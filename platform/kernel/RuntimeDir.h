// The user's runtime directory, where every cross-process resource of the platform lives
// (named mutexes, the clipboard, the desktop's window list, the debug monitor's socket).
//
// It is $XDG_RUNTIME_DIR when that is set, else a private directory afxkit-<uid> under the
// temporary directory (mode 0700). Either way it must be a real directory (not a link) owned by
// the user and closed to others, or nothing is created there. The environment is read on every
// call, so a test that points XDG_RUNTIME_DIR elsewhere is followed at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace afx::platform {

// The runtime directory with the subdirectory `area` (created 0700 if missing, e.g. "mutex"),
// or nothing (last error set) when it cannot be had safely.
std::optional<std::string> runtimeDirectory(std::string_view area = {});

// Opens (with `flags`; O_NOFOLLOW and O_CLOEXEC are added, a created file gets mode 0600) a file
// of the runtime directory that must be ours: never through a link, and only a regular file that
// the user owns. The open never waits on what it finds (a FIFO, a device). The descriptor, or -1
// with the last error set (ERROR_ACCESS_DENIED for a link or a file that is not ours or not a
// regular file).
int openPrivateFile(const std::string& path, int flags);

// A name made safe to be one file name: letters, digits, '-', '_' and '.' stand for themselves
// (a leading '.' excepted), every other byte becomes %XX. No name can reach outside the
// directory it is used in, and distinct names give distinct file names. Case is kept.
std::string encodeFileName(std::string_view name);

// The same, after folding ASCII letters to lower case: for names that Win32 matches without
// regard to case (mutex names are case-sensitive; window classes and clipboard formats are not).
std::string encodeFileNameNoCase(std::string_view name);

} // namespace afx::platform
