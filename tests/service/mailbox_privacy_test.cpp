// What one account may do to another through a running oxu-service: how
// much a sender may leave in a receiver's mailbox (offline messages and
// friend requests), stored friend requests kept until the receiver's next
// request confirms them, what a hidden user shows a stranger (record,
// presence, profile notices), and the database files being the owner's
// alone.
#include "service/servicestore.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QSqlDatabase>

using namespace servicetest;

namespace {

constexpr int ALICE = 1;
constexpr int BOB = 2;
constexpr int CAROL = 3;
constexpr int DAVE = 4;
// The service's caps: one stranger, and all his friends together.
constexpr int FROM_STRANGER = 20;

int ResultOf(const QByteArray& answer)
{
    WireReader r(answer);
    r.U32();
    const int result = r.Int();
    return r.Ok() ? result : INT_MIN;
}

// An offline message (15150) or a friend request (15160) for the receiver;
// the answer's result.
int Leave(ChannelClient& c, bool request, int receiver, const QString& text)
{
    WireWriter w;
    if (request) {
        w.U32(15160).Id(1, 1, c.ownId).Int(3).Id(1, 1, receiver);
        w.Str(QStringLiteral("2026-02-03 04:05:06"), 40).Str(text, 1800).Int(1);
    } else {
        w.U32(15150).Id(1, 1, c.ownId).Int(3).Int(77).Int(1).Id(1, 1, receiver);
        w.Str(QStringLiteral("2026-02-03 04:05:06"), 40).Id(1, 1, receiver).Str(text, 1800);
    }
    return ResultOf(c.Ask(w.Data()));
}

// One request for stored friend requests (15162): their texts, or a
// single "refused" on a bad answer.
QStringList AskRequests(ChannelClient& c)
{
    WireWriter w;
    w.U32(15162).Id(1, 1, c.ownId).Int(6);
    WireReader r(c.Ask(w.Data()));
    if (r.U32() != 15163 || r.Int() != 0 || r.Int() != 6)
        return { QStringLiteral("refused") };
    const uint32_t n = r.U32();
    QStringList texts;
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        r.Str(40);
        texts << r.Str(1800);
        r.U32();
        r.Str(99);
        r.Str(51);
        r.U32();
        r.U32();
        r.U32();
        r.U32();
    }
    if (!r.Ok() || r.Remaining() != 0)
        return { QStringLiteral("refused") };
    return texts;
}

struct Account {
    ChannelClient channel;
    bool SignIn(const QString& address, const QString& login, const QString& password)
    {
        return channel.Connect(address) && channel.SignIn(login, password) == 0;
    }
};

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(Mailbox, AStrangersFloodNeverRefusesAFriend)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.11"));
    // Each leaves more than a burst at once: this is about the room.
    service.extraArgs << QStringLiteral("--leave-rate") << QStringLiteral("0");
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Alice lists Bob as a friend; Dave is a stranger to her.
    Account bob, dave;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
    for (const bool request : { false, true }) {
        SCOPED_TRACE(request ? "friend requests" : "offline messages");
        int stored = 0;
        for (int i = 0; i < FROM_STRANGER + 30; ++i)
            stored += Leave(dave.channel, request, ALICE, QStringLiteral("spam %1").arg(i)) == 0 ? 1 : 0;
        EXPECT_EQ(stored, FROM_STRANGER);
        // The friend is heard all the same, many times over.
        for (int i = 0; i < FROM_STRANGER + 30; ++i)
            ASSERT_EQ(Leave(bob.channel, request, ALICE, QStringLiteral("hello %1").arg(i)), 0) << i;
        // The stranger still has room with somebody else.
        EXPECT_EQ(Leave(dave.channel, request, BOB, QStringLiteral("hi")), 0);
    }
}

TEST(Mailbox, FriendRequestsStayUntilTheSameSignInAsksAgain)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.12"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    QStringList sent;
    {
        Account dave;
        ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
        for (int i = 1; i <= 18; ++i) {
            sent << QStringLiteral("add me %1").arg(i);
            ASSERT_EQ(Leave(dave.channel, true, BOB, sent.last()), 0);
        }
    }
    // The first answer (16) is lost with its connection: the next sign-in
    // gets it again.
    QStringList first;
    {
        Account bob;
        ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
        first = AskRequests(bob.channel);
        ASSERT_EQ(first, sent.mid(0, 16));
    }
    // Another account asking confirms nothing of Bob's.
    {
        Account alice;
        ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
        EXPECT_EQ(AskRequests(alice.channel), QStringList());
    }
    Account bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    EXPECT_EQ(AskRequests(bob.channel), first);
    // Asking again confirms it and brings the rest, then none is left.
    EXPECT_EQ(AskRequests(bob.channel), sent.mid(16));
    EXPECT_EQ(AskRequests(bob.channel), QStringList());
    Account again;
    ASSERT_TRUE(again.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    EXPECT_EQ(AskRequests(again.channel), QStringList());
}

