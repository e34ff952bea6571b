#include "outside/audiokit/voicepacket.h"

namespace audiokit {

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool VoicePacket::Parse(const void* bytes, size_t size, std::string* error)
{
    frames.clear();
    if (!bytes || size < kHeaderSize)
        return Fail(error, "packet shorter than its header");
    if (size > kMaxPacketSize)
        return Fail(error, "packet longer than any voice packet");
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (p[0] != kVersion)
        return Fail(error, "unknown packet version");
    if (p[1] != kCodecSpeexWb)
        return Fail(error, "packet of another codec");
    const int count = p[2];
    if (count < 1 || count > kMaxFrames)
        return Fail(error, "bad frame count");
    header.codec = p[1];
    header.flags = p[3];
    header.streamId = ReadU32(p + 4);
    header.sequence = uint16_t((p[8] << 8) | p[9]);
    header.timestamp = ReadU32(p + 10);

    std::vector<Frame> found;
    size_t pos = kHeaderSize;
    for (int i = 0; i < count; ++i) {
        if (pos >= size)
            return Fail(error, "packet cut short before a frame");
        const size_t len = p[pos++];
        if (len == 0)
            return Fail(error, "empty frame");
        if (len > size - pos)
            return Fail(error, "frame runs past the end of the packet");
        found.push_back({p + pos, len});
        pos += len;
    }
    if (pos != size)
        return Fail(error, "bytes after the last frame");
    frames = std::move(found);
    return true;
}

std::vector<uint8_t> VoicePacket::Build(const VoicePacketHeader& header,
                                        const std::vector<std::vector<uint8_t>>& frames)
{
    if (frames.empty() || frames.size() > size_t(kMaxFrames))
        return {};
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + frames.size() * 64);
    out.push_back(kVersion);
    out.push_back(header.codec);
    out.push_back(uint8_t(frames.size()));
    out.push_back(header.flags);
    PutU32(out, header.streamId);
    out.push_back(uint8_t(header.sequence >> 8));
    out.push_back(uint8_t(header.sequence));
    PutU32(out, header.timestamp);
    for (const auto& f : frames) {
        if (f.empty() || f.size() > kMaxFrameBytes)
            return {};
        out.push_back(uint8_t(f.size()));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

} // namespace audiokit
