// Resources of a module, declared in C++, and the loaders that find them.
//
// A module (the executable or a shared library) declares its resources once, in any one of its
// source files:
//
//     #include "platform/user/Resources.h"
//
//     AFX_RESOURCES(r) {
//         r.string(IDS_APP_TITLE, "Demo");
//         r.menu(IDR_FRAME, {
//             afx::platform::popup("&File", {
//                 afx::platform::item("&New frame\tCtrl+N", ID_NEW_FRAME),
//                 afx::platform::separator(),
//                 afx::platform::item("E&xit", ID_APP_EXIT),
//             }),
//             afx::platform::popup("&Edit", {
//                 afx::platform::item("&Undo", ID_EDIT_UNDO, MF_GRAYED),
//             }),
//         });
//         r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'N', ID_NEW_FRAME}});
//         r.icon(IDR_FRAME, "frame icon");
//     }
//
// A resource script compiled by afxrc (tools/afxrc) becomes such a declaration too, with the
// compiled icons, bitmaps, version information and raw data, and the statements the compiler
// keeps uncompiled (dialogs, toolbars), which ResourceStatement records. A module may hold any
// number of declarations; each withdraws only what it declared.
//
// The macro finds the module it is compiled into by its own address, so the same declaration
// works in the executable and in a library loaded with dlopen; the resources are registered
// while the module loads (before its AFX_MODULE_ENTRY function sees DLL_PROCESS_ATTACH) and
// withdrawn when it unloads. Names are integers (MAKEINTRESOURCE) or strings; string names
// are matched without regard to case.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Accelerator.h"
#include "platform/user/Menu.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINIT MAKEINTRESOURCE(240)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_ERROR MAKEINTRESOURCE(32513)
#define IDI_HAND IDI_ERROR
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_WARNING MAKEINTRESOURCE(32515)
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_INFORMATION MAKEINTRESOURCE(32516)
#define IDI_ASTERISK IDI_INFORMATION

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
// The resource's data stays where the module holds it: the pointer from LockResource is valid
// while the module stays loaded, and FreeResource has nothing to release.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

namespace afx::platform {

// A resource name: an integer identifier or a string.
class ResourceName {
public:
    ResourceName(UINT id) : id_(id) {}
    ResourceName(int id) : id_(UINT(id)) {}
    ResourceName(const char* name);
    ResourceName(std::string name) : id_(0), name_(std::move(name)) {}

    bool isInteger() const { return name_.empty(); }
    UINT id() const { return id_; }
    const std::string& name() const { return name_; }
    bool matches(LPCSTR name) const;

private:
    UINT id_;
    std::string name_;
};

// One node of a declared menu: a command item, a pop-up with its own items, or a separator.
struct MenuTemplateItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HELP...
    std::vector<MenuTemplateItem> items;
    DWORD helpId = 0; // an extended menu's pop-up help identifier
};

MenuTemplateItem item(std::string text, UINT id, UINT flags = 0);
MenuTemplateItem popup(std::string text, std::vector<MenuTemplateItem> items, UINT flags = 0);
MenuTemplateItem separator();

// One argument of a kept statement: a number, a string, a word the compiler could not
// evaluate (as written, e.g. an undefined style name), or an empty position between commas.
struct ResourceValue {
    enum class Kind : BYTE { Number, String, Word, Empty };
    Kind kind = Kind::Empty;
    DWORD number = 0;
    // A string's or word's text; for a number whose expression uses NOT, the expression as
    // written, since NOT clears bits from a default only the reader knows (a control's styles).
    std::string text;
};

// A statement of a resource script kept as parsed (a dialog, a toolbar...): its keyword, its
// arguments, the option lines before its block (STYLE, CAPTION, FONT...) and the lines of the
// block, each with a block of its own where the script gives one.
struct ResourceStatement {
    std::string keyword;
    std::vector<ResourceValue> arguments;
    std::vector<ResourceStatement> options;
    std::vector<ResourceStatement> body;
    std::string file; // where the script wrote it
    int line = 0;
};

