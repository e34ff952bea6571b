#include "service/passwordcheckqueue.h"

#include <QThread>

#include <algorithm>

PasswordCheckQueue::PasswordCheckQueue(int workers)
    : m_workers(std::max(2, workers > 0 ? workers : QThread::idealThreadCount()))
    , m_context(std::make_unique<QObject>())
{
    m_pool.setMaxThreadCount(m_workers);
}

PasswordCheckQueue::~PasswordCheckQueue()
{
    m_ahead.waiting.clear();
    m_others.waiting.clear();
    m_pool.waitForDone();
    // Results still queued go with their context.
    m_context.reset();
}

PasswordCheckQueue::Ticket PasswordCheckQueue::Submit(
    const QString& source, std::function<void()> work, std::function<void(bool)> done, bool ahead)
{
    const Ticket ticket = ++m_nextTicket;
    Lane& lane = ahead ? m_ahead : m_others;
    QQueue<Job>& jobs = lane.waiting[source];
    if (jobs.isEmpty())
        lane.turns.append(source);
    jobs.enqueue(Job { ticket, std::move(work), std::move(done) });
    m_waitingTickets.insert(ticket, { &lane, source });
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
    const QString source = where->second;
    m_waitingTickets.erase(where);
    const auto jobs = lane.waiting.find(source);
    if (jobs == lane.waiting.end())
        return true;
    jobs->removeIf([ticket](const Job& j) { return j.ticket == ticket; });
    if (jobs->isEmpty()) {
        lane.turns.removeOne(source);
        lane.waiting.erase(jobs);
    }
    return true;
}

int PasswordCheckQueue::Pending(const QString& source) const
{
    return int(m_ahead.waiting.value(source).size() + m_others.waiting.value(source).size()) + m_running.value(source);
}

void PasswordCheckQueue::StartWaiting()
{
    while (m_runningTotal < m_workers && (StartNext(m_ahead) || StartNext(m_others))) {
    }
}

bool PasswordCheckQueue::StartNext(Lane& lane)
{
    const int perSource = std::max(1, m_workers - 1);
    // The first address in turn that may start one more.
    const auto next = std::find_if(lane.turns.begin(), lane.turns.end(),
        [&](const QString& source) { return m_running.value(source) < perSource; });
    if (next == lane.turns.end())
        return false;
    const QString source = *next;
    lane.turns.erase(next);
    QQueue<Job>& jobs = lane.waiting[source];
    Job job = jobs.dequeue();
    if (jobs.isEmpty())
        lane.waiting.remove(source);
    else
        lane.turns.append(source);
    m_waitingTickets.remove(job.ticket);
    ++m_running[source];
    ++m_runningTotal;
    QObject* context = m_context.get();
    m_pool.start([this, context, source, ticket = job.ticket, work = std::move(job.work), done = std::move(job.done)] {
        work();
        QMetaObject::invokeMethod(
            context, [this, source, ticket, done] { Finished(source, ticket, done); }, Qt::QueuedConnection);
    });
    return true;
}

void PasswordCheckQueue::Finished(const QString& source, Ticket ticket, const std::function<void(bool)>& done)
{
    if (--m_running[source] <= 0)
        m_running.remove(source);
    --m_runningTotal;
    const bool wanted = m_active.remove(ticket);
    // Others may start before this result is acted on.
    StartWaiting();
    if (done)
        done(wanted);
}
