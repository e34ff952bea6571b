// Conferences under attack, each alongside real members who join with
// their tokens and talk: a party that knows the conference's id announces a
// joined member's id, or writes its frames under a member's id; squats on a
// member's id before he comes, again and again; floods of idle connections on the conference port,
// from one address and from many; announcements of made-up ids that never
// join.
#include "tests/service/rawconferencepeer.h"
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace servicetest;

namespace {

constexpr int JOIN_WAIT_MS = 3000;
// The member room of a conference's session.
constexpr int SESSION_ROOM = corelink::MAX_CONF_MEMBERS + 10;

class ConferenceAttackTest : public ::testing::Test
{
protected:
    void StartService(const QString& address)
    {
        EnsureApp();
        service = std::make_unique<RunningService>(address);
        service->extraArgs = QStringList { QStringLiteral("--conference-join-wait-ms"), QString::number(JOIN_WAIT_MS) };
        ASSERT_TRUE(service->Start()) << service->Output().toStdString();
        ASSERT_TRUE(alice.SignIn(service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
        ASSERT_TRUE(bob.SignIn(service->Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    }

    // The member joins with its token; true when the service said yes.
    bool Join(ConferenceMember& m, SignedInAccount& who, const QByteArray& id, const char* nick)
    {
        return m.Connect(service->Address(), id, who.Id(), who.channel.token)
            && m.Join(who.channel.token, QByteArray(nick)) == 0;
    }

    // `count` numbered voice packets from one member reach the other, each
    // under the sender's id, and nothing else comes as voice.
    static void ExpectVoice(ConferenceMember& from, ConferenceMember& to, int senderId, int count)
    {
        to.frames.clear();
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(from.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(40, char(i))));
        ASSERT_TRUE(PumpUntil([&] { return to.Count(corelink::FRAME_CONF_VOICE) >= count; }));
        PumpUntil([] { return false; }, 200);
        ASSERT_EQ(to.Count(corelink::FRAME_CONF_VOICE), count);
        for (int i = 1; i <= count; ++i) {
            const QByteArray voice = to.Take(corelink::FRAME_CONF_VOICE, 0);
            EXPECT_EQ(WordAt(voice, 2), senderId);
            EXPECT_EQ(WordAt(voice, 3), i);
        }
    }

    std::unique_ptr<RunningService> service;
    SignedInAccount alice;
    SignedInAccount bob;
};

TEST_F(ConferenceAttackTest, AJoinedMembersIdStaysWithItsConnection)
{
    StartService(QStringLiteral("127.0.65.21"));
    const QByteArray id = alice.Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember a, b;
    ASSERT_TRUE(Join(a, alice, id, "Alice"));
    ASSERT_TRUE(Join(b, bob, id, "Bob"));

    // Somebody who never signed in announces Bob's id, through the kernel
    // and by hand: refused, and Bob's place is his.
    ConferenceMember forger;
    EXPECT_FALSE(forger.Connect(service->Address(), id, bob.Id()));
    if (forger.session)
        for (int i = 1; i <= 3; ++i)
            forger.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(900 + i).Data() + QByteArray(40, 'x'));
    RawPeer raw(QStringLiteral("127.0.65.121"), service->Address());
    ASSERT_TRUE(raw.Announce(id, bob.Id()));
    PumpUntil([] { return false; }, 300);
    ExpectVoice(b, a, bob.Id(), 5);
    ExpectVoice(a, b, alice.Id(), 5);

    // A connection without a valid token is not heard, its join included,
    // and keeps no place: the same connection's voice goes nowhere.
    ConferenceMember stranger;
    ASSERT_TRUE(stranger.Connect(service->Address(), id, 4242));
    EXPECT_EQ(stranger.Join(QByteArray(corelink::TOKEN_BYTES, 'z'), QByteArray("Eve"), 500), INT_MIN);
    a.frames.clear();
    for (int i = 1; i <= 3; ++i)
        stranger.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(40, 'e'));
    ExpectVoice(b, a, bob.Id(), 3);
}

TEST_F(ConferenceAttackTest, IdleFloodsLeaveRoomForMembers)
{
    ASSERT_TRUE(RaiseOpenFiles(2048 + 512)) << "the test needs 2560 open files";
    StartService(QStringLiteral("127.0.65.22"));
    struct Case {
        const char* name;
        int addresses;
        int each;
    };
    const Case cases[] = { { "one address", 1, 2048 }, { "many addresses", 32, 64 } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray id = alice.Create();
        ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
        // Alice joined before the flood; Bob comes in the middle of it.
        ConferenceMember a, b;
        ASSERT_TRUE(Join(a, alice, id, "Alice"));
        std::vector<std::unique_ptr<RawPeer>> flood;
        for (int n = 0; n < c.addresses; ++n) {
            const QString local = QStringLiteral("127.0.%1.%2").arg(66 + round).arg(n + 1);
            for (int i = 0; i < c.each; ++i)
                flood.push_back(std::make_unique<RawPeer>(local, service->Address()));
        }
        ASSERT_TRUE(Join(b, bob, id, "Bob"));
        ExpectVoice(a, b, alice.Id(), 5);
        ExpectVoice(b, a, bob.Id(), 5);
        // Past the join wait the idle ones are gone, the members are not.
        PumpUntil([] { return false; }, JOIN_WAIT_MS + 1500);
        ExpectVoice(b, a, bob.Id(), 5);
        ExpectVoice(a, b, alice.Id(), 5);
        a.Leave();
        b.Leave();
        ++round;
    }
}

TEST_F(ConferenceAttackTest, AnnouncementsThatNeverJoinHoldNoPlace)
{
    StartService(QStringLiteral("127.0.65.23"));
    struct Case {
        const char* name;
        int connections;
        int idsEach;
    };
    const Case cases[] = { { "one connection, many ids", 1, SESSION_ROOM }, { "many connections", SESSION_ROOM, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray id = alice.Create();
        ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
        std::vector<std::unique_ptr<RawPeer>> peers;
        int next = 5000;
        for (int n = 0; n < c.connections; ++n) {
            // Two addresses, within what one address may hold.
            const QString local = QStringLiteral("127.0.65.%1").arg(130 + n % 2);
            peers.push_back(std::make_unique<RawPeer>(local, service->Address()));
            for (int i = 0; i < c.idsEach; ++i)
                ASSERT_TRUE(peers.back()->Announce(id, next++));
        }
        PumpUntil([] { return false; }, 500);
        ConferenceMember a, b;
        ASSERT_TRUE(Join(a, alice, id, "Alice"));
        ASSERT_TRUE(Join(b, bob, id, "Bob"));
        ExpectVoice(b, a, bob.Id(), 5);
        ExpectVoice(a, b, alice.Id(), 5);
        a.Leave();
        b.Leave();
    }
}

// A party that knows only the conference's id joins under an id of its own
// and writes voice and a leave as Bob's, and frames straight to Alice as the
// service's: none of it reaches Alice, and Bob stays, heard.
TEST_F(ConferenceAttackTest, FramesUnderAnotherMembersIdAreDropped)
{
    StartService(QStringLiteral("127.0.65.24"));
    const QByteArray id = alice.Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember a, b;
    ASSERT_TRUE(Join(a, alice, id, "Alice"));
    ASSERT_TRUE(Join(b, bob, id, "Bob"));
    ExpectVoice(b, a, bob.Id(), 2);

    RawPeer eve(QStringLiteral("127.0.65.124"), service->Address());
    ASSERT_TRUE(eve.Announce(id, 4242));
    ASSERT_EQ(eve.AnnounceAnswer(), 0);
    a.frames.clear();
    const QByteArray noise = QByteArray(40, 'x');
    int counter = 1000000;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(eve.SendAs(bob.Id(), corelink::FRAME_CONF_VOICE, WireWriter().Int(900 + i).Data() + noise, ++counter));
    ASSERT_TRUE(eve.SendAs(bob.Id(), corelink::FRAME_CONF_LEAVE, QByteArray(), ++counter));
    const QByteArray asBob = WireWriter().Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, bob.Id()).Data();
    ASSERT_TRUE(eve.SendAs(-1, corelink::FRAME_CONF_VOICE, asBob + WireWriter().Int(7).Data() + noise, ++counter,
        alice.Id()));
    ASSERT_TRUE(eve.SendAs(-1, corelink::FRAME_CONF_MEMBER, WireWriter().Int(2).Data() + asBob, ++counter, alice.Id()));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(a.Count(corelink::FRAME_CONF_VOICE), 0);
    EXPECT_EQ(a.Count(corelink::FRAME_CONF_MEMBER), 0);
    ExpectVoice(b, a, bob.Id(), 5);
    ExpectVoice(a, b, alice.Id(), 5);
}

// Connections nobody vouched for (no token shown as they announced
// themselves) are heard by nobody: not the members, whatever they address
// to them or to everyone and under whichever id, and not the service, not
// even a join with Bob's valid token from a connection that took his id
// without it. Nobody announces the service's own id. Bob, coming with his
// token amid a flood of claims with made-up tokens, takes his id at once
// and is heard.
TEST_F(ConferenceAttackTest, AConnectionNobodyVouchedForIsHeardByNobody)
{
    StartService(QStringLiteral("127.0.65.26"));
    const QByteArray id = alice.Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember a;
    ASSERT_TRUE(Join(a, alice, id, "Alice"));

    RawPeer early(QStringLiteral("127.0.65.126"), service->Address());
    ASSERT_TRUE(early.Announce(id, bob.Id()));
    ASSERT_EQ(early.AnnounceAnswer(), 0);
    RawPeer eve(QStringLiteral("127.0.65.127"), service->Address());
    ASSERT_TRUE(eve.Announce(id, 4242));
    ASSERT_EQ(eve.AnnounceAnswer(), 0);
    RawPeer asService(QStringLiteral("127.0.65.128"), service->Address());
    ASSERT_TRUE(asService.AnnounceId(id, corelink::SERVICE_UNIT_TYPE, corelink::SERVICE_CLUSTER, corelink::SERVICE_UNIT_ID));
    EXPECT_NE(asService.AnnounceAnswer(), 0);

    a.frames.clear();
    ASSERT_TRUE(early.SendAs(bob.Id(), corelink::FRAME_CONF_JOIN, bob.channel.token + QByteArray("Bob"), 0));
    const QByteArray ghost
        = WireWriter().Int(1).Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, 4343).Data() + QByteArray("Ghost");
    const QByteArray voice = WireWriter().Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, bob.Id()).Data()
        + WireWriter().Int(1).Data() + QByteArray(40, 'x');
    int counter = 1000000;
    const struct {
        RawPeer* peer;
        int own;
    } peers[] = { { &early, bob.Id() }, { &eve, 4242 }, { &asService, -1 } };
    for (const auto& p : peers) {
        for (int from : { p.own, -1 }) {
            for (int to : { RawPeer::TO_EVERYONE, alice.Id() }) {
                ASSERT_TRUE(p.peer->SendAs(from, corelink::FRAME_CONF_MEMBER, ghost, ++counter, to));
                ASSERT_TRUE(p.peer->SendAs(from, corelink::FRAME_CONF_VOICE, voice, ++counter, to));
                ASSERT_TRUE(p.peer->SendAs(
                    from, corelink::FRAME_CONF_BROKEN, WireWriter().Int(corelink::CONF_BROKEN).Data(), ++counter, to));
            }
        }
    }
    PumpUntil([] { return false; }, 1000);
    EXPECT_TRUE(a.frames.isEmpty()) << a.frames.size() << " frame(s), the first of type " << (a.frames.isEmpty() ? 0 : a.frames.first().first);

