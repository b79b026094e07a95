/*
 * Reads and edits INI text held in one string, on two paths that both get their lines from
 * readLine through scan. Queries go through refresh, which runs parse when the text has changed,
 * and then use the tables of lines and sections. Edits scan the text directly, work out byte
 * offsets and finish in replace or erase, which mark the tables stale. Names and values in the
 * tables are views into the text, so an edit invalidates them.
 */
#include "platform/kernel/IniFile.h"

#include <algorithm>

namespace afx::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must match exactly.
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

// Strips one pair at most; the size test keeps a lone quote from counting as both ends.
std::string_view dropQuotes(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

} // namespace

// Must fold exactly as NoCaseEqual does, since an unordered_map finds equal names only if their
// hashes are equal.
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

IniFile::Line IniFile::readLine(std::size_t at) const {
    const std::string_view all(text_);
    Line line;
    line.begin = at;
    std::size_t nl = all.find('\n', at);
    if (nl == std::string_view::npos) {
        line.length = all.size() - at;
        line.end = all.size();
    } else {
        // For "k=1\r\n" at offset 0, length becomes 3 and end 5, so the next line starts past both
        // ending bytes.
        line.length = nl - at;
        if (line.length > 0 && all[nl - 1] == '\r')
            --line.length;
        line.end = nl + 1;
    }
    const std::string_view text = all.substr(at, line.length);
    const std::string_view body = trim(text);
    if (body.empty()) {
        line.kind = LineKind::Blank;
    } else if (body.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (body.front() == '[') {
        // Text after the first ']' is ignored, and "[a=b]" is a section because this test comes
        // before the search for '='.
        std::size_t close = body.find(']');
        if (close == std::string_view::npos) {
            line.kind = LineKind::Malformed;
        } else {
            line.kind = LineKind::Section;
            line.name = trim(body.substr(1, close - 1));
        }
    } else if (std::size_t eq = text.find('='); eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        // Counts from the untrimmed text so that valueAt is a position in the file: "k = 5" at
        // offset 10 gives 14.
        std::size_t v = eq + 1;
        while (v < text.size() && isBlank(text[v]))
            ++v;
        line.valueAt = at + v;
        line.name = trim(text.substr(0, eq));
        line.value = dropQuotes(trim(text.substr(eq + 1)));
    } else {
        line.kind = LineKind::Malformed;
    }
    return line;
}

template <class Visit>
void IniFile::scan(Visit&& visit) const {
    // A byte-order mark, as editors on other systems write, stays but is not part of a line.
    std::size_t at = std::string_view(text_).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (at < text_.size()) {
        const Line line = readLine(at);
        at = line.end;
        if (!visit(line))
            return;
    }
}

void IniFile::parse() {
    stale_ = false;
    keysIndexed_ = false;
    lines_.clear();
    sections_.clear();
    sectionIndex_.clear();
    // Room for lines of 16 bytes or more, as nearly all are: the vector is not regrown and
    // its entries are not moved, and the text is not read once more just to count its lines.
    // Room left over when the lines are long is given back at the end.
    lines_.reserve(text_.size() / 16 + 1);
    scan([this](const Line& line) {
        const std::size_t index = lines_.size();
        lines_.push_back(line);
        if (line.kind == LineKind::Section) {
            // The index keeps the first section of a name, and a later one joins the end of its
            // chain: with [a], [b], [A] the entry stays 0 and sections_[0].next becomes 2. Links
            // are indexes because emplace_back may move the elements.
            auto [first, isFirst] = sectionIndex_.try_emplace(line.name, sections_.size());
            if (!isFirst) {
                std::size_t last = first->second;
                while (sections_[last].next != kNone)
                    last = sections_[last].next;
                sections_[last].next = sections_.size();
            }
            Section& section = sections_.emplace_back();
            section.header = section.lastLine = index;
            section.name = line.name;
        } else if (!sections_.empty()) {
            // Extends the open section line by line; lines before the first header belong to none,
            // so lookups do not reach them.
            sections_.back().lastLine = index;
        }
        return true;
    });
    if (lines_.capacity() > 2 * lines_.size() + 64)
        lines_.shrink_to_fit();
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    refresh();
    auto it = sectionIndex_.find(trim(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// Collects the keys of all parts of a name in its first part, the one findSection returns;
// try_emplace keeps the earliest line of a repeated key. The parse after an edit turns
// keysIndexed_ off, so lookups scan again until this is called anew.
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

// Expects the first part of a section: only that part holds indexed keys, and the scan follows the
// chain from there. Both ways give the earliest matching line.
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

// The view points into the file's text and holds only until the next edit; a key with nothing
// after '=' gives an empty view, not nullopt.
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
        // Later parts of a name are skipped because the index holds the first; the find cannot
        // fail, as parse entered every name.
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

void IniFile::replace(std::size_t at, std::size_t length, std::string_view with) {
    text_.replace(at, length, with);
    stale_ = true;
}

// Moves the kept text down over the gaps and shortens the string once. With 10 bytes and ranges
// [2, 4) and [6, 7), bytes 4-5 go to 2, bytes 7-9 go to 4, and the size becomes 7.
void IniFile::erase(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    if (ranges.empty())
        return;
    std::size_t to = ranges.front().first;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::size_t from = ranges[i].second;
        const std::size_t until = i + 1 < ranges.size() ? ranges[i + 1].first : text_.size();
        std::copy(text_.begin() + std::ptrdiff_t(from), text_.begin() + std::ptrdiff_t(until),
                  text_.begin() + std::ptrdiff_t(to));
        to += until - from;
    }
    text_.resize(to);
    stale_ = true;
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    const NoCaseEqual same;
    std::string_view nl;        // the ending of the first line that has one
    bool inSection = false;     // the line is in a part of the section
    bool inFirstPart = false;   // ... in its first part
    std::optional<Line> lastKey; // of the first part: its last key or malformed line, or its header
    std::optional<Line> found;
    scan([&](const Line& line) {
        if (nl.empty() && line.end > line.begin + line.length)
            nl = line.end - line.begin - line.length == 2 ? "\r\n" : "\n";
        if (line.kind == LineKind::Section) {
            inSection = same(line.name, section);
            // lastKey is set at the first matching header and never cleared, so a later part of
            // the same name does not count as the first.
            inFirstPart = inSection && !lastKey;
            if (inFirstPart)
                lastKey = line;
        } else if (inSection && line.kind == LineKind::Key && same(line.name, key)) {
            found = line;
            return false;
        } else if (inFirstPart && (line.kind == LineKind::Key || line.kind == LineKind::Malformed)) {
            // Comments and blank lines do not move the insertion point, so a new key lands before
            // the blank lines that separate the next section.
            lastKey = line;
        }
        return true;
    });
    if (found) {
        // Covers the raw text to the line's end, quotes and trailing blanks included, so writing a
        // over "a" counts as a change and drops the quotes.
        const std::size_t valueLength = found->begin + found->length - found->valueAt;
        if (std::string_view(text_).substr(found->valueAt, valueLength) == value)
            return false;
        replace(found->valueAt, valueLength, value);
        return true;
    }
    if (nl.empty())
        nl = "\n";
    std::string add;
    if (!lastKey) {
        // Ends an unfinished last line so that the header starts its own; a text that is only the
        // byte-order mark needs no break.
        if (!text_.empty() && text_.back() != '\n' && text_ != kByteOrderMark)
            add += nl;
        add.append("[").append(section).append("]").append(nl);
        add.append(key).append("=").append(value).append(nl);
        replace(text_.size(), 0, add);
        return true;
    }
    if (lastKey->end == lastKey->begin + lastKey->length) { // the file's last line, without an ending
        // The break goes before the key: "[a]\nk=1" with x=2 becomes "[a]\nk=1\nx=2", still
        // without a final ending.
        add.append(nl).append(key).append("=").append(value);
    } else {
        add.append(key).append("=").append(value).append(nl);
    }
    replace(lastKey->end, 0, add);
    return true;
}

// Takes the key's lines from every part, since a duplicate left behind would become its value.
// Erasing waits until the scan is over because the scan reads the text by offset.
bool IniFile::removeKey(std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    const NoCaseEqual same;
    bool inSection = false;
    std::vector<std::pair<std::size_t, std::size_t>> doomed;
    scan([&](const Line& line) {
        if (line.kind == LineKind::Section)
            inSection = same(line.name, section);
        else if (inSection && line.kind == LineKind::Key && same(line.name, key))
            doomed.emplace_back(line.begin, line.end);
        return true;
    });
    erase(doomed);
    return !doomed.empty();
}

bool IniFile::removeSection(std::string_view section) {
    section = trim(section);
    const NoCaseEqual same;
    std::vector<std::pair<std::size_t, std::size_t>> doomed; // each part, header to last line
    bool inSection = false;
    scan([&](const Line& line) {
        if (line.kind != LineKind::Section)
            return true;
        // A part ends where the next header begins, whatever its name; the last part keeps the end
        // of the text that it was opened with.
        if (inSection)
            doomed.back().second = line.begin;
        inSection = same(line.name, section);
        if (inSection)
            doomed.emplace_back(line.begin, text_.size());
        return true;
    });
    erase(doomed);
    return !doomed.empty();
}

} // namespace afx::platform
