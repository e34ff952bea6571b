// The report server of the tests: pyftpdlib (the Debian package) on
// 127.0.0.1:21 of the test's private network, serving a temporary folder for
// one user. Stopped, and its process reaped, when the object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FtpServer
{
public:
    static constexpr const char* kUser = "reporter";
    static constexpr const char* kPassword = "s3cret-pass";

    // writable false: the user may log in but not store files.
    explicit FtpServer(bool writable = true, quint16 port = 21);
    ~FtpServer();

    // Empty when the server listens, else what went wrong.
    QString Problem() const { return m_problem; }
    QString Root() const { return m_root.path(); }
    QByteArray Received(const QString& name) const;
    QStringList Files() const;
    // The server's own log (logins and transfers).
    QString Log();

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QString m_problem;
    QByteArray m_log;
};