    // Claims with made-up tokens for Bob's id and others, from many
    // connections, again and again while Bob comes.
    std::vector<std::unique_ptr<RawPeer>> claimants;
    for (int n = 0; n < 160; ++n)
        claimants.push_back(
            std::make_unique<RawPeer>(QStringLiteral("127.0.65.%1").arg(140 + n % 4), service->Address()));
    int claims = 0;
    const auto claimAll = [&] {
        for (size_t n = 0; n < claimants.size(); ++n)
            claims += claimants[n]->Announce(id, n % 2 ? bob.Id() : 6000 + int(n), QByteArray(corelink::TOKEN_BYTES, 'q'))
                ? 1
                : 0;
    };
    claimAll();
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, claimAll);
    flood.start(20);
    ConferenceMember b;
    ASSERT_EQ(b.ConnectAndJoin(service->Address(), id, bob.Id(), bob.channel.token, QByteArray("Bob")), 0);
    PumpUntil([] { return false; }, 200);
    flood.stop();
    EXPECT_GT(claims, 2 * 160);
    ExpectVoice(b, a, bob.Id(), 5);
    ExpectVoice(a, b, alice.Id(), 5);
}

// Bob's id is held by connections that showed no valid token: one that took
// it before he came, one that takes it again the moment it is free, and his
// own earlier connection gone silent. Each time Bob's new connection, with
// his token, is in at its first try and heard; afterwards nobody without his
// token can take his place.
TEST_F(ConferenceAttackTest, AnIdHeldWithoutItsTokenGoesToItsOwner)
{
    StartService(QStringLiteral("127.0.65.25"));
    enum class Hold { SQUATTER_FIRST, SQUATTER_LOOP, SILENT_LINK };
    struct Case {
        const char* name;
        Hold hold;
    };
    const Case cases[] = { { "squatter first", Hold::SQUATTER_FIRST }, { "squatter in a loop", Hold::SQUATTER_LOOP },
        { "silent link, then a new connection", Hold::SILENT_LINK } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray id = alice.Create();
        ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
        ConferenceMember a;
        ASSERT_TRUE(Join(a, alice, id, "Alice"));
        const QString local = QStringLiteral("127.0.%1.125").arg(65 + round++);
        std::unique_ptr<RawPeer> holder = std::make_unique<RawPeer>(local, service->Address());
        // Bob's own connection shows his token as it announces itself.
        ASSERT_TRUE(holder->Announce(id, bob.Id(), c.hold == Hold::SILENT_LINK ? bob.channel.token : QByteArray()));
        ASSERT_EQ(holder->AnnounceAnswer(), 0);
        if (c.hold == Hold::SILENT_LINK) {
            // Bob's own connection joins with his token, then goes silent.
            ASSERT_TRUE(holder->SendAs(
                bob.Id(), corelink::FRAME_CONF_JOIN, bob.channel.token + QByteArray("Bob"), 0));
            ASSERT_TRUE(PumpUntil([&] { return a.Count(corelink::FRAME_CONF_MEMBER) == 1; }, 3000)) << service->Output().toStdString();
            a.frames.clear();
        }
        // Squatters on three connections announce the id every 20 ms, so
        // that one takes it again within 20 ms of its release; every tenth
        // time the oldest connection is dropped for a new one.
        std::vector<std::unique_ptr<RawPeer>> squatters;
        QTimer loop;
        int announced = 0, ticks = 0;
        QObject::connect(&loop, &QTimer::timeout, [&] {
            if (++ticks % 10 == 0 || squatters.size() < 3) {
                if (squatters.size() >= 3)
                    squatters.erase(squatters.begin());
                squatters.push_back(std::make_unique<RawPeer>(local, service->Address()));
            }
            for (const auto& s : squatters)
                announced += s->Announce(id, bob.Id()) ? 1 : 0;
        });
        if (c.hold == Hold::SQUATTER_LOOP) {
            squatters.push_back(std::move(holder));
            loop.start(20);
        }

        ConferenceMember b;
        ASSERT_EQ(b.ConnectAndJoin(service->Address(), id, bob.Id(), bob.channel.token, QByteArray("Bob")), 0);
        ExpectVoice(b, a, bob.Id(), 5);
        ExpectVoice(a, b, alice.Id(), 5);
        if (c.hold == Hold::SQUATTER_LOOP) {
            EXPECT_GT(announced, 5);
        }

        // Nobody without Bob's token takes his place now: not with no
        // credentials, not with a made-up token.
        loop.stop();
        RawPeer late(local, service->Address());
        ASSERT_TRUE(late.Announce(id, bob.Id()));
        EXPECT_EQ(late.AnnounceAnswer(), -895);
        RawPeer forged(local, service->Address());
        ASSERT_TRUE(forged.Announce(id, bob.Id(), QByteArray(corelink::TOKEN_BYTES, 'z')));
        EXPECT_EQ(forged.AnnounceAnswer(500), INT_MIN);
        ExpectVoice(b, a, bob.Id(), 3);
        holder.reset();
        squatters.clear();
        a.Leave();
        b.Leave();
    }
}

} // namespace

