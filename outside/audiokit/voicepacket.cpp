/*
 * Converts between the header fields with their coded bytes and the flat packet. Parse checks the
 * size, version, codec and frame count before it reads the remaining fields, and Build writes the
 * same layout in order. The numbers go through big-endian helpers, so the result does not depend
 * on the machine's byte order.
 */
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

// Returns false so that each check in Parse can set the reason and leave in one statement.
bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool VoicePacket::Parse(const void* bytes, size_t size, std::string* error)
{
    // Cleared before the checks, so a refused packet leaves no payload from an earlier Parse. The
    // header keeps its old values in that case.
    frameCount = 0;
    payload = nullptr;
    payloadSize = 0;
    // A bare header of 14 bytes is refused too, which makes payloadSize at least 1 on success.
    if (!bytes || size <= kHeaderSize)
        return Fail(error, "packet without coded frames");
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
    // Two frames allow 256 coded bytes, so such a packet has at most 270 bytes.
    if (size - kHeaderSize > size_t(count) * kMaxFrameBytes)
        return Fail(error, "more coded bytes than the frames can hold");
    header.codec = p[1];
    header.flags = p[3];
    header.streamId = ReadU32(p + kStreamIdOffset);
    header.sequence = uint16_t((p[8] << 8) | p[9]);
    header.timestamp = ReadU32(p + kTimestampOffset);
    frameCount = count;
    payload = p + kHeaderSize;
    payloadSize = size - kHeaderSize;
    return true;
}

std::vector<uint8_t> VoicePacket::Build(const VoicePacketHeader& header, int frameCount, const uint8_t* payload,
                                        size_t payloadSize)
{
    // The same frame and payload limits as in Parse. The codec is written as given, while Parse
    // accepts only kCodecSpeexWb.
    if (frameCount < 1 || frameCount > kMaxFrames || !payload || payloadSize == 0
        || payloadSize > size_t(frameCount) * kMaxFrameBytes)
        return {};
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + payloadSize);
    out.push_back(kVersion);
    out.push_back(header.codec);
    out.push_back(uint8_t(frameCount));
    out.push_back(header.flags);
    PutU32(out, header.streamId);
    out.push_back(uint8_t(header.sequence >> 8));
    out.push_back(uint8_t(header.sequence));
    PutU32(out, header.timestamp);
    out.insert(out.end(), payload, payload + payloadSize);
    return out;
}

} // namespace audiokit
