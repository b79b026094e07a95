/*
 * Keeps the resources that modules declare and answers the Win32 calls that look them up. A
 * ResourceRegistration runs a declaring function against a ModuleBuilder, which adds entries to
 * the module's lists marked with their owner; its destructor takes out the entries so marked.
 * FindResourceA hands out a numbered record, which LoadResource, LockResource and SizeofResource
 * resolve by name anew, and materialize lays out bytes for strings, menus and accelerators that
 * were declared as values. The lists and records are used under the module lock, while the order
 * in which modules are searched has a lock of its own.
 */
#include "platform/user/Resources.h"

#include "platform/base/CString.h"
#include "platform/base/Errors.h"
#include "platform/base/HandleTable.h"
#include "platform/user/Module.h"
#include "platform/user/ModuleObject.h"
#include "platform/user/StockObjects.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace afx::platform {

namespace {

// An icon declared by description alone has no images; code that needs pictures must expect an
// empty list.
struct IconObject {
    std::string description;
    std::vector<IconImage> images;
};
// The table is never destroyed, so a registration that ends during program exit can still remove
// its icons.
HandleTable<IconObject>& icons() {
    static auto* t = new HandleTable<IconObject>(HandleKind::Icon);
    return *t;
}

// LoadIconA answers from this table when it is given no instance. These icons have a description
// and no images.
const StockObjects<HICON>& systemIcons() {
    auto make = [](const char* description) {
        auto icon = std::make_shared<IconObject>();
        icon->description = description;
        return icons().insert<HICON>(icon);
    };
    static const auto* table = new StockObjects<HICON>({{32512, "application"},
                                                        {32513, "error"},
                                                        {32514, "question"},
                                                        {32515, "warning"},
                                                        {32516, "information"}},
                                                       make);
    return *table;
}
// Made at load, so they never show as new objects.
[[maybe_unused]] const StockObjects<HICON>& systemIconsMade = systemIcons();

// HRSRC values: an index into this list of every resource found so far, tagged so that no
// other handle or small integer is mistaken for one. LoadResource answers the same index under
// another tag.
constexpr std::uintptr_t kResourceTag = std::uintptr_t(0x52) << 56;
// The two tags differ so that an HRSRC passed to LockResource, or a loaded handle passed to
// LoadResource, is refused by recordOf.
constexpr std::uintptr_t kLoadedTag = std::uintptr_t(0x53) << 56;
constexpr std::uintptr_t kTagMask = std::uintptr_t(0xFF) << 56;
// Holds names rather than a pointer to the bytes, because the module's resource list may move or
// lose its entries between two calls. A record whose resource has gone simply resolves to nothing.
struct ResourceRecord {
    HMODULE module;
    std::string type;
    std::string name;
};
// Records are added and not removed: a handle is a position in this list, so taking one out would
// make later handles name other resources. Guarded by the module lock.
std::vector<ResourceRecord>& resourceRecords() {
    static auto* v = new std::vector<ResourceRecord>;
    return *v;
}

// The owner of the layouts made on request; they are dropped whenever a module's resources
// change, so that they never show stale contents.
const char materializedOwner = 0;
// Needs the module lock. The layouts are told apart by the address of materializedOwner, and a
// pointer LockResource gave into one is not to be used after this.
void forgetMaterialized(ModuleObject& m) {
    std::erase_if(m.resources, [](const RawResource& r) { return r.owner == &materializedOwner; });
}

// One spelling for each way of asking: the number 101 becomes "#101", and "Main" and "MAIN" both
// become "MAIN", so they share a record. rawOf turns the key back into a name.
std::string nameKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(UINT(reinterpret_cast<ULONG_PTR>(name)));
    std::string s = name;
    for (auto& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Where lookups that name no module search: the application first, then the extensions in the
// order they were added. A null application stands for the executable.
struct Chain {
    HMODULE application = nullptr;
    std::vector<HMODULE> extensions;
};
Chain& chain() {
    static auto* c = new Chain;
    return *c;
}
// Guards the chain only. Searches copy the order under it and take the module lock afterwards,
// module by module.
std::mutex& chainLock() {
    static auto* m = new std::mutex;
    return *m;
}

// A null instance means the executable, as in most of the calls below; LoadIconA treats it
// differently.
std::shared_ptr<ModuleObject> moduleOrExecutable(HINSTANCE instance) {
    return moduleObject(instance ? instance : executableModule());
}

// Answers the first match, so the earlier of two declarations with one name wins. The pointer
// leads into the list and holds only while the module lock is kept and the list is unchanged.
template <class List> auto findNamed(List& list, LPCSTR name) -> decltype(&list.front().value) {
    for (auto& entry : list)
        if (entry.name.matches(name))
            return &entry.value;
    return nullptr;
}

// Under the module lock.
const RawResource* findRaw(const ModuleObject& m, LPCSTR name, LPCSTR type) {
    // The language is not compared; the first entry with this type and name is taken.
    for (const auto& r : m.resources)
        if (r.type.matches(type) && r.name.matches(name))
            return &r;
    return nullptr;
}

// Under the module lock.
bool holds(const ModuleObject& m, LPCSTR name, LPCSTR type) {
    if (!name || !type)
        return false;
    if (findRaw(m, name, type))
        return true;
    // A statement counts as present though it has no bytes: FindResourceA then succeeds, and
    // LoadResource reports that there is no data.
    for (const auto& kept : m.statements)
        if (kept.type.matches(type) && kept.name.matches(name))
            return true;
    if (!IS_INTRESOURCE(type))
        return false;
    switch (UINT(reinterpret_cast<ULONG_PTR>(type))) {
    case 6: { // RT_STRING: strings come in blocks of sixteen, named by (id / 16) + 1
        if (!IS_INTRESOURCE(name))
            return false;
        UINT block = UINT(reinterpret_cast<ULONG_PTR>(name));
        // Block 7 covers ids 96 to 111. The search starts at 96; finding 100 gives 100 / 16 + 1 =
        // 7, a match, while 112 gives 8, so the block is empty. For block 0 the subtraction wraps,
        // and the test of block > 0 refuses it.
        auto it = m.strings.lower_bound((block - 1) * 16);
        return block > 0 && it != m.strings.end() && it->first / 16 + 1 == block;
    }
    case 4: // RT_MENU
        return findNamed(m.menus, name) != nullptr;
    case 9: // RT_ACCELERATOR
        return findNamed(m.accelerators, name) != nullptr;
    case 3:  // RT_ICON
    case 14: // RT_GROUP_ICON
        return findNamed(m.icons, name) != nullptr;
    default:
        return false;
    }
}

// Put together byte by byte, low byte first, so the data needs no alignment.
WORD word(const BYTE* p) {
    return WORD(p[0] | (p[1] << 8));
}
DWORD dword(const BYTE* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
void putWord(std::vector<BYTE>& out, UINT v) {
    out.push_back(BYTE(v & 0xFF));
    out.push_back(BYTE((v >> 8) & 0xFF));
}

// Adds to the module's lists during the registration's constructor, which holds the module lock.
// Each entry gets owner_, by which the registration's destructor finds it again.
class ModuleBuilder : public ResourceBuilder {
public:
    ModuleBuilder(ModuleObject& m, const void* owner) : m_(m), owner_(owner) {}
    void string(UINT id, std::string text) override {
        // A repeated id replaces the earlier text and passes to the later owner, unlike the lists
        // below, which keep both entries and find the first.
        m_.strings.insert_or_assign(
            id, Declared<std::string>{ResourceName(id), std::move(text), owner_});
    }
    void menu(ResourceName name, std::vector<MenuTemplateItem> items) override {
        m_.menus.push_back({std::move(name), std::move(items), owner_});
    }
    void accelerators(ResourceName name, std::vector<ACCEL> entries) override {
        // The table is made once, here. LoadAcceleratorsA hands out this same handle, and the
        // registration's destructor destroys it.
        m_.accelerators.push_back({std::move(name), createResourceAccelerators(entries), owner_});
    }
    void icon(ResourceName name, std::string description) override {
        auto icon = std::make_shared<IconObject>();
        icon->description = std::move(description);
        m_.icons.push_back({std::move(name), icons().insert<HICON>(icon), owner_});
    }
    // Registers an icon file in three forms: an IconObject with copies of the images, one RT_ICON
    // resource per image, and an RT_GROUP_ICON directory that refers to those by number. The
    // resources point into data, which must therefore outlive the registration.
    void iconFile(ResourceName name, const BYTE* data, std::size_t size,
                  std::string description) override {
        auto icon = std::make_shared<IconObject>();
        icon->description = std::move(description);
        // The group directory names each image by an RT_ICON number of this module.
        UINT nextId = 1;
        // Numbers continue after the highest in use, so a second file in the module does not
        // collide with the first: with 1 to 3 taken, the next image is 4.
        for (const auto& r : m_.resources)
            if (r.type.isInteger() && r.type.id() == 3 && r.name.isInteger())
                nextId = std::max(nextId, r.name.id() + 1);
        auto group = std::make_shared<std::vector<BYTE>>();
        // Missing or short data counts as no images; the icon and an empty group are registered
        // all the same.
        std::size_t count = data && size >= 6 ? word(data + 4) : 0;
        // The directory's header: reserved, type 1 for icons, and a count that is filled in after
        // the loop, since images that are skipped do not count.
        putWord(*group, 0);
        putWord(*group, 1);
        putWord(*group, 0);
        UINT kept = 0;
        // The second condition stops at a directory that is cut off before the count it states.
        for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
            const BYTE* entry = data + 6 + 16 * i;
            std::size_t length = dword(entry + 8);
            std::size_t offset = dword(entry + 12);
            // Compared by subtraction, so a large offset plus length cannot wrap. A skipped entry
            // uses up no number.
            if (length == 0 || offset > size || length > size - offset)
                continue;
            IconImage image;
            // The size is a single byte in the file, where 0 stands for 256.
            image.width = entry[0] ? entry[0] : 256;
            image.height = entry[1] ? entry[1] : 256;
            image.bitCount = word(entry + 6);
            image.bits.assign(data + offset, data + offset + length);
            icon->images.push_back(std::move(image));
            UINT id = nextId + kept++;
            m_.resources.push_back(
                {ResourceName(3u), ResourceName(id), 0, data + offset, length, nullptr, owner_});
            // File and group entries share their first 12 bytes. The group then has a two-byte
            // number where the file has a four-byte offset, so its entries are 14 bytes instead of
            // 16.
            group->insert(group->end(), entry, entry + 12);
            putWord(*group, id);
        }
        (*group)[4] = BYTE(kept & 0xFF);
        (*group)[5] = BYTE(kept >> 8);
        // The entry keeps group alive along with the pointer into it. The name is copied here
        // because the next statement moves it away.
        m_.resources.push_back(
            {ResourceName(14u), name, 0, group->data(), group->size(), group, owner_});
        m_.icons.push_back({std::move(name), icons().insert<HICON>(icon), owner_});
    }
    // Drops the 14-byte file header, so the resource begins with the header that LoadBitmapA
    // parses. Data too short for it is ignored without a report.
    void bitmapFile(ResourceName name, const BYTE* data, std::size_t size) override {
        constexpr std::size_t kFileHeader = 14;
        if (!data || size < kFileHeader)
            return;
        m_.resources.push_back({ResourceName(2u), std::move(name), 0, data + kFileHeader,
                                size - kFileHeader, nullptr, owner_});
    }
    // The bytes are referred to, not copied, and must stay in place as long as the registration.
    void resource(ResourceName type, ResourceName name, const BYTE* data, std::size_t size,
                  WORD language) override {
        m_.resources.push_back(
            {std::move(type), std::move(name), language, data, size, nullptr, owner_});
    }
    void statement(ResourceName type, ResourceName name, ResourceStatement statement) override {
        m_.statements.push_back({std::move(type), std::move(name), std::move(statement), owner_});
    }

private:
    ModuleObject& m_;
    const void* owner_;
};

// Fills menu from the items, one call per level. More than 32 levels below the top make the whole
// build fail; the caller then destroys the menu.
bool buildMenu(HMENU menu, const std::vector<MenuTemplateItem>& items, int depth) {
    if (depth > 32)
        return false;
    for (const auto& item : items) {
        // Tested first, so the separator flag wins over a popup flag or child items.
        if (item.flags & MF_SEPARATOR) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else if ((item.flags & MF_POPUP) || !item.items.empty()) {
            HMENU sub = CreatePopupMenu();
            if (!buildMenu(sub, item.items, depth + 1) ||
                !AppendMenuA(menu, (item.flags | MF_POPUP) & ~UINT(MF_SEPARATOR),
                             reinterpret_cast<UINT_PTR>(sub), item.text.c_str())) {
                // A submenu that was not attached has no parent to destroy it. Once attached, it
                // goes with its parent.
                DestroyMenu(sub);
                return false;
            }
        } else {
            AppendMenuA(menu, item.flags, item.id, item.text.c_str());
        }
    }
    return true;
}

// Win32's layouts of the resources that are declared as values rather than bytes, made when a
// program asks for their bytes. Under the module lock.
void appendUtf16(std::vector<BYTE>& out, const std::string& s, std::size_t& units) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t code = b;
        std::size_t length = 1;
        // Only these bytes can start a longer UTF-8 sequence. E2 82 AC has length 3, so E2 keeps
        // its low four bits, 2; adding six bits twice gives 0x82, then 0x20AC, one unit.
        if (b >= 0xC2 && b <= 0xF4) {
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            code = b & (0x7F >> length);
            // Checked before the loop, so a sequence cut off by the end of the text is not read
            // past it.
            bool valid = i + length <= s.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                valid = (c & 0xC0) == 0x80;
                code = (code << 6) | (c & 0x3F);
            }
            // A byte that starts no proper sequence stands for itself: a lone E9 is written as
            // 0x00E9, and reading goes on at the next byte.
            if (!valid) {
                code = b;
                length = 1;
            }
        }
        if (code >= 0x10000) {
            // Codes that do not fit in 16 bits take two units: 0x1F600 leaves 0xF600, whose upper
            // bits give 0xD83D and lower ten 0xDE00.
            code -= 0x10000;
            putWord(out, 0xD800 | (code >> 10));
            putWord(out, 0xDC00 | (code & 0x3FF));
            units += 2;
        } else {
            putWord(out, code);
            ++units;
        }
        i += length;
    }
}

