// A file of voice packets, as the command-line helpers write and read it:
// each packet as a big-endian 16-bit length and the packet's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiokit {

struct PacketFile
{
    static bool Save(const std::string& path, const std::vector<std::vector<uint8_t>>& packets);
    // False with a reason for a missing or cut-short file; records longer
    // than any voice packet are refused.
    static bool Load(const std::string& path, std::vector<std::vector<uint8_t>>& packets, std::string* error);
};

} // namespace audiokit
