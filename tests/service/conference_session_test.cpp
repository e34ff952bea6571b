// Conferences on the service as its members see them: created over the
// relay, joined as kernel sessions on the conference port with the sign-in
// token, member events and voice from the service only, the creator alone
// ending one, and one nobody joins going after its (shortened) lifetime.
// Also the own-profile notice to watchers.
#include "tests/service/servicetestsupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

using namespace servicetest;

namespace {

constexpr int UNUSED_LIFETIME_MS = 1500;

class ConferenceSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        s_service = new RunningService(QStringLiteral("127.0.5.28"));
        s_service->extraArgs
            = QStringList { QStringLiteral("--conference-unused-ms"), QString::number(UNUSED_LIFETIME_MS) };
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_service->Stop(), 0);
        delete s_service;
    }
    void SetUp() override
    {
        ASSERT_TRUE(alice.SignIn(s_service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
        ASSERT_TRUE(bob.SignIn(s_service->Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    }
    void TearDown() override
    {
        // Whatever a test left behind is gone before the next one.
        EXPECT_TRUE(PumpUntil([] { return s_service->Admin(QStringLiteral("conferences")) == QLatin1String("0"); },
            UNUSED_LIFETIME_MS * 6));
    }
    static QString Conferences() { return s_service->Admin(QStringLiteral("conferences")); }
    // Alice creates a conference and joins it, and Bob when given; its id,
    // empty when any step failed.
    QByteArray StartConference(ConferenceMember& a, ConferenceMember* b = nullptr)
    {
        const QByteArray id = alice.Create();
        if (id.size() != corelink::SESSION_ID_BYTES || !a.Connect(s_service->Address(), id, alice.Id(), alice.channel.token)
            || a.Join(alice.channel.token, QByteArray("Alice", 6)) != 0)
            return {};
        if (b
            && (!b->Connect(s_service->Address(), id, bob.Id(), bob.channel.token)
                || b->Join(bob.channel.token, QByteArray("Bob", 4)) != 0))
            return {};
        return id;
    }

    static RunningService* s_service;
    SignedInAccount alice;
    SignedInAccount bob;
};

RunningService* ConferenceSessionTest::s_service = nullptr;

TEST_F(ConferenceSessionTest, UnusedConferenceGoesAfterItsLifetime)
{
    const QByteArray id = alice.Create();
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES);
    EXPECT_EQ(Conferences(), QStringLiteral("1"));
    EXPECT_TRUE(PumpUntil([] { return Conferences() == QLatin1String("0"); }, UNUSED_LIFETIME_MS * 6));
    // Gone for good (its session goes a moment later): a late joiner's
    // session is refused by the kernel.
    PumpUntil([] { return false; }, 1000);
    ConferenceMember late;
    EXPECT_FALSE(late.Connect(s_service->Address(), id, bob.Id()));
}

TEST_F(ConferenceSessionTest, MembersHearEachOtherAndVoiceCarriesTheSender)
{
    ConferenceMember a, b;
    const QByteArray id = StartConference(a, &b);
    ASSERT_FALSE(id.isEmpty());

    // Bob hears of Alice, who was there first; Alice hears Bob come.
    const QByteArray toBob = b.Take(corelink::FRAME_CONF_MEMBER);
    EXPECT_EQ(WordAt(toBob, 0), 1);
    EXPECT_EQ(WordAt(toBob, 3), alice.Id());
    EXPECT_EQ(toBob.mid(16), QByteArray("Alice", 6));
    const QByteArray toAlice = a.Take(corelink::FRAME_CONF_MEMBER);
    EXPECT_EQ(WordAt(toAlice, 0), 1);
    EXPECT_EQ(WordAt(toAlice, 3), bob.Id());

    // Voice goes to the others only, stamped with its sender.
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(160, char(i))));
    ASSERT_TRUE(PumpUntil([&] { return a.Count(corelink::FRAME_CONF_VOICE) == 20; }));
    for (int i = 1; i <= 20; ++i) {
        const QByteArray voice = a.Take(corelink::FRAME_CONF_VOICE);
        EXPECT_EQ(WordAt(voice, 0), corelink::USER_UNIT_TYPE);
        EXPECT_EQ(WordAt(voice, 2), bob.Id());
        EXPECT_EQ(WordAt(voice, 3), i);
        EXPECT_EQ(voice.mid(16), QByteArray(160, char(i)));
    }
    EXPECT_EQ(b.Count(corelink::FRAME_CONF_VOICE), 0);
    for (const LOGICGLOBALID& s : a.senders + b.senders)
        EXPECT_TRUE(s.nUnitType == corelink::SERVICE_UNIT_TYPE && s.nUnitID == corelink::SERVICE_UNIT_ID);

    // Bob leaves: Alice hears it; the conference stays while she is in it.
    b.Leave();
    const QByteArray left = a.Take(corelink::FRAME_CONF_MEMBER);
    EXPECT_EQ(WordAt(left, 0), 2);
    EXPECT_EQ(WordAt(left, 3), bob.Id());
    EXPECT_EQ(Conferences(), QStringLiteral("1"));
    // The last one leaving ends it.
    a.Leave();
    EXPECT_TRUE(PumpUntil([] { return Conferences() == QLatin1String("0"); }));
}

