// Replacing a file so that the replacement survives a power cut.
//
// A rename is atomic but not durable: until the directory that holds the name reaches the disk,
// a crash may bring the old name back, or neither. Every write that answers success after a
// rename therefore syncs the file's data before the rename and the directory after it. On a file
// system that lives in memory (tmpfs, ramfs) a sync does nothing and costs next to nothing, which
// is less than asking which file system a file is on.
#pragma once

#include <string>
#include <string_view>

namespace afx::platform {

// Writes every byte of `data` to `fd`, through short writes and interrupting signals; false,
// with errno set, when the descriptor refuses more.
bool writeFully(int fd, std::string_view data);

// The directory part of a path ("." for a bare name, "/" for a name in the root).
std::string directoryOf(const std::string& path);

// Makes the file's data and size reach the disk where it lives on one (fsync); false, with the
// last error set, when the device reports a failure.
bool syncFileData(int fd);

// Makes the names in `dir` (created, renamed or removed) reach the disk; false, with the last
// error set, when the directory cannot be opened or the device reports a failure.
bool syncDirectory(const std::string& dir);

// Renames `from` over `to` (both on one file system) and syncs the directory of `to`, and that
// of `from` when it is another. False, with the last error set, when the rename fails (`from`
// is then left as it was) or the directory cannot be synced (the rename has happened but may
// not survive a crash). `from`'s data must already be synced (syncFileData).
bool renameDurably(const std::string& from, const std::string& to);

} // namespace afx::platform
