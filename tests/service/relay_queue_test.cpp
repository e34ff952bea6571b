// What the relay does with messages for a user whose connection cannot take
// them now: a sender's messages wait their turn with the other senders', so
// another's message never waits behind one sender's whole share, whether
// that sender is her friend or a stranger; a friend's burst while her
// connection pauses is delivered whole; and messages left with the service
// while she stays signed in are announced to her, once until she asks.
#include "service/relayqueue.h"
#include "tests/service/rawconferencepeer.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <memory>
#include <vector>

using namespace servicetest;

namespace {

constexpr int ALICE = 1;
constexpr int BOB = 2;   // Alice lists him as a friend
constexpr int CAROL = 3; // Alice lists her as a friend
constexpr int DAVE = 4;  // a stranger to Alice
constexpr int NOBODY = 999999;

using Frames = QList<QPair<uint32_t, QByteArray>>;

// Alice signed in, her relay connection a raw one with a small receive
// buffer, so that what she does not read soon waits for her on the service.
struct SlowReceiver {
    ChannelClient channel;
    std::unique_ptr<RawPeer> relay;
    Frames got;

    bool SignIn(const QString& service, const QString& local)
    {
        if (!channel.Connect(service) || channel.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")) != 0
            || !PumpUntil([&] { return !channel.token.isEmpty(); }))
            return false;
        relay = std::make_unique<RawPeer>(local, service, corelink::RELAY_PORT, 4096);
        if (!relay->Connected() || !relay->SendApplication(corelink::FRAME_RELAY_REGISTER, channel.token))
            return false;
        if (!PumpUntil([&] { return relay->Receive(&got) && !got.isEmpty(); }) || got.first().first
                != corelink::FRAME_RELAY_REGISTERED || WordAt(got.first().second, 0) != 0)
            return false;
        got.clear();
        return relay->SendApplication(corelink::FRAME_RELAY_PRESENCE, WireWriter().Int(3).Data());
    }
    // Reads until `done` holds or `ms` pass.
    bool ReadUntil(const std::function<bool()>& done, int ms = 15000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (!relay->Receive(&got))
                return false;
            if (done())
                return true;
            QCoreApplication::processEvents();
            ::usleep(1000);
        }
        return false;
    }
    qsizetype IndexOf(int sender, int tag) const
    {
        for (qsizetype i = 0; i < got.size(); ++i)
            if (got[i].first == corelink::FRAME_RELAY_DELIVER && WordAt(got[i].second, 2) == sender
                && WordAt(got[i].second, 3) == tag)
                return i;
        return -1;
    }
};

QByteArray Message(int tag, int bytes)
{
    QByteArray m(bytes, char('a' + tag % 26));
    qToBigEndian<quint32>(quint32(tag), m.data());
    return m;
}

bool Relay(SignedInAccount& from, int to, int tag, const QByteArray& bytes)
{
    return from.relay.Send(corelink::FRAME_RELAY_SEND, WireWriter().Id(1, 1, to).Int(tag).Bytes(bytes).Data());
}

// Sends a last message to nobody and waits for its refusal, which comes
// after the service has taken all the sender sent before; the tags refused
// meanwhile.
QList<int> Settle(SignedInAccount& from)
{
    constexpr int LAST = 500000;
    Relay(from, NOBODY, LAST, QByteArray("end"));
    QList<int> refused;
    PumpUntil([&] {
        while (!from.relay.frames.isEmpty()) {
            const auto f = from.relay.frames.takeFirst();
            if (f.first != corelink::FRAME_RELAY_FAILED)
                continue;
            if (WordAt(f.second, 0) == LAST)
                return true;
            refused << WordAt(f.second, 0);
        }
        return false;
    }, 30000);
    return refused;
}

struct FloodCase {
    const char* name;
    QString login;
    QString password;
    int id;
};

class RelayQueueFlood : public ::testing::TestWithParam<FloodCase>
{
};

} // namespace