// A popup is written as flags, text and then its children, without an id; other items as flags, id
// and text. Levels nested deeper than 32 are left out here, where buildMenu would fail.
void appendMenuItems(std::vector<BYTE>& out, const std::vector<MenuTemplateItem>& items,
                     int depth) {
    constexpr UINT kEnd = 0x80; // MF_END
    for (std::size_t i = 0; i < items.size() && depth <= 32; ++i) {
        const MenuTemplateItem& item = items[i];
        bool popup = (item.flags & MF_POPUP) || !item.items.empty();
        // The template has no separator flag: a separator shows by its id of 0 and the empty text
        // that separator() gives it.
        UINT flags = item.flags & ~UINT(MF_SEPARATOR | MF_POPUP);
        if (popup)
            flags |= MF_POPUP;
        // Marks the end of this level, which is how a reader knows to go back to the parent.
        if (i + 1 == items.size())
            flags |= kEnd;
        putWord(out, flags);
        if (!popup)
            putWord(out, item.flags & MF_SEPARATOR ? 0 : item.id);
        std::size_t units = 0;
        appendUtf16(out, item.text, units);
        putWord(out, 0);
        if (popup)
            appendMenuItems(out, item.items, depth + 1);
    }
}

// Called when findRaw found nothing. The layout joins the module's resources, so the next request
// finds it there until forgetMaterialized drops it. The answer points into that list and is good
// until the list changes.
const RawResource* materialize(ModuleObject& m, LPCSTR name, LPCSTR type) {
    if (!IS_INTRESOURCE(type) || !holds(m, name, type))
        return nullptr;
    auto bytes = std::make_shared<std::vector<BYTE>>();
    switch (UINT(reinterpret_cast<ULONG_PTR>(type))) {
    case 6: { // sixteen strings, each a length in UTF-16 units and its units
        UINT first = (UINT(reinterpret_cast<ULONG_PTR>(name)) - 1) * 16;
        for (UINT id = first; id < first + 16; ++id) {
            auto it = m.strings.find(id);
            // The length is written as a placeholder and set once the units are counted. An id
            // without a string keeps length 0, so the block still has sixteen entries and
            // positions match ids.
            std::size_t at = bytes->size();
            putWord(*bytes, 0);
            std::size_t units = 0;
            if (it != m.strings.end())
                appendUtf16(*bytes, it->second.value, units);
            (*bytes)[at] = BYTE(units & 0xFF);
            (*bytes)[at + 1] = BYTE((units >> 8) & 0xFF);
        }
        break;
    }
    case 9: { // eight bytes an entry: flags (0x80 on the last), key, command, padding
        HACCEL* table = findNamed(m.accelerators, name);
        // Without a buffer the call answers the number of entries, which sizes the one for the
        // second call.
        int count = table ? CopyAcceleratorTableA(*table, nullptr, 0) : 0;
        std::vector<ACCEL> entries(std::size_t(std::max(count, 0)));
        if (count > 0)
            CopyAcceleratorTableA(*table, entries.data(), count);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            putWord(*bytes, entries[i].fVirt | (i + 1 == entries.size() ? 0x80 : 0));
            putWord(*bytes, entries[i].key);
            putWord(*bytes, entries[i].cmd);
            putWord(*bytes, 0);
        }
        break;
    }
    case 4: { // a menu template: its header, then each item, the last of a level marked
        const auto* items = findNamed(m.menus, name);
        // Possible when holds was satisfied by a statement of this type rather than a declared
        // menu.
        if (!items)
            return nullptr;
        putWord(*bytes, 0); // version
        putWord(*bytes, 0); // offset to the items
        appendMenuItems(*bytes, *items, 0);
        break;
    }
    default:
        return nullptr;
    }
    m.resources.push_back({ResourceName(UINT(reinterpret_cast<ULONG_PTR>(type))),
                           ResourceName(name), 0, bytes->data(), bytes->size(), bytes,
                           &materializedOwner});
    return &m.resources.back();
}

} // namespace

