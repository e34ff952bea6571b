// The service under a signed-in or anonymous adversary: wrong passwords
// lock an account only for the address that sent them, one watcher cannot
// grow the watch tables without bound, and password hashing keeps the event
// thread free for everybody else.
#include "service/passwordcheckqueue.h"
#include "service/servicestore.h"
#include "tests/service/rawconferencepeer.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace servicetest;

namespace {

QByteArray Login(const QString& account, const QString& password)
{
    WireWriter w;
    w.U32(15100).Str(account, 161).Str(password, 161);
    return w.Data();
}

int AnswerResult(const QByteArray& answer) { return WordAt(answer, 1); }

// Polls the admin socket until the answer is `expected`; the last answer.
QString AdminUntil(RunningService& service, const QString& command, const QString& expected, int ms = 15000)
{
    QString answer;
    PumpUntil(
        [&] {
            answer = service.Admin(command);
            return answer == expected;
        },
        ms);
    return answer;
}

// A plain TCP connection from `source` to the service channel; -1 when it
// cannot be made.
int RawConnect(const QString& source, const QString& service)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.toLatin1().constData(), &local.sin_addr);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(corelink::SERVICE_PORT);
    inet_pton(AF_INET, service.toLatin1().constData(), &peer.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the service closed the connection (end of stream or reset).
bool ClosedByPeer(int fd)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets()
    {
        for (int fd : fds)
            ::close(fd);
    }
    int Closed() const
    {
        int n = 0;
        for (int fd : fds)
            n += ClosedByPeer(fd) ? 1 : 0;
        return n;
    }
};

using RawPeers = std::vector<std::unique_ptr<RawPeer>>;

// Reads every peer until `done` holds or `ms` pass; the application frames
// each one got are added to its list.
bool ReadUntil(RawPeers& peers, std::vector<QList<QPair<uint32_t, QByteArray>>>& got,
    const std::function<bool()>& done, int ms)
{
    got.resize(peers.size());
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (size_t i = 0; i < peers.size(); ++i)
            peers[i]->Receive(&got[i]);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        ::usleep(2000);
    }
}

// Reads every peer until at most `bound` are still open, or `ms` pass; how
// many are open then.
int OpenWhenAtMost(RawPeers& peers, int bound, int ms)
{
    int open = 0;
    std::vector<QList<QPair<uint32_t, QByteArray>>> got;
    ReadUntil(peers, got, [&] {
        open = 0;
        for (auto& p : peers) {
            QList<QPair<uint32_t, QByteArray>> more;
            open += p->Receive(&more) ? 1 : 0;
        }
        return open <= bound;
    }, ms);
    return open;
}

// The sign-in answers among a peer's frames.
QList<int> SignInResults(const QList<QPair<uint32_t, QByteArray>>& frames)
{
    QList<int> results;
    for (const auto& f : frames)
        if (f.first == corelink::FRAME_LOGIC_MESSAGE && WordAt(f.second, 0) == 15101)
            results << AnswerResult(f.second);
    return results;
}

// Times a sign-in through the kernel from `source`; its result, and the
// milliseconds it took in `took`.
int TimedSignIn(const QString& service, const QString& source, const QString& login, const QString& password,
    qint64* took)
{
    ChannelClient c;
    QElapsedTimer t;
    t.start();
    if (!c.Connect(service, corelink::SERVICE_PORT, source))
        return INT_MIN;
    const int result = c.SignIn(login, password);
    *took = t.elapsed();
    return result;
}

// A password change of the signed-in user `own`; its answer's result.
int ChangePassword(ChannelClient& c, int own, const QString& oldPassword, const QString& newPassword)
{
    WireWriter w;
    w.U32(15112).Id(1, 1, own).Int(7).Str(oldPassword, 37).Str(newPassword, 37);
    const QByteArray answer = c.Ask(w.Data());
    return WordAt(answer, 0) == 15113 ? WordAt(answer, 1) : INT_MIN;
}

// Fills the stopped service's failure table with `rows` recent failures of
// other accounts and addresses, as a long flood leaves it, and `expired`
// ones from before the lock's window.
bool FillFailures(RunningService& service, int rows, int expired = 0)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("failures"));
        db.setDatabaseName(service.Database());
        if (db.open()) {
            db.transaction();
            QSqlQuery q(db);
            ok = q.prepare(QStringLiteral("INSERT INTO login_failures (login, at, address) VALUES (?, ?, ?)"));
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (int i = 0; ok && i < rows + expired; ++i) {
                q.addBindValue(QString::number(700000 + i % 5000));
                q.addBindValue(i < rows ? now - i % 1000 : now - 11 * 60 * 1000 - i % 1000);
                q.addBindValue(QStringLiteral("10.1.%1.%2").arg(i / 250 % 250).arg(i % 250));
                ok = q.exec();
            }
            ok = db.commit() && ok;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("failures"));
    return ok;
}

// Wrong sign-ins over the accounts other than Alice's.
QByteArray Guess(int n)
{
    const QString accounts[] = { QStringLiteral("10002"), QStringLiteral("10003"), QStringLiteral("10004"),
        QStringLiteral("90000") };
    return Login(accounts[n % 4], QStringLiteral("guess-%1").arg(n));
}

} // namespace

// Seven wrong passwords from one address lock the account for that address
// only; parallel guesses cannot pass the lock; the owner signs in from
// another address, which does not unlock the guesser.
TEST(ServiceLimits, WrongPasswordsLockPerAccountAndAddress)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.7"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient guesser, owner, parallel;
    ASSERT_TRUE(guesser.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.7.1")));
    ASSERT_TRUE(owner.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.7.2")));
    ASSERT_TRUE(parallel.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.7.3")));

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(guesser.SignIn(QStringLiteral("10002"), QStringLiteral("wrong")), -16) << i;
    EXPECT_EQ(guesser.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), -44);
    EXPECT_EQ(owner.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), 0);
    EXPECT_EQ(guesser.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), -44);

    // Ten guesses at once from a third address: at most six are checked.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(parallel.Request(Login(QStringLiteral("10002"), QStringLiteral("guess%1").arg(i))));
    ASSERT_TRUE(parallel.WaitAnswers(10));
    int wrong = 0, locked = 0;
    for (const QByteArray& a : parallel.answers) {
        wrong += AnswerResult(a) == -16 ? 1 : 0;
        locked += AnswerResult(a) == -44 ? 1 : 0;
    }
    EXPECT_LE(wrong, 6);
    EXPECT_EQ(wrong + locked, 10);
    EXPECT_EQ(parallel.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), -44);

    // The failures survive a restart, still per address.
    ASSERT_EQ(service.Stop(), 0);
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    ChannelClient again, other;
    ASSERT_TRUE(again.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.7.1")));
    ASSERT_TRUE(other.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.7.4")));
    EXPECT_EQ(again.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), -44);
    EXPECT_EQ(other.SignIn(QStringLiteral("10002"), QStringLiteral("bravo-pass")), 0);
    EXPECT_EQ(service.Stop(), 0);
}

