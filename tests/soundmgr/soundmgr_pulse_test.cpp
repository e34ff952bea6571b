// The sound manager through the kit's pulse backend against a real, headless
// PulseAudio server that the test starts in a folder of its own: two null
// sinks (one of them the e-box's "Volnex-580 Line") and a pipe source fed
// with a tone. Recorded packets must carry the tone; played packets must come
// out of the chosen sink, as its monitor shows. A second server with two
// sinks and two sources, the second of each the system's default, shows
// where the streams of device 0 and of a chosen device go.
#include "interfaces/isoundmgr.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/voicepacket.h"
#include "platform/libraryloader.h"
#include "tests/outside/audiokit/signalanalysis.h"
#include "tests/soundmgr/soundmgrtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace audiotest;
using namespace soundmgrtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 16000;

// A program started by the test, ended by its pid.
class Child
{
public:
    bool Start(const std::vector<std::string>& argv, const std::string& stdoutFile)
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stdoutFile.empty())
            posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            m_pid = -1;
        return m_pid > 0;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > until) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }

    ~Child() { Stop(); }

    pid_t Pid() const { return m_pid; }
    // After the program has been waited for elsewhere.
    void Forget() { m_pid = -1; }

private:
    pid_t m_pid = -1;
};

// Runs a program to its end (at most 10 s); its standard output.
std::string RunToEnd(const std::vector<std::string>& argv, const fs::path& scratch)
{
    Child child;
    if (!child.Start(argv, scratch.string()))
        return {};
    const pid_t pid = child.Pid();
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until)
            return {}; // ended by the child's destructor
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child.Forget();
    std::ifstream in(scratch);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A headless server in `dir` with the given modules; the environment points
// the kit at it.
bool StartServer(Child& server, const fs::path& dir, const std::vector<std::string>& modules)
{
    const std::string socket = (dir / "native").string();
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    ::setenv("OXU_AUDIO_BACKEND", "pulse", 1);
    std::vector<std::string> argv {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "--log-target=stderr", "--log-level=error",
                                   "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"};
    for (const auto& m : modules) {
        argv.push_back("-L");
        argv.push_back(m);
    }
    if (!server.Start(argv, {}))
        return false;
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (!fs::exists(socket) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(socket);
}

// The names of the devices (kind "sinks" or "sources") that the server's
// streams (kind "sink-inputs" or "source-outputs") play to or record from.
std::vector<std::string> StreamDevices(const fs::path& dir, const char* devices, const char* streams)
{
    std::map<std::string, std::string> names;
    std::istringstream list(RunToEnd({"pactl", "list", "short", devices}, dir / "pactl.out"));
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string index, name;
        if (fields >> index >> name)
            names[index] = name;
    }
    std::vector<std::string> out;
    std::istringstream active(RunToEnd({"pactl", "list", "short", streams}, dir / "pactl.out"));
    for (std::string line; std::getline(active, line);) {
        std::istringstream fields(line);
        std::string index, device;
        if (fields >> index >> device)
            out.push_back(names.count(device) ? names[device] : "#" + device);
    }
    return out;
}

// Waits (at most 5 s) until exactly one stream of the kind is there.
std::string OnlyStreamDevice(const fs::path& dir, const char* devices, const char* streams)
{
    std::vector<std::string> found;
    const auto until = Clock::now() + std::chrono::seconds(5);
    do {
        found = StreamDevices(dir, devices, streams);
        if (found.size() == 1)
            return found[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < until);
    return found.empty() ? "no stream" : std::to_string(found.size()) + " streams";
}

int IndexOf(ISoundMgr* mgr, bool capture, const std::u16string& name)
{
    const int count = capture ? mgr->GetRecordDeviceCount() : mgr->GetPlaybackDeviceCount();
    for (int i = 0; i < count; ++i) {
        WCHAR buf[SOUNDMGR_DEVICE_NAME_LEN];
        capture ? mgr->GetRecordDeviceName(i, buf) : mgr->GetPlaybackDeviceName(i, buf);
        if (std::u16string(buf) == name)
            return i;
    }
    return -1;
}

} // namespace