// While Alice's connection takes nothing, one sender fills what may wait
// for her; then Carol writes. Once Alice reads, Carol's message comes after
// at most what her connection already held and one message of the flood:
// never behind the flooder's whole share, friend or stranger.
TEST_P(RelayQueueFlood, AnotherSendersMessageWaitsBehindOneMessageOfTheFlood)
{
    const FloodCase& c = GetParam();
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.10"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    SlowReceiver alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("127.35.10.1")));
    SignedInAccount flooder, carol;
    ASSERT_TRUE(flooder.SignIn(service.Address(), c.login, c.password));
    ASSERT_TRUE(carol.SignIn(service.Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass")));

    constexpr int FLOOD = 80;
    constexpr int BYTES = 8 * 1024;
    for (int tag = 0; tag < FLOOD; ++tag) {
        ASSERT_TRUE(Relay(flooder, ALICE, tag, Message(tag, BYTES))) << tag;
        QCoreApplication::processEvents();
    }
    const QList<int> refused = Settle(flooder);
    constexpr int CAROLS_TAG = 100000;
    ASSERT_TRUE(Relay(carol, ALICE, CAROLS_TAG, Message(CAROLS_TAG, 200)));
    ASSERT_TRUE(Settle(carol).isEmpty()) << "the other sender's message was refused";

    ASSERT_TRUE(alice.ReadUntil([&] { return alice.IndexOf(CAROL, CAROLS_TAG) >= 0; }))
        << "the other sender's message did not come";
    qint64 before = 0;
    const qsizetype carols = alice.IndexOf(CAROL, CAROLS_TAG);
    for (qsizetype i = 0; i < carols; ++i)
        if (alice.got[i].first == corelink::FRAME_RELAY_DELIVER && WordAt(alice.got[i].second, 2) == c.id)
            before += alice.got[i].second.size() + RelayQueue::KERNEL_FRAME_BYTES;
    const qint64 oneMessage = BYTES + 16 + RelayQueue::KERNEL_FRAME_BYTES;
    // The pipe, one turn of the flood, and what Alice's own buffer took
    // before she read.
    const qint64 bound = RelayQueue::Limits().pipe + std::max(oneMessage, RelayQueue::QUANTUM + oneMessage - 1)
        + 16 * 1024;
    std::printf("%s: %lld bytes of the flood came before the other sender's message (bound %lld); %d of %d refused\n",
        c.name, static_cast<long long>(before), static_cast<long long>(bound), int(refused.size()), FLOOD);
    EXPECT_LE(before, bound);
    // What was not refused comes whole and in order.
    ASSERT_TRUE(alice.ReadUntil([&] {
        int n = 0;
        for (const auto& f : alice.got)
            n += f.first == corelink::FRAME_RELAY_DELIVER && WordAt(f.second, 2) == c.id ? 1 : 0;
        return n + refused.size() >= FLOOD;
    }));
    int last = -1;
    for (const auto& f : alice.got) {
        if (f.first != corelink::FRAME_RELAY_DELIVER || WordAt(f.second, 2) != c.id)
            continue;
        const int tag = WordAt(f.second, 3);
        EXPECT_GT(tag, last);
        EXPECT_FALSE(refused.contains(tag)) << tag;
        EXPECT_EQ(f.second.mid(16), Message(tag, BYTES)) << tag;
        last = tag;
    }
    EXPECT_EQ(service.Admin(QStringLiteral("online 10001")), QStringLiteral("yes"));
    EXPECT_EQ(service.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(AnySender, RelayQueueFlood,
    ::testing::Values(FloodCase { "friend", QStringLiteral("10002"), QStringLiteral("bravo-pass"), BOB },
        FloodCase { "stranger", QStringLiteral("10004"), QStringLiteral("delta-pass"), DAVE }),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Four chats of 32 KB, in the pieces of some 900 bytes the logic layer
// sends, while Alice's connection pauses: nothing else waits for her, so
// every piece waits for her and none is refused.
TEST(RelayQueue, AFriendsBurstWhileTheReceiverPausesIsDeliveredWhole)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.11"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    SlowReceiver alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("127.35.11.1")));
    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));

    constexpr int PIECES = 4 * (32 * 1024 / 900 + 1);
    for (int tag = 0; tag < PIECES; ++tag) {
        ASSERT_TRUE(Relay(bob, ALICE, tag, Message(tag, 950))) << tag;
        QCoreApplication::processEvents();
    }
    const QList<int> refused = Settle(bob);
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " of " << PIECES << " pieces refused";
    const auto delivered = [&] {
        int n = 0;
        for (const auto& f : alice.got)
            n += f.first == corelink::FRAME_RELAY_DELIVER && WordAt(f.second, 2) == BOB ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(alice.ReadUntil([&] { return delivered() + refused.size() >= PIECES; }));
    int n = 0;
    for (const auto& f : alice.got) {
        if (f.first == corelink::FRAME_RELAY_DELIVER && WordAt(f.second, 2) == BOB) {
            EXPECT_EQ(WordAt(f.second, 3), n++);
        }
    }
    EXPECT_EQ(n + refused.size(), PIECES);
    EXPECT_EQ(service.Stop(), 0);
}

// Messages left with the service for Alice while she is signed in: she
// hears once that they wait, and again only after she asked for them.
// Nobody hears it for a user not signed in.
TEST(RelayQueue, MessagesLeftForASignedInUserAreAnnouncedOnceUntilAskedFor)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.12"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    SignedInAccount alice, bob;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));

    const auto leave = [&](int receiver, const QString& text) {
        WireWriter w;
        w.U32(15150).Id(1, 1, bob.Id()).Int(9).Int(77).Int(1).Id(1, 1, receiver);
        w.Str(QStringLiteral("2026-02-03 04:05:06"), 40).Id(1, 1, receiver).Str(text, 1800);
        return WordAt(bob.channel.Ask(w.Data()), 1);
    };
    const auto ask = [&] {
        WireWriter w;
        w.U32(15148).Id(1, 1, alice.Id()).Int(5);
        const QByteArray answer = alice.channel.Ask(w.Data());
        return WordAt(answer, 0) == 15149 && WordAt(answer, 1) == 0 ? WordAt(answer, 3) : -1;
    };
    const auto notices = [&](int ms) {
        PumpUntil([] { return false; }, ms);
        int n = 0;
        for (const auto& f : alice.relay.frames)
            n += f.first == corelink::FRAME_RELAY_MESSAGES_WAIT ? 1 : 0;
        alice.relay.frames.clear();
        return n;
    };

    ASSERT_EQ(leave(ALICE, QStringLiteral("one")), 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& f : alice.relay.frames)
            if (f.first == corelink::FRAME_RELAY_MESSAGES_WAIT)
                return true;
        return false;
    })) << "a signed-in user was not told that messages wait";
    EXPECT_EQ(notices(0), 1);
    // More while she has not asked: nothing more to tell.
    ASSERT_EQ(leave(ALICE, QStringLiteral("two")), 0);
    ASSERT_EQ(leave(ALICE, QStringLiteral("three")), 0);
    EXPECT_EQ(notices(300), 0);
    // She asks: all three come; the next one left is told again.
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(ask(), 0);
    ASSERT_EQ(leave(ALICE, QStringLiteral("four")), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& f : alice.relay.frames)
            if (f.first == corelink::FRAME_RELAY_MESSAGES_WAIT)
                return true;
        return false;
    }));
    // Dave is not signed in: nobody hears of what is left for him.
    alice.relay.frames.clear();
    bob.relay.frames.clear();
    ASSERT_EQ(leave(DAVE, QStringLiteral("for later")), 0);
    EXPECT_EQ(notices(300), 0);
    for (const auto& f : bob.relay.frames)
        EXPECT_NE(f.first, corelink::FRAME_RELAY_MESSAGES_WAIT);
    EXPECT_EQ(service.Stop(), 0);
}

