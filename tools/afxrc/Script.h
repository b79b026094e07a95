// What the resource compiler reads from a script: a plain model of its resources, independent of
// both the script's syntax and the C++ that is generated from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace afx::rc {

// Where something was written: the original file and line (through the preprocessor's line
// markers) and the 1-based column.
struct Location {
    std::string file;
    int line = 0;
    int column = 0;
};

// A resource name or type: an integer or a string (kept upper-case, as names match without
// regard to case).
struct Name {
    bool numeric = true;
    std::uint32_t id = 0;
    std::string text;

    static Name number(std::uint32_t id) { return Name{true, id, {}}; }
    static Name string(std::string text);
    bool operator==(const Name& other) const {
        return numeric == other.numeric && (numeric ? id == other.id : text == other.text);
    }
};

struct MenuNode {
    std::string text;
    std::uint32_t id = 0;
    std::uint32_t flags = 0; // MF_* (MENUEX types and states map onto the same bits)
    std::uint32_t helpId = 0;
    bool popup = false;
    bool separator = false;
    std::vector<MenuNode> items;
};

struct Accelerator {
    std::uint8_t flags = 0; // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};

// One argument of a statement kept for later: a number, a string, a word the compiler could
// not evaluate (kept as written), or nothing (an empty position between two commas).
struct Value {
    enum class Kind { Number, String, Word, Empty };
    Kind kind = Kind::Empty;
    std::uint32_t number = 0;
    std::string text;
};

// A statement the compiler keeps without compiling it (a dialog, a toolbar...): its keyword,
// arguments, the option lines before its block, and the lines of its block, each of which may
// have a block of its own.
struct Statement {
    std::string keyword;
    std::vector<Value> arguments;
    std::vector<Statement> options;
    std::vector<Statement> body;
    Location location;
};

struct StringEntry {
    std::uint16_t id = 0;
    std::string text;
    std::uint16_t language = 0;
    Location location;
};

struct Resource {
    enum class Kind { Menu, Accelerators, Icon, Bitmap, Data, Kept };
    Kind kind = Kind::Data;
    Location location;
    Name type; // for Data and Kept: the resource type (RT_* number, or a type name)
    Name name;
    std::uint16_t language = 0;
    std::vector<MenuNode> menu;
    std::vector<Accelerator> accelerators;
    std::vector<std::uint8_t> bytes; // icon, bitmap and data contents
    std::string path;                // the file an icon or bitmap came from
    Statement statement;             // Kept
};

struct Script {
    std::vector<StringEntry> strings;
    std::vector<Resource> resources;
    // Every file the result depends on: the script, what it included and what it embedded.
    std::vector<std::string> dependencies;
};

} // namespace afx::rc
