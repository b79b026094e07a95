/*
 * Publishes one heap object through an atomic pointer: lookups take no lock, while creation and
 * deletion take turns on a mutex.
 */
#include "clipboard/AFXGlobalClipboard.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {
std::atomic<AFXGlobalClipboard*> g_pGlobalClipboard{nullptr};
std::mutex g_globalClipboardLock;
} // namespace

AFXGlobalClipboard* AFXGetGlobalClipboard() {
    return g_pGlobalClipboard.load();
}

AFXGlobalClipboard* AFXCreateGlobalClipboard() {
    std::lock_guard lock(g_globalClipboardLock);
    if (g_pGlobalClipboard.load() == nullptr)
        g_pGlobalClipboard.store(new AFXGlobalClipboard);
    return g_pGlobalClipboard.load();
}

void AFXDeleteGlobalClipboard() {
    std::lock_guard lock(g_globalClipboardLock);
    // Pointers fetched earlier dangle after this, so their users must have finished.
    delete g_pGlobalClipboard.exchange(nullptr);
}