namespace {

// Alice (1) lists accounts 2..5 as friends; 6..20 are strangers to her.
QByteArray PoolSeed()
{
    QByteArray accounts, friends;
    for (int id = 1; id <= 20; ++id) {
        accounts += QStringLiteral("%1{\"login\": \"%2\", \"password\": \"pass-%2\", \"nickname\": \"User %3\"}")
                        .arg(id == 1 ? "" : ", ").arg(10000 + id).arg(id).toUtf8();
        if (id >= 2 && id <= 5)
            friends += QStringLiteral("%1{\"owner\": \"10001\", \"friend\": \"%2\"}")
                           .arg(id == 2 ? "" : ", ").arg(10000 + id).toUtf8();
    }
    return "{\"accounts\": [" + accounts + "], \"friends\": [" + friends + "]}";
}

// Every offline message the receiver is given, by sender; empty with a
// failure on a bad answer or when more than `rounds` requests do not end it
// (with `partly`, what `rounds` requests gave, empty when none is left).
QMap<int, QStringList> TakeOffline(ChannelClient& c, int rounds, bool partly = false)
{
    QMap<int, QStringList> out;
    for (int round = 0; round < rounds; ++round) {
        WireWriter w;
        w.U32(15148).Id(1, 1, c.ownId).Int(5);
        WireReader r(c.Ask(w.Data()));
        if (r.U32() != 15149 || r.Int() != 0 || r.Int() != 5)
            break;
        if (r.Int() == 0)
            return out;
        r.Int();
        const int n = r.Int();
        if (!r.Ok() || n <= 0 || n > 16)
            break;
        for (int i = 0; i < n; ++i) {
            const int receivers = r.Int();
            for (int k = 0; k < 3 * receivers && r.Ok(); ++k)
                r.Int();
            r.Str(40);
            r.Int();
            r.Int();
            const int sender = r.Int();
            out[sender] << r.Str(1800);
        }
        if (!r.Ok() || r.Remaining() != 0)
            break;
        if (partly && round + 1 == rounds)
            return out;
    }
    ADD_FAILURE() << "the offline messages did not come whole";
    return {};
}

struct PoolCase {
    const char* name;
    bool request;   // friend requests, else offline messages
    int first;      // the first sender, who fills his share first
    int others;     // senders of the same kind after him, each trying his share and more
    int each;       // what one sender may hold
    int room;       // what all of his kind may hold
};

// Every friend request the receiver is given, in order; a single "refused"
// on a bad answer.
QStringList TakeRequests(ChannelClient& c)
{
    QStringList texts;
    for (int round = 0; round < 200; ++round) {
        const QStringList batch = AskRequests(c);
        if (batch == QStringList { QStringLiteral("refused") })
            return batch;
        if (batch.isEmpty())
            return texts;
        texts += batch;
    }
    return { QStringLiteral("refused") };
}

// What of `kept` is not in `got`, and what of `got` is not in `kept`, as
// counts and the first few texts (a short message when they differ).
std::string Difference(const QStringList& kept, const QStringList& got)
{
    const QSet<QString> a(kept.cbegin(), kept.cend()), b(got.cbegin(), got.cend());
    const QStringList missing = QStringList((a - b).values()), extra = QStringList((b - a).values());
    if (missing.isEmpty() && extra.isEmpty() && kept.size() == got.size())
        return {};
    return QStringLiteral("%1 kept, %2 given; %3 kept but not given (%4), %5 given but never kept (%6)")
        .arg(kept.size()).arg(got.size()).arg(missing.size()).arg(missing.mid(0, 3).join(QStringLiteral(", ")))
        .arg(extra.size()).arg(extra.mid(0, 3).join(QStringLiteral(", ")))
        .toStdString();
}

QStringList Flat(const QMap<int, QStringList>& bySender)
{
    QStringList all;
    for (const QStringList& texts : bySender)
        all += texts;
    return all;
}

} // namespace

// Senders of one kind share a bounded room in the receiver's mailbox. What
// the service answered as kept (0) is never deleted to make room for
// somebody else: once the room is full, the newcomer is refused, and the
// receiver gets every message each sender was told was kept, the first
// sender's whole share among them, however many came after him.
TEST(Mailbox, WhatWasAnsweredAsKeptIsNeverDeletedToMakeRoom)
{
    EnsureApp();
    const PoolCase cases[] = {
        { "friends, offline messages", false, 2, 3, 500, 1000 },
        { "strangers, offline messages", false, 6, 14, 20, 200 },
        { "friends, friend requests", true, 2, 3, 500, 1000 },
        { "strangers, friend requests", true, 6, 14, 20, 200 },
    };
    int port = 0;
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunningService service(QStringLiteral("127.0.66.%1").arg(10 + port++));
        service.seed = PoolSeed();
        // The room, not how fast one account may fill it.
        service.extraArgs << QStringLiteral("--leave-rate") << QStringLiteral("0");
        ASSERT_TRUE(service.Start()) << service.Output().toStdString();
        const auto login = [](int id) { return QString::number(10000 + id); };
        const auto password = [](int id) { return QStringLiteral("pass-%1").arg(10000 + id); };
        QMap<int, QStringList> kept;
        int refused = 0;
        for (int id = c.first; id <= c.first + c.others; ++id) {
            Account sender;
            ASSERT_TRUE(sender.SignIn(service.Address(), login(id), password(id)));
            for (int i = 0; i < c.each + 5; ++i) {
                const QString text = QStringLiteral("from %1 #%2").arg(id).arg(i);
                const int result = Leave(sender.channel, c.request, ALICE, text);
                if (result == 0)
                    kept[id] << text;
                else
                    ++refused;
            }
        }
        // The first sender's share was kept whole, the room filled, and
        // whoever came once it was full was refused.
        EXPECT_EQ(kept.value(c.first).size(), c.each);
        int total = 0;
        for (const QStringList& texts : kept)
            total += int(texts.size());
        EXPECT_EQ(total, c.room);
        EXPECT_GT(refused, 0);
        EXPECT_TRUE(kept.value(c.first + c.others).isEmpty());

        // At her sign-in Alice gets every message answered as kept, and
        // nothing else.
        Account alice;
        ASSERT_TRUE(alice.SignIn(service.Address(), login(ALICE), password(ALICE)));
        const QMap<int, QStringList> given = c.request ? QMap<int, QStringList>()
                                                       : TakeOffline(alice.channel, 400);
        const QStringList got = c.request ? TakeRequests(alice.channel) : Flat(given);
        EXPECT_EQ(Difference(Flat(kept), got), std::string());
        // Each sender's in the order he left them.
        if (!c.request) {
            for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                EXPECT_TRUE(given.value(it.key()) == it.value()) << it.key();
        }
    }
}