namespace {

// A relay queue on its own, for one receiver at a slot whose counts the
// test sets: what she has not acknowledged, and what she sent that waits to
// be read here.
struct QueueOnItsOwn {
    static constexpr int SLOT = 7;
    RelayQueue queue;
    int unacknowledged = 0;
    int untaken = 0;
    QList<QPair<qint64, int>> sent; // sender, tag
    QList<QPair<qint64, int>> refused;

    QueueOnItsOwn()
    {
        queue.slotOf = [](qint64 receiver) { return receiver == ALICE ? SLOT : -1; };
        queue.unread = [this](int) { return unacknowledged; };
        queue.untaken = [this](int) { return untaken; };
        queue.send = [this](int, uint32_t, const QByteArray& payload) {
            sent.append({ WordAt(payload, 0), WordAt(payload, 1) });
        };
        queue.refuse = [this](qint64 sender, int tag) { refused.append({ sender, tag }); };
    }
    bool Put(qint64 sender, int tag, int bytes)
    {
        QByteArray payload = WireWriter().Int(int(sender)).Int(tag).Data();
        payload.append(QByteArray(bytes - payload.size(), 'm'));
        return queue.Put(sender, tag, ALICE, corelink::FRAME_RELAY_DELIVER, payload);
    }
};

} // namespace