// A signed-in user who watches far more accounts than anybody has friends
// gets the first ones only; ids that are no account, and unwatching ids
// never watched, cost nothing; the tables empty when his session ends.
TEST(ServiceLimits, WatchesAreCappedAndReturnWithTheSession)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.3"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    constexpr int WATCHED = 30000;
    // Accounts 100000 on, straight into the stopped service's store.
    ASSERT_EQ(service.Stop(), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("accounts"));
        db.setDatabaseName(service.Database());
        ASSERT_TRUE(db.open());
        QSqlQuery add(db);
        EXPECT_TRUE(add.exec(QStringLiteral("INSERT INTO accounts (id, login, salt, hash, iterations) WITH RECURSIVE"
                                            " n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                            " SELECT 100000 + i, 'w' || i, x'00', x'00', 1 FROM n")
                                 .arg(WATCHED - 1)))
            << add.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("accounts"));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    auto alice = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(alice->SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    WireWriter watchAlice;
    watchAlice.Id(1, 1, alice->Id());
    ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_WATCH, watchAlice.Data()));

    // Ids of nobody first: they take no room.
    for (int i = 0; i < WATCHED; ++i) {
        WireWriter w;
        w.Id(1, 1, 500000 + i);
        ASSERT_TRUE(alice->relay.Send(corelink::FRAME_RELAY_WATCH, w.Data())) << i;
    }
    // Then one account: once it is watched, all before it were taken.
    WireWriter one;
    one.Id(1, 1, 100000);
    ASSERT_TRUE(alice->relay.Send(corelink::FRAME_RELAY_WATCH, one.Data()));
    EXPECT_EQ(AdminUntil(service, QStringLiteral("watches 10001"), QStringLiteral("1")), QStringLiteral("1"));
    for (int i = 0; i < WATCHED; ++i) {
        WireWriter w;
        w.Id(1, 1, 100000 + i);
        ASSERT_TRUE(alice->relay.Send(corelink::FRAME_RELAY_WATCH, w.Data())) << i;
    }
    for (int i = 0; i < WATCHED; ++i) {
        WireWriter w;
        w.Id(1, 1, 900000 + i);
        ASSERT_TRUE(alice->relay.Send(corelink::FRAME_RELAY_UNWATCH, w.Data())) << i;
    }
    const QString cap = QString::number(10000 + 50);
    EXPECT_EQ(AdminUntil(service, QStringLiteral("watches 10001"), cap), cap);
    // Alice's ids and Alice herself (watched by Bob), nothing for the
    // unwatched ones.
    const QString all = QString::number(10000 + 50 + 1);
    EXPECT_EQ(AdminUntil(service, QStringLiteral("watches"), all), all);

    // Her session ends with her relay connection: only Bob's watch stays.
    alice.reset();
    EXPECT_EQ(AdminUntil(service, QStringLiteral("watches 10001"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(AdminUntil(service, QStringLiteral("watches"), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(service.Admin(QStringLiteral("watches 10002")), QStringLiteral("1"));
    EXPECT_EQ(service.Stop(), 0);
}

// The admin's presence command: a watcher hears the account's new presence
// as from its own client; unknown accounts and states are refused, and so
// is an account that is not signed in (nobody may be shown there who is not).
TEST(ServiceLimits, AdminPresenceReachesWatchers)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.6"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    auto alice = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(alice->SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    WireWriter watch;
    watch.Id(1, 1, alice->Id());
    ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_WATCH, watch.Data()));
    EXPECT_EQ(WordAt(bob.relay.TakeFrame(corelink::FRAME_RELAY_STATUS), 3), 3);
    // Every change the admin gives her reaches her watcher, as from her client.
    for (int presence : {4, 2, 1}) {
        EXPECT_EQ(service.Admin(QStringLiteral("presence 10001 %1").arg(presence)), QStringLiteral("ok"));
        const QByteArray status = bob.relay.TakeFrame(corelink::FRAME_RELAY_STATUS);
        EXPECT_EQ(WordAt(status, 2), alice->Id());
        EXPECT_EQ(WordAt(status, 3), presence);
    }
    struct Case { const char* line; const char* answer; };
    const Case refused[] = {
        {"presence 99999 3", "error unknown account or state, or not signed in"},
        {"presence 10001 5", "error unknown account or state, or not signed in"},
        {"presence 10001 0", "error unknown account or state, or not signed in"},
        {"presence 10001", "error usage: presence LOGIN STATE"},
        {"presence 10001 x", "error usage: presence LOGIN STATE"},
        {"presence 10003 3", "error unknown account or state, or not signed in"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(service.Admin(QString::fromLatin1(c.line)), QString::fromLatin1(c.answer)) << c.line;
    // Signed out, she is off line for good: the admin cannot show her there.
    alice.reset();
    EXPECT_EQ(AdminUntil(service, QStringLiteral("online 10001"), QStringLiteral("no")), QStringLiteral("no"));
    PumpUntil([] { return false; }, 300);
    bob.relay.frames.clear();
    EXPECT_EQ(service.Admin(QStringLiteral("presence 10001 3")),
        QStringLiteral("error unknown account or state, or not signed in"));
    EXPECT_TRUE(bob.relay.TakeFrame(corelink::FRAME_RELAY_STATUS, 500).isEmpty());
    EXPECT_EQ(service.Stop(), 0);

    // A benchmark's service may pretend friends are there.
    RunningService pretending(QStringLiteral("127.34.0.16"));
    pretending.extraArgs = { QStringLiteral("--admin-presence-signed-out") };
    ASSERT_TRUE(pretending.Start()) << pretending.Output().toStdString();
    EXPECT_EQ(pretending.Admin(QStringLiteral("presence 10003 3")), QStringLiteral("ok"));
    EXPECT_EQ(pretending.Stop(), 0);
}

// Many sign-ins at once: every one succeeds, and while their passwords are
// being hashed a request that needs no hashing is answered before most of
// them (the hashing no longer holds the event thread).
TEST(ServiceLimits, SignInsAtOnceLeaveTheEventThreadFree)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.4"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient probe;
    ASSERT_TRUE(probe.Connect(service.Address()));

    constexpr int CLIENTS = 40;
    constexpr int EACH = 5;
    std::vector<std::unique_ptr<ChannelClient>> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        clients.push_back(std::make_unique<ChannelClient>());
        ASSERT_TRUE(clients.back()->Connect(service.Address()));
    }
    const QString accounts[] = { QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10004") };
    const QString passwords[] = { QStringLiteral("alpha-pass"), QStringLiteral("bravo-pass"), QStringLiteral("delta-pass") };
    for (int i = 0; i < CLIENTS; ++i)
        for (int k = 0; k < EACH; ++k)
            ASSERT_TRUE(clients[size_t(i)]->Request(Login(accounts[i % 3], passwords[i % 3])));
    auto answered = [&] {
        int n = 0;
        for (const auto& c : clients)
            n += int(c->answers.size());
        return n;
    };
    // An unknown account needs no hashing.
    const QByteArray quick = probe.Ask(Login(QStringLiteral("55555"), QStringLiteral("x")));
    const int answeredBefore = answered();
    EXPECT_EQ(AnswerResult(quick), -15);
    EXPECT_LT(answeredBefore, CLIENTS * EACH / 2);

    ASSERT_TRUE(PumpUntil([&] { return answered() == CLIENTS * EACH; }, 120000)) << answered();
    for (const auto& c : clients)
        for (const QByteArray& a : c->answers)
            EXPECT_EQ(AnswerResult(a), 0);
    EXPECT_EQ(service.Stop(), 0);
}

// The connection table under attack: one address opens far more
// connections than its share, forty addresses together more than the table
// holds, and slow senders dribble frames byte by byte. A real client still
// signs in, the surplus is closed at once, the slow senders when their frame
// stalls, and the connections that never signed in when their time is up,
// while the signed-in client stays.
TEST(ServiceLimits, FloodsAndSlowSendersLeaveRoomForSignIns)
{
    EnsureApp();
    rlimit rl {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 8192);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
    ASSERT_GE(rl.rlim_cur, rlim_t(6000)) << "the test needs 6000 descriptors";

    RunningService service(QStringLiteral("127.34.0.2"));
    service.extraArgs << QStringLiteral("--frame-wait-ms") << QStringLiteral("2000") << QStringLiteral("--sign-in-wait-ms")
                      << QStringLiteral("5000");
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();

    // One address, 2100 connections: its share of 64 stays (until the
    // sign-in wait, 5 s after they came, ends them too).
    Sockets one;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int i = 0; i < 2100; ++i) {
        const int fd = RawConnect(QStringLiteral("127.34.2.1"), service.Address());
        ASSERT_GE(fd, 0) << i;
        one.fds.push_back(fd);
    }
    EXPECT_TRUE(PumpUntil([&] { return one.Closed() >= 2100 - 64; }, 10000)) << one.Closed();
    PumpUntil([] { return false; }, 300);
    // On a machine loaded enough to take the sign-in wait over this far,
    // the share has gone the way of connections that never signed in.
    if (sinceFirst.elapsed() < 4500)
        EXPECT_EQ(one.Closed(), 2100 - 64);
    else
        EXPECT_GE(one.Closed(), 2100 - 64);
    // Forty addresses, 64 each: more than the table's 2048 slots.
    Sockets many;
    for (int a = 1; a <= 40; ++a)
        for (int i = 0; i < 64; ++i) {
            const int fd = RawConnect(QStringLiteral("127.34.3.%1").arg(a), service.Address());
            ASSERT_GE(fd, 0) << a << ' ' << i;
            many.fds.push_back(fd);
        }
    // Slow senders: a frame header, one byte at a time.
    Sockets slow;
    for (int i = 0; i < 20; ++i) {
        const int fd = RawConnect(QStringLiteral("127.34.4.%1").arg(i + 1), service.Address());
        ASSERT_GE(fd, 0) << i;
        slow.fds.push_back(fd);
    }
    QElapsedTimer dribble;
    dribble.start();
    auto dribbleOnce = [&] {
        if (dribble.elapsed() < 300)
            return;
        dribble.restart();
        for (int fd : slow.fds)
            ::send(fd, "\x00", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    };

    // The real client signs in meanwhile.
    QElapsedTimer took;
    took.start();
    SignedInAccount alice;
    // Signed in and registered; the presence round trip is not what this
    // measures.
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"), 0));
    std::printf("signed in during the flood in %lld ms\n", static_cast<long long>(took.elapsed()));

    // The stalled frames end their connections, although bytes keep coming.
    EXPECT_TRUE(PumpUntil([&] {
        dribbleOnce();
        return slow.Closed() == int(slow.fds.size());
    }, 15000)) << slow.Closed();
    // Connections that never signed in go when their time is up.
    EXPECT_TRUE(PumpUntil([&] { return many.Closed() == int(many.fds.size()); }, 20000)) << many.Closed();
    EXPECT_TRUE(PumpUntil([&] { return one.Closed() == int(one.fds.size()); }, 20000)) << one.Closed();

    // The signed-in client was spared: its channel still answers.
    WireWriter groups;
    groups.U32(15126).Id(1, 1, alice.Id()).Int(7);
    EXPECT_EQ(WordAt(alice.channel.Ask(groups.Data()), 1), 0);
    EXPECT_FALSE(alice.channel.closed);
    EXPECT_FALSE(alice.relay.closed);
    EXPECT_EQ(service.Admin(QStringLiteral("online 10001")), QStringLiteral("yes"));
    EXPECT_EQ(service.Stop(), 0);
}

// A pipeline of wrong passwords from a connection that never signs in, and
// the same from many connections of its address over every account: each
// try counts before it is hashed, a connection has one check at a time and
// a few waiting, so at most six per account are hashed and the rest are
// told the account is locked. Meanwhile another user's sign-in from
// another address, and the attacked account's own from his address, are
// answered at once.
TEST(ServiceLimits, PipelinedWrongPasswordsLeaveOthersSigningIn)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.8"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();

    const QString attacker = QStringLiteral("127.34.8.1");
    constexpr int BURST = 4000;
    RawPeers peers;
    peers.push_back(std::make_unique<RawPeer>(attacker, service.Address(), corelink::SERVICE_PORT));
    ASSERT_TRUE(peers[0]->Connected());
    for (int i = 0; i < BURST; ++i)
        ASSERT_TRUE(peers[0]->SendApplication(
            corelink::FRAME_LOGIC_MESSAGE, Login(QStringLiteral("10002"), QStringLiteral("guess-%1").arg(i))))
            << i;
    // The neighbouring route: forty more connections of that address, fifty
    // tries each, over every account.
    const QString accounts[] = { QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003"),
        QStringLiteral("10004"), QStringLiteral("90000") };
    constexpr int SPREAD = 40, EACH = 50;
    for (int c = 0; c < SPREAD; ++c) {
        peers.push_back(std::make_unique<RawPeer>(attacker, service.Address(), corelink::SERVICE_PORT));
        for (int i = 0; i < EACH; ++i)
            ASSERT_TRUE(peers.back()->SendApplication(corelink::FRAME_LOGIC_MESSAGE,
                Login(accounts[(c + i) % 5], QStringLiteral("try-%1-%2").arg(c).arg(i))));
    }

    // The attacker reads its answers as they come, on a thread of its own,
    // until all are there or a minute has passed.
    std::vector<QList<QPair<uint32_t, QByteArray>>> got(peers.size());
    const auto answered = [&] {
        int n = 0;
        for (const auto& frames : got)
            n += int(SignInResults(frames).size());
        return n;
    };
    std::thread reader([&] {
        QDeadlineTimer deadline(60000);
        while (answered() < BURST + SPREAD * EACH && !deadline.hasExpired()) {
            for (size_t i = 0; i < peers.size(); ++i)
                peers[i]->Receive(&got[i]);
            ::usleep(2000);
        }
    });

    // The flood is on: others sign in within a bound far below what
    // hashing every try would take.
    qint64 took = 0;
    EXPECT_EQ(TimedSignIn(service.Address(), QStringLiteral("127.34.8.2"), QStringLiteral("10001"),
                  QStringLiteral("alpha-pass"), &took),
        0);
    std::printf("another user signed in during the flood in %lld ms\n", static_cast<long long>(took));
    EXPECT_LT(took, 5000);
    EXPECT_EQ(TimedSignIn(service.Address(), QStringLiteral("127.34.8.3"), QStringLiteral("10002"),
                  QStringLiteral("bravo-pass"), &took),
        0);
    std::printf("the attacked account signed in from its own address in %lld ms\n", static_cast<long long>(took));
    EXPECT_LT(took, 5000);

    // Every try is answered; only six per account were checked.
    reader.join();
    EXPECT_EQ(answered(), BURST + SPREAD * EACH);
    int wrong = 0, locked = 0, burstWrong = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        for (int r : SignInResults(got[i])) {
            wrong += r == -16 ? 1 : 0;
            locked += r == -44 ? 1 : 0;
            burstWrong += (i == 0 && r == -16) ? 1 : 0;
        }
    }
    EXPECT_LE(burstWrong, 6);
    EXPECT_LE(wrong, 6 * 5);
    EXPECT_EQ(wrong + locked, BURST + SPREAD * EACH);
    EXPECT_EQ(service.Stop(), 0);
}

