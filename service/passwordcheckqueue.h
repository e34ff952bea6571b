// Password hashing off the thread that serves everybody, shared fairly
// between source addresses: the jobs of one address start in the order
// they came, no address holds more than all workers but one, and the
// addresses with jobs waiting take turns. So a flood of checks from one
// address costs the others at most one hash's wait. Jobs put ahead (those of
// an account from an address it signed in from before) take their turns
// before all others, so strangers from however many addresses do not hold
// up a returning user. Each job's result is handed back on the thread that
// made the queue; a job withdrawn while it waits never runs, one withdrawn
// while it runs still reports, as unwanted. The service's sign-ins and
// password changes and the gateway's card checks use it.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QThreadPool>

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
    // Tickets are never 0.
    Ticket Submit(const QString& source, std::function<void()> work, std::function<void(bool wanted)> done,
        bool ahead = false);
    // The job's result is no longer wanted. True when it was still waiting
    // and will never run (nor report); false when it runs (it reports as
    // unwanted) or is unknown.
    bool Withdraw(Ticket ticket);

    int Workers() const { return m_workers; }
    // Jobs of the address waiting or running.
    int Pending(const QString& source) const;

private:
    struct Job {
        Ticket ticket = 0;
        std::function<void()> work;
        std::function<void(bool)> done;
    };
    // Addresses with jobs waiting, in the order of their turns, and their
    // jobs.
    struct Lane {
        QHash<QString, QQueue<Job>> waiting;
        QList<QString> turns;
    };
    // Starts the first waiting job of the lane whose address may start one
    // more; false when there is none.
    bool StartNext(Lane& lane);
    void StartWaiting();
    void Finished(const QString& source, Ticket ticket, const std::function<void(bool)>& done);

    const int m_workers;
    QThreadPool m_pool;
    // Results queue here; it goes before the pool's last jobs could use it.
    std::unique_ptr<QObject> m_context;
    Lane m_ahead;
    Lane m_others;
    // Waiting jobs: ticket -> its lane and address.
    QHash<Ticket, QPair<Lane*, QString>> m_waitingTickets;
    QHash<QString, int> m_running;
    int m_runningTotal = 0;
    QSet<Ticket> m_active;
    Ticket m_nextTicket = 0;
};