// Each message left with the service costs it a look into its store; one
// account leaves a burst, then a few a second, each kind on its own, while
// anybody else is heard at once.
TEST(Mailbox, AnAccountLeavesABurstThenAFewASecondAndNobodyElseWaits)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.66.30"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    Account bob, carol;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    // The service's default: two a second, after 30.
    constexpr int RATE = 2;
    constexpr int BURST = 30;
    constexpr int TRIES = 3 * BURST;
    QElapsedTimer clock;
    clock.start();
    int stored = 0;
    for (int i = 0; i < TRIES; ++i)
        stored += Leave(bob.channel, false, ALICE, QStringLiteral("flood %1").arg(i)) == 0 ? 1 : 0;
    const qint64 took = clock.elapsed();
    std::printf("%d of %d left in %lld ms\n", stored, TRIES, static_cast<long long>(took));
    EXPECT_GE(stored, BURST);
    EXPECT_LE(stored, BURST + RATE * (took / 1000 + 1));
    // Others, and the other kind, are heard at once.
    EXPECT_EQ(Leave(carol.channel, false, ALICE, QStringLiteral("hello")), 0);
    EXPECT_EQ(Leave(bob.channel, true, ALICE, QStringLiteral("add me")), 0);
    // A moment later he may leave one again.
    PumpUntil([] { return false; }, 1000 / RATE + 100);
    EXPECT_EQ(Leave(bob.channel, false, ALICE, QStringLiteral("later")), 0);
}

// Two senders left Alice many long messages, then Carol one: when Alice
// asks for them, the senders take turns, so Carol's comes after at most a
// turn of each of the others, not after all they left; each message comes
// once, each sender's in order.
TEST(Mailbox, SendersTakeTurnsAtWhatIsLeftForAUser)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.66.31"));
    // Each sender leaves more than a burst at once: this is about the turns.
    service.extraArgs << QStringLiteral("--leave-rate") << QStringLiteral("0");
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    QMap<int, QStringList> left;
    {
        Account bob, dave, carol;
        ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
        ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
        ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
        const QString longText(1700, u'x');
        for (int i = 0; i < 40; ++i) {
            left[BOB] << QStringLiteral("bob %1 ").arg(i) + longText;
            ASSERT_EQ(Leave(bob.channel, false, ALICE, left[BOB].last()), 0) << i;
        }
        for (int i = 0; i < FROM_STRANGER; ++i) {
            left[DAVE] << QStringLiteral("dave %1 ").arg(i) + longText;
            ASSERT_EQ(Leave(dave.channel, false, ALICE, left[DAVE].last()), 0) << i;
        }
        left[CAROL] << QStringLiteral("carol's one");
        ASSERT_EQ(Leave(carol.channel, false, ALICE, left[CAROL].last()), 0);
    }
    Account alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    QMap<int, QStringList> got;
    int answers = 0;
    int carolsAnswer = -1;
    for (int round = 0; round < 200; ++round) {
        const QMap<int, QStringList> one = TakeOffline(alice.channel, 1, true);
        if (one.isEmpty())
            break;
        ++answers;
        for (auto it = one.cbegin(); it != one.cend(); ++it) {
            got[it.key()] += it.value();
            if (it.key() == CAROL && carolsAnswer < 0)
                carolsAnswer = answers;
        }
    }
    EXPECT_EQ(got, left);
    // A turn of each of the two others at most before hers.
    EXPECT_GE(carolsAnswer, 1);
    EXPECT_LE(carolsAnswer, 3);
}

// What one receiver holds is bounded, what all hold is not: every lookup of
// a receiver's stored messages and friend requests (counting them for a new
// one, the next batch) goes through an index, never through everybody's.
TEST(Mailbox, AReceiversStoredMessagesAreFoundWithoutReadingEverybodys)
{
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("service.db"));
    {
        ServiceStore store;
        QString error;
        ASSERT_TRUE(store.Open(path, &error)) << error.toStdString();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plans"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    for (const QString& table : { QStringLiteral("offline_messages"), QStringLiteral("verify_messages") }) {
        const QString lookups[] = {
            QStringLiteral("SELECT COUNT(*), SUM(sender = 2) FROM %1 WHERE receiver = 1"),
            QStringLiteral("SELECT id FROM %1 WHERE receiver = 1 ORDER BY id LIMIT 16"),
        };
        for (const QString& lookup : lookups) {
            const QString sql = lookup.arg(table);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) << sql.toStdString();
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            ASSERT_FALSE(plan.isEmpty()) << sql.toStdString();
            for (const QString& step : plan)
                EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN ")) && !step.contains(QStringLiteral("INDEX")))
                    << sql.toStdString() << ": " << step.toStdString();
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("plans"));
}

