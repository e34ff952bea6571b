// One client bridge (the bridgelive_peer program) as a child process with
// its own program, settings and runtime folders, driven by lines on its
// standard input; every line it prints is kept. Every wait is bounded.
#pragma once

#include "tests/client/bridge/live/liveprogramfolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();

    // Starts the program against the service and waits for "ready"; false
    // with the reason in Lines() when it does not come.
    bool Start(const QString& program, const QString& serviceAddress);
    void Send(const QString& line);
    // Waits for the exact line after the last one waited for, and moves past
    // it; false when it does not come within `ms`.
    bool WaitFor(const QString& line, int ms = 20000);
    // Waits for a line that starts with `prefix`; that line, or empty.
    QString WaitForPrefix(const QString& prefix, int ms = 20000);
    // Reads on for `ms` so that anything still under way shows.
    void Settle(int ms);
    // Where the next lines start; lines since a mark, without the
    // acknowledgements (their order against the answers is the network's).
    int Mark() const { return int(m_lines.size()); }
    QStringList Since(int mark) const;
    int AcksSince(int mark) const;
    const QStringList& Lines() const { return m_lines; }
    // Every byte of the program and settings folders' files, as text.
    QByteArray AllFileBytes() const;
    // Asks the program to sign out and end; its exit code, or -1.
    int Stop();
    // Ends the program at once (SIGKILL), as a crash would, and keeps what
    // it printed before.
    void Kill();

private:
    void Read(int ms);

    LiveProgramFolder m_folder;
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    int m_cursor = 0;
};
