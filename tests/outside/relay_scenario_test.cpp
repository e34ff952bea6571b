// Two signed-in accounts through the client logic layer, our core-logic
// library and the service: a chat is relayed and acknowledged, a chat to an
// offline friend fails with -20, a vanished service is a broken connection
// (-10) for both, and every told fault of the P2P unit shows its own path.
#include "tests/outside/clidriver.h"
#include "tests/service/rawconferencepeer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QtEndian>

#include <memory>
#include <vector>

using namespace servicetest;

namespace {

const QString kAlice = QStringLiteral("10001");
const QString kAlicePass = QStringLiteral("alpha-pass");
const QString kBob = QStringLiteral("10002");
const QString kBobPass = QStringLiteral("bravo-pass");

// The conference's id as it travels: the dotted words of the printed
// "...:...:w1.w2.w3.w4", each big-endian.
QByteArray ConferenceIdBytes(const QString& conference)
{
    QByteArray id;
    for (const QString& word : conference.section(QLatin1Char(':'), 2).split(QLatin1Char('.'))) {
        char w[4];
        qToBigEndian<quint32>(quint32(word.toLongLong()), w);
        id.append(w, 4);
    }
    return id;
}

QStringList Args(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* w : words)
        list << QString::fromLatin1(w);
    return list;
}

// Waits until the service has the account's relay registration.
void WaitOnline(RunningService& service, const QString& login)
{
    QDeadlineTimer deadline(10000);
    while (service.Admin(QStringLiteral("online ") + login) != QStringLiteral("yes") && !deadline.hasExpired())
        QThread::msleep(50);
}

// Bob waits for chats; returns once he can be reached.
void StartBob(Cli& bob, RunningService& service, const QStringList& extra)
{
    bob.Start(service.Address(), extra, kBob, kBobPass);
    ASSERT_TRUE(bob.WaitForText(QStringLiteral("service centres"))) << bob.output.toStdString();
    WaitOnline(service, kBob);
}

QStringList ChatTexts(const QString& output)
{
    QStringList texts;
    static const QRegularExpression line(QStringLiteral("chat from \\d+: (.*) \\(tag"));
    for (auto it = line.globalMatch(output); it.hasNext();)
        texts << it.next().captured(1);
    return texts;
}

class RelayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        s_service = new RunningService(QStringLiteral("127.0.2.161"));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_service->Stop(), 0);
        delete s_service;
    }
    static RunningService* s_service;
};

RunningService* RelayTest::s_service = nullptr;

TEST_F(RelayTest, ChatIsRelayedAndAcknowledged)
{
    Cli bob;
    StartBob(bob, *s_service, Args({ "--expect-chat", "1" }));
    const CliRun alice = RunCli(s_service->Address(), kAlice, kAlicePass, Args({ "--chat-to", "10002", "--text", "hi bob" }));
    EXPECT_EQ(alice.exitCode, 0) << alice.output.toStdString();
    EXPECT_TRUE(alice.output.contains(QStringLiteral("presence of 2: 3"))) << alice.output.toStdString();
    EXPECT_TRUE(alice.output.contains(QStringLiteral("chat acknowledged by 2"))) << alice.output.toStdString();
    const CliRun b = bob.Finish();
    EXPECT_EQ(b.exitCode, 0) << b.output.toStdString();
    // The sender is the one the service vouches for.
    EXPECT_TRUE(b.output.contains(QStringLiteral("chat from 1: hi bob"))) << b.output.toStdString();
}

TEST_F(RelayTest, ChatToAnOfflineFriendFailsWithMinus20)
{
    const CliRun alice = RunCli(s_service->Address(), kAlice, kAlicePass, Args({ "--chat-to", "10002" }));
    EXPECT_EQ(alice.exitCode, 5) << alice.output.toStdString();
    EXPECT_TRUE(alice.output.contains(QStringLiteral("send failed: -20"))) << alice.output.toStdString();
}

