// Notifications for the owner of the core, run on its thread in the order
// they were posted, a turn of its event loop at a time.
#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// A turn runs tasks for at most kTurnMs (and always at least one), then
// yields, so that the thread's other events (input, painting, the window
// manager's pings) are handled before the next turn: a burst of frames
// holds the thread no longer than a turn and one task. Destroying the
// queue drops the tasks not yet run.
class TaskQueue : public QObject
{
public:
    static constexpr int kTurnMs = 20;

    explicit TaskQueue(QObject* parent = nullptr);

    void Post(std::function<void()> task);

private:
    void RunTurn();

    std::deque<std::function<void()>> m_tasks;
    QTimer m_turn;
};
