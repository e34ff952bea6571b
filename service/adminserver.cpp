/*
 * Takes text commands over a local socket and answers each with one line. OnConnection hooks up a
 * new socket, OnReadable cuts its bytes into lines, and Execute turns a line into a call on the
 * service host and the result into text. Listen has to succeed before any of this starts. The host
 * is held by reference and must outlive this object.
 */
#include "service/adminserver.h"

#include "service/servicehost.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {
// In bytes, not characters, as it is compared with what the socket holds.
constexpr qsizetype MAX_LINE = 4096;
}

AdminServer::AdminServer(ServiceHost& host, std::function<void()> quit)
    : m_host(host)
    , m_quit(std::move(quit))
{
}

AdminServer::~AdminServer() = default;

bool AdminServer::Listen(const QString& path, QString* error)
{
    m_server = new QLocalServer(this);
    // Has to be set before listen, which applies it to the socket file: only the same user may
    // connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier run would make listen fail with the address in use.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] { OnConnection(); });
    return true;
}

void AdminServer::OnConnection()
{
    // One newConnection signal may stand for several waiting sockets, so they are taken until none
    // is left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void AdminServer::OnReadable(QLocalSocket* socket)
{
    // One readyRead may bring several commands or only part of one. Whole lines are run in order,
    // and a part stays in the socket until its line end arrives.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine(MAX_LINE)).trimmed();
        socket->write(Execute(line).toUtf8() + '\n');
        socket->flush();
    }
    // What is left here has no line end yet. Without this limit a peer that sends none would make
    // the buffer grow without bound.
    if (socket->bytesAvailable() > MAX_LINE) {
        socket->write("error line too long\n");
        socket->disconnectFromServer();
    }
}

QString AdminServer::Execute(const QString& line)
{
    // Splits at the first space only: "kick LOGIN 7" gives the command "kick" and the rest "LOGIN
    // 7". A command without a space has an empty rest.
    const qsizetype space = line.indexOf(u' ');
    const QString command = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1);
    // The rest is passed on whole, so the text may contain spaces.
    if (command == QLatin1String("broadcast"))
        return m_host.SetBroadcast(rest) ? QStringLiteral("ok") : QStringLiteral("error broadcast too long");
    if (command == QLatin1String("kick")) {
        const QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
        // Stays false both when there are not exactly two words and when the second is no number,
        // so one test below covers both mistakes. Code 0 is therefore accepted when it was really
        // typed.
        bool ok = false;
        const int code = parts.size() == 2 ? parts.at(1).toInt(&ok) : 0;
        if (!ok)
            return QStringLiteral("error usage: kick LOGIN CODE");
        return m_host.Kick(parts.at(0), code) ? QStringLiteral("ok") : QStringLiteral("error not signed in");
    }
    if (command == QLatin1String("presence")) {
        const QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        // Checked as for kick: only the form is judged here, and whether the number is a known
        // state is left to the host.
        const int presence = parts.size() == 2 ? parts.at(1).toInt(&ok) : 0;
        if (!ok)
            return QStringLiteral("error usage: presence LOGIN STATE");
        return m_host.AnnouncePresence(parts.at(0), presence) ? QStringLiteral("ok")
                                                             : QStringLiteral("error unknown account or state, or not signed in");
    }
    if (command == QLatin1String("online"))
        return m_host.IsOnline(rest) ? QStringLiteral("yes") : QStringLiteral("no");
    if (command == QLatin1String("watches")) {
        // With a login: the ids that account watches; without: the users
        // somebody watches.
        if (rest.isEmpty())
            return QString::number(m_host.WatchedCount());
        const auto user = m_host.Store().FindByLogin(rest);
        // An unknown login gets an error rather than 0, so it can be told from an account that
        // watches nobody.
        return user ? QString::number(m_host.WatchCount(user->id)) : QStringLiteral("error unknown account");
    }
    if (command == QLatin1String("waiting")) {
        // Without a login: the notices held for all watchers, and the
        // watchers behind.
        if (rest.isEmpty())
            return QStringLiteral("%1 %2").arg(m_host.NoticesHeld()).arg(m_host.WatchersBehind());
        const auto user = m_host.Store().FindByLogin(rest);
        if (!user)
            return QStringLiteral("error unknown account");
        const QPair<int, int> waiting = m_host.WaitingFor(user->id);
        return QStringLiteral("%1 %2").arg(waiting.first).arg(waiting.second);
    }
    if (command == QLatin1String("relay-accounts")) {
        // Accounts the relay keeps a rate or answer credits for.
        const ServiceHost::RelayBooks books = m_host.RelayBookkeeping();
        // The order is fixed, as the reply carries no labels: rates, answer rates, credits.
        return QStringLiteral("%1 %2 %3").arg(books.rates).arg(books.answerRates).arg(books.credits);
    }
    if (command == QLatin1String("owed")) {
        const auto user = m_host.Store().FindByLogin(rest);
        return user ? QString::number(m_host.OwedTo(user->id)) : QStringLiteral("error unknown account");
    }
    if (command == QLatin1String("conferences"))
        return QString::number(m_host.ConferenceCount());
    if (command == QLatin1String("conference-ids")) {
        // Hex, space-separated: for tests that play a party who learnt one.
        QStringList ids;
        for (const QByteArray& id : m_host.ConferenceIds())
            ids << QString::fromLatin1(id.toHex());
        // With no conferences the reply is an empty line, so the client still gets its one line.
        return ids.join(u' ');
    }
    if (command == QLatin1String("drop-conferences")) {
        m_host.DropConferences();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("shutdown")) {
        // The host is given the quit function and decides when to call it; it is not called from
        // here.
        m_host.Shutdown(m_quit);
        return QStringLiteral("ok");
    }
    // Commands are matched exactly, case included, so "Kick" or an empty line ends here.
    return QStringLiteral("error unknown command");
}
