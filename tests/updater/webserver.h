// A loopback HTTP server for the updater's tests: answers each path with
// what it was given (status and body), in several bad ways on request, and
// notes every request in order.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class WebServer : public QObject
{
    Q_OBJECT
public:
    enum class Way {
        Answer,      // the status line, a length and the body
        NoLength,    // the body without a length, ended by closing
        ResetMidBody,// a length, half the body, then a reset
        Stall,       // headers and a little of the body, then nothing
        Slow,        // the body in pieces, a pause between them
        Drip,        // a length, then one byte of the body every kDripMs
        Endless,     // no length, then pieces of the body without end, a
                     // short pause between them
        Stream,      // `size` bytes made as they are sent, as fast as the
                     // connection takes them, after a length of `announced`
                     // (none when negative)
    };
    static constexpr int kDripMs = 200;
    static constexpr int kEndlessPauseMs = 20;
    struct Page
    {
        int status = 200;
        QByteArray body;
        Way way = Way::Answer;
        qint64 size = 0;
        qint64 announced = -1;
    };

    explicit WebServer(QObject* parent = nullptr);

    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }

    void Put(const QString& path, const QByteArray& body, Way way = Way::Answer) { m_pages.insert(path, {200, body, way}); }
    void PutStatus(const QString& path, int status, const QByteArray& body) { m_pages.insert(path, {status, body, Way::Answer}); }
    void PutStream(const QString& path, qint64 size, qint64 announced)
    {
        m_pages.insert(path, {200, {}, Way::Stream, size, announced});
    }
    // Body bytes handed to the connection for the path, all requests together.
    qint64 Sent(const QString& path) const { return m_sent.value(path); }

    QStringList Requests() const { return m_requests; }

private:
    void OnConnection();
    void Answer(class QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QStringList m_requests;
    QHash<QString, qint64> m_sent;
};
