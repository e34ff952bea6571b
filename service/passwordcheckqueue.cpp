/*
 * Runs costly checks on a thread pool while deciding itself which waiting job starts next.
 * Submit() files a job in one of two lanes, StartWaiting() fills free workers through StartNext(),
 * and each worker posts its result back to the queue's thread, where Finished() frees the slot,
 * starts others and reports. The lanes, turns and counters have no lock: they are touched only on
 * that thread, so Submit() and Withdraw() must be called there too. The pool never gets more jobs
 * than it has threads, which keeps the order in these lists.
 */
#include "service/passwordcheckqueue.h"

#include <QThread>

// The floor of two keeps the cap of all workers but one meaningful: one address may then hold one
// worker, and the other stays free for somebody else.
PasswordCheckQueue::PasswordCheckQueue(int workers)
    : m_workers(std::max(2, workers > 0 ? workers : QThread::idealThreadCount()))
    , m_context(std::make_unique<QObject>())
{
    m_pool.setMaxThreadCount(m_workers);
}

PasswordCheckQueue::~PasswordCheckQueue()
{
    m_returning.groups.clear();
    m_others.groups.clear();
    // Running jobs still post to m_context, so it must outlive them. Dropping it afterwards
    // discards those posts, and their `done` is not called.
    m_pool.waitForDone();
    // Results still queued go with their context.
    m_context.reset();
}

QString PasswordCheckQueue::NetworkOf(const QString& source)
{
    // Four numbers of digits split by dots, as addresses are written here.
    if (source.count(QLatin1Char('.')) != 3
        || !std::all_of(source.cbegin(), source.cend(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); }))
        return source;
    return source.left(source.lastIndexOf(QLatin1Char('.')));
}

PasswordCheckQueue::Ticket PasswordCheckQueue::Submit(
    const QString& source, std::function<void()> work, std::function<void(bool)> done, const QString& returning)
{
    const Ticket ticket = ++m_nextTicket;
    // A returning account takes its turns as one within each network it
    // comes from, its jobs there in the order they came.
    Lane& lane = returning.isEmpty() ? m_others : m_returning;
    const QString key = NetworkOf(source);
    const QString subkey = returning.isEmpty() ? source : returning;
    Group& group = lane.groups[key];
    // Tested before waiting[subkey] below adds an entry; after that the group would no longer look
    // new and its network would get no turn.
    if (group.waiting.isEmpty())
        lane.turns.append(key);
    QQueue<Job>& jobs = group.waiting[subkey];
    if (jobs.isEmpty())
        QueueCame(lane, key, subkey);
    jobs.enqueue(Job { ticket, source, std::move(work), std::move(done) });
    m_waitingTickets.insert(ticket, Place { &lane, key, subkey });
    ++m_waitingOf[source];
    m_active.insert(ticket);
    StartWaiting();
    return ticket;
}

bool PasswordCheckQueue::Withdraw(Ticket ticket)
{
    // A running job has left m_waitingTickets but not m_active. Taking its ticket out here is what
    // makes Finished() report it as unwanted.
    if (!m_active.remove(ticket))
        return false;
    // A waiting job leaves its queue; a running one ends unwanted.
    const auto where = m_waitingTickets.constFind(ticket);
    if (where == m_waitingTickets.cend())
        return false;
    const Place place = *where;
    m_waitingTickets.erase(where);
    Lane& lane = *place.lane;
    const auto group = lane.groups.find(place.key);
    if (group == lane.groups.end())
        return true;
    const auto jobs = group->waiting.find(place.subkey);
    if (jobs != group->waiting.end()) {
        const auto job = std::find_if(jobs->begin(), jobs->end(), [ticket](const Job& j) { return j.ticket == ticket; });
        if (job != jobs->end()) {
            if (--m_waitingOf[job->source] <= 0)
                m_waitingOf.remove(job->source);
            jobs->erase(job);
        }
        // No empty queue or group may stay behind: StartNext() reads the head of every queue it
        // finds listed.
        if (jobs->isEmpty()) {
            group->waiting.erase(jobs);
            QueueWent(lane, place.key, place.subkey);
        }
    }
    if (group->waiting.isEmpty()) {
        lane.turns.removeOne(place.key);
        lane.groups.erase(group);
    }
    return true;
}

// Called for a queue's first job, not for each one. An account waiting in networks A and B has one
// entry in accountTurns and two in networksOf. The network's own place in lane.turns is left to
// the callers.
void PasswordCheckQueue::QueueCame(Lane& lane, const QString& key, const QString& subkey)
{
    lane.groups[key].turns.append(subkey);
    lane.innerTurns.append({ key, subkey });
    if (lane.orders > 2) {
        QList<QString>& networks = lane.networksOf[subkey];
        if (networks.isEmpty())
            lane.accountTurns.append(subkey);
        networks.append(key);
    }
}

void PasswordCheckQueue::QueueWent(Lane& lane, const QString& key, const QString& subkey)
{
    const auto group = lane.groups.find(key);
    if (group != lane.groups.end())
        group->turns.removeOne(subkey);
    lane.innerTurns.removeOne(qMakePair(key, subkey));
    if (lane.orders > 2) {
        const auto networks = lane.networksOf.find(subkey);
        if (networks != lane.networksOf.end()) {
            networks->removeOne(key);
            if (networks->isEmpty()) {
                lane.networksOf.erase(networks);
                lane.accountTurns.removeOne(subkey);
            }
        }
    }
}

