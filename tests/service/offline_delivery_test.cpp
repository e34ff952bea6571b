// Offline messages against a running oxu-service: each answer carries one
// conversation, 16 messages at most, and a message is deleted only when its
// receiver asks again in the same sign-in. A receiver whose connection drops
// after an answer, or a service killed after one, gives the messages again.
#include "tests/service/servicetestsupport.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace servicetest;

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr int ALICE = 1;
constexpr int BOB = 2;
constexpr int DAVE = 4;

struct Offline {
    int chatId = 0;
    int sender = 0;
    QString text;
};

// A signed-in channel of one account.
struct Account {
    ChannelClient channel;

    bool SignIn(const QString& address, const QString& login, const QString& password)
    {
        return channel.Connect(address) && channel.SignIn(login, password) == 0;
    }

    // Leaves one message for the receiver; the answer's result.
    int Leave(int chatId, int receiver, const QString& text)
    {
        WireWriter w;
        w.U32(15150).Id(1, 1, channel.ownId).Int(9).Int(chatId).Int(1).Id(1, 1, receiver);
        w.Str(QStringLiteral("2026-02-03 04:05:06"), 40).Id(1, 1, receiver).Str(text, 1800);
        WireReader r(channel.Ask(w.Data()));
        r.U32();
        const int result = r.Int();
        return r.Ok() ? result : 1;
    }

    // One offline request: false when the answer is missing, refused or
    // malformed; else the messages it holds (none at the end).
    bool Ask(QList<Offline>& got)
    {
        got.clear();
        WireWriter w;
        w.U32(15148).Id(1, 1, channel.ownId).Int(5);
        WireReader r(channel.Ask(w.Data()));
        if (r.U32() != 15149 || r.Int() != 0 || r.Int() != 5)
            return false;
        if (r.Int() == 0)
            return r.Ok();
        const int chatId = r.Int();
        const int n = r.Int();
        if (!r.Ok() || n <= 0 || n > 16)
            return false;
        for (int i = 0; i < n; ++i) {
            const int receivers = r.Int();
            for (int k = 0; k < 3 * receivers; ++k)
                r.Int();
            r.Str(40);
            r.Int();
            r.Int();
            Offline m;
            m.chatId = chatId;
            m.sender = r.Int();
            m.text = r.Str(1800);
            got.append(m);
        }
        return r.Ok() && r.Remaining() == 0;
    }

    // Asks until the service has none left (at most `rounds` times); every
    // message in arrival order.
    QList<Offline> AskAll(int rounds = 20)
    {
        QList<Offline> all, batch;
        for (int i = 0; i < rounds; ++i) {
            if (!Ask(batch)) {
                ADD_FAILURE() << "offline request " << i << " failed";
                break;
            }
            if (batch.isEmpty())
                return all;
            all += batch;
        }
        ADD_FAILURE() << "the service still had messages after " << rounds << " requests";
        return all;
    }
};

QStringList Texts(const QList<Offline>& messages)
{
    QStringList texts;
    for (const Offline& m : messages)
        texts << m.text;
    return texts;
}

// Twenty messages from Alice and two from Bob, interleaved, for Dave.
QMap<int, QStringList> LeaveMessages(const QString& address)
{
    QMap<int, QStringList> sent;
    Account alice, bob;
    if (!alice.SignIn(address, QStringLiteral("10001"), QStringLiteral("alpha-pass"))
        || !bob.SignIn(address, QStringLiteral("10002"), QStringLiteral("bravo-pass"))) {
        ADD_FAILURE() << "the senders cannot sign in";
        return sent;
    }
    for (int i = 1; i <= 20; ++i) {
        const QString text = QStringLiteral("alice %1").arg(i);
        EXPECT_EQ(alice.Leave(42, DAVE, text), 0) << text.toStdString();
        sent[ALICE] << text;
        if (i == 3 || i == 17) {
            const QString other = QStringLiteral("bob %1").arg(i);
            EXPECT_EQ(bob.Leave(7, DAVE, other), 0) << other.toStdString();
            sent[BOB] << other;
        }
    }
    return sent;
}

QMap<int, QStringList> BySender(const QList<Offline>& messages)
{
    QMap<int, QStringList> out;
    for (const Offline& m : messages)
        out[m.sender] << m.text;
    return out;
}