// Sixty senders keep messages waiting for Alice while her pipe is full; then
// Carol writes one. Once Alice reads, Carol's message comes after one small
// turn of each sender, not after each one's large turn: on a slow link a
// round of many senders' turns stays short.
TEST(RelayQueue, AMessageWaitsBehindASmallTurnOfEachOfManySenders)
{
    EnsureApp();
    QueueOnItsOwn q;
    q.unacknowledged = RelayQueue::Limits().pipe;
    constexpr int SENDERS = 60;
    constexpr int EACH = 8;
    constexpr int BYTES = 800;
    for (int sender = 100; sender < 100 + SENDERS; ++sender)
        for (int tag = 0; tag < EACH; ++tag)
            ASSERT_TRUE(q.Put(sender, tag, BYTES)) << sender << " " << tag;
    ASSERT_TRUE(q.Put(CAROL, 1, BYTES));
    ASSERT_TRUE(q.sent.isEmpty());
    ASSERT_TRUE(q.refused.isEmpty());

    q.unacknowledged = 0;
    q.queue.Pump();
    const qsizetype carols = q.sent.indexOf(QPair<qint64, int>(CAROL, 1));
    ASSERT_GE(carols, 0);
    const qint64 before = carols * qint64(BYTES + RelayQueue::KERNEL_FRAME_BYTES);
    std::printf("%lld bytes of %d senders came before Carol's message\n", static_cast<long long>(before), SENDERS);
    EXPECT_LE(before, 64 * 1024);
    EXPECT_EQ(q.sent.size(), SENDERS * EACH + 1);
}

// Two hundred strangers and twenty senders she lists as friends keep
// messages waiting for Alice while her pipe is full; then Bob, a friend,
// writes one. Once Alice reads, a turn of the friends and one of the
// strangers come in turn: Bob's message waits behind a turn of each
// friend and as many strangers' turns, not behind every stranger's; and
// the strangers are not shut out meanwhile.
TEST(RelayQueue, AFriendsMessageWaitsBehindAsManyStrangersAsFriends)
{
    EnsureApp();
    QueueOnItsOwn q;
    constexpr int FRIENDS = 20, STRANGERS = 200, EACH = 4, BYTES = 400;
    static_assert(BYTES + RelayQueue::KERNEL_FRAME_BYTES <= RelayQueue::QUANTUM);
    const auto isFriend = [](qint64 sender) { return sender == BOB || (sender >= 100 && sender < 100 + FRIENDS); };
    q.queue.isFriend = [&](qint64 receiver, qint64 sender) { return receiver == ALICE && isFriend(sender); };
    q.unacknowledged = RelayQueue::Limits().pipe;
    // The strangers first, so that in one round of turns all of them come
    // before any friend who came after them.
    for (int tag = 0; tag < EACH; ++tag) {
        for (int sender = 1000; sender < 1000 + STRANGERS; ++sender)
            ASSERT_TRUE(q.Put(sender, tag, BYTES)) << sender << " " << tag;
        for (int sender = 100; sender < 100 + FRIENDS; ++sender)
            ASSERT_TRUE(q.Put(sender, tag, BYTES)) << sender << " " << tag;
    }
    ASSERT_TRUE(q.Put(BOB, 1, BYTES));
    ASSERT_TRUE(q.sent.isEmpty());
    ASSERT_TRUE(q.refused.isEmpty());

    q.unacknowledged = 0;
    q.queue.Pump();
    ASSERT_EQ(q.sent.size(), (FRIENDS + STRANGERS) * EACH + 1);
    const qsizetype bobs = q.sent.indexOf(QPair<qint64, int>(BOB, 1));
    ASSERT_GE(bobs, 0);
    // One message a turn: a turn of each friend, as many strangers', and a
    // turn or two already begun.
    EXPECT_LE(bobs, 2 * (FRIENDS + 1) + 2) << "Bob waited behind the strangers' turns";
    qsizetype strangers = 0;
    for (qsizetype i = 0; i < bobs; ++i)
        strangers += isFriend(q.sent[i].first) ? 0 : 1;
    EXPECT_GE(strangers, FRIENDS) << "the strangers were shut out";
    EXPECT_TRUE(q.refused.isEmpty());
}

