// The sound manager library against the real audio kit with the file backend:
// device lists and volumes, the bind table, voice through record -> packets
// -> playback, mixing, loss, echo cancellation, and the threads ending with
// Stop. The same tests run in a ThreadSanitizer build of the libraries.
#include "interfaces/isoundmgr.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/voicepacket.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"
#include "platform/libraryloader.h"
#include "tests/outside/audiokit/signalanalysis.h"
#include "tests/soundmgr/soundmgrtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

using namespace audiotest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 16000;

using soundmgrtest::DecodeAll;
using soundmgrtest::LibDir;
using soundmgrtest::Recorder;

std::vector<int16_t> ReadWav(const fs::path& path)
{
    audiokit::WavReader r;
    EXPECT_TRUE(r.Load(path.string())) << r.Error();
    return r.Samples();
}

class SoundMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("soundmgr_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(library.Load("Molvane", LibDir())) << library.ErrorString();
        create = reinterpret_cast<PFN_create_sound>(library.Symbol("create_sound"));
        destroy = reinterpret_cast<PFN_destroy_sound>(library.Symbol("destroy_sound"));
        ASSERT_TRUE(create && destroy);
        ::setenv("OXU_AUDIO_BACKEND", "file", 1);
    }

    void TearDown() override
    {
        if (mgr) {
            mgr->Uninit();
            destroy();
        }
        ::unsetenv("OXU_AUDIO_BACKEND");
        ::unsetenv("OXU_AUDIO_DEVICES");
        ::unsetenv("OXU_AUDIO_DENOISE");
        fs::remove_all(dir);
    }

    // Writes the device file; `extra` is appended as it stands.
    void Devices(const std::string& text)
    {
        const fs::path ini = dir / "devices.ini";
        std::ofstream(ini) << text;
        ::setenv("OXU_AUDIO_DEVICES", ini.c_str(), 1);
    }

    void Wav(const std::string& name, const std::vector<int16_t>& samples, int rate = kRate)
    {
        ASSERT_TRUE(audiokit::WavWriter::Save((dir / name).string(), samples.data(), samples.size(), rate));
    }

    ISoundMgr* Init(I_soundmgr_callback* callback)
    {
        mgr = create();
        EXPECT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->Init(callback, 1, 0), 0);
        return mgr;
    }

    static void Run(double seconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    }

    std::vector<int16_t> PlayTwoStreams(int frequencyA, int frequencyB, double amplitude);

    fs::path dir;
    platform::Library library;
    PFN_create_sound create = nullptr;
    PFN_destroy_sound destroy = nullptr;
    ISoundMgr* mgr = nullptr;
};

std::u16string Name(ISoundMgr* m, bool capture, int index)
{
    WCHAR buf[SOUNDMGR_DEVICE_NAME_LEN + 8];
    std::fill(std::begin(buf), std::end(buf), WCHAR(0x55AA));
    const int r = capture ? m->GetRecordDeviceName(index, buf) : m->GetPlaybackDeviceName(index, buf);
    EXPECT_EQ(r, 1);
    // Nothing past the 128-character buffer is touched.
    for (int i = SOUNDMGR_DEVICE_NAME_LEN; i < SOUNDMGR_DEVICE_NAME_LEN + 8; ++i)
        EXPECT_EQ(buf[i], WCHAR(0x55AA));
    return std::u16string(buf);
}

} // namespace

TEST_F(SoundMgrTest, SingletonAndRepeatedUninit)
{
    Devices("");
    ISoundMgr* first = create();
    EXPECT_EQ(create(), first);
    mgr = first;
    EXPECT_EQ(mgr->Init(nullptr, 1, 0), 0);
    // The IP-call module re-initialises a borrowed manager; the client then
    // uninitialises it once more.
    EXPECT_EQ(mgr->Init(nullptr, 1, 1), 0);
    EXPECT_EQ(mgr->Uninit(), 0);
    EXPECT_EQ(mgr->Uninit(), 0);
    EXPECT_EQ(mgr->GetRecordDeviceCount(), -1);
    EXPECT_EQ(mgr->Start(0, 0, 16000, 1), -1);
    EXPECT_EQ(mgr->Stop(), 0);
    EXPECT_EQ(destroy(), 0);
    EXPECT_EQ(destroy(), -1);
    mgr = nullptr;
}

