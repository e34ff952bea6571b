// A one-purpose HTTP server on loopback for the update check: answers every
// request with the bytes it was given, after an optional delay, drops the
// connection without an answer, or sends the answer a byte at a time.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class HttpFixture : public QObject
{
    Q_OBJECT
public:
    // Trickle: one byte of the answer every kTrickleMs, until it is sent or
    // the client has gone.
    enum class Mode { Answer, DropAfterRequest, DropMidBody, Trickle };
    static constexpr int kTrickleMs = 200;

    explicit HttpFixture(QObject* parent = nullptr);

    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }

    // The next answers, one per request in order; the last one repeats.
    void SetAnswers(QList<QByteArray> answers) { m_answers = std::move(answers); }
    void SetMode(Mode mode) { m_mode = mode; }
    // Milliseconds before the n-th request (from 0) is answered.
    void SetDelays(QList<int> delays) { m_delays = std::move(delays); }

    QStringList Requests() const { return m_requests; }
    // Answers and delays count requests from here on.
    void ClearRequests()
    {
        m_requests.clear();
        m_fates.clear();
    }

    // What became of each request's answer when its time came.
    enum class Fate { Pending, Sent, ClientGone };
    Fate FateOf(int request) const { return m_fates.value(request, Fate::Pending); }

    static QByteArray Response(int status, const QByteArray& body, const QByteArray& extraHeaders = {});

private:
    void OnConnection();

    QTcpServer m_server;
    QList<QByteArray> m_answers;
    QList<int> m_delays;
    Mode m_mode = Mode::Answer;
    QStringList m_requests;
    QList<Fate> m_fates;
};
