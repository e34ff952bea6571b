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
    m_waiting.clear();
    m_pool.waitForDone();
    // Results still queued go with their context.
    m_context.reset();
}

PasswordCheckQueue::Ticket PasswordCheckQueue::Submit(
    const QString& source, std::function<void()> work, std::function<void()> done)
{
    const Ticket ticket = ++m_nextTicket;
    QQueue<Job>& jobs = m_waiting[source];
    if (jobs.isEmpty())
        m_turns.append(source);
    jobs.enqueue(Job { ticket, std::move(work), std::move(done) });
    m_active.insert(ticket);
    StartWaiting();
    return ticket;
}

void PasswordCheckQueue::Withdraw(Ticket ticket)
{
    if (!m_active.remove(ticket))
        return;
    // A waiting job leaves its queue; a running one ends unheard.
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        const auto job = std::find_if(it->begin(), it->end(), [ticket](const Job& j) { return j.ticket == ticket; });
        if (job == it->end())
            continue;
        it->erase(job);
        if (it->isEmpty()) {
            m_turns.removeOne(it.key());
            m_waiting.erase(it);
        }
        return;
    }
}

int PasswordCheckQueue::Pending(const QString& source) const
{
    return int(m_waiting.value(source).size()) + m_running.value(source);
}

void PasswordCheckQueue::StartWaiting()
{
    const int perSource = std::max(1, m_workers - 1);
    while (m_runningTotal < m_workers) {
        // The first address in turn that may start one more.
        const auto next = std::find_if(m_turns.begin(), m_turns.end(),
            [&](const QString& source) { return m_running.value(source) < perSource; });
        if (next == m_turns.end())
            return;
        const QString source = *next;
        m_turns.erase(next);
        QQueue<Job>& jobs = m_waiting[source];
        Job job = jobs.dequeue();
        if (jobs.isEmpty())
            m_waiting.remove(source);
        else
            m_turns.append(source);
        ++m_running[source];
        ++m_runningTotal;
        QObject* context = m_context.get();
        m_pool.start([this, context, source, ticket = job.ticket, work = std::move(job.work),
                         done = std::move(job.done)] {
            work();
            QMetaObject::invokeMethod(
                context, [this, source, ticket, done] { Finished(source, ticket, done); }, Qt::QueuedConnection);
        });
    }
}

void PasswordCheckQueue::Finished(const QString& source, Ticket ticket, const std::function<void()>& done)
{
    if (--m_running[source] <= 0)
        m_running.remove(source);
    --m_runningTotal;
    const bool wanted = m_active.remove(ticket);
    // Others may start before this result is acted on.
    StartWaiting();
    if (wanted && done)
        done();
}
