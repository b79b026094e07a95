// The text of one INI file, edited in place, and an index of its sections and keys for reading.
//
// Reading: section and key names are matched without regard to (ASCII) case, blanks (spaces and
// tabs) around names and values are ignored (in the file and in the names asked for alike),
// lines whose first non-blank character is ';' are comments, a value enclosed in a matching pair
// of quotes (" or ') loses them. Sections that share a name are one section whose lines are
// theirs in file order: the first matching key among them wins, lists show every key once, and
// an edit reaches the key wherever it stands. Lines that are neither a section
// header, a comment, a blank line nor "key=value" are malformed and skipped, as are keys before
// the first section header. A UTF-8 byte-order mark at the start is kept and otherwise ignored.
//
// Editing keeps every byte that the edit does not concern: comments, order, blank lines,
// malformed lines, other sections and the file's line endings (new lines take the ending of the
// file's first line, LF for a file that has none). An edit reads the text line by line as far
// as it needs and builds no index, so that a write, which needs only the text afterwards, costs
// one pass over the text at most.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace afx::platform {

class IniFile {
public:
    IniFile() = default;
    // The index is built by the first query (or buildKeyIndex), not here: an object that is to
    // be shared between threads is indexed before it is shared, and never edited afterwards.
    explicit IniFile(std::string text) : text_(std::move(text)) {}
    // The index points into the text, so an IniFile stays where it was made.
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& text() const { return text_; }

    // Builds a hash index of every section's keys, for an object that answers many lookups (a
    // cached file); without it a lookup scans its section, which is all that one write needs.
    void buildKeyIndex();

    // The value of a key in the section of that name, quotes dropped.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;

    // The names as they are written in the file, each once (first spelling), in file order;
    // nothing for a section that is missing.
    std::vector<std::string> sectionNames() const;
    std::optional<std::vector<std::string>> keyNames(std::string_view section) const;

    // Edits answer whether the text changed; names are written without their surrounding
    // blanks. setValue replaces the first matching key of the section, or adds the key at the end
    // of the section's first part, or adds the section at the end of the file. removeKey removes
    // every line of that key in the section; removeSection removes every part of the section
    // with all its lines.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

private:
    struct NoCaseHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    template <class T>
    using NoCaseMap = std::unordered_map<std::string_view, T, NoCaseHash, NoCaseEqual>;

    enum class LineKind { Blank, Comment, Section, Key, Malformed };
    struct Line {
        std::size_t begin = 0;  // offset of the line's text
        std::size_t length = 0; // without the line ending
        std::size_t end = 0;    // offset after the line ending
        LineKind kind = LineKind::Blank;
        std::size_t valueAt = 0; // Key: offset of the first byte after '=' and its blanks
        std::string_view name;   // Key: the trimmed name; Section: the trimmed section name
        std::string_view value;  // Key: the trimmed value without its quotes
    };
    struct Section {
        std::size_t header = 0;   // line index of the header
        std::size_t lastLine = 0; // last line index that belongs to the section
        std::string_view name;
        std::size_t next = kNone;    // the next section of the same name
        NoCaseMap<std::size_t> keys; // first part only: line of each key's first occurrence
    };
    static constexpr std::size_t kNone = std::size_t(-1);

    // The line that starts at `at` (past the byte-order mark, before the end of the text).
    Line readLine(std::size_t at) const;
    // Hands each line to `visit`, from the first, until it answers false.
    template <class Visit>
    void scan(Visit&& visit) const;
    void parse();
    // A new object and an edited one have no index yet; the next query builds it.
    void refresh() const {
        if (stale_)
            const_cast<IniFile*>(this)->parse();
    }
    std::string_view lineText(const Line& line) const {
        return std::string_view(text_).substr(line.begin, line.length);
    }
    // The first section of that name; the others follow through nextPart.
    const Section* findSection(std::string_view name) const;
    const Section* nextPart(const Section& section) const {
        return section.next == kNone ? nullptr : &sections_[section.next];
    }
    // The line of the first occurrence of a key in a section, or nothing.
    std::optional<std::size_t> findKey(const Section& section, std::string_view key) const;
    void replace(std::size_t at, std::size_t length, std::string_view with);
    // Removes the ranges [first, second) of the text, given in order and not overlapping, in one pass.
    void erase(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    NoCaseMap<std::size_t> sectionIndex_; // first section of each name
    bool stale_ = true;
    bool keysIndexed_ = false;
};

} // namespace afx::platform
