// The voice codec of the gateway stand-in's calls: packets as the audio kit
// sends them (codec 42: 16 kHz mono, two 20 ms frames a packet) to and from
// 16-bit samples. Made per call; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VoiceCodec
{
public:
    static constexpr int SAMPLE_RATE = 16000;
    static constexpr int SAMPLES_PER_PACKET = 640; // 40 ms

    virtual ~VoiceCodec() = default;
    // Appends the packet's samples; false (nothing appended) for a packet
    // that is not one of ours or does not decode.
    virtual bool Decode(const uint8_t* packet, int length, std::vector<int16_t>* pcm) = 0;
    // One packet of SAMPLES_PER_PACKET samples for the stream.
    virtual std::vector<uint8_t> Encode(const int16_t* pcm, uint32_t streamID) = 0;

    // The codec the gateway is built with.
    static std::unique_ptr<VoiceCodec> Make();
};
