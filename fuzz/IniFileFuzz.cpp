// Feeds arbitrary bytes to the INI reader and editor. Besides not crashing, lookups through the
// key index and by scanning must agree, and an edit must read back as written and must leave
// every other section's keys as they were.
#include "platform/kernel/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

using afx::platform::IniFile;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool sameName(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The value of every key of every section but one, by the names as the file spells them.
std::map<std::string, std::string> snapshot(const IniFile& ini, const std::string& except) {
    std::map<std::string, std::string> values;
    for (const auto& section : ini.sectionNames()) {
        if (!sameName(section, except)) {
            const auto keys = ini.keyNames(section);
            for (const auto& key : *keys)
                values[section + "\n" + key] = std::string(*ini.value(section, key));
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini(text);
    IniFile indexed(text);
    indexed.buildKeyIndex();
    auto sections = ini.sectionNames();
    check(indexed.sectionNames() == sections);
    for (const auto& section : sections) {
        auto keys = ini.keyNames(section);
        check(keys.has_value());
        for (const auto& key : *keys) {
            check(ini.value(section, key).has_value());
            check(indexed.value(section, key) == ini.value(section, key));
        }
    }

    // Edit the first section (or a new one) the way a writer would.
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    if (section.find_first_of("\r\n]") != std::string::npos)
        return 0;
    const auto others = snapshot(ini, section);
    const std::size_t before = ini.text().size();

    IniFile edited(ini.text());
    edited.setValue(section, "fuzzkey", "fuzz value");
    check(edited.value(section, "fuzzkey") == std::string_view("fuzz value"));
    check(snapshot(edited, section) == others);
    check(edited.text().size() >= before);

    edited.removeKey(section, "fuzzkey");
    check(!edited.value(section, "fuzzkey"));
    check(snapshot(edited, section) == others);

    edited.removeSection(section);
    check(!edited.keyNames(section));
    check(snapshot(edited, section) == others);
    return 0;
}
