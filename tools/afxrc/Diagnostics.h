// Errors and warnings of the resource compiler, named by file, line and column as a compiler
// names them.
#pragma once

#include "tools/afxrc/Script.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace afx::rc {

struct Diagnostic {
    bool error = true;
    Location location;
    std::string message;
};

// "file:line:column: error: message"
std::string format(const Diagnostic& d);

// Thrown at the first error; the compiler stops there, as the scripts' own compiler does.
class CompileError : public std::runtime_error {
public:
    explicit CompileError(Diagnostic d)
        : std::runtime_error(d.message), diagnostic_(std::move(d)) {}
    const Diagnostic& diagnostic() const { return diagnostic_; }

private:
    Diagnostic diagnostic_;
};

[[noreturn]] void fail(const Location& where, std::string message);

} // namespace afx::rc
