// The codec library of the audio kit: the packet layout and its reader, the
// coding of tones through encode -> decode, loss concealment, and the WAV and
// packet-file readers on malformed input.
#include "outside/audiokit/packetfile.h"
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voicedecoder.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/voicepacket.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "service/gateway/speexvoicecodec.h"
#include "tests/outside/audiokit/signalanalysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace audiokit;
using namespace audiotest;

namespace {

// One encoder takes the whole sound, so sequence numbers, timestamps and coder state run on from
// packet to packet.
std::vector<std::vector<uint8_t>> EncodeAll(const std::vector<int16_t>& pcm, uint32_t stream)
{
    VoiceEncoder encoder(stream);
    return encoder.Encode(pcm.data(), pcm.size());
}

// The process id keeps test processes running side by side apart. Tests within one process share
// the directory and remove it at their end, so they must not run at the same time.
std::filesystem::path TempDir()
{
    auto dir = std::filesystem::temp_directory_path() / ("audiocodec_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(VoicePacketTest, EncoderSendsTwentyFivePacketsASecondWithStreamSequenceAndTime)
{
    const auto packets = EncodeAll(Tone(1000, 2.0, 8000), 0x01020304);
    // Two seconds at 16 kHz are 32000 samples, and at 640 samples a packet that makes 50.
    ASSERT_EQ(packets.size(), 50u);
    for (size_t i = 0; i < packets.size(); ++i) {
        VoicePacket p;
        std::string error;
        ASSERT_TRUE(p.Parse(packets[i].data(), packets[i].size(), &error)) << error;
        EXPECT_EQ(p.header.streamId, 0x01020304u);
        EXPECT_EQ(p.header.codec, kCodecSpeexWb);
        EXPECT_EQ(p.header.sequence, uint16_t(i));
        // The timestamp counts samples, not milliseconds: packet 3 carries 1920.
        EXPECT_EQ(p.header.timestamp, uint32_t(i * 640));
        // The encoder starts afresh with the first packet and once a second.
        EXPECT_EQ(p.header.flags, i % VoiceEncoder::kFreshStartPackets == 0 ? kFlagFreshStart : 0) << i;
        ASSERT_EQ(p.frameCount, 2);
    }
    // The stream id sits big-endian at offset 4 of every packet.
    EXPECT_EQ(packets[0][4], 0x01);
    // The lowest byte of 0x01020304 comes last; together with the check above, a little-endian
    // writer would fail.
    EXPECT_EQ(packets[0][7], 0x04);
}

TEST(VoicePacketTest, MalformedPacketsAreRefusedWithAReason)
{
    // 0.04 s are 640 samples, exactly one packet. The cases below are mostly made from it by a
    // single change, so that the refusal can be put down to that change.
    const auto good = EncodeAll(Tone(440, 0.04, 8000), 7).at(0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"header without frames", std::vector<uint8_t>(good.begin(), good.begin() + kHeaderSize)});
    auto overlong = good;
    // resize keeps the valid header and adds filler, so only the length is wrong, by one byte over
    // the largest possible packet.
    overlong.resize(kHeaderSize + 2 * kMaxFrameBytes + 1, 0x55);
    cases.push_back({"more bytes than two frames can hold", overlong});
    auto version = good;
    version[0] = 9;
    cases.push_back({"version", version});
    auto codec = good;
    codec[1] = 41;
    cases.push_back({"other codec", codec});
    auto zeroFrames = good;
    zeroFrames[2] = 0;
    cases.push_back({"no frames", zeroFrames});
    auto manyFrames = good;
    manyFrames[2] = 200;
    cases.push_back({"frame count past the limit", manyFrames});
    cases.push_back({"huge", std::vector<uint8_t>(100000, 1)});

    for (const auto& c : cases) {
        // A new packet and error string for each case, so that a reason left from the case before
        // cannot satisfy the checks.
        VoicePacket p;
        std::string error;
        EXPECT_FALSE(p.Parse(c.bytes.data(), c.bytes.size(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(p.frameCount, 0) << c.what;
        // The decoder refuses it the same way and appends nothing.
        VoiceDecoder d;
        std::vector<int16_t> pcm;
        EXPECT_FALSE(d.DecodePacket(c.bytes.data(), c.bytes.size(), pcm)) << c.what;
        EXPECT_TRUE(pcm.empty()) << c.what;
    }
}

TEST(VoicePacketTest, CutBitStreamIsConcealedNotMisread)
{
    const auto good = EncodeAll(Tone(440, 0.04, 8000), 7).at(0);
    VoiceDecoder d;
    std::vector<int16_t> pcm;
    // The header still reads; the frames the bits no longer hold are filled.
    EXPECT_TRUE(d.DecodePacket(good.data(), kHeaderSize + 3, pcm));
    // Both frames must come out at full length although just three bytes follow the header.
    EXPECT_EQ(pcm.size(), size_t(2 * kFrameSamples));
}

TEST(VoicePacketTest, RandomBytesNeverCrashTheReaderOrTheDecoder)
{
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    const auto good = EncodeAll(Tone(440, 0.04, 8000), 7).at(0);
    // One decoder lives through all rounds, so state left by a damaged packet also meets the
    // packets after it.
    VoiceDecoder d;
    std::vector<int16_t> pcm;
    for (int round = 0; round < 2000; ++round) {
        // Starting from a good packet lets many rounds get past the header checks and reach the
        // decoding of frames; purely random bytes would mostly stop at the header.
        auto bytes = good;
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[rng() % bytes.size()] = uint8_t(rng());
        // About one round in four is also cut, to anything from nothing up to the full length; the
        // + 1 makes the full length possible.
        if (rng() % 4 == 0)
            bytes.resize(rng() % (bytes.size() + 1));
        pcm.clear();
        if (d.DecodePacket(bytes.data(), bytes.size(), pcm)) {
            // Whatever is accepted must yield whole frames. A refused packet is fine too; here it
            // only has to be survived.
            EXPECT_EQ(pcm.size() % kFrameSamples, 0u);
        }
    }
}

TEST(VoiceCodecTest, ToneComesBackAtItsFrequencyAndLevel)
{
    for (double hz : {300.0, 1000.0, 3000.0}) {
        const auto tone = Tone(hz, 2.0, 8000);
        VoiceDecoder d;
        std::vector<int16_t> pcm;
        for (const auto& p : EncodeAll(tone, 1))
            ASSERT_TRUE(d.DecodePacket(p.data(), p.size(), pcm));
        // Two seconds fill whole packets, so no sample may be missing or added.
        ASSERT_EQ(pcm.size(), tone.size());
        const size_t from = 8000; // after the codec has settled
        const size_t n = pcm.size() - from;
        EXPECT_NEAR(DominantFrequency(pcm.data() + from, n), hz, 20) << hz;
        // The level may be off by 30 percent, so 5600 to 10400 passes.
        EXPECT_NEAR(ToneAmplitude(pcm.data() + from, n, hz), 8000, 8000 * 0.3) << hz;
    }
}

TEST(VoiceCodecTest, FivePercentLossIsConcealedWithoutGaps)
{
    const auto tone = Tone(1000, 4.0, 8000);
    auto packets = EncodeAll(tone, 1);
    std::mt19937 rng(5);
    VoiceDecoder d;
    std::vector<int16_t> pcm;
    size_t dropped = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        // The first six packets get through, which gives the decoder sound to conceal from. Of the
        // other 94, about one in twenty is dropped.
        if (i > 5 && rng() % 20 == 0) {
            ++dropped;
            continue;
        }
        ASSERT_TRUE(d.DecodePacket(packets[i].data(), packets[i].size(), pcm));
    }
    // Guards the test itself: without a dropped packet the checks below would prove nothing about
    // concealment.
    EXPECT_GT(dropped, 0u);
    // Lost packets in the middle are filled: the length is that of the sound
    // up to the last packet that arrived.
    EXPECT_GE(pcm.size() + 640 * 3, tone.size());
    // No 20 ms window falls silent, and few dip at all.
    const size_t from = 8000;
    // A sine's RMS is its amplitude divided by the square root of 2, here about 5657. The limits
    // below are thus about 679 for the quietest window and 1697 for a dip, which under a tenth of
    // the windows may show.
    const double nominal = 8000 / std::sqrt(2.0);
    EXPECT_GT(MinWindowRms(pcm.data() + from, pcm.size() - from), 0.12 * nominal);
    EXPECT_LT(ShareOfWindowsBelow(pcm.data() + from, pcm.size() - from, 0.3 * nominal), 0.1);
    EXPECT_NEAR(DominantFrequency(pcm.data() + from, pcm.size() - from), 1000, 20);
    // The decoder falls back in step after each loss instead of drifting
    // into ever louder sound.
    int peak = 0;
    for (size_t i = from; i < pcm.size(); ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    EXPECT_LT(peak, 8000 * 1.3);
}

// A decoder that comes in after the start of a stream (a member joining a
// call, a jitter buffer starting over after a stall) is out of step with
// the encoder until its next fresh start. With steady tones (a line's dial
// tone, a test tone) Speex's decoder used to drift into full-scale noise
// that never ended; now it stays at the tone's level.
TEST(VoiceCodecTest, DecoderJoiningLateStaysAtTheLevelOfASteadyTone)
{
    for (double hz : {700.0, 1000.0, 1100.0, 2000.0}) {
        const auto packets = EncodeAll(Tone(hz, 5.0, 8000), 1);
        // With a fresh start every 25 packets, 1 and 7 come in soon after the first one and 30
        // soon after the second, so each start has a long stretch out of step.
        for (size_t first : {1, 7, 30}) {
            VoiceDecoder d;
            std::vector<int16_t> pcm;
            for (size_t i = first; i < packets.size(); ++i)
                ASSERT_TRUE(d.DecodePacket(packets[i].data(), packets[i].size(), pcm));
            // The peak is taken over all the output, including the part before the next fresh
            // start, where the decoder is still out of step.
            int peak = 0;
            for (int16_t s : pcm)
                peak = std::max(peak, std::abs(int(s)));
            EXPECT_LT(peak, 8000 * 1.3) << hz << " Hz from packet " << first;
            // Only the last second is measured for pitch. Even from packet 30, 95 packets or 60800
            // samples are decoded, so the subtraction cannot wrap below zero.
            const size_t from = pcm.size() - 16000;
            EXPECT_NEAR(DominantFrequency(pcm.data() + from, 16000), hz, 20) << hz << " Hz from packet " << first;
        }
    }
}

TEST(VoiceCodecTest, LateAndRepeatedPacketsAreIgnored)
{
    const auto packets = EncodeAll(Tone(1000, 0.4, 8000), 1);
    VoiceDecoder d;
    std::vector<int16_t> pcm;
    // Packet 3 comes first, then 2 as a late one, then 3 again as a repeat. The last two calls
    // still return true, since an ignored packet is not an error.
    ASSERT_TRUE(d.DecodePacket(packets[3].data(), packets[3].size(), pcm));
    ASSERT_TRUE(d.DecodePacket(packets[2].data(), packets[2].size(), pcm));
    ASSERT_TRUE(d.DecodePacket(packets[3].data(), packets[3].size(), pcm));
    // Just one packet's worth: the late and repeated ones add nothing, and the three packets
    // before the first arrival are not filled in.
    EXPECT_EQ(pcm.size(), 640u);
}

// The IP-call gateway stand-in codes voice on its own; both ends must read
// each other's packets.
TEST(VoiceCodecTest, GatewayAndKitReadEachOthersPackets)
{
    const auto tone = Tone(1000, 1.0, 8000);
    SpeexVoiceCodec gateway;
    std::vector<int16_t> heardByGateway;
    for (const auto& p : EncodeAll(tone, 5))
        ASSERT_TRUE(gateway.Decode(p.data(), int(p.size()), &heardByGateway));
    VoiceDecoder kit;
    std::vector<int16_t> heardByKit;
    // The gateway's encoder takes one packet of 640 samples at a time. One second is exactly 25 of
    // these, so no rest is lost and the sizes below can be equal.
    for (size_t at = 0; at + 640 <= tone.size(); at += 640) {
        const auto p = gateway.Encode(tone.data() + at, 9);
        VoicePacket parsed;
        ASSERT_TRUE(parsed.Parse(p.data(), p.size()));
        EXPECT_EQ(parsed.header.streamId, 9u);
        ASSERT_TRUE(kit.DecodePacket(p.data(), p.size(), heardByKit));
    }
    for (const auto* pcm : {&heardByGateway, &heardByKit}) {
        ASSERT_EQ(pcm->size(), tone.size());
        // Half a second is measured, after leaving out the first quarter for the codec to settle.
        EXPECT_NEAR(ToneAmplitude(pcm->data() + 4000, 8000, 1000), 8000, 8000 * 0.3);
    }
}

TEST(ResamplerTest, ConvertsRateAndKeepsTheTone)
{
    const auto in = Tone(1000, 1.0, 8000, 48000);
    std::vector<int16_t> out;
    Resampler r(48000, 16000);
    // The sound goes in as 20 ms pieces through one resampler, as a live stream would; std::min
    // keeps a shorter last piece within the input.
    for (size_t at = 0; at < in.size(); at += 960)
        r.Process(in.data() + at, std::min<size_t>(960, in.size() - at), out);
    // A third of the rate gives a third of the samples; the tolerance of 200 is 12.5 ms of sound.
    EXPECT_NEAR(double(out.size()), 16000.0, 200.0);
    EXPECT_NEAR(DominantFrequency(out.data() + 1600, out.size() - 1600), 1000, 20);
}

TEST(WavFileTest, WrittenFilesReadBackAndMalformedFilesFailCleanly)
{
    const auto dir = TempDir();
    const auto tone = Tone(440, 0.5, 5000);
    const std::string path = (dir / "tone.wav").string();
    ASSERT_TRUE(WavWriter::Save(path, tone.data(), tone.size(), 16000));
    WavReader r;
    ASSERT_TRUE(r.Load(path)) << r.Error();
    EXPECT_EQ(r.SampleRate(), 16000);
    // 16-bit samples are stored without loss, so the comparison is exact.
    EXPECT_EQ(r.Samples(), tone);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false});
    cases.push_back({"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), false});
    auto huge = bytes;
    // WAV sizes are little-endian, so these bytes read as 0x7FFFFFFF. The offsets in these cases
    // count on the 44-byte header the writer makes: channels at 22, bits per sample at 34, data
    // size at 40.
    huge[16] = 0xFF, huge[17] = 0xFF, huge[18] = 0xFF, huge[19] = 0x7F; // fmt size
    cases.push_back({"format chunk past the end", huge, false});
    auto eightBit = bytes;
    eightBit[34] = 8;
    cases.push_back({"8-bit", eightBit, false});
    auto noChannels = bytes;
    noChannels[22] = 0;
    cases.push_back({"no channels", noChannels, false});
    auto hugeData = bytes;
    hugeData[40] = 0xFF, hugeData[41] = 0xFF, hugeData[42] = 0xFF, hugeData[43] = 0xFF;
    cases.push_back({"data size past the end (streamed file): what is there", hugeData, true});
    // After the 44-byte header, 957 bytes remain: 478 whole samples and half of another.
    auto cut = std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1001);
    cases.push_back({"cut in the data: what is there", cut, true});
    for (const auto& c : cases) {
        WavReader w;
        EXPECT_EQ(w.Parse(c.bytes.data(), c.bytes.size()), c.ok) << c.what;
        // For the readable cases only an upper bound is checked: the reader must not return more
        // samples than were written.
        if (c.ok)
            EXPECT_LE(w.Samples().size(), tone.size()) << c.what;
        else
            EXPECT_FALSE(w.Error().empty()) << c.what;
    }
    std::filesystem::remove_all(dir);
}

TEST(PacketFileTest, RoundTripAndCutFiles)
{
    const auto dir = TempDir();
    const auto packets = EncodeAll(Tone(1000, 0.4, 8000), 3);
    const std::string path = (dir / "p.pkt").string();
    ASSERT_TRUE(PacketFile::Save(path, packets));
    std::vector<std::vector<uint8_t>> back;
    std::string error;
    ASSERT_TRUE(PacketFile::Load(path, back, &error)) << error;
    EXPECT_EQ(back, packets);

    // Takes the end off the last packet, leaving the packets before it whole.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
    EXPECT_FALSE(PacketFile::Load(path, back, &error));
    EXPECT_FALSE(error.empty());
    {
        // Opening the stream empties the old file, and the closing brace flushes and closes it
        // before Load reads the two bytes.
        std::ofstream huge(path, std::ios::binary);
        huge.put(char(0xFF)).put(char(0xFF));
    }
    EXPECT_FALSE(PacketFile::Load(path, back, &error));
    std::filesystem::remove_all(dir);
}