TEST_F(SoundMgrTest, DeviceListsNamesAndVolumes)
{
    Wav("silence.wav", std::vector<int16_t>(1600));
    const std::string longName(200, 'x');
    Devices("[capture]\nname=Microphone\nsource=silence.wav\n"
            "[capture]\nname=Line In (Volnex-580 USB) \xE7\x94\xB5\xE8\xAF\x9D\nsource=silence.wav\n"
            "[playback]\nname=Speakers\nsink=out0.wav\n"
            "[playback]\nname=" + longName + "\nsink=out1.wav\n"
            "[playback]\nname=Volnex-580 Line\nsink=out2.wav\n");
    Init(nullptr);
    EXPECT_EQ(mgr->GetRecordDeviceCount(), 2);
    EXPECT_EQ(mgr->GetPlaybackDeviceCount(), 3);
    EXPECT_EQ(Name(mgr, true, 0), u"Microphone");
    EXPECT_EQ(Name(mgr, true, 1), u"Line In (Volnex-580 USB) \u7535\u8bdd");
    EXPECT_EQ(Name(mgr, false, 0), u"Speakers");
    EXPECT_EQ(Name(mgr, false, 1), std::u16string(127, u'x'));
    EXPECT_EQ(Name(mgr, false, 2), u"Volnex-580 Line");
    EXPECT_EQ(Name(mgr, false, 7), u"");

    EXPECT_EQ(mgr->GetMicVolume(), 60);
    EXPECT_EQ(mgr->GetSpeakerVolume(), 60);
    mgr->SetMicVolume(0);
    mgr->SetSpeakerVolume(85);
    EXPECT_EQ(mgr->GetMicVolume(), 0);
    EXPECT_EQ(mgr->GetSpeakerVolume(), 85);
    mgr->SetMicVolume(60);
    mgr->SetSpeakerVolume(60);
}

TEST_F(SoundMgrTest, NoDevicesStillRunsASilentSession)
{
    ::setenv("OXU_AUDIO_BACKEND", "null", 1);
    Recorder rec;
    Init(&rec);
    EXPECT_EQ(mgr->GetRecordDeviceCount(), 0);
    EXPECT_EQ(mgr->GetPlaybackDeviceCount(), 0);
    ASSERT_EQ(mgr->Start(0, 0, 16000, 9), 0);
    Run(0.6);
    mgr->Stop();
    EXPECT_GE(rec.count.load(), 5);
    const auto pcm = DecodeAll(rec.Packets());
    EXPECT_LT(Rms(pcm), 50.0);
}

// A 1 kHz tone from the capture file goes out as packets; in a second round
// the packets come back in through ReceiveAudio, as from the network, and are
// played into the sink file. (Played back at once in the same round, the
// echo canceller would rightly take our own tone for echo.) Noise
// suppression would take the steady tone for noise, so it is off here.
class ToneRoundTrip : public SoundMgrTest
{
protected:
    void SetUp() override
    {
        SoundMgrTest::SetUp();
        ::setenv("OXU_AUDIO_DENOISE", "0", 1);
        Wav("tone.wav", Tone(1000, 1.0, 8000));
        Wav("silence.wav", std::vector<int16_t>(1600));
        Devices("[capture]\nname=Mic\nsource=tone.wav\nloop=1\n"
                "[capture]\nname=Quiet\nsource=silence.wav\nloop=1\n"
                "[playback]\nname=Out\nsink=out.wav\n");
        Init(&rec);
    }

    // Records `seconds` of the tone; the packets a second.
    double Record(double seconds, int streamId)
    {
        const auto started = Clock::now();
        EXPECT_EQ(mgr->Start(0, 0, 16000, streamId), 0);
        Run(seconds);
        EXPECT_EQ(mgr->Stop(), 0);
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        return double(rec.Packets().size()) / took;
    }

