// Repeating timer that carries a value and hands it to its receivers at every
// time-out, so one slot can serve many timers (one per unacknowledged chat
// message, one per ringing call).
#pragma once

#include <QTimer>
#include <QVariant>

class CustomTimer : public QTimer
{
    Q_OBJECT
public:
    explicit CustomTimer(const QVariant& value, QObject* parent = nullptr);

    void StartTimer(int msec);
    void StopTimer();
    QVariant Value() const { return m_value; }

signals:
    void signal_Timeout(QVariant value);

private slots:
    void slot_Timeout();

private:
    const QVariant m_value;
};
