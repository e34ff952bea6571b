/*
 * Caps wrong passwords per account and source by adding two tallies: tries still being checked,
 * held in a hash here, and failures kept in the store. A try goes from Begin to either Settle or
 * Abandon, under the same account and source, so that the count it raised comes down again. A
 * single-shot timer, armed by Begin when idle, deletes expired failures and rearms itself after
 * each batch.
 */
#include "service/signinlockout.h"

#include "service/servicestore.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// How soon the next batch goes while expired failures remain.
constexpr int PRUNE_AGAIN_MS = 50;

} // namespace

SignInLockout::SignInLockout(ServiceStore& store)
    : m_store(store)
{
    m_pruning.setSingleShot(true);
    QObject::connect(&m_pruning, &QTimer::timeout, [this] {
        const int gone = Prune(QDateTime::currentMSecsSinceEpoch());
        // A full batch of 500 hints that more are left, so the next run comes after 50 ms instead
        // of 2000.
        PruneLater(gone >= PRUNE_BATCH ? PRUNE_AGAIN_MS : PRUNE_EVERY_MS);
    });
}

void SignInLockout::PruneLater(int ms)
{
    // Only where events are handled (a test may use the lockout bare).
    if (QCoreApplication::instance())
        m_pruning.start(ms);
}

bool SignInLockout::Locked(const QString& account, const QString& source, qint64 nowMs)
{
    const int checking = m_checking.value(Key(account, source));
    if (checking >= FAILURES)
        return true;
    // The store counts only up to what is missing: with 2 tries in checking it stops at 4, and 2 +
    // 4 reaches the 6 that lock.
    return checking + m_store.LoginFailuresSince(account, source, nowMs - WINDOW_MS, FAILURES - checking) >= FAILURES;
}

void SignInLockout::Begin(const QString& account, const QString& source)
{
    ++m_checking[Key(account, source)];
    ++m_checkingTotal;
    if (!m_pruning.isActive())
        PruneLater(0);
}

void SignInLockout::Abandon(const QString& account, const QString& source)
{
    const auto it = m_checking.find(Key(account, source));
    if (it == m_checking.end())
        return;
    --m_checkingTotal;
    // An entry goes at zero, so the hash holds just the pairs with a try in checking.
    if (--it.value() <= 0)
        m_checking.erase(it);
}

void SignInLockout::Settle(const QString& account, const QString& source, bool right, qint64 nowMs)
{
    Abandon(account, source);
    if (right)
        m_store.ClearLoginFailures(account, source);
    else
        m_store.NoteLoginFailure(account, source, nowMs);
}

bool SignInLockout::Returning(const QString& account, const QString& source)
{
    return m_store.SignedInFrom(account, source);
}

void SignInLockout::NoteSignIn(const QString& account, const QString& source, qint64 nowMs)
{
    m_store.NoteSignInAddress(account, source, nowMs);
}

int SignInLockout::Prune(qint64 nowMs) { return m_store.PruneLoginFailures(nowMs - WINDOW_MS, PRUNE_BATCH); }
