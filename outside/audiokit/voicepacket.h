// The voice packet of codec 42 (Speex wideband, 16 kHz mono): one small header
// of our own and the coded frames. Every writer and reader of the packet goes
// through this header, so the layout is named once.
//
//   offset size  field
//   0      1     version (kVersion)
//   1      1     codec type (kCodecSpeexWb = 42)
//   2      1     frame count (1 .. kMaxFrames; the engine sends 2)
//   3      1     flags: kFlagFreshStart, the rest 0
//   4      4     stream id, big-endian
//   8      2     sequence number, big-endian, +1 per packet
//   10     4     timestamp of the first frame, in samples at 16 kHz, big-endian
//   14     ...   the coded frames, one after the other in one Speex bit stream
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audiokit {

constexpr int kSampleRate = 16000;
constexpr int kFrameSamples = 320;          // 20 ms at 16 kHz
constexpr int kFramesPerPacket = 2;         // 40 ms a packet, 25 packets a second
constexpr int kCodecSpeexWb = 42;
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 14;
// Where the header's stream id and timestamp sit (see the table above).
constexpr size_t kStreamIdOffset = 4;
constexpr size_t kTimestampOffset = 10;
constexpr int kMaxFrames = 8;
// The encoder started afresh at this packet's first frame. Speex's decoder
// only keeps in step with an encoder whose history it has decoded; one that
// joined a stream late, or lost packets, can drift and with steady tones grow
// into full-scale noise that never ends. Starting afresh where the encoder
// does brings it back in step.
constexpr uint8_t kFlagFreshStart = 0x01;
// The most one wideband frame takes at the highest quality is well below this.
constexpr size_t kMaxFrameBytes = 128;
constexpr size_t kMaxPacketSize = kHeaderSize + kMaxFrames * kMaxFrameBytes;

struct VoicePacketHeader
{
    uint8_t codec = kCodecSpeexWb;
    uint8_t flags = 0;
    uint32_t streamId = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
};

// A parsed packet: the header, the frame count and the coded bit stream,
// pointing into the caller's bytes (valid while they are).
struct VoicePacket
{
    VoicePacketHeader header;
    int frameCount = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;

    // Reads `size` bytes and nothing past them. False (with a reason in
    // `error` when given) for a short, long or foreign packet.
    bool Parse(const void* bytes, size_t size, std::string* error = nullptr);

    // Builds a packet; empty for no or too many frames, or a payload that is
    // empty or longer than the frames can take.
    static std::vector<uint8_t> Build(const VoicePacketHeader& header, int frameCount, const uint8_t* payload,
                                      size_t payloadSize);
};

} // namespace audiokit
