// The file backend's simulated room: what the playback devices play comes
// back into the capture devices, delayed and softer, as from loudspeakers to
// a microphone. Written by the playback thread, read by the capture thread.
//
// In lockstep the two threads wait for each other instead of each keeping to
// the clock alone: the capture takes echo only of what was played, and the
// playback runs at most a fifth of a second ahead of the capture. A thread
// that runs late then shifts nothing against what was played (the echo
// canceller's reference included), as it would in real time on a loaded
// machine. Either waits at most half a second, and not at all once the other
// has kept it waiting that long (it stopped).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace audiokit {

class EchoRoom
{
public:
    EchoRoom(int delayMs, double gain, bool lockstep = false);

    // Samples at 16 kHz as they are played.
    void Played(const int16_t* samples, size_t count);
    // Takes `count` samples (16 kHz) of echo, silence where the room has none.
    void TakeEcho(std::vector<int16_t>& out, size_t count);
    double Gain() const { return m_gain; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int16_t> m_air;
    double m_gain;
    size_t m_delay;
    const bool m_lockstep;
    // In lockstep: whether the other side plays or captures (it did, and
    // has not kept this side waiting too long since).
    bool m_playing = false;
    bool m_capturing = false;
};

} // namespace audiokit
