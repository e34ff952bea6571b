// A small FTP client with the command-queue shape the crash reporter is built
// around: connectToHost, login, put and close are queued, run one after
// another, and each reports commandFinished(id, error) on the owner's thread.
// As with a classic queued FTP client, an error clears the commands still
// waiting.
//
// The FTP exchange itself is libcurl's, run on a worker thread that owns the
// one curl handle, so the logged-in connection is reused by every put.
// libcurl opens a connection and logs in as one step: the connect command
// performs both with the credentials of the login queued after it, and the
// login command then reports the log-in's result. Credentials never go into
// a URL, a log or an error text.
//
// Lives on the thread that creates it (the GUI thread of the reporter).
#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QIODevice;

class FtpClient : public QObject
{
    Q_OBJECT

public:
    enum Command { None, ConnectToHost, Login, Put, Close };
    enum State { Unconnected, Connecting, Connected, LoggedIn, Closing };
    enum TransferType { Binary, Ascii };
    enum Error { NoError, HostNotFound, ConnectionRefused, LoginRefused, TimedOut, PutRefused, UnknownError };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    // Each returns the command's id.
    int connectToHost(const QString& host, quint16 port = 21);
    int login(const QString& user = QString(), const QString& password = QString());
    // Sends the device's remaining bytes under the bare remote name, in the
    // folder the log-in leads to. The device must stay open and untouched
    // until the command finishes.
    int put(QIODevice* device, const QString& remoteName, TransferType type = Binary);
    int close();

    // The command being reported (inside commandFinished), else the one
    // running, else None.
    Command currentCommand() const { return m_current; }
    State state() const { return m_state; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    bool hasPendingCommands() const { return !m_pending.isEmpty(); }

    // Time-outs of the exchange: for the connection to open, and for the
    // server's answers (also how long a transfer may stall).
    void setTimeouts(int connectSeconds, int answerSeconds);

signals:
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void stateChanged(int state);
    void done(bool error);

private:
    struct Job
    {
        int id = 0;
        Command command = None;
        QString host;
        quint16 port = 21;
        QString user;
        QString password;
        QIODevice* device = nullptr;
        QString remoteName;
        TransferType type = Binary;
    };
    struct Outcome
    {
        Error error = NoError;
        QString text;
        // The connect step also tells how the log-in went.
        Error loginError = NoError;
        QString loginText;
    };
    class Worker;

    int Enqueue(Job job);
    void StartNext();
    void OnJobDone(Job job, Outcome outcome);
    void Finish(const Job& job, Error error, const QString& text);
    void SetState(State state);

    QQueue<Job> m_pending;
    bool m_busy = false;
    int m_nextId = 1;
    Command m_current = None;
    State m_state = Unconnected;
    Error m_error = NoError;
    QString m_errorString;
    // Result of the log-in done by the connect step, handed to the login command.
    Outcome m_loginOutcome;
    std::unique_ptr<Worker> m_worker;
};
