/*
 * Gives a handler function one entry for timers, posted messages and direct sends, which all end
 * in Deliver. Timers are kept by id, and both timers and posted messages need the owner thread's
 * event loop to run.
 */
#include "platform/messagewindow.h"

#include <QThread>
#include <QTimer>

namespace platform {

MessageWindow::MessageWindow(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

MessageWindow::~MessageWindow()
{
    // The timers are created without a parent, so nothing else deletes them.
    qDeleteAll(m_timers);
}

bool MessageWindow::SetTimer(uintptr_t id, uint32_t elapseMs)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QTimer* timer = m_timers.value(id);
    if (!timer) {
        timer = new QTimer;
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { Deliver(WM_TIMER_MSG, id, 0); });
        m_timers.insert(id, timer);
    }
    // An interval of 0 becomes 1 ms; starting a running timer begins its interval anew.
    timer->start(int(std::max<uint32_t>(elapseMs, 1)));
    return true;
}

bool MessageWindow::KillTimer(uintptr_t id)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QTimer* timer = m_timers.take(id);
    if (!timer)
        return false;
    timer->stop();
    // The handler may kill a timer from within its own timeout, so deletion waits for the event
    // loop.
    timer->deleteLater();
    return true;
}

bool MessageWindow::HasTimer(uintptr_t id) const
{
    return m_timers.contains(id);
}

void MessageWindow::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    QMetaObject::invokeMethod(
        this, [this, msg, wParam, lParam] { Deliver(msg, wParam, lParam); }, Qt::QueuedConnection);
}

void MessageWindow::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    Deliver(msg, wParam, lParam);
}

void MessageWindow::Deliver(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    if (m_handler)
        m_handler(msg, wParam, lParam);
}

} // namespace platform
