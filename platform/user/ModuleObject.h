// A loaded module and the resources it declared. Internal to the user layer.
#pragma once

#include "platform/base/Types.h"
#include "platform/user/Resources.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace afx::platform {

struct ModuleObject {
    const void* linkMap = nullptr; // the dynamic loader's identity of the module
    bool executable = false;
    std::string path;
    int references = 0;
    bool hasResources = false;
    std::map<UINT, std::string> strings;
    std::vector<std::pair<ResourceName, std::vector<MenuTemplateItem>>> menus;
    std::vector<std::pair<ResourceName, HACCEL>> accelerators;
    std::vector<std::pair<ResourceName, HICON>> icons;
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
