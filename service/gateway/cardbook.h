// The gateway stand-in's card check: a prepaid card is a service account
// (its login id and password), read from the service's own account store.
// Wrong passwords count per card and source address as the service's
// sign-ins do (the same rule, window and table), each try counted from the
// moment it is taken for checking and stored once it proved wrong; a card
// that called from an address before is checked ahead of strangers. An
// unknown card counts and answers as a wrong password does, so
// that cards cannot be told from numbers that are none. The hashing runs in
// a check queue shared fairly between source networks and addresses, so a
// flood of made-up cards from one address, or from thousands of addresses
// of a few networks, does not hold up the calls of others. It also counts
// the calls each card holds. Owner thread only.
#pragma once

#include "service/passwordcheckqueue.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ServiceStore;
class SignInLockout;

class CardBook
{
public:
    CardBook();
    ~CardBook();

    // The service's database file; it must exist (the gateway never makes
    // an empty account store). False with a reason.
    bool Open(const QString& path, QString* error);
    using Ticket = PasswordCheckQueue::Ticket;
    // A call result code: 0, or card query failed (no store), card locked
    // (too many wrong passwords from that address lately), wrong password
    // (or no such card). `source` is the caller's address as text. The
    // result comes back at once when no hashing is needed; otherwise `done`
    // gets it later on this thread, and `ticket` withdraws it.
    std::optional<int> Check(const QString& account, const QString& password, const QString& source,
        std::function<void(int result)> done, Ticket* ticket);
    // The check's result is no longer wanted (the caller went).
    void Withdraw(Ticket ticket);

    // Calls one card may hold at once, over all nodes: a caller's module
    // holds one call at a time; the second is room for a call whose end a
    // node has not seen yet.
    static constexpr int MAX_CALLS_PER_CARD = 2;
    // Takes one of the card's call places; false when it holds them all.
    bool TakeCall(const QString& account);
    void EndCall(const QString& account);

    // Clock in milliseconds since the epoch (tests move it).
    std::function<qint64()> now;

private:
    std::unique_ptr<ServiceStore> m_store;
    std::unique_ptr<SignInLockout> m_lockout;
    PasswordCheckQueue m_checks;
    // The card and address of each check under way, by ticket.
    QHash<Ticket, QPair<QString, QString>> m_tries;
    QHash<QString, int> m_calls;
};
