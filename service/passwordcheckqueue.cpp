#include "service/passwordcheckqueue.h"

#include <QThread>

PasswordCheckQueue::PasswordCheckQueue(int workers)
    : m_workers(std::max(2, workers > 0 ? workers : QThread::idealThreadCount()))
    , m_context(std::make_unique<QObject>())
{
    m_pool.setMaxThreadCount(m_workers);
}

PasswordCheckQueue::~PasswordCheckQueue()
{
    m_returning.waiting.clear();
    m_others.waiting.clear();
    m_pool.waitForDone();
    // Results still queued go with their context.
    m_context.reset();
}

PasswordCheckQueue::Ticket PasswordCheckQueue::Submit(
    const QString& source, std::function<void()> work, std::function<void(bool)> done, const QString& returning)
{
    const Ticket ticket = ++m_nextTicket;
    // A returning account takes its turns as one, from however many
    // addresses it comes.
    Lane& lane = returning.isEmpty() ? m_others : m_returning;
    const QString key = returning.isEmpty() ? source : returning;
    QQueue<Job>& jobs = lane.waiting[key];
    if (jobs.isEmpty())
        lane.turns.append(key);
    jobs.enqueue(Job { ticket, source, std::move(work), std::move(done) });
    m_waitingTickets.insert(ticket, { &lane, key });
    ++m_waitingOf[source];
    m_active.insert(ticket);
    StartWaiting();
    return ticket;
}

bool PasswordCheckQueue::Withdraw(Ticket ticket)
{
    if (!m_active.remove(ticket))
        return false;
    // A waiting job leaves its queue; a running one ends unwanted.
    const auto where = m_waitingTickets.constFind(ticket);
    if (where == m_waitingTickets.cend())
        return false;
    Lane& lane = *where->first;
    const QString key = where->second;
    m_waitingTickets.erase(where);
    const auto jobs = lane.waiting.find(key);
    if (jobs == lane.waiting.end())
        return true;
    const auto job = std::find_if(jobs->begin(), jobs->end(), [ticket](const Job& j) { return j.ticket == ticket; });
    if (job != jobs->end()) {
        if (--m_waitingOf[job->source] <= 0)
            m_waitingOf.remove(job->source);
        jobs->erase(job);
    }
    if (jobs->isEmpty()) {
        lane.turns.removeOne(key);
        lane.waiting.erase(jobs);
    }
    return true;
}

int PasswordCheckQueue::Pending(const QString& source) const
{
    return m_waitingOf.value(source) + m_running.value(source);
}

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
    const int perSource = std::max(1, m_workers - 1);
    // The first in turn whose next job's address may start one more.
    const auto next = std::find_if(lane.turns.begin(), lane.turns.end(),
        [&](const QString& key) { return m_running.value(lane.waiting.constFind(key)->head().source) < perSource; });
    if (next == lane.turns.end())
        return false;
    const QString key = *next;
    lane.turns.erase(next);
    QQueue<Job>& jobs = lane.waiting[key];
    Job job = jobs.dequeue();
    if (jobs.isEmpty())
        lane.waiting.remove(key);
    else
        lane.turns.append(key);
    m_waitingTickets.remove(job.ticket);
    if (--m_waitingOf[job.source] <= 0)
        m_waitingOf.remove(job.source);
    ++m_running[job.source];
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

void PasswordCheckQueue::Finished(Lane* lane, const QString& source, Ticket ticket, const std::function<void(bool)>& done)
{
    if (--m_running[source] <= 0)
        m_running.remove(source);
    --m_runningTotal;
    --lane->running;
    const bool wanted = m_active.remove(ticket);
    // Others may start before this result is acted on.
    StartWaiting();
    if (done)
        done(wanted);
}