// Alice's strangers' room made over-full by her removing two friends who had
// left her messages: a stranger's new message is refused, and nothing that
// was answered as kept is deleted; she gets all of it.
TEST(Mailbox, AnOverFullRoomTakesNothingMoreAndDeletesNothing)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.66.32"));
    service.seed = PoolSeed();
    service.extraArgs << QStringLiteral("--leave-rate") << QStringLiteral("0");
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const auto login = [](int id) { return QString::number(10000 + id); };
    const auto password = [](int id) { return QStringLiteral("pass-%1").arg(10000 + id); };
    constexpr int FROM_EACH_FRIEND = 100;
    QMap<int, QStringList> left;
    for (const int id : { 2, 3 }) {
        Account f;
        ASSERT_TRUE(f.SignIn(service.Address(), login(id), password(id)));
        for (int i = 0; i < FROM_EACH_FRIEND; ++i) {
            left[id] << QStringLiteral("friend %1 %2").arg(id).arg(i);
            ASSERT_EQ(Leave(f.channel, false, ALICE, left[id].last()), 0);
        }
    }
    for (int id = 6; id <= 15; ++id) {
        Account s;
        ASSERT_TRUE(s.SignIn(service.Address(), login(id), password(id)));
        for (int i = 0; i < FROM_STRANGER; ++i) {
            left[id] << QStringLiteral("stranger %1 %2").arg(id).arg(i);
            ASSERT_EQ(Leave(s.channel, false, ALICE, left[id].last()), 0);
        }
    }
    {
        Account alice;
        ASSERT_TRUE(alice.SignIn(service.Address(), login(ALICE), password(ALICE)));
        for (const int id : { 2, 3 }) {
            WireWriter w;
            w.U32(15118).Int(3).Id(1, 1, ALICE).Id(1, 1, id);
            ASSERT_EQ(ResultOf(alice.channel.Ask(w.Data())), 0);
        }
    }
    // Strangers' room: 200, holding 400 now.
    Account newcomer;
    ASSERT_TRUE(newcomer.SignIn(service.Address(), login(16), password(16)));
    EXPECT_NE(Leave(newcomer.channel, false, ALICE, QStringLiteral("hello")), 0);

    Account alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), login(ALICE), password(ALICE)));
    const QMap<int, QStringList> given = TakeOffline(alice.channel, 400);
    EXPECT_EQ(Difference(Flat(left), Flat(given)), std::string());
}

TEST(Privacy, AHiddenUserShowsStrangersOnlyWhoHeIs)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.13"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Carol is hidden (visibility 2) and lists Alice as her friend (the
    // seed's friendships go both ways); Bob is a stranger to her. Both watch
    // her before she comes.
    SignedInAccount alice, bob;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    const QByteArray carolId = WireWriter().Id(1, 1, CAROL).Data();
    alice.relay.Send(corelink::FRAME_RELAY_WATCH, carolId);
    bob.relay.Send(corelink::FRAME_RELAY_WATCH, carolId);

    SignedInAccount carol;
    ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    {
        WireWriter w;
        w.U32(15110).Id(1, 1, CAROL).Int(4);
        for (const char* text : { "Carol", "Iceland", "North", "Akureyri", "carol@example.org", "", "555-0103", "",
                 "Likes long walks" })
            w.LStr(QString::fromLatin1(text), 1000);
        w.Int(33).Int(1).Int(7);
        ASSERT_EQ(ResultOf(carol.channel.Ask(w.Data())), 0);
    }
    // Her friend sees her come, change presence and profile; the stranger
    // hears nothing, whether he watched before or watches now.
    const auto presenceFor = [](ChannelClient& relay) {
        const QByteArray f = relay.TakeFrame(corelink::FRAME_RELAY_STATUS, 5000);
        return WordAt(f, 2) == CAROL ? WordAt(f, 3) : INT_MIN;
    };
    EXPECT_EQ(presenceFor(alice.relay), 3);
    carol.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(2).Data());
    EXPECT_EQ(presenceFor(alice.relay), 2);
    carol.relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(40, 'p'));
    EXPECT_EQ(WordAt(alice.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 5000), 2), CAROL);
    bob.relay.Send(corelink::FRAME_RELAY_UNWATCH, carolId);
    bob.relay.Send(corelink::FRAME_RELAY_WATCH, carolId);
    alice.relay.Send(corelink::FRAME_RELAY_WATCH, carolId);
    EXPECT_EQ(presenceFor(alice.relay), 2);
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(bob.relay.TakeFrame(corelink::FRAME_RELAY_STATUS, 0).isEmpty());
    EXPECT_TRUE(bob.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 0).isEmpty());

    // Her record by id: whole for herself, without the details her
    // visibility keeps from everybody else for her friend, only who she is
    // for the stranger.
    const auto recordFor = [](ChannelClient& c) {
        WireWriter w;
        w.U32(15104).Int(8).Id(1, 1, CAROL);
        WireReader r(c.Ask(w.Data()));
        QStringList fields;
        if (r.U32() != 15105 || r.Int() != 0 || r.Int() != 8)
            return fields;
        for (int i = 0; i < 10; ++i)
            fields << r.LStr(400);
        for (int i = 0; i < 3; ++i)
            fields << QString::number(r.Int());
        r.U32();
        r.U32();
        fields << QString::number(r.Int());
        return r.Ok() ? fields : QStringList();
    };
    const QStringList whole = { "10003", "Carol", "Iceland", "North", "Akureyri", "carol@example.org", "555-0103", "",
        "", "Likes long walks", "7", "33", "1", "3" };
    EXPECT_EQ(recordFor(carol.channel), whole);
    const QStringList friendView = { "10003", "Carol", "Iceland", "North", "Akureyri", "", "", "", "",
        "Likes long walks", "7", "33", "1", "3" };
    EXPECT_EQ(recordFor(alice.channel), friendView);
    const QStringList shown = { "10003", "Carol", "", "", "", "", "", "", "", "", "7", "0", "0", "3" };
    EXPECT_EQ(recordFor(bob.channel), shown);
}

