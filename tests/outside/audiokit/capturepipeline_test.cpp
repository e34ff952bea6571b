// The capture pipeline's echo canceller. With speech (espeak-ng) in the file
// backend's echo room, frame by frame as the engine's threads would run it
// with no delay between them: how much of the echo it takes away and how much
// of the user's speech it keeps. And when it goes wrong: the library it uses
// (speexdsp) resets a canceller that adds echo instead of removing it and
// says so on standard error; the kit resets it first, and says so in the
// program's log instead.
#include "outside/audiokit/capturepipeline.h"
#include "outside/audiokit/echoroom.h"
#include "outside/audiokit/voicedecoder.h"
#include "tests/noskip.h"
#include "tests/outside/audiokit/echospeech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFrame = audiokit::kFrameSamples;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `work` with this process's standard error going into a file, and
// returns what was written there. The test has no other thread meanwhile.
template <typename Work>
std::string CaptureStandardError(const fs::path& file, Work work)
{
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* sink = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(sink), 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(sink);
    return ReadAll(file);
}

TEST(CapturePipelineTest, ACancellerThatAddsEchoIsResetWithALineInTheProgramsLog)
{
    const fs::path dir = fs::temp_directory_path() / ("capturepipeline_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "debuginfo");
    ::setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);

    // The far end's sound (noise) plays on; its echo reaches the microphone
    // for 4 s, then the microphone goes silent (muted, or the speakers were
    // turned off): what the canceller learned to take away is now added.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-10000, 10000);
    const size_t frames = 50 * 7;
    const size_t echoFrames = 50 * 4;
    const size_t delay = 3 * kFrame;
    std::vector<int16_t> played(frames * kFrame);
    for (auto& s : played)
        s = int16_t(noise(random));

    audiokit::CapturePipeline pipeline(1, 2);
    pipeline.SetEchoCancellation(true);
    size_t packets = 0;
    const std::string terminal = CaptureStandardError(dir / "stderr.txt", [&] {
        std::vector<uint8_t> packet;
        for (size_t f = 0; f < frames; ++f) {
            pipeline.PushReference(played.data() + f * kFrame);
            int16_t mic[kFrame] = {};
            for (size_t i = 0; f < echoFrames && i < kFrame; ++i) {
                const size_t n = f * kFrame + i;
                mic[i] = n >= delay ? int16_t(played[n - delay] / 2) : int16_t(0);
            }
            if (pipeline.Process(mic, 1.0f, packet))
                ++packets;
        }
    });

    EXPECT_EQ(packets, frames / 2);
    EXPECT_EQ(terminal, "");
    const std::string log = ReadAll(dir / "debuginfo" / "CommonLog.log");
    EXPECT_NE(log.find(",msg:audio kit: the echo canceller added sound instead of removing echo for 800 ms and was "
                       "reset("),
              std::string::npos)
        << log;
    ::unsetenv("OXU_PROGRAM_DIR");
    fs::remove_all(dir);
}

// The room of the file backend: what is played comes back 60 ms later at
// half its level.
TEST(CapturePipelineTest, SpeechThroughTheEchoRoomLosesItsEchoAndKeepsTheUsersVoice)
{
    using T = audiotest::EchoSpeechTimeline;
    const fs::path dir = fs::temp_directory_path() / ("capturepipeline_speech_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    T timeline;
    const bool spoken = timeline.Make(dir.string());
    if (!spoken) {
        fs::remove_all(dir);
        OXU_SKIP_OR_FAIL("espeak-ng does not speak (install espeak-ng)");
    }
    // A reset of the canceller would be written here.
    fs::create_directories(dir / "debuginfo");
    ::setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);

    auto run = [&](bool canceller) {
        audiokit::CapturePipeline pipeline(1, 2);
        pipeline.SetEchoCancellation(canceller);
        audiokit::EchoRoom room(60, 0.5);
        audiokit::VoiceDecoder decoder;
        std::vector<int16_t> sent;
        std::vector<int16_t> echo;
        std::vector<int16_t> heard;
        std::vector<uint8_t> packet;
        for (size_t at = 0; at + kFrame <= timeline.far.size(); at += kFrame) {
            pipeline.PushReference(timeline.far.data() + at);
            room.Played(timeline.far.data() + at, kFrame);
            room.TakeEcho(heard, kFrame);
            echo.insert(echo.end(), heard.begin(), heard.end());
            int16_t mic[kFrame];
            for (size_t i = 0; i < kFrame; ++i)
                mic[i] = int16_t(std::clamp(int(timeline.near[at + i]) + int(heard[i]), -32768, 32767));
            if (pipeline.Process(mic, 1.0f, packet))
                decoder.DecodePacket(packet.data(), packet.size(), sent);
        }
        const auto m = audiotest::MeasureEchoSpeech(timeline, sent, echo);
        std::printf("echo canceller %s: echo lowered by %.1f dB (ERLE); the user's speech kept %.1f dB alone, "
                    "%.1f dB while the far end speaks\n",
                    canceller ? "on " : "off", m.erleDb, m.nearKeptDb, m.bothKeptDb);
        return m;
    };
    const auto off = run(false);
    const auto on = run(true);
    // A conversation is no reason to reset the canceller.
    EXPECT_FALSE(fs::exists(dir / "debuginfo" / "CommonLog.log")) << ReadAll(dir / "debuginfo" / "CommonLog.log");
    ::unsetenv("OXU_PROGRAM_DIR");
    fs::remove_all(dir);
    // Without the canceller the echo goes out as it came; with it, nearly
    // all of it goes. The user's speech goes out nearly whole, alone and
    // while the far end speaks, and hardly weaker than without it.
    EXPECT_LT(std::abs(off.erleDb), 2.0);
    EXPECT_GT(on.erleDb, 20.0);
    EXPECT_GT(on.nearKeptDb, -2.0);
    EXPECT_GT(on.bothKeptDb, -3.0);
    EXPECT_GT(on.nearKeptDb, off.nearKeptDb - 1.5);
    EXPECT_GT(on.bothKeptDb, off.bothKeptDb - 2.0);
}

} // namespace
