#include "platform/kernel/IniFile.h"

#include <algorithm>

namespace afx::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
    stale_ = false;
    keysIndexed_ = false;
    lines_.clear();
    sections_.clear();
    sectionIndex_.clear();
    const std::string_view all(text_);
    // A byte-order mark, as editors on other systems write, stays but is not part of a line.
    std::size_t at = all.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // Room for lines of 16 bytes or more, as nearly all are: the vector is not regrown and
    // its entries are not moved, and the text is not read once more just to count its lines.
    // Room left over when the lines are long is given back at the end.
    lines_.reserve(all.size() / 16 + 1);
    while (at < all.size()) {
        const std::size_t index = lines_.size();
        Line& line = lines_.emplace_back();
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
                section.name = trim(body.substr(1, close - 1));
                auto [first, isFirst] = sectionIndex_.try_emplace(section.name, sections_.size());
                if (!isFirst) {
                    std::size_t last = first->second;
                    while (sections_[last].next != kNone)
                        last = sections_[last].next;
                    sections_[last].next = sections_.size();
                }
                sections_.push_back(std::move(section));
            }
        } else if (std::size_t eq = text.find('='); eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            std::size_t v = eq + 1;
            while (v < text.size() && isBlank(text[v]))
                ++v;
            line.valueAt = line.begin + v;
            line.name = trim(text.substr(0, eq));
            line.value = dropQuotes(trim(text.substr(eq + 1)));
        } else {
            line.kind = LineKind::Malformed;
        }
        if (!sections_.empty()) {
            Section& section = sections_.back();
            section.lastLine = index;
            if (line.kind == LineKind::Key || line.kind == LineKind::Malformed)
                section.lastKey = index;
        }
    }
    if (lines_.capacity() > 2 * lines_.size() + 64)
        lines_.shrink_to_fit();
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    refresh();
    auto it = sectionIndex_.find(trim(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

void IniFile::buildKeyIndex() {
    refresh();
    for (const auto& [name, first] : sectionIndex_) {
        Section& section = sections_[first];
        section.keys.clear();
        for (const Section* part = &section; part; part = nextPart(*part)) {
            for (std::size_t i = part->header + 1; i <= part->lastLine; ++i) {
                if (lines_[i].kind == LineKind::Key)
                    section.keys.try_emplace(lines_[i].name, i);
            }
        }
    }
    keysIndexed_ = true;
}

std::optional<std::size_t> IniFile::findKey(const Section& section, std::string_view key) const {
    key = trim(key);
    if (keysIndexed_) {
        auto it = section.keys.find(key);
        if (it == section.keys.end())
            return std::nullopt;
        return it->second;
    }
    NoCaseEqual same;
    for (const Section* part = &section; part; part = nextPart(*part)) {
        for (std::size_t i = part->header + 1; i <= part->lastLine; ++i) {
            if (lines_[i].kind == LineKind::Key && same(lines_[i].name, key))
                return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> IniFile::value(std::string_view section,
                                               std::string_view key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    auto line = findKey(*s, key);
    if (!line)
        return std::nullopt;
    return lines_[*line].value;
}

std::vector<std::string> IniFile::sectionNames() const {
    refresh();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sectionIndex_.find(sections_[i].name)->second == i)
            names.emplace_back(sections_[i].name);
    }
    return names;
}

std::optional<std::vector<std::string>> IniFile::keyNames(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    std::vector<std::string> names;
    NoCaseMap<bool> seen;
    for (const Section* part = s; part; part = nextPart(*part)) {
        for (std::size_t i = part->header + 1; i <= part->lastLine; ++i) {
            if (lines_[i].kind == LineKind::Key && seen.try_emplace(lines_[i].name, true).second)
                names.emplace_back(lines_[i].name);
        }
    }
    return names;
}

std::string_view IniFile::newline() const {
    refresh();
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
    stale_ = true;
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    const std::string_view nl = newline();
    const Section* s = findSection(section);
    if (!s) {
        std::string add;
        if (!text_.empty() && text_.back() != '\n' && text_ != kByteOrderMark)
            add += nl;
        add.append("[").append(section).append("]").append(nl);
        add.append(key).append("=").append(value).append(nl);
        replace(text_.size(), 0, add);
        return true;
    }
    if (auto found = findKey(*s, key)) {
        const Line& line = lines_[*found];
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
    key = trim(key);
    NoCaseEqual same;
    std::vector<const Line*> doomed;
    for (const Section* part = s; part; part = nextPart(*part)) {
        for (std::size_t i = part->header + 1; i <= part->lastLine; ++i) {
            if (lines_[i].kind == LineKind::Key && same(lines_[i].name, key))
                doomed.push_back(&lines_[i]);
        }
    }
    // From the end, so that the offsets of the lines still to go stay valid.
    std::reverse(doomed.begin(), doomed.end());
    for (const Line* line : doomed)
        text_.erase(line->begin, line->end - line->begin);
    if (!doomed.empty())
        stale_ = true;
    return !doomed.empty();
}

bool IniFile::removeSection(std::string_view section) {
    refresh();
    section = trim(section);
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
        stale_ = true;
    return changed;
}

} // namespace afx::platform
