// Codec 42 benchmark: CPU time to encode and decode one 20 ms frame against
// the 20 ms of real time it stands for, and how close speech (spoken by
// espeak-ng) comes back through encode -> decode at 0 % and 5 % packet loss,
// as signal-to-noise and segmental signal-to-noise ratios.
//   audiocodec_bench [speech.wav]
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voicedecoder.h"
#include "outside/audiokit/voiceencoder.h"
#include "outside/audiokit/wavreader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Measures a speech codec in two ways over one recording, which is given as an argument or spoken
// by espeak-ng into a temporary folder. The recording is resampled to the codec's rate and cut to
// whole packets before anything is measured. Five rounds then time encoding and decoding by CPU
// time, and the fastest is kept. After that the speech passes through a new encoder and decoder
// once per loss rate, and the result is lined up with the input before signal and noise are
// summed.
extern char** environ;

using namespace audiokit;

namespace {

// Counts the CPU time of all threads of this process, so time spent waiting is left out.
double CpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool Speak(const std::string& wav)
{
    const char* text =
        "The quick brown fox jumps over the lazy dog. Please call me back when you get this message; "
        "the meeting moved to Thursday at half past three, in the small room on the second floor. "
        "Seven, eight, nine. Thank you, and have a pleasant evening.";
    // args points into these strings, so the vector must stay unchanged until the spawn has
    // returned.
    std::vector<std::string> argv = {"espeak-ng", "-v", "en", "-s", "150", "-w", wav, text};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno. A program that starts and
    // then fails shows only in the exit status below.
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<int16_t> Through(const std::vector<int16_t>& speech, double loss, unsigned seed)
{
    VoiceEncoder enc(1);
    VoiceDecoder dec;
    // The seed fixes which packets drop, so repeated runs lose the same ones. The dice give values
    // from 0 up to but not including 1, so a loss of 0.0 drops nothing.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dice(0, 1);
    std::vector<int16_t> out;
    for (const auto& p : enc.Encode(speech.data(), speech.size())) {
        // A lost packet's frames are concealed when the next one arrives.
        if (dice(rng) < loss)
            continue;
        dec.DecodePacket(p.data(), p.size(), out);
    }
    return out;
}

// The codec's delay: the lag (0 .. 40 ms) with the best correlation.
size_t BestLag(const std::vector<int16_t>& ref, const std::vector<int16_t>& out)
{
    size_t best = 0;
    double bestCorr = -1e300;
    // 640 lags at 16 kHz are 40 ms. Taking every second sample halves the work, and on equal sums
    // the smallest lag stays.
    for (size_t lag = 0; lag < 640; ++lag) {
        double c = 0;
        for (size_t i = 0; i + lag < out.size() && i < ref.size(); i += 2)
            c += double(ref[i]) * out[i + lag];
        if (c > bestCorr) {
            bestCorr = c;
            best = lag;
        }
    }
    return best;
}

struct Quality
{
    double snr;
    double segSnr;
};

// Gets two ratios from the aligned signals: one from energy summed over all frames, where loud
// frames dominate, and one as the mean of per-frame values in dB, where each speech frame weighs
// the same.
Quality Measure(const std::vector<int16_t>& ref, const std::vector<int16_t>& out)
{
    const size_t lag = BestLag(ref, out);
    double sig = 0, noise = 0, segSum = 0;
    int segments = 0;
    const size_t n = std::min(ref.size(), out.size() - lag);
    for (size_t at = 0; at + kFrameSamples <= n; at += kFrameSamples) {
        double s = 0, e = 0;
        for (size_t i = at; i < at + kFrameSamples; ++i) {
            const double d = double(ref[i]) - out[i + lag];
            s += double(ref[i]) * ref[i];
            e += d * d;
        }
        sig += s;
        noise += e;
        // The mean square must be above 10000, which is an RMS level of 100.
        if (s / kFrameSamples > 100.0 * 100.0) { // speech, not pauses
            // Error energy of a hundredth of the signal gives 20 dB. The floor of 1.0 avoids
            // dividing by zero on a perfect frame, and the clamp limits how far one frame can pull
            // the mean.
            segSum += std::clamp(10 * std::log10(s / std::max(e, 1.0)), -10.0, 35.0);
            ++segments;
        }
    }
    return {10 * std::log10(sig / std::max(noise, 1.0)), segments ? segSum / segments : 0};
}

} // namespace

int main(int argc, char** argv)
{
    std::string wav;
    const auto tmp = std::filesystem::temp_directory_path() / ("audiocodec_bench_" + std::to_string(getpid()));
    if (argc > 1) {
        wav = argv[1];
    } else {
        std::filesystem::create_directories(tmp);
        wav = (tmp / "speech.wav").string();
        if (!Speak(wav)) {
            std::fprintf(stderr, "audiocodec_bench: espeak-ng could not speak (install espeak-ng)\n");
            return 1;
        }
    }
    WavReader reader;
    if (!reader.Load(wav)) {
        std::fprintf(stderr, "audiocodec_bench: %s\n", reader.Error().c_str());
        return 1;
    }
    std::vector<int16_t> speech;
    Resampler(reader.SampleRate(), kSampleRate).Process(reader.Samples().data(), reader.Samples().size(), speech);
    // Integer division drops the tail: were a packet 960 samples, 2500 samples would become 1920.
    speech.resize(speech.size() / (kFrameSamples * kFramesPerPacket) * (kFrameSamples * kFramesPerPacket));
    const size_t frames = speech.size() / kFrameSamples;
    std::printf("speech: %.1f s from %s (%d Hz, coded at 16 kHz)\n", double(speech.size()) / kSampleRate,
                argc > 1 ? wav.c_str() : "espeak-ng", reader.SampleRate());

    // CPU time, encode and decode separately, best of five rounds.
    constexpr int kRounds = 5;
    double bestEncode = 1e9, bestDecode = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        VoiceEncoder enc(1);
        const double t0 = CpuSeconds();
        const auto packets = enc.Encode(speech.data(), speech.size());
        const double t1 = CpuSeconds();
        VoiceDecoder dec;
        std::vector<int16_t> pcm;
        pcm.reserve(speech.size());
        for (const auto& p : packets)
            dec.DecodePacket(p.data(), p.size(), pcm);
        const double t2 = CpuSeconds();
        bestEncode = std::min(bestEncode, (t1 - t0) / double(frames));
        bestDecode = std::min(bestDecode, (t2 - t1) / double(frames));
    }
    const double frameSeconds = double(kFrameSamples) / kSampleRate;
    std::printf("CPU per 20 ms frame: encode %.1f us, decode %.1f us, together %.1f us\n", bestEncode * 1e6,
                bestDecode * 1e6, (bestEncode + bestDecode) * 1e6);
    // At 40 us per frame this prints 0.0020 and 500x.
    std::printf("ratio to real time: encode+decode takes %.4f of the frame's 20 ms (%.0fx faster than real time)\n",
                (bestEncode + bestDecode) / frameSeconds, frameSeconds / (bestEncode + bestDecode));

    for (double loss : {0.0, 0.05}) {
        const auto out = Through(speech, loss, 7);
        const Quality q = Measure(speech, out);
        std::printf("speech at %2.0f %% loss: SNR %.1f dB, segmental SNR %.1f dB\n", loss * 100, q.snr, q.segSnr);
    }
    std::printf("PESQ: not measured (no PESQ implementation is packaged for this system)\n");
    // The folder exists only when the speech was made here.
    if (argc <= 1)
        std::filesystem::remove_all(tmp);
    return 0;
}
