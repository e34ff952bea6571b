// Writes the key tones of the dial pad and the error prompt into the folder
// given as the argument: "sound_0.wav" to "sound_9.wav", "sound_star.wav"
// and "sound_pound.wav" are the standard two-frequency (DTMF) pairs of their
// keys, "error.wav" two short falling beeps, "security.wav" (a message or a
// verification request came in) two soft rising notes, and the voice test's
// prompts: "in.wav" (the test begins) a rising run ending on a held high
// note, "preService.wav" (the welcome) a two-note chime and then the long
// beep after which the user speaks, "record-.wav" (playback begins) two
// falling notes, "sufService.wav" (the test is over) a falling run ending on
// a held low note. Each prompt has a frequency of its own that rings longest.
// "Logined.wav" (signed in) is a bright three-note chime. The tips of the
// forwarding dialogue: the questions rise at their end ("tip1.wav" choose
// how to forward, "tip2.wav" the password, "tip11.wav" the number), the
// dialling notices are two short rings ("tip3.wav" automatic, "tip8.wav" by
// hand), and the refusals fall ("tip4.wav" automatic refused, "tip6.wav" by
// hand refused, "tip7.wav" wrong password, "tip10.wav" locked). The rings
// are played over and over while a call waits, so each file is one cycle:
// "ringin.wav" (a call comes in) is the trill of a telephone bell, two bursts
// warbling between 1400 and 1750 Hz and then a pause; "ringout.wav" (the
// called party's phone is ringing) is the caller's ring-back, a double ring
// of 400 Hz and 450 Hz together and a long pause.
// 8 kHz, 16-bit mono, each tone faded in and out so that it does not click.
#include "client/calls/wavfile.h"

#include "platform/wintext.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

struct Tone
{
    double low;
    double high;  // 0: a single frequency
    int millis;
};

void Append(std::vector<int16_t>& samples, const Tone& tone, double level)
{
    const int count = int(kRate * tone.millis / 1000);
    const int fade = int(kRate * 0.008);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double v = std::sin(2 * kPi * tone.low * t);
        if (tone.high > 0)
            v = 0.5 * (v + std::sin(2 * kPi * tone.high * t));
        const double ramp = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        samples.push_back(int16_t(std::lround(v * ramp * level * 32767)));
    }
}

void AppendSilence(std::vector<int16_t>& samples, int millis)
{
    samples.insert(samples.end(), size_t(kRate * millis / 1000), 0);
}

// A burst that switches between two frequencies `rate` times a second,
// without a break in the wave at each switch; the lower one holds three
// fifths of each turn, so it is the one heard most.
void AppendTrill(std::vector<int16_t>& samples, double low, double high, double rate, int millis, double level)
{
    const int count = int(kRate * millis / 1000);
    const int fade = int(kRate * 0.008);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double frequency = std::fmod(t * rate, 1.0) < 0.6 ? low : high;
        phase += 2 * kPi * frequency / kRate;
        const double ramp = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        samples.push_back(int16_t(std::lround(std::sin(phase) * ramp * level * 32767)));
    }
}

