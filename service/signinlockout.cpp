#include "service/signinlockout.h"

#include "service/servicestore.h"

SignInLockout::SignInLockout(ServiceStore& store)
    : m_store(store)
{
}

bool SignInLockout::Locked(const QString& account, const QString& source, qint64 nowMs)
{
    return m_store.LoginFailuresSince(account, source, nowMs - WINDOW_MS) >= FAILURES;
}

void SignInLockout::NoteFailure(const QString& account, const QString& source, qint64 nowMs)
{
    m_store.NoteLoginFailure(account, source, nowMs);
}

void SignInLockout::Clear(const QString& account, const QString& source) { m_store.ClearLoginFailures(account, source); }
