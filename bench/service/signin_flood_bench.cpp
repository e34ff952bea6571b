// Sign-ins and calls under floods of wrong tries, against an oxu-service and
// an oxu-gateway it starts on the same store. Each figure is a valid user's
// latency (request to answer) first with nothing else going on, then during
// the flood, and their ratio:
//  - 300 addresses that each connect, try a wrong password once and close;
//  - 500 addresses each keeping wrong sign-ins waiting, of 3 networks and
//    of 500, for an account signing in again from its own address and from
//    an address new to it (with the strangers answered before it);
//  - a token's holder asking for new passwords from 300 addresses (the
//    checks the service made, and the owner's own change meanwhile);
//  - accounts of the flooder's own keeping right sign-ins queued from
//    addresses they signed in from (their returning lane): two from eight
//    addresses each, and 200 from one address each (of 2 networks and of
//    200), for a user from a new address and a returning one;
//  - every connection of the table held from 2,000 addresses (of 10
//    networks and of 2,000), each with sign-ins in check, for newcomers
//    from other addresses;
//  - made-up cards from 8 threads at the gateway, for a valid call;
// and the rows the failure table keeps. Run by hand, in a network namespace
// of its own (it uses 127.36.x.y to 127.47.x.y):
// <build>/bin/signin_flood_bench [flood seconds]
#include "bench/service/benchservice.h"
#include "darvic/gatewaymessages.h"
#include "interfaces/iwendmarksimplecall.h"
#include "tests/service/rawconferencepeer.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace servicetest;
using namespace benchservice;

namespace {

const QString SERVICE = QStringLiteral("127.36.0.1");
const QString GATEWAY = QStringLiteral("127.36.0.2");
constexpr int GATEWAY_PORT = 10001;
constexpr int NODE_PORT = 24250;
const QString PASSWORD = QStringLiteral("bench-pass");
// Accounts 20001 (the valid user), 20002 to 20004 (guessed at), 20005 (the
// owner whose token is held), 20006 and 20007 (the flooder's own).
constexpr int FIRST_LOGIN = 20001;
// Accounts of the flooder's own, from the sixth on.
constexpr int OWN_ACCOUNTS = 200;

QByteArray Login(const QString& account, const QString& password)
{
    WireWriter w;
    w.U32(15100).Str(account, 161).Str(password, 161);
    return w.Data();
}

QByteArray Guess(int n) { return Login(QString::number(FIRST_LOGIN + 1 + n % 3), QStringLiteral("guess-%1").arg(n)); }

QByteArray NewPassword(int own, const QString& oldPassword, const QString& newPassword)
{
    WireWriter w;
    w.U32(15112).Id(1, 1, own).Int(7).Str(oldPassword, 37).Str(newPassword, 37);
    return w.Data();
}

int Result(const QByteArray& answer) { return answer.size() >= 8 ? int(qFromBigEndian<quint32>(answer.constData() + 4)) : INT_MIN; }

// A valid sign-in from `source`: its milliseconds, -1 when refused or not
// answered within `ms`.
double TimedSignIn(const QString& source, int ms = 30000)
{
    ChannelClient c;
    QElapsedTimer t;
    t.start();
    if (!c.Connect(SERVICE, corelink::SERVICE_PORT, source) || !c.Request(Login(QString::number(FIRST_LOGIN), PASSWORD))
        || !c.WaitAnswers(1, ms) || Result(c.answers.at(0)) != 0) {
        std::fprintf(stderr, "sign-in from %s: %s after %lld ms\n", qPrintable(source),
            c.answers.isEmpty() ? "no answer" : qPrintable(QString::number(Result(c.answers.at(0)))),
            static_cast<long long>(t.elapsed()));
        return -1;
    }
    return double(t.elapsed());
}

// Application frames of the given peers' sign-in (or password) answers
// with the result wanted, counted on a thread of their own.
struct AnswerCounter {
    std::vector<std::unique_ptr<RawPeer>>& peers;
    uint32_t answerType;
    std::atomic<int> answered { 0 };
    std::atomic<int> withResult { 0 };
    std::atomic<bool> stop { false };
    int wanted = 0;
    std::thread reader;