// Whatever others send her, Alice is given nothing new while more of what
// she sent than a little waits to be read here; once it is read, what
// waited comes.
TEST(RelayQueue, AReceiverWhoseAnswersWaitToBeReadIsGivenNoMoreUntilTheyAreRead)
{
    EnsureApp();
    struct Case {
        int untaken;
        bool sentAtOnce;
    };
    const int little = int(RelayQueue::Limits().untaken);
    for (const Case c : { Case { 0, true }, Case { little, true }, Case { little + 1, false },
             Case { int(RelayQueue::Limits().pipe), false }, Case { 4 << 20, false } }) {
        QueueOnItsOwn q;
        q.untaken = c.untaken;
        ASSERT_TRUE(q.Put(BOB, 1, 200)) << c.untaken;
        EXPECT_EQ(q.sent.size(), c.sentAtOnce ? 1 : 0) << c.untaken;
        q.untaken = 0;
        q.queue.Pump();
        EXPECT_EQ(q.sent.size(), 1) << c.untaken;
        EXPECT_TRUE(q.refused.isEmpty()) << c.untaken;
    }
}

// Alice sends much herself: her own messages keep more than a little of
// hers waiting to be read. She is still fed, as many at a time as may wait
// unanswered; each frame of hers read (an answer, or her own message)
// lets one more come.
TEST(RelayQueue, AReceiverWhoSendsMuchHerselfIsStillFedAFewAtATime)
{
    EnsureApp();
    QueueOnItsOwn q;
    const int gate = RelayQueue::Limits().unanswered;
    q.untaken = 4 << 20;
    int read = 0;
    q.queue.unanswered = [&](int) { return int(q.sent.size()) - read; };
    for (int tag = 1; tag <= 3 * gate; ++tag)
        ASSERT_TRUE(q.Put(BOB, tag, 200)) << tag;
    EXPECT_EQ(q.sent.size(), gate) << "fed past what may wait unanswered, or not at all";
    q.queue.Pump();
    EXPECT_EQ(q.sent.size(), gate);
    // Frames of hers are read (her own messages wait on behind them).
    read = gate;
    q.queue.Pump();
    EXPECT_EQ(q.sent.size(), 2 * gate);
    read = 2 * gate;
    q.queue.Pump();
    EXPECT_EQ(q.sent.size(), 3 * gate);
    EXPECT_TRUE(q.refused.isEmpty());
}

