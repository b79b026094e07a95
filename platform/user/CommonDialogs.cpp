#include "platform/user/CommonDialogs.h"

#include "platform/backend/Backend.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace afx::platform;

namespace {

thread_local DWORD lastError = 0;

BOOL fail(DWORD error) {
    lastError = error;
    return FALSE;
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || (!name.empty() && name.front() == '/'))
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The top-level window a dialog is modal to: the window named, or the top-level window above it.
bool modalOwner(HWND named, HWND& owner) {
    owner = named;
    if (!owner)
        return true;
    if (!IsWindow(owner))
        return false;
    while (owner && (GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    return true;
}

// Disables the owner while a dialog runs, and gives it back its activation afterwards.
class ModalScope {
public:
    explicit ModalScope(HWND owner) : owner_(owner) {
        if (owner_ && IsWindowEnabled(owner_)) {
            EnableWindow(owner_, FALSE);
            disabled_ = true;
        }
    }
    ~ModalScope() {
        if (disabled_ && IsWindow(owner_)) {
            EnableWindow(owner_, TRUE);
            SetActiveWindow(owner_);
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    HWND owner_;
    bool disabled_ = false;
};

// The text in a program's buffer, up to its zero or its size.
std::string bufferText(LPCSTR text, DWORD size) {
    if (!text)
        return {};
    std::size_t n = 0;
    while (n < size && text[n])
        ++n;
    return {text, n};
}

// lpstrFilter: pairs of zero-terminated strings (name shown, patterns), ended by an empty one.
std::vector<std::pair<std::string, std::string>> filtersOf(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter)
        return out;
    while (*filter) {
        std::string name = filter;
        filter += name.size() + 1;
        if (!*filter) // a name without patterns: the double zero that ends the list
            break;
        std::string patterns = filter;
        filter += patterns.size() + 1;
        out.emplace_back(std::move(name), std::move(patterns));
    }
    return out;
}

// The default extension, added to a name that has none; the flag says whether a name typed
// with another extension differs from it.
std::string withDefaultExtension(const std::string& path, LPCSTR defExt, DWORD& flags) {
    if (!defExt || !*defExt)
        return path;
    std::string name = nameOf(path);
    std::string ext = *defExt == '.' ? defExt + 1 : defExt;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return path + "." + ext;
    if (strcasecmp(name.c_str() + dot + 1, ext.c_str()) != 0)
        flags |= OFN_EXTENSIONDIFFERENT;
    return path;
}

// The longest folder that holds every path.
std::string commonFolder(const std::vector<std::string>& paths) {
    std::string folder = folderOf(paths.front());
    for (const auto& path : paths)
        while (!folder.empty() && folder != "/" &&
               (path.compare(0, folder.size(), folder) != 0 || path.size() <= folder.size() ||
                path[folder.size()] != '/'))
            folder = folderOf(folder);
    return folder.empty() ? "/" : folder;
}

// Asks about one chosen name as the flags say; false when the dialog has to stay open.
bool accepted(HWND owner, bool save, DWORD flags, const std::string& path,
              bool replaceConfirmed) {
    std::string name = nameOf(path);
    std::string folder = folderOf(path);
    bool exists = isFile(path);
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT)) &&
        !isFolder(folder.empty() ? "." : folder)) {
        MessageBoxA(owner, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(),
                    save ? "Save As" : "Open", MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!exists && (flags & OFN_CREATEPROMPT))
        return MessageBoxA(owner, (name + " does not exist.\nDo you want to create it?").c_str(),
                           save ? "Save As" : "Open", MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (!exists && (flags & OFN_FILEMUSTEXIST)) {
        MessageBoxA(owner,
                    (name + "\nFile not found.\nCheck the file name and try again.").c_str(),
                    save ? "Save As" : "Open", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Replacing a file is asked with No as the default answer: unattended, nothing is lost.
    if (exists && save && (flags & OFN_OVERWRITEPROMPT) && !replaceConfirmed)
        return MessageBoxA(owner, (name + " already exists.\nDo you want to replace it?").c_str(),
                           "Confirm Save As",
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    return true;
}

// Writes the names chosen into the program's buffers, as the flags lay them out.
BOOL writeResult(LPOPENFILENAMEA ofn, const std::vector<std::string>& paths) {
    std::string text;
    WORD fileOffset = 0, fileExtension = 0;
    bool several = paths.size() > 1;
    if (several) {
        std::string folder = commonFolder(paths);
        std::vector<std::string> names;
        names.reserve(paths.size());
        for (const auto& path : paths)
            names.push_back(path.substr(folder == "/" ? 1 : folder.size() + 1));
        bool explorer = (ofn->Flags & OFN_EXPLORER) != 0;
        text = folder;
        for (const auto& name : names) {
            text.push_back(explorer ? '\0' : ' ');
            text += name;
        }
        if (explorer)
            text.push_back('\0');
        fileOffset = WORD(folder.size() + 1);
    } else {
        text = paths.front();
        std::size_t nameAt = text.rfind('/') + 1;
        fileOffset = WORD(nameAt);
        std::size_t dot = text.rfind('.');
        // A name's leading dot (".profile") starts no extension.
        if (dot == std::string::npos || dot <= nameAt)
            fileExtension = WORD(text.size());
        else if (dot + 1 == text.size())
            fileExtension = 0;
        else
            fileExtension = WORD(dot + 1);
    }
    std::size_t needed = text.size() + 1;
    if (needed > ofn->nMaxFile || needed > 0xFFFF) {
        // The size needed goes into the buffer's first two bytes, where there are two.
        if (ofn->nMaxFile >= 2) {
            auto size = WORD(needed > 0xFFFF ? 0xFFFF : needed);
            std::memcpy(ofn->lpstrFile, &size, sizeof size);
        }
        return fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, text.c_str(), needed);
    ofn->nFileOffset = fileOffset;
    ofn->nFileExtension = fileExtension;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = several ? paths.front().substr(paths.front().rfind('/') + 1)
                                    : text.substr(fileOffset);
        std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

BOOL runFileDialog(LPOPENFILENAMEA ofn, bool save) {
    lastError = 0;
    if (!ofn)
        return fail(CDERR_INITIALIZATION);
    if (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
        ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)
        return fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return fail(CDERR_INITIALIZATION);
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook)
        return fail(CDERR_NOHOOK);
    HWND owner = nullptr;
    if (!modalOwner(ofn->hwndOwner, owner))
        return fail(CDERR_DIALOGFAILURE);

    FileDialogRequest request;
    request.save = save;
    request.title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle
                    : save                               ? "Save As"
                                                         : "Open";
    request.multiple = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    request.filters = filtersOf(ofn->lpstrFilter);
    if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= request.filters.size())
        request.filter = ofn->nFilterIndex - 1;
    // A folder in the initial name is where the dialog opens; else lpstrInitialDir; else here.
    std::string cwd = currentDirectory();
    std::string initial = bufferText(ofn->lpstrFile, ofn->nMaxFile);
    request.fileName = nameOf(initial);
    std::string initialFolder = folderOf(initial);
    if (!initialFolder.empty())
        request.folder = joined(cwd, initialFolder);
    else if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir)
        request.folder = joined(cwd, ofn->lpstrInitialDir);
    else
        request.folder = cwd;

    ModalScope modal(owner);
    for (;;) {
        FileDialogAnswer answer;
        answer.filter = request.filter;
        DialogOutcome outcome = backend().runFileDialog(owner, request, answer);
        if (outcome == DialogOutcome::Failed)
            return fail(CDERR_DIALOGFAILURE);
        if (outcome == DialogOutcome::Cancelled || answer.paths.empty())
            return FALSE;
        if (!request.multiple)
            answer.paths.resize(1);
        DWORD flags = ofn->Flags & ~OFN_EXTENSIONDIFFERENT;
        std::vector<std::string> paths;
        std::string refused; // the name the dialog stays open for, if any
        bool intoFolder = false;
        for (const auto& chosen : answer.paths) {
            std::string named = joined(request.folder, chosen);
            // A folder named instead of a file: the dialog goes on in that folder.
            if (nameOf(named).empty() || isFolder(named)) {
                refused = named;
                intoFolder = true;
                break;
            }
            std::string path = withDefaultExtension(named, ofn->lpstrDefExt, flags);
            // The display's question covered the name it was given, not one with an extension
            // added since.
            if (!accepted(owner, save, flags, path, answer.replaceConfirmed && path == named)) {
                refused = path;
                break;
            }
            paths.push_back(path);
        }
        if (answer.filter < request.filters.size())
            request.filter = answer.filter;
        if (!refused.empty()) {
            // The dialog shows itself again where the person was, with the name refused.
            if (intoFolder) {
                if (isFolder(refused))
                    request.folder = refused;
            } else {
                if (isFolder(folderOf(refused)))
                    request.folder = folderOf(refused);
                request.fileName = nameOf(refused);
            }
            continue;
        }
        if (!writeResult(ofn, paths))
            return FALSE;
        ofn->Flags = flags;
        if (!request.filters.empty())
            ofn->nFilterIndex = DWORD(request.filter + 1);
        // The current directory follows the dialog unless the program keeps its own.
        if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
            std::string folder = paths.size() > 1 ? commonFolder(paths) : folderOf(paths.front());
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                // The folder went away meanwhile; the names chosen still stand.
            }
        }
        return TRUE;
    }
}

} // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return runFileDialog(lpofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return runFileDialog(lpofn, true);
}

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA lpcc) {
    lastError = 0;
    if (!lpcc)
        return fail(CDERR_INITIALIZATION);
    if (lpcc->lStructSize != sizeof(CHOOSECOLORA))
        return fail(CDERR_STRUCTSIZE);
    if (!lpcc->lpCustColors)
        return fail(CDERR_INITIALIZATION);
    if ((lpcc->Flags & CC_ENABLEHOOK) && !lpcc->lpfnHook)
        return fail(CDERR_NOHOOK);
    HWND owner = nullptr;
    if (!modalOwner(lpcc->hwndOwner, owner))
        return fail(CDERR_DIALOGFAILURE);
    ColorDialogRequest request;
    request.initial = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult & 0xFFFFFF : 0;
    request.preventFullOpen = (lpcc->Flags & CC_PREVENTFULLOPEN) != 0;
    request.fullOpen = (lpcc->Flags & CC_FULLOPEN) && !request.preventFullOpen;
    std::memcpy(request.custom.data(), lpcc->lpCustColors, sizeof(COLORREF) * request.custom.size());
    ModalScope modal(owner);
    COLORREF chosen = 0;
    switch (backend().runColorDialog(owner, request, chosen)) {
    case DialogOutcome::Failed:
        return fail(CDERR_DIALOGFAILURE);
    case DialogOutcome::Cancelled:
        return FALSE;
    case DialogOutcome::Chosen:
        break;
    }
    lpcc->rgbResult = chosen & 0xFFFFFF;
    return TRUE;
}

DWORD WINAPI CommDlgExtendedError() {
    return lastError;
}