TEST(SoundMgrPulseTest, RecordsAndPlaysThroughAHeadlessPulseAudioServer)
{
    const fs::path dir = fs::temp_directory_path() / ("soundmgr_pulse_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string socket = (dir / "native").string();
    const std::string fifo = (dir / "mic.fifo").string();
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    ::setenv("OXU_AUDIO_BACKEND", "pulse", 1);
    ::setenv("OXU_AUDIO_DENOISE", "0", 1);

    Child server;
    ASSERT_TRUE(server.Start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--log-target=stderr", "--log-level=error",
                              "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                              "-L", "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
                              "-L", "module-null-sink sink_name=volnex sink_properties=device.description=Volnex-580_Line",
                              "-L", "module-pipe-source source_name=mic file=" + fifo +
                                        " format=s16le rate=16000 channels=1 source_properties=device.description=Mic"},
                             {}))
        << "pulseaudio could not be started (is the pulseaudio package installed?)";
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (!(fs::exists(socket) && fs::exists(fifo)) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket) && fs::exists(fifo)) << "the PulseAudio server did not come up";

    // The microphone: a 1 kHz tone written into the pipe source in real time.
    std::atomic<bool> feeding {true};
    std::thread feeder([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const auto tone = Tone(1000, 1.0, 8000);
        auto next = Clock::now();
        size_t pos = 0;
        for (int block = 0; feeding && block < 1500; ++block) { // at most 30 s
            int16_t chunk[320];
            for (auto& s : chunk) {
                s = tone[pos];
                pos = (pos + 1) % tone.size();
            }
            if (::write(fd, chunk, sizeof chunk) < 0)
                break;
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        ::close(fd);
    });

    platform::Library library;
    ASSERT_TRUE(library.Load("Molvane", LibDir())) << library.ErrorString();
    auto create = reinterpret_cast<PFN_create_sound>(library.Symbol("create_sound"));
    auto destroy = reinterpret_cast<PFN_destroy_sound>(library.Symbol("destroy_sound"));
    ASSERT_TRUE(create && destroy);
    Recorder rec;
    ISoundMgr* mgr = create();
    ASSERT_EQ(mgr->Init(&rec, 1, 0), 0);

    // Sources without the sinks' monitors; sinks by their descriptions;
    // each list after its system default.
    const int mic = IndexOf(mgr, true, u"Mic");
    const int speakers = IndexOf(mgr, false, u"Speakers");
    const int volnex = IndexOf(mgr, false, u"Volnex-580_Line");
    EXPECT_EQ(mgr->GetRecordDeviceCount(), 2);
    EXPECT_EQ(mgr->GetPlaybackDeviceCount(), 3);
    ASSERT_GE(mic, 0);
    ASSERT_GE(speakers, 0);
    ASSERT_GE(volnex, 0);

    // Record from the pipe source.
    ASSERT_EQ(mgr->Start(speakers, mic, 16000, 77), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    mgr->Stop();
    const auto packets = rec.Packets();
    ASSERT_GT(packets.size(), 40u);
    audiokit::VoicePacket first;
    ASSERT_TRUE(first.Parse(packets[0].data(), packets[0].size()));
    EXPECT_EQ(first.header.streamId, 77u);
    const auto sent = DecodeAll(packets);
    ASSERT_GT(sent.size(), size_t(kRate));
    const size_t from = sent.size() / 2;
    EXPECT_NEAR(DominantFrequency(sent.data() + from, sent.size() - from), 1000, 20);
    EXPECT_GT(ToneAmplitude(sent.data() + from, sent.size() - from, 1000), 4000);

    // Play a 700 Hz stream into the e-box's sink and listen at its monitor.
    const fs::path heard = dir / "volnex.raw";
    Child listener;
    ASSERT_TRUE(listener.Start({"parec", "-d", "volnex.monitor", "--rate=16000", "--channels=1", "--format=s16le",
                                "--raw", "--latency-msec=20"},
                               heard.string()))
        << "parec could not be started (pulseaudio-utils)";
    // Let the listener connect before the sound starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(mgr->Start(volnex, mic, 16000, 77), 0);
    mgr->BindPlaybackChannel(2, 1, 9);
    audiokit::VoiceEncoder far(9);
    auto next = Clock::now();
    for (const auto& p : far.Encode(Tone(700, 2.5, 6000).data(), size_t(2.5 * kRate))) {
        mgr->ReceiveAudio(p.data(), int(p.size()), 9);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mgr->Stop();
    listener.Stop();
    mgr->Uninit();
    destroy();
    feeding = false;
    feeder.join();
    server.Stop();

    std::ifstream in(heard, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    ASSERT_GT(out.size(), size_t(kRate));
    size_t start = 0;
    while (start < out.size() && std::abs(out[start]) < 500)
        ++start;
    ASSERT_LT(start + size_t(1.5 * kRate), out.size()) << "nothing came out of the Volnex-580 sink";
    const int16_t* mid = out.data() + start + kRate / 4;
    EXPECT_NEAR(DominantFrequency(mid, kRate), 700, 20);
    // The level is read in the 20 ms blocks that sound: on a loaded machine
    // the server may play a gap when the feeding thread wakes late, and a gap
    // says nothing about the level the stream arrives at.
    constexpr size_t kBlock = kRate / 50;
    std::vector<double> levels;
    for (size_t at = start; at + kBlock <= std::min(out.size(), start + size_t(2 * kRate)); at += kBlock) {
        const double a = ToneAmplitude(out.data() + at, kBlock, 700);
        if (a > 500)
            levels.push_back(a);
    }
    ASSERT_GE(levels.size(), 25u) << "less than half a second of the tone came out of the Volnex-580 sink";
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    EXPECT_NEAR(levels[levels.size() / 2], 6000, 6000 * 0.35);
    fs::remove_all(dir);
}

TEST(SoundMgrPulseTest, DeviceZeroIsTheSystemsDefaultAndAChosenDeviceStays)
{
    const fs::path dir = fs::temp_directory_path() / ("soundmgr_default_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Child server;
    ASSERT_TRUE(StartServer(server, dir,
                            {"module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
                             "module-null-sink sink_name=headset sink_properties=device.description=Headset",
                             "module-null-source source_name=linein description=Line_In",
                             "module-null-source source_name=headmic description=Headset_Mic"}))
        << "pulseaudio could not be started (is the pulseaudio package installed?)";
    // The user made the second of each the default.
    RunToEnd({"pactl", "set-default-sink", "headset"}, dir / "pactl.out");
    RunToEnd({"pactl", "set-default-source", "headmic"}, dir / "pactl.out");

    platform::Library library;
    ASSERT_TRUE(library.Load("Molvane", LibDir())) << library.ErrorString();
    auto create = reinterpret_cast<PFN_create_sound>(library.Symbol("create_sound"));
    auto destroy = reinterpret_cast<PFN_destroy_sound>(library.Symbol("destroy_sound"));
    ASSERT_TRUE(create && destroy);
    Recorder rec;
    ISoundMgr* mgr = create();
    ASSERT_EQ(mgr->Init(&rec, 1, 0), 0);

    // Device 0 first, named after the device that is the default now; then
    // the devices in the server's order.
    EXPECT_EQ(mgr->GetPlaybackDeviceCount(), 3);
    EXPECT_EQ(mgr->GetRecordDeviceCount(), 3);
    EXPECT_EQ(IndexOf(mgr, false, u"Default (Headset)"), 0);
    EXPECT_EQ(IndexOf(mgr, true, u"Default (Headset_Mic)"), 0);
    const int speakers = IndexOf(mgr, false, u"Speakers");
    const int headset = IndexOf(mgr, false, u"Headset");
    const int lineIn = IndexOf(mgr, true, u"Line_In");
    const int headMic = IndexOf(mgr, true, u"Headset_Mic");
    ASSERT_GT(speakers, 0);
    ASSERT_GT(headset, 0);
    ASSERT_GT(lineIn, 0);
    ASSERT_GT(headMic, 0);

    struct Case
    {
        const char* name;
        const char* newDefaultSink; // set before the start, when given
        int playback;
        int record;
        const char* sink;
        const char* source;
    };
    const Case cases[] = {
        {"no choice: the system's defaults", nullptr, 0, 0, "headset", "headmic"},
        {"a chosen device that is not the default", nullptr, speakers, lineIn, "speakers", "linein"},
        {"a chosen device that is the default", nullptr, headset, headMic, "headset", "headmic"},
        {"an index past the list: the defaults", nullptr, 7, 9, "headset", "headmic"},
        {"the default follows the system's", "speakers", 0, 0, "speakers", "headmic"},
        {"a chosen device stays when the default changes", "speakers", headset, lineIn, "headset", "linein"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newDefaultSink)
            RunToEnd({"pactl", "set-default-sink", c.newDefaultSink}, dir / "pactl.out");
        ASSERT_EQ(mgr->Start(c.playback, c.record, 16000, 5), 0);
        EXPECT_EQ(OnlyStreamDevice(dir, "sinks", "sink-inputs"), c.sink);
        EXPECT_EQ(OnlyStreamDevice(dir, "sources", "source-outputs"), c.source);
        mgr->Stop();
    }
    mgr->Uninit();
    destroy();
    server.Stop();
    fs::remove_all(dir);
}