// Bob's messages owe reads of Alice's connection, one each, for her
// answers. Messages of her own are not answers: each cancels one besides
// the read it took, so accounts that relay to each other do not keep
// themselves owed reads by what they send; answers cancel none.
TEST(RelayQueue, AReceiversOwnMessagesCancelReadsOwedToHer)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.16"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    SlowReceiver alice;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("127.35.16.1")));
    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    constexpr int SENT = 20;
    for (int tag = 1; tag <= SENT; ++tag)
        ASSERT_TRUE(Relay(bob, ALICE, tag, Message(tag, 100))) << tag;
    ASSERT_TRUE(alice.ReadUntil([&] { return alice.IndexOf(BOB, SENT) >= 0; }));
    const auto owed = [&] { return service.Admin(QStringLiteral("owed 10001")).toInt(); };
    ASSERT_TRUE(PumpUntil([&] { return owed() == SENT; }, 5000)) << owed();

    // Two answers, then three messages of hers to Bob.
    int delivered = 0;
    const auto aliceSends = [&](int tag) {
        return alice.relay->SendApplication(
            corelink::FRAME_RELAY_SEND, WireWriter().Id(1, 1, BOB).Int(tag).Bytes(Message(7, 100)).Data());
    };
    const auto bobGot = [&](int more) {
        return PumpUntil([&] {
            for (const auto& f : std::as_const(bob.relay.frames))
                delivered += f.first == corelink::FRAME_RELAY_DELIVER ? 1 : 0;
            bob.relay.frames.clear();
            return delivered >= more;
        }, 5000);
    };
    ASSERT_TRUE(aliceSends(-1));
    ASSERT_TRUE(aliceSends(-1));
    ASSERT_TRUE(bobGot(2));
    EXPECT_EQ(owed(), SENT - 2);
    for (int tag = 1; tag <= 3; ++tag)
        ASSERT_TRUE(aliceSends(tag)) << tag;
    ASSERT_TRUE(bobGot(5));
    EXPECT_EQ(owed(), SENT - 2 - 2 * 3);
}

// Bob answers what strangers send him, and the strangers read nothing:
// his answers wait for them until his share of all queues is full. Then
// he writes to Alice, who reads: his message goes, and his newest answer
// where he keeps the most gives way; a message to where he keeps the most
// is still refused to him.
TEST(RelayQueue, WhatNonReadersKeepOfASendersShareNeverStopsHisMessageToOneWhoReads)
{
    EnsureApp();
    RelayQueue queue;
    QList<QPair<qint64, int>> sent, refused;
    constexpr qint64 STRANGERS = 1000;
    queue.slotOf = [](qint64 receiver) { return int(receiver); };
    queue.unread = [](int slot) { return slot == ALICE ? 0 : int(RelayQueue::Limits().pipe); };
    queue.untaken = [](int) { return 0; };
    queue.send = [&](int, uint32_t, const QByteArray& payload) {
        sent.append({ WordAt(payload, 0), WordAt(payload, 1) });
    };
    queue.refuse = [&](qint64 sender, int tag) { refused.append({ sender, tag }); };
    const auto put = [&](qint64 receiver, int tag, int bytes) {
        QByteArray payload = WireWriter().Int(int(BOB)).Int(tag).Data();
        payload.append(QByteArray(bytes - payload.size(), 'a'));
        return queue.Put(BOB, tag, receiver, corelink::FRAME_RELAY_DELIVER, payload);
    };
    constexpr int BYTES = 1000;
    const qint64 cost = BYTES + RelayQueue::KERNEL_FRAME_BYTES;
    // Strangers 1000.. each keep a few of his answers; the first the most.
    int tag = 0;
    ASSERT_TRUE(put(STRANGERS, ++tag, BYTES));
    for (qint64 s = STRANGERS; queue.WaitingBytes() + cost <= RelayQueue::Limits().senderAll; ++s)
        ASSERT_TRUE(put(s, ++tag, BYTES)) << s;
    ASSERT_TRUE(sent.isEmpty());
    const int before = tag;
    EXPECT_TRUE(put(ALICE, 7777, BYTES)) << "his message to one who reads was refused";
    EXPECT_TRUE(sent.contains(QPair<qint64, int>(BOB, 7777)));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0], (QPair<qint64, int>(BOB, 2))) << "not his newest answer where he keeps the most";
    EXPECT_LE(queue.WaitingBytes(), RelayQueue::Limits().senderAll);
    // The room is full again, the most of it at one stranger: there he is
    // refused.
    ASSERT_TRUE(put(STRANGERS + 1, before + 1, BYTES));
    EXPECT_FALSE(put(STRANGERS + 1, before + 2, BYTES));
    EXPECT_EQ(refused.size(), 1);
    EXPECT_LE(queue.WaitingBytes(), RelayQueue::Limits().senderAll);
}