bool Save(const QString& path, const std::vector<int16_t>& samples)
{
    WAVEFORMATEX format;
    format.wFormatTag = WavFile::FormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kRate * 2;
    std::vector<BYTE> bytes;
    for (int16_t s : samples) {
        bytes.push_back(BYTE(uint16_t(s) & 0xFF));
        bytes.push_back(BYTE(uint16_t(s) >> 8));
    }
    WavFile wav;
    UINT wrote = 0;
    return wav.Open(platform::WideOf(path), &format, WavFile::ModeWrite) == WavFile::ResultOk
        && wav.Write(UINT(bytes.size()), bytes.data(), &wrote) == WavFile::ResultOk && wav.Close() == WavFile::ResultOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tonegen OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Row and column frequencies of the twelve keys.
    const struct
    {
        const char* name;
        double row;
        double column;
    } keys[] = {{"1", 697, 1209}, {"2", 697, 1336}, {"3", 697, 1477}, {"4", 770, 1209},
                {"5", 770, 1336}, {"6", 770, 1477}, {"7", 852, 1209}, {"8", 852, 1336},
                {"9", 852, 1477}, {"star", 941, 1209}, {"0", 941, 1336}, {"pound", 941, 1477}};
    int failures = 0;
    auto save = [&](const QString& name, const std::vector<int16_t>& samples) {
        if (!Save(out.filePath(name), samples)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            ++failures;
        }
    };
    for (const auto& key : keys) {
        std::vector<int16_t> samples;
        Append(samples, {key.row, key.column, 150}, 0.6);
        save(QStringLiteral("sound_%1.wav").arg(QLatin1String(key.name)), samples);
    }
    std::vector<int16_t> error;
    Append(error, {520, 0, 120}, 0.5);
    AppendSilence(error, 60);
    Append(error, {390, 0, 180}, 0.5);
    save(QStringLiteral("error.wav"), error);
    std::vector<int16_t> alert;
    Append(alert, {880, 0, 110}, 0.4);
    AppendSilence(alert, 40);
    Append(alert, {1320, 0, 220}, 0.4);
    save(QStringLiteral("security.wav"), alert);
    const struct
    {
        const char* name;
        std::vector<Tone> notes;  // a zero frequency is a pause
    } prompts[] = {
        {"in.wav", {{520, 0, 90}, {660, 0, 90}, {780, 0, 90}, {1180, 0, 360}}},
        {"preService.wav", {{780, 0, 140}, {660, 0, 140}, {0, 0, 300}, {1000, 0, 600}}},
        {"record-.wav", {{880, 0, 150}, {0, 0, 40}, {660, 0, 450}}},
        {"sufService.wav", {{780, 0, 110}, {660, 0, 110}, {520, 0, 110}, {390, 0, 420}}},
        {"Logined.wav", {{1047, 0, 90}, {1319, 0, 90}, {1568, 0, 260}}},
        {"tip1.wav", {{600, 0, 120}, {0, 0, 40}, {700, 0, 120}, {0, 0, 40}, {900, 0, 300}}},
        {"tip2.wav", {{560, 0, 160}, {0, 0, 60}, {840, 0, 320}}},
        {"tip11.wav", {{640, 0, 100}, {740, 0, 100}, {0, 0, 60}, {960, 0, 320}}},
        {"tip3.wav", {{440, 480, 250}, {0, 0, 150}, {440, 480, 250}}},
        {"tip8.wav", {{425, 0, 250}, {0, 0, 150}, {425, 0, 250}}},
        {"tip4.wav", {{700, 0, 140}, {0, 0, 40}, {470, 0, 360}}},
        {"tip6.wav", {{620, 0, 140}, {0, 0, 40}, {410, 0, 360}}},
        {"tip7.wav", {{740, 0, 100}, {0, 0, 40}, {740, 0, 100}, {0, 0, 40}, {495, 0, 300}}},
        {"tip10.wav", {{500, 0, 200}, {0, 0, 60}, {330, 0, 500}}},
        // Ring-back: a double ring, then a long pause.
        {"ringout.wav", {{400, 450, 400}, {0, 0, 200}, {400, 450, 400}, {0, 0, 2000}}},
    };
    std::vector<int16_t> ringIn;
    AppendTrill(ringIn, 1400, 1750, 20, 800, 0.45);
    AppendSilence(ringIn, 300);
    AppendTrill(ringIn, 1400, 1750, 20, 800, 0.45);
    AppendSilence(ringIn, 1600);
    save(QStringLiteral("ringin.wav"), ringIn);
    for (const auto& prompt : prompts) {
        std::vector<int16_t> samples;
        for (const Tone& note : prompt.notes) {
            if (note.low > 0)
                Append(samples, note, 0.45);
            else
                AppendSilence(samples, note.millis);
        }
        save(QLatin1String(prompt.name), samples);
    }
    return failures == 0 ? 0 : 1;
}
