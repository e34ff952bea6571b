#include "tests/updater/webserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int kSlowPieces = 8;
constexpr int kSlowPauseMs = 150;

QByteArray Head(int status, qint64 length)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK\r\n" : " Error\r\n");
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

} // namespace

WebServer::WebServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &WebServer::OnConnection);
}

bool WebServer::Listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void WebServer::OnConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            m_requests.append(path);
            Answer(socket, path);
        });
    }
}

void WebServer::Answer(QTcpSocket* socket, const QString& path)
{
    const Page page = m_pages.value(path, Page{404, "not here", Way::Answer});
    const QByteArray& body = page.body;
    switch (page.way) {
    case Way::Answer:
        socket->write(Head(page.status, body.size()) + body);
        socket->disconnectFromHost();
        return;
    case Way::NoLength:
        socket->write(Head(page.status, -1) + body);
        socket->disconnectFromHost();
        return;
    case Way::ResetMidBody:
        socket->write(Head(page.status, body.size()) + body.left(body.size() / 2));
        socket->flush();
        socket->abort();
        return;
    case Way::Stall:
        socket->write(Head(page.status, body.size()) + body.left(body.size() / 4));
        socket->flush();
        return;
    case Way::Slow: {
        socket->write(Head(page.status, body.size()));
        const qsizetype piece = (body.size() + kSlowPieces - 1) / kSlowPieces;
        QPointer<QTcpSocket> target(socket);
        for (int i = 0; i < kSlowPieces; ++i) {
            QTimer::singleShot(kSlowPauseMs * (i + 1), this, [target, body, piece, i] {
                if (!target)
                    return;
                target->write(body.mid(piece * i, piece));
                if (i == kSlowPieces - 1)
                    target->disconnectFromHost();
            });
        }
        return;
    }
    }
}
