// The session window's call-duration clock: a label "hh:mm:ss" counted in
// whole seconds by a one-second timer; the hours have no upper bound. The
// session manager reads the elapsed time as the call record's duration.
// GUI thread; a child of the session window.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class SessionTimer : public QWidget
{
    Q_OBJECT
public:
    struct Elapsed
    {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
    };

    explicit SessionTimer(QWidget* parent = nullptr);

    int StartTimer();
    int StopTimer();
    bool IsRunning() const;
    const Elapsed* GetElapsed() const { return &m_elapsed; }
    int ResetTimer();
    QString Text() const;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_TimeOutOperation();

private:
    void retranslateUi() {}
    void ShowElapsed();

    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    Elapsed m_elapsed;
};
