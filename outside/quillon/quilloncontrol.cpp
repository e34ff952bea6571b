/*
 * Carries text lines between drivers on a local socket and the simulator. An entry in m_pending
 * both marks a driver as served and holds its unfinished input; complete lines go through Handle
 * to the parser and then to Execute, which calls the client. Errors go back to the sender alone,
 * while results pass through QuillonSim::Event and so reach all served drivers. The object has to
 * be made, used and deleted on one thread, with Listen called first.
 */
#include "outside/quillon/quilloncontrol.h"

#include "outside/quillon/quilloncommand.h"
#include "outside/quillon/quillonsim.h"
#include "platform/wintext.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <filesystem>

namespace {

// A driver that leaves this much unread is dropped rather than buffered on.
constexpr qint64 kMaxUnsentBytes = 1 << 20;

} // namespace

QuillonControl::QuillonControl(QuillonSim* sim)
    : m_sim(sim)
{
}

// Drivers go before the server, because sockets from nextPendingConnection are its children and
// would be deleted with it. Cutting the signals first keeps abort() from re-entering
// slot_Disconnected, where Drop would schedule a second deletion.
QuillonControl::~QuillonControl()
{
    const auto drivers = m_pending.keys();
    for (QLocalSocket* driver : drivers) {
        driver->disconnect(this);
        driver->abort();
        delete driver;
    }
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

bool QuillonControl::Listen(const QString& path, QString* error)
{
    m_path = path;
    std::error_code ec;
    const std::filesystem::path file(path.toStdString());
    // symlink_status does not follow links, so even a dangling link counts as existing here and is
    // refused, not replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        // Only a socket nobody serves any more is taken over; a live one or
        // any other kind of file is left alone.
        if (!std::filesystem::is_socket(std::filesystem::symlink_status(file, ec))) {
            *error = QStringLiteral("%1 exists and is not a socket").arg(path);
            return false;
        }
        // A connection within 200 ms shows that a server is listening. A socket file left by a
        // dead process refuses it and is removed, since listen() fails on an existing path.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) {
            *error = QStringLiteral("another simulator serves %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen(); it limits access to the socket to the current
    // user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(quillon::kMaxDrivers);
    if (!m_server->listen(path)) {
        *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &QuillonControl::slot_NewConnection);
    return true;
}

void QuillonControl::Broadcast(const std::string& line)
{
    // Works on a copy of the keys, since Send can drop a slow driver and so change m_pending
    // during the loop. The copied pointers stay valid because Drop defers the deletion.
    const auto drivers = m_pending.keys();
    for (QLocalSocket* driver : drivers)
        Send(driver, line);
}

void QuillonControl::slot_Flush()
{
    for (const std::string& line : m_sim->TakeOutbox())
        Broadcast(line);
}

void QuillonControl::slot_NewConnection()
{
    while (QLocalSocket* driver = m_server->nextPendingConnection()) {
        // With 8 drivers served, a ninth is told why and let go. It is not entered in m_pending,
        // so its input is not read.
        if (m_pending.size() >= quillon::kMaxDrivers) {
            driver->write("error too many drivers\n");
            driver->disconnectFromServer();
            connect(driver, &QLocalSocket::disconnected, driver, &QObject::deleteLater);
            continue;
        }
        m_pending.insert(driver, QByteArray());
        connect(driver, &QLocalSocket::readyRead, this, &QuillonControl::slot_ReadyRead);
        connect(driver, &QLocalSocket::disconnected, this, &QuillonControl::slot_Disconnected);
        Send(driver, "hello Quillon simulator " + std::to_string(QuillonSim::kVersion));
    }
}

// Reads arrive in arbitrary pieces. If "ri" comes first and "ng\nhan" next, the first call only
// stores "ri"; the second handles "ring" and keeps "han" for later.
void QuillonControl::slot_ReadyRead()
{
    auto* driver = qobject_cast<QLocalSocket*>(sender());
    if (!driver || !m_pending.contains(driver))
        return;
    m_pending[driver].append(driver->readAll());
    for (;;) {
        // Looked up afresh on each pass, because handling a line can drop the driver and take its
        // buffer away.
        auto it = m_pending.find(driver);
        if (it == m_pending.end())
            return;
        QByteArray& buffer = it.value();
        const qsizetype end = buffer.indexOf('\n');
        if (end < 0) {
            // Applies to a line still without its end: 512 bytes are kept, 513 end the connection,
            // so the buffer cannot grow without bound.
            if (buffer.size() > quillon::kMaxLineBytes) {
                Send(driver, "error line too long");
                Drop(driver, true);
            }
            return;
        }
        QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        Handle(driver, line.toStdString());
    }
}

void QuillonControl::slot_Disconnected()
{
    if (auto* driver = qobject_cast<QLocalSocket*>(sender()))
        Drop(driver, false);
}

void QuillonControl::Handle(QLocalSocket* driver, const std::string& line)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    quillon::Command cmd;
    std::string error;
    if (!quillon::ParseCommand(line, &cmd, &error)) {
        Send(driver, "error " + error);
        return;
    }
    // No simulator lock is held here, so the client may call back into the simulator from its
    // callback. Events it makes that way on this thread go out before the result line.
    const std::string reply = Execute(driver, cmd);
    if (reply.rfind("error ", 0) == 0)
        Send(driver, reply);
    else
        m_sim->Event(reply);
}

// Returns one reply line, starting with "result " or "error "; Handle routes it by that prefix.
// Help and history are answered first because they need no callback.
std::string QuillonControl::Execute(QLocalSocket* driver, const quillon::Command& cmd)
{
    using quillon::CommandKind;
    if (cmd.kind == CommandKind::Help)
        return std::string("result help ") + quillon::HelpText();
    if (cmd.kind == CommandKind::History) {
        const auto lines = m_sim->History();
        // The count is taken before the reply is itself recorded: with 3 kept lines the sender
        // gets 3 and "result history 3", and that reply is then the fourth. If Send drops the
        // driver midway, the remaining sends do nothing.
        for (const std::string& line : lines)
            Send(driver, "history " + line);
        return "result history " + std::to_string(lines.size());
    }
    IQuillonCallback* callback = m_sim->Callback();
    if (!callback)
        return "error no client has set a callback";
    const std::string prefix = "result " + cmd.name + ' ';
    switch (cmd.kind) {
    case CommandKind::Attach:
        return prefix + std::to_string(callback->OnStartEBoxServer(cmd.value));
    case CommandKind::Ring:
        return prefix + std::to_string(callback->OnRecvExternalCall());
    case CommandKind::Verify: {
        const QString number = QString::fromStdString(cmd.text);
        return prefix + std::to_string(callback->OnVerifyNumber(cmd.value, platform::WideOf(number)));
    }
    case CommandKind::AutoForward: {
        // The record lives on this stack frame, so the pointer handed to the client is good only
        // until the callback returns.
        StructFriendInfo info;
        info.globalID = cmd.id;
        info.nPictureIndex = 1;
        platform::ToWide(QString::fromStdString(cmd.text), info.szLoginID);
        platform::ToWide(QString::fromStdString(cmd.text2), info.szNickName);
        return prefix + std::to_string(callback->OnAutoForwardCertainFriend(0, &info));
    }
    case CommandKind::Key:
        return prefix + std::to_string(callback->OnDialAction(cmd.value));
    case CommandKind::Hangup:
        return prefix + std::to_string(callback->OnForceHangup());
    case CommandKind::Get: {
        const QVariant value = callback->GetValue(QString::fromStdString(cmd.text));
        // An invalid value and an empty text get different words, so the reply has a value field
        // in both cases.
        const std::string text = value.isValid() ? quillon::FieldText(value.toString().toStdString()) : "(none)";
        return prefix + cmd.text + ' ' + (text.empty() ? std::string("(empty)") : text);
    }
    case CommandKind::State:
        return prefix + std::to_string(callback->GetState());
    default:
        return "error unknown command";
    }
}

void QuillonControl::Send(QLocalSocket* driver, const std::string& line)
{
    if (!m_pending.contains(driver))
        return;
    // Checked before writing, so one line may carry the backlog past the limit; the next Send then
    // drops the driver without flushing.
    if (driver->bytesToWrite() > kMaxUnsentBytes) {
        Drop(driver, false);
        return;
    }
    driver->write(line.data(), qint64(line.size()));
    driver->write("\n", 1);
}

// Removing the entry first makes a repeated call harmless and stops further sends. Deletion is
// deferred because this can run inside one of the driver's own signals.
void QuillonControl::Drop(QLocalSocket* driver, bool flush)
{
    if (!m_pending.remove(driver))
        return;
    driver->disconnect(this);
    if (flush && driver->state() == QLocalSocket::ConnectedState && driver->bytesToWrite() > 0) {
        // What was said last still reaches the driver; nothing more is read.
        connect(driver, &QLocalSocket::disconnected, driver, &QObject::deleteLater);
        driver->disconnectFromServer();
        return;
    }
    driver->abort();
    driver->deleteLater();
}
