/*
 * Turns 640 samples into one packet and back with libspeex. The encoder and decoder carry state
 * from one packet to the next, so an object serves a single voice stream each way, with packets
 * passed in order. Encode also keeps the running sequence and timestamp for the header.
 */
#include "service/gateway/speexvoicecodec.h"

#include <array>

namespace {

constexpr int QUALITY = 8;

} // namespace

std::unique_ptr<VoiceCodec> VoiceCodec::Make()
{
    return std::make_unique<SpeexVoiceCodec>();
}

SpeexVoiceCodec::SpeexVoiceCodec()
{
    m_encoder = speex_encoder_init(&speex_wb_mode);
    m_decoder = speex_decoder_init(&speex_wb_mode);
    int quality = QUALITY;
    speex_encoder_ctl(m_encoder, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(m_encoder, SPEEX_GET_FRAME_SIZE, &m_frameSize);
    speex_bits_init(&m_encodeBits);
    speex_bits_init(&m_decodeBits);
}

SpeexVoiceCodec::~SpeexVoiceCodec()
{
    speex_bits_destroy(&m_encodeBits);
    speex_bits_destroy(&m_decodeBits);
    speex_encoder_destroy(m_encoder);
    speex_decoder_destroy(m_decoder);
}

bool SpeexVoiceCodec::Decode(const uint8_t* packet, int length, std::vector<int16_t>* pcm)
{
    // The frame size comes from the library, so it is checked here: 2 frames of 320 fill the 640
    // samples of out exactly, and a larger frame would write past its end. A packet with a header
    // and no voice is refused too. Header bytes 3 to 13 are not looked at.
    if (!packet || length <= HEADER_BYTES || packet[0] != VERSION || packet[1] != CODEC || packet[2] != FRAMES
        || m_frameSize * FRAMES != SAMPLES_PER_PACKET)
        return false;
    speex_bits_read_from(&m_decodeBits, reinterpret_cast<const char*>(packet + HEADER_BYTES), length - HEADER_BYTES);
    std::array<spx_int16_t, SAMPLES_PER_PACKET> out {};
    for (int f = 0; f < FRAMES; ++f) {
        // A frame the bits do not hold is a broken packet.
        if (speex_decode_int(m_decoder, &m_decodeBits, out.data() + f * m_frameSize) != 0)
            return false;
    }
    // Appended only after both frames decoded, so a broken second frame leaves pcm as it was.
    pcm->insert(pcm->end(), out.begin(), out.end());
    return true;
}

std::vector<uint8_t> SpeexVoiceCodec::Encode(const int16_t* pcm, uint32_t streamID)
{
    // Without the reset the bits of the previous packet would be sent again.
    speex_bits_reset(&m_encodeBits);
    std::array<spx_int16_t, SAMPLES_PER_PACKET> in {};
    // speex_encode_int takes a buffer it may change, so it works on a copy.
    std::copy(pcm, pcm + SAMPLES_PER_PACKET, in.begin());
    for (int f = 0; f < FRAMES; ++f)
        speex_encode_int(m_encoder, in.data() + f * m_frameSize, &m_encodeBits);
    std::vector<uint8_t> packet(HEADER_BYTES + size_t(speex_bits_nbytes(&m_encodeBits)));
    packet[0] = VERSION;
    packet[1] = CODEC;
    packet[2] = FRAMES;
    packet[3] = 0;
    // Highest byte first: the shifts are 24, 16, 8 and 0, so 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        packet[size_t(4 + i)] = uint8_t(streamID >> (24 - 8 * i));
    packet[8] = uint8_t(m_sequence >> 8);
    packet[9] = uint8_t(m_sequence);
    for (int i = 0; i < 4; ++i)
        packet[size_t(10 + i)] = uint8_t(m_timestamp >> (24 - 8 * i));
    const int written = speex_bits_write(
        &m_encodeBits, reinterpret_cast<char*>(packet.data() + HEADER_BYTES), int(packet.size()) - HEADER_BYTES);
    packet.resize(size_t(HEADER_BYTES + written));
    // Advanced after the header is written: the first packet carries sequence 0 and timestamp 0,
    // the second 1 and 640. The sequence returns to 0 after 65535.
    ++m_sequence;
    m_timestamp += SAMPLES_PER_PACKET;
    return packet;
}