// A member's id in the session is its own claim: only the token of that
// account, shown as it connects, lets it in; until then nothing it sends is
// heard, its joins included, and it hears no voice.
TEST_F(ConferenceSessionTest, JoinsWithoutTheAccountsTokenAreRefused)
{
    ConferenceMember a, forger, stranger;
    const QByteArray id = StartConference(a);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(forger.Connect(s_service->Address(), id, bob.Id()));
    EXPECT_EQ(forger.Join(alice.channel.token, QByteArray("Bob", 4), 500), INT_MIN);
    EXPECT_EQ(forger.Join(QByteArray(corelink::TOKEN_BYTES, 'x'), QByteArray("Bob", 4), 500), INT_MIN);
    EXPECT_EQ(forger.Join(QByteArray("short"), QByteArray(), 500), INT_MIN);
    ASSERT_TRUE(stranger.Connect(s_service->Address(), id, 4242));
    // Even Bob's valid token, shown too late and for another id.
    EXPECT_EQ(stranger.Join(bob.channel.token, QByteArray("Bob", 4), 500), INT_MIN);

    ASSERT_TRUE(forger.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(1).Data() + QByteArray(40, 'v')));
    ASSERT_TRUE(a.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(1).Data() + QByteArray(40, 'v')));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(a.Count(corelink::FRAME_CONF_VOICE), 0);
    EXPECT_EQ(a.Count(corelink::FRAME_CONF_MEMBER), 0);
    EXPECT_EQ(forger.Count(corelink::FRAME_CONF_VOICE), 0);
    a.Leave();
}

TEST_F(ConferenceSessionTest, OnlyTheCreatorEndsAConference)
{
    ConferenceMember a, b;
    const QByteArray id = StartConference(a, &b);
    ASSERT_FALSE(id.isEmpty());

    bob.relay.Send(corelink::FRAME_CONF_END, id);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Conferences(), QStringLiteral("1"));
    EXPECT_EQ(b.Count(corelink::FRAME_CONF_BROKEN), 0);

    alice.relay.Send(corelink::FRAME_CONF_END, id);
    for (ConferenceMember* m : { &a, &b })
        EXPECT_EQ(WordAt(m->Take(corelink::FRAME_CONF_BROKEN), 0), corelink::CONF_ENDED);
    EXPECT_TRUE(PumpUntil([] { return Conferences() == QLatin1String("0"); }));
}