    // Plays the recorded packets through key 4711, every `lossEvery`-th lost.
    std::vector<int16_t> PlayBack(int lossEvery)
    {
        const auto packets = rec.Packets();
        EXPECT_EQ(mgr->Start(0, 1, 16000, 1), 0);
        mgr->BindPlaybackChannel(2, 1, 4711);
        auto next = Clock::now();
        for (size_t i = 0; i < packets.size(); ++i) {
            if (lossEvery == 0 || (i + 1) % size_t(lossEvery) != 0)
                mgr->ReceiveAudio(packets[i].data(), int(packets[i].size()), 4711);
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
        }
        Run(0.1);
        EXPECT_EQ(mgr->Stop(), 0);
        return ReadWav(dir / "out.wav");
    }

    Recorder rec;
};

TEST_F(ToneRoundTrip, ToneGoesThroughRecordPacketsPlaybackAndFile)
{
    // 25 packets a second (with some room for a loaded machine).
    EXPECT_NEAR(Record(3.0, 4242), 25.0, 3.0);
    const auto packets = rec.Packets();
    for (const auto& p : packets) {
        audiokit::VoicePacket vp;
        ASSERT_TRUE(vp.Parse(p.data(), p.size()));
        EXPECT_EQ(vp.header.streamId, 4242u);
        EXPECT_EQ(vp.frameCount, 2);
    }
    EXPECT_NE(rec.threadId, std::this_thread::get_id());
    EXPECT_FALSE(rec.overlapping);

    const auto out = PlayBack(0);
    ASSERT_GT(out.size(), size_t(2 * kRate));
    const size_t from = out.size() - size_t(1.6 * kRate);
    const size_t n = size_t(1.2 * kRate);
    EXPECT_NEAR(DominantFrequency(out.data() + from, n), 1000, 20);
    // Unity gains at the default volumes: the tone keeps its level.
    EXPECT_NEAR(ToneAmplitude(out.data() + from, n, 1000), 8000, 8000 * 0.3);
}

TEST_F(ToneRoundTrip, FivePercentLossStillGivesAContinuousTone)
{
    Record(4.0, 5);
    // Every twentieth packet never arrives.
    const auto out = PlayBack(20);
    ASSERT_GT(out.size(), size_t(3 * kRate));
    const size_t from = out.size() - size_t(2.6 * kRate);
    const size_t n = size_t(2.2 * kRate);
    EXPECT_NEAR(DominantFrequency(out.data() + from, n), 1000, 20);
    // No 20 ms window falls silent, and few dip at all.
    const double nominal = 8000 / std::sqrt(2.0);
    EXPECT_GT(MinWindowRms(out.data() + from, n), 0.12 * nominal);
    EXPECT_LT(ShareOfWindowsBelow(out.data() + from, n, 0.3 * nominal), 0.1);
}

// Two streams of three seconds, one tone each (the given frequencies and
// amplitude), received from another thread as the network paces them and
// played into the sink; the middle 1.5 s of what was played.
std::vector<int16_t> SoundMgrTest::PlayTwoStreams(int frequencyA, int frequencyB, double amplitude)
{
    Wav("silence.wav", std::vector<int16_t>(1600));
    Devices("[capture]\nsource=silence.wav\nloop=1\n[playback]\nsink=out.wav\n");
    Init(nullptr);
    EXPECT_EQ(mgr->Start(0, 0, 16000, 1), 0);
    const int streamA = 700, streamB = 1300;
    mgr->BindPlaybackChannel(2, 1, streamA);
    mgr->BindPlaybackChannel(3, 1, streamB);
    audiokit::VoiceEncoder a(streamA), b(streamB);
    const auto pa = a.Encode(Tone(frequencyA, 3.0, amplitude).data(), 3 * kRate);
    const auto pb = b.Encode(Tone(frequencyB, 3.0, amplitude).data(), 3 * kRate);
    std::thread sender([&] {
        auto next = Clock::now();
        for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
            mgr->ReceiveAudio(pa[i].data(), int(pa[i].size()), streamA);
            mgr->ReceiveAudio(pb[i].data(), int(pb[i].size()), streamB);
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
        }
    });
    sender.join();
    Run(0.2);
    mgr->Stop();
    const auto out = ReadWav(dir / "out.wav");
    EXPECT_GT(out.size(), size_t(2 * kRate));
    // Find the sound and look at its middle.
    size_t first = 0;
    while (first < out.size() && std::abs(out[first]) < 500)
        ++first;
    if (first + size_t(2.2 * kRate) >= out.size()) {
        ADD_FAILURE() << "too little sound: " << out.size() << " samples, the first loud one at " << first;
        return {};
    }
    return std::vector<int16_t>(out.begin() + long(first + kRate / 2), out.begin() + long(first + kRate / 2 + 3 * kRate / 2));
}

