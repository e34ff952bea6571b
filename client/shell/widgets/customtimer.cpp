/*
 * Hooks the timer's own timeout and passes it on as a signal carrying the value fixed at
 * construction, until StopTimer ends the repetition.
 */
#include "client/shell/widgets/customtimer.h"

CustomTimer::CustomTimer(const QVariant& value, QObject* parent)
    : QTimer(parent)
    , m_value(value)
{
    connect(this, &QTimer::timeout, this, &CustomTimer::slot_Timeout);
}

void CustomTimer::StartTimer(int msec)
{
    setSingleShot(false);
    start(msec);
}

void CustomTimer::StopTimer()
{
    stop();
}

void CustomTimer::slot_Timeout()
{
    emit signal_Timeout(m_value);
}
