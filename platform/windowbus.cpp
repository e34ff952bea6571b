/*
 * Carries small messages between processes over local sockets whose file names come from window
 * titles. The owner of a title listens through WindowBusEndpoint; the free functions connect to
 * the same path to test for it, send it one record or ask the kernel for its process. A connection
 * serves one purpose and is then closed, so a probe reaches the endpoint as a connection that ends
 * without a record. Sender and receiver must agree on the record's layout and on RuntimeDir().
 */
#include "platform/windowbus.h"
#include "platform/programdir.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr quint32 kMagic = 0x4F58574Eu; // "OXWN"
// The magic, msg, wParam and lParam, in that order: 24 bytes.
constexpr qint64 kRecordSize = 4 + 4 + 8 + 8;
constexpr int kConnectTimeoutMs = 1000;

QString EndpointPath(const QString& title)
{
    // Hashing turns a title of any length or characters, slashes included, into 40 hex digits that
    // fit a file name.
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromStdString(RuntimeDir()) + QStringLiteral("/win-") + QString::fromLatin1(digest);
}

bool EndpointAlive(const QString& path)
{
    QLocalSocket probe;
    // A socket file whose process has died refuses the connection, so its mere presence does not
    // count as a live window.
    probe.connectToServer(path);
    const bool alive = probe.waitForConnected(kConnectTimeoutMs);
    probe.abort();
    return alive;
}

} // namespace

WindowBusEndpoint::WindowBusEndpoint(QObject* parent)
    : QObject(parent)
{
}

WindowBusEndpoint::~WindowBusEndpoint()
{
    SetTitle(QString());
}

bool WindowBusEndpoint::SetTitle(const QString& title)
{
    if (m_server && title == m_title)
        return true;
    // The old title is given up before the new one is tried, so when this returns false the
    // endpoint holds no title at all.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_title.clear();
    if (title.isEmpty())
        return true;

    // A live window keeps its title; a file left by a process that died is
    // taken over.
    const QString path = EndpointPath(title);
    if (EndpointAlive(path))
        return false;
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &WindowBusEndpoint::OnNewConnection);
    m_server = server;
    m_title = title;
    return true;
}

void WindowBusEndpoint::OnNewConnection()
{
    // m_server is tested on each round because a receiver of messageReceived may call SetTitle,
    // which replaces or removes the server.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<WindowBusEndpoint> self(this);
        auto readRecord = [self, socket] {
            // Part of a record stays buffered in the socket until the next readyRead brings the
            // rest.
            if (socket->bytesAvailable() < kRecordSize)
                return;
            QDataStream in(socket->read(kRecordSize));
            quint32 magic = 0, msg = 0;
            quint64 wParam = 0;
            qint64 lParam = 0;
            in >> magic >> msg >> wParam >> lParam;
            // Closed before the signal goes out: the sender waits for this close and should not be
            // held while the message is handled.
            socket->disconnectFromServer();
            if (magic != kMagic || !self)
                return;
            emit self->messageReceived(msg, quintptr(wParam), qintptr(lParam));
        };
        connect(socket, &QLocalSocket::readyRead, socket, readRecord);
        // The record may have arrived before readyRead was connected, and no further signal would
        // come for it.
        readRecord();
    }
}

bool FindWindowByTitle(const QString& title)
{
    return !title.isEmpty() && EndpointAlive(EndpointPath(title));
}

bool PostWindowMessage(const QString& title, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    if (title.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(EndpointPath(title));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out << kMagic << quint32(msg) << quint64(wParam) << qint64(lParam);
    socket.write(record);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs))
        return false;
    // The receiver closes once it has read the record.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    // Also true when the wait for the close ran out, since the record had been written by then.
    return true;
}

qint64 WindowProcessId(const QString& title)
{
    if (title.isEmpty())
        return 0;
    QLocalSocket socket;
    socket.connectToServer(EndpointPath(title));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return 0;
    qint64 pid = 0;
    ucred peer {};
    socklen_t size = sizeof(peer);
    const int fd = int(socket.socketDescriptor());
    // The kernel's answer is used only when the peer runs under the caller's user id; otherwise
    // the pid stays 0.
    if (fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid())
        pid = peer.pid;
    socket.abort();
    return pid;
}

} // namespace platform
