// The service under bad input: raw garbage on its TCP ports, well-framed
// messages with random or lying contents, oversized frames. It keeps
// running, keeps its data, and its data survives a restart.
#include "tests/service/servicetestsupport.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace servicetest;

namespace {

// Each byte takes one draw from `rng`, so the result depends on every draw made before it;
// `bounded(256)` excludes its limit and gives 0 to 255. A length of 0 yields an empty array.
QByteArray RandomBytes(QRandomGenerator& rng, int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

// Needs a signed-in client, since the request carries `ownId`. The answer is read as a skipped
// word, the result, a skipped word and the total; -1 stands for a refusal or an unreadable answer,
// so it can't pass for an empty list.
int FriendCount(ChannelClient& c)
{
    WireWriter w;
    w.U32(15102).Id(1, 1, c.ownId).Int(1);
    WireReader r(c.Ask(w.Data()));
    r.U32();
    const int result = r.Int();
    r.U32();
    const int total = r.Int();
    return r.Ok() && result == 0 ? total : -1;
}

TEST(ServiceRobustness, SurvivesGarbageAndKeepsItsData)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.4.4"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // A fixed seed repeats the same lengths and bytes on every run, so a failing input can be
    // produced again.
    QRandomGenerator rng(20261213);

    // Raw bytes straight onto both TCP ports, a huge stream among them.
    for (int port : { corelink::SERVICE_PORT, corelink::RELAY_PORT }) {
        for (int i = 0; i < 40; ++i) {
            QTcpSocket s;
            s.connectToHost(service.Address(), quint16(port));
            ASSERT_TRUE(s.waitForConnected(5000));
            // The first connection to each port sends 1,048,576 bytes. The others send 1 to 8192,
            // the added 1 ruling out an empty write.
            const int n = i == 0 ? 1024 * 1024 : 1 + int(rng.bounded(8192));
            s.write(RandomBytes(rng, n));
            // The result is ignored because the service may close or stop reading in the middle of
            // the garbage. The abort then drops whatever is still unsent.
            s.waitForBytesWritten(2000);
            s.abort();
        }
    }
    ASSERT_TRUE(service.Running()) << service.Output().toStdString();

    // Well-framed logic messages whose contents lie: every request type with
    // random tails, counts and lengths near the top of the range, a frame
    // as large as the kernel carries, and unknown types. Signed in and not.
    const uint32_t types[] = { 15100, 15102, 15104, 15106, 15108, 15110, 15112, 15114, 15116, 15118, 15120, 15124,
        15126, 15128, 15130, 15132, 15134, 15136, 15138, 15140, 15142, 15144, 15146, 15148, 15150, 15152, 15154,
        15156, 15158, 15160, 15162, 15164, 15166, 0, 0xFFFFFFFF };
    // In the first pass `ownId` is still 0, so the ids built below name account 0; in the second
    // they name the signed-in account.
    for (bool signIn : { false, true }) {
        ChannelClient c;
        ASSERT_TRUE(c.Connect(service.Address()));
        if (signIn) {
            ASSERT_EQ(c.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
        }
        for (int i = 0; i < 400; ++i) {
            WireWriter w;
            w.U32(types[rng.bounded(int(std::size(types)))]);
            // About half the messages start with a well-formed id and a random, possibly negative,
            // number, so the random part begins further into the message.
            if (rng.bounded(2))
                w.Id(1, 1, c.ownId).Int(int(rng.generate()));
            // Shape 0 adds two words that read as -1 and 2147483647 when signed, shape 1 up to
            // 2999 filler bytes, and shapes 2 and 3 nothing before the random tail.
            const int shape = int(rng.bounded(4));
            if (shape == 0)
                w.U32(0xFFFFFFFF).U32(0x7FFFFFFF);
            else if (shape == 1)
                w.Bytes(QByteArray(int(rng.bounded(3000)), '\x7F')); // texts with no end
            w.Bytes(RandomBytes(rng, int(rng.bounded(600))));
            // No answer is awaited, so requests pile up at the service instead of arriving one at
            // a time.
            c.Request(w.Data());
        }
        c.Send(corelink::FRAME_LOGIC_MESSAGE, RandomBytes(rng, 65000));
        c.Send(corelink::FRAME_PRESENT_TOKEN, RandomBytes(rng, 5000));
        c.Send(12345, RandomBytes(rng, 100));
        // The condition never holds, so this handles events for the full 500 ms. It gives the
        // service time to work through the queued frames, and lets the process object notice an
        // exit, before the check below.
        PumpUntil([] { return false; }, 500);
        ASSERT_TRUE(service.Running()) << service.Output().toStdString();
    }

    // The garbage ran under 10004, whose own data it may have changed, so the count is taken from
    // 10001, seeded with two friends.
    ChannelClient alice;
    ASSERT_TRUE(alice.Connect(service.Address()));
    ASSERT_EQ(alice.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    EXPECT_EQ(FriendCount(alice), 2);
    EXPECT_EQ(service.Stop(), 0);
}

TEST(ServiceRobustness, DataSurvivesARestart)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.4.8"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    {
        // The scope closes this connection before the service is stopped.
        ChannelClient dave;
        ASSERT_TRUE(dave.Connect(service.Address()));
        ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
        WireWriter group;
        group.U32(15128).Id(1, 1, dave.ownId).Int(1).LStr(QStringLiteral("Kept"), 51);
        WireReader g(dave.Ask(group.Data()));
        g.U32();
        ASSERT_EQ(g.Int(), 0);
        WireWriter add;
        // The seed gives this account no friends, so the count of 1 expected after the restart can
        // only come from this request.
        add.U32(15116).Int(1).Id(1, 1, dave.ownId).Id(1, 1, 1);
        WireReader a(dave.Ask(add.Data()));
        a.U32();
        ASSERT_EQ(a.Int(), 0);
    }
    // Replaces the seeded text "Welcome", so reading the new text later shows that the change was
    // stored.
    EXPECT_EQ(service.Admin(QStringLiteral("broadcast After the restart")), QStringLiteral("ok"));
    ASSERT_EQ(service.Stop(), 0);
    // Without the seed option the service has only the database file left by the first run, so all
    // that is read below comes from there.
    ASSERT_TRUE(service.Start(false)) << service.Output().toStdString();

    ChannelClient dave;
    ASSERT_TRUE(dave.Connect(service.Address()));
    ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    EXPECT_EQ(FriendCount(dave), 1);
    WireWriter groups;
    groups.U32(15126).Id(1, 1, dave.ownId).Int(1);
    WireReader g(dave.Ask(groups.Data()));
    g.U32();
    EXPECT_EQ(g.Int(), 0);
    g.U32();
    // The fields after this count belong to the single entry, so reading on makes sense only when
    // it is 1.
    ASSERT_EQ(g.Int(), 1);
    EXPECT_EQ(g.Int(), 2);
    EXPECT_EQ(g.LStr(51), QStringLiteral("Kept"));
    WireWriter broadcast;
    broadcast.U32(15154).Id(1, 1, dave.ownId).Int(1);
    WireReader b(dave.Ask(broadcast.Data()));
    // Three words before the text are skipped unchecked; a refusal would show as a text that
    // differs.
    b.U32();
    b.U32();
    b.U32();
    EXPECT_EQ(b.Str(2048), QStringLiteral("After the restart"));
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace

namespace {

// Relay and conference frames with random contents, from a registered
// endpoint and from a stranger, and raw bytes on the conference port.
TEST(ServiceRobustness, SurvivesGarbageOnTheRelayAndConferences)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.4.163"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    QRandomGenerator rng(20261214);
    for (int i = 0; i < 20; ++i) {
        QTcpSocket s;
        s.connectToHost(service.Address(), quint16(corelink::CONFERENCE_PORT));
        ASSERT_TRUE(s.waitForConnected(5000));
        s.write(RandomBytes(rng, i == 0 ? 256 * 1024 : 1 + int(rng.bounded(4096))));
        s.waitForBytesWritten(2000);
        s.abort();
    }
    ChannelClient dave;
    ASSERT_TRUE(dave.Connect(service.Address()));
    ASSERT_EQ(dave.SignIn(QStringLiteral("10004"), QStringLiteral("delta-pass")), 0);
    // The token comes in a frame of its own, separate from the sign-in answer. Without this wait
    // the registrations and payloads below could carry an empty one.
    ASSERT_TRUE(PumpUntil([&] { return !dave.token.isEmpty(); }));
    const uint32_t types[] = { corelink::FRAME_RELAY_REGISTER, corelink::FRAME_RELAY_SEND,
        corelink::FRAME_RELAY_PRESENCE, corelink::FRAME_RELAY_PROFILE, corelink::FRAME_RELAY_WATCH,
        corelink::FRAME_RELAY_UNWATCH, corelink::FRAME_CONF_CREATE, corelink::FRAME_CONF_JOIN,
        corelink::FRAME_CONF_LEAVE, corelink::FRAME_CONF_END, corelink::FRAME_CONF_VOICE, 0, 0xFFFFFFFF };
    // Both ports get the full mix of types, so relay frames also reach the conference port and the
    // other way round.
    for (int port : { corelink::RELAY_PORT, corelink::CONFERENCE_PORT }) {
        for (bool registered : { false, true }) {
            ChannelClient c;
            ASSERT_TRUE(c.Connect(service.Address(), port));
            if (registered) {
                // The reply isn't awaited; the random frames follow directly behind this one.
                c.Send(port == corelink::RELAY_PORT ? corelink::FRAME_RELAY_REGISTER : corelink::FRAME_CONF_CREATE,
                    dave.token);
            }
            for (int i = 0; i < 300; ++i) {
                QByteArray payload = RandomBytes(rng, int(rng.bounded(200)));
                // Prepending puts the token, when chosen, ahead of the id and number. A payload
                // may thus be token, 16 bytes of id and number, then the random tail; about a
                // third are the tail alone.
                if (rng.bounded(2))
                    payload.prepend(WireWriter().Id(1, 1, int(rng.bounded(8))).Int(int(rng.generate())).Data());
                if (rng.bounded(3) == 0)
                    payload.prepend(dave.token);
                c.Send(types[rng.bounded(int(std::size(types)))], payload);
            }
            c.Send(corelink::FRAME_RELAY_SEND, RandomBytes(rng, 65000));
            c.Send(corelink::FRAME_CONF_VOICE, RandomBytes(rng, 65000));
            PumpUntil([] { return false; }, 300);
            ASSERT_TRUE(service.Running()) << service.Output().toStdString();
        }
    }
    ChannelClient alice;
    ASSERT_TRUE(alice.Connect(service.Address()));
    EXPECT_EQ(alice.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
    EXPECT_EQ(service.Stop(), 0);
}

// The largest message the core accepts for a peer goes out in one frame and
// reaches the peer whole, stamped with its sender.
TEST(ServiceRobustness, TheLargestPeerMessageIsRelayedWhole)
{
    EnsureApp();
    RunningService service(QStringLiteral("127.0.4.164"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    // Each sign-in returns only after the relay has confirmed the registration and reported the
    // presence back, so the receiver is known before anything is sent to him.
    SignedInAccount alice, bob;
    ASSERT_TRUE(alice.SignIn(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    // The repeating alphabet makes lost or shifted bytes show up in the comparison, unless the
    // shift is a multiple of 26.
    QByteArray message(int(corelink::MAX_LOGIC_MESSAGE), Qt::Uninitialized);
    for (int i = 0; i < message.size(); ++i)
        message[i] = char('a' + i % 26);
    ASSERT_TRUE(alice.relay.Send(corelink::FRAME_RELAY_SEND, WireWriter().Id(1, 1, bob.Id()).Int(7).Bytes(message).Data()));
    const QByteArray delivered = bob.relay.TakeFrame(corelink::FRAME_RELAY_DELIVER);
    // The extra 16 bytes are a three-word id and the number 7. A timeout gives an empty frame,
    // which stops the test here.
    ASSERT_EQ(delivered.size(), message.size() + 16);
    // The frame was sent with the receiver's id in this place and arrives with the sender's.
    EXPECT_EQ(WordAt(delivered, 2), alice.Id());
    EXPECT_EQ(WordAt(delivered, 3), 7);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long messages.
    EXPECT_TRUE(delivered.mid(16) == message);
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace
