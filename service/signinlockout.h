// Wrong passwords counted per account and source address: six within ten
// minutes lock that account for that address, while it still signs in from
// any other. A try counts from the moment it is taken for checking; while
// it is checked it is counted here in memory, and it is stored only once it
// proved wrong. A right one forgets the address's failures; one that was
// never checked counts for nothing. Stored failures are counted through an
// index and pruned a bounded batch at a time, on a timer, away from the
// requests. The addresses an account signed in from are kept too: a
// returning account and address is checked ahead of strangers. The
// service's sign-ins and password changes and the gateway's card checks (a
// card is an account) count alike, in the same table. Owner thread only.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QTimer>

class ServiceStore;

class SignInLockout
{
public:
    explicit SignInLockout(ServiceStore& store);

    static constexpr int FAILURES = 6;
    static constexpr qint64 WINDOW_MS = 10 * 60 * 1000;
    // Expired failures deleted at one go, and how often when none are left.
    static constexpr int PRUNE_BATCH = 500;
    static constexpr int PRUNE_EVERY_MS = 2000;

    // Times are milliseconds since the epoch (tests move them).
    // Whether the account is locked for the address: wrong tries within the
    // window and tries being checked together reach the limit.
    bool Locked(const QString& account, const QString& source, qint64 nowMs);
    // A try is taken for checking: it counts as wrong until it settles.
    void Begin(const QString& account, const QString& source);
    // The try's check ended: a wrong one is stored, a right one forgets the
    // address's failures.
    void Settle(const QString& account, const QString& source, bool right, qint64 nowMs);
    // The try was never checked.
    void Abandon(const QString& account, const QString& source);
    // Tries being checked, over all accounts and addresses.
    int Checking() const { return m_checkingTotal; }

    // Whether the account signed in from the address before.
    bool Returning(const QString& account, const QString& source);
    void NoteSignIn(const QString& account, const QString& source, qint64 nowMs);

    // Deletes one batch of failures that left the window; how many went.
    int Prune(qint64 nowMs);

private:
    using Key = QPair<QString, QString>;
    void PruneLater(int ms);

    ServiceStore& m_store;
    QHash<Key, int> m_checking;
    int m_checkingTotal = 0;
    QTimer m_pruning;
};