// A pointer small enough to be an integer resource is kept as a number, so null becomes id 0,
// which matches then refuses to find.
ResourceName::ResourceName(const char* name) : id_(0) {
    if (IS_INTRESOURCE(name))
        id_ = UINT(reinterpret_cast<ULONG_PTR>(name));
    else
        name_ = name;
}

// Numbers match only numbers, and names match without regard to case.
bool ResourceName::matches(LPCSTR name) const {
    if (!name)
        return false;
    if (IS_INTRESOURCE(name))
        return isInteger() && id_ == UINT(reinterpret_cast<ULONG_PTR>(name));
    return !isInteger() && ::strcasecmp(name_.c_str(), name) == 0;
}

// The popup and separator flags are removed, since buildMenu and appendMenuItems would otherwise
// take the item for another kind.
MenuTemplateItem item(std::string text, UINT id, UINT flags) {
    return MenuTemplateItem{std::move(text), id, flags & ~UINT(MF_POPUP | MF_SEPARATOR), {}};
}
// The popup flag is set even when items is empty, so an empty submenu stays a submenu.
MenuTemplateItem popup(std::string text, std::vector<MenuTemplateItem> items, UINT flags) {
    return MenuTemplateItem{std::move(text), 0, UINT(flags | MF_POPUP), std::move(items)};
}
MenuTemplateItem separator() {
    return MenuTemplateItem{{}, 0, UINT(MF_SEPARATOR), {}};
}