namespace {

// Whether the service closed the raw peer's connection.
bool Closed(RawPeer& peer)
{
    QList<QPair<uint32_t, QByteArray>> frames;
    return !peer.Receive(&frames);
}

} // namespace

// One account's token announced again and again on new connections of one
// address: each new connection takes the member's id over and the one it
// replaced is trusted no longer, so the address keeps no more than its
// share and the account's few, and another member from another address
// joins within one join wait meanwhile. A member that joined and then left,
// but stays connected, is not trusted either: it goes after the join wait.
TEST_F(ConferenceAttackTest, TrustEndsWithTheMembership)
{
    ASSERT_TRUE(RaiseOpenFiles(1024)) << "the test needs 1024 open files";
    StartService(QStringLiteral("127.0.65.26"));
    constexpr int CLAIMS = 300, SHARE = 64, HOLDER = 4;
    const QByteArray id = alice.Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember b;
    std::vector<std::unique_ptr<RawPeer>> claims;
    for (int i = 0; i < CLAIMS; ++i) {
        claims.push_back(std::make_unique<RawPeer>(QStringLiteral("127.0.70.1"), service->Address()));
        ASSERT_TRUE(claims.back()->Announce(id, alice.Id(), alice.channel.token)) << i;
        ASSERT_EQ(claims.back()->AnnounceAnswer(), 0) << i;
        if (i == CLAIMS / 2) {
            QElapsedTimer took;
            took.start();
            ASSERT_EQ(b.ConnectAndJoin(service->Address(), id, bob.Id(), bob.channel.token, QByteArray("Bob")), 0);
            EXPECT_LT(took.elapsed(), JOIN_WAIT_MS);
        }
    }
    int open = 0;
    PumpUntil(
        [&] {
            open = 0;
            for (auto& c : claims)
                open += Closed(*c) ? 0 : 1;
            return open <= SHARE + HOLDER;
        },
        2000);
    EXPECT_LE(open, SHARE + HOLDER);
    EXPECT_FALSE(Closed(*claims.back()));

    // Alice's id on a connection that joins with her token, then leaves.
    const QByteArray other = alice.Create();
    ASSERT_EQ(other.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember witness;
    ASSERT_EQ(witness.ConnectAndJoin(service->Address(), other, bob.Id(), bob.channel.token, QByteArray("Bob")), 0);
    RawPeer left(QStringLiteral("127.0.70.2"), service->Address());
    ASSERT_TRUE(left.Announce(other, alice.Id(), alice.channel.token));
    ASSERT_EQ(left.AnnounceAnswer(), 0);
    ASSERT_TRUE(left.SendAs(alice.Id(), corelink::FRAME_CONF_JOIN, alice.channel.token + QByteArray("Alice"), 0));
    ASSERT_TRUE(PumpUntil([&] { return witness.Count(corelink::FRAME_CONF_MEMBER) == 1; }, 3000));
    ASSERT_TRUE(left.SendAs(alice.Id(), corelink::FRAME_CONF_LEAVE, QByteArray(), 1));
    ASSERT_TRUE(PumpUntil([&] { return witness.Count(corelink::FRAME_CONF_MEMBER) == 2; }, 3000));
    EXPECT_TRUE(PumpUntil([&] { return Closed(left); }, JOIN_WAIT_MS * 3));
    witness.Leave();
    b.Leave();
}

namespace {

// The service's places: conferences in all, and a creator's.
constexpr int kConferences = 256;
constexpr int kPerCreator = 4;
// Conferences one account may be a member of at once.
constexpr int kMemberships = 3;
// Places in their grace at once.
constexpr int kInGrace = kConferences / 16;

// Every conference place is taken by accounts of one party, all from one
// address, with the unused lifetime shortened; Alice and Bob are real users.
class ConferencePlaces : public ::testing::Test
{
protected:
    // Starts the service with Alice, Bob and `holderCount` holders (logins
    // from 20000) and signs them all in.
    void Start(const QString& address, int holderCount, int unusedMs)
    {
        holders.clear();
        entered.clear();
        alice = std::make_unique<SignedInAccount>();
        bob = std::make_unique<SignedInAccount>();
        service.reset();
        EnsureApp();
        QByteArray seed = R"({"accounts": [{"login": "10001", "password": "alpha-pass", "nickname": "Alice"},
                                           {"login": "10002", "password": "bravo-pass", "nickname": "Bob"})";
        for (int i = 0; i < holderCount; ++i)
            seed += QStringLiteral(R"(, {"login": "%1", "password": "hold-pass", "nickname": "H%1"})")
                        .arg(20000 + i)
                        .toUtf8();
        seed += "]}";
        service = std::make_unique<RunningService>(address);
        service->seed = seed;
        service->extraArgs = QStringList { QStringLiteral("--per-address"), QStringLiteral("0"),
            QStringLiteral("--conference-unused-ms"), QString::number(unusedMs) };
        ASSERT_TRUE(service->Start()) << service->Output().toStdString();
        ASSERT_TRUE(alice->SignIn(service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"), 3, aliceFrom));
        ASSERT_TRUE(bob->SignIn(service->Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass"), 3, bobFrom));
        for (int i = 0; i < holderCount; ++i) {
            holders.push_back(std::make_unique<SignedInAccount>());
            ASSERT_TRUE(holders.back()->SignIn(service->Address(), QString::number(20000 + i), QStringLiteral("hold-pass"),
                3, holderFrom ? holderFrom(i) : QString()));
        }
    }
    bool Listed(const QByteArray& id) const
    {
        return service->Admin(QStringLiteral("conference-ids")).contains(QString::fromLatin1(id.toHex()));
    }
    // A connection of the account's own shows his token for the conference
    // and, when `join`, joins it: he sits alone in it. Null when it could
    // not.
    std::unique_ptr<RawPeer> Enter(SignedInAccount& who, const QByteArray& id, bool join)
    {
        auto peer = std::make_unique<RawPeer>(
            QStringLiteral("127.0.81.%1").arg(1 + m_nEntered++ % 32), service->Address());
        if (!peer->Announce(id, who.Id(), who.channel.token) || peer->AnnounceAnswer() != 0)
            return nullptr;
        if (join && !peer->SendAs(who.Id(), corelink::FRAME_CONF_JOIN, who.channel.token + QByteArray("H"), 0))
            return nullptr;
        return peer;
    }
    // The holder makes a conference and enters it as told; its id, empty
    // when either failed.
    QByteArray MakeAndEnter(SignedInAccount& who, bool enter, bool join)
    {
        const QByteArray id = who.Create();
        if (id.size() != corelink::SESSION_ID_BYTES)
            return {};
        if (enter) {
            entered.push_back(Enter(who, id, join));
            if (!entered.back())
                return {};
        }
        return id;
    }
    // Holders from `first` on make `places` conferences and sit alone in
    // them, as many each as an account may be in; the next holder's index.
    int SitAlone(int places, int first)
    {
        for (int p = 0; p < places; ++p)
            if (MakeAndEnter(*holders[size_t(first + p / kMemberships)], true, true).isEmpty())
                return -1;
        return first + (places + kMemberships - 1) / kMemberships;
    }
    // Starts the service with holders for all places, and holders after the
    // first `free` sit alone in all but those.
    bool SitAloneInAllBut(const QString& address, int free)
    {
        const int sitting = kConferences - free;
        const int sitters = (sitting + kMemberships - 1) / kMemberships;
        Start(address, free + sitters, 60000);
        return SitAlone(sitting, free) == free + sitters;
    }
    // Every place but `free` taken: the others sit alone in all the rest
    // but three; the flooder (the holder after them) sits alone in two and
    // never joins a third. The flooder; null when a place was not taken.
    SignedInAccount* FillWithAFlooder(int free)
    {
        const int places = kConferences - 3 - free;
        const int others = SitAlone(places, 0);
        if (others != (places + kMemberships - 1) / kMemberships)
            return nullptr;
        SignedInAccount& flooder = *holders[size_t(others)];
        for (int k = 0; k < 3; ++k)
            if (MakeAndEnter(flooder, k < 2, k < 2).isEmpty())
                return nullptr;
        return &flooder;
    }
    static void Wait(qint64 ms) { PumpUntil([] { return false; }, int(std::max<qint64>(ms, 0))); }
    // The account calls, his client joins and waits alone for `ringMs`, and
    // leaves: the call's id once it is gone, empty when it did not go.
    QByteArray UnansweredCall(SignedInAccount& who, int ringMs)
    {
        const QByteArray id = who.Create();
        if (id.size() != corelink::SESSION_ID_BYTES)
            return {};
        ConferenceMember m;
        if (m.ConnectAndJoin(service->Address(), id, who.Id(), who.channel.token, QByteArray("C")) != 0)
            return {};
        Wait(ringMs);
        m.Leave();
        return PumpUntil([&] { return !Listed(id); }, 5000) ? id : QByteArray();
    }

    // Where Alice, Bob and each holder sign in from (the others' network
    // when empty).
    QString aliceFrom;
    QString bobFrom;
    std::function<QString(int holder)> holderFrom;
    std::unique_ptr<RunningService> service;
    std::unique_ptr<SignedInAccount> alice;
    std::unique_ptr<SignedInAccount> bob;
    std::vector<std::unique_ptr<SignedInAccount>> holders;
    std::vector<std::unique_ptr<RawPeer>> entered;

private:
    int m_nEntered = 0;
};

// Alice's four conferences are in use: Bob with her in three (as many as
// one account may be in), two more holders in the fourth; the holders'
// hold every other place, never joined (at once) or sat alone in past the
// unused lifetime. A new conference takes the place of one of the
// holders', never of one in use, though Alice's are the oldest and, once
// they are past the lifetime, she holds the most.
TEST_F(ConferencePlaces, ConferencesNobodyIsInGiveWayToANewOneNeverOneInUse)
{
    constexpr int kEach = kPerCreator - 1;
    constexpr int kHolders = (kConferences - kPerCreator) / kEach;
    for (const bool sitAlone : { false, true }) {
        SCOPED_TRACE(sitAlone ? "sitting alone" : "never joining");
        // Never joined, they would go after the lifetime by themselves.
        const int unusedMs = sitAlone ? 1000 : 60000;
        Start(QStringLiteral("127.0.65.%1").arg(sitAlone ? 32 : 31), kHolders + 2, unusedMs);
        std::vector<QByteArray> used;
        std::vector<std::unique_ptr<ConferenceMember>> talking;
        for (int k = 0; k < kPerCreator; ++k) {
            used.push_back(alice->Create());
            ASSERT_EQ(used.back().size(), corelink::SESSION_ID_BYTES);
            const bool last = k == kPerCreator - 1;
            for (SignedInAccount* who : { last ? holders[kHolders].get() : alice.get(),
                     last ? holders[kHolders + 1].get() : bob.get() }) {
                talking.push_back(std::make_unique<ConferenceMember>());
                ASSERT_EQ(talking.back()->ConnectAndJoin(
                              service->Address(), used.back(), who->Id(), who->channel.token, QByteArray("A")),
                    0);
            }
        }
        for (int h = 0; h < kHolders; ++h)
            for (int k = 0; k < kEach; ++k)
                ASSERT_FALSE(MakeAndEnter(*holders[size_t(h)], sitAlone, sitAlone).isEmpty());
        EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
        if (sitAlone)
            Wait(unusedMs + 500);
        // Every place is taken: Bob's call still gets one, and Alice's stay.
        const QByteArray bobs = bob->Create();
        ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES);
        for (const QByteArray& id : used)
            EXPECT_TRUE(Listed(id));
        for (auto& m : talking)
            m->Leave();
    }
}

// Every place is taken, one of them by a conference its holder never
// joined. Alice's new conference takes that place; the holder asks anew at
// once, before her client joins: her place is not taken from her, and she
// joins it.
TEST_F(ConferencePlaces, ACreateBetweenHerCreateAndHerJoinDoesNotTakeHerPlace)
{
    constexpr int kOthers = (kConferences - 3 + kMemberships - 1) / kMemberships;
    Start(QStringLiteral("127.0.65.43"), kOthers + 1, 60000);
    SignedInAccount* const filled = FillWithAFlooder(0);
    ASSERT_NE(filled, nullptr);
    SignedInAccount& flooder = *filled;
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    Wait(1000);
    const QByteArray hers = alice->Create();
    ASSERT_EQ(hers.size(), corelink::SESSION_ID_BYTES) << "the place nobody joined did not give way";
    // (Past the moment the place given way leaves the kernel.)
    Wait(700);
    EXPECT_NE(flooder.Create().size(), corelink::SESSION_ID_BYTES) << "he took a place";
    EXPECT_TRUE(Listed(hers)) << "her place was taken before she joined";
    ConferenceMember a;
    EXPECT_EQ(a.ConnectAndJoin(service->Address(), hers, alice->Id(), alice->channel.token, QByteArray("A")), 0);
    a.Leave();
}

// Alice called and nobody answered: she sat alone in her conference and
// left it. Every place is taken again when she calls anew, one of them by
// a conference its holder never joined: her new conference takes it, the
// holder asks anew before her client joins, and her place is not taken
// from her. The time a place is its creator's alone is an allowance: Bob,
// who let his place's grace run out before he ended it, gets almost none
// for his next, and it gives way at once.
TEST_F(ConferencePlaces, ACallPlacedAgainAfterAnUnansweredOneIsHersWhileHerClientJoins)
{
    constexpr int kOthers = (kConferences - 4 + kMemberships - 1) / kMemberships;
    Start(QStringLiteral("127.0.65.44"), kOthers + 2, 60000);
    // One place left: Alice's call takes it.
    SignedInAccount* const filled = FillWithAFlooder(1);
    ASSERT_NE(filled, nullptr);
    SignedInAccount& flooder = *filled;
    const QByteArray first = UnansweredCall(*alice, 1000);
    ASSERT_FALSE(first.isEmpty()) << "her unanswered call stayed";
    // Another holder takes the place her call left.
    ASSERT_FALSE(MakeAndEnter(*holders[kOthers + 1], true, true).isEmpty());
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));

    const QByteArray again = alice->Create();
    ASSERT_EQ(again.size(), corelink::SESSION_ID_BYTES) << "the place nobody joined did not give way";
    Wait(700);
    EXPECT_NE(flooder.Create().size(), corelink::SESSION_ID_BYTES) << "he took a place";
    EXPECT_TRUE(Listed(again)) << "her second call's place was taken before she joined";
    {
        ConferenceMember a;
        EXPECT_EQ(a.ConnectAndJoin(service->Address(), again, alice->Id(), alice->channel.token, QByteArray("A")), 0);
        a.Leave();
    }
    ASSERT_TRUE(PumpUntil([&] { return !Listed(again); }, 5000));

    // Bob keeps his place empty past its grace and ends it: his next one
    // is his for a moment at most.
    const QByteArray bobs = bob->Create();
    ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES);
    Wait(3300); // past the grace of a new place
    bob->relay.Send(corelink::FRAME_CONF_END, bobs);
    ASSERT_TRUE(PumpUntil([&] { return !Listed(bobs); }, 5000));
    const QByteArray next = bob->Create();
    ASSERT_EQ(next.size(), corelink::SESSION_ID_BYTES);
    Wait(700);
    EXPECT_EQ(flooder.Create().size(), corelink::SESSION_ID_BYTES) << "a grace past his allowance kept his place";
    EXPECT_FALSE(Listed(next));
}

// Own accounts sit alone in every place but a few; fresh ones, more than
// may be in their grace at once, each make one of the rest and never join.
// While every grace is under a second old, none is ended: the last fresh
// place and Alice's are young with them, and Bob's call is refused; once
// the first is a second old, his call takes its place, and Alice's stays
// hers. Past a second, the grace of the first made ends as the last comes:
// Bob's call takes its place, and the others stay theirs while they are
// young.
TEST_F(ConferencePlaces, PlacesInTheirGraceAreNeverAllThePlaces)
{
    constexpr int kFresh = kInGrace + 1;
    for (const bool young : { true, false }) {
        SCOPED_TRACE(young ? "graces under a second old" : "graces past a second old");
        const int sitting = kConferences - kFresh - (young ? 1 : 0);
        const int sitters = (sitting + kMemberships - 1) / kMemberships;
        Start(QStringLiteral("127.0.65.%1").arg(young ? 45 : 46), sitters + kFresh, 60000);
        ASSERT_EQ(SitAlone(sitting, 0), sitters);
        if (young) {
            // Alice called before, and her client joined.
            const QByteArray earlier = alice->Create();
            ASSERT_EQ(earlier.size(), corelink::SESSION_ID_BYTES);
            ConferenceMember a;
            ASSERT_EQ(a.ConnectAndJoin(service->Address(), earlier, alice->Id(), alice->channel.token, QByteArray("A")), 0);
            a.Leave();
            ASSERT_TRUE(PumpUntil([&] { return !Listed(earlier); }, 5000));
        }
        std::vector<QByteArray> fresh;
        QElapsedTimer clock;
        clock.start();
        for (int f = 0; f < kFresh; ++f) {
            if (!young && f == kFresh - 1)
                Wait(1200);
            fresh.push_back(holders[size_t(sitters + f)]->Create());
            ASSERT_EQ(fresh.back().size(), corelink::SESSION_ID_BYTES) << f;
        }
        const QByteArray hers = young ? alice->Create() : QByteArray();
        ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
        if (young) {
            EXPECT_TRUE(bob->Create().isEmpty()) << "a grace under a second old was ended";
            ASSERT_LT(clock.elapsed(), 900) << "too slow to see the graces young";
            Wait(1200 - clock.elapsed());
        }
        const QByteArray bobs = bob->Create();
        ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES) << "every place was in its grace";
        // The first fresh one's place went to him.
        for (size_t f = 0; f < size_t(kFresh); ++f)
            EXPECT_EQ(Listed(fresh[f]), f != 0) << f;
        if (young) {
            EXPECT_TRUE(Listed(hers)) << "her grace was refused for others' young ones";
        }
    }
}

