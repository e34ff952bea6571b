// The client's prompt sounds through the audio kit: a prompt comes out of
// the playback device (the file backend's prompt sink) at its level; missing
// files, a missing kit and a machine without sound devices play nothing, and
// only a missing file leaves a line in the log.
#include "client/shell/soundplayer.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "tests/outside/audiokit/signalanalysis.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace audiotest;
namespace fs = std::filesystem;

namespace {

QStringList g_warnings;

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

class SoundPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("soundplayer_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sound");
        const char* programDir = std::getenv("OXU_TEST_PROGRAM_DIR");
        ASSERT_NE(programDir, nullptr);
        ::setenv("OXU_PROGRAM_DIR", programDir, 1);
        const auto tone = Tone(880, 0.6, 7000, 22050);
        ASSERT_TRUE(audiokit::WavWriter::Save((dir / "sound" / "msg.wav").string(), tone.data(), tone.size(), 22050));
        std::ofstream(dir / "devices.ini") << "[playback]\nname=Speakers\nsink=voice.wav\nprompt_sink=prompts.wav\n";
        ::setenv("OXU_AUDIO_BACKEND", "file", 1);
        ::setenv("OXU_AUDIO_DEVICES", (dir / "devices.ini").c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("OXU_AUDIO_BACKEND");
        ::unsetenv("OXU_AUDIO_DEVICES");
        fs::remove_all(dir);
    }

    fs::path dir;
};

} // namespace

TEST_F(SoundPlayerTest, PromptIsHeardOnThePlaybackDevice)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    {
        SoundPlayer player;
        player.Player()((dir / "sound" / "msg.wav").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    qInstallMessageHandler(previous);
    // A file that is there leaves nothing in the log.
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('|').toStdString();
    audiokit::WavReader heard;
    ASSERT_TRUE(heard.Load((dir / "prompts.wav").string())) << heard.Error();
    const auto& s = heard.Samples();
    ASSERT_GT(s.size(), size_t(8000));
    EXPECT_NEAR(DominantFrequency(s.data(), s.size()), 880, 20);
    EXPECT_NEAR(ToneAmplitude(s.data() + 1600, 6400, 880), 7000, 7000 * 0.2);
}

TEST_F(SoundPlayerTest, LoopingPromptEndsWithStopAll)
{
    SoundPlayer player;
    player.Play((dir / "sound" / "msg.wav").c_str(), true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    player.StopAll();
    audiokit::WavReader heard;
    ASSERT_TRUE(heard.Load((dir / "prompts.wav").string())) << heard.Error();
    // Longer than one pass of the 0.6 s file: it looped.
    EXPECT_GT(heard.Samples().size(), size_t(0.9 * 16000));
}

TEST_F(SoundPlayerTest, NothingToPlayIsQuiet)
{
    // A missing file; then a machine without sound devices.
    SoundPlayer player;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    player.Play(QStringLiteral("sound/no-such-file.wav"));
    player.Play(QStringLiteral("sound/no-such-file.wav"));
    qInstallMessageHandler(previous);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(dir / "prompts.wav"));
    // The missing file is one line of the log, naming it.
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('|').toStdString();
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("/sound/no-such-file.wav"))) << g_warnings[0].toStdString();
    ::setenv("OXU_AUDIO_BACKEND", "null", 1);
    player.Play((dir / "sound" / "msg.wav").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    player.StopAll();
    EXPECT_FALSE(fs::exists(dir / "prompts.wav"));
    // Without the kit beside the program.
    ::setenv("OXU_PROGRAM_DIR", dir.c_str(), 1);
    SoundPlayer lonely;
    lonely.Play((dir / "sound" / "msg.wav").c_str());
    lonely.StopAll();
}