// A watcher hears a friend come online and go.
TEST_F(RelayTest, WatchersHearPresenceChanges)
{
    Cli alice;
    alice.Start(s_service->Address(), Args({ "--stay", "30" }), kAlice, kAlicePass);
    ASSERT_TRUE(alice.WaitForText(QStringLiteral("service centres"))) << alice.output.toStdString();
    WaitOnline(*s_service, kAlice);
    const CliRun bob = RunCli(s_service->Address(), kBob, kBobPass);
    EXPECT_EQ(bob.exitCode, 0) << bob.output.toStdString();
    EXPECT_TRUE(alice.WaitForText(QStringLiteral("presence of 2: 3"), 10000)) << alice.output.toStdString();
    EXPECT_TRUE(alice.WaitForText(QStringLiteral("presence of 2: 1"), 10000)) << alice.output.toStdString();
    alice.process.kill();
    alice.Finish();
}

// Told faults of outgoing peer messages: Bob sees the messages repeated or
// swapped, and still every one is acknowledged.
TEST_F(RelayTest, PeerMessageFaultsChangeWhatArrives)
{
    const struct {
        const char* fault;
        int received;
        QStringList order;
    } cases[] = {
        { "p2p-repeat", 6, { "m 1", "m 1", "m 2", "m 2", "m 3", "m 3" } },
        { "p2p-reorder", 3, { "m 2", "m 1", "m 3" } },
        { "p2p-delay", 3, { "m 1", "m 2", "m 3" } },
    };
    for (const auto& c : cases) {
        Cli bob;
        StartBob(bob, *s_service, { QStringLiteral("--expect-chat"), QString::number(c.received) });
        const CliRun alice = RunCli(s_service->Address(), kAlice, kAlicePass,
            Args({ "--chat-to", "10002", "--text", "m", "--count", "3" }), QString::fromLatin1(c.fault));
        EXPECT_EQ(alice.exitCode, 0) << c.fault << "\n" << alice.output.toStdString();
        const CliRun b = bob.Finish();
        EXPECT_EQ(ChatTexts(b.output), c.order) << c.fault << "\n" << b.output.toStdString();
    }
}

TEST_F(RelayTest, LostArrivalAnswerLeavesTheChatUnacknowledged)
{
    Cli bob;
    StartBob(bob, *s_service, Args({ "--expect-chat", "1" }));
    const CliRun alice = RunCli(s_service->Address(), kAlice, kAlicePass,
        Args({ "--chat-to", "10002", "--timeout", "4" }), QStringLiteral("lose-arrival"));
    EXPECT_EQ(alice.exitCode, 4) << alice.output.toStdString();
    EXPECT_FALSE(alice.output.contains(QStringLiteral("chat acknowledged"))) << alice.output.toStdString();
    EXPECT_EQ(bob.Finish().exitCode, 0);
}

TEST_F(RelayTest, DroppedUnitEndsTheSignInWithItsCode)
{
    for (const char* code : { "-10", "-15", "-20" }) {
        const CliRun run = RunCli(s_service->Address(), kAlice, kAlicePass, Args({ "--stay", "20" }),
            QStringLiteral("drop") + QString::fromLatin1(code));
        EXPECT_EQ(run.exitCode, 3) << code << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("signed out: ") + QString::fromLatin1(code)))
            << code << "\n" << run.output.toStdString();
    }
}

// A vanished service is a broken connection for everybody signed in.
TEST(RelayServiceGone, BothSignInsLoseWithMinus10)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.2.162"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    Cli alice, bob;
    alice.Start(service.Address(), Args({ "--stay", "30" }), kAlice, kAlicePass);
    bob.Start(service.Address(), Args({ "--stay", "30" }), kBob, kBobPass);
    ASSERT_TRUE(alice.WaitForText(QStringLiteral("service centres"))) << alice.output.toStdString();
    ASSERT_TRUE(bob.WaitForText(QStringLiteral("service centres"))) << bob.output.toStdString();
    WaitOnline(service, kAlice);
    WaitOnline(service, kBob);
    service.Kill();
    for (Cli* cli : { &alice, &bob }) {
        const CliRun ended = cli->Finish();
        EXPECT_EQ(ended.exitCode, 3) << ended.output.toStdString();
        EXPECT_TRUE(ended.output.contains(QStringLiteral("signed out: -10"))) << ended.output.toStdString();
    }
}

} // namespace

