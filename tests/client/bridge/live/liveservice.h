// The local service (oxu-service) as a child process on a loopback address of
// the test's own, with its own database and seed, and its admin socket.
// Every wait is bounded.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class LiveService
{
public:
    LiveService(QString address, QByteArray seedJson);
    ~LiveService();

    // Starts the service and waits until it listens; false (with the
    // service's output in Output()) when it does not.
    bool Start();
    // Shuts it down through the admin socket (signed-in clients hear -15);
    // its exit code, or -1 when it had to be killed.
    int Stop();
    // Ends it at once (SIGKILL), as a crash would; its database stays, and
    // Start() runs it again on it.
    void Kill();
    QString DatabasePath() const { return m_dir.filePath(QStringLiteral("service.db")); }

    QString Address() const { return m_address; }
    QString Output() const { return m_output; }
    // One admin command; the service's one-line answer.
    QString Admin(const QString& line);

private:
    QString m_address;
    QByteArray m_seed;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};