// Many users behind one address (an office behind one NAT): connections
// that signed in do not count against the address's share, idle
// connections of the address that never sign in give way to a newcomer,
// and a connection whose sign-in is in progress never does: fifty at a
// time, or all five hundred at once, every one signs in and stays.
TEST(ServiceLimits, FiveHundredUsersBehindOneAddressSignIn)
{
    EnsureApp();
    ASSERT_TRUE(RaiseOpenFiles(2048)) << "the test needs 2048 open files";
    RunningService service(QStringLiteral("127.34.0.9"));
    constexpr int USERS = 500;
    const auto loginOf = [](int i) { return QString::number(500000 + i); };
    {
        // One account made the ordinary way, the others copies of it under
        // their own login ids (one hash instead of five hundred).
        {
            ServiceStore store;
            QString error;
            ASSERT_TRUE(store.Open(service.Database(), &error)) << error.toStdString();
            UserRecord r;
            r.login = loginOf(0);
            r.nickname = QStringLiteral("Office");
            ASSERT_GT(store.AddAccount(r, QStringLiteral("office-pass"), &error), 0) << error.toStdString();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("office"));
        db.setDatabaseName(service.Database());
        ASSERT_TRUE(db.open());
        db.transaction();
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO accounts (login, salt, hash, iterations, nickname, picture,"
                                             " age, gender, visibility, privacy, balance, price) SELECT ?, salt, hash,"
                                             " iterations, nickname, picture, age, gender, visibility, privacy,"
                                             " balance, price FROM accounts WHERE login = ?")));
        for (int i = 1; i < USERS; ++i) {
            q.addBindValue(loginOf(i));
            q.addBindValue(loginOf(0));
            ASSERT_TRUE(q.exec()) << i;
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("office"));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();

    struct Case {
        const char* name;
        int batch;
    };
    const Case cases[] = { { "fifty at a time", 50 }, { "all at once", USERS } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString office = QStringLiteral("127.34.9.%1").arg(++round);
        // The address's whole share held by idle connections that never
        // sign in.
        Sockets idle;
        for (int i = 0; i < 64; ++i) {
            const int fd = RawConnect(office, service.Address());
            ASSERT_GE(fd, 0) << i;
            idle.fds.push_back(fd);
        }
        PumpUntil([] { return false; }, 300);
        ASSERT_EQ(idle.Closed(), 0);

        // The office signs in, every one keeping its connection.
        QElapsedTimer took;
        took.start();
        RawPeers users;
        std::vector<QList<QPair<uint32_t, QByteArray>>> got;
        for (int first = 0; first < USERS; first += c.batch) {
            for (int i = first; i < first + c.batch; ++i) {
                users.push_back(std::make_unique<RawPeer>(office, service.Address(), corelink::SERVICE_PORT));
                ASSERT_TRUE(users.back()->SendApplication(
                    corelink::FRAME_LOGIC_MESSAGE, Login(loginOf(i), QStringLiteral("office-pass"))))
                    << i;
            }
            ReadUntil(users, got, [&] {
                for (int i = first; i < first + c.batch; ++i)
                    if (SignInResults(got[size_t(i)]).isEmpty() && users[size_t(i)]->Receive(&got[size_t(i)]))
                        return false;
                return true;
            }, 120000);
            // The first newcomer already found the idle ones giving way.
            if (first == 0) {
                EXPECT_GE(idle.Closed(), 1);
            }
        }
        std::printf("%s: %d sign-ins from one address in %lld ms\n", c.name, USERS,
            static_cast<long long>(took.elapsed()));
        int signedIn = 0;
        for (const auto& frames : got)
            signedIn += SignInResults(frames) == QList<int> { 0 } ? 1 : 0;
        EXPECT_EQ(signedIn, USERS);
        // Nobody who signed in was closed for those who came after.
        ReadUntil(users, got, [] { return false; }, 500);
        int open = 0;
        for (auto& u : users) {
            QList<QPair<uint32_t, QByteArray>> more;
            open += u->Receive(&more) ? 1 : 0;
        }
        EXPECT_EQ(open, USERS);
    }
    EXPECT_EQ(service.Stop(), 0);
}

