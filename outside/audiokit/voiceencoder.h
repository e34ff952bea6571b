// Encoder of codec 42: 16 kHz mono PCM in, voice packets (voicepacket.h) out,
// two 20 ms Speex wideband frames a packet. One instance per stream; not
// thread-safe (one thread feeds it).
#pragma once

#include "outside/audiokit/voicepacket.h"

#include <cstdint>
#include <vector>

namespace audiokit {

class VoiceEncoder
{
public:
    explicit VoiceEncoder(uint32_t streamId = 0, int quality = 8, int framesPerPacket = kFramesPerPacket);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    // One frame of kFrameSamples samples. True, with the packet in `packet`,
    // when this frame completes a packet.
    bool EncodeFrame(const int16_t* pcm, std::vector<uint8_t>& packet);
    // Any number of samples; a partial frame waits for the next call.
    std::vector<std::vector<uint8_t>> Encode(const int16_t* pcm, size_t samples);

    void SetStreamId(uint32_t streamId) { m_streamId = streamId; }
    uint32_t StreamId() const { return m_streamId; }
    // Starts a new stream: sequence and timestamp from 0, no pending frames.
    void Reset();

    // Every this many packets the encoder starts afresh (kFlagFreshStart), so
    // that a decoder that is out of step is back in step within a second.
    static constexpr uint16_t kFreshStartPackets = 25;

private:
    // A new Speex state with this encoder's settings.
    void StartState();

    void* m_state = nullptr;
    void* m_bits = nullptr;
    uint32_t m_streamId;
    int m_framesPerPacket;
    int m_quality;
    uint16_t m_sequence = 0;
    uint32_t m_timestamp = 0;
    int m_framesInBits = 0;
    // Packets begun since the last fresh start (0: none yet in this stream).
    uint16_t m_sinceFreshStart = 0;
    bool m_freshStart = false;
    std::vector<int16_t> m_pending;
};

} // namespace audiokit
