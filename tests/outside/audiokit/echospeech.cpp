/*
 * Builds a conversation of two synthetic voices and measures what a sent signal kept of it. Make
 * has each text spoken, brings it to a common rate and level, and places it on two tracks of equal
 * length, with stretches where one voice speaks alone and one where both do. MeasureEchoSpeech
 * reads the same stretches from the sent sound and the echo, so these must start at the same
 * moment as the tracks.
 */
#include "tests/outside/audiokit/echospeech.h"

#include "outside/audiokit/resampler.h"
#include "outside/audiokit/wavreader.h"
#include "tests/outside/audiokit/signalanalysis.h"

#include <algorithm>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace audiotest {

namespace {

using T = EchoSpeechTimeline;

double Db(double ratio)
{
    // The floor turns silence into -120 dB instead of minus infinity.
    return 20 * std::log10(std::max(ratio, 1e-6));
}

// espeak-ng's speech at 16 kHz with an RMS of 3000; empty when it cannot.
std::vector<int16_t> Speak(const std::string& wav, const char* voice, const char* text)
{
    std::vector<char*> argv = {const_cast<char*>("espeak-ng"), const_cast<char*>("-v"), const_cast<char*>(voice),
                               const_cast<char*>("-s"), const_cast<char*>("160"), const_cast<char*>("-w"),
                               const_cast<char*>(wav.c_str()), const_cast<char*>(text), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    // The WAV file is complete only once the program has ended, so it is loaded after this wait.
    waitpid(pid, &status, 0);
    audiokit::WavReader reader;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reader.Load(wav))
        return {};
    std::vector<int16_t> speech;
    audiokit::Resampler toVoice(reader.SampleRate(), T::kRate);
    toVoice.Process(reader.Samples().data(), reader.Samples().size(), speech);
    // Silent speech has no level to scale from and would cause a division by zero below.
    const double have = Rms(speech);
    if (have <= 0)
        return {};
    for (auto& s : speech)
        s = int16_t(std::clamp(std::lround(s * 3000.0 / have), -32768L, 32767L));
    return speech;
}

void Place(std::vector<int16_t>& track, const std::vector<int16_t>& speech, double from, double to)
{
    // Speech longer than its slot is cut, and shorter speech leaves the rest of the track as it
    // was. The track must already reach to the end of the slot.
    const size_t n = std::min(speech.size(), T::At(to) - T::At(from));
    std::copy(speech.begin(), speech.begin() + long(n), track.begin() + long(T::At(from)));
}

} // namespace

bool EchoSpeechTimeline::Make(const std::string& folder)
{
    const auto farSpeech = Speak(folder + "/far.wav", "en",
        "Good morning. I am calling about the meeting next week. Could you please send me the papers before "
        "Friday, so that we can read them in time?");
    const auto nearSpeech = Speak(folder + "/near.wav", "en+f3",
        "Yes, of course. I will send everything tomorrow, and I will call you again on Thursday afternoon.");
    // Three seconds are 48000 samples; this also catches the empty result of a failed Speak.
    if (farSpeech.size() < At(3.0) || nearSpeech.size() < At(3.0))
        return false;
    far.assign(At(kEnd), 0);
    Place(far, farSpeech, kFarStart, kFarEnd);
    Place(far, farSpeech, kBothStart, kBothEnd);
    near.assign(At(kEnd), 0);
    Place(near, nearSpeech, kNearStart, kNearEnd);
    Place(near, nearSpeech, kBothStart, kBothEnd);
    return true;
}

// Finds how strongly clean is contained in mixed: the correlation divided by clean's power, at the
// best delay up to 100 ms. If mixed holds clean at half level, this gives 0.5, about -6 dB.
// Unrelated sound largely averages out.
double SpeechGainDb(const std::vector<int16_t>& mixed, const std::vector<int16_t>& clean, double from, double to)
{
    double best = 0;
    for (size_t lag = 0; lag <= size_t(T::kRate / 10); ++lag) {
        double cross = 0;
        double power = 0;
        for (size_t i = T::At(from); i < T::At(to) && i + lag < mixed.size() && i < clean.size(); ++i) {
            cross += double(mixed[i + lag]) * clean[i];
            power += double(clean[i]) * clean[i];
        }
        if (power > 0)
            best = std::max(best, cross / power);
    }
    return Db(best);
}

EchoSpeechMeasure MeasureEchoSpeech(const EchoSpeechTimeline& timeline, const std::vector<int16_t>& sent,
                                    const std::vector<int16_t>& echo)
{
    EchoSpeechMeasure m;
    // The canceller's learning time at the start of the far speech is left out.
    const double from = T::kFarStart + T::kLearn;
    const size_t count = T::At(T::kFarEnd) - T::At(from);
    // An echo RMS of 1000 against 100 sent gives 20 dB. The lower bound of 1 avoids dividing by
    // zero when nothing is left.
    m.erleDb = Db(Rms(echo, T::At(from), count) / std::max(Rms(sent, T::At(from), count), 1.0));
    m.nearKeptDb = SpeechGainDb(sent, timeline.near, T::kNearStart, T::kNearEnd);
    m.bothKeptDb = SpeechGainDb(sent, timeline.near, T::kBothStart, T::kBothEnd);
    return m;
}

} // namespace audiotest