// The address of declare tells which module the resources belong to; the reference taken here is
// given back in the destructor. Layouts made earlier are dropped first, so that a string block
// asked for before is laid out again with the new strings. declare runs under the module lock.
ResourceRegistration::ResourceRegistration(ResourceDeclaration declare)
    : module_(acquireModule(reinterpret_cast<const void*>(declare))) {
    auto m = moduleObject(module_);
    if (!m)
        return;
    std::lock_guard lock(moduleLock());
    forgetMaterialized(*m);
    ModuleBuilder builder(*m, this);
    declare(builder);
    m->hasResources = true;
}

// Removes what this registration added. Handles are collected under the lock before their entries
// go, and destroyed after it is released.
ResourceRegistration::~ResourceRegistration() {
    auto m = moduleObject(module_);
    if (m) {
        std::vector<HACCEL> tables;
        std::vector<HICON> moduleIcons;
        bool empty = false;
        {
            std::lock_guard lock(moduleLock());
            forgetMaterialized(*m);
            auto mine = [this](const auto& entry) { return entry.owner == this; };
            for (auto& a : m->accelerators)
                if (mine(a))
                    tables.push_back(a.value);
            for (auto& i : m->icons)
                if (mine(i))
                    moduleIcons.push_back(i.value);
            std::erase_if(m->accelerators, mine);
            std::erase_if(m->icons, mine);
            std::erase_if(m->menus, mine);
            std::erase_if(m->resources, mine);
            std::erase_if(m->statements, mine);
            // Strings are in a map, so the owner is in the second half of each element and the
            // shared test does not fit.
            std::erase_if(m->strings, [this](const auto& s) { return s.second.owner == this; });
            empty = m->accelerators.empty() && m->icons.empty() && m->menus.empty() &&
                    m->resources.empty() && m->statements.empty() && m->strings.empty();
            m->hasResources = !empty;
        }
        for (HACCEL h : tables)
            destroyResourceAccelerators(h);
        for (HICON h : moduleIcons)
            icons().remove(h);
        // Other registrations still have entries in the module, so it stays in the search order
        // and only this reference is given back.
        if (!empty) {
            releaseModule(module_);
            return;
        }
    }
    // Taken out of the search order before the release, so the order does not name the module once
    // this reference is gone.
    removeResourceModule(module_);
    releaseModule(module_);
}