// Idle connections of one address that come back the moment they are
// dropped keep evicting each other; a user of the same address signing in
// meanwhile is not evicted while his password is checked: he signs in
// every time.
TEST(ServiceLimits, ASignInInProgressOutlastsReconnectingIdleConnections)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.11"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QString shared = QStringLiteral("127.34.11.1");
    constexpr int IDLE = 64, TRIES = 11;
    std::atomic<bool> stop { false };
    std::atomic<int> reconnects { 0 };
    std::thread idler([&] {
        std::vector<int> fds;
        for (int i = 0; i < IDLE; ++i)
            fds.push_back(RawConnect(shared, service.Address()));
        QDeadlineTimer deadline(120000);
        while (!stop && !deadline.hasExpired()) {
            for (int& fd : fds) {
                if (fd >= 0 && !ClosedByPeer(fd))
                    continue;
                if (fd >= 0)
                    ::close(fd);
                fd = RawConnect(shared, service.Address());
                ++reconnects;
            }
            ::usleep(200);
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    int signedIn = 0;
    for (int i = 0; i < TRIES; ++i) {
        qint64 took = 0;
        signedIn += TimedSignIn(service.Address(), shared, QStringLiteral("10001"), QStringLiteral("alpha-pass"), &took)
                == 0
            ? 1
            : 0;
    }
    stop = true;
    idler.join();
    std::printf("%d reconnects of idle connections meanwhile\n", reconnects.load());
    EXPECT_GT(reconnects.load(), 0);
    EXPECT_EQ(signedIn, TRIES);
    EXPECT_EQ(service.Stop(), 0);
}

// The neighbouring route: one account signed in over and over on new
// connections of one address. Only the connections of his present sign-in
// (a few) are spared; the others count against the address's share again,
// so the address holds no more than its share plus those few.
TEST(ServiceLimits, OneAccountSigningInAgainAndAgainHoldsOnlyTheShare)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.10"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    constexpr int TIMES = 100, SHARE = 64, SPARED = 4;
    RawPeers peers;
    std::vector<QList<QPair<uint32_t, QByteArray>>> got;
    for (int i = 0; i < TIMES; ++i) {
        peers.push_back(std::make_unique<RawPeer>(QStringLiteral("127.34.10.1"), service.Address(), corelink::SERVICE_PORT));
        ASSERT_TRUE(peers.back()->SendApplication(
            corelink::FRAME_LOGIC_MESSAGE, Login(QStringLiteral("10004"), QStringLiteral("delta-pass"))));
        ASSERT_TRUE(ReadUntil(peers, got, [&] { return !SignInResults(got[size_t(i)]).isEmpty(); }, 10000)) << i;
        ASSERT_EQ(SignInResults(got[size_t(i)]), QList<int> { 0 }) << i;
    }
    EXPECT_LE(OpenWhenAtMost(peers, SHARE + SPARED, 5000), SHARE + SPARED);
    // The latest sign-in is among those left.
    QList<QPair<uint32_t, QByteArray>> more;
    EXPECT_TRUE(peers.back()->Receive(&more));
    EXPECT_EQ(service.Stop(), 0);
}

// Three hundred addresses that each connect, try a wrong password once and
// close, over and over, beside a failure table a long flood has filled: a
// try costs the event thread an indexed look-up, and one whose asker went
// before it was checked is never checked. A valid sign-in from another
// address is answered at once meanwhile.
TEST(ServiceLimits, AddressesTryingOnceAndClosingLeaveSignInsAnswered)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.11"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ASSERT_EQ(service.Stop(), 0);
    constexpr int EXPIRED = 30000;
    ASSERT_TRUE(FillFailures(service, 150000, EXPIRED));
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();

    constexpr int ADDRESSES = 300;
    std::atomic<bool> stop { false };
    std::atomic<int> tries { 0 };
    std::thread flood([&] {
        QDeadlineTimer deadline(60000);
        while (!stop && !deadline.hasExpired()) {
            for (int a = 0; a < ADDRESSES && !stop; ++a) {
                RawPeer peer(QStringLiteral("127.34.%1.%2").arg(20 + a / 200).arg(a % 200 + 1), service.Address(),
                    corelink::SERVICE_PORT);
                if (peer.SendApplication(corelink::FRAME_LOGIC_MESSAGE, Guess(tries)))
                    ++tries;
            }
        }
    });
    PumpUntil([&] { return tries >= ADDRESSES; }, 20000);
    qint64 took = 0;
    EXPECT_EQ(TimedSignIn(service.Address(), QStringLiteral("127.34.11.2"), QStringLiteral("10001"),
                  QStringLiteral("alpha-pass"), &took),
        0);
    const int during = tries;
    stop = true;
    flood.join();
    std::printf("a valid sign-in was answered in %lld ms while %d tries came and went\n",
        static_cast<long long>(took), during);
    EXPECT_GE(during, ADDRESSES);
    EXPECT_LT(took, 5000);
    // The failures that left the window are pruned meanwhile, batch by
    // batch; the recent ones stay.
    const auto rows = [&](const QString& where) {
        qint64 n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
            db.setDatabaseName(service.Database());
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE ") + where) && q.next())
                n = q.value(0).toLongLong();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));
        return n;
    };
    const QString expired = QStringLiteral("at < %1").arg(QDateTime::currentMSecsSinceEpoch() - 10 * 60 * 1000);
    EXPECT_TRUE(PumpUntil([&] { return rows(expired) == 0; }, 30000)) << rows(expired);
    EXPECT_GE(rows(QStringLiteral("login LIKE '7%'")), 150000);
    EXPECT_EQ(service.Stop(), 0);
}

