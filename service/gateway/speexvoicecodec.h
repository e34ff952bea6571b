// Codec 42 over libspeex: wideband, 20 ms frames, two frames a packet, after
// a 14-byte packet header: version, codec 42, frame count 2, flags, stream
// id (32 bits), sequence (16 bits), timestamp in samples (32 bits), all
// big-endian. One thread at a time.
#pragma once

#include "service/gateway/voicecodec.h"

#include <speex/speex.h>

class SpeexVoiceCodec : public VoiceCodec
{
public:
    static constexpr int HEADER_BYTES = 14;
    static constexpr uint8_t VERSION = 1;
    static constexpr uint8_t CODEC = 42;
    static constexpr uint8_t FRAMES = 2;

    SpeexVoiceCodec();
    ~SpeexVoiceCodec() override;
    SpeexVoiceCodec(const SpeexVoiceCodec&) = delete;
    SpeexVoiceCodec& operator=(const SpeexVoiceCodec&) = delete;

    bool Decode(const uint8_t* packet, int length, std::vector<int16_t>* pcm) override;
    std::vector<uint8_t> Encode(const int16_t* pcm, uint32_t streamID) override;

private:
    void* m_encoder = nullptr;
    void* m_decoder = nullptr;
    SpeexBits m_encodeBits {};
    SpeexBits m_decodeBits {};
    int m_frameSize = 320;
    uint16_t m_sequence = 0;
    uint32_t m_timestamp = 0;
};