// Null goes back to searching the executable first.
void setApplicationModule(HMODULE module) {
    std::lock_guard lock(chainLock());
    chain().application = module;
}

// Null and modules already in the list are ignored, so adding one twice does not change its place.
void addResourceModule(HMODULE module) {
    if (!module)
        return;
    std::lock_guard lock(chainLock());
    auto& ext = chain().extensions;
    if (std::find(ext.begin(), ext.end(), module) == ext.end())
        ext.push_back(module);
}

// Also ends the module's role as the application, after which the executable takes the first place
// again.
void removeResourceModule(HMODULE module) {
    std::lock_guard lock(chainLock());
    auto& ext = chain().extensions;
    ext.erase(std::remove(ext.begin(), ext.end(), module), ext.end());
    if (chain().application == module)
        chain().application = nullptr;
}

// Answers a copy, so callers can search without the chain's lock. An extension that is also the
// application, or the executable standing in for it, appears once.
std::vector<HMODULE> resourceSearchOrder() {
    std::vector<HMODULE> order;
    std::lock_guard lock(chainLock());
    order.push_back(chain().application ? chain().application : executableModule());
    for (HMODULE m : chain().extensions)
        if (std::find(order.begin(), order.end(), m) == order.end())
            order.push_back(m);
    return order;
}

