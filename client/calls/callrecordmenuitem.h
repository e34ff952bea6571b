// One recent call in the recent-calls menu: the name (or the number when
// there is no name) above the date. Its data is 1, which tells the dial page
// that a recent call was chosen. GUI thread; owned by the menu.
#pragma once

#include <QString>
#include <QWidgetAction>

class CallRecordMenuItem : public QWidgetAction
{
    Q_OBJECT
public:
    CallRecordMenuItem(const QString& number, const QString& date, const QString& nickname,
                       QObject* parent = nullptr);

    QString number() const { return m_number; }
    QString date() const { return m_date; }
    QString nickname() const { return m_nickname; }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString m_number;
    QString m_date;
    QString m_nickname;
};