TEST_F(SoundMgrTest, TwoStreamsAreMixedAndBothHeard)
{
    const auto played = PlayTwoStreams(700, 1300, 6000);
    ASSERT_FALSE(played.empty());
    const int16_t* mid = played.data();
    const size_t n = played.size();
    const double a700 = ToneAmplitude(mid, n, 700);
    const double a1300 = ToneAmplitude(mid, n, 1300);
    EXPECT_NEAR(a700, 6000, 6000 * 0.3);
    EXPECT_NEAR(a1300, 6000, 6000 * 0.3);
    // Nothing else of weight: the two peaks stand out.
    EXPECT_LT(ToneAmplitude(mid, n, 1000), 0.1 * a700);
    EXPECT_LT(ToneAmplitude(mid, n, 2000), 0.1 * a700);
}

// Two loud streams in step add up past what a sample holds: the mix stays at
// the limit instead of wrapping around to the other sign, which would throw
// the wave from one extreme to the other between two samples.
TEST_F(SoundMgrTest, LoudStreamsSaturateInsteadOfWrappingAround)
{
    // 500 Hz repeats every 2 ms: the streams are in step whatever whole
    // frames apart they start.
    const auto played = PlayTwoStreams(500, 500, 24000);
    ASSERT_FALSE(played.empty());
    size_t atLimit = 0;
    int largestStep = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        atLimit += std::abs(int(played[i])) >= 32000 ? 1 : 0;
        if (i > 0)
            largestStep = std::max(largestStep, std::abs(int(played[i]) - int(played[i - 1])));
    }
    EXPECT_GT(atLimit, played.size() / 10) << "the sum never reached the limit";
    // The summed wave (48000 at its peaks) moves at most about 9500 between
    // samples; a wrap-around jumps by more than 30000.
    EXPECT_LT(largestStep, 16000);
}

