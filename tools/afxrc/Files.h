// Reading the files a script names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace afx::rc {

// Reads a whole file; answers false with a reason when it cannot.
using FileReader = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes,
                                      std::string& reason)>;

// Reads a regular file of at most 256 MiB (never a device or a pipe, which may not end).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);

} // namespace afx::rc
