// A steady allowance: turns come back at a rate, up to a burst, and each use
// takes one. Times are milliseconds of any steady clock the caller keeps.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

class TokenBucket
{
public:
    // `perSecond` a second, at most `burst` at once; 0 a second: no limit.
    explicit TokenBucket(double perSecond = 0, double burst = 1) { Set(perSecond, burst); }
    void Set(double perSecond, double burst)
    {
        m_perSecond = std::max(0.0, perSecond);
        m_burst = std::max(1.0, burst);
        m_left = m_burst;
        m_at = -1;
    }
    // Turns left at `nowMs`.
    double Left(int64_t nowMs) const
    {
        if (m_at < 0)
            return m_burst;
        return std::min(m_burst, m_left + double(std::max<int64_t>(0, nowMs - m_at)) / 1000.0 * m_perSecond);
    }
    bool Full(int64_t nowMs) const { return Left(nowMs) >= m_burst; }
    // Every turn left is gone at `nowMs`: the next comes back at the rate.
    void Empty(int64_t nowMs)
    {
        m_left = 0;
        m_at = nowMs;
    }
    // Takes one at `nowMs`: false when none is left.
    bool Take(int64_t nowMs)
    {
        if (m_perSecond <= 0)
            return true;
        m_left = Left(nowMs);
        m_at = nowMs;
        if (m_left < 1)
            return false;
        m_left -= 1;
        return true;
    }

private:
    double m_perSecond = 0;
    double m_burst = 1;
    double m_left = 1;
    int64_t m_at = -1;
};

} // namespace platform
