// Decoder of codec 42: voice packets (voicepacket.h) or single coded frames in,
// 16 kHz mono PCM out, with Speex's concealment for lost frames. One instance
// per incoming stream; not thread-safe.
#pragma once

#include "outside/audiokit/voicepacket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audiokit {

class VoiceDecoder
{
public:
    VoiceDecoder();
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;

    // The bit stream of a packet holding `frames` frames into
    // frames * kFrameSamples samples. False when the bits do not decode; the
    // frames they do not hold are concealed. `freshStart`: the packet has
    // kFlagFreshStart, and the decoder starts afresh with it.
    bool DecodeFrames(const uint8_t* bits, size_t size, int frames, int16_t* out, bool freshStart = false);
    // A frame that never arrived: Speex's extrapolation, fading to silence.
    void Conceal(int16_t* out);

    // A whole packet of a stream, appended to `pcm`. Frames lost since the
    // previous packet (judged by the timestamp, up to one second) are
    // concealed first; a packet older than the last one is ignored. False,
    // with nothing appended, for a packet that does not parse.
    bool DecodePacket(const void* data, size_t size, std::vector<int16_t>& pcm, std::string* error = nullptr);

    void Reset();

private:
    void StartState();

    void* m_state = nullptr;
    void* m_bits = nullptr;
    bool m_started = false;
    uint32_t m_nextTimestamp = 0;
};

} // namespace audiokit
