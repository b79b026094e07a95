/*
 * Owns the one backend of the process. The first backend() call picks it from AFXKIT_BACKEND or by
 * trying GTK, and later calls return the same object until setBackend or selectBackend replaces
 * it, which they do only while no window exists. One lock covers choice and replacement, so
 * threads arriving during the first choice wait for it.
 */
#include "platform/backend/Backend.h"

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/HandleTable.h"
#ifdef AFX_HAVE_GTK
#include "platform/backend/gtk/GtkBackend.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace afx::platform {
namespace {
// Never destroyed: windows of threads that end during process exit still report to it.
struct BackendSlot {
    std::mutex lock;
    Backend* current = nullptr; // chosen on first use
};
BackendSlot& slot() {
    static auto* s = new BackendSlot;
    return *s;
}

std::unique_ptr<Backend> openByName(const std::string& name, std::string& problem) {
    if (name == "headless")
        return std::make_unique<HeadlessBackend>();
    if (name == "gtk") {
#ifdef AFX_HAVE_GTK
        return openGtkBackend(problem);
#else
        problem = "this program was built without GTK 4";
        return nullptr;
#endif
    }
    problem = "no backend is called \"" + name + "\" (gtk or headless)";
    return nullptr;
}

Backend* choose() {
    std::string problem;
    const char* asked = std::getenv("AFXKIT_BACKEND");
    // An empty variable counts as unset.
    if (asked && *asked) {
        if (auto chosen = openByName(asked, problem))
            return chosen.release();
        // Only an exact "gtk" is fatal; "GTK" matches no name, so it is reported as unknown and
        // the program runs headless.
        if (std::string(asked) == "gtk") {
            std::fprintf(stderr, "afxkit: AFXKIT_BACKEND=gtk, but %s\n", problem.c_str());
            // Not exit(): destructors that reach for the backend would wait on this choice.
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
        std::fprintf(stderr, "afxkit: %s; running without windows\n", problem.c_str());
        return new HeadlessBackend;
    }
#ifdef AFX_HAVE_GTK
    if (auto chosen = openGtkBackend(problem))
        return chosen.release();
    std::fprintf(stderr, "afxkit: %s; running without windows\n", problem.c_str());
#endif
    return new HeadlessBackend;
}
} // namespace

Backend& backend() {
    std::lock_guard lock(slot().lock);
    if (!slot().current)
        slot().current = choose();
    // The reference outlives the lock: it stays valid only until setBackend next replaces the
    // object.
    return *slot().current;
}

bool setBackend(std::unique_ptr<Backend> replacement) {
    if (liveHandleCount(HandleKind::Window) != 0)
        return false;
    std::lock_guard lock(slot().lock);
    // The old backend's destructor runs with the lock held, so it must not call backend(), which
    // would wait on the same non-recursive mutex.
    delete slot().current;
    slot().current = replacement ? replacement.release() : new HeadlessBackend;
    return true;
}

bool hasDisplay() {
    return std::string_view(backend().name()) != "headless";
}

bool selectBackend(const std::string& name, std::string& problem) {
    if (liveHandleCount(HandleKind::Window) != 0) {
        problem = "windows exist already";
        return false;
    }
    auto chosen = openByName(name, problem);
    // Opening by name bypasses choose(), so a failure leaves the current backend in place and
    // AFXKIT_BACKEND is not consulted here.
    return chosen && setBackend(std::move(chosen));
}

} // namespace afx::platform
