// The C++ source that registers a compiled script's resources with its module through
// AFX_RESOURCES (platform/user/Resources.h), and the dependency file for the build.
#pragma once

#include "tools/afxrc/Script.h"

#include <string>

namespace afx::rc {

std::string emitSource(const Script& script, const std::string& scriptName);

// A make-style rule "output: dependencies...", the form build tools read.
std::string emitDependencies(const std::string& output, const Script& script);

} // namespace afx::rc
