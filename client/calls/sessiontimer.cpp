/*
 * Counts a call's duration by timer ticks, not by comparing clock times. Each tick advances
 * m_elapsed by one second with carry and rewrites the label, so the label and the stored time
 * change together. Stopping keeps the time and a new start goes on from it; only a reset returns
 * to zero.
 */
#include "client/calls/sessiontimer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

// Pads to at least two digits: 7 gives "07", while 100 hours stay "100".
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

SessionTimer::SessionTimer(QWidget* parent)
    : QWidget(parent)
{
    m_label = new QLabel(QStringLiteral("00:00:00"), this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &SessionTimer::slot_TimeOutOperation);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setFixedWidth(60);
}

// On a running timer this begins the current second anew; the counted time stays.
int SessionTimer::StartTimer()
{
    m_timer->start(1000);
    return 0;
}

int SessionTimer::StopTimer()
{
    m_timer->stop();
    return 0;
}

bool SessionTimer::IsRunning() const
{
    return m_timer->isActive();
}

// Also stops the clock, so StartTimer() is needed to count again.
int SessionTimer::ResetTimer()
{
    m_timer->stop();
    m_elapsed = Elapsed();
    m_label->setText(QStringLiteral("00:00:00"));
    return 0;
}

QString SessionTimer::Text() const
{
    return m_label->text();
}

// Carries from seconds upwards: 00:59:59 becomes 01:00:00.
void SessionTimer::slot_TimeOutOperation()
{
    if (m_elapsed.seconds == 59) {
        m_elapsed.seconds = 0;
        if (m_elapsed.minutes == 59) {
            m_elapsed.minutes = 0;
            ++m_elapsed.hours;
        } else {
            ++m_elapsed.minutes;
        }
    } else {
        ++m_elapsed.seconds;
    }
    ShowElapsed();
}

void SessionTimer::ShowElapsed()
{
    m_label->setText(QStringLiteral("%1:%2:%3")
                         .arg(TwoDigits(m_elapsed.hours), TwoDigits(m_elapsed.minutes), TwoDigits(m_elapsed.seconds)));
}

void SessionTimer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
