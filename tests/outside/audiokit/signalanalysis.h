// Measurements of test sounds: tones, levels and the loudest frequency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiotest {

// `seconds` of a sine at `hz`, peak `amplitude`, 16 kHz unless said.
std::vector<int16_t> Tone(double hz, double seconds, double amplitude, int rate = 16000);
// Sum of tones (each peak `amplitude`).
std::vector<int16_t> Tones(const std::vector<double>& hz, double seconds, double amplitude, int rate = 16000);
// A voiced, syllable-like test signal (changing pitch and loudness).
std::vector<int16_t> PseudoSpeech(double seconds, double amplitude, int rate = 16000);

double Rms(const int16_t* samples, size_t count);
double Rms(const std::vector<int16_t>& samples, size_t from = 0, size_t count = SIZE_MAX);
// Amplitude of the component at `hz` (a sine of peak A gives about A).
double ToneAmplitude(const int16_t* samples, size_t count, double hz, int rate = 16000);
// The frequency between lo and hi (step Hz) with the most energy.
double DominantFrequency(const int16_t* samples, size_t count, double lo = 100, double hi = 7000,
                         double step = 10, int rate = 16000);
// The smallest RMS among consecutive 20 ms windows of the range.
double MinWindowRms(const int16_t* samples, size_t count, int rate = 16000);
// The share of 20 ms windows whose RMS is below `level`.
double ShareOfWindowsBelow(const int16_t* samples, size_t count, double level, int rate = 16000);

} // namespace audiotest