TEST(PrivateFiles, TheServiceDatabaseIsTheOwnersAlone)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.14"));
    // A database left readable by everybody is tightened too.
    {
        QFile db(service.Database());
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(service.Database()).constData(), 0644), 0);
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    Account alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    for (const char* suffix : { "", "-wal", "-shm" }) {
        const QString path = service.Database() + QLatin1String(suffix);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(ModeOf(path), mode_t(0600)) << path.toStdString();
    }
}

namespace {

// The presence the service answers the asker for the user (15136).
int AskPresence(ChannelClient& c, int user)
{
    WireWriter w;
    w.U32(15136).Id(1, 1, c.ownId).Int(9).Id(1, 1, user);
    WireReader r(c.Ask(w.Data()));
    if (r.U32() != 15137 || r.Int() != 0 || r.Int() != 9)
        return INT_MIN;
    const int presence = r.Int();
    return r.Ok() ? presence : INT_MIN;
}

// Relays a message to the receiver: "delivered" when it reached him,
// "offline" when the sender was told he is not there, "nothing" otherwise.
std::string Relay(SignedInAccount& from, SignedInAccount* to, int receiver, int tag)
{
    WireWriter w;
    w.Id(1, 1, receiver).Int(tag).Bytes(QByteArray("hello"));
    from.relay.Send(corelink::FRAME_RELAY_SEND, w.Data());
    QString outcome;
    PumpUntil([&] {
        for (qsizetype i = 0; i < from.relay.frames.size(); ++i) {
            const auto& f = from.relay.frames.at(i);
            if (f.first == corelink::FRAME_RELAY_FAILED && WordAt(f.second, 0) == tag) {
                outcome = WordAt(f.second, 1) == -20 ? QStringLiteral("offline") : QStringLiteral("failed");
                from.relay.frames.removeAt(i);
                return true;
            }
        }
        if (to) {
            for (qsizetype i = 0; i < to->relay.frames.size(); ++i) {
                const auto& f = to->relay.frames.at(i);
                if (f.first == corelink::FRAME_RELAY_DELIVER && WordAt(f.second, 2) == from.Id()
                    && WordAt(f.second, 3) == tag) {
                    outcome = QStringLiteral("delivered");
                    to->relay.frames.removeAt(i);
                    return true;
                }
            }
        }
        return false;
    }, 3000);
    return outcome.isEmpty() ? "nothing" : outcome.toStdString();
}

} // namespace

// A user who shows himself off line tells a stranger nothing: asked for his
// presence he is off line whatever his state, and a relayed message finds
// him gone whether he is signed in or not. His friends see and reach him;
// a stranger he wrote to first may answer.
TEST(Privacy, AHiddenUsersPresenceIsOffLineForStrangersByQueryAndRelay)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.14"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Carol is hidden and lists Alice as her friend; Bob and Dave are
    // strangers to her. Bob lists Alice as his friend, not Dave.
    SignedInAccount alice, bob, dave;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));

    int tag = 100;
    // Off line: everybody hears so.
    EXPECT_EQ(AskPresence(bob.channel, CAROL), 1);
    EXPECT_EQ(AskPresence(alice.channel, CAROL), 1);
    EXPECT_EQ(Relay(bob, nullptr, CAROL, ++tag), "offline");
    EXPECT_EQ(Relay(alice, nullptr, CAROL, ++tag), "offline");

    auto carol = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(carol->SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    // On line, in every state: her friend sees it, the stranger the same as
    // before; she sees her own.
    for (int presence : { 3, 2, 4 }) {
        if (presence != 3)
            carol->relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(presence).Data());
        EXPECT_TRUE(PumpUntil([&] { return AskPresence(alice.channel, CAROL) == presence; }, 5000)) << presence;
        EXPECT_EQ(AskPresence(carol->channel, CAROL), presence);
        EXPECT_EQ(AskPresence(bob.channel, CAROL), 1) << presence;
        EXPECT_EQ(Relay(bob, carol.get(), CAROL, ++tag), "offline") << presence;
        EXPECT_EQ(Relay(alice, carol.get(), CAROL, ++tag), "delivered") << presence;
    }
    // She writes to Bob first: his answer reaches her; Dave still finds
    // her gone.
    EXPECT_EQ(Relay(*carol, &bob, BOB, ++tag), "delivered");
    EXPECT_EQ(Relay(bob, carol.get(), CAROL, ++tag), "delivered");
    EXPECT_EQ(Relay(dave, carol.get(), CAROL, ++tag), "offline");
    // Her next sign-in starts with nobody told.
    carol.reset();
    EXPECT_TRUE(PumpUntil([&] { return service.Admin(QStringLiteral("online 10003")) == QStringLiteral("no"); }, 5000));
    auto again = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(again->SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));
    EXPECT_EQ(Relay(bob, again.get(), CAROL, ++tag), "offline");

    // A visible user who hides (presence 1) is off line the same way for
    // those he does not list, and reachable for his friend.
    bob.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(1).Data());
    EXPECT_TRUE(PumpUntil([&] { return AskPresence(dave.channel, BOB) == 1; }, 5000));
    EXPECT_EQ(AskPresence(alice.channel, BOB), 1);
    EXPECT_EQ(Relay(dave, &bob, BOB, ++tag), "offline");
    EXPECT_EQ(Relay(alice, &bob, BOB, ++tag), "delivered");
    EXPECT_EQ(service.Stop(), 0);
}

