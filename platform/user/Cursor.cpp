#include "platform/user/Cursor.h"

#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"

#include <atomic>
#include <mutex>

namespace afx::platform {
namespace {
struct CursorObject {
    const char* name;
};
HandleTable<CursorObject>& cursors() {
    static auto* t = new HandleTable<CursorObject>(HandleKind::Cursor);
    return *t;
}

struct SystemCursor {
    UINT id;
    const char* name;
    HCURSOR handle;
};
SystemCursor* systemCursors() {
    static SystemCursor table[] = {
        {32512, "arrow", nullptr}, {32513, "ibeam", nullptr},   {32514, "wait", nullptr},
        {32515, "cross", nullptr}, {32516, "uparrow", nullptr}, {32646, "sizeall", nullptr},
        {32648, "no", nullptr},    {32649, "hand", nullptr},    {32650, "appstarting", nullptr}};
    return table;
}
constexpr std::size_t kSystemCursorCount = 9;

// Made once at load, so they never show as new objects.
[[maybe_unused]] const bool systemCursorsMade = [] {
    for (std::size_t i = 0; i < kSystemCursorCount; ++i)
        systemCursors()[i].handle = cursors().insert<HCURSOR>(
            std::make_shared<CursorObject>(CursorObject{systemCursors()[i].name}));
    return true;
}();

std::mutex cursorLock;
HCURSOR current = nullptr;
std::atomic<int> waitCount{0};
} // namespace

void beginWaitCursor() {
    ++waitCount;
}

void endWaitCursor() {
    int n = waitCount.load();
    while (n > 0 && !waitCount.compare_exchange_weak(n, n - 1)) {
    }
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
    if (!hInstance && IS_INTRESOURCE(lpCursorName) && lpCursorName) {
        UINT id = UINT(reinterpret_cast<ULONG_PTR>(lpCursorName));
        for (std::size_t i = 0; i < kSystemCursorCount; ++i)
            if (systemCursors()[i].id == id)
                return systemCursors()[i].handle;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    if (hCursor && !cursors().contains(hCursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(cursorLock);
    HCURSOR previous = current;
    current = hCursor;
    return previous;
}

HCURSOR WINAPI GetCursor() {
    std::lock_guard lock(cursorLock);
    return current;
}
