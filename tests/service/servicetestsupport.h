// Test support for the local service: start and stop a real oxu-service
// process on a loopback address with its own temporary database, talk to its
// admin socket, and talk to its service channel through the communication
// kernel as the core-logic library does. Every wait is bounded.
#pragma once

#include "outside/corelogic/alonechannel.h"
#include "outside/corelogic/commkernelhost.h"
#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/ibasesessionentityfunccomponent.h"
#include "outside/corelogic/kernelframes.h"
#include "outside/corelogic/sessionchannel.h"
#include "service/wirereader.h"
#include "service/wirewriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <climits>

#include <cstdlib>
#include <functional>
#include <memory>

namespace servicetest {

inline QString ProgramDir()
{
    const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

// A Qt application for the test process, and the program folder for every
// library that is loaded by name.
inline void EnsureApp()
{
    if (!ProgramDir().isEmpty())
        qputenv("OXU_PROGRAM_DIR", ProgramDir().toLocal8Bit());
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "servicetest";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
    }
}

// Handles this thread's events as they come until `done` holds: a kernel
// callback is acted on the moment its wake arrives, not after a nap. The
// tick wakes the wait for conditions no event of this thread announces.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline const char* kSeed = R"({
  "settings": {"broadcast": "Welcome", "url_base": "http://127.0.0.1:8080/u/"},
  "accounts": [
    {"login": "10001", "password": "alpha-pass", "nickname": "Alice", "groups": ["Work", "Family"],
     "balance": 500, "price": 100, "country": "Norway", "city": "Oslo", "age": 30, "gender": 1,
     "email": "alice@example.org"},
    {"login": "10002", "password": "bravo-pass", "nickname": "Bob", "age": 40, "gender": 0},
    {"login": "10003", "password": "charlie-pass", "nickname": "Carol", "visibility": 2},
    {"login": "10004", "password": "delta-pass", "nickname": "Dave"},
    {"login": "90000", "password": "centre-pass", "nickname": "Help Desk", "serviceCentre": true,
     "phone": "555-0100"}
  ],
  "friends": [ {"owner": "10001", "friend": "10002", "group": 2}, {"owner": "10001", "friend": "10003"} ]
})";

// Resident memory of a process in KiB, -1 when it cannot be read.
inline long ProcessRssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One oxu-service process.
class RunningService
{
public:
    explicit RunningService(QString address)
        : m_address(std::move(address))
    {
    }
    ~RunningService() { Stop(); }

    QString Address() const { return m_address; }
    QString Database() const { return m_dir.filePath(QStringLiteral("service.db")); }
    QString AdminPath() const { return m_dir.filePath(QStringLiteral("admin.sock")); }
    QString Output() const { return m_output; }
    // Further command-line options for the next Start.
    QStringList extraArgs;
    // The accounts the next Start seeds the store with.
    QByteArray seed = kSeed;