// A user is shown to nobody until his client sends the presence he signed
// in with. Between his relay registration and that presence he is off line
// for everybody: nobody hears him come, a stranger's relayed message finds
// him gone, and his profile notices reach his friends only. Signing in off
// line (also what Hide shows) he stays so for the stranger; signing in busy
// he is heard busy, never on line. His friend reaches him throughout.
TEST(Privacy, NobodySeesAUserBeforeHeSendsThePresenceHeSignedInWith)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.65.15"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Bob lists Alice as his friend, not Dave; both watch him.
    SignedInAccount alice, dave;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
    const QByteArray bobId = WireWriter().Id(1, 1, BOB).Data();
    alice.relay.Send(corelink::FRAME_RELAY_WATCH, bobId);
    dave.relay.Send(corelink::FRAME_RELAY_WATCH, bobId);
    // What one watcher heard of Bob: the presences, and how many profile
    // notices.
    const auto heard = [](SignedInAccount& watcher, QList<int>* presences) {
        int notices = 0;
        for (const auto& f : watcher.relay.frames) {
            if (f.first == corelink::FRAME_RELAY_STATUS && WordAt(f.second, 2) == BOB)
                presences->append(WordAt(f.second, 3));
            if (f.first == corelink::FRAME_RELAY_PROFILE_NOTICE && WordAt(f.second, 2) == BOB)
                ++notices;
        }
        watcher.relay.frames.clear();
        return notices;
    };

    int tag = 200;
    for (const int chosen : { 1, 2 }) {
        SCOPED_TRACE(chosen);
        auto bob = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(bob->SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 0));
        bob->relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(40, 'p'));
        EXPECT_FALSE(alice.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 5000).isEmpty());
        EXPECT_EQ(AskPresence(dave.channel, BOB), 1);
        EXPECT_EQ(AskPresence(alice.channel, BOB), 1);
        EXPECT_EQ(Relay(dave, bob.get(), BOB, ++tag), "offline");
        EXPECT_EQ(Relay(alice, bob.get(), BOB, ++tag), "delivered");

        bob->relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(chosen).Data());
        EXPECT_TRUE(PumpUntil([&] { return AskPresence(bob->channel, BOB) == chosen; }, 5000));
        bob->relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(41, 'q'));
        EXPECT_FALSE(alice.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 5000).isEmpty());
        EXPECT_EQ(AskPresence(dave.channel, BOB), chosen);
        EXPECT_EQ(Relay(dave, bob.get(), BOB, ++tag), chosen == 1 ? "offline" : "delivered");
        EXPECT_EQ(Relay(alice, bob.get(), BOB, ++tag), "delivered");
        PumpUntil([] { return false; }, 300);

        // Every presence anybody heard of him is the one he chose.
        QList<int> toFriend, toStranger;
        heard(alice, &toFriend);
        const int strangerNotices = heard(dave, &toStranger);
        for (const QList<int>& presences : { toFriend, toStranger }) {
            for (const int p : presences)
                EXPECT_EQ(p, chosen);
        }
        if (chosen != 1) {
            EXPECT_EQ(toFriend, QList<int>({ chosen }));
            EXPECT_EQ(toStranger, QList<int>({ chosen }));
        }
        // Only the notice sent once he showed himself busy.
        EXPECT_EQ(strangerNotices, chosen == 1 ? 0 : 1);

        bob.reset();
        EXPECT_TRUE(PumpUntil([&] { return service.Admin(QStringLiteral("online 10002")) == QStringLiteral("no"); }, 5000));
        PumpUntil([] { return false; }, 200);
        alice.relay.frames.clear();
        dave.relay.frames.clear();
    }
    EXPECT_EQ(service.Stop(), 0);
}

