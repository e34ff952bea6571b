/*
 * Makes test sounds as 16-bit samples and measures samples by level or by frequency, keeping no
 * state between calls. The windowed measures cut the range into 20 ms pieces and put each through
 * Rms, while DominantFrequency runs ToneAmplitude over a grid of frequencies. Input too short to
 * measure gives a fixed value, not a division by zero.
 */
#include "tests/outside/audiokit/signalanalysis.h"

#include <algorithm>
#include <cmath>

namespace audiotest {

std::vector<int16_t> Tones(const std::vector<double>& hz, double seconds, double amplitude, int rate)
{
    std::vector<int16_t> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (double f : hz)
            v += amplitude * std::sin(2 * M_PI * f * double(i) / rate);
        // A sum can pass the 16-bit range: two tones of 20000 may reach 40000, which is held at
        // 32767 instead of wrapping.
        out[i] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

std::vector<int16_t> Tone(double hz, double seconds, double amplitude, int rate)
{
    return Tones({hz}, seconds, amplitude, rate);
}

std::vector<int16_t> PseudoSpeech(double seconds, double amplitude, int rate)
{
    std::vector<int16_t> out(size_t(seconds * rate));
    double phase = 0;
    uint32_t noise = 12345;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double f0 = 140 + 40 * std::sin(2 * M_PI * 0.7 * t);
        // The phase is summed step by step because the pitch swings between 100 and 180 Hz; f0 * t
        // would bend the pitch wrongly.
        phase += 2 * M_PI * f0 / rate;
        double v = 0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin(h * phase) / h;
        noise = noise * 1664525u + 1013904223u;
        v += 0.2 * (double(noise >> 16) / 32768.0 - 1.0);
        const double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * 3.5 * t);
        out[i] = int16_t(std::clamp(std::lround(amplitude * 0.5 * v * envelope), -32768L, 32767L));
    }
    return out;
}

double Rms(const int16_t* samples, size_t count)
{
    if (count == 0)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t count)
{
    if (from >= samples.size())
        return 0;
    // The check above keeps this subtraction from wrapping; the default SIZE_MAX becomes all that
    // is left.
    count = std::min(count, samples.size() - from);
    return Rms(samples.data() + from, count);
}

double ToneAmplitude(const int16_t* samples, size_t count, double hz, int rate)
{
    // Goertzel
    if (count == 0)
        return 0;
    const double w = 2 * M_PI * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of peak 1000 over 16000 samples has a root of about 8000000, and 2 / 16000 of that is
    // 1000 again. Rounding can leave the power just below zero, hence the floor.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(count);
}

double DominantFrequency(const int16_t* samples, size_t count, double lo, double hi, double step, int rate)
{
    double best = 0, bestF = 0;
    for (double f = lo; f <= hi; f += step) {
        const double a = ToneAmplitude(samples, count, f, rate);
        // Silence never beats the starting 0, so the result is then 0, even where lo is higher.
        if (a > best) {
            best = a;
            bestF = f;
        }
    }
    return bestF;
}

double MinWindowRms(const int16_t* samples, size_t count, int rate)
{
    const size_t window = size_t(rate / 50);
    double least = -1;
    for (size_t at = 0; at + window <= count; at += window) {
        const double r = Rms(samples + at, window);
        if (least < 0 || r < least)
            least = r;
    }
    // Still -1 when no whole window fitted, which becomes 0, the same as silence.
    return std::max(least, 0.0);
}

double ShareOfWindowsBelow(const int16_t* samples, size_t count, double level, int rate)
{
    const size_t window = size_t(rate / 50);
    size_t below = 0, all = 0;
    for (size_t at = 0; at + window <= count; at += window, ++all)
        if (Rms(samples + at, window) < level)
            ++below;
    // With no whole window the share is 1, so a recording that is too short counts as quiet.
    return all ? double(below) / double(all) : 1.0;
}

} // namespace audiotest