// Four hundred addresses keep wrong sign-ins waiting for their turns. An
// account signing in again from the address it signed in from before is
// checked ahead of all of them: hardly any stranger is answered before him.
TEST(ServiceLimits, AReturningUserIsCheckedAheadOfStrangers)
{
    EnsureApp();
    ASSERT_TRUE(RaiseOpenFiles(2048)) << "the test needs 2048 open files";
    RunningService service(QStringLiteral("127.34.0.12"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QString home = QStringLiteral("127.34.13.1");
    {
        ChannelClient before;
        ASSERT_TRUE(before.Connect(service.Address(), corelink::SERVICE_PORT, home));
        ASSERT_EQ(before.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    }

    constexpr int ADDRESSES = 400, EACH = 4;
    RawPeers flood;
    for (int a = 0; a < ADDRESSES; ++a) {
        flood.push_back(std::make_unique<RawPeer>(
            QStringLiteral("127.34.%1.%2").arg(30 + a / 200).arg(a % 200 + 1), service.Address(), corelink::SERVICE_PORT));
        ASSERT_TRUE(flood.back()->Connected()) << a;
        for (int i = 0; i < EACH; ++i)
            ASSERT_TRUE(flood.back()->SendApplication(corelink::FRAME_LOGIC_MESSAGE, Guess(i))) << a;
    }
    std::atomic<int> answered { 0 };
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        std::vector<QList<QPair<uint32_t, QByteArray>>> got(flood.size());
        QDeadlineTimer deadline(120000);
        while (!stop && !deadline.hasExpired()) {
            int n = 0;
            for (size_t i = 0; i < flood.size(); ++i) {
                flood[i]->Receive(&got[i]);
                n += int(SignInResults(got[i]).size());
            }
            answered = n;
            ::usleep(1000);
        }
    });
    // The strangers' checks are under way.
    PumpUntil([&] { return answered >= 10; }, 30000);

    ChannelClient returning;
    ASSERT_TRUE(returning.Connect(service.Address(), corelink::SERVICE_PORT, home));
    PumpUntil([] { return false; }, 200);
    const int before = answered;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(returning.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    const int meanwhile = answered - before;
    std::printf("signed in again in %lld ms, %d strangers answered meanwhile (of %d waiting)\n",
        static_cast<long long>(took.elapsed()), meanwhile, ADDRESSES * EACH - before);
    stop = true;
    reader.join();
    // Those already being checked may end first, a few more while the
    // answer travels; not the hundreds of addresses in turn before him.
    EXPECT_LT(meanwhile, 80);
    EXPECT_EQ(service.Stop(), 0);
}

namespace {

// Jobs of a four-worker check queue that each note their name when they
// start and wait there until let go, one at a time. The queue goes first,
// once every job is let go.
class HeldJobs
{
    QSemaphore m_go;
    QMutex m_lock;
    QStringList m_started;

public:
    ~HeldJobs() { m_go.release(100000); }
    void Submit(const QString& name, const QString& source, const QString& returning = QString())
    {
        queue.Submit(
            source,
            [this, name] {
                {
                    QMutexLocker l(&m_lock);
                    m_started << name;
                }
                m_go.acquire();
            },
            [this](bool) { ++finished; }, returning);
    }
    int Started()
    {
        QMutexLocker l(&m_lock);
        return int(m_started.size());
    }
    // Lets one job end at a time, `n` times, each time waiting until the
    // next one starts; the names of those that started meanwhile.
    QStringList StartedOneByOne(int n)
    {
        const int before = Started();
        const int done = finished;
        for (int i = 1; i <= n; ++i) {
            m_go.release();
            if (!PumpUntil([&] { return finished == done + i && Started() == before + i; }, 5000))
                ADD_FAILURE() << "job " << i << " did not follow";
        }
        QMutexLocker l(&m_lock);
        return m_started.mid(before);
    }
    void LetAllGo() { m_go.release(100000); }

    int finished = 0;
    PasswordCheckQueue queue { 4 };
};

} // namespace

// The check queue's turns, job by job, with four workers: an account that
// keeps jobs queued from eight addresses it signed in from gets its turns
// in the returning lane, and that lane holds no more than half the workers
// while others wait. A stranger and another returning account, coming
// while all four workers run the first account's jobs, both start among
// the next three, not after the account's other jobs.
TEST(ServiceLimits, ReturningChecksTakeABoundedShareOfTheWorkers)
{
    EnsureApp();
    HeldJobs jobs;
    ASSERT_EQ(jobs.queue.ReturningShare(), 2);
    for (int a = 1; a <= 8; ++a)
        jobs.Submit(QStringLiteral("a%1").arg(a), QStringLiteral("10.0.0.%1").arg(a), QStringLiteral("10001"));
    ASSERT_TRUE(PumpUntil([&] { return jobs.Started() == 4; }, 5000));
    jobs.Submit(QStringLiteral("stranger"), QStringLiteral("10.0.1.1"));
    jobs.Submit(QStringLiteral("returning"), QStringLiteral("10.0.2.1"), QStringLiteral("10002"));
    const QStringList next = jobs.StartedOneByOne(3);
    EXPECT_TRUE(next.contains(QStringLiteral("stranger"))) << next.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(next.contains(QStringLiteral("returning"))) << next.join(QLatin1Char(' ')).toStdString();
    // The rest run; every job reports once.
    jobs.LetAllGo();
    EXPECT_TRUE(PumpUntil([&] { return jobs.finished == 10; }, 5000)) << jobs.finished;
}

// Accounts of one attacker keep right sign-ins queued in the returning
// accounts' lane from addresses they signed in from before, while four of
// theirs hold the workers: two hundred accounts from an address each, of
// two networks; then ten accounts from twenty addresses each, of two
// hundred networks. A user signing in again from his own address, in a
// network of his own, starts within a few turns of the networks or of the
// accounts, whichever are fewer, not after a turn of every flooding
// account or network.
TEST(ServiceLimits, ManyAccountsOrNetworksInTheReturningLaneHoldUpAReturningUserOnlyAFewTurns)
{
    EnsureApp();
    struct Case {
        const char* what;
        int accounts, addressesEach;
        std::function<QString(int account, int address)> addressOf;
        int within;
    };
    const Case cases[] = {
        { "200 accounts of 2 networks", 200, 1,
            [](int account, int) { return QStringLiteral("10.%1.0.%2").arg(1 + account % 2).arg(1 + account / 2); }, 9 },
        { "10 accounts of 200 networks", 10, 20,
            [](int account, int address) {
                const int network = account * 20 + address;
                return QStringLiteral("10.%1.%2.1").arg(1 + network / 100).arg(network % 100);
            },
            40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldJobs jobs;
        constexpr int EACH = 3;
        for (int i = 0; i < EACH; ++i)
            for (int a = 0; a < c.accounts; ++a)
                for (int n = 0; n < c.addressesEach; ++n)
                    jobs.Submit(QStringLiteral("flood"), c.addressOf(a, n), QString::number(20000 + a));
        ASSERT_TRUE(PumpUntil([&] { return jobs.Started() == 4; }, 5000));
        jobs.Submit(QStringLiteral("returning"), QStringLiteral("10.9.0.1"), QStringLiteral("10002"));
        const QStringList next = jobs.StartedOneByOne(c.within);
        EXPECT_TRUE(next.contains(QStringLiteral("returning"))) << next.join(QLatin1Char(' ')).toStdString();
        jobs.LetAllGo();
        const int all = EACH * c.accounts * c.addressesEach + 1;
        EXPECT_TRUE(PumpUntil([&] { return jobs.finished == all; }, 20000)) << jobs.finished;
    }
}

// The check queue's turns, job by job, with four workers: two hundred
// addresses of two networks keep jobs queued, then one address of a third
// network submits. The first network's addresses hold no more than all
// workers but one; the third network's job starts among the next five
// (two turns of the two networks before it), not after two hundred
// addresses' turns.
TEST(ServiceLimits, ChecksTakeTurnsByNetworkThenAddress)
{
    EnsureApp();
    HeldJobs jobs;
    for (int a = 1; a <= 100; ++a)
        jobs.Submit(QStringLiteral("10.1.0.%1").arg(a), QStringLiteral("10.1.0.%1").arg(a));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(jobs.Started(), 3);
    for (int a = 1; a <= 100; ++a)
        jobs.Submit(QStringLiteral("10.2.0.%1").arg(a), QStringLiteral("10.2.0.%1").arg(a));
    ASSERT_TRUE(PumpUntil([&] { return jobs.Started() == 4; }, 5000));
    jobs.Submit(QStringLiteral("10.3.0.1"), QStringLiteral("10.3.0.1"));
    const QStringList next = jobs.StartedOneByOne(5);
    EXPECT_TRUE(next.contains(QStringLiteral("10.3.0.1"))) << next.join(QLatin1Char(' ')).toStdString();
    jobs.LetAllGo();
    EXPECT_TRUE(PumpUntil([&] { return jobs.finished == 201; }, 10000)) << jobs.finished;
}

// Turns by network do not starve an address inside a crowded network: a
// hundred addresses of one network and fifty networks of one address each,
// twenty jobs each of those, wait while four other jobs hold the workers;
// an address of the crowded network, coming last, starts within two turns
// of every address (the network's own turns would give it one in fifty
// after a thousand jobs).
TEST(ServiceLimits, AnAddressOfACrowdedNetworkWaitsAtMostTwoTurnsOfEveryAddress)
{
    EnsureApp();
    QSemaphore hold;
    QMutex lock;
    QStringList started;
    int finished = 0;
    PasswordCheckQueue queue(4);
    struct Unblock {
        QSemaphore& hold;
        ~Unblock() { hold.release(4); }
    } unblock { hold };
    const auto submit = [&](const QString& source, bool blocks) {
        queue.Submit(
            source,
            [&, source, blocks] {
                {
                    QMutexLocker l(&lock);
                    started << source;
                }
                if (blocks)
                    hold.acquire();
            },
            [&](bool) { ++finished; });
    };
    for (int w = 1; w <= 4; ++w)
        submit(QStringLiteral("10.9.%1.1").arg(w), true);
    constexpr int CROWD = 100, SINGLES = 50, EACH = 20;
    for (int a = 1; a <= CROWD; ++a)
        submit(QStringLiteral("10.1.0.%1").arg(a), false);
    for (int n = 0; n < SINGLES; ++n)
        for (int i = 0; i < EACH; ++i)
            submit(QStringLiteral("10.%1.0.1").arg(100 + n), false);
    submit(QStringLiteral("10.1.0.200"), false);
    hold.release(4);
    const int all = 4 + CROWD + SINGLES * EACH + 1;
    ASSERT_TRUE(PumpUntil([&] { return finished == all; }, 20000)) << finished;
    QMutexLocker l(&lock);
    const qsizetype at = started.indexOf(QStringLiteral("10.1.0.200"));
    std::printf("the crowded network's newcomer started %lld th of %d\n", static_cast<long long>(at), all);
    EXPECT_LT(at, 4 + 2 * (CROWD + SINGLES + 1) + 4);
}

// Two accounts of the attacker's own, each signed in from as many addresses
// as there are password workers (four at least), keep right sign-ins
// queued from all of them: their checks take turns as two accounts with
// a bounded share of the workers. A user signing in from an address his
// account never used, and one signing in again from his own, are each
// answered within two seconds meanwhile.
TEST(ServiceLimits, AnAccountFloodingItsReturningLaneLeavesOthersSigningIn)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.15"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QString home = QStringLiteral("127.34.17.1");
    {
        ChannelClient before;
        ASSERT_TRUE(before.Connect(service.Address(), corelink::SERVICE_PORT, home));
        ASSERT_EQ(before.SignIn(QStringLiteral("10003"), QStringLiteral("charlie-pass")), 0);
    }

    struct Flooder {
        QString source;
        QByteArray login;
        std::unique_ptr<RawPeer> peer;
        int outstanding = 0;
    };
    const int addresses = std::max(4, QThread::idealThreadCount());
    std::vector<Flooder> flooders;
    for (int a = 0; a < addresses; ++a) {
        flooders.push_back({ QStringLiteral("127.34.18.%1").arg(a + 1), Login(QStringLiteral("10001"), QStringLiteral("alpha-pass")), {}, 0 });
        flooders.push_back({ QStringLiteral("127.34.19.%1").arg(a + 1), Login(QStringLiteral("10004"), QStringLiteral("delta-pass")), {}, 0 });
    }
    // Each keeps four right sign-ins pipelined on a connection of its
    // address, for at most twenty seconds.
    std::atomic<int> answered { 0 }, refused { 0 };
    std::atomic<bool> stop { false };
    std::thread flood([&] {
        QDeadlineTimer deadline(20000);
        while (!stop && !deadline.hasExpired()) {
            for (Flooder& f : flooders) {
                QList<QPair<uint32_t, QByteArray>> got;
                if (!f.peer || !f.peer->Receive(&got)) {
                    f.peer = std::make_unique<RawPeer>(f.source, service.Address(), corelink::SERVICE_PORT);
                    f.outstanding = 0;
                }
                for (int r : SignInResults(got)) {
                    --f.outstanding;
                    ++answered;
                    refused += r != 0 ? 1 : 0;
                }
                while (f.peer->Connected() && f.outstanding < 4 && f.peer->SendApplication(corelink::FRAME_LOGIC_MESSAGE, f.login))
                    ++f.outstanding;
            }
            ::usleep(1000);
        }
    });
    // Every flooding address has signed in: its further checks are those
    // of a returning account.
    ASSERT_TRUE(PumpUntil([&] { return answered >= 4 * int(flooders.size()); }, 15000)) << answered;

    struct Case {
        const char* who;
        QString source;
        QString login, password;
    };
    const Case cases[] = {
        { "from an address new to the account", QStringLiteral("127.34.17.2"), QStringLiteral("10002"), QStringLiteral("bravo-pass") },
        { "again from his own address", home, QStringLiteral("10003"), QStringLiteral("charlie-pass") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        qint64 took = 0;
        const int before = answered;
        EXPECT_EQ(TimedSignIn(service.Address(), c.source, c.login, c.password, &took), 0);
        std::printf("a user signing in %s was answered in %lld ms (%d flood sign-ins meanwhile)\n", c.who,
            static_cast<long long>(took), answered - before);
        EXPECT_LT(took, 2000);
    }
    stop = true;
    flood.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(service.Stop(), 0);
}

// A holder of a user's token asking for a new password from his address:
// wrong old passwords count as wrong sign-ins from there, six lock the
// account for that address (for new passwords and sign-ins alike, even with
// the right password), while the user himself, at his own address, still
// changes his password and signs in.
TEST(ServiceLimits, WrongOldPasswordsLockAsSignInsDo)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.13"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ChannelClient owner, holder;
    ASSERT_TRUE(owner.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.15.1")));
    ASSERT_EQ(owner.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !owner.token.isEmpty(); }));
    const int own = owner.ownId;
    ASSERT_TRUE(holder.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.15.2")));
    ASSERT_TRUE(holder.Send(corelink::FRAME_PRESENT_TOKEN, owner.token));

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ChangePassword(holder, own, QStringLiteral("guess-%1").arg(i), QStringLiteral("123456")), -7) << i;
    EXPECT_EQ(ChangePassword(holder, own, QStringLiteral("delta-pass"), QStringLiteral("123456")), -44);
    // A pipeline of them gets no more checks.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(holder.Request([&] {
            WireWriter w;
            w.U32(15112).Id(1, 1, own).Int(7).Str(QStringLiteral("more-%1").arg(i), 37).Str(QStringLiteral("1"), 37);
            return w.Data();
        }()));
    ASSERT_TRUE(holder.WaitAnswers(7 + 8));
    for (int i = 7; i < 7 + 8; ++i)
        EXPECT_EQ(WordAt(holder.answers.at(i), 1), -44) << i;

    // The user, at his own address, is not held by the holder's failures.
    EXPECT_EQ(ChangePassword(owner, own, QStringLiteral("delta-pass"), QStringLiteral("654321")), 0);
    ChannelClient fromHolder, fromOwner;
    ASSERT_TRUE(fromHolder.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.15.2")));
    EXPECT_EQ(fromHolder.SignIn(QStringLiteral("10004"), QStringLiteral("654321")), -44);
    ASSERT_TRUE(fromOwner.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.15.1")));
    EXPECT_EQ(fromOwner.SignIn(QStringLiteral("10004"), QStringLiteral("654321")), 0);
    EXPECT_EQ(service.Stop(), 0);
}

// Sign-ins whose connections close before their answers, each checked
// before the next comes: right passwords never count as wrong ones, however
// many; wrong ones still do.
TEST(ServiceLimits, SignInsClosedBeforeTheirAnswersCountAsTheyProve)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.14"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    struct Case {
        const char* name;
        QString address;
        QString password;
        int tries;
        int after; // the address's next sign-in with the right password
    };
    const Case cases[] = {
        { "right", QStringLiteral("127.34.16.1"), QStringLiteral("delta-pass"), 7, 0 },
        // A try whose link closes before its check starts counts for nothing,
        // and on a busy machine some do: enough tries that six are checked.
        { "wrong", QStringLiteral("127.34.16.2"), QStringLiteral("wrong"), 20, -44 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.tries; ++i) {
            {
                RawPeer peer(c.address, service.Address(), corelink::SERVICE_PORT);
                ASSERT_TRUE(peer.Connected()) << i;
                ASSERT_TRUE(
                    peer.SendApplication(corelink::FRAME_LOGIC_MESSAGE, Login(QStringLiteral("10004"), c.password)));
                // It reaches the service, whose check takes longer.
                ::usleep(5000);
            }
            // Its check runs to its end.
            PumpUntil([] { return false; }, 400);
        }
        ChannelClient next;
        ASSERT_TRUE(next.Connect(service.Address(), corelink::SERVICE_PORT, c.address));
        EXPECT_EQ(next.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), c.after);
    }
    EXPECT_EQ(service.Stop(), 0);
}

