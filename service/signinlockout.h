// Wrong passwords counted per account and source address in the service's
// store: six within ten minutes lock that account for that address, while
// it still signs in from any other. The service's sign-ins and the
// gateway's card checks (a card is an account) count alike, in the same
// table.
#pragma once

#include <QString>

class ServiceStore;

class SignInLockout
{
public:
    explicit SignInLockout(ServiceStore& store);

    static constexpr int FAILURES = 6;
    static constexpr qint64 WINDOW_MS = 10 * 60 * 1000;

    // Times are milliseconds since the epoch (tests move them).
    bool Locked(const QString& account, const QString& source, qint64 nowMs);
    void NoteFailure(const QString& account, const QString& source, qint64 nowMs);
    // A right password forgets the address's failures.
    void Clear(const QString& account, const QString& source);

private:
    ServiceStore& m_store;
};
