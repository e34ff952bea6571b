/*
 * Serves canned HTTP answers to a client in the same test and records what was asked and what
 * became of each answer. A new connection gets its own buffer, and once a request's header is
 * complete its target is logged and a timer is set for the answer. The position in the request log
 * picks both the answer and the delay, and later the fate entry to fill in. All of this runs on
 * the event loop, so the test has to keep that loop running while it waits.
 */
#include "tests/client/shell/updatecheck/httpfixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

HttpFixture::HttpFixture(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::OnConnection);
}

bool HttpFixture::Listen()
{
    // Port 0 lets the system pick a free port; Port() gives the number once this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray HttpFixture::Response(int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Each extra header has to bring its own line end, since the "\r\n" after them is the blank
    // line that closes the header.
    head += "Connection: close\r\n" + extraHeaders + "\r\n";
    return head + body;
}

void HttpFixture::OnConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A header may arrive in pieces; until its blank line is there, the bytes stay in the
            // buffer for the next readyRead.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /a HTTP/1.1" splits into three words, and the second, "/a", is logged.
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const int index = int(m_requests.size());
            m_requests.append(words.size() > 1 ? QString::fromLatin1(words[1]) : QString());
            m_fates.append(Fate::Pending);
            buffer->clear();
            // With two answers set, requests 0 and 1 get their own and request 2 gets the second
            // again. With none set the answer is a 500.
            QByteArray answer = m_answers.isEmpty() ? Response(500, {}) : m_answers.value(index, m_answers.last());
            const int delay = m_delays.value(index, 0);
            // The socket deletes itself on disconnect, which can happen during the delay; the
            // QPointer is then null.
            QPointer<QTcpSocket> target(socket);
            const Mode mode = m_mode;
            QTimer::singleShot(delay, this, [this, target, answer, mode, index] {
                Fate& fate = m_fates[index];
                if (!target || target->state() != QAbstractSocket::ConnectedState) {
                    fate = Fate::ClientGone;
                    return;
                }
                fate = Fate::Sent;
                if (mode == Mode::DropAfterRequest) {
                    target->abort();
                    return;
                }
                if (mode == Mode::DropMidBody) {
                    // The promised length never arrives.
                    target->write(answer.left(answer.size() - 5));
                    // abort() throws away unsent data, so the partial answer is pushed out first.
                    target->flush();
                    target->abort();
                    return;
                }
                if (mode == Mode::Trickle) {
                    // A child of the socket, so the trickle ends when the socket is deleted.
                    auto* timer = new QTimer(target);
                    auto sent = std::make_shared<qsizetype>(0);
                    connect(timer, &QTimer::timeout, target, [target, answer, sent, timer] {
                        if (*sent >= answer.size()) {
                            timer->stop();
                            target->disconnectFromHost();
                            return;
                        }
                        target->write(answer.mid((*sent)++, 1));
                    });
                    timer->start(kTrickleMs);
                    return;
                }
                target->write(answer);
                target->disconnectFromHost();
            });
        });
    }
}