TEST_F(SoundMgrTest, BindTableRoutesByKeyAndStartFreesAllKeys)
{
    Wav("silence.wav", std::vector<int16_t>(1600));
    Devices("[capture]\nsource=silence.wav\nloop=1\n[playback]\nsink=out.wav\n");
    Init(nullptr);
    ASSERT_EQ(mgr->Start(0, 0, 16000, 1), 0);
    // Three keys bound; a fourth finds no entry; unbinding an unknown key and
    // binding the same key twice follow the table.
    mgr->BindPlaybackChannel(2, 1, 11);
    mgr->BindPlaybackChannel(3, 1, 22);
    mgr->BindPlaybackChannel(4, 1, 33);
    mgr->BindPlaybackChannel(5, 1, 44);
    mgr->BindPlaybackChannel(5, 0, 99);
    audiokit::VoiceEncoder enc44(44), enc22(22);
    const auto tone44 = enc44.Encode(Tone(500, 1.0, 6000).data(), kRate);
    const auto tone22 = enc22.Encode(Tone(1500, 1.0, 6000).data(), kRate);
    auto next = Clock::now();
    for (size_t i = 0; i < tone44.size(); ++i) {
        mgr->ReceiveAudio(tone44[i].data(), int(tone44[i].size()), 44);
        mgr->ReceiveAudio(tone22[i].data(), int(tone22[i].size()), 22);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    Run(0.2);
    mgr->Stop();
    auto out = ReadWav(dir / "out.wav");
    ASSERT_GT(out.size(), size_t(kRate));
    EXPECT_GT(ToneAmplitude(out.data(), out.size(), 1500), 1000); // bound key 22 plays
    EXPECT_LT(ToneAmplitude(out.data(), out.size(), 500), 100);   // key 44 found no entry

    // A new Start frees every key: nothing bound plays.
    ASSERT_EQ(mgr->Start(0, 0, 16000, 1), 0);
    audiokit::VoiceEncoder again(22);
    const auto more = again.Encode(Tone(1500, 0.6, 6000).data(), size_t(0.6 * kRate));
    next = Clock::now();
    for (const auto& p : more) {
        mgr->ReceiveAudio(p.data(), int(p.size()), 22);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    mgr->Stop();
    out = ReadWav(dir / "out.wav");
    EXPECT_LT(ToneAmplitude(out.data(), out.size(), 1500), 100);
}

TEST_F(SoundMgrTest, StartUsesTheDevicesItIsGiven)
{
    Wav("low.wav", Tone(500, 1.0, 8000));
    Wav("high.wav", Tone(2000, 1.0, 8000, 48000), 48000);
    Devices("[capture]\nname=Mic\nsource=low.wav\nloop=1\n"
            "[capture]\nname=Volnex-580 In\nsource=high.wav\nloop=1\n"
            "[playback]\nname=Speakers\nsink=speakers.wav\n"
            "[playback]\nname=Volnex-580 Out\nsink=box.wav\n");
    Recorder rec;
    Init(&rec);
    // Playback index first, then capture, as the client passes them.
    ASSERT_EQ(mgr->Start(1, 1, 16000, 3), 0);
    mgr->BindPlaybackChannel(2, 1, 1);
    audiokit::VoiceEncoder far(1);
    auto next = Clock::now();
    for (const auto& p : far.Encode(Tone(700, 2.0, 6000).data(), 2 * kRate)) {
        mgr->ReceiveAudio(p.data(), int(p.size()), 1);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    mgr->Stop();
    // The capture device at 48 kHz is converted to 16 kHz.
    const auto sent = DecodeAll(rec.Packets());
    ASSERT_GT(sent.size(), size_t(kRate));
    EXPECT_NEAR(DominantFrequency(sent.data() + kRate / 2, sent.size() - kRate / 2), 2000, 20);
    const auto box = ReadWav(dir / "box.wav");
    ASSERT_GT(box.size(), size_t(kRate));
    EXPECT_NEAR(DominantFrequency(box.data() + box.size() / 2, box.size() / 4), 700, 20);
    EXPECT_FALSE(fs::exists(dir / "speakers.wav"));
}

// The room sends half the played sound back into the microphone 50 ms later;
// the far end's voice must not go back out. Measured with the noise
// suppressor on (as shipped) and off (echo canceller and residual echo
// suppression alone).
TEST_F(SoundMgrTest, EchoCancellationRemovesTheRoomEcho)
{
    struct Case
    {
        const char* denoise;
        double minErleDb;
    };
    for (const Case c : {Case {"1", 15.0}, Case {"0", 10.0}}) {
        ::setenv("OXU_AUDIO_DENOISE", c.denoise, 1);
        Wav("silence.wav", std::vector<int16_t>(1600));
        Devices("[capture]\nsource=silence.wav\nloop=1\n[playback]\nsink=out.wav\n"
                "[room]\ndelay_ms=50\ngain=0.5\n");
        Recorder rec;
        Init(&rec);
        ASSERT_EQ(mgr->Start(0, 0, 16000, 1), 0);
        mgr->BindPlaybackChannel(2, 1, 8);
        audiokit::VoiceEncoder far(8);
        const double seconds = 6.0;
        const auto packets = far.Encode(PseudoSpeech(seconds, 8000).data(), size_t(seconds * kRate));
        auto next = Clock::now();
        for (const auto& p : packets) {
            mgr->ReceiveAudio(p.data(), int(p.size()), 8);
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
        }
        mgr->Stop();
        mgr->Uninit();
        const auto played = ReadWav(dir / "out.wav");
        const auto sent = DecodeAll(rec.Packets());
        ASSERT_GT(played.size(), size_t(5 * kRate));
        ASSERT_GT(sent.size(), size_t(5 * kRate));
        // The echo that reached the microphone is half the played sound;
        // after three seconds of convergence compare it with what was sent.
        const double echo = 0.5 * Rms(played, 3 * kRate, 2 * kRate);
        const double residual = Rms(sent, 3 * kRate, 2 * kRate);
        ASSERT_GT(echo, 500.0);
        const double erleDb = 20 * std::log10(echo / std::max(residual, 1.0));
        std::printf("noise suppression %s: echo RMS %.0f, sent RMS %.0f, echo lowered by %.1f dB\n", c.denoise,
                    echo, residual, erleDb);
        EXPECT_GT(erleDb, c.minErleDb) << "noise suppression " << c.denoise;
    }
}

TEST_F(SoundMgrTest, NoCallbackAfterStopReturns)
{
    Wav("tone.wav", Tone(1000, 1.0, 8000));
    Devices("[capture]\nsource=tone.wav\nloop=1\n[playback]\nsink=out.wav\n");
    Recorder rec;
    Init(&rec);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(mgr->Start(0, 0, 16000, round), 0);
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (rec.count.load() < 3 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(rec.count.load(), 3);
        ASSERT_EQ(mgr->Stop(), 0);
        EXPECT_FALSE(rec.inCallback.load());
        const int atStop = rec.count.load();
        Run(0.3);
        EXPECT_EQ(rec.count.load(), atStop) << "round " << round;
        rec.count = 0;
    }
    // Uninit while running stops the engine as well.
    ASSERT_EQ(mgr->Start(0, 0, 16000, 1), 0);
    Run(0.2);
    mgr->Uninit();
    const int atUninit = rec.count.load();
    Run(0.2);
    EXPECT_EQ(rec.count.load(), atUninit);
}

// A copy of the library in a folder without the kit: Init fails and every
// operation answers as for a manager without kit.
TEST_F(SoundMgrTest, WithoutTheKitEverythingAnswersEmpty)
{
    const fs::path alone = dir / "alone";
    fs::create_directories(alone);
    fs::copy_file(fs::path(library.Path()), alone / "libMolvane.so");
    platform::Library copy;
    ASSERT_TRUE(copy.Load("Molvane", alone.string())) << copy.ErrorString();
    auto createAlone = reinterpret_cast<PFN_create_sound>(copy.Symbol("create_sound"));
    auto destroyAlone = reinterpret_cast<PFN_destroy_sound>(copy.Symbol("destroy_sound"));
    ASSERT_TRUE(createAlone && destroyAlone);
    ISoundMgr* m = createAlone();
    ASSERT_NE(m, nullptr);
    Recorder rec;
    EXPECT_EQ(m->Init(&rec, 1, 0), -1);
    EXPECT_EQ(m->GetRecordDeviceCount(), -1);
    EXPECT_EQ(m->GetPlaybackDeviceCount(), -1);
    WCHAR name[SOUNDMGR_DEVICE_NAME_LEN] = {u'x', 0};
    EXPECT_EQ(m->GetRecordDeviceName(0, name), 0);
    EXPECT_EQ(name[0], u'x');
    EXPECT_EQ(m->GetMicVolume(), 0);
    EXPECT_EQ(m->GetSpeakerVolume(), 0);
    m->SetMicVolume(10);
    EXPECT_EQ(m->Start(0, 0, 16000, 1), -1);
    EXPECT_EQ(m->Stop(), 0);
    EXPECT_EQ(m->BindPlaybackChannel(1, 1, 5), 0);
    EXPECT_EQ(m->ReceiveAudio("x", 1, 5), 0);
    EXPECT_EQ(m->Uninit(), 0);
    EXPECT_EQ(destroyAlone(), 0);
    EXPECT_EQ(rec.count.load(), 0);
}
