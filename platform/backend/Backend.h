// The display backend boundary.
//
// The user layer keeps the authoritative state of every window and mirrors each change to the
// backend through this one interface; a backend reports what its display did only through the
// input functions of platform/user/Input.h, never by calling window procedures or changing
// window state itself. A backend is called on the thread that made the change, never with the
// user layer's lock held.
//
// Input: a backend with a display thread of its own reports from that thread through the input
// API, which queues to the owning thread and wakes it. The message loop never asks a backend for
// input and never polls: it sleeps until a message, input, a paint or a timer is due.
//
// Geometry: a window's rectangle (CreateWindowExA, SetWindowPos, GetWindowRect) is its client
// area; the platform draws no frame. A backend gives the real window a client area of that size
// and keeps decorations and the menu bar outside it.
#pragma once

#include "platform/base/Types.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {

// What a backend is told about a window when it is created.
struct BackendWindow {
    HWND hwnd;
    HWND parent; // null for a top-level window
    std::string className;
    std::string title;
    RECT rect;
    bool visible;
};

// A top-level window of another process, as a backend that can see other processes finds it.
struct ForeignWindow {
    DWORD processId;
    std::uint64_t id; // the window's identity in that process
    std::string className;
    std::string title;
    bool visible = false;
    bool minimized = false;
};

enum class ForeignRequest { Restore, BringToTop, SetForeground };

// A file dialog to show (GetOpenFileNameA, GetSaveFileNameA), and what the person chose.
struct FileDialogRequest {
    bool save = false;
    std::string title;    // the caption; never empty
    std::string folder;   // the folder it opens in, absolute
    std::string fileName; // the name it proposes, without a folder; may be empty
    // (name shown, patterns separated by ';'), in order; patterns as the program gave them
    std::vector<std::pair<std::string, std::string>> filters;
    std::size_t filter = 0; // the filter chosen first, an index into filters
    bool multiple = false;  // several files may be chosen
};
struct FileDialogAnswer {
    std::vector<std::string> paths; // absolute, or relative to the request's folder
    std::size_t filter = 0;         // the filter chosen last
    bool replaceConfirmed = false;  // the display asked already whether to replace the file
};
// A colour dialog to show (ChooseColorA).
struct ColorDialogRequest {
    COLORREF initial = 0;
    bool fullOpen = false;     // opens with the editor of any colour
    bool preventFullOpen = false;
    std::array<COLORREF, 16> custom{}; // the program's custom colours
};
enum class DialogOutcome { Chosen, Cancelled, Failed };

class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;

    virtual void createWindow(const BackendWindow& window) = 0;
    virtual void destroyWindow(HWND hwnd) = 0;
    virtual void showWindow(HWND hwnd, bool visible) = 0;
    virtual void setMinimized(HWND hwnd, bool minimized) = 0;
    virtual void raiseWindow(HWND hwnd) = 0;
    virtual void activateWindow(HWND hwnd) = 0;
    virtual void setMenu(HWND hwnd, HMENU menu) = 0;
    // The window's text changed (SetWindowTextA, WM_SETTEXT); called for every window, on its
    // own thread, once the new text is in place.
    virtual void setWindowTitle(HWND hwnd, const std::string& title) = 0;
    virtual void invalidateWindow(HWND hwnd) = 0;

    // Runs the display's menu for TrackPopupMenu and answers the command chosen, 0 for none.
    virtual UINT trackPopupMenu(HWND owner, HMENU menu) = 0;

    // A top-level window's image (platform/gdi/WindowImage.h) changed within damage, in the
    // image's coordinates (the client area's). Called on the window's thread after an EndPaint
    // or ReleaseDC that drew something.
    virtual void presentWindow(HWND top, const RECT& damage) = 0;

    // Top-level windows of other processes matching a class name and/or title (null: any),
    // and requests carried out on them.
    virtual std::vector<ForeignWindow> findForeignWindows(LPCSTR className, LPCSTR title) = 0;
    virtual bool requestForeignWindow(const ForeignWindow& window, ForeignRequest request) = 0;

    // What only a backend with a display does; the defaults do nothing.
    //
    // A top-level window's client area moved or changed size (screen coordinates).
    virtual void moveWindow(HWND /*hwnd*/, const RECT& /*client*/) {}
    // TrackPopupMenu at a point of the screen; the default asks trackPopupMenu.
    virtual UINT trackPopupMenuAt(HWND owner, HMENU menu, POINT /*at*/) {
        return trackPopupMenu(owner, menu);
    }
    // Shows the pop-up at a position of the window's menu bar, which the person opened and
    // the owner has initialised (input::openMenuBarPopup).
    virtual void showMenuBarPopup(HWND /*hwnd*/, UINT /*position*/, HMENU /*popup*/) {}
    // Runs a message box and answers the button pressed; 0 when the backend shows none.
    virtual int messageBox(HWND /*owner*/, const std::string& /*text*/,
                           const std::string& /*caption*/, UINT /*type*/) {
        return 0;
    }
    // The cursor over the process's windows, by its stock name ("arrow", "wait", ...).
    virtual void setCursor(const char* /*name*/) {}
    // The desktop's clipboard: offers text there (false when there is none; empty text offers
    // nothing, but takes the clipboard from the program that had it), and answers the text
    // another program put there (false when there is none or no text).
    virtual bool offerClipboardText(const std::string& /*text*/) { return false; }
    virtual bool desktopClipboardText(std::string& /*text*/) { return false; }
    // Runs a file dialog or a colour dialog for a program's thread, while the caller keeps its
    // owner disabled, and answers what the person chose. The backend's wait dispatches the
    // calling thread's messages, as a modal dialog's loop does; a WM_QUIT it meets is posted
    // again and ends the dialog as cancelled. Failed: the backend could not show one.
    virtual DialogOutcome runFileDialog(HWND /*owner*/, const FileDialogRequest& /*request*/,
                                        FileDialogAnswer& /*answer*/) {
        return DialogOutcome::Failed;
    }
    virtual DialogOutcome runColorDialog(HWND /*owner*/, const ColorDialogRequest& /*request*/,
                                         COLORREF& /*chosen*/) {
        return DialogOutcome::Failed;
    }
};

// The backend in use. Chosen on first use unless a program chose before: AFXKIT_BACKEND=gtk or
// headless; unset, GTK when the program was built with it and a display is reachable, headless
// otherwise (saying on standard error why there are no windows). AFXKIT_BACKEND=gtk without a
// display says what is missing and ends the program with status 1.
Backend& backend();
// Chooses the backend by name ("gtk", "headless") before the first window; false when the name
// is unknown, the backend is not built in or cannot open its display (problem says why), or
// windows exist.
bool selectBackend(const std::string& name, std::string& problem);
// Whether the backend in use shows windows on a display (choosing it first if need be).
bool hasDisplay();
// Installs a backend (null: the headless backend again). Only while no window exists.
bool setBackend(std::unique_ptr<Backend> replacement);

} // namespace afx::platform
