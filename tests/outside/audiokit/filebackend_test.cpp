// The file backend's speaker against the clock it stands in for, and the
// voice trace that follows packets through the kit.
#include "outside/audiokit/deviceconfig.h"
#include "outside/audiokit/filebackend.h"
#include "outside/audiokit/voicepacket.h"
#include "outside/audiokit/voicetrace.h"
#include "outside/audiokit/wavwriter.h"
#include "tests/noskip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace audiokit;
namespace fs = std::filesystem;

namespace {

fs::path Work()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("oxu-filebackend-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The trace is read once per process: set before any test runs.
const bool kTraced = [] { return ::setenv("OXU_VOICE_TRACE", (Work() / "voice.trace").c_str(), 1) == 0; }();

std::vector<std::string> TraceLines(const std::string& stage)
{
    std::ifstream in(Work() / "voice.trace");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string mono, real, pid, s;
        words >> mono >> real >> pid >> s;
        if (s == stage)
            out.push_back(line);
    }
    return out;
}

FileBackend SpeakerInto(const fs::path& file)
{
    DeviceConfig config;
    config.playback.push_back({"Speaker", file.string(), "", false, false, 0});
    return FileBackend(config);
}

// Sets the numeric locale to one that writes decimals with a comma, as a
// client's toolkit does for a German user; made in the work folder when the
// machine has it not generated.
bool CommaDecimals()
{
    const auto comma = [] { return std::string(std::localeconv()->decimal_point) == ","; };
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && comma())
        return true;
    const fs::path dir = Work() / "locales";
    fs::create_directories(dir);
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(make.c_str());
    ::setenv("LOCPATH", dir.c_str(), 1);
    const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && comma();
    ::unsetenv("LOCPATH");
    return set;
}

} // namespace

// The devices file says its decimals with a point in every language.
TEST(FileBackendTest, DevicesFileReadsDecimalsWithAPointInAnyLanguage)
{
    const fs::path file = Work() / "devices-gain.ini";
    std::ofstream(file) << "[playback]\nsink=out.wav\n[room]\ndelay_ms=40\ngain=0.25\n";
    if (!CommaDecimals()) {
        std::setlocale(LC_NUMERIC, "C");
        OXU_SKIP_OR_FAIL("no locale that writes decimals with a comma (localedef of the locales package)");
    }
    DeviceConfig config;
    std::string error;
    const bool loaded = config.Load(file.string(), &error);
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(loaded) << error;
    EXPECT_TRUE(config.room);
    EXPECT_EQ(config.roomDelayMs, 40);
    EXPECT_DOUBLE_EQ(config.roomGain, 0.25);
}

// A speaker sounds what it is given at once and then takes its time: the
// block is in the file while Write still waits out its length, not held
// back a whole block first.
TEST(FileBackendTest, SpeakerSoundsABlockAsSoonAsItHasIt)
{
    const fs::path file = Work() / "speaker.wav";
    FileBackend backend = SpeakerInto(file);
    auto speaker = backend.OpenPlayback(0);
    ASSERT_TRUE(speaker);
    // One second of sound: Write returns about a second after it began.
    const std::vector<int16_t> block(size_t(kSampleRate), int16_t(1000));
    std::atomic<bool> returned {false};
    std::thread writer([&] {
        speaker->Write(block.data(), block.size());
        returned = true;
    });
    const uintmax_t whole = 44 + 2 * block.size();
    bool inFile = false;
    bool whileWaiting = false;
    for (int i = 0; i < 5000 && !inFile; ++i) {
        std::error_code ec;
        if (fs::file_size(file, ec) >= whole && !ec) {
            inFile = true;
            whileWaiting = !returned;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    writer.join();
    EXPECT_TRUE(inFile);
    EXPECT_TRUE(whileWaiting);
    speaker.reset();
    // And it marked in the trace where each block began in the file.
    const auto sinks = TraceLines("sink");
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_NE(sinks[0].find(" sink 0 0"), std::string::npos) << sinks[0];
}

// An echo room in lockstep: however late the playback runs (a stall of a
// tenth of a second now and then), the microphone hears exactly what was
// played, the room's delay later, and never a gap of silence in its place.
// Once the microphone is no longer read, the playback goes on by itself.
TEST(FileBackendTest, AnEchoRoomInLockstepHearsWhatWasPlayedHoweverLateThePlaybackRuns)
{
    constexpr size_t kBlock = size_t(kSampleRate) / 50;
    constexpr size_t kBlocks = 40;
    constexpr int kDelayMs = 60;
    constexpr size_t kDelay = size_t(kDelayMs) * kSampleRate / 1000;
    const fs::path mic = Work() / "silence.wav";
    const std::vector<int16_t> silence(kBlock * kBlocks * 2, 0);
    ASSERT_TRUE(WavWriter::Save(mic.string(), silence.data(), silence.size(), kSampleRate));
    DeviceConfig config;
    config.capture.push_back({"Mic", mic.string(), "", false, false, 0});
    config.playback.push_back({"Speaker", (Work() / "room-speaker.wav").string(), "", false, false, 0});
    config.room = true;
    config.roomDelayMs = kDelayMs;
    config.roomGain = 1.0;
    config.roomLockstep = true;
    FileBackend backend(config);
    auto speaker = backend.OpenPlayback(0);
    auto microphone = backend.OpenCapture(0);
    ASSERT_TRUE(speaker && microphone);

    // Ten blocks past the last one heard: the playback then runs a room's
    // lead ahead of a microphone that is read no more.
    std::vector<int16_t> played((kBlocks + 20) * kBlock);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = int16_t(1 + i % 20000);
    // The first block sounds before the microphone is read, as a call's
    // far end does.
    speaker->Write(played.data(), kBlock);
    std::thread playback([&] {
        for (size_t b = 1; b * kBlock < played.size(); ++b) {
            if (b % 7 == 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            speaker->Write(played.data() + b * kBlock, kBlock);
        }
    });
    std::vector<int16_t> heard(kBlocks * kBlock);
    for (size_t b = 0; b < kBlocks; ++b)
        microphone->Read(heard.data() + b * kBlock, kBlock);
    playback.join();
    size_t wrong = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const int16_t expected = i < kDelay ? int16_t(0) : played[i - kDelay];
        if (heard[i] != expected && wrong++ < 5)
            ADD_FAILURE() << "sample " << i << ": heard " << heard[i] << ", played " << expected;
    }
    EXPECT_EQ(wrong, 0u);
}

// A voice packet's stage line names the stage, the stream id and the
// timestamp of its header; bytes that are not a voice packet leave no line.
TEST(FileBackendTest, TraceMarksVoicePacketsByStreamAndTimestamp)
{
    ASSERT_TRUE(kTraced);
    ASSERT_TRUE(voicetrace::On());
    VoicePacketHeader header;
    header.streamId = 100331;
    header.timestamp = 640;
    const uint8_t coded[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<uint8_t> packet = VoicePacket::Build(header, 2, coded, sizeof coded);
    ASSERT_FALSE(packet.empty());
    voicetrace::Packet("queued", packet.data(), packet.size());
    const uint8_t foreign[kHeaderSize + 4] = {9, 9};
    voicetrace::Packet("queued", foreign, sizeof foreign);
    voicetrace::Packet("queued", packet.data(), kHeaderSize - 1);
    const auto lines = TraceLines("queued");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" " + std::to_string(::getpid()) + " queued 100331 640"), std::string::npos) << lines[0];
}
