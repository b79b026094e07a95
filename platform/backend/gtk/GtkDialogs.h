// The desktop's own file and colour choosers, for GetOpenFileNameA, GetSaveFileNameA and
// ChooseColorA on the GTK backend.
//
// The program's thread hands a request to the display thread and waits in its message loop;
// the display thread shows the chooser modal to the owner's GTK window and, once the person
// has answered, fills in the wait and wakes the program's thread. Only the display thread calls
// these functions.
#pragma once

#include "platform/backend/Backend.h"

#include <memory>
#include <mutex>
#include <vector>

// GTK's types, by the names its headers give them, so that this header needs none of GTK's.
typedef struct _GObject GObject;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkFileFilter GtkFileFilter;

namespace afx::platform::gtk {

// One dialog's answer, shared by the waiting thread and the display thread.
struct DialogWait {
    std::mutex lock;
    bool done = false;
    DialogOutcome outcome = DialogOutcome::Cancelled;
    FileDialogAnswer files;
    COLORREF color = 0;
    DWORD thread = 0;              // the waiting thread, woken when done
    GObject* dialog = nullptr;     // display thread only: the chooser shown
    std::vector<GtkFileFilter*> filters; // display thread only: the request's filters, in order

    bool finished() {
        std::lock_guard guard(lock);
        return done;
    }
};

// Shows the file chooser for a request, transient for parent (null: none).
void showFileChooser(GtkWindow* parent, const FileDialogRequest& request,
                     const std::shared_ptr<DialogWait>& wait);
// Shows the colour chooser for a request.
void showColorChooser(GtkWindow* parent, const ColorDialogRequest& request,
                      const std::shared_ptr<DialogWait>& wait);
// Ends a dialog that is still shown as cancelled (the program's loop met WM_QUIT).
void closeDialog(const std::shared_ptr<DialogWait>& wait);

} // namespace afx::platform::gtk
