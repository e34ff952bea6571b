// Turns SIGTERM and SIGINT (the desktop session ending, a service manager, a
// terminal's Ctrl+C) into a signal on the GUI thread, so the client ends
// through its ordinary quit: signed out, libraries stopped. The handler only
// writes a byte into a pipe.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationWatch : public QObject
{
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    // False when the pipe or a handler could not be set up; the signals then
    // keep their default action.
    bool Install();

signals:
    void signal_TerminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
};
