// Helpers shared by the clipboard tests: global blocks with known bytes, reading the system
// clipboard, and the file signals with which a parent and its child processes take turns.
#pragma once

#include "platform/Win32.h"

#include <string>

namespace afx::test {

// A moveable global block holding exactly these bytes.
HGLOBAL makeBlock(const std::string& bytes);
// The bytes of a block; "<no block>" when it cannot be locked.
std::string blockBytes(HGLOBAL h);
// The system clipboard's bytes in a format; "<absent>" when the format is not there and
// "<not opened>" when the clipboard cannot be opened.
std::string readData(UINT format);
// Whether some other thread can open the clipboard now.
bool otherThreadCanOpen();
// A signal between processes: a file that appears.
void touch(const std::string& path);
bool waitForFile(const std::string& path);

} // namespace afx::test
