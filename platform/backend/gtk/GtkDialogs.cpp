/*
 * Shows the GTK file and colour choosers and carries the answer back through a shared DialogWait.
 * A show function builds the chooser from the request, stores it in the wait and connects a
 * response handler that holds its own shared_ptr to the wait. The handler turns the response into
 * an outcome with files or a colour and passes it to finish, which closeDialog also uses to
 * cancel. The first call of finish wins and later ones return at once. The wait's thread must be
 * filled in beforehand, since finish reads it and nothing here sets it.
 */
#include "platform/backend/gtk/GtkDialogs.h"

#include "platform/user/DisplayInput.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

namespace afx::platform::gtk {
namespace {

using WaitHolder = std::shared_ptr<DialogWait>;

// GLib calls this when the signal's closure is finalized, so the heap-held shared_ptr goes with
// the connection and the wait can outlive the chooser.
void freeHolder(gpointer data, GClosure*) {
    delete static_cast<WaitHolder*>(data);
}

// Records the answer once, lets the chooser go and wakes the waiting thread.
void finish(const WaitHolder& wait, DialogOutcome outcome, FileDialogAnswer files,
            COLORREF color) {
    GObject* dialog = nullptr;
    {
        std::lock_guard guard(wait->lock);
        // A response and a closeDialog can both arrive for one dialog; the second must neither
        // overwrite the answer nor destroy the chooser again.
        if (wait->done)
            return;
        wait->done = true;
        wait->outcome = outcome;
        wait->files = std::move(files);
        wait->color = color;
        dialog = wait->dialog;
        wait->dialog = nullptr;
    }
    // These are borrowed pointers that the chooser keeps alive, so they are dropped before it is
    // destroyed.
    wait->filters.clear();
    if (dialog && GTK_IS_NATIVE_DIALOG(dialog)) {
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        // Let go once the signal that got here has returned.
        g_idle_add(
            [](gpointer object) -> gboolean {
                g_object_unref(object);
                return G_SOURCE_REMOVE;
            },
            dialog);
    } else if (dialog && GTK_IS_WINDOW(dialog)) {
        // GTK itself owns a toplevel window's first reference, so destroying it is enough; the
        // native chooser's reference is ours and needs the unref above.
        gtk_window_destroy(GTK_WINDOW(dialog));
    }
    // Comes after done is set and the lock released, so the woken thread finds the answer
    // complete.
    input::wakeThread(wait->thread);
}

// A pattern as the program wrote it, in the chooser's terms: "*.ext" matches the extension in
// any case, as the system's dialog does, and "*.*" matches every name.
void addPattern(GtkFileFilter* filter, std::string pattern) {
    while (!pattern.empty() && pattern.front() == ' ')
        pattern.erase(0, 1);
    while (!pattern.empty() && pattern.back() == ' ')
        pattern.pop_back();
    if (pattern.empty())
        return;
    if (pattern == "*.*" || pattern == "*") {
        gtk_file_filter_add_pattern(filter, "*");
        return;
    }
    // Only a plain extension becomes a suffix: "*.txt" gives "txt", while "*.t?t" stays a glob and
    // is matched as written. The size test keeps "*." from giving an empty suffix.
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
        pattern.find_first_of("*?[", 2) == std::string::npos) {
        gtk_file_filter_add_suffix(filter, pattern.c_str() + 2);
        return;
    }
    gtk_file_filter_add_pattern(filter, pattern.c_str());
}

void fileResponse(GtkNativeDialog* native, int response, gpointer data) {
    // A copy of the shared_ptr, so the wait stays alive to the end of the handler whatever becomes
    // of the closure's holder.
    WaitHolder wait = *static_cast<WaitHolder*>(data);
    FileDialogAnswer answer;
    DialogOutcome outcome = DialogOutcome::Cancelled;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        GListModel* files = gtk_file_chooser_get_files(chooser);
        for (guint i = 0, n = files ? g_list_model_get_n_items(files) : 0; i < n; ++i) {
            auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
            // A place without a local path (a network location) cannot be opened by name.
            if (char* path = file ? g_file_get_path(file) : nullptr) {
                answer.paths.emplace_back(path);
                g_free(path);
            }
            if (file)
                g_object_unref(file);
        }
        if (files)
            g_object_unref(files);
        GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
        // The choice is found by pointer identity, which needs wait->filters in request order and
        // still filled; finish clears it. With no match, answer.filter keeps its default.
        for (std::size_t i = 0; i < wait->filters.size(); ++i)
            if (wait->filters[i] == chosen)
                answer.filter = i;
        // The chooser asks before it accepts an existing name to save under.
        answer.replaceConfirmed =
            gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
        // Accepting nothing but places without a local path therefore counts as cancelled.
        if (!answer.paths.empty())
            outcome = DialogOutcome::Chosen;
    }
    finish(wait, outcome, std::move(answer), 0);
}

