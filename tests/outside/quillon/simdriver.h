// A test's end of the telephone-box simulator's control socket: connects
// (retrying while the simulator comes up), sends command lines and reads
// the lines that come back, every wait bounded.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class SimDriver
{
public:
    static constexpr int kWaitMs = 5000;

    bool Connect(const QString& path)
    {
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            m_socket.connectToServer(path);
            if (m_socket.waitForConnected(500))
                return WaitFor([](const QString& l) { return l.startsWith(QLatin1String("hello ")); });
            m_socket.abort();
            QThread::msleep(50);
        }
        return false;
    }

    void Send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Sends one command and returns every line up to and including its
    // answer ("result <word> ..." or "error ..."); empty on time-out.
    QStringList Command(const QString& line)
    {
        Send(line.toUtf8() + '\n');
        const QString answer = QLatin1String("result ") + line.section(QLatin1Char(' '), 0, 0);
        QStringList got;
        const bool ok = WaitFor(
            [&](const QString& l) {
                got << l;
                return l.startsWith(QLatin1String("error ")) || l == answer || l.startsWith(answer + ' ');
            });
        return ok ? got : QStringList();
    }

    // Reads lines until one matches; false on time-out or a closed socket.
    bool WaitFor(const std::function<bool(const QString&)>& match, int ms = kWaitMs)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_socket.canReadLine()) {
                const QString line = QString::fromUtf8(m_socket.readLine()).trimmed();
                m_seen << line;
                if (match(line))
                    return true;
            }
            if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState)
                return false;
            m_socket.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
        }
    }

    bool Connected() { return m_socket.state() == QLocalSocket::ConnectedState; }
    // Every line read so far.
    const QStringList& Seen() const { return m_seen; }
    QLocalSocket& Socket() { return m_socket; }

private:
    QLocalSocket m_socket;
    QStringList m_seen;
};
