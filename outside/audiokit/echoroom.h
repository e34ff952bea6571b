// The file backend's simulated room: what the playback devices play comes
// back into the capture devices, delayed and softer, as from loudspeakers to
// a microphone. Written by the playback thread, read by the capture thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace audiokit {

class EchoRoom
{
public:
    EchoRoom(int delayMs, double gain);

    // Samples at 16 kHz as they are played.
    void Played(const int16_t* samples, size_t count);
    // Takes `count` samples (16 kHz) of echo, silence where the room has none.
    void TakeEcho(std::vector<int16_t>& out, size_t count);
    double Gain() const { return m_gain; }

private:
    std::mutex m_mutex;
    std::deque<int16_t> m_air;
    double m_gain;
    size_t m_delay;
};

} // namespace audiokit
