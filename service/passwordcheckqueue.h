// Password hashing off the thread that serves everybody, shared fairly:
// the jobs of one address start in the order they came, no address holds
// more than all workers but one, and those with jobs waiting take turns.
// Turns go by network (an IPv4 address's first three bytes, then address
// by address within it) and by address, one and the other in alternation:
// so a flood from thousands of addresses of a few networks costs a user of
// another network two turns of those few networks, not one of every
// address, while a user inside a crowded network still waits at most two
// turns of every address, however many networks take their turns besides.
// No network holds more than all workers but one either, so a flood of
// checks from one address or network costs the others at most one hash's
// wait for a worker. A job of an account from an address it signed in from
// before (a returning account) waits in a lane of its own, which goes
// first, but only while it holds fewer than half the workers: the other
// half stays with everybody else. There networks and (network, account)
// pairs take turns in the same alternation, so strangers from however many
// addresses do not hold up a returning user, an account that keeps its
// right password queued gets no more turns than a stranger from its
// addresses would, and many accounts signing in from a few networks cost
// a returning user of another network two turns of those networks, not one
// of every account. Each job's result is handed
// back on the thread that made the queue; a job withdrawn while it waits
// never runs, one withdrawn while it runs still reports, as unwanted. The
// service's sign-ins and password changes and the gateway's card checks
// use it.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>

class PasswordCheckQueue
{
public:
    using Ticket = quint64;

    // At least two workers; 0 takes one per processor.
    explicit PasswordCheckQueue(int workers = 0);
    // Waits for the jobs that run; those still waiting are dropped.
    ~PasswordCheckQueue();
    PasswordCheckQueue(const PasswordCheckQueue&) = delete;
    PasswordCheckQueue& operator=(const PasswordCheckQueue&) = delete;

    // `work` runs on a worker thread with its own copies; `done` then runs
    // on the queue's thread, told whether the result is still wanted.
    // `returning` names the account when the job checks it from an address
    // it signed in from before (empty else). Tickets are never 0.
    Ticket Submit(const QString& source, std::function<void()> work, std::function<void(bool wanted)> done,
        const QString& returning = QString());
    // The job's result is no longer wanted. True when it was still waiting
    // and will never run (nor report); false when it runs (it reports as
    // unwanted) or is unknown.
    bool Withdraw(Ticket ticket);

    int Workers() const { return m_workers; }
    // Workers the returning accounts' lane may hold while others wait.
    int ReturningShare() const { return std::max(1, m_workers / 2); }
    // Jobs of the address waiting or running.
    int Pending(const QString& source) const;
    // The network an address takes its turns in: an IPv4 address's first
    // three bytes; any other text is a network of its own.
    static QString NetworkOf(const QString& source);

private:
    struct Job {
        Ticket ticket = 0;
        QString source;
        std::function<void()> work;
        std::function<void(bool)> done;
    };
    // Jobs waiting in one network of a lane, by what takes turns within it
    // (the address among the others; the account in the returning lane),
    // and the order of their turns.
    struct Group {
        QHash<QString, QQueue<Job>> waiting;
        QList<QString> turns;
    };
    // Groups waiting by network, and the order of their turns. What takes
    // turns within a network also takes turns over all networks, as a
    // (network, address or account) pair; in the returning lane accounts
    // take turns besides, whichever networks they come from. Each start
    // goes by the next of these orders.
    struct Lane {
        // The others' lane: a network may hold all workers but one at
        // most. The returning lane holds but half while others wait anyway,
        // and its accounts take turns of their own.
        explicit Lane(bool others)
            : capsNetworks(others)
            , orders(others ? 2 : 3)
        {
        }
        const bool capsNetworks;
        const int orders;
        QHash<QString, Group> groups;
        QList<QString> turns;
        QList<QPair<QString, QString>> innerTurns;
        // Accounts with jobs waiting, in turn, and the networks they wait in.
        QList<QString> accountTurns;
        QHash<QString, QList<QString>> networksOf;
        int nextOrder = 0;
        int running = 0;
    };
    // A (network, address or account) queue of the lane came, or went.
    static void QueueCame(Lane& lane, const QString& key, const QString& subkey);
    static void QueueWent(Lane& lane, const QString& key, const QString& subkey);
    // Where a waiting job waits.
    struct Place {
        Lane* lane = nullptr;
        QString key;
        QString subkey;
    };
    // Starts the first waiting job of the lane whose address (and network,
    // among the others) may start one more; false when there is none.
    bool StartNext(Lane& lane);
    void StartWaiting();
    void Finished(Lane* lane, const QString& source, Ticket ticket, const std::function<void(bool)>& done);

    const int m_workers;
    QThreadPool m_pool;
    // Results queue here; it goes before the pool's last jobs could use it.
    std::unique_ptr<QObject> m_context;
    Lane m_returning { false };
    Lane m_others { true };
    QHash<Ticket, Place> m_waitingTickets;
    QHash<QString, int> m_waitingOf;
    QHash<QString, int> m_running;
    // Running jobs of the others' lane by network.
    QHash<QString, int> m_runningOfNetwork;
    int m_runningTotal = 0;
    QSet<Ticket> m_active;
    Ticket m_nextTicket = 0;
};
