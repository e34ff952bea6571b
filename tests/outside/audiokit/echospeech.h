// Speech for the echo canceller's measurements: two voices made by espeak-ng
// placed on one timeline, and what is measured on what was sent.
//
// The timeline, in seconds: the far end speaks alone, then the user alone,
// then both at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

struct EchoSpeechTimeline
{
    static constexpr int kRate = 16000;
    static constexpr double kFarStart = 0.5;
    static constexpr double kFarEnd = 5.5;
    static constexpr double kNearStart = 6.0;
    static constexpr double kNearEnd = 10.0;
    static constexpr double kBothStart = 11.0;
    static constexpr double kBothEnd = 15.0;
    static constexpr double kEnd = 15.5;
    // The canceller has had this long to learn the room before the echo is
    // measured.
    static constexpr double kLearn = 2.0;

    static size_t At(double seconds) { return size_t(seconds * kRate); }

    // Makes both voices in `folder`: false when espeak-ng cannot speak.
    bool Make(const std::string& folder);

    std::vector<int16_t> far;  // the far end's voice as it is played
    std::vector<int16_t> near; // the user's voice at the microphone
};

struct EchoSpeechMeasure
{
    double erleDb = 0;     // echo return loss enhancement, far end alone
    double nearKeptDb = 0; // the user's speech in what was sent, alone
    double bothKeptDb = 0; // the same while the far end speaks
};

// Measures what was sent against the timeline; `echo` is the echo that
// reached the microphone (the room's share of what was played).
EchoSpeechMeasure MeasureEchoSpeech(const EchoSpeechTimeline& timeline, const std::vector<int16_t>& sent,
                                    const std::vector<int16_t>& echo);

// The gain (dB) with which `clean` is contained in `mixed` over [from, to)
// seconds, at the lag of 0 to 100 ms (processing and coding) where it is
// largest.
double SpeechGainDb(const std::vector<int16_t>& mixed, const std::vector<int16_t>& clean, double from, double to);

} // namespace audiotest
