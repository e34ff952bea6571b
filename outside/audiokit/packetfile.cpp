/*
 * Writes and reads packet records through a FILE handle that closes itself on every return path.
 * Saving stops at the first record that fails; loading checks each record before adding it to the
 * list.
 */
#include "outside/audiokit/packetfile.h"

#include "outside/audiokit/voicepacket.h"

#include <cstdio>
#include <memory>

namespace audiokit {

namespace {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}
} // namespace

bool PacketFile::Save(const std::string& path, const std::vector<std::vector<uint8_t>>& packets)
{
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return false;
    for (const auto& p : packets) {
        if (p.size() > 0xFFFF)
            return false;
        // High byte first: a length of 300 is stored as 0x01 0x2C, which Load joins as 1 * 256 +
        // 44.
        const uint8_t len[2] = {uint8_t(p.size() >> 8), uint8_t(p.size())};
        if (std::fwrite(len, 1, 2, f.get()) != 2 || std::fwrite(p.data(), 1, p.size(), f.get()) != p.size())
            return false;
    }
    // Flushing here brings a late write error into the result, since the handle's own close drops
    // its return value.
    return std::fflush(f.get()) == 0;
}

bool PacketFile::Load(const std::string& path, std::vector<std::vector<uint8_t>>& packets, std::string* error)
{
    packets.clear();
    File f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return Fail(error, "cannot open " + path);
    for (;;) {
        uint8_t len[2];
        const size_t got = std::fread(len, 1, 2, f.get());
        // No byte at a record boundary ends the list, so an empty file gives no packets; a lone
        // byte is an error.
        if (got == 0)
            return true;
        if (got != 2)
            return Fail(error, path + ": cut short in a length");
        const size_t n = size_t(len[0] << 8 | len[1]);
        if (n > kMaxPacketSize)
            return Fail(error, path + ": record longer than any voice packet");
        std::vector<uint8_t> p(n);
        if (std::fread(p.data(), 1, n, f.get()) != n)
            return Fail(error, path + ": cut short in a packet");
        packets.push_back(std::move(p));
    }
}

} // namespace audiokit
