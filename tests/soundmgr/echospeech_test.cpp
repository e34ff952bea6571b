// Speech through the sound manager's echo canceller in real time, in the file
// backend's echo room (the played sound comes back into the microphone 60 ms
// later at half its level): two voices made by espeak-ng, the far end's sent
// in as packets and played, the user's from the microphone. Measured on what
// the sound manager sends, with the canceller on and, for comparison, off
// (OXU_AUDIO_ECHO=0): the echo return loss enhancement with the far end alone,
// and the user's speech kept, alone and while the far end speaks.
//
// The room runs in lockstep: the engine's playback and capture threads wait
// for each other there instead of each keeping to the clock alone. On a
// loaded machine a late thread would otherwise move the room's echo against
// the canceller's reference, and the canceller would learn it anew, taking
// away anything from nearly all of the echo to next to nothing. In lockstep
// the echo comes where it does on an idle machine, so the test can ask that
// the canceller takes it away. The canceller's finer bounds are checked frame
// by frame in capturepipeline_test.
#include "interfaces/isoundmgr.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "platform/libraryloader.h"
#include "tests/noskip.h"
#include "tests/outside/audiokit/echospeech.h"
#include "tests/soundmgr/soundmgrtestsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using T = audiotest::EchoSpeechTimeline;

namespace {

class EchoSpeechTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("echospeech_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(library.Load("Molvane", soundmgrtest::LibDir())) << library.ErrorString();
        create = reinterpret_cast<PFN_create_sound>(library.Symbol("create_sound"));
        destroy = reinterpret_cast<PFN_destroy_sound>(library.Symbol("destroy_sound"));
        ASSERT_TRUE(create && destroy);
    }

    void TearDown() override
    {
        ::unsetenv("OXU_AUDIO_BACKEND");
        ::unsetenv("OXU_AUDIO_DEVICES");
        ::unsetenv("OXU_AUDIO_ECHO");
        fs::remove_all(dir);
    }

    // One call over the timeline, the microphone's file being the user's
    // voice; what was sent, decoded, and what was played.
    audiotest::EchoSpeechMeasure Call(const T& timeline, bool canceller)
    {
        const std::string out = (dir / (canceller ? "out-on.wav" : "out-off.wav")).string();
        std::ofstream(dir / "devices.ini") << "[capture]\nsource=mic.wav\n[playback]\nsink=" << out
                                           << "\n[room]\ndelay_ms=60\ngain=0.5\nlockstep=1\n";
        ::setenv("OXU_AUDIO_BACKEND", "file", 1);
        ::setenv("OXU_AUDIO_DEVICES", (dir / "devices.ini").c_str(), 1);
        if (canceller)
            ::unsetenv("OXU_AUDIO_ECHO");
        else
            ::setenv("OXU_AUDIO_ECHO", "0", 1);

        soundmgrtest::Recorder rec;
        ISoundMgr* mgr = create();
        EXPECT_EQ(mgr->Init(&rec, 1, 0), 0);
        EXPECT_EQ(mgr->Start(0, 0, T::kRate, 1), 0);
        mgr->BindPlaybackChannel(2, 1, 8);
        const auto start = Clock::now();
        // The far end's packets, 40 ms each (silent ones too), sent when they
        // are due.
        audiokit::VoiceEncoder encoder(8);
        const auto packets = encoder.Encode(timeline.far.data(), timeline.far.size());
        for (size_t k = 0; k < packets.size(); ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * long(k)));
            mgr->ReceiveAudio(packets[k].data(), int(packets[k].size()), 8);
        }
        // The capture may run behind the clock by as much as the playback
        // did: what it has still to send is waited for (5 s at most).
        const auto end = start + std::chrono::milliseconds(long(T::kEnd * 1000));
        std::this_thread::sleep_until(end);
        while (soundmgrtest::DecodeAll(rec.Packets()).size() < T::At(T::kEnd) && Clock::now() < end + 5s)
            std::this_thread::sleep_for(100ms);
        mgr->Stop();
        mgr->Uninit();
        destroy();

        audiokit::WavReader sink;
        EXPECT_TRUE(sink.Load(out)) << sink.Error();
        std::vector<int16_t> echo = sink.Samples();
        for (auto& s : echo)
            s = int16_t(s / 2);
        const std::vector<int16_t> sent = soundmgrtest::DecodeAll(rec.Packets());
        if (sent.size() < T::At(T::kBothEnd) || echo.size() < T::At(T::kFarEnd)) {
            ADD_FAILURE() << "the call was cut short: " << sent.size() << " samples sent, " << echo.size()
                          << " played";
            return {};
        }
        const auto m = audiotest::MeasureEchoSpeech(timeline, sent, echo);
        std::printf("echo canceller %s: echo lowered by %.1f dB (ERLE); the user's speech kept %.1f dB alone, "
                    "%.1f dB while the far end speaks\n",
                    canceller ? "on " : "off", m.erleDb, m.nearKeptDb, m.bothKeptDb);
        return m;
    }

    fs::path dir;
    platform::Library library;
    PFN_create_sound create = nullptr;
    PFN_destroy_sound destroy = nullptr;
};

TEST_F(EchoSpeechTest, ACallInTheEchoRoomKeepsTheUsersSpeech)
{
    T timeline;
    if (!timeline.Make(dir.string()))
        OXU_SKIP_OR_FAIL("espeak-ng does not speak (install espeak-ng)");
    ASSERT_TRUE(audiokit::WavWriter::Save((dir / "mic.wav").string(), timeline.near.data(), timeline.near.size(),
                                          T::kRate));
    const auto off = Call(timeline, false);
    const auto on = Call(timeline, true);
    // Without the canceller the echo goes out as it came in; with it, most
    // of it goes (some 40 dB of it here, on an idle machine and on a loaded
    // one alike).
    EXPECT_LT(std::abs(off.erleDb), 3.0);
    EXPECT_GT(on.erleDb, 12.0);
    EXPECT_GT(on.nearKeptDb, -3.0);
    EXPECT_GT(on.bothKeptDb, -4.0);
    EXPECT_GT(on.nearKeptDb, off.nearKeptDb - 2.0);
}

} // namespace