// Users sign in (right passwords, and unknown accounts) and close their
// links before the answers come, while connections from other addresses
// come and go without sending anything. The answers of the closed ones
// (the session token, the user's record) are for nobody else: a
// connection that sent nothing never receives any frame.
TEST(ServiceLimits, AnAnswerNeverReachesAConnectionThatSentNothing)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.17"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    constexpr int VICTIMS = 8, LISTENERS = 60, LISTEN_MS = 100, RUN_MS = 20000;
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 }, listened { 0 }, heard { 0 };
    // The kind of the first frame heard, and the first word of its payload.
    std::atomic<uint32_t> heardType { 0 };
    std::atomic<int> heardWord { 0 };
    // Each thread connects from the addresses 127.34.`octet`.* in turn and
    // uses each connection once, until the time is up or a frame was heard.
    const auto cycle = [&](int octet, const std::function<void(RawPeer&, int)>& use) {
        QDeadlineTimer deadline(RUN_MS);
        for (int n = 0; !stop && !deadline.hasExpired(); ++n) {
            RawPeer peer(QStringLiteral("127.34.%1.%2").arg(octet).arg(n % 200 + 1), service.Address(),
                corelink::SERVICE_PORT);
            if (peer.Connected())
                use(peer, n);
            else
                ::usleep(10000);
        }
    };
    std::vector<std::thread> threads;
    for (int v = 0; v < VICTIMS; ++v)
        threads.emplace_back(cycle, 40 + v, [&, v](RawPeer& victim, int n) {
            const QByteArray login = v % 2 == 0 ? Login(QStringLiteral("10001"), QStringLiteral("alpha-pass"))
                                                : Login(QStringLiteral("x%1").arg(v), QStringLiteral("whatever"));
            if (!victim.SendApplication(corelink::FRAME_LOGIC_MESSAGE, login))
                return;
            ++sent;
            // Closes within 0 to 60 ms of sending.
            ::usleep(useconds_t((n * 7919 + v * 104729) % 61) * 1000);
        });
    for (int l = 0; l < LISTENERS; ++l)
        threads.emplace_back(cycle, 60 + l, [&](RawPeer& listener, int) {
            ++listened;
            QList<QPair<uint32_t, QByteArray>> frames;
            QDeadlineTimer quiet(LISTEN_MS);
            while (frames.isEmpty() && listener.Receive(&frames) && !quiet.hasExpired())
                ::usleep(2000);
            if (!frames.isEmpty()) {
                heardType = frames.first().first;
                heardWord = WordAt(frames.first().second, 0);
                ++heard;
                stop = true;
            }
        });
    for (auto& t : threads)
        t.join();
    std::printf("%d sign-ins closed early, %d silent connections, %d of them heard a frame (type %u, %d)\n",
        sent.load(), listened.load(), heard.load(), heardType.load(), heardWord.load());
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(listened.load(), 0);
    EXPECT_EQ(heard.load(), 0) << "a connection that sent nothing received a frame of type " << heardType.load() << " ("
                                << heardWord.load() << ")";
    EXPECT_EQ(service.Stop(), 0);
}