// What AFX_RESOURCES hands the declaring function. Data passed by pointer must outlive the
// declaration (the module's static data, as afxrc's output declares it).
class ResourceBuilder {
public:
    virtual ~ResourceBuilder() = default;
    virtual void string(UINT id, std::string text) = 0;
    virtual void menu(ResourceName name, std::vector<MenuTemplateItem> items) = 0;
    virtual void accelerators(ResourceName name, std::vector<ACCEL> entries) = 0;
    // An icon known by its description alone (no image).
    virtual void icon(ResourceName name, std::string description) = 0;
    // An icon from the contents of an .ico file: RT_GROUP_ICON under the name, each image an
    // RT_ICON of its own, and the handle LoadIconA answers.
    virtual void iconFile(ResourceName name, const BYTE* data, std::size_t size,
                          std::string description) = 0;
    // A bitmap from the contents of a .bmp file, kept as RT_BITMAP (the file without its
    // 14-byte file header, as Win32 keeps it).
    virtual void bitmapFile(ResourceName name, const BYTE* data, std::size_t size) = 0;
    // Any other resource as its bytes (RT_RCDATA, RT_VERSION, a type of the program's own).
    virtual void resource(ResourceName type, ResourceName name, const BYTE* data, std::size_t size,
                          WORD language) = 0;
    virtual void statement(ResourceName type, ResourceName name, ResourceStatement statement) = 0;
};

using ResourceDeclaration = void (*)(ResourceBuilder& builder);

// Registers, for the lifetime of the object, the resources of the module that holds the
// declaration function.
class ResourceRegistration {
public:
    explicit ResourceRegistration(ResourceDeclaration declare);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    HMODULE module_;
};

// The resource search chain used by CString::LoadString and the framework's resource lookup:
// the application module first, then the extension modules in the order they were added. The
// framework edits it as its application object starts and its extension modules attach and
// detach. Until an application module is set, the executable stands in for it.
void setApplicationModule(HMODULE module);
void addResourceModule(HMODULE module);
void removeResourceModule(HMODULE module);
std::vector<HMODULE> resourceSearchOrder();
// The first module along the chain that holds the resource, or null.
HMODULE findResourceModule(LPCSTR name, LPCSTR type);

// The little-endian fields of resource data (bitmap and icon headers), read byte by byte: the
// data need not be aligned.
inline std::uint32_t read32(const BYTE* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t read16(const BYTE* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The description an icon resource was declared with ("" for a system icon or a bad handle).
std::string iconDescription(HICON icon);

// The images of an icon compiled from an .ico file, as the file holds them (a DIB or PNG
// each); none for a system icon, an icon declared by description, or a bad handle.
struct IconImage {
    int width = 0; // 256 where the file says 0
    int height = 0;
    int bitCount = 0;
    std::vector<BYTE> bits;
};
std::vector<IconImage> iconImages(HICON icon);
// The images of the application's icon: the first icon with images along the resource search
// chain, as the desktop shows a program by its first icon; none when no module has one.
std::vector<IconImage> applicationIconImages();

// A statement kept uncompiled, found by type (RT_DIALOG, RT_TOOLBAR, or the keyword as a
// string such as "DESIGNINFO") and name in a module (null: the executable).
bool findResourceStatement(HMODULE module, LPCSTR name, LPCSTR type, ResourceStatement& out);

} // namespace afx::platform

// Registered early in the module's static initialisation so that the module's entry function,
// which runs at the default priority, already finds them.
#define AFX_RESOURCES(builder)                                                                     \
    static void afxDeclareResources_(::afx::platform::ResourceBuilder& builder);                   \
    __attribute__((init_priority(200))) static ::afx::platform::ResourceRegistration               \
        afxResourceRegistration_(&afxDeclareResources_);                                           \
    static void afxDeclareResources_([[maybe_unused]] ::afx::platform::ResourceBuilder& builder)