// The lock is taken for one module at a time, so the answer describes the moment of the look.
HMODULE findResourceModule(LPCSTR name, LPCSTR type) {
    for (HMODULE module : resourceSearchOrder()) {
        auto m = moduleObject(module);
        if (!m)
            continue;
        std::lock_guard lock(moduleLock());
        if (holds(*m, name, type))
            return module;
    }
    return nullptr;
}

std::string iconDescription(HICON icon) {
    auto i = icons().find(icon);
    return i ? i->description : std::string();
}

std::vector<IconImage> iconImages(HICON icon) {
    auto i = icons().find(icon);
    return i ? i->images : std::vector<IconImage>();
}

// Module order counts first, then the order of declaration; icons without images are passed over.
// The handles are copied under the lock and looked up after it, and one removed in between just
// gives no images.
std::vector<IconImage> applicationIconImages() {
    for (HMODULE module : resourceSearchOrder()) {
        auto m = moduleObject(module);
        if (!m)
            continue;
        std::vector<HICON> declared;
        {
            std::lock_guard lock(moduleLock());
            for (const auto& i : m->icons)
                declared.push_back(i.value);
        }
        for (HICON icon : declared)
            if (auto images = iconImages(icon); !images.empty())
                return images;
    }
    return {};
}

// Copies the first match while the lock is held; out is left as it was when the answer is false.
bool findResourceStatement(HMODULE module, LPCSTR name, LPCSTR type, ResourceStatement& out) {
    auto m = moduleOrExecutable(module);
    if (!m || !name || !type)
        return false;
    std::lock_guard lock(moduleLock());
    for (const auto& kept : m->statements) {
        if (kept.type.matches(type) && kept.name.matches(name)) {
            out = kept.statement;
            return true;
        }
    }
    return false;
}

} // namespace afx::platform

