// The resource-definition statements: a script's tokens into a Script.
#pragma once

#include "tools/afxrc/Diagnostics.h"
#include "tools/afxrc/Files.h"
#include "tools/afxrc/Lexer.h"
#include "tools/afxrc/Script.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace afx::rc {

struct ParseOptions {
    // Directories searched, after the directory of the statement's own file and that of the
    // script, for the files that ICON, BITMAP and file-based resources embed.
    std::vector<std::string> includeDirectories;
    std::string scriptDirectory;
    // Reads a whole file; answers false with a reason when it cannot. The default reads from
    // the file system.
    FileReader readFile;
};

// Throws CompileError at the first error; warnings are collected.
Script parseScript(const TokenStream& tokens, const ParseOptions& options,
                   std::vector<Diagnostic>& warnings);

// Reads a regular file of at most 256 MiB.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);

} // namespace afx::rc
