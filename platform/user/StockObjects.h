// StockObjects: the system's predefined objects of one kind (cursors, icons), which the load
// functions answer for a null instance and an integer name. Each table is made once and lives
// for the whole process, so its handles are always valid and never count as new objects.
#pragma once

#include "platform/base/Types.h"

#include <initializer_list>
#include <vector>

namespace afx::platform {

template <class Handle> class StockObjects {
public:
    struct Entry {
        UINT id;
        const char* name;
    };

    // make(name) registers one object and answers its handle.
    template <class Make> StockObjects(std::initializer_list<Entry> entries, Make make) {
        objects_.reserve(entries.size());
        for (const Entry& e : entries)
            objects_.push_back({e.id, make(e.name)});
    }

    // The stock object for an integer resource name; nullptr for any other name.
    Handle find(LPCSTR name) const {
        if (name == nullptr || !IS_INTRESOURCE(name))
            return nullptr;
        UINT id = UINT(reinterpret_cast<ULONG_PTR>(name));
        for (const Object& o : objects_)
            if (o.id == id)
                return o.handle;
        return nullptr;
    }

private:
    struct Object {
        UINT id;
        Handle handle;
    };
    std::vector<Object> objects_;
};

} // namespace afx::platform