// An account relays at most its rate a second: a message past it is refused
// to its sender, never dropped unanswered. Her answers to what others send
// her do not count against her rate: each message relayed to her pays for
// one answer past it, so however many write to her, her own messages go.
TEST(RelayQueue, MessagesPastTheRateAreRefusedAndAnswersToWhatSheIsSentDoNotCount)
{
    EnsureApp();
    constexpr int RATE = 20;
    RunningService service(QStringLiteral("127.35.0.13"));
    service.extraArgs = { QStringLiteral("--relay-rate"), QString::number(RATE) };
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    SignedInAccount alice, bob;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    const auto deliveredTo = [](SignedInAccount& who, int sender, int firstTag, int count) {
        int n = 0;
        for (const auto& f : who.relay.frames) {
            const int tag = WordAt(f.second, 3);
            n += f.first == corelink::FRAME_RELAY_DELIVER && WordAt(f.second, 2) == sender && tag >= firstTag
                    && tag < firstTag + count
                ? 1
                : 0;
        }
        return n;
    };
    const auto aNewSecond = [] { PumpUntil([] { return false; }, 1100); };

    // Bob sends three seconds' worth at once: what passes his rate is
    // refused to him, the rest reaches Alice; nothing vanishes.
    constexpr int BURST = 3 * RATE;
    for (int tag = 1; tag <= BURST; ++tag)
        ASSERT_TRUE(Relay(bob, alice.Id(), tag, Message(tag, 64))) << tag;
    aNewSecond();
    const QList<int> refused = Settle(bob);
    PumpUntil([&] { return deliveredTo(alice, bob.Id(), 1, BURST) + refused.size() >= BURST; }, 5000);
    const int delivered = deliveredTo(alice, bob.Id(), 1, BURST);
    EXPECT_EQ(delivered + refused.size(), BURST) << "messages past the rate vanished unanswered";
    EXPECT_LE(delivered, 2 * RATE) << "the rate was not kept";
    alice.relay.frames.clear();

    // He then writes to her within his rate, a second's worth at a time;
    // she answers all at once and writes as much as her rate of her own.
    constexpr int HIS = 3 * RATE;
    aNewSecond();
    for (int batch = 0; batch < HIS / RATE; ++batch) {
        for (int i = 0; i < RATE; ++i)
            ASSERT_TRUE(Relay(bob, alice.Id(), 100 + batch * RATE + i, Message(i, 64)));
        aNewSecond();
    }
    ASSERT_TRUE(PumpUntil([&] { return deliveredTo(alice, bob.Id(), 100, HIS) == HIS; }, 5000));
    bob.relay.frames.clear();
    for (int i = 0; i < HIS; ++i)
        ASSERT_TRUE(Relay(alice, bob.Id(), -1, Message(i, 32)));
    for (int i = 0; i < RATE; ++i)
        ASSERT_TRUE(Relay(alice, bob.Id(), 1000 + i, Message(i, 64)));
    aNewSecond();
    const QList<int> hersRefused = Settle(alice);
    PumpUntil([&] { return deliveredTo(bob, alice.Id(), -1, 1) == HIS && deliveredTo(bob, alice.Id(), 1000, RATE) == RATE; },
        5000);
    EXPECT_EQ(deliveredTo(bob, alice.Id(), -1, 1), HIS) << "her answers used up her rate";
    EXPECT_EQ(deliveredTo(bob, alice.Id(), 1000, RATE), RATE) << "her own messages did not go";
    EXPECT_TRUE(hersRefused.isEmpty()) << hersRefused.size() << " of hers refused";

    // Answers beyond what she was sent count against her rate as any
    // message: of the burst's messages she was paid for as many answers as
    // reached her, and has used none of them yet.
    aNewSecond();
    bob.relay.frames.clear();
    constexpr int ANSWERS = 5 * RATE;
    for (int i = 0; i < ANSWERS; ++i)
        ASSERT_TRUE(Relay(alice, bob.Id(), -1, Message(i, 32)));
    aNewSecond();
    const int answersRefused = int(Settle(alice).size());
    PumpUntil([&] { return deliveredTo(bob, alice.Id(), -1, 1) + answersRefused >= ANSWERS; }, 5000);
    EXPECT_LE(deliveredTo(bob, alice.Id(), -1, 1), delivered + 2 * RATE) << "answers nobody was sent passed the rate";
    EXPECT_EQ(deliveredTo(bob, alice.Id(), -1, 1) + answersRefused, ANSWERS);

    // Messages that carry the answers' tag pay her nothing; she answers them
    // all the same, and her own messages still go, at her full rate.
    aNewSecond();
    for (int i = 0; i < RATE; ++i)
        ASSERT_TRUE(Relay(bob, alice.Id(), -1, Message(i, 32)));
    ASSERT_TRUE(PumpUntil([&] { return deliveredTo(alice, bob.Id(), -1, 1) == RATE; }, 5000));
    aNewSecond();
    bob.relay.frames.clear();
    for (int i = 0; i < RATE; ++i)
        ASSERT_TRUE(Relay(alice, bob.Id(), -1, Message(i, 32)));
    for (int i = 0; i < RATE; ++i)
        ASSERT_TRUE(Relay(alice, bob.Id(), 2000 + i, Message(i, 64)));
    aNewSecond();
    const QList<int> lastRefused = Settle(alice);
    PumpUntil([&] { return deliveredTo(bob, alice.Id(), 2000, RATE) + lastRefused.size() >= RATE; }, 5000);
    EXPECT_EQ(deliveredTo(bob, alice.Id(), 2000, RATE), RATE) << "answers to answer-tagged messages used up her rate";
    EXPECT_EQ(service.Stop(), 0);
}

