// The service under a signed-in or anonymous adversary: wrong passwords
// lock an account only for the address that sent them, one watcher cannot
// grow the watch tables without bound, and password hashing keeps the event
// thread free for everybody else.
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <memory>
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

// A signed-in user who watches far more ids than anybody has friends gets
// the first ones only; unwatching ids never watched costs nothing; the
// tables empty when his session ends.
TEST(ServiceLimits, WatchesAreCappedAndReturnWithTheSession)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.34.0.3"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    auto alice = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(alice->SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    WireWriter watchAlice;
    watchAlice.Id(1, 1, alice->Id());
    ASSERT_TRUE(bob.relay.Send(corelink::FRAME_RELAY_WATCH, watchAlice.Data()));

    constexpr int WATCHED = 30000;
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