// Connections from one address that show a token, the user's own or a
// made-up one, keep to the address's share once the service has read them:
// those spared while their tokens were read give way afterwards, and the
// user's newest connection stays.
TEST(ServiceLimits, ConnectionsShowingTokensKeepToTheAddressesShare)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.18"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    constexpr int TIMES = 600, SHARE = 64, SPARED = 4;
    ChannelClient owner;
    ASSERT_TRUE(owner.Connect(service.Address(), corelink::SERVICE_PORT, QStringLiteral("127.34.18.1")));
    ASSERT_EQ(owner.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !owner.token.isEmpty(); }));
    for (const bool valid : { true, false }) {
        SCOPED_TRACE(valid ? "the user's token" : "made-up tokens");
        const QString source = QStringLiteral("127.34.18.%1").arg(valid ? 2 : 3);
        RawPeers peers;
        for (int i = 0; i < TIMES; ++i) {
            peers.push_back(std::make_unique<RawPeer>(source, service.Address(), corelink::SERVICE_PORT));
            ASSERT_TRUE(peers.back()->SendApplication(corelink::FRAME_PRESENT_TOKEN,
                valid ? owner.token : QByteArray(owner.token.size(), char('A' + i % 26))))
                << i;
        }
        EXPECT_LE(OpenWhenAtMost(peers, SHARE + SPARED, 8000), SHARE + SPARED);
        QList<QPair<uint32_t, QByteArray>> more;
        if (valid) {
            EXPECT_TRUE(peers.back()->Receive(&more)) << "the user's newest connection was closed";
        }
    }
    EXPECT_FALSE(owner.closed) << "the user was shut out";
    EXPECT_EQ(service.Stop(), 0);
}