namespace {

// Alice creates a conference and prints where it is; Bob joins it.
class ConferenceTest : public RelayTest
{
protected:
    static QString StartCreator(Cli& alice, const QStringList& extra)
    {
        alice.Start(s_service->Address(), QStringList { QStringLiteral("--conference-create") } + extra, kAlice,
            kAlicePass);
        if (!alice.WaitForText(QStringLiteral("conference joined")))
            return {};
        static const QRegularExpression conference(QStringLiteral("conference created: 0 (\\S+)"));
        return conference.match(alice.output).captured(1);
    }
};

TEST_F(ConferenceTest, VoiceTravelsInOrderBothWays)
{
    Cli alice;
    const QString conference = StartCreator(alice, Args({ "--voice", "100" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    EXPECT_TRUE(conference.startsWith(s_service->Address() + QStringLiteral(":19990:"))) << conference.toStdString();
    const CliRun bob = RunCli(s_service->Address(), kBob, kBobPass,
        { QStringLiteral("--conference-join"), conference, QStringLiteral("--voice"), QStringLiteral("100") });
    const CliRun a = alice.Finish();
    for (const CliRun* run : { &a, &bob }) {
        EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
        EXPECT_TRUE(run->output.contains(QStringLiteral("voice received 100 from"))) << run->output.toStdString();
        EXPECT_TRUE(run->output.contains(QStringLiteral("in order"))) << run->output.toStdString();
    }
    // Bob hears of Alice, who was there first; Alice hears Bob come.
    EXPECT_TRUE(bob.output.contains(QStringLiteral("member came: 1 Alice"))) << bob.output.toStdString();
    EXPECT_TRUE(a.output.contains(QStringLiteral("member came: 2 Bob"))) << a.output.toStdString();
}

// Through the real core, Alice and Bob talk in a conference under attack by
// parties that never signed in: Alice's id announced from elsewhere, a
// thousand idle connections from one address, and made-up ids that never
// join filling the conference's room.
TEST_F(ConferenceTest, VoiceTravelsWhileTheConferenceIsAttacked)
{
    ASSERT_TRUE(RaiseOpenFiles(2048 + 512)) << "the test needs 2560 open files";
    Cli alice;
    const QString conference = StartCreator(alice, Args({ "--voice", "100" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    const QByteArray id = ConferenceIdBytes(conference);
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES) << conference.toStdString();

    RawPeer forger(QStringLiteral("127.0.2.200"), s_service->Address());
    ASSERT_TRUE(forger.Announce(id, 1)); // Alice's
    std::vector<std::unique_ptr<RawPeer>> attackers;
    for (int i = 0; i < 1024; ++i)
        attackers.push_back(std::make_unique<RawPeer>(QStringLiteral("127.0.2.201"), s_service->Address()));
    for (int i = 0; i < corelink::MAX_CONF_MEMBERS + 10; ++i) {
        attackers.push_back(
            std::make_unique<RawPeer>(QStringLiteral("127.0.2.%1").arg(202 + i % 2), s_service->Address()));
        ASSERT_TRUE(attackers.back()->Announce(id, 7000 + i));
    }

    const CliRun bob = RunCli(s_service->Address(), kBob, kBobPass,
        { QStringLiteral("--conference-join"), conference, QStringLiteral("--voice"), QStringLiteral("100") });
    const CliRun a = alice.Finish();
    for (const CliRun* run : { &a, &bob }) {
        EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
        EXPECT_TRUE(run->output.contains(QStringLiteral("voice received 100 from"))) << run->output.toStdString();
        EXPECT_TRUE(run->output.contains(QStringLiteral("in order"))) << run->output.toStdString();
    }
}

// Someone who knows only the conference's id joins under an id of his own
// and writes voice and a leave as Bob's: Alice, through the real core, does
// not hear Bob leave while he stays.
TEST_F(ConferenceTest, FramesWrittenAsAnotherMembersReachNobody)
{
    Cli alice, bob;
    const QString conference = StartCreator(alice, Args({ "--stay", "6" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    const QByteArray id = ConferenceIdBytes(conference);
    bob.Start(s_service->Address(), { QStringLiteral("--conference-join"), conference, QStringLiteral("--stay"),
                                        QStringLiteral("6") },
        kBob, kBobPass);
    ASSERT_TRUE(alice.WaitForText(QStringLiteral("member came: 2 Bob"))) << alice.output.toStdString();

    RawPeer eve(QStringLiteral("127.0.2.210"), s_service->Address());
    ASSERT_TRUE(eve.Announce(id, 4242));
    ASSERT_EQ(eve.AnnounceAnswer(), 0);
    int counter = 1000000;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(eve.SendAs(2, corelink::FRAME_CONF_VOICE, WireWriter().Int(i).Data() + QByteArray(60, 'x'), ++counter));
    ASSERT_TRUE(eve.SendAs(2, corelink::FRAME_CONF_LEAVE, QByteArray(), ++counter));
    EXPECT_FALSE(alice.WaitForText(QStringLiteral("member left: 2"), 2000)) << alice.output.toStdString();
    alice.Finish();
    const CliRun b = bob.Finish();
    EXPECT_EQ(b.exitCode, 0) << b.output.toStdString();
}

// Parties that never signed in announce the service's own member id and
// ids nobody vouched for, and write to every member, as the service and as
// themselves: a member that never existed, voice from Bob, Bob leaving a
// hundred times, the conference broken. Alice and Bob, through the real
// core, hear none of it, hear each other's voice in order, and stay to the
// end.
TEST_F(ConferenceTest, NobodyElseSpeaksAsTheService)
{
    Cli alice, bob;
    const QString conference = StartCreator(alice, Args({ "--voice", "100" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    const QByteArray id = ConferenceIdBytes(conference);
    ASSERT_EQ(id.size(), corelink::SESSION_ID_BYTES) << conference.toStdString();

    RawPeer asService(QStringLiteral("127.0.2.220"), s_service->Address());
    ASSERT_TRUE(asService.AnnounceId(id, corelink::SERVICE_UNIT_TYPE, corelink::SERVICE_CLUSTER, corelink::SERVICE_UNIT_ID));
    EXPECT_NE(asService.AnnounceAnswer(), 0);
    // Ids nobody vouched for: a made-up one, and Alice's own with a garbage
    // token (no answer while she holds it).
    RawPeer stranger(QStringLiteral("127.0.2.221"), s_service->Address());
    ASSERT_TRUE(stranger.Announce(id, 4242));
    ASSERT_EQ(stranger.AnnounceAnswer(), 0);
    RawPeer asAlice(QStringLiteral("127.0.2.222"), s_service->Address());
    ASSERT_TRUE(asAlice.Announce(id, 1, QByteArray(corelink::TOKEN_BYTES, 'z')));
    EXPECT_EQ(asAlice.AnnounceAnswer(500), INT_MIN);

    bob.Start(s_service->Address(),
        { QStringLiteral("--conference-join"), conference, QStringLiteral("--voice"), QStringLiteral("100") }, kBob,
        kBobPass);
    ASSERT_TRUE(alice.WaitForText(QStringLiteral("member came: 2 Bob"))) << alice.output.toStdString();
    const QByteArray ghost = WireWriter().Int(1).Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, 4242).Data()
        + QByteArray("Ghost", 6);
    const QByteArray bobLeft = WireWriter().Int(2).Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, 2).Data();
    const QByteArray voice = WireWriter().Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, 2).Data()
        + WireWriter().Int(1).Data() + QByteArray(64, 'x');
    int counter = 1000000;
    for (RawPeer* peer : { &asService, &stranger, &asAlice }) {
        for (int from : { -1, 4242 }) {
            peer->SendAs(from, corelink::FRAME_CONF_MEMBER, ghost, ++counter, RawPeer::TO_EVERYONE);
            for (int i = 0; i < 5; ++i)
                peer->SendAs(from, corelink::FRAME_CONF_VOICE, voice, ++counter, RawPeer::TO_EVERYONE);
            for (int i = 0; i < 100; ++i)
                peer->SendAs(from, corelink::FRAME_CONF_MEMBER, bobLeft, ++counter, RawPeer::TO_EVERYONE);
            peer->SendAs(from, corelink::FRAME_CONF_BROKEN, WireWriter().Int(corelink::CONF_BROKEN).Data(), ++counter,
                RawPeer::TO_EVERYONE);
        }
    }
    const CliRun b = bob.Finish();
    const CliRun a = alice.Finish();
    for (const CliRun* run : { &a, &b }) {
        EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
        EXPECT_TRUE(run->output.contains(QStringLiteral("in order"))) << run->output.toStdString();
        // The made-up id as a number of its own (a conference id printed
        // may hold its digits within a longer number).
        EXPECT_FALSE(run->output.contains(QRegularExpression(QStringLiteral("(?<![0-9])4242(?![0-9])"))))
            << run->output.toStdString();
        EXPECT_FALSE(run->output.contains(QStringLiteral("conference error"))) << run->output.toStdString();
    }
    // Each leaving at the end is heard once at most.
    EXPECT_LE(a.output.count(QStringLiteral("member left: 2")), 1) << a.output.toStdString();
    EXPECT_LE(b.output.count(QStringLiteral("member left: 1")), 1) << b.output.toStdString();
    EXPECT_EQ(b.output.count(QStringLiteral("member left: 2")), 0) << b.output.toStdString();
}

// Those who stay hear a member go; the last one going ends the conference.
TEST_F(ConferenceTest, MemberWhoGoesIsSeenLeaving)
{
    Cli alice;
    const QString conference = StartCreator(alice, Args({ "--stay", "15" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    const CliRun bob = RunCli(s_service->Address(), kBob, kBobPass, { QStringLiteral("--conference-join"), conference });
    EXPECT_EQ(bob.exitCode, 0) << bob.output.toStdString();
    EXPECT_TRUE(alice.WaitForText(QStringLiteral("member left: 2"), 15000)) << alice.output.toStdString();
    EXPECT_TRUE(alice.output.contains(QStringLiteral("member came: 2 Bob"))) << alice.output.toStdString();
    EXPECT_EQ(s_service->Admin(QStringLiteral("conferences")), QStringLiteral("1"));
    alice.process.terminate();
    alice.Finish();
    QDeadlineTimer deadline(10000);
    while (s_service->Admin(QStringLiteral("conferences")) != QStringLiteral("0") && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(s_service->Admin(QStringLiteral("conferences")), QStringLiteral("0"));
}

TEST_F(ConferenceTest, WrongIdOrAddressIsRefused)
{
    Cli alice;
    const QString conference = StartCreator(alice, Args({ "--stay", "20" }));
    ASSERT_FALSE(conference.isEmpty()) << alice.output.toStdString();
    QStringList parts = conference.split(u':');
    const QString guessed = parts.at(0) + u':' + parts.at(1) + QStringLiteral(":1.2.3.4");
    const QString elsewhere = QStringLiteral("127.0.2.99:") + parts.at(1) + u':' + parts.at(2);
    for (const QString& bad : { guessed, elsewhere }) {
        const CliRun bob = RunCli(s_service->Address(), kBob, kBobPass, { QStringLiteral("--conference-join"), bad });
        EXPECT_EQ(bob.exitCode, 6) << bad.toStdString() << "\n" << bob.output.toStdString();
    }
    alice.process.kill();
    alice.Finish();
}

// A conference the service drops is broken for its members; one nobody is
// in any more is gone.
TEST_F(ConferenceTest, DroppedConferenceIsBrokenForItsMembers)
{
    Cli alice;
    ASSERT_FALSE(StartCreator(alice, Args({ "--stay", "20" })).isEmpty()) << alice.output.toStdString();
    EXPECT_EQ(s_service->Admin(QStringLiteral("conferences")), QStringLiteral("1"));
    EXPECT_EQ(s_service->Admin(QStringLiteral("drop-conferences")), QStringLiteral("ok"));
    const CliRun ended = alice.Finish();
    EXPECT_EQ(ended.exitCode, 6) << ended.output.toStdString();
    EXPECT_TRUE(ended.output.contains(QStringLiteral("conference error: -200"))) << ended.output.toStdString();
    EXPECT_EQ(s_service->Admin(QStringLiteral("conferences")), QStringLiteral("0"));
}

// Told faults: no conference object, or a join whose voice entity fails.
TEST_F(ConferenceTest, ConferenceFaultsFailTheirStage)
{
    const CliRun refused = RunCli(s_service->Address(), kAlice, kAlicePass, Args({ "--conference-create" }),
        QStringLiteral("conference"));
    EXPECT_EQ(refused.exitCode, 6) << refused.output.toStdString();
    EXPECT_FALSE(refused.output.contains(QStringLiteral("conference joined: 0"))) << refused.output.toStdString();

    const CliRun entity = RunCli(s_service->Address(), kAlice, kAlicePass, Args({ "--conference-create", "--voice", "1" }),
        QStringLiteral("entity"));
    EXPECT_EQ(entity.exitCode, 6) << entity.output.toStdString();
    EXPECT_TRUE(entity.output.contains(QStringLiteral("conference error: "))) << entity.output.toStdString();
}

} // namespace