int PasswordCheckQueue::Pending(const QString& source) const
{
    return m_waitingOf.value(source) + m_running.value(source);
}

// With four workers the returning share is two: returning jobs take the first two starts, the
// others' lane the next two. If the others have nothing that may start, the last call gives
// returning jobs those workers as well. The loop ends when all workers are busy or no lane can
// start a job.
void PasswordCheckQueue::StartWaiting()
{
    // The returning accounts' lane goes first within its share; beyond it,
    // only when nobody else has a job that may start.
    while (m_runningTotal < m_workers
        && ((m_returning.running < ReturningShare() && StartNext(m_returning)) || StartNext(m_others)
            || StartNext(m_returning))) {
    }
}

bool PasswordCheckQueue::StartNext(Lane& lane)
{
    const int most = std::max(1, m_workers - 1);
    const auto networkMayStart = [&](const QString& key) {
        return !lane.capsNetworks || m_runningOfNetwork.value(key) < most;
    };
    const auto addressMayStart = [&](const QQueue<Job>& jobs) { return m_running.value(jobs.head().source) < most; };
    // By the lane's orders in turn: the first network in turn that may
    // start one more, and within it the first in turn whose next job's
    // address may; the first pair in turn over all networks; in the
    // returning lane, the first account in turn, in the first network it
    // waits in that may start one.
    QString key;
    QString subkey;
    // The others' lane goes 0, 1, 0, 1; the returning lane 0, 1, 2. Each order searches the same
    // waiting queues, so finding none in one means none in any, and returning false leaves the
    // order unchanged.
    const int order = lane.nextOrder;
    if (order == 1) {
        const auto next = std::find_if(lane.innerTurns.cbegin(), lane.innerTurns.cend(), [&](const auto& inner) {
            return networkMayStart(inner.first)
                && addressMayStart(*lane.groups.constFind(inner.first)->waiting.constFind(inner.second));
        });
        if (next == lane.innerTurns.cend())
            return false;
        key = next->first;
        subkey = next->second;
    } else if (order == 2) {
        for (const QString& account : std::as_const(lane.accountTurns)) {
            for (const QString& network : lane.networksOf.value(account)) {
                if (networkMayStart(network)
                    && addressMayStart(*lane.groups.constFind(network)->waiting.constFind(account))) {
                    key = network;
                    subkey = account;
                    break;
                }
            }
            if (!key.isNull())
                break;
        }
        if (key.isNull())
            return false;
    } else {
        const auto next = std::find_if(lane.turns.cbegin(), lane.turns.cend(), [&](const QString& network) {
            if (!networkMayStart(network))
                return false;
            const Group& group = *lane.groups.constFind(network);
            const auto within = std::find_if(group.turns.cbegin(), group.turns.cend(),
                [&](const QString& sub) { return addressMayStart(*group.waiting.constFind(sub)); });
            if (within == group.turns.cend())
                return false;
            subkey = *within;
            return true;
        });
        if (next == lane.turns.cend())
            return false;
        key = *next;
    }
    lane.nextOrder = (order + 1) % lane.orders;
    // The turn is taken in every order, whichever gave it.
    lane.turns.removeOne(key);
    lane.turns.append(key);
    Group& group = lane.groups[key];
    QQueue<Job>& jobs = group.waiting[subkey];
    Job job = jobs.dequeue();
    // Taking the queue out and, if jobs remain, adding it again moves it to the back: pairs (A,x),
    // (B,y) become (B,y), (A,x).
    QueueWent(lane, key, subkey);
    if (jobs.isEmpty()) {
        group.waiting.remove(subkey);
        if (group.waiting.isEmpty()) {
            lane.groups.remove(key);
            lane.turns.removeOne(key);
        }
    } else {
        QueueCame(lane, key, subkey);
    }
    // An account still waiting in another network kept its old place through QueueWent(), so it is
    // moved to the back here.
    if (lane.accountTurns.removeOne(subkey))
        lane.accountTurns.append(subkey);
    m_waitingTickets.remove(job.ticket);
    if (--m_waitingOf[job.source] <= 0)
        m_waitingOf.remove(job.source);
    ++m_running[job.source];
    if (lane.capsNetworks)
        ++m_runningOfNetwork[key];
    ++m_runningTotal;
    ++lane.running;
    QObject* context = m_context.get();
    m_pool.start([this, context, lane = &lane, source = job.source, ticket = job.ticket, work = std::move(job.work),
                     done = std::move(job.done)] {
        work();
        QMetaObject::invokeMethod(
            context, [this, lane, source, ticket, done] { Finished(lane, source, ticket, done); }, Qt::QueuedConnection);
    });
    return true;
}

// The counters go down before StartWaiting(), or the freed worker would not be seen. They mirror
// those StartNext() raised, the network's only in the lane that caps networks.
void PasswordCheckQueue::Finished(Lane* lane, const QString& source, Ticket ticket, const std::function<void(bool)>& done)
{
    if (--m_running[source] <= 0)
        m_running.remove(source);
    if (lane->capsNetworks) {
        const QString network = NetworkOf(source);
        if (--m_runningOfNetwork[network] <= 0)
            m_runningOfNetwork.remove(network);
    }
    --m_runningTotal;
    --lane->running;
    const bool wanted = m_active.remove(ticket);
    // Others may start before this result is acted on.
    StartWaiting();
    if (done)
        done(wanted);
}
