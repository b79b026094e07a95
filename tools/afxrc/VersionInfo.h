// VERSIONINFO in its binary layout: VS_VERSIONINFO with its fixed part and the tree of blocks
// and values, keys and text in UTF-16, every node aligned to four bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace afx::rc {

struct VersionFixed {
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
};

struct VersionNode {
    std::string key;
    bool block = false;
    bool isText = false;
    std::string text;                 // UTF-8; trailing "\0"s written in the script are dropped
    std::vector<std::uint8_t> binary; // numbers: WORDs, or DWORDs with an L
    std::vector<VersionNode> children;
};

std::vector<std::uint8_t> encodeVersionInfo(const VersionFixed& fixed,
                                            const std::vector<VersionNode>& children);

// UTF-8 to UTF-16; a byte that starts no valid sequence stands for itself (Latin-1).
std::vector<std::uint16_t> toUtf16(const std::string& utf8);

} // namespace afx::rc
