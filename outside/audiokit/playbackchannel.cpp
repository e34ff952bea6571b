#include "outside/audiokit/playbackchannel.h"

#include <algorithm>

namespace audiokit {

namespace {
// Frames buffered before the first is played: room for 60 ms of network jitter.
constexpr uint32_t kPlayoutDelayFrames = 3;
// More than this waiting (a sender whose clock runs fast) and the oldest go.
constexpr size_t kMaxBufferedFrames = 15;
// Lost frames beyond this are silence rather than ever fainter guesses.
constexpr int kMaxConcealedFrames = 5;
// After this many frames without a packet the stream counts as ended.
constexpr int kIdleFrames = 25;
// A timestamp this far from the last one starts a new stream.
constexpr int32_t kRestartSamples = 2 * kSampleRate;

bool Before(uint32_t a, uint32_t b)
{
    return int32_t(a - b) < 0;
}
} // namespace

PlaybackChannel::PlaybackChannel(int id)
    : m_id(id)
{
}

PlaybackChannel::~PlaybackChannel() = default;

void PlaybackChannel::ResetLocked()
{
    m_frames.clear();
    m_decoder.Reset();
    m_active = false;
    m_playing = false;
    m_missing = 0;
}

bool PlaybackChannel::Put(const void* data, size_t size)
{
    VoicePacket packet;
    if (!packet.Parse(data, size))
        return false;
    std::lock_guard lock(m_mutex);
    const uint32_t ts = packet.header.timestamp;
    const bool newStream = !m_haveStream || packet.header.streamId != m_streamId;
    const int32_t jump = int32_t(ts - m_lastTimestamp);
    if (newStream || jump > kRestartSamples || jump < -kRestartSamples)
        ResetLocked();
    m_haveStream = true;
    m_streamId = packet.header.streamId;
    m_lastTimestamp = ts;
    if (!m_active) {
        m_active = true;
        m_playing = false;
        m_playTimestamp = ts;
    }
    for (size_t i = 0; i < packet.frames.size(); ++i) {
        const uint32_t frameTs = ts + uint32_t(i * kFrameSamples);
        if (m_playing && Before(frameTs, m_playTimestamp))
            continue; // its time has passed
        if (!m_playing && Before(frameTs, m_playTimestamp))
            m_playTimestamp = frameTs; // an earlier frame arrived late, before playing began
        const auto& f = packet.frames[i];
        m_frames[frameTs].assign(f.data, f.data + f.size);
    }
    while (m_frames.size() > kMaxBufferedFrames) {
        m_frames.erase(m_frames.begin());
        m_playTimestamp = m_frames.begin()->first;
    }
    return true;
}

void PlaybackChannel::NextFrame(int16_t* out)
{
    std::lock_guard lock(m_mutex);
    if (!m_active) {
        std::fill(out, out + kFrameSamples, int16_t(0));
        return;
    }
    if (!m_playing) {
        // Wait until the playout delay has filled.
        if (m_frames.empty() || m_frames.rbegin()->first - m_playTimestamp < kPlayoutDelayFrames * kFrameSamples - kFrameSamples) {
            std::fill(out, out + kFrameSamples, int16_t(0));
            return;
        }
        m_playing = true;
    }
    const auto it = m_frames.find(m_playTimestamp);
    if (it != m_frames.end()) {
        m_decoder.DecodeFrame(it->second.data(), it->second.size(), out);
        m_frames.erase(it);
        m_missing = 0;
        ++m_played;
    } else {
        ++m_missing;
        if (m_missing <= kMaxConcealedFrames) {
            m_decoder.Conceal(out);
            ++m_concealed;
        } else {
            std::fill(out, out + kFrameSamples, int16_t(0));
        }
    }
    m_playTimestamp += kFrameSamples;
    // Frames whose time passed (should none be left behind) are dropped.
    while (!m_frames.empty() && Before(m_frames.begin()->first, m_playTimestamp))
        m_frames.erase(m_frames.begin());
    if (m_missing >= kIdleFrames)
        ResetLocked();
}

} // namespace audiokit
