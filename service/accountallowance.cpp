#include "service/accountallowance.h"

#include <algorithm>

void AccountAllowance::Set(double perSecond, double burst)
{
    m_perSecond = std::max(0.0, perSecond);
    m_burst = std::max(1.0, burst);
    m_buckets.clear();
}

double AccountAllowance::Refilled(const Bucket& b, qint64 nowMs) const
{
    const double elapsed = double(std::max<qint64>(0, nowMs - b.at)) / 1000.0;
    return std::min(m_burst, b.left + elapsed * m_perSecond);
}

bool AccountAllowance::Take(qint64 account, qint64 nowMs)
{
    if (m_perSecond <= 0)
        return true;
    if (m_buckets.size() >= PRUNE_PAST && !m_buckets.contains(account)) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();)
            it = Refilled(*it, nowMs) >= m_burst ? m_buckets.erase(it) : std::next(it);
    }
    auto it = m_buckets.find(account);
    if (it == m_buckets.end())
        it = m_buckets.insert(account, Bucket { m_burst, nowMs });
    it->left = Refilled(*it, nowMs);
    it->at = nowMs;
    if (it->left < 1)
        return false;
    it->left -= 1;
    return true;
}