using namespace afx::platform;

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    auto m = moduleOrExecutable(hModule);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(moduleLock());
    if (!holds(*m, lpName, lpType)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& records = resourceRecords();
    // The executable is recorded by its own handle, so asking with null or with that handle gives
    // the same HRSRC.
    ResourceRecord record{hModule ? hModule : executableModule(), nameKey(lpType), nameKey(lpName)};
    std::size_t index = 0;
    for (; index < records.size(); ++index)
        if (records[index].module == record.module && records[index].type == record.type &&
            records[index].name == record.name)
            break;
    if (index == records.size())
        records.push_back(record);
    // Counted from 1, as recordOf expects: the first record gives the tag with 1 in its low bits.
    return reinterpret_cast<HRSRC>(kResourceTag | (index + 1));
}

HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    // Each resource is held in one language; any language asked for finds it, as the neutral
    // language does on Win32.
    (void)wLanguage;
    return FindResourceA(hModule, lpName, lpType);
}

namespace {

// Under the module lock: the record an HRSRC or a loaded handle names, checked.
const ResourceRecord* recordOf(const void* handle, std::uintptr_t tag) {
    // Refuses a wrong tag, position 0 and positions past the end, so null and handles of other
    // kinds give no record.
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & kTagMask) != tag)
        return nullptr;
    std::size_t index = value & ~kTagMask;
    auto& records = resourceRecords();
    return index >= 1 && index <= records.size() ? &records[index - 1] : nullptr;
}

// The bytes of a record's resource, made if it is declared as values. Under the module lock.
const RawResource* rawOf(const ResourceRecord& record) {
    auto m = moduleObject(record.module);
    if (!m)
        return nullptr;
    // Reverses nameKey: "#7" becomes the integer resource 7. Other keys are answered as a pointer
    // into the record's own string, which is why the key is taken by reference.
    auto asName = [](const std::string& key) {
        return key[0] == '#' ? MAKEINTRESOURCE(std::stoul(key.substr(1))) : key.c_str();
    };
    LPCSTR name = asName(record.name);
    LPCSTR type = asName(record.type);
    if (const RawResource* raw = findRaw(*m, name, type))
        return raw;
    return materialize(*m, name, type);
}

} // namespace

// The module must be the one the resource was found in. The bytes are resolved, and laid out if
// need be, already here, so missing data is reported now and not by LockResource.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    std::lock_guard lock(moduleLock());
    const ResourceRecord* record = recordOf(hResInfo, kResourceTag);
    HMODULE module = hModule ? hModule : executableModule();
    if (!record || record->module != module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!rawOf(*record)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto value = reinterpret_cast<std::uintptr_t>(hResInfo);
    return reinterpret_cast<HGLOBAL>(kLoadedTag | (value & ~kTagMask));
}

