/*
 * Builds the two ends of an error: fail() wraps a message and its place in a CompileError, and
 * format() turns a Diagnostic into one line of text.
 */
#include "tools/afxrc/Diagnostics.h"

#include <cctype>

namespace afx::rc {

// Names are stored in capitals, so "Main" and "MAIN" become the same name.
Name Name::string(std::string text) {
    for (auto& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return Name{false, 0, std::move(text)};
}

std::string format(const Diagnostic& d) {
    std::string out = d.location.file.empty() ? std::string("afxrc") : d.location.file;
    if (d.location.line > 0) {
        out.append(":").append(std::to_string(d.location.line));
        if (d.location.column > 0)
            out.append(":").append(std::to_string(d.location.column));
    }
    out += d.error ? ": error: " : ": warning: ";
    out += d.message;
    return out;
}

void fail(const Location& where, std::string message) {
    throw CompileError(Diagnostic{true, where, std::move(message)});
}

} // namespace afx::rc
