#include "outside/audiokit/voiceencoder.h"

#include <speex/speex.h>

#include <algorithm>

namespace audiokit {

namespace {
constexpr int kExpectedLossPercent = 40;
}

VoiceEncoder::VoiceEncoder(uint32_t streamId, int quality, int framesPerPacket)
    : m_streamId(streamId)
    , m_framesPerPacket(std::clamp(framesPerPacket, 1, kMaxFrames))
    , m_quality(std::clamp(quality, 0, 10))
{
    StartState();
    auto* bits = new SpeexBits;
    speex_bits_init(bits);
    m_bits = bits;
}

void VoiceEncoder::StartState()
{
    // A new state rather than Speex's reset, which keeps some of the old
    // one: a decoder starting afresh at this point must find the encoder in
    // the very state a new one has.
    if (m_state)
        speex_encoder_destroy(m_state);
    m_state = speex_encoder_init(&speex_wb_mode);
    int q = m_quality;
    speex_encoder_ctl(m_state, SPEEX_SET_QUALITY, &q);
    int complexity = 3;
    speex_encoder_ctl(m_state, SPEEX_SET_COMPLEXITY, &complexity);
    // Lean less on the previous frame, so a decoder that lost frames falls
    // back in step instead of drifting (with steady tones Speex's predictor
    // otherwise grows without bound after a loss).
    int expectedLossPercent = kExpectedLossPercent;
    speex_encoder_ctl(m_state, SPEEX_SET_PLC_TUNING, &expectedLossPercent);
}

VoiceEncoder::~VoiceEncoder()
{
    auto* bits = static_cast<SpeexBits*>(m_bits);
    speex_bits_destroy(bits);
    delete bits;
    speex_encoder_destroy(m_state);
}

void VoiceEncoder::Reset()
{
    m_sequence = 0;
    m_timestamp = 0;
    m_framesInBits = 0;
    m_sinceFreshStart = 0;
    speex_bits_reset(static_cast<SpeexBits*>(m_bits));
    m_pending.clear();
    StartState();
}

bool VoiceEncoder::EncodeFrame(const int16_t* pcm, std::vector<uint8_t>& packet)
{
    auto* bits = static_cast<SpeexBits*>(m_bits);
    // speex_encode_int takes a non-const buffer.
    int16_t frame[kFrameSamples];
    std::copy(pcm, pcm + kFrameSamples, frame);
    if (m_framesInBits == 0) {
        speex_bits_reset(bits);
        // The first packet of a stream starts afresh as it is.
        if (m_sinceFreshStart == kFreshStartPackets) {
            StartState();
            m_sinceFreshStart = 0;
        }
        m_freshStart = m_sinceFreshStart++ == 0;
    }
    speex_encode_int(m_state, frame, bits);
    if (++m_framesInBits < m_framesPerPacket)
        return false;

    uint8_t coded[kMaxFrames * kMaxFrameBytes];
    const int n = speex_bits_write(bits, reinterpret_cast<char*>(coded), int(sizeof coded));
    VoicePacketHeader header;
    header.streamId = m_streamId;
    header.flags = m_freshStart ? kFlagFreshStart : 0;
    header.sequence = m_sequence++;
    header.timestamp = m_timestamp;
    m_timestamp += uint32_t(kFrameSamples * m_framesInBits);
    packet = VoicePacket::Build(header, m_framesInBits, coded, size_t(std::max(n, 0)));
    m_framesInBits = 0;
    return !packet.empty();
}

std::vector<std::vector<uint8_t>> VoiceEncoder::Encode(const int16_t* pcm, size_t samples)
{
    std::vector<std::vector<uint8_t>> packets;
    m_pending.insert(m_pending.end(), pcm, pcm + samples);
    size_t pos = 0;
    std::vector<uint8_t> packet;
    while (m_pending.size() - pos >= size_t(kFrameSamples)) {
        if (EncodeFrame(m_pending.data() + pos, packet))
            packets.push_back(std::move(packet));
        pos += kFrameSamples;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + long(pos));
    return packets;
}

} // namespace audiokit