// Places made at once are in their grace past the cap while every grace is
// young. When they are all that is not in use, a call is refused while they
// are under a second old, and then takes the place of the first made of
// them, not only when their graces run out; the others stay.
TEST_F(ConferencePlaces, GracesPastTheCapGiveWayOnceTheyAreASecondOld)
{
    constexpr int kGraced = kInGrace + 4;
    ASSERT_TRUE(SitAloneInAllBut(QStringLiteral("127.0.65.47"), kGraced));
    QElapsedTimer clock;
    clock.start();
    std::vector<QByteArray> graced;
    for (int j = 0; j < kGraced; ++j) {
        graced.push_back(holders[size_t(j)]->Create());
        ASSERT_EQ(graced.back().size(), corelink::SESSION_ID_BYTES) << j;
    }
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    ASSERT_LT(clock.elapsed(), 900) << "too slow to see the graces young";
    EXPECT_TRUE(bob->Create().isEmpty()) << "a grace under a second old was ended";
    Wait(1200 - clock.elapsed());
    const QByteArray bobs = bob->Create();
    ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES) << "every place past the cap kept its grace";
    for (size_t j = 0; j < graced.size(); ++j)
        EXPECT_EQ(Listed(graced[j]), j != 0) << j;
    EXPECT_TRUE(Listed(bobs));
}

