// Feeds arbitrary bytes to the resource compiler as a preprocessed script (line markers and
// all). Besides not crashing or hanging, a script must either compile or stop at an error that
// names a line of a file, and a compiled script must generate its source and dependency file.
#include "tools/afxrc/Diagnostics.h"
#include "tools/afxrc/Emitter.h"
#include "tools/afxrc/Lexer.h"
#include "tools/afxrc/Parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// The files a script may embed: a sound icon and bitmap, and anything else as the input.
std::vector<std::uint8_t> icon() {
    std::vector<std::uint8_t> b = {0, 0, 1, 0, 1, 0,  16, 16, 0, 0, 1, 0, 32,
                                   0, 4, 0, 0, 0, 22, 0,  0,  0, 1, 2, 3, 4};
    return b;
}
std::vector<std::uint8_t> bitmap() {
    std::vector<std::uint8_t> b = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0,  26, 0, 0, 0, 12,
                                   0,   0,   0,  1, 0, 1, 0, 1, 0, 24, 0,  9, 9, 9, 0};
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto reader = [&](const std::string& path, std::vector<std::uint8_t>& bytes,
                      std::string& reason) {
        if (path.ends_with("a.ico"))
            bytes = icon();
        else if (path.ends_with("b.bmp"))
            bytes = bitmap();
        else if (path.ends_with("c.bin") || path.ends_with(".rc"))
            bytes.assign(data, data + size);
        else {
            reason = "No such file or directory";
            return false;
        }
        return true;
    };
    std::vector<afx::rc::Diagnostic> warnings;
    try {
        afx::rc::TokenStream tokens(text, "fuzz.rc", reader);
        afx::rc::ParseOptions options;
        options.scriptDirectory = ".";
        options.readFile = reader;
        afx::rc::Script script = afx::rc::parseScript(tokens, options, warnings);
        std::string source = afx::rc::emitSource(script, "fuzz.rc");
        check(source.find("AFX_RESOURCES(r)") != std::string::npos);
        std::string deps = afx::rc::emitDependencies("out.cpp", script);
        check(deps.rfind("out.cpp:", 0) == 0);
    } catch (const afx::rc::CompileError& e) {
        check(!e.diagnostic().message.empty());
        check(e.diagnostic().location.line >= 0);
        check(!afx::rc::format(e.diagnostic()).empty());
    }
    for (const auto& w : warnings)
        check(!w.error && !w.message.empty());
    return 0;
}
