// How often one account may do something costly (leave a message with the
// service, a friend request): a bucket per account that fills at a steady
// rate up to a burst, one taken per request. Accounts whose buckets are
// full again are forgotten once many are kept, so what it holds stays
// bounded by the accounts that asked lately. Owner thread only.
#pragma once

#include "platform/tokenbucket.h"

#include <QHash>

class AccountAllowance
{
public:
    // `perSecond` a second, at most `burst` at once; 0 a second: no limit.
    void Set(double perSecond, double burst);
    // Takes one for the account at `nowMs`: false when none is left.
    bool Take(qint64 account, qint64 nowMs);

    // Buckets kept before full ones are forgotten.
    static constexpr int PRUNE_PAST = 4096;

private:
    double m_perSecond = 0;
    double m_burst = 1;
    QHash<qint64, platform::TokenBucket> m_buckets;
};
