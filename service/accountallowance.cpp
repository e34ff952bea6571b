/*
 * Keeps one token bucket per account, made at the account's first request, and lets that bucket
 * decide.
 */
#include "service/accountallowance.h"

#include <algorithm>

void AccountAllowance::Set(double perSecond, double burst)
{
    m_perSecond = std::max(0.0, perSecond);
    m_burst = std::max(1.0, burst);
    // Old buckets carry the former rate and burst.
    m_buckets.clear();
}

bool AccountAllowance::Take(qint64 account, qint64 nowMs)
{
    if (m_perSecond <= 0)
        return true;
    if (m_buckets.size() >= PRUNE_PAST && !m_buckets.contains(account)) {
        // A full bucket acts just like a new one, so dropping it gives its account nothing extra.
        for (auto it = m_buckets.begin(); it != m_buckets.end();)
            it = it->Full(nowMs) ? m_buckets.erase(it) : std::next(it);
    }
    auto it = m_buckets.find(account);
    if (it == m_buckets.end())
        it = m_buckets.insert(account, platform::TokenBucket(m_perSecond, m_burst));
    return it->Take(nowMs);
}
