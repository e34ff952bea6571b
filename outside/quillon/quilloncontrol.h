// The simulator's control channel: a local server on the socket path that
// takes drivers (tests, eboxctl), reads their command lines, makes the
// callback each command stands for and answers the sender. Lives on the
// Run() thread of its QuillonSim, which owns it for the length of Run().
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <string>

class QLocalServer;
class QLocalSocket;
class QuillonSim;
namespace quillon {
struct Command;
}

class QuillonControl : public QObject
{
    Q_OBJECT
public:
    explicit QuillonControl(QuillonSim* sim);
    ~QuillonControl() override;

    // False, with the reason, when the path cannot be served.
    bool Listen(const QString& path, QString* error);
    // On the Run() thread only.
    void Broadcast(const std::string& line);

private slots:
    // Sends the event lines other threads left with the simulator.
    void slot_Flush();
    void slot_NewConnection();
    void slot_ReadyRead();
    void slot_Disconnected();

private:
    void Handle(QLocalSocket* driver, const std::string& line);
    std::string Execute(QLocalSocket* driver, const quillon::Command& cmd);
    void Send(QLocalSocket* driver, const std::string& line);
    // Lets the driver go; with `flush` what is queued for it is sent first.
    void Drop(QLocalSocket* driver, bool flush);

    QuillonSim* m_sim;
    QLocalServer* m_server = nullptr;
    QString m_path;
    // Bytes of a line begun but not yet ended, per driver.
    QHash<QLocalSocket*, QByteArray> m_pending;
};
