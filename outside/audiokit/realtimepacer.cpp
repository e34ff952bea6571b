/*
 * Adds up the audio time asked for and sleeps until the start point plus that total, so
 * oversleeping in one call is not carried into the next.
 */
#include "outside/audiokit/realtimepacer.h"

#include <thread>

namespace audiokit {

namespace {
constexpr double kMaxLagSeconds = 0.2;
}

void RealtimePacer::Wait(size_t samples, int rate)
{
    const auto now = Clock::now();
    if (!m_started) {
        m_started = true;
        m_start = now;
        m_dueSeconds = 0;
    }
    m_dueSeconds += double(samples) / double(rate > 0 ? rate : 16000);
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    // At 0.25 s behind, the schedule restarts at now and this call does not sleep.
    if (elapsed - m_dueSeconds > kMaxLagSeconds) {
        m_start = now;
        m_dueSeconds = 0;
        return;
    }
    std::this_thread::sleep_until(m_start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(m_dueSeconds)));
}

} // namespace audiokit
