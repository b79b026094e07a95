/*
 * Tracks one current cursor handle and a count of nested waits, and tells the backend by name
 * which cursor to show. The handles come from a table keyed by resource number and built at load.
 * SetCursor swaps the current handle under cursorLock, after which showCursor picks between it and
 * the wait cursor. The wait functions call showCursor when the count moves between 0 and 1, so
 * nested waits change nothing on screen.
 */
#include "platform/user/Cursor.h"

#include "platform/backend/Backend.h"
#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/StockObjects.h"

#include <atomic>
#include <mutex>

namespace afx::platform {
namespace {
struct CursorObject {
    const char* name;
};
// Allocated with new and not deleted, so the table outlives the other statics when the process
// exits.
HandleTable<CursorObject>& cursors() {
    static auto* t = new HandleTable<CursorObject>(HandleKind::Cursor);
    return *t;
}

const StockObjects<HCURSOR>& systemCursors() {
    static const auto* table = new StockObjects<HCURSOR>(
        {{32512, "arrow"},
         {32513, "ibeam"},
         {32514, "wait"},
         {32515, "cross"},
         {32516, "uparrow"},
         {32646, "sizeall"},
         {32648, "no"},
         {32649, "hand"},
         {32650, "appstarting"}},
        [](const char* name) {
            return cursors().insert<HCURSOR>(std::make_shared<CursorObject>(CursorObject{name}));
        });
    return *table;
}
// Made at load, so they never show as new objects.
[[maybe_unused]] const StockObjects<HCURSOR>& systemCursorsMade = systemCursors();

std::mutex cursorLock;
HCURSOR current = nullptr;
std::atomic<int> waitCount{0};
} // namespace

namespace {
// What the display shows: the wait cursor while any wait is on, else the one set last.
void showCursor() {
    const char* name = "arrow";
    if (waitCount.load() > 0) {
        name = "wait";
    } else {
        std::lock_guard lock(cursorLock);
        if (current)
            name = cursorName(current);
    }
    backend().setCursor(name);
}
} // namespace

void beginWaitCursor() {
    if (++waitCount == 1)
        showCursor();
}

void endWaitCursor() {
    int n = waitCount.load();
    // A failed exchange reloads n, so the loop stops at 0. Afterwards n is the count before the
    // decrement: 1 means the last wait has just ended.
    while (n > 0 && !waitCount.compare_exchange_weak(n, n - 1)) {
    }
    if (n == 1)
        showCursor();
}

int waitCursorCount() {
    return waitCount.load();
}

const char* cursorName(HCURSOR cursor) {
    auto c = cursors().find(cursor);
    return c ? c->name : "";
}

} // namespace afx::platform

using namespace afx::platform;

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!hInstance)
        if (HCURSOR stock = systemCursors().find(lpCursorName))
            return stock;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    if (hCursor && !cursors().contains(hCursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    HCURSOR previous;
    {
        // The block releases cursorLock before showCursor runs, because showCursor locks it again
        // and std::mutex is not recursive.
        std::lock_guard lock(cursorLock);
        previous = current;
        current = hCursor;
    }
    if (previous != hCursor)
        showCursor();
    return previous;
}

HCURSOR WINAPI GetCursor() {
    std::lock_guard lock(cursorLock);
    return current;
}
