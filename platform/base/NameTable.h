// Names that many entries share and few differ (a program's window classes), each kept once for
// the life of the table, so that an entry holds a pointer to its name instead of a copy. Looking
// up a name the table has allocates nothing.
//
// Not thread-safe: its owner guards it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace afx::platform {

class NameTable {
public:
    // The table's copy of name, made the first time it is asked for; it stays where it is.
    const std::string& intern(std::string_view name) {
        auto it = names_.find(name);
        if (it == names_.end())
            it = names_.emplace(name).first;
        return *it;
    }

private:
    std::set<std::string, std::less<>> names_;
};

} // namespace afx::platform
