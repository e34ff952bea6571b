// One incoming voice stream of the engine: a jitter buffer that puts the
// packets back in order and plays them a fixed time (kPlayoutDelayFrames)
// after the first one arrived, and a decoder that fills
// lost frames by concealment. A buffer that stays a packet deeper than that
// for a while leaves out a quiet packet to come back to it. Packets arrive on any thread; the engine's
// playback thread takes one 20 ms frame at a time.
#pragma once

#include "outside/audiokit/voicedecoder.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace audiokit {

class PlaybackChannel
{
public:
    explicit PlaybackChannel(int id);
    ~PlaybackChannel();
    PlaybackChannel(const PlaybackChannel&) = delete;
    PlaybackChannel& operator=(const PlaybackChannel&) = delete;

    int Id() const { return m_id; }

    // False for a packet that does not parse (it is dropped).
    bool Put(const void* data, size_t size);
    // The next kFrameSamples samples: decoded, concealed, or silence while
    // the stream is idle.
    void NextFrame(int16_t* out);

    // Counters for the engine's quality figures.
    uint32_t FramesPlayed() const { return m_played; }
    uint32_t FramesConcealed() const { return m_concealed; }
    // Quiet frames left out to bring a buffer that ran deep back to its target.
    uint32_t FramesSkipped() const { return m_skipped; }
    // With the voice trace on: the stream id and timestamp of a packet whose
    // first frame the last NextFrame gave out, once.
    std::optional<std::pair<uint32_t, uint32_t>> TakeTracedStart();

private:
    void ResetLocked();
    // Decodes, conceals or skips to the next packet to play.
    void NextPacketLocked();

    const int m_id;
    std::mutex m_mutex;
    struct Waiting
    {
        int frames = 0;
        std::vector<uint8_t> bits;
        bool freshStart = false;
    };
    // Coded packets waiting, by timestamp.
    std::map<uint32_t, Waiting> m_packets;
    // Decoded samples of the packet being played.
    std::vector<int16_t> m_decoded;
    size_t m_decodedPos = 0;
    uint32_t m_playTimestamp = 0;
    int m_lastFrames = kFramesPerPacket;
    VoiceDecoder m_decoder;
    bool m_active = false;
    bool m_playing = false;
    bool m_haveStream = false;
    uint32_t m_streamId = 0;
    uint32_t m_lastTimestamp = 0;
    int m_missing = 0;
    uint32_t m_played = 0;
    uint32_t m_concealed = 0;
    uint32_t m_skipped = 0;
    int m_deepFor = 0;
    std::optional<std::pair<uint32_t, uint32_t>> m_tracedStart;
};

} // namespace audiokit