// What the relay keeps for an account that relayed (its rates, its answer
// credits) ends with the sign-in: accounts signing in, relaying and leaving
// in turn leave nothing behind.
TEST(RelayQueue, WhatTheRelayKeepsForAnAccountEndsWithItsSignIn)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.35.0.14"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    const QString logins[] = { QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10004") };
    const QString passwords[] = { QStringLiteral("alpha-pass"), QStringLiteral("bravo-pass"),
        QStringLiteral("delta-pass") };
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<SignedInAccount>> accounts;
        for (int i = 0; i < 3; ++i) {
            accounts.push_back(std::make_unique<SignedInAccount>());
            ASSERT_TRUE(accounts.back()->SignIn(service.Address(), logins[i], passwords[i])) << i;
        }
        // Each writes to the next, answers, and writes to nobody.
        for (int i = 0; i < 3; ++i) {
            SignedInAccount& from = *accounts[i];
            ASSERT_TRUE(Relay(from, accounts[(i + 1) % 3]->Id(), 10 + i, Message(i, 64)));
            ASSERT_TRUE(Relay(from, accounts[(i + 1) % 3]->Id(), -1, Message(i, 32)));
            ASSERT_TRUE(Relay(from, NOBODY, 20 + i, Message(i, 32)));
        }
        for (int i = 0; i < 3; ++i)
            Settle(*accounts[i]);
        ASSERT_TRUE(PumpUntil(
            [&] { return service.Admin(QStringLiteral("relay-accounts")).startsWith(QStringLiteral("3 ")); }, 5000))
            << service.Admin(QStringLiteral("relay-accounts")).toStdString();
        for (const QString& login : logins)
            EXPECT_EQ(service.Admin(QStringLiteral("kick %1 -15").arg(login)), QStringLiteral("ok")) << login.toStdString();
        EXPECT_EQ(service.Admin(QStringLiteral("relay-accounts")).toStdString(), "0 0 0");
    }
    EXPECT_EQ(service.Stop(), 0);
}
