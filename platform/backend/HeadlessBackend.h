// The headless backend: no display. The pixels are the platform's window images; this backend
// keeps what it is told, so tests can check the mirror against the user layer, and answers popup
// menus and the common dialogs with what the input API scripted (Cancel when nothing was).
//
// Implements: create, destroy, show, minimize/restore, raise, activate, set menu, invalidate,
// present (counted, with the last damage), popup tracking, the file and colour dialogs (each
// showing recorded). Input comes only from the input API.
// Other processes: through the desktop shared by the user's processes (DesktopMirror).
#pragma once

#include "platform/backend/Backend.h"
#include "platform/base/HandleSlots.h"
#include "platform/base/NameTable.h"

#include <mutex>
#include <string>

namespace afx::platform {

class HeadlessBackend : public Backend {
public:
    struct Mirror {
        BackendWindow window;
        bool minimized = false;
        HMENU menu = nullptr;
        unsigned invalidations = 0;
        unsigned presents = 0;
        RECT lastDamage{};
    };

    const char* name() const override { return "headless"; }

    void createWindow(const BackendWindow& window) override;
    void destroyWindow(HWND hwnd) override;
    void showWindow(HWND hwnd, bool visible) override;
    void setMinimized(HWND hwnd, bool minimized) override;
    void raiseWindow(HWND hwnd) override;
    void activateWindow(HWND hwnd) override;
    void setMenu(HWND hwnd, HMENU menu) override;
    void setWindowTitle(HWND hwnd, const std::string& title) override;
    void invalidateWindow(HWND hwnd) override;
    UINT trackPopupMenu(HWND owner, HMENU menu) override;
    void presentWindow(HWND top, const RECT& damage) override;
    std::vector<ForeignWindow> findForeignWindows(LPCSTR className, LPCSTR title) override;
    bool requestForeignWindow(const ForeignWindow& window, ForeignRequest request) override;
    // Dispatches what the caller's queue holds, as the dialog's loop would while it is shown,
    // then answers what the input API scripted.
    DialogOutcome runFileDialog(HWND owner, const FileDialogRequest& request,
                                FileDialogAnswer& answer) override;
    DialogOutcome runColorDialog(HWND owner, const ColorDialogRequest& request,
                                 COLORREF& chosen) override;

    // What the backend was last told about a window; false when it knows no such window.
    bool mirror(HWND hwnd, Mirror& out) const;
    HWND activeWindow() const;
    HWND topWindow() const; // the window last raised
    // Every file and colour dialog shown so far, oldest first.
    std::vector<FileDialogRequest> fileDialogsShown() const;
    std::vector<ColorDialogRequest> colorDialogsShown() const;

private:
    // What a Mirror says, kept small: a program that tears down thousands of windows reads and
    // clears each entry once, cold. The handle is the entry's own, and a class name is shared
    // by the windows of its class.
    struct Entry {
        std::string title;
        const std::string* className = nullptr; // interned in classNames_
        HWND parent = nullptr;
        HMENU menu = nullptr;
        RECT rect{};
        RECT lastDamage{};
        unsigned invalidations = 0;
        unsigned presents = 0;
        bool visible = false;
        bool minimized = false;
    };

    mutable std::mutex mutex_;
    HandleSlots<Entry> windows_{HandleKind::Window}; // at each window's slot: no allocation each
    NameTable classNames_; // of every window made, for the life of the backend
    HWND active_ = nullptr;
    HWND top_ = nullptr;
    std::vector<FileDialogRequest> fileDialogs_;
    std::vector<ColorDialogRequest> colorDialogs_;
};

} // namespace afx::platform