// One place's grace was a second old and ended as others came past the cap
// just after. Bob, who never called, takes its place and has his grace,
// young with the others, while his client joins: Alice's call right after
// is refused rather than taking his place. Once another grace is a second
// old, hers takes that one's place.
TEST_F(ConferencePlaces, APlaceMadeByEndingAGraceIsItsCreatorsWhileHisClientJoins)
{
    constexpr int kGraced = kInGrace + 4;
    ASSERT_TRUE(SitAloneInAllBut(QStringLiteral("127.0.65.48"), kGraced));
    QElapsedTimer clock;
    clock.start();
    std::vector<QByteArray> graced { holders[0]->Create() };
    ASSERT_EQ(graced.back().size(), corelink::SESSION_ID_BYTES);
    Wait(1100 - clock.elapsed());
    QElapsedTimer young;
    young.start();
    for (int j = 1; j < kGraced; ++j) {
        graced.push_back(holders[size_t(j)]->Create());
        ASSERT_EQ(graced.back().size(), corelink::SESSION_ID_BYTES) << j;
    }
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    const QByteArray bobs = bob->Create();
    ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES) << "the second-old grace did not give way";
    EXPECT_FALSE(Listed(graced[0]));
    EXPECT_TRUE(alice->Create().isEmpty()) << "a grace under a second old was ended";
    ASSERT_LT(young.elapsed(), 900) << "too slow to see the graces young";
    EXPECT_TRUE(Listed(bobs)) << "his place was taken before his client could join";
    Wait(1100 - young.elapsed());
    const QByteArray alices = alice->Create();
    ASSERT_EQ(alices.size(), corelink::SESSION_ID_BYTES);
    EXPECT_TRUE(Listed(bobs));
    EXPECT_FALSE(Listed(graced[1]));
    EXPECT_TRUE(Listed(alices));
}

// Alice's call with Bob ends for her after a moment, while he is still in
// it: a place she no longer sits in is not one she holds out of use. Her
// next call, placed at once while every place is taken, is hers while her
// client joins: a create right after hers is refused, not given her place.
TEST_F(ConferencePlaces, ACallPlacedWhileTheLastOneStillHoldsTheOtherPartyHasItsGrace)
{
    ASSERT_TRUE(SitAloneInAllBut(QStringLiteral("127.0.65.49"), 2));
    // A place announced and never joined: out of use once its grace is over.
    const QByteArray left = holders[0]->Create();
    ASSERT_EQ(left.size(), corelink::SESSION_ID_BYTES);
    const QByteArray earlier = alice->Create();
    ASSERT_EQ(earlier.size(), corelink::SESSION_ID_BYTES);
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    ConferenceMember a, b;
    ASSERT_EQ(a.ConnectAndJoin(service->Address(), earlier, alice->Id(), alice->channel.token, QByteArray("A")), 0);
    ASSERT_EQ(b.ConnectAndJoin(service->Address(), earlier, bob->Id(), bob->channel.token, QByteArray("B")), 0);
    a.Leave();
    Wait(3200);
    ASSERT_TRUE(Listed(earlier));

    const QByteArray next = alice->Create();
    ASSERT_EQ(next.size(), corelink::SESSION_ID_BYTES);
    EXPECT_FALSE(Listed(left));
    EXPECT_TRUE(holders[1]->Create().isEmpty()) << "her new place was given to the next create";
    EXPECT_TRUE(Listed(next));
    b.Leave();
}

