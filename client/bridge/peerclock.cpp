/*
 * Delegates waits to single-shot timers, which skip the task once its context object is destroyed.
 */
#include "client/bridge/peerclock.h"

#include "platform/tick.h"

#include <QTimer>

uint64_t PeerClock::NowMs() const
{
    return platform::MonotonicMs();
}

void PeerClock::After(int delayMs, QObject* context, std::function<void()> task)
{
    QTimer::singleShot(delayMs, context, std::move(task));
}