void colorResponse(GtkDialog* dialog, int response, gpointer data) {
    WaitHolder wait = *static_cast<WaitHolder*>(data);
    COLORREF color = 0;
    DialogOutcome outcome = DialogOutcome::Cancelled;
    if (response == GTK_RESPONSE_OK) {
        GdkRGBA rgba{};
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
        auto channel = [](float value) {
            return COLORREF(value <= 0 ? 0 : value >= 1 ? 255 : std::lround(value * 255.0f));
        };
        // COLORREF keeps red in the low byte: red 1.0, green 0.5, blue 0 become 255, 128 and 0,
        // giving 0x0080FF.
        color = channel(rgba.red) | channel(rgba.green) << 8 | channel(rgba.blue) << 16;
        outcome = DialogOutcome::Chosen;
    }
    finish(wait, outcome, {}, color);
}

} // namespace

void showFileChooser(GtkWindow* parent, const FileDialogRequest& request,
                     const std::shared_ptr<DialogWait>& wait) {
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        request.title.c_str(), parent,
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        request.save ? "_Save" : "_Open", "_Cancel");
    wait->dialog = G_OBJECT(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && !request.save);
    for (const auto& [name, patterns] : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, name.c_str());
        std::size_t start = 0;
        for (;;) {
            std::size_t semicolon = patterns.find(';', start);
            // On the last pattern semicolon is npos, and substr cuts the oversized count at the
            // end of the string. "*.bmp;*.dib" gives "*.bmp" from 0, then "*.dib" from 6.
            addPattern(filter, patterns.substr(start, semicolon - start));
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        gtk_file_chooser_add_filter(chooser, filter); // the chooser holds it from here
        wait->filters.push_back(filter);
        g_object_unref(filter);
    }
    // An index past the end leaves the choice of filter to the chooser.
    if (request.filter < wait->filters.size())
        gtk_file_chooser_set_filter(chooser, wait->filters[request.filter]);
    if (!request.folder.empty()) {
        GFile* folder = g_file_new_for_path(request.folder.c_str());
        gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
        g_object_unref(folder);
    }
    if (!request.fileName.empty()) {
        // A name to save under need not exist yet, so it is only suggested as text; a file to open
        // is preselected only if it is there as a regular file.
        if (request.save) {
            gtk_file_chooser_set_current_name(chooser, request.fileName.c_str());
        } else {
            std::string path = request.folder + "/" + request.fileName;
            if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
                GFile* file = g_file_new_for_path(path.c_str());
                gtk_file_chooser_set_file(chooser, file, nullptr);
                g_object_unref(file);
            }
        }
    }
    // The closure takes over the new holder and frees it through freeHolder.
    g_signal_connect_data(native, "response", G_CALLBACK(fileResponse), new WaitHolder(wait),
                          freeHolder, GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void showColorChooser(GtkWindow* parent, const ColorDialogRequest& request,
                      const std::shared_ptr<DialogWait>& wait) {
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", parent);
    wait->dialog = G_OBJECT(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
    GdkRGBA initial{float(request.initial & 0xFF) / 255.0f,
                    float((request.initial >> 8) & 0xFF) / 255.0f,
                    float((request.initial >> 16) & 0xFF) / 255.0f, 1.0f};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &initial);
    // Fully open: the editor of any colour, instead of the palette.
    g_object_set(dialog, "show-editor", request.fullOpen ? TRUE : FALSE, nullptr);
    g_signal_connect_data(dialog, "response", G_CALLBACK(colorResponse), new WaitHolder(wait),
                          freeHolder, GConnectFlags(0));
    gtk_widget_set_visible(dialog, TRUE);
}

void closeDialog(const std::shared_ptr<DialogWait>& wait) {
    finish(wait, DialogOutcome::Cancelled, {}, 0);
}

} // namespace afx::platform::gtk
