#include "outside/corelogic/taskqueue.h"

#include <QElapsedTimer>
#include <QPointer>

TaskQueue::TaskQueue(QObject* parent) : QObject(parent)
{
    // A zero timer fires once the events already waiting have been handled.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &TaskQueue::RunTurn);
}

void TaskQueue::Post(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
    if (!m_turn.isActive())
        m_turn.start();
}

void TaskQueue::RunTurn()
{
    QElapsedTimer turn;
    turn.start();
    // A task may end the queue (the core uninitialised from a notification).
    const QPointer<TaskQueue> alive(this);
    // The tasks may all have run already: in the turn that was running when
    // the last of them was posted, or in a turn of an event loop one of
    // them ran.
    while (!m_tasks.empty()) {
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        task();
        if (!alive || turn.elapsed() >= kTurnMs)
            break;
    }
    if (!alive)
        return;
    if (!m_tasks.empty() && !m_turn.isActive())
        m_turn.start();
}
