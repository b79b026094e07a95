#include "platform/kernel/IniFile.h"

namespace afx::platform {

namespace {

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view dropQuotes(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

} // namespace

std::size_t IniFile::NoCaseHash::operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(foldCase(c));
        h *= 1099511628211ull;
    }
    return h;
}

bool IniFile::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

IniFile::IniFile(std::string text) : text_(std::move(text)) {
    parse();
}

void IniFile::parse() {
    lines_.clear();
    sections_.clear();
    sectionIndex_.clear();
    const std::string_view all(text_);
    std::size_t at = 0;
    while (at < all.size()) {
        Line line;
        line.begin = at;
        std::size_t nl = all.find('\n', at);
        if (nl == std::string_view::npos) {
            line.length = all.size() - at;
            line.end = all.size();
        } else {
            line.length = nl - at;
            if (line.length > 0 && all[nl - 1] == '\r')
                --line.length;
            line.end = nl + 1;
        }
        at = line.end;

        std::string_view text = lineText(line);
        std::string_view body = trim(text);
        std::size_t index = lines_.size();
        if (body.empty()) {
            line.kind = LineKind::Blank;
        } else if (body.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (body.front() == '[') {
            std::size_t close = body.find(']');
            if (close == std::string_view::npos) {
                line.kind = LineKind::Malformed;
            } else {
                line.kind = LineKind::Section;
                Section section;
                section.header = section.lastLine = section.lastKey = index;
                section.name = std::string(trim(body.substr(1, close - 1)));
                sectionIndex_.try_emplace(section.name, sections_.size());
                sections_.push_back(std::move(section));
            }
        } else if (std::size_t eq = text.find('='); eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            std::size_t v = eq + 1;
            while (v < text.size() && isBlank(text[v]))
                ++v;
            line.valueAt = line.begin + v;
            if (!sections_.empty()) {
                Section& section = sections_.back();
                std::string name(trim(text.substr(0, eq)));
                auto [it, added] = section.keys.try_emplace(
                    name, Key{index, std::string(dropQuotes(trim(text.substr(eq + 1))))});
                if (added)
                    section.keyOrder.push_back(it->first);
            }
        } else {
            line.kind = LineKind::Malformed;
        }
        if (!sections_.empty()) {
            Section& section = sections_.back();
            section.lastLine = index;
            if (line.kind == LineKind::Key || line.kind == LineKind::Malformed)
                section.lastKey = index;
        }
        lines_.push_back(line);
    }
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    auto it = sectionIndex_.find(name);
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string_view> IniFile::value(std::string_view section,
                                               std::string_view key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    auto it = s->keys.find(key);
    if (it == s->keys.end())
        return std::nullopt;
    return std::string_view(it->second.value);
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sectionIndex_.find(sections_[i].name)->second == i)
            names.push_back(sections_[i].name);
    }
    return names;
}

std::optional<std::vector<std::string>> IniFile::keyNames(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    return s->keyOrder;
}

std::string_view IniFile::newline() const {
    for (const Line& line : lines_) {
        std::size_t ending = line.end - line.begin - line.length;
        if (ending == 2)
            return "\r\n";
        if (ending == 1)
            return "\n";
    }
    return "\n";
}

void IniFile::replace(std::size_t at, std::size_t length, std::string_view with) {
    text_.replace(at, length, with);
    parse();
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view nl = newline();
    const Section* s = findSection(section);
    if (!s) {
        std::string add;
        if (!text_.empty() && text_.back() != '\n')
            add += nl;
        add.append("[").append(section).append("]").append(nl);
        add.append(key).append("=").append(value).append(nl);
        replace(text_.size(), 0, add);
        return true;
    }
    if (auto it = s->keys.find(key); it != s->keys.end()) {
        const Line& line = lines_[it->second.line];
        std::size_t valueLength = line.begin + line.length - line.valueAt;
        if (std::string_view(text_).substr(line.valueAt, valueLength) == value)
            return false;
        replace(line.valueAt, valueLength, value);
        return true;
    }
    const Line& after = lines_[s->lastKey];
    std::string add;
    if (after.end == after.begin + after.length) { // the file's last line, without an ending
        add.append(nl).append(key).append("=").append(value);
    } else {
        add.append(key).append("=").append(value).append(nl);
    }
    replace(after.end, 0, add);
    return true;
}

bool IniFile::removeKey(std::string_view section, std::string_view key) {
    const Section* s = findSection(section);
    if (!s)
        return false;
    NoCaseEqual same;
    bool changed = false;
    for (std::size_t i = s->lastLine; i > s->header; --i) {
        const Line& line = lines_[i];
        if (line.kind != LineKind::Key)
            continue;
        std::string_view text = lineText(line);
        if (!same(trim(text.substr(0, text.find('='))), key))
            continue;
        text_.erase(line.begin, line.end - line.begin);
        changed = true;
    }
    if (changed)
        parse();
    return changed;
}

bool IniFile::removeSection(std::string_view section) {
    NoCaseEqual same;
    bool changed = false;
    for (std::size_t i = sections_.size(); i-- > 0;) {
        const Section& s = sections_[i];
        if (!same(s.name, section))
            continue;
        std::size_t begin = lines_[s.header].begin;
        text_.erase(begin, lines_[s.lastLine].end - begin);
        changed = true;
    }
    if (changed)
        parse();
    return changed;
}

} // namespace afx::platform