    AnswerCounter(std::vector<std::unique_ptr<RawPeer>>& p, uint32_t type, int result)
        : peers(p)
        , answerType(type)
        , wanted(result)
    {
        reader = std::thread([this] {
            std::vector<QList<QPair<uint32_t, QByteArray>>> got(peers.size());
            QDeadlineTimer deadline(300000);
            while (!stop && !deadline.hasExpired()) {
                int n = 0, r = 0;
                for (size_t i = 0; i < peers.size(); ++i) {
                    peers[i]->Receive(&got[i]);
                    for (const auto& f : got[i]) {
                        if (f.first == corelink::FRAME_LOGIC_MESSAGE && WordAt(f.second, 0) == int(answerType)) {
                            ++n;
                            r += Result(f.second) == wanted ? 1 : 0;
                        }
                    }
                }
                answered = n;
                withResult = r;
                ::usleep(1000);
            }
        });
    }
    ~AnswerCounter()
    {
        stop = true;
        reader.join();
    }
};

qint64 FailureRows(const QString& database)
{
    qint64 rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(database);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM login_failures")) && q.next())
            rows = q.value(0).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

void Print(const char* what, double idle, double flood)
{
    std::printf("  %-58s idle %7.0f ms  flood %7.0f ms  ratio %6.1f\n", what, idle, flood,
        idle > 0 && flood > 0 ? flood / idle : 0.0);
    std::fflush(stdout);
}

// Median of a few valid sign-ins from `source`.
double MedianSignIn(const QString& source, int times = 5)
{
    std::vector<double> v;
    for (int i = 0; i < times; ++i)
        v.push_back(TimedSignIn(source));
    return Percentile(v, 0.5);
}

void TryOnceAndClose(int seconds, const QString& database)
{
    const double idle = MedianSignIn(QStringLiteral("127.36.1.2"));
    std::atomic<bool> stop { false };
    std::atomic<int> tries { 0 };
    std::thread flood([&] {
        while (!stop)
            for (int a = 0; a < 300 && !stop; ++a) {
                RawPeer peer(QStringLiteral("127.36.%1.%2").arg(20 + a / 200).arg(a % 200 + 1), SERVICE,
                    corelink::SERVICE_PORT);
                if (peer.SendApplication(corelink::FRAME_LOGIC_MESSAGE, Guess(tries)))
                    ++tries;
            }
    });
    std::vector<double> during;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        during.push_back(TimedSignIn(QStringLiteral("127.36.1.2")));
        PumpUntil([] { return false; }, 500);
    }
    stop = true;
    flood.join();
    std::printf("300 addresses each trying once and closing: %d tries in %d s\n", int(tries), seconds);
    Print("valid sign-in (median during the flood)", idle, Percentile(during, 0.5));
    Print("valid sign-in (slowest during the flood)", idle, Percentile(during, 1.0));
    std::printf("  failure rows kept: %lld\n", static_cast<long long>(FailureRows(database)));
}

void QueuedStrangers()
{
    const QString home = QStringLiteral("127.36.1.1");
    const double idleHome = MedianSignIn(home);
    constexpr int ADDRESSES = 500, EACH = 4;
    struct Flood {
        const char* networks;
        std::function<QString(int)> addressOf;
        QString newcomer;
    };
    // Addresses take their turns network by network: the same flood from a
    // few networks and from as many networks as addresses.
    const Flood floods[] = {
        { "3 networks", [](int a) { return QStringLiteral("127.36.%1.%2").arg(30 + a / 200).arg(a % 200 + 1); },
            QStringLiteral("127.36.1.3") },
        { "500 networks", [](int a) { return QStringLiteral("127.%1.%2.1").arg(37 + a / 250).arg(a % 250); },
            QStringLiteral("127.36.1.4") },
    };
    for (const Flood& f : floods) {
        std::vector<std::unique_ptr<RawPeer>> flood;
        for (int a = 0; a < ADDRESSES; ++a) {
            flood.push_back(std::make_unique<RawPeer>(f.addressOf(a), SERVICE, corelink::SERVICE_PORT));
            for (int i = 0; i < EACH; ++i)
                flood.back()->SendApplication(corelink::FRAME_LOGIC_MESSAGE, Guess(i));
        }
        AnswerCounter counter(flood, 15101, -16);
        PumpUntil([&] { return counter.answered >= 10; }, 60000);
        std::printf("500 addresses of %s keeping wrong sign-ins waiting (%d tries):\n", f.networks, ADDRESSES * EACH);
        struct Case {
            const char* what;
            QString address;
        };
        for (const Case& c : { Case { "returning account and address", home },
                 Case { "the same account from a new address", f.newcomer } }) {
            const int before = counter.answered;
            const double ms = TimedSignIn(c.address, 120000);
            const int meanwhile = counter.answered - before;
            char line[160];
            std::snprintf(line, sizeof line, "%s (%d strangers answered first)", c.what, meanwhile);
            Print(line, idleHome, ms);
        }
    }
}

void HeldToken()
{
    ChannelClient owner;
    if (!owner.Connect(SERVICE, corelink::SERVICE_PORT, QStringLiteral("127.36.1.5"))
        || owner.SignIn(QString::number(FIRST_LOGIN + 4), PASSWORD) != 0
        || !PumpUntil([&] { return !owner.token.isEmpty(); })) {
        std::printf("the owner could not sign in\n");
        return;
    }
    const int own = owner.ownId;
    const auto change = [&](const QString& from, const QString& to) {
        QElapsedTimer t;
        t.start();
        const QByteArray a = owner.Ask(NewPassword(own, from, to));
        return Result(a) == 0 ? double(t.elapsed()) : -1.0;
    };
    const double idle = change(PASSWORD, QStringLiteral("111111"));
    constexpr int ADDRESSES = 300, EACH = 8;
    std::vector<std::unique_ptr<RawPeer>> holders;
    for (int a = 0; a < ADDRESSES; ++a) {
        holders.push_back(std::make_unique<RawPeer>(
            QStringLiteral("127.36.%1.%2").arg(40 + a / 200).arg(a % 200 + 1), SERVICE, corelink::SERVICE_PORT));
        holders.back()->SendApplication(corelink::FRAME_PRESENT_TOKEN, owner.token);
        for (int i = 0; i < EACH; ++i)
            holders.back()->SendApplication(
                corelink::FRAME_LOGIC_MESSAGE, NewPassword(own, QStringLiteral("guess-%1").arg(i), QStringLiteral("1")));
    }
    AnswerCounter counter(holders, 15113, -7);
    PumpUntil([&] { return counter.answered >= 10; }, 60000);
    const double flood = change(QStringLiteral("111111"), PASSWORD);
    QElapsedTimer t;
    t.start();
    PumpUntil([&] { return counter.answered >= ADDRESSES * EACH; }, 120000);
    std::printf("a token's holder asking for new passwords from 300 addresses, 8 each:\n");
    std::printf("  %d answered in %.1f s, %d of them checked (wrong old password), at most %d allowed\n",
        int(counter.answered), t.elapsed() / 1000.0, int(counter.withResult), ADDRESSES * 6);
    Print("the owner's own change from his address", idle, flood);
}

// Accounts of the flooder's own keep four right sign-ins pipelined on each
// address they signed in from: the returning lane full. Two accounts from
// eight addresses each, then two hundred accounts from one address each, of
// two networks and of two hundred.
void OwnAccountsReturning(int seconds)
{
    const QString home = QStringLiteral("127.36.1.1");
    const double idle = MedianSignIn(home);
    struct Flood {
        const char* what;
        int accounts;
        int addressesEach;
        std::function<QString(int account, int address)> addressOf;
    };
    const Flood floods[] = {
        { "two accounts keeping right sign-ins queued from 8 addresses each", 2, 8,
            [](int account, int address) { return QStringLiteral("127.36.5.%1").arg(account * 8 + address + 1); } },
        { "200 accounts keeping right sign-ins queued from an address each, of 2 networks", OWN_ACCOUNTS, 1,
            [](int account, int) { return QStringLiteral("127.36.%1.%2").arg(7 + account % 2).arg(account / 2 + 1); } },
        { "200 accounts keeping right sign-ins queued from an address each, of 200 networks", OWN_ACCOUNTS, 1,
            [](int account, int) { return QStringLiteral("127.39.%1.1").arg(account); } },
    };
    for (const Flood& f : floods) {
        std::vector<std::unique_ptr<RawPeer>> peers;
        std::vector<QByteArray> logins;
        for (int a = 0; a < f.accounts; ++a)
            for (int i = 0; i < f.addressesEach; ++i) {
                peers.push_back(std::make_unique<RawPeer>(f.addressOf(a, i), SERVICE, corelink::SERVICE_PORT));
                logins.push_back(Login(QString::number(FIRST_LOGIN + 5 + a), PASSWORD));
            }
        std::atomic<bool> stop { false };
        std::atomic<int> answered { 0 };
        std::thread flood([&] {
            std::vector<int> outstanding(peers.size(), 0);
            QDeadlineTimer deadline(seconds * 1000 + 120000);
            while (!stop && !deadline.hasExpired()) {
                for (size_t i = 0; i < peers.size(); ++i) {
                    QList<QPair<uint32_t, QByteArray>> got;
                    peers[i]->Receive(&got);
                    for (const auto& frame : got)
                        if (frame.first == corelink::FRAME_LOGIC_MESSAGE && WordAt(frame.second, 0) == 15101) {
                            --outstanding[i];
                            ++answered;
                        }
                    while (outstanding[i] < 4 && peers[i]->SendApplication(corelink::FRAME_LOGIC_MESSAGE, logins[i]))
                        ++outstanding[i];
                }
                ::usleep(1000);
            }
        });
        // Every flooding address has been answered: its account is back.
        PumpUntil([&] { return answered >= 4 * int(peers.size()); }, 120000);
        std::vector<double> fresh, back;
        QElapsedTimer t;
        t.start();
        for (int n = 0; t.elapsed() < seconds * 1000; ++n) {
            fresh.push_back(TimedSignIn(QStringLiteral("127.36.6.%1").arg(n % 250 + 1)));
            back.push_back(TimedSignIn(home));
        }
        const int during = answered;
        stop = true;
        flood.join();
        std::printf("%s (%d answered):\n", f.what, during);
        Print("a user from a new address (slowest)", idle, Percentile(fresh, 1.0));
        Print("a returning user (slowest)", idle, Percentile(back, 1.0));
    }
}

// Every slot of the table held: 2,000 addresses (of 10 networks, then of
// 2,000) with a connection each and 48 more, each with wrong sign-ins in
// check. Newcomers from other addresses, one after another: how many are
// answered.
void FullTable()
{
    constexpr int CONNECTIONS = 2048, ADDRESSES = 2000, EACH = 8, NEWCOMERS = 10;
    struct Flood {
        const char* networks;
        std::function<QString(int)> addressOf;
        int newcomers;
    };
    const Flood floods[] = {
        { "10 networks", [](int a) { return QStringLiteral("127.36.%1.%2").arg(60 + a / 200).arg(a % 200 + 1); }, 7 },
        { "2000 networks", [](int a) { return QStringLiteral("127.%1.%2.1").arg(40 + a / 250).arg(a % 250); }, 8 },
    };
    for (const Flood& f : floods) {
        std::vector<std::unique_ptr<RawPeer>> flood;
        for (int c = 0; c < CONNECTIONS; ++c) {
            flood.push_back(std::make_unique<RawPeer>(f.addressOf(c % ADDRESSES), SERVICE, corelink::SERVICE_PORT));
            for (int i = 0; i < EACH; ++i)
                flood.back()->SendApplication(corelink::FRAME_LOGIC_MESSAGE, Guess(c * EACH + i));
        }
        AnswerCounter counter(flood, 15101, -16);
        PumpUntil([&] { return counter.answered >= 10; }, 60000);
        int answered = 0;
        std::vector<double> waits;
        for (int n = 0; n < NEWCOMERS; ++n) {
            const double ms = TimedSignIn(QStringLiteral("127.36.%1.%2").arg(f.newcomers).arg(n + 1), 5000);
            if (ms >= 0) {
                ++answered;
                waits.push_back(ms);
            }
        }
        std::printf("all %d connections held from %d addresses of %s with sign-ins in check: %d of %d newcomers"
                    " signed in within 5 s (slowest %.0f ms)\n",
            CONNECTIONS, ADDRESSES, f.networks, answered, NEWCOMERS, waits.empty() ? 0.0 : Percentile(waits, 1.0));
    }
}

// A valid call at the gateway's node from `source`: its milliseconds, -1
// when refused or not answered.
double TimedCall(const QString& source)
{
    QElapsedTimer t;
    t.start();
    RawPeer peer(source, GATEWAY, NODE_PORT);
    const darvic::gateway::Bytes m = darvic::gateway::Encode(darvic::gateway::CallRequest {
        QString::number(FIRST_LOGIN).toStdU16String(), PASSWORD.toStdU16String(), u"100-555 1", u"999" });
    if (!peer.SendApplication(SIMPLECALL_APPLICATION_TYPE,
            QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))))
        return -1;
    QList<QPair<uint32_t, QByteArray>> got;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        peer.Receive(&got);
        for (const auto& f : got) {
            darvic::gateway::CallResult r;
            if (f.first == SIMPLECALL_APPLICATION_TYPE
                && darvic::gateway::Decode(
                    reinterpret_cast<const uint8_t*>(f.second.constData()), int32_t(f.second.size()), &r))
                return r.result == darvic::gateway::RESULT_CONNECTED ? double(t.elapsed()) : -1;
        }
        ::usleep(1000);
    }
    return -1;
}

