/*
 * Turns voice packets into a continuous run of PCM by following the sender's timestamps.
 * DecodePacket parses a packet, compares its timestamp with the one expected next, fills a short
 * gap through Conceal and hands the coded bits to DecodeFrames. Both work on the same Speex state,
 * so calls must come in stream order.
 */
#include "outside/audiokit/voicedecoder.h"

#include <speex/speex.h>

#include <algorithm>

namespace audiokit {

namespace {
// A longer gap is a new talk spurt, not a loss worth filling.
constexpr uint32_t kMaxConcealSamples = kSampleRate;
}

VoiceDecoder::VoiceDecoder()
{
    StartState();
    auto* bits = new SpeexBits;
    speex_bits_init(bits);
    m_bits = bits;
}

VoiceDecoder::~VoiceDecoder()
{
    auto* bits = static_cast<SpeexBits*>(m_bits);
    speex_bits_destroy(bits);
    delete bits;
    speex_decoder_destroy(m_state);
}

void VoiceDecoder::StartState()
{
    // A new state rather than Speex's reset, which keeps some of the old one
    // (see the encoder's).
    if (m_state)
        speex_decoder_destroy(m_state);
    m_state = speex_decoder_init(&speex_wb_mode);
    int enhance = 1;
    speex_decoder_ctl(m_state, SPEEX_SET_ENH, &enhance);
}

// With m_started false the next packet sets the time base, whatever its timestamp, and no gap is
// filled before it.
void VoiceDecoder::Reset()
{
    StartState();
    m_started = false;
    m_nextTimestamp = 0;
}

bool VoiceDecoder::DecodeFrames(const uint8_t* data, size_t size, int frames, int16_t* out, bool freshStart)
{
    auto* bits = static_cast<SpeexBits*>(m_bits);
    if (freshStart)
        StartState();
    bool ok = data && size > 0 && size <= size_t(frames) * kMaxFrameBytes;
    if (ok) // speex_bits_read_from copies the bytes into its own buffer.
        speex_bits_read_from(bits, reinterpret_cast<const char*>(data), int(size));
    for (int f = 0; f < frames; ++f) {
        int16_t* frame = out + size_t(f) * kFrameSamples;
        // Once a frame fails, ok stays false and the rest are concealed too, since the start of
        // the next frame in the bits is no longer known. It also keeps bits left from an earlier
        // packet from being read when this one was refused.
        if (!ok || speex_bits_remaining(bits) <= 0 || speex_decode_int(m_state, bits, frame) != 0) {
            ok = false;
            Conceal(frame);
        }
    }
    return ok;
}

void VoiceDecoder::Conceal(int16_t* out)
{
    // Null bits tell Speex that the frame was lost.
    speex_decode_int(m_state, nullptr, out);
}

bool VoiceDecoder::DecodePacket(const void* data, size_t size, std::vector<int16_t>& pcm, std::string* error)
{
    VoicePacket packet;
    if (!packet.Parse(data, size, error))
        return false;
    const uint32_t ts = packet.header.timestamp;
    if (m_started) {
        // The unsigned difference read as signed survives the wrap of the timestamp: 0x10 after an
        // expected 0xFFFFFFF0 is 32 ahead.
        const int32_t ahead = int32_t(ts - m_nextTimestamp);
        if (ahead < 0)
            return true; // late or repeated: its time has passed
        if (uint32_t(ahead) <= kMaxConcealSamples) {
            // Fills whole frames only: a gap of 500 samples gets one frame of 320, and the other
            // 180 are left out.
            for (uint32_t gap = 0; gap + kFrameSamples <= uint32_t(ahead); gap += kFrameSamples) {
                const size_t at = pcm.size();
                pcm.resize(at + kFrameSamples);
                Conceal(pcm.data() + at);
            }
        }
    }
    const size_t at = pcm.size();
    pcm.resize(at + size_t(packet.frameCount) * kFrameSamples);
    // The result is not needed: frames that do not decode come out concealed, so the packet still
    // fills its full time.
    DecodeFrames(packet.payload, packet.payloadSize, packet.frameCount, pcm.data() + at,
        (packet.header.flags & kFlagFreshStart) != 0);
    m_started = true;
    m_nextTimestamp = ts + uint32_t(packet.frameCount * kFrameSamples);
    return true;
}

} // namespace audiokit
