/*
 * Answers HTTP requests on the loopback address from a table of prepared pages. Each connection
 * gathers bytes until the blank line that ends the headers; then the path is noted, its page is
 * copied from the table, and the page's way decides how the bytes leave. The slow and unending
 * ways carry on from timers or socket signals after the handler has returned, so the owning thread
 * must keep its event loop running.
 */
#include "tests/updater/webserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int kSlowPieces = 8;
constexpr int kSlowPauseMs = 150;

// A negative length leaves the length header out; the client can then tell the end of the body
// only by the connection closing.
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
    // Port 0 lets the system choose a free port, so Port() is meaningful only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void WebServer::OnConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in several reads. The buffer is shared with the slot, so it
        // outlives this function.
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
    QPointer<QTcpSocket> target(socket);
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
        // abort() throws away whatever is still queued, so the half body must be pushed out first.
        socket->flush();
        socket->abort();
        return;
    case Way::Stall:
        socket->write(Head(page.status, body.size()) + body.left(body.size() / 4));
        socket->flush();
        return;
    case Way::Slow: {
        socket->write(Head(page.status, body.size()));
        // Rounded up so that eight pieces cover the whole body: 40001 bytes give seven pieces of
        // 5001 and a last one of 4994.
        const qsizetype piece = (body.size() + kSlowPieces - 1) / kSlowPieces;
        for (int i = 0; i < kSlowPieces; ++i) {
            QTimer::singleShot(kSlowPauseMs * (i + 1), this, [target, body, piece, i] {
                // These timers belong to the server and can fire after the client has gone and the
                // socket was deleted.
                if (!target)
                    return;
                target->write(body.mid(piece * i, piece));
                if (i == kSlowPieces - 1)
                    target->disconnectFromHost();
            });
        }
        return;
    }
    case Way::Drip:
    case Way::Endless: {
        const bool drip = page.way == Way::Drip;
        socket->write(Head(page.status, drip ? body.size() : -1));
        // As the socket's child, the timer stops with it; nothing else ends these two ways.
        auto* timer = new QTimer(socket);
        auto next = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, target, body, path, drip, next] {
            const QByteArray piece = drip ? body.mid(*next % body.size(), 1) : body;
            *next += piece.size();
            m_sent[path] += piece.size();
            target->write(piece);
        });
        timer->start(drip ? kDripMs : kEndlessPauseMs);
        return;
    }
    case Way::Stream: {
        // Made and handed over a little at a time, so that the server holds
        // next to nothing of it.
        static constexpr qint64 kPiece = 64 * 1024;
        socket->write(Head(page.status, page.announced));
        auto left = std::make_shared<qint64>(page.size);
        const auto more = [this, target, left, path] {
            // Queues no more once 256 KiB wait in the socket; bytesWritten calls this again as
            // they drain.
            while (target && *left > 0 && target->bytesToWrite() < 4 * kPiece) {
                const qint64 n = std::min(*left, kPiece);
                *left -= n;
                m_sent[path] += n;
                target->write(QByteArray(qsizetype(n), 'z'));
                if (*left == 0)
                    target->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    }
}