// Connections that each keep as many sign-ins (or password changes) waiting
// as the service takes, every one padded to the largest frame: what a
// waiting request holds is bounded by its fields, not by its padding, so
// the flood leaves the service's memory nearly as it was. A user signing in
// from another address meanwhile is answered, and the padded requests are
// answered as the same requests unpadded would be.
TEST(ServiceLimits, WaitingChecksHoldOnlyWhatTheirFieldsAllow)
{
    EnsureApp();
    // Four addresses, fifty connections each, ten requests on each: one
    // checked, eight waiting, the last told to try later.
    constexpr int ADDRESSES = 4, CONNECTIONS = 50, REQUESTS = 10;
    ASSERT_TRUE(RaiseOpenFiles(1024)) << "the test needs 1024 open files";
    struct Case
    {
        const char* what;
        const char* address;
        bool passwordChange;
    };
    const Case cases[] = { { "sign-ins", "127.34.0.19", false }, { "password changes", "127.34.0.20", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningService service(QString::fromLatin1(c.address));
        ASSERT_TRUE(service.Start()) << service.Output().toStdString();
        // The attacker's own account, signed in for the password changes.
        ChannelClient owner;
        ASSERT_TRUE(owner.Connect(service.Address()));
        ASSERT_EQ(owner.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
        ASSERT_TRUE(PumpUntil([&] { return !owner.token.isEmpty(); }));
        WireWriter request;
        if (c.passwordChange)
            request.U32(15112).Id(1, 1, owner.ownId).Int(7).Str(QStringLiteral("delta-pass"), 37).Str(
                QStringLiteral("delta-pass"), 37);
        else
            request.U32(15100).Str(QStringLiteral("10004"), 161).Str(QStringLiteral("delta-pass"), 161);
        QByteArray padded = request.Data();
        padded.append(QByteArray(int(corelink::MAX_LOGIC_MESSAGE) - padded.size(), 'x'));
        const long before = service.RssKb();
        ASSERT_GT(before, 0);

        RawPeers peers;
        const QString octet = QString::fromLatin1(c.address).section(u'.', 3);
        for (int a = 0; a < ADDRESSES; ++a) {
            const QString source = QStringLiteral("127.35.%1.%2").arg(octet).arg(a + 1);
            for (int i = 0; i < CONNECTIONS; ++i) {
                peers.push_back(std::make_unique<RawPeer>(source, service.Address(), corelink::SERVICE_PORT));
                ASSERT_TRUE(peers.back()->Connected());
                if (c.passwordChange) {
                    ASSERT_TRUE(peers.back()->SendApplication(corelink::FRAME_PRESENT_TOKEN, owner.token));
                }
                for (int r = 0; r < REQUESTS; ++r)
                    ASSERT_TRUE(peers.back()->SendApplication(corelink::FRAME_LOGIC_MESSAGE, padded));
            }
        }
        // The service has read every connection once each has an answer
        // (the request past those it keeps is answered at once).
        std::vector<QList<QPair<uint32_t, QByteArray>>> got;
        EXPECT_TRUE(ReadUntil(peers, got, [&] {
            for (const auto& frames : got) {
                if (frames.isEmpty())
                    return false;
            }
            return true;
        }, 30000));
        // Freed memory goes back to the system within a few seconds.
        long during = 0;
        PumpUntil([&] { return (during = service.RssKb()) - before < 10 * 1024; }, 5000);
        std::printf("%s: service memory %ld KiB before, %ld KiB with %d connections holding padded requests\n",
            c.what, before, during, ADDRESSES * CONNECTIONS);
        // Eight padded requests on each connection would be 100 MiB, and a
        // padded frame's room kept for each connection 12.5 MiB; their
        // fields are a few hundred bytes.
        EXPECT_LT(during - before, 10 * 1024);

        qint64 took = 0;
        EXPECT_EQ(TimedSignIn(service.Address(), QStringLiteral("127.35.%1.100").arg(octet), QStringLiteral("10001"),
                      QStringLiteral("alpha-pass"), &took),
            0);
        std::printf("another user signed in during the flood in %lld ms\n", static_cast<long long>(took));
        EXPECT_LT(took, 5000);
        // What the padded requests were answered: as the same requests
        // unpadded (signed in, or the password taken), or told to try later.
        const int answerType = c.passwordChange ? 15113 : 15101;
        const int tryLater = c.passwordChange ? -1 : -44;
        ReadUntil(peers, got, [] { return false; }, 1000);
        int right = 0, later = 0, other = 0;
        for (const auto& frames : got) {
            for (const auto& f : frames) {
                if (f.first != corelink::FRAME_LOGIC_MESSAGE || WordAt(f.second, 0) != answerType)
                    continue;
                const int result = WordAt(f.second, 1);
                right += result == 0 ? 1 : 0;
                later += result == tryLater ? 1 : 0;
                other += result != 0 && result != tryLater ? 1 : 0;
            }
        }
        EXPECT_GT(right, 0);
        EXPECT_GE(later, ADDRESSES * CONNECTIONS / 2);
        EXPECT_EQ(other, 0);
        peers.clear();
        EXPECT_EQ(service.Stop(), 0);
    }
}

// A stranger relays the largest messages to a user far faster than the
// user reads them (his window is small and he reads it slowly): the user
// keeps his sign-in and gets, whole and in order, every message that was
// not refused; the rest are refused to the stranger as if the user were
// gone (his chat leaves them with the service); and the message of
// another sender, who sent nothing else, still reaches the user at once.
TEST(ServiceLimits, ARelayFloodNeverEndsTheSignInOfAUserWhoReadsSlowly)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.40"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();

    ChannelClient daveChannel;
    ASSERT_TRUE(daveChannel.Connect(service.Address()));
    ASSERT_EQ(daveChannel.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !daveChannel.token.isEmpty(); }));
    const int daveId = daveChannel.ownId;
    RawPeer dave(QStringLiteral("127.34.40.1"), service.Address(), corelink::RELAY_PORT, 4096);
    ASSERT_TRUE(dave.Connected());
    ASSERT_TRUE(dave.SendApplication(corelink::FRAME_RELAY_REGISTER, daveChannel.token));
    QList<QPair<uint32_t, QByteArray>> daveGot;
    ASSERT_TRUE(PumpUntil([&] { return dave.Receive(&daveGot) && !daveGot.isEmpty(); }));
    ASSERT_EQ(daveGot.first().first, corelink::FRAME_RELAY_REGISTERED);
    ASSERT_EQ(WordAt(daveGot.first().second, 0), 0);
    daveGot.clear();
    ASSERT_TRUE(dave.SendApplication(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(3).Data()));

    SignedInAccount bob, carol;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    // Bob sees Dave on line: the flood may start.
    bob.relay.Send(corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, daveId).Data());
    ASSERT_EQ(WordAt(bob.relay.TakeFrame(corelink::FRAME_RELAY_STATUS), 3), 3);

    const auto message = [](int tag) {
        QByteArray m(int(corelink::MAX_LOGIC_MESSAGE), char('a' + tag % 26));
        qToBigEndian<quint32>(quint32(tag), m.data());
        return m;
    };
    const auto relay = [&](SignedInAccount& from, int to, int tag, const QByteArray& bytes) {
        return from.relay.Send(corelink::FRAME_RELAY_SEND, WireWriter().Id(1, 1, to).Int(tag).Bytes(bytes).Data());
    };

    // Dave reads slowly while the flood comes, then at his pace until all
    // that was not refused has come (or the time is up).
    std::atomic<bool> flooding { true };
    std::atomic<int> expected { -1 };
    std::atomic<bool> daveClosed { false };
    std::thread reader([&] {
        QDeadlineTimer deadline(90000);
        int delivered = 0;
        while (!deadline.hasExpired()) {
            const qsizetype before = daveGot.size();
            if (!dave.Receive(&daveGot)) {
                daveClosed = true;
                return;
            }
            for (qsizetype i = before; i < daveGot.size(); ++i)
                delivered += daveGot.at(i).first == corelink::FRAME_RELAY_DELIVER ? 1 : 0;
            if (expected >= 0 && delivered >= expected)
                return;
            ::usleep(flooding ? 20000 : 1000);
        }
    });
    // However the test ends, the reader stops.
    struct StopReader {
        std::thread& reader;
        std::atomic<int>& expected;
        ~StopReader()
        {
            if (expected < 0)
                expected = 0;
            if (reader.joinable())
                reader.join();
        }
    } stopReader { reader, expected };

    constexpr int FLOOD = 200;
    constexpr int CAROLS_TAG = 100000;
    for (int tag = 0; tag < FLOOD; ++tag) {
        ASSERT_TRUE(relay(bob, daveId, tag, message(tag))) << tag;
        if (tag == FLOOD / 2) {
            ASSERT_TRUE(relay(carol, daveId, CAROLS_TAG, message(CAROLS_TAG)));
        }
        QCoreApplication::processEvents();
    }
    // A last message to nobody: its refusal comes after every refusal of
    // the flood.
    constexpr int LAST_TAG = 200000;
    ASSERT_TRUE(relay(bob, 999999, LAST_TAG, QByteArray("end")));
    QList<int> refused;
    ASSERT_TRUE(PumpUntil([&] {
        while (!bob.relay.frames.isEmpty()) {
            const auto f = bob.relay.frames.takeFirst();
            if (f.first != corelink::FRAME_RELAY_FAILED)
                continue;
            EXPECT_EQ(WordAt(f.second, 1), corelink::RELAY_RECEIVER_OFFLINE);
            if (WordAt(f.second, 0) == LAST_TAG)
                return true;
            refused << WordAt(f.second, 0);
        }
        return false;
    }, 30000));
    flooding = false;
    // Carol's message was not refused.
    for (const auto& f : carol.relay.frames)
        EXPECT_FALSE(f.first == corelink::FRAME_RELAY_FAILED && WordAt(f.second, 0) == CAROLS_TAG);
    expected = FLOOD - int(refused.size()) + 1;
    reader.join();

    std::printf("%d of %d messages refused to the stranger\n", int(refused.size()), FLOOD);
    EXPECT_FALSE(daveClosed) << "the user's relay connection was closed";
    EXPECT_GT(refused.size(), 0) << "the flood was not faster than the user read";
    QList<int> fromBob;
    bool carols = false;
    for (const auto& f : daveGot) {
        if (f.first != corelink::FRAME_RELAY_DELIVER)
            continue;
        const int tag = WordAt(f.second, 3);
        ASSERT_EQ(f.second.mid(16), message(tag)) << tag;
        if (WordAt(f.second, 2) == carol.Id() && tag == CAROLS_TAG)
            carols = true;
        else if (WordAt(f.second, 2) == bob.Id())
            fromBob << tag;
    }
    EXPECT_TRUE(carols) << "another sender's message did not reach the user";
    EXPECT_EQ(fromBob.size() + refused.size(), FLOOD);
    EXPECT_TRUE(std::is_sorted(fromBob.begin(), fromBob.end()));
    for (int tag : refused)
        EXPECT_FALSE(fromBob.contains(tag)) << tag;
    EXPECT_EQ(service.Admin(QStringLiteral("online 10004")), QStringLiteral("yes"));
    EXPECT_EQ(service.Stop(), 0);
}