// Random frames from members of a session, joined or not, leave the service
// running and the joined member undisturbed.
TEST_F(ConferenceSessionTest, SurvivesGarbageInsideASession)
{
    ConferenceMember a, b, stranger;
    const QByteArray id = StartConference(a, &b);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(a.Take(corelink::FRAME_CONF_MEMBER).isEmpty());
    ASSERT_TRUE(stranger.Connect(s_service->Address(), id, 777));
    QRandomGenerator rng(20261213);
    const uint32_t types[] = { corelink::FRAME_CONF_JOIN, corelink::FRAME_CONF_JOINED, corelink::FRAME_CONF_MEMBER,
        corelink::FRAME_CONF_LEAVE, corelink::FRAME_CONF_BROKEN, corelink::FRAME_CONF_VOICE, 10000, 0x7FFFFFFF };
    for (int i = 0; i < 300; ++i) {
        QByteArray payload(int(rng.bounded(300)), Qt::Uninitialized);
        for (char& c : payload)
            c = char(rng.bounded(256));
        if (rng.bounded(4) == 0)
            payload.prepend(rng.bounded(2) ? alice.channel.token : bob.channel.token);
        const uint32_t type = types[rng.bounded(int(std::size(types)))];
        // Bob's own joins and leaves would change the roster; he sends voice.
        stranger.Send(type, payload);
        b.Send(corelink::FRAME_CONF_VOICE, payload.left(4) + payload);
    }
    stranger.Send(corelink::FRAME_CONF_VOICE, QByteArray(int(corelink::MAX_VOICE_PACKET) + 100, 'x'));
    b.Send(corelink::FRAME_CONF_VOICE, QByteArray(int(corelink::MAX_VOICE_PACKET) + 100, 'x'));
    // Past the burst Bob's voice allowance takes; a second tops it up.
    PumpUntil([] { return false; }, 1100);
    b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(1).Data() + QByteArray(20, 'z'));
    // Everything Alice hears is Bob's voice in a valid size, the last one included.
    ASSERT_TRUE(PumpUntil([&] {
        return !a.frames.isEmpty() && a.frames.last().second.endsWith(QByteArray(20, 'z'));
    }));
    EXPECT_TRUE(s_service->Running());
    for (const auto& f : a.frames) {
        EXPECT_EQ(f.first, corelink::FRAME_CONF_VOICE);
        EXPECT_EQ(WordAt(f.second, 2), bob.Id());
        EXPECT_LE(f.second.size(), int(corelink::MAX_VOICE_PACKET) + 16);
    }
    a.Leave();
    b.Leave();
}

TEST_F(ConferenceSessionTest, WatchersHearOfAChangedProfile)
{
    alice.relay.Send(corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, bob.Id()).Data());
    // The two come on different connections: Bob changes his profile once
    // Alice's watch is in place, which Bob's presence coming back shows.
    EXPECT_EQ(WordAt(alice.relay.TakeFrame(corelink::FRAME_RELAY_STATUS), 2), bob.Id());
    bob.relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(1026, 'p'));
    const QByteArray notice = alice.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE);
    EXPECT_EQ(WordAt(notice, 2), bob.Id());
    EXPECT_EQ(WordAt(notice, 3), 1026);
    // One beyond the limit is not taken; nobody who does not watch hears.
    bob.relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(corelink::MAX_PROFILE_BYTES + 1, 'p'));
    alice.relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(10, 'p'));
    EXPECT_TRUE(alice.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 500).isEmpty());
    EXPECT_TRUE(bob.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE, 100).isEmpty());
}


// A member joining a conference whose first member has been talking for a
// while (or only just began), with its join sent the moment its connection
// is ready, is answered at once, hears that talk and is heard: the service's frames to it and its own to the service flow while
// voice keeps coming from the other side.
TEST_F(ConferenceSessionTest, LateJoinerIsAnsweredWhileTheFirstMemberTalks)
{
    for (const int talkedMs : { 0, 50, 400, 1500 }) {
        SCOPED_TRACE(talkedMs);
        ConferenceMember a, b;
        const QByteArray id = StartConference(a);
        ASSERT_FALSE(id.isEmpty());
        int n = 0;
        QTimer voice;
        QObject::connect(&voice, &QTimer::timeout,
            [&] { a.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(++n).Data() + QByteArray(60, 'a')); });
        voice.start(20);
        PumpUntil([] { return false; }, talkedMs);
        // The join leaves from inside the ready report, as the client sends
        // it, and is answered.
        EXPECT_EQ(b.ConnectAndJoin(s_service->Address(), id, bob.Id(), bob.channel.token, QByteArray("Bob", 4), 5000),
            0);
        for (int k = 1; k <= 10; ++k)
            b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(k).Data() + QByteArray(60, 'b'));
        EXPECT_TRUE(PumpUntil(
            [&] { return b.Count(corelink::FRAME_CONF_VOICE) >= 20 && a.Count(corelink::FRAME_CONF_VOICE) >= 10; }, 5000))
            << "Bob heard " << b.Count(corelink::FRAME_CONF_VOICE) << ", Alice heard " << a.Count(corelink::FRAME_CONF_VOICE);
        voice.stop();
        b.Leave();
        a.Leave();
        ASSERT_TRUE(PumpUntil([] { return Conferences() == QLatin1String("0"); }, UNUSED_LIFETIME_MS * 6));
    }
}

} // namespace
