#include "outside/audiokit/playbackchannel.h"

#include "outside/audiokit/voicetrace.h"

#include <algorithm>

namespace audiokit {

namespace {
// Buffered before the first frame is played: room for 60 ms of network jitter.
constexpr uint32_t kPlayoutDelayFrames = 3;
// More than this waiting (a sender whose clock runs fast) and the oldest go.
constexpr size_t kMaxBufferedPackets = 8;
// Lost frames beyond this are silence rather than ever fainter guesses.
constexpr int kMaxConcealedFrames = 6;
// After this many frames without a packet the stream counts as ended.
constexpr int kIdleFrames = 25;
// A timestamp this far from the last one starts a new stream.
constexpr int32_t kRestartSamples = 2 * kSampleRate;
// A buffer that has held a whole packet more than its target at every
// packet for this long (packets that came in a bunch at the start, or after
// a stall of the sender) lets one quiet packet go to come back to it.
constexpr int kDeepPackets = 25;
// Quiet enough to leave out unheard: below about -40 dBFS at every sample.
constexpr int kQuietPeak = 320;

bool Quiet(const std::vector<int16_t>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s > -kQuietPeak && s < kQuietPeak; });
}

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
    m_packets.clear();
    m_decoded.clear();
    m_decodedPos = 0;
    m_decoder.Reset();
    m_active = false;
    m_playing = false;
    m_missing = 0;
    m_deepFor = 0;
}

bool PlaybackChannel::Put(const void* data, size_t size)
{
    VoicePacket packet;
    if (!packet.Parse(data, size))
        return false;
    voicetrace::Packet("buffered", data, size);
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
    if (Before(ts, m_playTimestamp)) {
        if (m_playing)
            return true; // its time has passed
        m_playTimestamp = ts; // an earlier packet, late, before playing began
    }
    m_packets[ts] = Waiting {packet.frameCount, std::vector<uint8_t>(packet.payload, packet.payload + packet.payloadSize),
        (packet.header.flags & kFlagFreshStart) != 0};
    while (m_packets.size() > kMaxBufferedPackets) {
        m_packets.erase(m_packets.begin());
        m_playTimestamp = m_packets.begin()->first;
        m_decoded.clear();
        m_decodedPos = 0;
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
        const bool filled = !m_packets.empty()
            && m_packets.rbegin()->first + uint32_t(m_packets.rbegin()->second.frames * kFrameSamples)
                    - m_playTimestamp >= kPlayoutDelayFrames * kFrameSamples;
        if (!filled) {
            std::fill(out, out + kFrameSamples, int16_t(0));
            return;
        }
        m_playing = true;
    }
    if (m_decodedPos >= m_decoded.size())
        NextPacketLocked();
    std::copy(m_decoded.begin() + long(m_decodedPos), m_decoded.begin() + long(m_decodedPos + kFrameSamples), out);
    m_decodedPos += kFrameSamples;
    if (m_missing >= kIdleFrames && m_decodedPos >= m_decoded.size())
        ResetLocked();
}

void PlaybackChannel::NextPacketLocked()
{
    for (;;) {
        m_decoded.clear();
        m_decodedPos = 0;
        // How deep the buffer is as this packet starts, against the most it
        // holds when packets come in time: the target and the frames of one
        // packet that arrived while the one before played.
        const bool deep = !m_packets.empty()
            && m_packets.rbegin()->first + uint32_t(m_packets.rbegin()->second.frames * kFrameSamples) - m_playTimestamp
                >= uint32_t((kPlayoutDelayFrames + 2 * m_lastFrames - 1) * kFrameSamples);
        m_deepFor = deep ? m_deepFor + 1 : 0;
        const auto it = m_packets.find(m_playTimestamp);
        if (it != m_packets.end()) {
            m_lastFrames = it->second.frames;
            m_decoded.resize(size_t(m_lastFrames) * kFrameSamples);
            m_decoder.DecodeFrames(it->second.bits.data(), it->second.bits.size(), m_lastFrames, m_decoded.data(),
                it->second.freshStart);
            m_packets.erase(it);
            m_missing = 0;
            if (m_deepFor >= kDeepPackets && Quiet(m_decoded)) {
                // Left out: the next packet plays now, one packet sooner.
                m_deepFor = 0;
                m_skipped += uint32_t(m_lastFrames);
                m_playTimestamp += uint32_t(m_lastFrames * kFrameSamples);
                continue;
            }
            if (voicetrace::On()) {
                voicetrace::Mark("played", m_streamId, m_playTimestamp);
                m_tracedStart = std::make_pair(m_streamId, m_playTimestamp);
            }
            m_played += uint32_t(m_lastFrames);
        } else {
            // A lost packet: as long as the last one, concealed or silent.
            m_decoded.resize(size_t(m_lastFrames) * kFrameSamples);
            for (int f = 0; f < m_lastFrames; ++f) {
                int16_t* frame = m_decoded.data() + size_t(f) * kFrameSamples;
                if (++m_missing <= kMaxConcealedFrames) {
                    m_decoder.Conceal(frame);
                    ++m_concealed;
                } else {
                    std::fill(frame, frame + kFrameSamples, int16_t(0));
                }
            }
        }
        m_playTimestamp += uint32_t(m_lastFrames * kFrameSamples);
        // Packets whose time passed are dropped.
        while (!m_packets.empty() && Before(m_packets.begin()->first, m_playTimestamp))
            m_packets.erase(m_packets.begin());
        return;
    }
}

std::optional<std::pair<uint32_t, uint32_t>> PlaybackChannel::TakeTracedStart()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_tracedStart, std::nullopt);
}

} // namespace audiokit
