// A warning strip that hides itself 5000 ms after it was last shown.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TimerTip : public QWidget
{
    Q_OBJECT
public:
    explicit TimerTip(QWidget* parent = nullptr);

    void showTip(const QString& text);
    QString text() const;
    QTimer* timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    QLabel* m_label = nullptr;
};
