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

struct IconObject {
    std::string description;
};
HandleTable<IconObject>& icons() {
    static auto* t = new HandleTable<IconObject>(HandleKind::Icon);
    return *t;
}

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
// other handle or small integer is mistaken for one.
constexpr std::uintptr_t kResourceTag = std::uintptr_t(0x52) << 56;
struct ResourceRecord {
    HMODULE module;
    std::string type;
    std::string name;
};
std::vector<ResourceRecord>& resourceRecords() {
    static auto* v = new std::vector<ResourceRecord>;
    return *v;
}

std::string nameKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(UINT(reinterpret_cast<ULONG_PTR>(name)));
    std::string s = name;
    for (auto& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Chain {
    HMODULE application = nullptr;
    std::vector<HMODULE> extensions;
};
Chain& chain() {
    static auto* c = new Chain;
    return *c;
}
std::mutex& chainLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::shared_ptr<ModuleObject> moduleOrExecutable(HINSTANCE instance) {
    return moduleObject(instance ? instance : executableModule());
}

template <class List> auto findNamed(List& list, LPCSTR name) -> decltype(&list.front().second) {
    for (auto& [n, value] : list)
        if (n.matches(name))
            return &value;
    return nullptr;
}

// Under the module lock.
bool holds(const ModuleObject& m, LPCSTR name, LPCSTR type) {
    if (!name || !type || !IS_INTRESOURCE(type))
        return false;
    switch (UINT(reinterpret_cast<ULONG_PTR>(type))) {
    case 6: { // RT_STRING: strings come in blocks of sixteen, named by (id / 16) + 1
        if (!IS_INTRESOURCE(name))
            return false;
        UINT block = UINT(reinterpret_cast<ULONG_PTR>(name));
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

class ModuleBuilder : public ResourceBuilder {
public:
    explicit ModuleBuilder(ModuleObject& m) : m_(m) {}
    void string(UINT id, std::string text) override { m_.strings[id] = std::move(text); }
    void menu(ResourceName name, std::vector<MenuTemplateItem> items) override {
        m_.menus.emplace_back(std::move(name), std::move(items));
    }
    void accelerators(ResourceName name, std::vector<ACCEL> entries) override {
        m_.accelerators.emplace_back(std::move(name), createResourceAccelerators(entries));
    }
    void icon(ResourceName name, std::string description) override {
        auto icon = std::make_shared<IconObject>();
        icon->description = std::move(description);
        m_.icons.emplace_back(std::move(name), icons().insert<HICON>(icon));
    }

private:
    ModuleObject& m_;
};

bool buildMenu(HMENU menu, const std::vector<MenuTemplateItem>& items, int depth) {
    if (depth > 32)
        return false;
    for (const auto& item : items) {
        if (item.flags & MF_SEPARATOR) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else if ((item.flags & MF_POPUP) || !item.items.empty()) {
            HMENU sub = CreatePopupMenu();
            if (!buildMenu(sub, item.items, depth + 1) ||
                !AppendMenuA(menu, (item.flags | MF_POPUP) & ~UINT(MF_SEPARATOR),
                             reinterpret_cast<UINT_PTR>(sub), item.text.c_str())) {
                DestroyMenu(sub);
                return false;
            }
        } else {
            AppendMenuA(menu, item.flags, item.id, item.text.c_str());
        }
    }
    return true;
}

} // namespace

ResourceName::ResourceName(const char* name) : id_(0) {
    if (IS_INTRESOURCE(name))
        id_ = UINT(reinterpret_cast<ULONG_PTR>(name));
    else
        name_ = name;
}

bool ResourceName::matches(LPCSTR name) const {
    if (!name)
        return false;
    if (IS_INTRESOURCE(name))
        return isInteger() && id_ == UINT(reinterpret_cast<ULONG_PTR>(name));
    return !isInteger() && ::strcasecmp(name_.c_str(), name) == 0;
}

MenuTemplateItem item(std::string text, UINT id, UINT flags) {
    return MenuTemplateItem{std::move(text), id, flags & ~UINT(MF_POPUP | MF_SEPARATOR), {}};
}
MenuTemplateItem popup(std::string text, std::vector<MenuTemplateItem> items, UINT flags) {
    return MenuTemplateItem{std::move(text), 0, UINT(flags | MF_POPUP), std::move(items)};
}
MenuTemplateItem separator() {
    return MenuTemplateItem{{}, 0, UINT(MF_SEPARATOR), {}};
}

ResourceRegistration::ResourceRegistration(ResourceDeclaration declare)
    : module_(acquireModule(reinterpret_cast<const void*>(declare))) {
    auto m = moduleObject(module_);
    if (!m)
        return;
    std::lock_guard lock(moduleLock());
    ModuleBuilder builder(*m);
    declare(builder);
    m->hasResources = true;
}

ResourceRegistration::~ResourceRegistration() {
    auto m = moduleObject(module_);
    if (m) {
        std::vector<HACCEL> tables;
        std::vector<HICON> moduleIcons;
        {
            std::lock_guard lock(moduleLock());
            for (auto& [n, h] : m->accelerators)
                tables.push_back(h);
            for (auto& [n, h] : m->icons)
                moduleIcons.push_back(h);
            m->accelerators.clear();
            m->icons.clear();
            m->menus.clear();
            m->strings.clear();
            m->hasResources = false;
        }
        for (HACCEL h : tables)
            destroyResourceAccelerators(h);
        for (HICON h : moduleIcons)
            icons().remove(h);
    }
    removeResourceModule(module_);
    releaseModule(module_);
}

void setApplicationModule(HMODULE module) {
    std::lock_guard lock(chainLock());
    chain().application = module;
}

void addResourceModule(HMODULE module) {
    if (!module)
        return;
    std::lock_guard lock(chainLock());
    auto& ext = chain().extensions;
    if (std::find(ext.begin(), ext.end(), module) == ext.end())
        ext.push_back(module);
}

void removeResourceModule(HMODULE module) {
    std::lock_guard lock(chainLock());
    auto& ext = chain().extensions;
    ext.erase(std::remove(ext.begin(), ext.end(), module), ext.end());
    if (chain().application == module)
        chain().application = nullptr;
}

std::vector<HMODULE> resourceSearchOrder() {
    std::vector<HMODULE> order;
    std::lock_guard lock(chainLock());
    order.push_back(chain().application ? chain().application : executableModule());
    for (HMODULE m : chain().extensions)
        if (std::find(order.begin(), order.end(), m) == order.end())
            order.push_back(m);
    return order;
}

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
    ResourceRecord record{hModule ? hModule : executableModule(), nameKey(lpType), nameKey(lpName)};
    std::size_t index = 0;
    for (; index < records.size(); ++index)
        if (records[index].module == record.module && records[index].type == record.type &&
            records[index].name == record.name)
            break;
    if (index == records.size())
        records.push_back(record);
    return reinterpret_cast<HRSRC>(kResourceTag | (index + 1));
}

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
    if (it == m->strings.end() || it->second.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (cchBufferMax > 0)
            lpBuffer[0] = '\0';
        return 0;
    }
    if (cchBufferMax == 0) {
        // The documented zero-size form: a read-only pointer to the text itself.
        *reinterpret_cast<const char**>(lpBuffer) = it->second.c_str();
        return int(it->second.size());
    }
    if (cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = std::min<std::size_t>(it->second.size(), std::size_t(cchBufferMax) - 1);
    std::memcpy(lpBuffer, it->second.data(), n);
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
        items = *found;
    }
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
    return *found;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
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

BOOL CString::LoadString(UINT nID) {
    for (HMODULE module : resourceSearchOrder()) {
        auto m = moduleObject(module);
        if (!m)
            continue;
        std::lock_guard lock(moduleLock());
        auto it = m->strings.find(nID);
        if (it != m->strings.end()) {
            *this = it->second.c_str();
            return TRUE;
        }
    }
    return FALSE;
}