// Resolves the record again rather than keeping a pointer since LoadResource, so a resource
// dropped in between gives null.
LPVOID WINAPI LockResource(HGLOBAL hResData) {
    std::lock_guard lock(moduleLock());
    const ResourceRecord* record = recordOf(hResData, kLoadedTag);
    const RawResource* raw = record ? rawOf(*record) : nullptr;
    if (!raw) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Read-only data, as on Win32, where the pointer is into the module's image.
    return const_cast<BYTE*>(raw->data);
}

// Takes the HRSRC, not the loaded handle. For resources declared as values this may be what lays
// out the bytes, and the size is that of the layout.
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    std::lock_guard lock(moduleLock());
    const ResourceRecord* record = recordOf(hResInfo, kResourceTag);
    HMODULE module = hModule ? hModule : executableModule();
    const RawResource* raw = record && record->module == module ? rawOf(*record) : nullptr;
    if (!raw) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(raw->size);
}

BOOL WINAPI FreeResource(HGLOBAL hResData) {
    (void)hResData;
    return FALSE; // Win32's answer: there was nothing to free
}

// Answers the length without the terminator. An empty text counts as not found, and the buffer, if
// it has room, is then set to an empty string.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    auto m = moduleOrExecutable(hInstance);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(moduleLock());
    auto it = m->strings.find(uID);
    if (it == m->strings.end() || it->second.value.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (cchBufferMax > 0)
            lpBuffer[0] = '\0';
        return 0;
    }
    // The pointer leads into the module's own entry and lasts until that string is replaced or its
    // registration ends.
    if (cchBufferMax == 0) {
        // The documented zero-size form: a read-only pointer to the text itself.
        *reinterpret_cast<const char**>(lpBuffer) = it->second.value.c_str();
        return int(it->second.value.size());
    }
    if (cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& text = it->second.value;
    // One place is kept for the terminator: "Cancel" in a buffer of 5 gives "Canc" and the answer
    // 4, and a buffer of 1 gives an empty string and 0.
    std::size_t n = std::min<std::size_t>(text.size(), std::size_t(cchBufferMax) - 1);
    std::memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return int(n);
}

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    auto m = moduleOrExecutable(hInstance);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::vector<MenuTemplateItem> items;
    {
        std::lock_guard lock(moduleLock());
        auto* found = lpMenuName ? findNamed(m->menus, lpMenuName) : nullptr;
        if (!found) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Copied so that the menu is built after the module lock is let go.
        items = *found;
    }
    // Each call makes a new menu, which is the caller's to destroy, whereas accelerators and icons
    // are shared handles.
    HMENU menu = CreateMenu();
    if (!buildMenu(menu, items, 0)) {
        DestroyMenu(menu);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return menu;
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
    auto m = moduleOrExecutable(hInstance);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(moduleLock());
    auto* found = lpTableName ? findNamed(m->accelerators, lpTableName) : nullptr;
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The registration's own handle, the same for each call; it ends with the registration.
    return *found;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // No instance means the system icons here, not the executable's.
    if (!hInstance) {
        if (HICON stock = systemIcons().find(lpIconName))
            return stock;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto m = moduleObject(hInstance);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(moduleLock());
    auto* found = findNamed(m->icons, lpIconName);
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return *found;
}

// The first module in the search order that has the id wins. An empty text counts as found, unlike
// in LoadStringA, and on FALSE the string keeps its old contents.
BOOL CString::LoadString(UINT nID) {
    for (HMODULE module : resourceSearchOrder()) {
        auto m = moduleObject(module);
        if (!m)
            continue;
        std::lock_guard lock(moduleLock());
        auto it = m->strings.find(nID);
        if (it != m->strings.end()) {
            *this = it->second.value.c_str();
            return TRUE;
        }
    }
    return FALSE;
}
