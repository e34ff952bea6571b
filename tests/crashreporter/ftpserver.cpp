/*
 * Runs pyftpdlib as a child process and returns from the constructor only once it greets a client
 * or has failed. Failures are kept as text in the problem string instead of being thrown, so
 * callers check that before using the server. Stored files are read straight from the served
 * folder, not over FTP.
 */
#include "tests/crashreporter/ftpserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

FtpServer::FtpServer(bool writable, quint16 port)
{
    QStringList args {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), m_root.path(),
                      QStringLiteral("-u"), QString::fromLatin1(kUser), QStringLiteral("-P"),
                      QString::fromLatin1(kPassword)};
    if (writable)
        args << QStringLiteral("-w");
    // Log lines written to standard error then arrive through readAll() as well.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(5000)) {
        m_problem = QStringLiteral("pyftpdlib did not start: ") + m_process.errorString();
        return;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        // An open port is not enough: 220 is the FTP greeting that says the server is ready.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000)
            && probe.readAll().startsWith("220")) {
            return;
        }
        // A process that has exited will never answer, so the rest of the ten seconds is not
        // waited out.
        if (m_process.state() != QProcess::Running)
            break;
        QThread::msleep(100);
    }
    m_problem = QStringLiteral("pyftpdlib does not answer on port %1: %2")
                    .arg(port)
                    .arg(QString::fromLocal8Bit(m_process.readAll()));
}

FtpServer::~FtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QByteArray FtpServer::Received(const QString& name) const
{
    QFile file(m_root.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FtpServer::Files() const
{
    return QDir(m_root.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString FtpServer::Log()
{
    // Reading drains the process's output, so it is gathered here and each call returns the
    // earlier lines too.
    m_log += m_process.readAll();
    return QString::fromLocal8Bit(m_log);
}