void MadeUpCards(int seconds, const QString& database)
{
    std::vector<double> idle;
    for (int i = 0; i < 5; ++i) {
        idle.push_back(TimedCall(QStringLiteral("127.36.2.1")));
        PumpUntil([] { return false; }, 200);
    }
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::vector<std::thread> flood;
    for (int th = 0; th < 8; ++th)
        flood.emplace_back([&, th] {
            for (int n = 0; !stop; ++n) {
                RawPeer peer(QStringLiteral("127.36.3.%1").arg(th + 1), GATEWAY, NODE_PORT);
                const darvic::gateway::Bytes m = darvic::gateway::Encode(darvic::gateway::CallRequest {
                    QString::number(600000000 + th * 10000000 + n).toStdU16String(), u"guess", u"100-555 1", u"999" });
                if (peer.SendApplication(SIMPLECALL_APPLICATION_TYPE,
                        QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()))))
                    ++sent;
            }
        });
    std::vector<double> during;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        during.push_back(TimedCall(QStringLiteral("127.36.2.1")));
        PumpUntil([] { return false; }, 500);
    }
    stop = true;
    for (std::thread& f : flood)
        f.join();
    std::printf("made-up cards from 8 threads at the gateway: %d requests in %d s (%.0f/s)\n", int(sent), seconds,
        sent / double(std::max(1, seconds)));
    Print("valid call (median during the flood)", Percentile(idle, 0.5), Percentile(during, 0.5));
    Print("valid call (slowest during the flood)", Percentile(idle, 0.5), Percentile(during, 1.0));
    std::printf("  failure rows kept: %lld\n", static_cast<long long>(FailureRows(database)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    if (!RaiseOpenFiles(4096))
        std::fprintf(stderr, "could not raise the open-file limit; the floods may fall short\n");
    QTemporaryDir dir;
    QProcess service;
    if (!StartSeededService(service, dir, SERVICE, FIRST_LOGIN, 5 + OWN_ACCOUNTS))
        return 1;
    const QString database = dir.filePath(QStringLiteral("bench.db"));
    QProcess gateway;
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    gateway.start(QCoreApplication::applicationDirPath() + QStringLiteral("/oxu-gateway"),
        { QStringLiteral("--listen"), GATEWAY, QStringLiteral("--port"), QString::number(GATEWAY_PORT),
            QStringLiteral("--node"), QStringLiteral("%1:%2").arg(GATEWAY).arg(NODE_PORT), QStringLiteral("--db"),
            database, QStringLiteral("--log"), dir.filePath(QStringLiteral("events.jsonl")) });
    if (!gateway.waitForStarted() || !PumpUntil([&] {
            gateway.waitForReadyRead(50);
            return gateway.readAllStandardOutput().contains("listening") || gateway.state() != QProcess::Running;
        }, 60000) || gateway.state() != QProcess::Running) {
        std::fprintf(stderr, "the gateway did not start\n");
        return 1;
    }
    std::printf("floods of %d s; a valid user's latency idle and during each flood\n", seconds);
    TryOnceAndClose(seconds, database);
    QueuedStrangers();
    HeldToken();
    OwnAccountsReturning(seconds);
    MadeUpCards(seconds, database);
    FullTable();
    gateway.terminate();
    gateway.waitForFinished(5000);
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