    bool Start(bool withSeed = true)
    {
        EnsureApp();
        QStringList args = { QStringLiteral("--db"), Database(), QStringLiteral("--listen"), m_address,
            QStringLiteral("--admin"), AdminPath() };
        if (withSeed) {
            QFile seed(m_dir.filePath(QStringLiteral("seed.json")));
            if (!seed.open(QIODevice::WriteOnly) || seed.write(this->seed) < 0)
                return false;
            seed.close();
            args << QStringLiteral("--seed") << seed.fileName();
        }
        args << extraArgs;
        m_output.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(ProgramDir() + QStringLiteral("/oxu-service"), args);
        if (!m_process->waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(15000);
        while (!m_output.contains(QLatin1String("listening")) && !deadline.hasExpired()) {
            if (m_process->state() != QProcess::Running)
                break;
            m_process->waitForReadyRead(100);
            m_output += QString::fromUtf8(m_process->readAll());
        }
        return m_output.contains(QLatin1String("listening"));
    }

    bool Running() const { return m_process && m_process->state() == QProcess::Running; }

    // The process's resident memory in KiB (-1 when unknown).
    long RssKb() const { return m_process ? ProcessRssKb(m_process->processId()) : -1; }
    qint64 ProcessId() const { return m_process ? m_process->processId() : -1; }

    QString Admin(const QString& line)
    {
        QLocalSocket s;
        s.connectToServer(AdminPath());
        if (!s.waitForConnected(5000))
            return QStringLiteral("error no admin socket");
        s.write(line.toUtf8() + '\n');
        s.flush();
        QDeadlineTimer deadline(5000);
        while (!s.canReadLine() && !deadline.hasExpired())
            s.waitForReadyRead(100);
        return QString::fromUtf8(s.readLine()).trimmed();
    }

    // Ends the process at once, as a crash would.
    void Kill()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    // Shuts down through the admin socket; the exit code, or -1.
    int Stop()
    {
        if (!m_process)
            return -1;
        int code = -1;
        if (m_process->state() == QProcess::Running) {
            Admin(QStringLiteral("shutdown"));
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        if (m_process->exitStatus() == QProcess::NormalExit)
            code = m_process->exitCode();
        m_output += QString::fromUtf8(m_process->readAll());
        m_process.reset();
        return code;
    }

private:
    QString m_address;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

using FrameList = QList<QPair<uint32_t, QByteArray>>;

// Waits for the first frame of the type and takes it out of the list; an
// empty one after `ms`. `receive`, when given, adds what arrived to the list
// before each look.
inline QByteArray TakeFirst(FrameList& frames, uint32_t type, int ms, const std::function<void()>& receive = {})
{
    QByteArray found;
    PumpUntil(
        [&] {
            if (receive)
                receive();
            for (qsizetype i = 0; i < frames.size(); ++i) {
                if (frames.at(i).first == type) {
                    found = frames.takeAt(i).second;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

// One service-channel connection through the kernel, as the core makes it.
class ChannelClient
{
public:
    ChannelClient()
    {
        m_receiver.onFrame = [this](uint32_t type, const QByteArray& payload, int) {
            if (type == corelink::FRAME_SESSION_TOKEN)
                token = payload;
            else if (type == corelink::FRAME_LOGIC_MESSAGE)
                answers.append(payload);
            else
                frames.append({ type, payload });
        };
        m_kernel.onConnectionClosed = [this](int, int, int) { closed = true; };
    }
    ~ChannelClient() { m_kernel.Stop(); }

    // From `local` when given (a loopback address of the test's choosing).
    bool Connect(const QString& address, int port = corelink::SERVICE_PORT, const QString& local = QString())
    {
        if (!m_kernel.Start(4))
            return false;
        const std::u16string a = address.toStdU16String();
        const std::u16string l = local.toStdU16String();
        int index = -1, check = -1;
        m_item = m_kernel.Object()->CommFuncCreateNewAloneConnection(
            2, 8, local.isEmpty() ? nullptr : l.c_str(), 0, a.c_str(), port, &m_receiver, &index, &check);
        return m_item != nullptr;
    }
    bool Send(uint32_t type, const QByteArray& payload)
    {
        return m_item
            && m_item->SendApplicationData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
                   uint32_t(payload.size()), 0, 0, 0)
            == 0;
    }
    bool Request(const QByteArray& message) { return Send(corelink::FRAME_LOGIC_MESSAGE, message); }
    // Waits until `count` answers in all have arrived.
    bool WaitAnswers(int count, int ms = 10000)
    {
        return PumpUntil([&] { return answers.size() >= count; }, ms);
    }
    // Sends and waits for `count` more answers; the first new one (or empty).
    QByteArray Ask(const QByteArray& message, int count = 1)
    {
        const int before = int(answers.size());
        if (!Request(message) || !WaitAnswers(before + count))
            return {};
        return answers.at(before);
    }
    // Signs in with 15100; the answer's result word.
    int SignIn(const QString& account, const QString& password)
    {
        WireWriter w;
        w.U32(15100).Str(account, 161).Str(password, 161);
        const QByteArray a = Ask(w.Data());
        WireReader r(a);
        r.U32();
        const int result = r.Int();
        if (result == 0) {
            LStrs(r, 10);
            r.U32();
            r.U32();
            r.U32();
            r.U32();
            r.U32();
            ownId = int(r.U32());
        }
        return r.Ok() ? result : 1;
    }
    static void LStrs(WireReader& r, int n)
    {
        for (int i = 0; i < n; ++i)
            r.LStr(4096);
    }

    // The first frame of the type received (and taken), or an empty one
    // after `ms`.
    QByteArray TakeFrame(uint32_t type, int ms = 10000) { return TakeFirst(frames, type, ms); }

    QList<QByteArray> answers;
    // Frames of other kinds (relay and conference frames), in order.
    FrameList frames;
    QByteArray token;
    int ownId = 0;
    bool closed = false;

private:
    CommKernelHost m_kernel;
    AloneChannel m_receiver;
    IBaseCommItemFuncComponent* m_item = nullptr;
};

// A big-endian word of a frame; INT_MIN past its end.
inline int WordAt(const QByteArray& b, int index)
{
    return b.size() >= 4 * (index + 1) ? int(qFromBigEndian<quint32>(b.constData() + 4 * index)) : INT_MIN;
}

// A signed-in account with its relay registration.
struct SignedInAccount {
    ChannelClient channel;
    ChannelClient relay;

    // Then sends `presence` as the client does once signed in (none for 0),
    // and waits until the service has taken it. The sign-in comes from
    // `local` when one is named.
    bool SignIn(const QString& address, const QString& login, const QString& password, int presence = 3,
        const QString& local = QString())
    {
        if (!channel.Connect(address, corelink::SERVICE_PORT, local) || channel.SignIn(login, password) != 0
            || !PumpUntil([&] { return !channel.token.isEmpty(); }) || !relay.Connect(address, corelink::RELAY_PORT))
            return false;
        relay.Send(corelink::FRAME_RELAY_REGISTER, channel.token);
        if (WordAt(relay.TakeFrame(corelink::FRAME_RELAY_REGISTERED), 0) != 0)
            return false;
        if (presence <= 0)
            return true;
        relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(presence).Data());
        if (presence == 1)
            return true;
        // Watching himself, he hears his presence once the service has it.
        const QByteArray self = WireWriter().Id(1, 1, Id()).Data();
        relay.Send(corelink::FRAME_RELAY_WATCH, self);
        const bool taken = PumpUntil([&] {
            for (qsizetype i = 0; i < relay.frames.size(); ++i) {
                const auto& f = relay.frames.at(i);
                if (f.first == corelink::FRAME_RELAY_STATUS && WordAt(f.second, 2) == Id()
                    && WordAt(f.second, 3) == presence) {
                    relay.frames.removeAt(i);
                    return true;
                }
            }
            return false;
        });
        relay.Send(corelink::FRAME_RELAY_UNWATCH, self);
        return taken;
    }
    int Id() const { return channel.ownId; }
    // Asks for a conference; its 16-byte id, or empty.
    QByteArray Create()
    {
        relay.Send(corelink::FRAME_CONF_CREATE, QByteArray());
        const QByteArray answer = relay.TakeFrame(corelink::FRAME_CONF_CREATED);
        return WordAt(answer, 0) == 0 ? answer.mid(4) : QByteArray();
    }
};

// One member's kernel session in a conference, under an id of its choosing.
class ConferenceMember
{
public:
    ConferenceMember()
    {
        m_receiver.onFrame = [this](uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender) {
            if (onFrame) {
                onFrame(type, payload);
                return;
            }
            frames.append({ type, payload });
            senders.append(sender);
        };
        m_kernel.onSessionPrepared = [this](int result, int, const int*, IBaseSessionEntityFuncComponent* s) {
            prepared = true;
            session = result == 0 ? s : nullptr;
            // As the client does: the join goes from inside the ready report.
            if (session && !m_joinOnReady.isEmpty())
                joinSent = Send(corelink::FRAME_CONF_JOIN, m_joinOnReady);
        };
        m_kernel.onSessionClosed = [this](int, const int*, int) { session = nullptr; };
    }
    ~ConferenceMember() { m_kernel.Stop(); }

    // Connects the session; true once the kernel has it ready. With a
    // token, the announcement carries it (as the client's does).
    bool Connect(const QString& address, const QByteArray& id, int unitId, const QByteArray& token = QByteArray())
    {
        if (!token.isEmpty())
            credentials = token;
        if (!m_kernel.Start(4))
            return false;
        ICommFuncObjectCall* k = m_kernel.Object();
        k->CommFuncSetOwnGlobalID(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, unitId);
        for (int i = 0; i < 4; ++i)
            m_words[i] = WordAt(id, i);
        const std::u16string a = address.toStdU16String();
        // As the client does: the announcement carries the token.
        k->CommFuncSetP2PAssistInfo(0, nullptr, 0, reinterpret_cast<const uint8_t*>(credentials.constData()),
            int(credentials.size()));
        if (k->CommFuncCreateNewSession(7, m_words[0], m_words[1], m_words[2], m_words[3], 110, 1, 1, 2, 0, &m_receiver, 2)
                != 0
            || k->CommFuncAttachNewConnectionToSession(7, m_words[0], m_words[1], m_words[2], m_words[3], 8, nullptr, 0,
                   a.c_str(), corelink::CONFERENCE_PORT)
                != 0)
            return false;
        return PumpUntil([&] { return prepared; }) && session;
    }
    // To the service, or else to every other member straight through the
    // kernel.
    bool Send(uint32_t type, const QByteArray& payload, bool toService = true)
    {
        return session
            && session->SendSessionData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
                   uint32_t(payload.size()), 0, nullptr, 0, corelink::CONF_SESSION_CHANNEL, toService ? 1 : 0)
            == 0;
    }
    // Joins with the token; the service's answer word.
    int Join(const QByteArray& token, const QByteArray& nickname, int ms = 10000)
    {
        if (!Send(corelink::FRAME_CONF_JOIN, token + nickname))
            return INT_MIN;
        return WordAt(Take(corelink::FRAME_CONF_JOINED, ms), 0);
    }
    // Connects and sends the join from inside the kernel's ready report, as
    // the client does; the service's answer word (INT_MIN when nothing was
    // sent).
    int ConnectAndJoin(const QString& address, const QByteArray& id, int unitId, const QByteArray& token,
        const QByteArray& nickname, int ms = 10000)
    {
        m_joinOnReady = token + nickname;
        credentials = token;
        const bool connected = Connect(address, id, unitId);
        m_joinOnReady.clear();
        if (!connected || !joinSent)
            return INT_MIN;
        return WordAt(Take(corelink::FRAME_CONF_JOINED, ms), 0);
    }
    void Leave()
    {
        m_kernel.Object()->CommFuncDestroySession(7, m_words[0], m_words[1], m_words[2], m_words[3], 0);
    }
    QByteArray Take(uint32_t type, int ms = 10000) { return TakeFirst(frames, type, ms); }
    int Count(uint32_t type) const
    {
        int n = 0;
        for (const auto& f : frames)
            n += f.first == type ? 1 : 0;
        return n;
    }

    // When set, frames go here instead of into the list.
    std::function<void(uint32_t type, const QByteArray& payload)> onFrame;
    FrameList frames;
    QList<LOGICGLOBALID> senders;
    bool prepared = false;
    bool joinSent = false;
    IBaseSessionEntityFuncComponent* session = nullptr;
    // What the announcement carries (the token, as the client sends it).
    QByteArray credentials;

private:
    CommKernelHost m_kernel;
    SessionChannel m_receiver;
    QByteArray m_joinOnReady;
    int m_words[4] = { 0, 0, 0, 0 };
};

} // namespace servicetest