// Accounts of one network hold every place: the first is a call, most sit
// alone in the places they made, and the last ones' graces are young. A
// call of their network's own is refused; Alice's, from another network,
// takes the place of the one who sat alone longest, never the call's nor a
// young grace's while an older place is there. A call from a third network
// then takes one of theirs, never hers.
TEST_F(ConferencePlaces, PlacesHeldByOneNetworkGiveWayToACallFromAnother)
{
    constexpr int kGraced = kInGrace + 4;
    const int sitting = kConferences - 1 - kGraced;
    const int sitters = (sitting + kMemberships - 1) / kMemberships;
    aliceFrom = QStringLiteral("127.0.90.1");
    Start(QStringLiteral("127.0.65.50"), 1 + sitters + kGraced + 1, 60000);
    const QByteArray call = MakeAndEnter(*holders[0], true, true);
    ASSERT_EQ(call.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember b;
    ASSERT_EQ(b.ConnectAndJoin(service->Address(), call, bob->Id(), bob->channel.token, QByteArray("B")), 0);
    ASSERT_EQ(SitAlone(sitting, 1), 1 + sitters);
    QElapsedTimer clock;
    clock.start();
    std::vector<QByteArray> graced;
    for (int j = 0; j < kGraced; ++j) {
        graced.push_back(holders[size_t(1 + sitters + j)]->Create());
        ASSERT_EQ(graced.back().size(), corelink::SESSION_ID_BYTES) << j;
    }
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    EXPECT_TRUE(bob->Create().isEmpty()) << "a place went to the network holding the most";
    const QByteArray hers = alice->Create();
    ASSERT_LT(clock.elapsed(), 900) << "too slow to see the graces young";
    ASSERT_EQ(hers.size(), corelink::SESSION_ID_BYTES) << "a call from another network was refused";
    EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    EXPECT_TRUE(Listed(call)) << "a call gave way";
    for (size_t j = 0; j < graced.size(); ++j)
        EXPECT_TRUE(Listed(graced[j])) << j;

    const int last = 1 + sitters + kGraced;
    holders.back() = std::make_unique<SignedInAccount>();
    ASSERT_TRUE(holders.back()->SignIn(service->Address(), QString::number(20000 + last),
        QStringLiteral("hold-pass"), 3, QStringLiteral("127.0.91.1")));
    ASSERT_EQ(holders.back()->Create().size(), corelink::SESSION_ID_BYTES);
    EXPECT_TRUE(Listed(hers)) << "her place went to another network holding fewer";
    EXPECT_TRUE(Listed(call));
    b.Leave();
}

// Every place is taken by networks holding one each, an office holding six
// and a household (Alice and Bob) holding two. Calls from fresh networks
// take the office's places while it holds more than a household keeps:
// those where a user sits alone, never the one an office user's client is
// still joining, though his last unanswered call made it old. Then they
// are refused: the office's last places and the household's stay.
TEST_F(ConferencePlaces, AHouseholdKeepsItsPlacesAndAPlaceBeingJoinedGoesLast)
{
    constexpr int kOffice = 6;
    constexpr int kKept = 2;
    constexpr int kSingles = kConferences - kOffice - kKept;
    constexpr int kAskers = kOffice - kKept + 1;
    aliceFrom = QStringLiteral("127.0.90.1");
    bobFrom = QStringLiteral("127.0.90.2");
    holderFrom = [](int i) {
        return i < kSingles ? QStringLiteral("127.1.%1.1").arg(i)
            : i < kSingles + kOffice ? QStringLiteral("127.0.93.%1").arg(1 + i - kSingles)
                                     : QStringLiteral("127.2.%1.1").arg(i - kSingles - kOffice);
    };
    Start(QStringLiteral("127.0.65.51"), kSingles + kOffice + kAskers, 60000);
    for (int i = 0; i < kSingles; ++i)
        ASSERT_FALSE(MakeAndEnter(*holders[size_t(i)], true, true).isEmpty()) << i;
    // The first office user's call went unanswered and he ended it.
    SignedInAccount& redialer = *holders[size_t(kSingles)];
    const QByteArray unanswered = redialer.Create();
    ASSERT_EQ(unanswered.size(), corelink::SESSION_ID_BYTES);
    redialer.relay.Send(corelink::FRAME_CONF_END, unanswered);
    ASSERT_TRUE(PumpUntil([&] { return !Listed(unanswered); }, 5000));
    std::vector<QByteArray> office;
    for (int o = 1; o < kOffice; ++o) {
        office.push_back(MakeAndEnter(*holders[size_t(kSingles + o)], true, true));
        ASSERT_FALSE(office.back().isEmpty()) << o;
    }
    const QByteArray alices = MakeAndEnter(*alice, true, true);
    const QByteArray bobs = bob->Create();
    ASSERT_FALSE(alices.isEmpty());
    ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES);
    // He calls again; his client is still joining.
    const QByteArray joining = redialer.Create();
    ASSERT_EQ(joining.size(), corelink::SESSION_ID_BYTES);
    ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));

    for (int k = 0; k < kAskers - 1; ++k) {
        ASSERT_FALSE(MakeAndEnter(*holders[size_t(kSingles + kOffice + k)], true, true).isEmpty()) << k;
        EXPECT_TRUE(Listed(joining)) << "a place being joined went before one where a user sits alone";
        EXPECT_FALSE(Listed(office[size_t(k)])) << k;
    }
    EXPECT_TRUE(holders.back()->Create().isEmpty()) << "a network holding no more than a household keeps gave way";
    EXPECT_TRUE(Listed(office.back()));
    EXPECT_TRUE(Listed(joining));
    EXPECT_TRUE(Listed(alices));
    EXPECT_TRUE(Listed(bobs));
}

// Alice waits alone in her call when a stranger signed in from another
// address of her network makes three places there, new ones or ones he sits
// in, and every other place is held by networks keeping two each. Calls
// from fresh networks take the stranger's places, never hers; once her
// network holds no more than a household keeps, they are refused.
TEST_F(ConferencePlaces, AStrangersPlacesInAUsersNetworkGiveWayBeforeHers)
{
    constexpr int kStranger = 3;
    constexpr int kFillers = (kConferences - 1 - kStranger) / 2;
    constexpr int kAskers = kStranger;
    static_assert(2 * kFillers + 1 + kStranger == kConferences);
    for (const bool sits : { false, true }) {
        SCOPED_TRACE(sits ? "he sits alone in his places" : "his places are new");
        aliceFrom = QStringLiteral("127.0.90.1");
        holderFrom = [](int i) {
            return i < kFillers ? QStringLiteral("127.3.%1.1").arg(i)
                : i < kFillers + kStranger ? QStringLiteral("127.0.90.9")
                                           : QStringLiteral("127.4.%1.1").arg(i - kFillers - kStranger);
        };
        Start(QStringLiteral("127.0.65.%1").arg(sits ? 55 : 54), kFillers + kStranger + kAskers, 60000);
        const QByteArray hers = MakeAndEnter(*alice, true, true);
        ASSERT_FALSE(hers.isEmpty());
        for (int i = 0; i < kFillers; ++i)
            for (int p = 0; p < 2; ++p)
                ASSERT_FALSE(MakeAndEnter(*holders[size_t(i)], true, true).isEmpty()) << i;
        QElapsedTimer clock;
        clock.start();
        std::vector<QByteArray> his;
        for (int k = 0; k < kStranger; ++k) {
            his.push_back(MakeAndEnter(*holders[size_t(kFillers + k)], sits, sits));
            ASSERT_FALSE(his.back().isEmpty()) << k;
        }
        ASSERT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));

        for (int k = 0; k < kAskers; ++k) {
            const QByteArray asked = holders[size_t(kFillers + kStranger + k)]->Create();
            if (!sits) {
                ASSERT_LT(clock.elapsed(), 2000) << "too slow to see his places new";
            }
            EXPECT_TRUE(Listed(hers)) << "her call gave way to a stranger's crowding of her network (ask " << k << ")";
            if (k < kStranger - 1)
                EXPECT_EQ(asked.size(), corelink::SESSION_ID_BYTES) << "a fresh network's call was refused " << k;
            else
                EXPECT_TRUE(asked.isEmpty()) << "a network holding two gave way";
        }
        int left = 0;
        for (const QByteArray& id : his)
            left += Listed(id) ? 1 : 0;
        EXPECT_EQ(left, 1);
    }
}

// Alice called before: once a call that was answered and talked for the
// paired time, and once calls that rang a second each, with pauses between
// them, for longer than the lifetime in all. Her new call, where she waits
// alone, is not out of use because of them: a create of another does not
// take it.
TEST_F(ConferencePlaces, ACallersHoldingCountsOnlyTimeHeldAndEndsWithAnAnsweredCall)
{
    constexpr int kUnusedMs = 12000;
    constexpr int kPairedMs = kUnusedMs / 6;
    constexpr int sitters = (kConferences - 1 + kMemberships - 1) / kMemberships;
    for (const bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "an answered call" : "calls rung with pauses");
        Start(QStringLiteral("127.0.65.%1").arg(answered ? 52 : 53), sitters + 1, kUnusedMs);
        QElapsedTimer clock;
        clock.start();
        ASSERT_FALSE(UnansweredCall(*alice, 1000).isEmpty());
        if (answered) {
            const QByteArray second = alice->Create();
            ASSERT_EQ(second.size(), corelink::SESSION_ID_BYTES);
            ConferenceMember a, b;
            ASSERT_EQ(a.ConnectAndJoin(service->Address(), second, alice->Id(), alice->channel.token, QByteArray("A")), 0);
            ASSERT_EQ(b.ConnectAndJoin(service->Address(), second, bob->Id(), bob->channel.token, QByteArray("B")), 0);
            Wait(kPairedMs + 500);
            a.Leave();
            b.Leave();
            ASSERT_TRUE(PumpUntil([&] { return !Listed(second); }, 5000));
        } else {
            for (int k = 0; k < 2; ++k) {
                Wait(3000);
                ASSERT_FALSE(UnansweredCall(*alice, 1000).isEmpty()) << k;
            }
        }
        // Fresh sitters fill every other place, and stay younger than the
        // lifetime while her first call becomes older.
        QElapsedTimer sitting;
        sitting.start();
        ASSERT_EQ(SitAlone(kConferences - 1, 0), sitters);
        Wait(kUnusedMs + 300 - clock.elapsed());
        const QByteArray last = alice->Create();
        ASSERT_EQ(last.size(), corelink::SESSION_ID_BYTES);
        ConferenceMember a;
        ASSERT_EQ(a.ConnectAndJoin(service->Address(), last, alice->Id(), alice->channel.token, QByteArray("A")), 0);
        ASSERT_LT(sitting.elapsed(), kUnusedMs - 1000) << "too slow to keep the sitters' places in use";
        EXPECT_TRUE(holders.back()->Create().isEmpty()) << "her call gave way, as if held since her first";
        EXPECT_TRUE(Listed(last));
        a.Leave();
    }
}

