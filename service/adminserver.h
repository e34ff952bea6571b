// The admin interface for tests and operators: a local socket, owner-only,
// taking one command per line: "broadcast TEXT", "kick LOGIN CODE",
// "online LOGIN", "shutdown". Each line gets one answer line ("ok", "yes",
// "no" or "error ...").
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class ServiceHost;

class AdminServer : public QObject
{
public:
    AdminServer(ServiceHost& host, std::function<void()> quit);
    ~AdminServer() override;

    bool Listen(const QString& path, QString* error);
    // One command line to its answer (without the line end).
    QString Execute(const QString& line);

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    ServiceHost& m_host;
    std::function<void()> m_quit;
    QLocalServer* m_server = nullptr;
};
