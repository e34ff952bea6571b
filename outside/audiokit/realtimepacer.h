// Paces a thread to the monotonic clock for stand-in devices: each Wait
// returns at the next multiple of the period since the first call. A thread
// that falls far behind starts again from now instead of rushing to catch up.
#pragma once

#include <chrono>

namespace audiokit {

class RealtimePacer
{
public:
    using Clock = std::chrono::steady_clock;

    // Waits until `samples` more samples at `rate` are due.
    void Wait(size_t samples, int rate);
    void Reset() { m_started = false; }

private:
    bool m_started = false;
    Clock::time_point m_start;
    double m_dueSeconds = 0;
};

} // namespace audiokit