TEST(OfflineDelivery, EveryMessageOfTwoSendersComesOnceInOrder)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.54.6"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QMap<int, QStringList> sent = LeaveMessages(service.Address());
    ASSERT_EQ(sent.value(ALICE).size(), 20);

    Account dave;
    ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
    const QList<Offline> got = dave.AskAll();
    EXPECT_EQ(got.size(), 22);
    EXPECT_EQ(BySender(got), sent);
    // Confirmed by the last request: a new sign-in finds none.
    Account again;
    ASSERT_TRUE(again.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
    EXPECT_TRUE(again.AskAll().isEmpty());
}

TEST(OfflineDelivery, AnAnswerTheReceiverMayNotHaveKeptComesAgain)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.54.7"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QMap<int, QStringList> sent = LeaveMessages(service.Address());

    // The connection drops after the first answer was sent.
    QList<Offline> first;
    {
        Account dave;
        ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
        ASSERT_TRUE(dave.Ask(first));
        ASSERT_EQ(first.size(), 16);
    }
    // Another account asking confirms nothing of Dave's.
    {
        Account bob;
        ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
        EXPECT_TRUE(bob.AskAll().isEmpty());
    }
    // The next sign-in gets the same answer first; the second answer of a
    // sign-in, then the service is killed before the receiver asks again.
    {
        Account dave;
        ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
        QList<Offline> batch;
        ASSERT_TRUE(dave.Ask(batch));
        EXPECT_EQ(Texts(batch), Texts(first));
        ASSERT_TRUE(dave.Ask(batch));
        EXPECT_FALSE(batch.isEmpty());
        service.Kill();
    }
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();
    Account dave;
    ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
    const QList<Offline> rest = dave.AskAll();
    // The first 16 were confirmed; everything else comes, once, in order.
    EXPECT_EQ(BySender(first + rest), sent);
    EXPECT_EQ(rest.size(), 6);
}

} // namespace

// Twenty strangers left Alice messages, then Bob, whom she lists as a
// friend: her friends and the others take turns, so Bob's message comes in
// her first two answers, not after every stranger's turn; every message
// still comes, once.
TEST(OfflineDelivery, AFriendsMessageWaitsBehindOneStrangersTurnAtMost)
{
    EnsureApp();
    constexpr int STRANGERS = 20;
    QByteArray accounts = R"({"login": "10001", "password": "alpha-pass", "nickname": "Alice"})";
    for (int i = 0; i < STRANGERS; ++i)
        accounts += QStringLiteral(R"(, {"login": "%1", "password": "stranger-pass", "nickname": "S%2"})")
                        .arg(20001 + i)
                        .arg(i)
                        .toUtf8();
    // Seeded last: his id comes after every stranger's.
    accounts += R"(, {"login": "10002", "password": "bravo-pass", "nickname": "Bob"})";
    RunningService service(QStringLiteral("127.0.54.8"));
    service.seed = R"({"accounts": [)" + accounts + R"(], "friends": [{"owner": "10001", "friend": "10002"}]})";
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();

    for (int i = 0; i < STRANGERS; ++i) {
        Account stranger;
        ASSERT_TRUE(stranger.SignIn(service.Address(), QString::number(20001 + i), QStringLiteral("stranger-pass")));
        ASSERT_EQ(stranger.Leave(30 + i, ALICE, QStringLiteral("from stranger %1").arg(i)), 0);
    }
    Account bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_EQ(bob.Leave(7, ALICE, QStringLiteral("from Bob")), 0);

    Account alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    QList<Offline> got, batch;
    int bobsAnswer = -1;
    for (int answer = 0; answer < STRANGERS + 5; ++answer) {
        ASSERT_TRUE(alice.Ask(batch)) << answer;
        if (batch.isEmpty())
            break;
        if (Texts(batch).contains(QStringLiteral("from Bob")))
            bobsAnswer = answer;
        got += batch;
    }
    EXPECT_GE(bobsAnswer, 0) << "Bob's message never came";
    EXPECT_LE(bobsAnswer, 1) << "Bob's message waited behind the strangers' turns";
    EXPECT_EQ(got.size(), STRANGERS + 1);
}
