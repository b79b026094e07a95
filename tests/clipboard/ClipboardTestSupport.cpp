/*
 * Makes and reads global blocks, fetches clipboard bytes and signals between processes through
 * files. Reading copies the bytes out while the clipboard is open, because its block is not valid
 * after the close. Failures come back as marker strings, so a comparison in a test shows them.
 */
#include "tests/clipboard/ClipboardTestSupport.h"

#include "tests/support/PlatformTest.h"

#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace afx::test {

HGLOBAL makeBlock(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string blockBytes(HGLOBAL h) {
    auto* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return "<no block>";
    std::string bytes(p, GlobalSize(h));
    GlobalUnlock(h);
    return bytes;
}

std::string readData(UINT format) {
    if (!OpenClipboard(nullptr))
        return "<not opened>";
    HANDLE h = GetClipboardData(format);
    std::string bytes = h ? blockBytes(h) : "<absent>";
    CloseClipboard();
    return bytes;
}

bool otherThreadCanOpen() {
    bool opened = false;
    std::thread([&] {
        opened = OpenClipboard(nullptr);
        // An opening belongs to its thread, so it has to be closed before this thread ends.
        if (opened)
            CloseClipboard();
    }).join();
    return opened;
}

void touch(const std::string& path) {
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
}

bool waitForFile(const std::string& path) {
    return waitUntil([&] { return ::access(path.c_str(), F_OK) == 0; });
}

} // namespace afx::test
