// The jitter buffer of one incoming stream, driven tick by tick as the
// playback thread drives it (one 20 ms frame a tick), with packets put in
// as a network would deliver them.
#include "outside/audiokit/playbackchannel.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/voicepacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace audiokit;

namespace {

// Packets of 2 frames: silence, or a 1 kHz tone where `loud` says.
class Talker
{
public:
    std::vector<uint8_t> Next(bool loud)
    {
        std::vector<uint8_t> packet;
        for (;;) {
            int16_t frame[kFrameSamples];
            for (int i = 0; i < kFrameSamples; ++i, ++m_t)
                frame[i] = loud ? int16_t(12000 * std::sin(2 * M_PI * 1000.0 * double(m_t) / kSampleRate)) : 0;
            if (m_encoder.EncodeFrame(frame, packet))
                return packet;
        }
    }

private:
    VoiceEncoder m_encoder {7};
    long m_t = 0;
};

bool Sounds(const int16_t* frame)
{
    for (int i = 0; i < kFrameSamples; ++i)
        if (std::abs(frame[i]) > 2000)
            return true;
    return false;
}

// One stream into a channel: `bunch` quiet packets come in at once, then one
// packet every 2 ticks, `quiet` packets in all before a tone packet. Gives
// the ticks from the tone's packet going in to its sound coming out (-1:
// never), after the `before` quiet ones, 2 ticks a packet.
int TicksUntilHeard(PlaybackChannel& channel, int bunch, int quiet)
{
    Talker talker;
    const auto put = [&](bool loud) {
        const std::vector<uint8_t> packet = talker.Next(loud);
        EXPECT_TRUE(channel.Put(packet.data(), packet.size()));
    };
    int16_t out[kFrameSamples];
    for (int i = 0; i < bunch; ++i)
        put(false);
    for (int i = bunch; i < quiet; ++i) {
        channel.NextFrame(out);
        channel.NextFrame(out);
        put(false);
    }
    put(true);
    for (int tick = 0; tick < 200; ++tick) {
        if (tick > 0 && tick % 2 == 0)
            put(false);
        channel.NextFrame(out);
        if (Sounds(out))
            return tick;
    }
    return -1;
}

} // namespace

// Packets in time are played the playout delay after they come, and a buffer
// that a bunch of packets made deeper comes back to that delay by leaving
// out quiet packets.
TEST(PlaybackChannelTest, ABufferRunDeepComesBackToItsDelayInQuiet)
{
    PlaybackChannel steady(1);
    const int inTime = TicksUntilHeard(steady, 1, 100);
    ASSERT_GE(inTime, 1);
    // Two ticks of playout delay, and the codec's own delay and the rise of
    // the tone through it.
    EXPECT_LE(inTime, 4);
    EXPECT_EQ(steady.FramesSkipped(), 0u);

    for (const int bunch : {3, 5, 8}) {
        PlaybackChannel deep(2);
        // Early on, the bunch still sits in the buffer...
        const int early = TicksUntilHeard(deep, bunch, bunch + 1);
        EXPECT_GT(early, inTime) << bunch;
        PlaybackChannel later(3);
        // ...and 8 s on it has gone, by quiet packets only.
        const int late = TicksUntilHeard(later, bunch, 200);
        EXPECT_EQ(late, inTime) << bunch << " early " << early;
        EXPECT_GT(later.FramesSkipped(), 0u) << bunch;
    }
}

// Sound is never left out to shorten the delay: a stream that talks all the
// time keeps its deeper buffer and plays every frame it was sent.
TEST(PlaybackChannelTest, NoSoundIsLeftOutToShortenTheDelay)
{
    PlaybackChannel channel(1);
    Talker talker;
    int16_t out[kFrameSamples];
    int put = 0;
    for (int i = 0; i < 6; ++i, ++put) {
        const std::vector<uint8_t> packet = talker.Next(true);
        ASSERT_TRUE(channel.Put(packet.data(), packet.size()));
    }
    for (int tick = 0; tick < 400; ++tick) {
        if (tick % 2 == 0) {
            const std::vector<uint8_t> packet = talker.Next(true);
            ASSERT_TRUE(channel.Put(packet.data(), packet.size()));
            ++put;
        }
        channel.NextFrame(out);
        EXPECT_TRUE(Sounds(out)) << tick;
    }
    EXPECT_EQ(channel.FramesSkipped(), 0u);
    EXPECT_EQ(channel.FramesConcealed(), 0u);
    // Every frame was played but the deeper buffer's last few.
    EXPECT_GE(int(channel.FramesPlayed()), 2 * put - 2 * 6);
}

// A sender that stalls for a second (its process held up) makes the stream
// go idle here; when its packets come again, in order, the decoder starts
// over in the middle of the stream. A steady tone used to turn into
// full-scale noise from there on for good; it now comes back at its level.
TEST(PlaybackChannelTest, AStreamThatComesBackAfterAStallKeepsItsLevel)
{
    VoiceEncoder encoder(7);
    long t = 0;
    const auto next = [&] {
        std::vector<uint8_t> packet;
        for (;;) {
            int16_t frame[kFrameSamples];
            for (int i = 0; i < kFrameSamples; ++i, ++t)
                frame[i] = int16_t(9000 * std::sin(2 * M_PI * 1100.0 * double(t) / kSampleRate));
            if (encoder.EncodeFrame(frame, packet))
                return packet;
        }
    };
    PlaybackChannel channel(1);
    int16_t out[kFrameSamples];
    int peak = 0;
    int soundingAfter = 0;
    for (int tick = 0; tick < 800; ++tick) {
        const bool stalled = tick >= 200 && tick < 250;
        if (tick % 2 == 0 && !stalled) {
            const std::vector<uint8_t> packet = next();
            ASSERT_TRUE(channel.Put(packet.data(), packet.size()));
        }
        channel.NextFrame(out);
        for (int16_t s : out)
            peak = std::max(peak, std::abs(int(s)));
        if (tick >= 300 && Sounds(out))
            ++soundingAfter;
    }
    EXPECT_LT(peak, 9000 * 1.3);
    EXPECT_GT(soundingAfter, 490);
}
