// Profile files: keys of INI files read and written by name (IniFile.h has the syntax).
//
// A bare file name (no '/') lives in the "Windows directory", $XDG_CONFIG_HOME or else
// ~/.config, read from the environment on every call; any other name is that file. A null file
// name is "win.ini", which is also the file of the Get/WriteProfile* functions.
//
// Every call sees what every other thread and process last wrote. Parsed files are cached, but
// an entry is used only while the file's device, inode, size and modification and change times
// are unchanged, and never when it was read within the file system's timestamp granularity of
// the file's last change (a same-size rewrite inside one clock tick would look unchanged).
//
// A write is read-modify-write under a cross-process lock: an open-file-description lock on a
// lock file beside the profile (".<name>.lock", or a shortened name with a hash where the full
// one would be too long), so that every writer of the file shares one lock whatever its runtime
// directory or user. The lock file opens only for those who may write the profile. Readers take
// no lock and need no write access to the directory. The new text goes to a temporary file in
// the same directory, made with the file's mode, owner and group, synced and renamed over the
// old one, and the directory is synced after: a crash leaves the old file or the new one, never
// a torn one, and a write that answered TRUE survives a power cut. The directory is opened before
// anything is written, so a writer that could not sync it fails with nothing changed. A file whose owner or group
// the writer cannot give to a new file, with more than one link or with an access list, is
// rewritten in place instead, under a lock on the file itself that readers wait for. The file
// keeps every line that the write does not concern, byte for byte. Section and key names are
// matched and written without their surrounding blanks. A write whose section, key or value would
// not read back as written (a line break anywhere, '=' in a key or a key that starts like a
// comment or a header, ']' in a section name) is refused with ERROR_INVALID_PARAMETER and
// changes nothing.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <time.h> // NOLINT(modernize-deprecated-headers): POSIX's timespec of struct stat

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize);
BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);

namespace afx::platform {

// The file a profile name stands for.
std::string profilePath(LPCSTR fileName);

// Whether a file read at `readAt` (taken before its stat) with these stamps can be told apart
// from every later version by its stamps: only if its last change lies more than one timestamp
// tick before, since a change inside the same tick may carry the same stamp.
bool profileStampSettled(const timespec& mtime, const timespec& ctime, const timespec& readAt);

// Called by a write after the temporary file is complete and synced and before it is renamed
// over the profile file; tests use it to stop a writer at its most delicate moment.
using ProfileWriteHook = void (*)(const std::string& temporaryPath);
void setProfileWriteHook(ProfileWriteHook hook);

} // namespace afx::platform
