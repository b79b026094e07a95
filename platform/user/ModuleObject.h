// A loaded module and the resources it declared. Internal to the user layer.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {

// A declared resource with the registration that declared it, so that each registration of a
// module withdraws only its own.
template <class T> struct Declared {
    ResourceName name;
    T value;
    const void* owner = nullptr;
};

// A resource kept as bytes: either the module's static data or bytes made at registration.
struct RawResource {
    ResourceName type;
    ResourceName name;
    WORD language = 0;
    const BYTE* data = nullptr;
    std::size_t size = 0;
    std::shared_ptr<const std::vector<BYTE>> made;
    const void* owner = nullptr;
};

struct KeptStatement {
    ResourceName type;
    ResourceName name;
    ResourceStatement statement;
    const void* owner = nullptr;
};

struct ModuleObject {
    const void* linkMap = nullptr; // the dynamic loader's identity of the module
    bool executable = false;
    std::string path;
    int references = 0;
    bool hasResources = false;
    std::map<UINT, Declared<std::string>> strings;
    std::vector<Declared<std::vector<MenuTemplateItem>>> menus;
    std::vector<Declared<HACCEL>> accelerators;
    std::vector<Declared<HICON>> icons;
    std::vector<RawResource> resources;
    std::vector<KeptStatement> statements;
};

// Guards every module's resources.
std::mutex& moduleLock();
std::shared_ptr<ModuleObject> moduleObject(HMODULE module);
// The module holding an address, entered with one more reference (made if it is new).
HMODULE acquireModule(const void* address);
// Drops a reference; the module's handle goes with the last one (never the executable's).
void releaseModule(HMODULE module);
HMODULE executableModule();

// Accelerator tables owned by modules (defined with the accelerators).
HACCEL createResourceAccelerators(const std::vector<ACCEL>& entries);
void destroyResourceAccelerators(HACCEL table);

} // namespace afx::platform
