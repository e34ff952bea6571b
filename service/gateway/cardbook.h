// The gateway stand-in's card check: a prepaid card is a service account
// (its login id and password), read from the service's own account store.
// Wrong passwords count per card and source address as the service's
// sign-ins do (the same rule, window and table); an unknown card counts and
// answers as a wrong password does, so that cards cannot be told from
// numbers that are none. It also counts the calls each card holds.
// Owner thread only.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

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
    // A call result code: 0, or card query failed (no store), card locked
    // (too many wrong passwords from that address lately), wrong password
    // (or no such card). `source` is the caller's address as text.
    int Check(const QString& account, const QString& password, const QString& source);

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
    QHash<QString, int> m_calls;
};