// Own accounts hold every place: their connections announce themselves to
// their conferences and never join, or they sit alone in them and make
// them anew before they are old. Bob's call gets a place within the unused
// lifetime.
TEST_F(ConferencePlaces, OwnAccountsKeepACallFromAPlaceNoLongerThanTheUnusedLifetime)
{
    constexpr int kHolders = kConferences / kPerCreator;
    struct Case {
        const char* name;
        int unusedMs;
        bool join;
        bool anew;
    };
    const Case cases[] = { { "announced, never joined", 60000, false, false },
        { "sat alone in, made anew", 4000, true, true } };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(QStringLiteral("127.0.65.%1").arg(33 + round++), kHolders, c.unusedMs);
        QElapsedTimer clock;
        clock.start();
        std::vector<QByteArray> ids;
        for (auto& h : holders)
            for (int k = 0; k < kPerCreator; ++k) {
                ids.push_back(MakeAndEnter(*h, true, c.join));
                ASSERT_FALSE(ids.back().isEmpty());
            }
        EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
        if (c.anew) {
            // Halfway through the lifetime each holder ends each of his and
            // makes it anew; when the lifetime is over, none is older than
            // half of it.
            Wait(c.unusedMs / 2 - clock.elapsed());
            for (size_t i = 0; i < ids.size(); ++i) {
                SignedInAccount& h = *holders[i / kPerCreator];
                h.relay.Send(corelink::FRAME_CONF_END, ids[i]);
                entered[i].reset();
                ids[i] = MakeAndEnter(h, true, c.join);
                ASSERT_FALSE(ids[i].isEmpty());
            }
            EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
            Wait(c.unusedMs + 500 - clock.elapsed());
        }
        const QByteArray bobs = bob->Create();
        EXPECT_EQ(bobs.size(), corelink::SESSION_ID_BYTES);
    }
}

// Where a second member has only just come, a call may be beginning: of
// the conferences past the unused lifetime, it is the last to give way,
// though it is the oldest.
TEST_F(ConferencePlaces, AConferenceASecondMemberHasJustJoinedGivesWayLast)
{
    constexpr int kUnusedMs = 6000;
    constexpr int kEarly = 4;
    constexpr int kFillers = (kConferences - kEarly) / kPerCreator;
    Start(QStringLiteral("127.0.65.35"), kEarly + kFillers, kUnusedMs);
    QElapsedTimer clock;
    clock.start();
    // Four creators, one conference each, sit alone in them.
    std::vector<QByteArray> early;
    for (int i = 0; i < kEarly; ++i) {
        early.push_back(MakeAndEnter(*holders[size_t(i)], true, true));
        ASSERT_FALSE(early.back().isEmpty());
    }
    // Every other place goes to conferences made later, not yet past the
    // lifetime.
    Wait(kUnusedMs / 2 - clock.elapsed());
    for (int i = kEarly; i < kEarly + kFillers; ++i)
        for (int k = 0; k < kPerCreator; ++k)
            ASSERT_FALSE(MakeAndEnter(*holders[size_t(i)], true, true).isEmpty());
    EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    Wait(kUnusedMs + 300 - clock.elapsed());
    // Alice comes to the first; Bob's call takes the place of another.
    ConferenceMember second;
    ASSERT_EQ(second.ConnectAndJoin(service->Address(), early[0], alice->Id(), alice->channel.token, QByteArray("A")), 0);
    const QByteArray bobs = bob->Create();
    ASSERT_EQ(bobs.size(), corelink::SESSION_ID_BYTES);
    EXPECT_TRUE(Listed(early[0]));
    second.Leave();
}

// Two members in a conference: a call, however short a while ago the second
// came. When every other place is young, such conferences keep their
// places, past the unused lifetime or not, and a new one is refused.
TEST_F(ConferencePlaces, AConferenceWithTwoMembersInItNeverGivesWay)
{
    // Long enough that the later places stay young while they are made.
    constexpr int kUnusedMs = 20000;
    // One conference made early, by a creator of its own; every other place
    // made later, each with its creator sitting in it (as many as one
    // account may be in).
    constexpr int kEach = 3;
    constexpr int kFillers = (kConferences - 1 + kEach - 1) / kEach;
    Start(QStringLiteral("127.0.65.42"), 1 + kFillers, kUnusedMs);
    QElapsedTimer clock;
    clock.start();
    const QByteArray early = MakeAndEnter(*holders[0], true, true);
    ASSERT_FALSE(early.isEmpty());
    Wait(kUnusedMs / 2 - clock.elapsed());
    for (int made = 1; made < kConferences; ++made)
        ASSERT_FALSE(MakeAndEnter(*holders[size_t(1 + (made - 1) / kEach)], true, true).isEmpty()) << made;
    EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    // Past its lifetime a second member comes to the early one; Bob asks
    // for a place at once.
    Wait(kUnusedMs + 300 - clock.elapsed());
    ConferenceMember second;
    ASSERT_EQ(second.ConnectAndJoin(service->Address(), early, alice->Id(), alice->channel.token, QByteArray("A")), 0);
    EXPECT_NE(bob->Create().size(), corelink::SESSION_ID_BYTES) << "a call gave way";
    EXPECT_TRUE(Listed(early));
    second.Leave();
}

} // namespace

namespace {

constexpr int kMaxMemberships = 3;
constexpr int kVoicePacketsPerSecond = 100;
constexpr int kEventSpacingMs = 200;

// Reads what waits for the raw peer: the bytes, -1 once it is closed.
qint64 DrainBytes(RawPeer& peer)
{
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::recv(peer.Descriptor(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return total;
        return -1;
    }
}

} // namespace

// One account is a member of a few conferences at once, as the client
// needs (the one it made, the one it joined, one whose leave is late); a
// newer join ends its oldest membership, whose connection hears so. So one
// extra account that joins every conference of the holders, each sitting
// in his own, cannot keep them all in use: Bob's call gets a place after
// the unused lifetime.
TEST_F(ConferencePlaces, AnAccountIsAMemberOfAFewConferencesAtOnce)
{
    constexpr int kUnusedMs = 3000;
    constexpr int kHolders = kConferences / kPerCreator;
    Start(QStringLiteral("127.0.65.36"), kHolders + 1, kUnusedMs);
    // Alice in three conferences: all three hold her.
    std::vector<QByteArray> ids;
    std::vector<std::unique_ptr<ConferenceMember>> hers, bobs;
    for (int k = 0; k <= kMaxMemberships; ++k) {
        ids.push_back(bob->Create());
        ASSERT_EQ(ids.back().size(), corelink::SESSION_ID_BYTES);
        bobs.push_back(std::make_unique<ConferenceMember>());
        ASSERT_EQ(bobs.back()->ConnectAndJoin(service->Address(), ids.back(), bob->Id(), bob->channel.token, QByteArray("B")), 0);
        if (k == kMaxMemberships)
            break;
        hers.push_back(std::make_unique<ConferenceMember>());
        ASSERT_EQ(hers.back()->ConnectAndJoin(service->Address(), ids.back(), alice->Id(), alice->channel.token, QByteArray("A")), 0);
    }
    PumpUntil([] { return false; }, 500);
    for (auto& m : hers)
        EXPECT_EQ(m->Count(corelink::FRAME_CONF_BROKEN), 0);
    // A fourth: her first membership ends, the others stay.
    hers.push_back(std::make_unique<ConferenceMember>());
    ASSERT_EQ(hers.back()->ConnectAndJoin(service->Address(), ids.back(), alice->Id(), alice->channel.token, QByteArray("A")), 0);
    EXPECT_TRUE(PumpUntil([&] { return hers[0]->Count(corelink::FRAME_CONF_BROKEN) == 1; }, 3000));
    PumpUntil([] { return false; }, 300);
    for (size_t k = 1; k < hers.size(); ++k)
        EXPECT_EQ(hers[k]->Count(corelink::FRAME_CONF_BROKEN), 0) << k;
    for (auto& m : hers)
        m->Leave();
    for (auto& m : bobs)
        m->Leave();

    // Every holder sits in each of his; one more account joins them all.
    Start(QStringLiteral("127.0.65.37"), kHolders + 1, kUnusedMs);
    QElapsedTimer clock;
    clock.start();
    SignedInAccount& pairer = *holders.back();
    for (int h = 0; h < kHolders; ++h)
        for (int k = 0; k < kPerCreator; ++k) {
            const QByteArray id = MakeAndEnter(*holders[size_t(h)], true, true);
            ASSERT_FALSE(id.isEmpty());
            entered.push_back(Enter(pairer, id, true));
            ASSERT_TRUE(entered.back());
        }
    EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    Wait(kUnusedMs + 500 - clock.elapsed());
    EXPECT_EQ(bob->Create().size(), corelink::SESSION_ID_BYTES);
}

// A member's voice past his allowance is dropped, not his connection: Alice
// hears no more than the allowance lets through of Bob's flood, and Bob
// afterwards as before.
TEST_F(ConferencePlaces, VoicePastAMembersAllowanceIsDropped)
{
    Start(QStringLiteral("127.0.65.38"), 0, 60000);
    const QByteArray id = alice->Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember a, b;
    ASSERT_EQ(a.ConnectAndJoin(service->Address(), id, alice->Id(), alice->channel.token, QByteArray("A")), 0);
    ASSERT_EQ(b.ConnectAndJoin(service->Address(), id, bob->Id(), bob->channel.token, QByteArray("B")), 0);
    a.frames.clear();
    constexpr int kFlood = 1000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kFlood; ++i)
        ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(100, 'v')));
    PumpUntil([] { return false; }, 1000);
    const int heard = a.Count(corelink::FRAME_CONF_VOICE);
    EXPECT_GT(heard, 0);
    EXPECT_LE(heard, kVoicePacketsPerSecond * (1 + clock.elapsed() / 1000.0));
    // Past it, Bob is heard again.
    PumpUntil([] { return false; }, 1100);
    a.frames.clear();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(100, 'w')));
    EXPECT_TRUE(PumpUntil([&] { return a.Count(corelink::FRAME_CONF_VOICE) == 5; }, 3000));
}

