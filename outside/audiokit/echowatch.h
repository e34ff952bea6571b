// Watches the echo canceller (speexdsp's) for the state it resets itself
// from, so that the kit resets it first and says so in the program's log.
//
// speexdsp resets its canceller when, for 50 frames in a row, what it leaves
// of the microphone's signal has more energy than the signal itself (plus a
// small floor): it is adding an echo that is not there, as after a jump of
// the echo path. It then prints a warning with fprintf to stderr, compiled
// into the library (no hook, no control to read its state), which would go to
// the user's terminal; and standard error cannot be redirected around one call
// in a program with threads. So the watch measures the same two energies from
// outside, in the same way (the input through the same DC notch and
// pre-emphasis; the output's pre-emphasis undoes the canceller's
// de-emphasis), and calls for a reset earlier and on a lower bar: 40 frames
// whose output outweighs the input by half the library's floor, where up to
// three frames in a row close below the bar do not end the run (in a frame in
// which the canceller swaps its filters, the output comes from the new filter
// while the library measures the old one), nor does a frame whose output is
// clipped (the library measures it unclipped).
//
// Checked against the library itself over hours of generated audio (speech,
// tones, noise and silence, with echo paths that jump, vanish, clip and
// invert): wherever the library would have reset, the watch reset first.
//
// Not covered: the library's check for a filter that has blown up
// numerically, which it makes on values it keeps inside; that happens only
// after a run this watch ends first, or with full-scale noise at the top of
// the band.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audiokit {

class EchoWatch
{
public:
    static constexpr int kFramesToReset = 40;

    // One frame: the microphone's samples and the canceller's output for
    // them. True when the canceller is to be reset (the watch starts over).
    bool Diverged(const int16_t* in, const int16_t* out, size_t count);
    // After a reset of the canceller (the filters' memories start over too).
    void Reset();

private:
    // speexdsp's DC notch at 16 kHz and its pre-emphasis.
    static constexpr float kNotchRadius = 0.982f;
    static constexpr float kPreemphasis = 0.9f;

    float m_notch[2] = {0, 0};
    float m_lastNotched = 0;
    float m_lastOut = 0;
    static constexpr double kClearlyBelow = 0.9;
    static constexpr int kNearFrames = 3;

    int m_over = 0;
    int m_near = 0;
};

} // namespace audiokit