// One who was told a user is there and may no longer see it (the user hid
// himself, showed himself off line while hidden, or dropped him from his
// friends) hears him off line once, then nothing more while that lasts:
// not his next presence, nor his signing out. A friend keeps hearing every
// presence.
TEST(Privacy, WhoMayNoLongerSeeAUserHearsHimOffLineOnceThenNothing)
{
    EnsureApp();
    struct Case
    {
        const char* what;
        const char* address;
        // The user, his password; who watches him as his friend and who
        // as a stranger once the user has acted (0 for nobody).
        int user;
        const char* login;
        const char* password;
        int friendOf;
        int stranger;
        // What the user does: hides (visibility 2), shows himself off
        // line, drops his friend.
        bool hide;
        bool showOffLine;
        bool dropFriend;
    };
    // Bob lists Alice, not Dave; Carol is hidden and lists Alice.
    const Case cases[] = {
        { "visible user hides", "127.0.65.16", BOB, "10002", "bravo-pass", ALICE, DAVE, true, false, false },
        { "hides, then off line", "127.0.65.17", BOB, "10002", "bravo-pass", ALICE, DAVE, true, true, false },
        { "hidden user drops his friend", "127.0.65.18", CAROL, "10003", "charlie-pass", 0, ALICE, false, false,
            true },
        { "drops his friend, then off line", "127.0.65.19", CAROL, "10003", "charlie-pass", 0, ALICE, false, true,
            true },
    };
    const QString logins[] = { {}, QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003"),
        QStringLiteral("10004") };
    const QString passwords[] = { {}, QStringLiteral("alpha-pass"), QStringLiteral("bravo-pass"),
        QStringLiteral("charlie-pass"), QStringLiteral("delta-pass") };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningService service(QString::fromLatin1(c.address));
        ASSERT_TRUE(service.Start()) << service.Output().toStdString();
        SignedInAccount friendOf, stranger;
        if (c.friendOf) {
            ASSERT_TRUE(friendOf.SignIn(service.Address(), logins[c.friendOf], passwords[c.friendOf]));
        }
        ASSERT_TRUE(stranger.SignIn(service.Address(), logins[c.stranger], passwords[c.stranger]));
        auto user = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(user->SignIn(service.Address(), QString::fromLatin1(c.login), QString::fromLatin1(c.password)));
        const QByteArray userId = WireWriter().Id(1, 1, c.user).Data();
        for (SignedInAccount* watcher : { &friendOf, &stranger }) {
            if (watcher->channel.ownId)
                watcher->relay.Send(corelink::FRAME_RELAY_WATCH, userId);
        }
        // The presences one watcher heard of the user so far.
        const auto heard = [&c](SignedInAccount& watcher) {
            QList<int> presences;
            for (const auto& f : watcher.relay.frames) {
                if (f.first == corelink::FRAME_RELAY_STATUS && WordAt(f.second, 2) == c.user)
                    presences.append(WordAt(f.second, 3));
            }
            return presences;
        };
        ASSERT_TRUE(PumpUntil([&] { return heard(stranger) == QList<int>({ 3 }); }, 5000));

        if (c.hide) {
            WireWriter w;
            w.U32(15156).Id(1, 1, c.user).Int(1).Int(2).Int(0);
            ASSERT_EQ(ResultOf(user->channel.Ask(w.Data())), 0);
        }
        if (c.dropFriend) {
            WireWriter w;
            w.U32(15118).Int(3).Id(1, 1, c.user).Id(1, 1, c.stranger);
            ASSERT_EQ(ResultOf(user->channel.Ask(w.Data())), 0);
        }
        if (c.showOffLine)
            user->relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(1).Data());
        EXPECT_TRUE(PumpUntil([&] { return heard(stranger) == QList<int>({ 3, 1 }); }, 5000))
            << heard(stranger).size();
        EXPECT_EQ(AskPresence(stranger.channel, c.user), 1);
        // What he does next while hidden reaches his friend only.
        user->relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(2).Data());
        if (c.friendOf) {
            EXPECT_TRUE(PumpUntil([&] { return heard(friendOf).endsWith(2); }, 5000));
        }
        user.reset();
        EXPECT_TRUE(PumpUntil(
            [&] { return service.Admin(QStringLiteral("online %1").arg(QString::fromLatin1(c.login))) == "no"; },
            5000));
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(heard(stranger), QList<int>({ 3, 1 }));
        if (c.friendOf) {
            EXPECT_EQ(heard(friendOf), c.showOffLine ? QList<int>({ 3, 1, 2, 1 }) : QList<int>({ 3, 2, 1 }));
        }
        EXPECT_EQ(service.Stop(), 0);
    }
}