// Alice reads nothing for a while (a slow link) while many members talk
// within their allowance: her backlog at the service does not reach what
// closes her connection, and once she reads she hears them again.
TEST_F(ConferencePlaces, OthersVoiceDoesNotCloseAMemberWhoIsBehind)
{
    constexpr int kTalkers = 30;
    Start(QStringLiteral("127.0.65.39"), kTalkers, 60000);
    const QByteArray id = alice->Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    RawPeer her(QStringLiteral("127.0.82.1"), service->Address(), corelink::CONFERENCE_PORT, 4096);
    ASSERT_TRUE(her.Announce(id, alice->Id(), alice->channel.token));
    ASSERT_EQ(her.AnnounceAnswer(), 0);
    ASSERT_TRUE(her.SendAs(alice->Id(), corelink::FRAME_CONF_JOIN, alice->channel.token + QByteArray("A"), 0));
    PumpUntil([] { return false; }, 300);
    std::vector<std::unique_ptr<RawPeer>> talkers;
    for (auto& h : holders) {
        talkers.push_back(Enter(*h, id, true));
        ASSERT_TRUE(talkers.back());
    }
    // Each within the allowance: a 4 KB packet every 150 ms, reading what
    // comes; 6 s, some 5 MB for Alice in all.
    QList<QPair<uint32_t, QByteArray>> ignored;
    int counter = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 6000) {
        ++counter;
        for (size_t i = 0; i < talkers.size(); ++i) {
            talkers[i]->SendAs(holders[i]->Id(), corelink::FRAME_CONF_VOICE,
                WireWriter().Int(counter).Data() + QByteArray(4000, 'f'), counter);
            ignored.clear();
            talkers[i]->Receive(&ignored);
        }
        PumpUntil([] { return false; }, 150);
    }
    // She reads now: her connection is there, and a talker is heard.
    QElapsedTimer drain, quiet;
    drain.start();
    quiet.start();
    qint64 read = 0, n = 0;
    while ((n = DrainBytes(her)) >= 0 && quiet.elapsed() < 1000 && drain.elapsed() < 30000) {
        if (n > 0)
            quiet.restart();
        read += n;
        PumpUntil([] { return false; }, 5);
    }
    ASSERT_GE(n, 0) << "her connection was closed";
    EXPECT_GT(read, 0);
    ++counter;
    talkers[0]->SendAs(holders[0]->Id(), corelink::FRAME_CONF_VOICE, WireWriter().Int(counter).Data() + QByteArray(40, 'g'),
        counter);
    EXPECT_TRUE(PumpUntil([&] { return DrainBytes(her) > 40; }, 3000));
}

// Bob comes and goes over and over on new connections: what Alice hears
// about him is his state, no more than one event per spacing, and the last
// says he left.
TEST_F(ConferencePlaces, AMemberWhoComesAndGoesIsToldAsState)
{
    Start(QStringLiteral("127.0.65.40"), 0, 60000);
    const QByteArray id = alice->Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    ConferenceMember a;
    ASSERT_EQ(a.ConnectAndJoin(service->Address(), id, alice->Id(), alice->channel.token, QByteArray("A")), 0);
    a.frames.clear();
    constexpr int kRounds = 200;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRounds; ++i) {
        RawPeer b(QStringLiteral("127.0.83.%1").arg(1 + i % 16), service->Address());
        ASSERT_TRUE(b.Announce(id, bob->Id(), bob->channel.token));
        ASSERT_EQ(b.AnnounceAnswer(), 0);
        ASSERT_TRUE(b.SendAs(bob->Id(), corelink::FRAME_CONF_JOIN, bob->channel.token + QByteArray("B"), 0));
        PumpUntil([] { return false; }, 5);
    }
    const qint64 churned = clock.elapsed();
    PumpUntil([] { return false; }, 2000);
    const int events = a.Count(corelink::FRAME_CONF_MEMBER);
    EXPECT_GT(events, 0);
    EXPECT_LE(events, churned / kEventSpacingMs + 3);
    QByteArray last;
    for (const auto& f : a.frames)
        if (f.first == corelink::FRAME_CONF_MEMBER)
            last = f.second;
    EXPECT_EQ(WordAt(last, 0), 2) << "the last event says Bob left";
    EXPECT_EQ(WordAt(last, 3), bob->Id());
    a.Leave();
}

// A visit makes a place used for a while, not new: time in use pauses its
// unused time. A conference somebody visited for a while after it was made
// gives way once, visit left out, it was unused longer than the lifetime,
// while every other place is younger than the lifetime.
TEST_F(ConferencePlaces, AVisitPausesAPlacesUnusedTime)
{
    constexpr int kUnusedMs = 6000;
    constexpr int kFillers = (kConferences - 1) / kMaxMemberships;
    Start(QStringLiteral("127.0.65.41"), 1 + kFillers + 1, kUnusedMs);
    QElapsedTimer clock;
    clock.start();
    const QByteArray visited = MakeAndEnter(*holders[0], true, true);
    ASSERT_FALSE(visited.isEmpty());
    // In use for a second (the first sixth of the visit makes it so).
    {
        ConferenceMember visitor;
        SignedInAccount& v = *holders.back();
        ASSERT_EQ(visitor.ConnectAndJoin(service->Address(), visited, v.Id(), v.channel.token, QByteArray("V")), 0);
        Wait(2200 - clock.elapsed());
        visitor.Leave();
        Wait(200);
    }
    Wait(3000 - clock.elapsed());
    for (int h = 1; h <= kFillers; ++h)
        for (int k = 0; k < kMaxMemberships; ++k)
            ASSERT_FALSE(MakeAndEnter(*holders[size_t(h)], true, true).isEmpty());
    EXPECT_EQ(service->Admin(QStringLiteral("conferences")), QString::number(kConferences));
    ASSERT_LT(clock.elapsed(), 7500) << "the places were filled too slowly for the test";
    Wait(7500 - clock.elapsed());
    EXPECT_EQ(bob->Create().size(), corelink::SESSION_ID_BYTES);
    EXPECT_FALSE(Listed(visited));
}
