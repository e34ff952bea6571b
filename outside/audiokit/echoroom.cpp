#include "outside/audiokit/echoroom.h"

#include "outside/audiokit/voicepacket.h"

namespace audiokit {

namespace {
constexpr size_t kMaxAir = size_t(kSampleRate); // one second
}

EchoRoom::EchoRoom(int delayMs, double gain)
    : m_gain(gain)
    , m_delay(size_t(delayMs) * kSampleRate / 1000)
{
    m_air.assign(m_delay, 0);
}

void EchoRoom::Played(const int16_t* samples, size_t count)
{
    std::lock_guard lock(m_mutex);
    m_air.insert(m_air.end(), samples, samples + count);
    while (m_air.size() > kMaxAir + m_delay)
        m_air.pop_front();
}

void EchoRoom::TakeEcho(std::vector<int16_t>& out, size_t count)
{
    out.assign(count, 0);
    std::lock_guard lock(m_mutex);
    // Nothing played for a while: the room falls silent but keeps its delay
    // for the sound that comes next.
    if (m_air.size() < count)
        m_air.insert(m_air.begin(), m_delay + count - m_air.size(), int16_t(0));
    const size_t n = std::min(count, m_air.size());
    for (size_t i = 0; i < n; ++i) {
        out[i] = int16_t(m_air.front() * m_gain);
        m_air.pop_front();
    }
}

} // namespace audiokit
