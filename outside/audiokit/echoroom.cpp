#include "outside/audiokit/echoroom.h"

#include "outside/audiokit/voicepacket.h"

#include <chrono>

namespace audiokit {

namespace {
constexpr size_t kMaxAir = size_t(kSampleRate); // one second
// In lockstep: how far the playback may run ahead of the capture, and how
// long either waits for the other.
constexpr size_t kLockstepLead = size_t(kSampleRate) / 5;
constexpr auto kLockstepWait = std::chrono::milliseconds(500);
}

EchoRoom::EchoRoom(int delayMs, double gain, bool lockstep)
    : m_gain(gain)
    , m_delay(size_t(delayMs) * kSampleRate / 1000)
    , m_lockstep(lockstep)
{
    m_air.assign(m_delay, 0);
}

void EchoRoom::Played(const int16_t* samples, size_t count)
{
    std::unique_lock lock(m_mutex);
    if (m_lockstep && m_capturing
        && !m_changed.wait_for(lock, kLockstepWait, [&] { return m_air.size() <= m_delay + kLockstepLead; }))
        m_capturing = false;
    m_playing = true;
    m_air.insert(m_air.end(), samples, samples + count);
    while (m_air.size() > kMaxAir + m_delay)
        m_air.pop_front();
    m_changed.notify_all();
}

void EchoRoom::TakeEcho(std::vector<int16_t>& out, size_t count)
{
    out.assign(count, 0);
    std::unique_lock lock(m_mutex);
    // In lockstep the capture comes after the sound it hears and the frame
    // played after it, so what was played is ahead of it on every path.
    if (m_lockstep && m_playing
        && !m_changed.wait_for(lock, kLockstepWait, [&] { return m_air.size() >= m_delay + 2 * count; }))
        m_playing = false;
    m_capturing = true;
    // Nothing played for a while: the room falls silent but keeps its delay
    // for the sound that comes next.
    if (m_air.size() < count)
        m_air.insert(m_air.begin(), m_delay + count - m_air.size(), int16_t(0));
    const size_t n = std::min(count, m_air.size());
    for (size_t i = 0; i < n; ++i) {
        out[i] = int16_t(m_air.front() * m_gain);
        m_air.pop_front();
    }
    m_changed.notify_all();
}

} // namespace audiokit
