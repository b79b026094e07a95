// Runs the C preprocessor over a script, as the scripts' own compiler does: RC_INVOKED defined,
// #include searched in the given directories, line markers kept.
#pragma once

#include <string>
#include <vector>

namespace afx::rc {

struct PreprocessorRun {
    std::string program; // a path, or a name looked up on PATH
    std::vector<std::string> includeDirectories;
    std::vector<std::string> defines;   // NAME or NAME=VALUE
    std::vector<std::string> undefines; // NAME
};

// The preprocessed text; false with a reason when the preprocessor cannot be run or fails (it
// reports the script's own errors on standard error itself).
bool preprocess(const PreprocessorRun& run, const std::string& script, std::string& output,
                std::string& reason);

} // namespace afx::rc