// A user who appears off line (presence 1) is off line for everybody who
// watches him, and nobody who already sees him off line hears it again:
// not when he signs in and hides, not each time he hides again, not when
// the admin hides him, and not when he signs out or is sent away while
// hidden. Whoever may see him hears each change of what he sees, once. A
// user visible to friends only, or to nobody, tells a stranger nothing at
// all: no presence, no answer to a watch, no profile notice, off line when
// asked, gone to a relayed message.
TEST(Privacy, AppearingOffLineAndFriendsOnlyTellStrangersNothing)
{
    EnsureApp();
    struct Case
    {
        const char* address;
        int visibility;
    };
    const Case cases[] = { { "127.0.66.1", 0 }, { "127.0.66.2", 1 }, { "127.0.66.3", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        const bool strangerSees = c.visibility == 0;
        RunningService service(QString::fromLatin1(c.address));
        ASSERT_TRUE(service.Start()) << service.Output().toStdString();
        // Bob lists Alice as his friend, not Dave; both watch him before he
        // comes.
        SignedInAccount alice, dave;
        ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
        ASSERT_TRUE(dave.SignIn(service.Address(), QStringLiteral("10004"), QStringLiteral("delta-pass")));
        const QByteArray bobId = WireWriter().Id(1, 1, BOB).Data();
        for (SignedInAccount* watcher : { &alice, &dave }) {
            watcher->relay.Send(corelink::FRAME_RELAY_WATCH, bobId);
            // His own watch's answer shows the service has taken the one
            // before it.
            const QByteArray self = WireWriter().Id(1, 1, watcher->Id()).Data();
            watcher->relay.Send(corelink::FRAME_RELAY_WATCH, self);
            ASSERT_EQ(WordAt(watcher->relay.TakeFrame(corelink::FRAME_RELAY_STATUS), 2), watcher->Id());
            watcher->relay.Send(corelink::FRAME_RELAY_UNWATCH, self);
        }
        // Every presence one watcher heard of Bob so far, and his profile
        // notices.
        const auto heard = [](SignedInAccount& watcher) {
            QList<int> presences;
            for (const auto& f : watcher.relay.frames) {
                if (f.first == corelink::FRAME_RELAY_STATUS && WordAt(f.second, 2) == BOB)
                    presences.append(WordAt(f.second, 3));
                if (f.first == corelink::FRAME_RELAY_PROFILE_NOTICE && WordAt(f.second, 2) == BOB)
                    presences.append(0);
            }
            return presences;
        };
        QList<int> toFriend, toStranger;
        // After what Bob did, both have heard what they should and nothing
        // more (a frame sent by mistake would show by then: the service
        // has answered a later request of Bob's, or the admin).
        const auto expect = [&](const QList<int>& both, int line) {
            SCOPED_TRACE(line);
            toFriend += both;
            if (strangerSees)
                toStranger += both;
            PumpUntil([&] { return heard(alice).size() >= toFriend.size() && heard(dave).size() >= toStranger.size(); },
                5000);
            PumpUntil([] { return false; }, 200);
            EXPECT_EQ(heard(alice), toFriend);
            EXPECT_EQ(heard(dave), toStranger);
            // The next step is judged on its own.
            toFriend = heard(alice);
            toStranger = heard(dave);
        };
        const auto presence = [](SignedInAccount& user, int p) {
            user.relay.Send(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(p).Data());
            // Anything to himself is answered once the service has taken
            // what came before it.
            Relay(user, &user, BOB, 900 + p);
        };

        auto bob = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(bob->SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 0));
        {
            WireWriter w;
            w.U32(15156).Id(1, 1, BOB).Int(1).Int(c.visibility).Int(0);
            ASSERT_EQ(ResultOf(bob->channel.Ask(w.Data())), 0);
        }
        // He signs in appearing off line, and says so again.
        presence(*bob, 1);
        presence(*bob, 1);
        expect({}, __LINE__);
        EXPECT_EQ(service.Admin(QStringLiteral("presence 10002 1")), QStringLiteral("ok"));
        expect({}, __LINE__);
        // He shows himself, twice, then hides, twice.
        presence(*bob, 3);
        presence(*bob, 3);
        expect({ 3 }, __LINE__);
        presence(*bob, 1);
        presence(*bob, 1);
        expect({ 1 }, __LINE__);
        EXPECT_EQ(service.Admin(QStringLiteral("presence 10002 4")), QStringLiteral("ok"));
        EXPECT_EQ(service.Admin(QStringLiteral("presence 10002 4")), QStringLiteral("ok"));
        expect({ 4 }, __LINE__);
        // A watch is answered, a profile noticed, a query and a relayed
        // message answered, as his visibility lets each see him.
        for (SignedInAccount* watcher : { &alice, &dave }) {
            watcher->relay.Send(corelink::FRAME_RELAY_UNWATCH, bobId);
            watcher->relay.Send(corelink::FRAME_RELAY_WATCH, bobId);
        }
        expect({ 4 }, __LINE__);
        bob->relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(40, 'p'));
        expect({ 0 }, __LINE__);
        EXPECT_EQ(AskPresence(dave.channel, BOB), strangerSees ? 4 : 1);
        EXPECT_EQ(AskPresence(alice.channel, BOB), 4);
        EXPECT_EQ(Relay(dave, bob.get(), BOB, 1), strangerSees ? "delivered" : "offline");
        EXPECT_EQ(Relay(alice, bob.get(), BOB, 2), "delivered");
        // Hidden again, he signs out: nobody hears more than that he hid.
        presence(*bob, 1);
        expect({ 1 }, __LINE__);
        bob.reset();
        EXPECT_TRUE(PumpUntil([&] { return service.Admin(QStringLiteral("online 10002")) == "no"; }, 5000));
        expect({}, __LINE__);
        // He comes back hidden and is sent away: nothing at all.
        bob = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(bob->SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 0));
        presence(*bob, 1);
        expect({}, __LINE__);
        EXPECT_EQ(service.Admin(QStringLiteral("kick 10002 -15")), QStringLiteral("ok"));
        expect({}, __LINE__);
        // Shown busy, then signing in elsewhere: off line, then busy again.
        auto again = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(again->SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 2));
        expect({ 2 }, __LINE__);
        bob = std::make_unique<SignedInAccount>();
        ASSERT_TRUE(bob->SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 2));
        expect({ 1, 2 }, __LINE__);
        EXPECT_EQ(service.Stop(), 0);
    }
}
