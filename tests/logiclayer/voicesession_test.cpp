// Voice sessions between two logic-layer objects over a fake wire core:
// creating, joining, voice from one member to the other, leaving, and the
// ways a session can fail without leaving the layer unable to start another.
#include "tests/logiclayer/wirepeers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testsupport;
using wiretest::WireHub;
using wiretest::WirePeer;

namespace {

// Both peers sit on one hub and run in a single thread, so an answer the fake core posts arrives
// only while a test pumps the event loop. Checks made without pumping therefore see what a call
// did before it returned.
class VoiceSessionTest : public ::testing::Test
{
protected:
    // A creates a session and both join it; returns when voice can flow.
    void Connect()
    {
        // Some tests arrive here with a creation event already recorded. After a refused creation
        // the count is 1, so the wait must be for 2; waiting for any event at all would pick up
        // the old refusal.
        const int before = hub.a.cb.Count("OnAudioSessionCreated");
        ASSERT_EQ(hub.a.obj.CreateAudioSession(), 0);
        ASSERT_TRUE(PumpUntil([&] { return hub.a.cb.Count("OnAudioSessionCreated") > before; }));
        // A copy, because the address and port are still needed after more events have been pumped
        // and recorded.
        const CallbackEvent created = *hub.a.cb.Last("OnAudioSessionCreated");
        ASSERT_EQ(created.ints[0], 0);
        const LOGICSESSIONID sid = hub.a.cb.createdSession;
        // The session is joined with the address and port that came with the creation answer, not
        // with the login's values.
        ASSERT_EQ(hub.a.obj.JoinAudioSession(created.texts[0].c_str(), (unsigned short)created.ints[1], sid,
                                             &hub.a.audio), 0);
        // A must hold its entity before B starts to join. That fixes the order of the two joins,
        // which the member events checked later depend on.
        ASSERT_TRUE(PumpUntil([&] { return hub.a.probe.HasEntity(); }));
        ASSERT_EQ(hub.b.obj.JoinAudioSession(created.texts[0].c_str(), (unsigned short)created.ints[1], sid,
                                             &hub.b.audio), 0);
        ASSERT_TRUE(PumpUntil([&] { return hub.b.probe.HasEntity(); }));
        PumpPosted();
    }
    // Calls the layer the way the core would, directly and without posting, so the effects can be
    // checked on the next line. The code goes in the last argument.
    void Break(WirePeer& p, int code) { p.ConfFace()->OnP2PConfSessionError(0, 0, 0, 0, 0, code); }

    struct App
    {
        // Members are built in declaration order, so the Qt application exists before the hub and
        // its peers. Keep this member above the hub.
        App() { EnsureApp(); }
    } app;
    WireHub hub;
};

TEST_F(VoiceSessionTest, VoiceTravelsFromAToBWithAsId)
{
    Connect();
    // The creation asked the service at the login's address, with A's own
    // participant record; the joins went to the address the session gave.
    const fakecore::CoreCall* create = nullptr;
    // Takes the first CreateConf call, not the last: the join makes one too. The leading number
    // tells them apart, 1 for the creating conference and 2 for the joining one.
    for (const fakecore::CoreCall& c : hub.a.core.calls)
        if (!create && c.name == "CreateConf")
            create = &c;
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->ints, (std::vector<long long> {1, 19990, 0}));
    EXPECT_EQ(create->text, u"127.0.0.2");
    // The expected bytes are the five letters of the nickname and a closing zero, six in all.
    EXPECT_EQ(create->bytes, Wire().str("Alice").b);
    const CORVELCONFPARTICIPANT& me = hub.a.core.confCreate.participants.at(0);
    // The end pointers are exclusive: this compares words 0 to 3 and the next line words 5 to 7,
    // so word 4 takes no part.
    EXPECT_EQ(std::vector<uint32_t>(me.nWords, me.nWords + 4), (std::vector<uint32_t> {0, 1, 2, 3001}));
    EXPECT_EQ(std::vector<uint32_t>(me.nWords + 5, me.nWords + 8), (std::vector<uint32_t> {2, 3, 3}));
    EXPECT_EQ(hub.a.core.Last("ConfSetParticipants")->ints, (std::vector<long long> {1, 100, 4, 1}));
    // By now the creating conference (1) has been handed back, while the joining one (2) stays
    // until the session is left.
    EXPECT_EQ(hub.a.core.Last("ReleaseConf")->ints, (std::vector<long long> {1}));
    EXPECT_EQ(hub.b.core.Last("CreateConf")->ints, (std::vector<long long> {2, 19990, 0}));
    // After the conference kind and port come the four numbers of the session id, which must reach
    // B's core unchanged.
    EXPECT_EQ(hub.b.core.Last("ConfJoin")->ints,
              (std::vector<long long> {2, 19990, 0x5E55, 0x1010, 0x2020, 0x3030}));
    EXPECT_EQ(hub.b.core.Last("ConfJoin")->text, u"127.0.0.2");
    ASSERT_EQ(hub.b.cb.Count("OnAudioSessionJoined"), 1);
    EXPECT_EQ(hub.b.cb.Last("OnAudioSessionJoined")->ints, (std::vector<long long> {0, 0x5E55, 1}));
    // The interface handed out with the joined event is the call object itself, so sending through
    // it below equals calling the object directly.
    ASSERT_EQ(hub.b.cb.audioFace, static_cast<IAudioSessionCallObject*>(&hub.b.obj));

    // Each hears of the other, with the nickname.
    ASSERT_FALSE(hub.a.audio.events.empty());
    EXPECT_EQ(hub.a.audio.events[0].event, 1);
    EXPECT_EQ(hub.a.audio.events[0].who, hub.b.id);
    EXPECT_EQ(hub.a.audio.events[0].nickname, u"Bob");
    EXPECT_EQ(hub.b.audio.events.at(0).nickname, u"Alice");

    // The zero in second place would cut the packet short if it were handled as text, and 0xFE and
    // 0x80 would show up a sign error.
    const std::vector<BYTE> packet = {0x42, 0x00, 0x17, 0xFE, 0x80};
    ASSERT_EQ(hub.a.cb.audioFace->SendAudioData(packet.data(), int(packet.size())), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.audio.Voices() == 1; }));
    const wiretest::AudioEvent& voice = hub.b.audio.events.back();
    EXPECT_TRUE(voice.voice);
    EXPECT_EQ(voice.data, packet);
    EXPECT_EQ(voice.who, hub.a.id);
    EXPECT_EQ(hub.a.core.entity.oddSends.load(), 0);
    // A does not hear its own voice back.
    EXPECT_EQ(hub.a.audio.Voices(), 0);

    // Leaving stops the voice at once and tells the other member.
    EXPECT_EQ(hub.a.obj.LeaveAudioSession(), 0);
    EXPECT_EQ(hub.a.core.Last("ConfLeave")->ints, (std::vector<long long> {2, 0x5E55, 0}));
    EXPECT_EQ(hub.a.core.Last("ReleaseConf")->ints, (std::vector<long long> {2}));
    // With no session the send answers -5. During a join that has no entity yet the answer is -10.
    EXPECT_EQ(hub.a.obj.SendAudioData(packet.data(), int(packet.size())), -5);
    // Nothing was pumped since the leave, so B's member event 2 was delivered inside that call.
    EXPECT_EQ(hub.b.audio.events.back().event, 2);
    EXPECT_EQ(hub.a.obj.LeaveAudioSession(), -10);
    // A later session starts as the first did.
    EXPECT_EQ(hub.a.obj.CreateAudioSession(), 0);
}

TEST_F(VoiceSessionTest, JoinChecksItsStateAndArguments)
{
    const LOGICSESSIONID sid = hub.session;
    EXPECT_EQ(hub.a.obj.LeaveAudioSession(), -10);
    EXPECT_EQ(hub.a.obj.DestroyAudioSession(), -10);
    // The refused address must not mark a join as active: the next join returns 0, where an active
    // one would make it -10.
    EXPECT_EQ(hub.a.obj.JoinAudioSession(u"127.0.0.2.xx.yy.zz", 19990, sid, &hub.a.audio), -1);
    EXPECT_EQ(hub.a.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.a.audio), 0);
    EXPECT_EQ(hub.a.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.a.audio), -10);
    EXPECT_EQ(hub.a.obj.SendAudioData(nullptr, 0), -10); // joining: no entity yet
    // Creating and joining have separate active flags, so a creation may start while a join is
    // pending. A second creation is refused just as a second join is.
    EXPECT_EQ(hub.a.obj.CreateAudioSession(), 0);
    EXPECT_EQ(hub.a.obj.CreateAudioSession(), -10);
    // B has no session of its own, so the -5 answers below come from the login status alone.
    hub.b.probe.SetState(3);
    EXPECT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.b.audio), -5);
    EXPECT_EQ(hub.b.obj.CreateAudioSession(), -5);
    // Delivers the answers to the pending join and creation while the peers they refer to still
    // exist.
    PumpPosted();
}

TEST_F(VoiceSessionTest, JoinAndLeaveWriteTheirDebugLines)
{
    QTemporaryDir dir;
    PointProgramDirAt(dir.path().toStdString());
    ASSERT_TRUE(QDir(dir.path()).mkdir("debuginfo"));
    // With -999 the core accepts the request but sends no conference, so the join stays pending
    // and the log holds nothing but the lines of the four calls below.
    hub.b.core.confResult = -999;
    EXPECT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, hub.session, &hub.b.audio), 0);
    EXPECT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, hub.session, &hub.b.audio), -10);
    // Returns -1 because there is no conference to leave, yet it still clears the active join.
    // That is why the next call gets -10.
    EXPECT_EQ(hub.b.obj.LeaveAudioSession(), -1);
    EXPECT_EQ(hub.b.obj.LeaveAudioSession(), -10);
    QFile log(dir.path() + "/debuginfo/CommonLog.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList messages;
    // Keeps what follows the first ",msg:" and cuts it at the first bracket. A line ending in
    // ",msg:Enter X(1,2)" becomes "Enter X", so prefixes and argument values do not matter.
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts))
        messages << line.section(",msg:", 1).section('(', 0, 0);
    // Two lines for each of the four calls, in call order.
    EXPECT_EQ(messages, (QStringList {"Tharn --- Enter JoinAudioSession",
                                      "Tharn --- Call CorvelLogicCreateP2PConfManageObject, nResult=0",
                                      "Tharn --- Enter JoinAudioSession",
                                      "Tharn --- JoinAudioSession, Return by m_bJoinAudioSessionActive==TRUE",
                                      "Tharn --- Enter LeaveAudioSession",
                                      "Tharn --- LeaveAudioSession, Return by "
                                      "m_pCorvelLogicP2PConfManageObjectClassForJoin == NULL",
                                      "Tharn --- Enter LeaveAudioSession",
                                      "Tharn --- LeaveAudioSession, Return by m_bJoinAudioSessionActive==FALSE"}));
    // The program directory is an environment variable shared by the whole process, so it is set
    // back before the temporary directory goes away.
    PointProgramDirAt(FakeCoreDir());
}

TEST_F(VoiceSessionTest, AfterARefusedJoinLaterSessionsWork)
{
    const LOGICSESSIONID sid = hub.session;
    // The core refuses the conference object.
    hub.b.core.confResult = -1;
    // The call itself still returns 0. The refusal arrives later through the callback, as -5 and
    // not as the core's own -1.
    ASSERT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.b.audio), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.cb.Count("OnAudioSessionJoined") == 1; }));
    EXPECT_EQ(hub.b.cb.Last("OnAudioSessionJoined")->ints[0], -5);
    EXPECT_FALSE(hub.b.probe.JoinActive());

    // The service refuses the join itself.
    hub.b.core.confResult = 0;
    // Replaces the hub's handler for B, so each join is now answered with -3, posted as the core
    // would do it. This code reaches the client unchanged.
    hub.b.core.onConfCall = [&](const std::string& op, fakecore::FakeConference&) {
        if (op == "Join")
            hub.b.core.Post([&] { hub.b.ConfFace()->CorvelLogicP2PConfManageOnP2PStubSessionJoined(-3, sid); });
    };
    ASSERT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.b.audio), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.cb.Count("OnAudioSessionJoined") == 2; }));
    EXPECT_EQ(hub.b.cb.Last("OnAudioSessionJoined")->ints[0], -3);
    EXPECT_FALSE(hub.b.probe.JoinActive());

    // The join whose conference never came: leaving gives it up.
    hub.b.core.confResult = -999;
    ASSERT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &hub.b.audio), 0);
    EXPECT_EQ(hub.b.obj.LeaveAudioSession(), -1);
    EXPECT_FALSE(hub.b.probe.JoinActive());

    // A refused creation likewise.
    hub.a.core.confResult = -1;
    ASSERT_EQ(hub.a.obj.CreateAudioSession(), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.a.cb.Count("OnAudioSessionCreated") == 1; }));
    // A failed creation reports no usable address: the numbers after the result, the port among
    // them, are zero.
    EXPECT_EQ(hub.a.cb.Last("OnAudioSessionCreated")->ints, (std::vector<long long> {-5, 0, 0}));
    EXPECT_FALSE(hub.a.probe.CreateActive());

    // Now everything works.
    hub.a.core.confResult = hub.b.core.confResult = 0;
    // Gives B back the hub's handler. With the one set above, the join inside Connect would be
    // refused with -3 again.
    hub.b.core.onConfCall = [&](const std::string& op, fakecore::FakeConference& conf) { hub.OnConf(hub.b, op, conf); };
    Connect();
    const BYTE packet[] = {1, 2, 3};
    ASSERT_EQ(hub.a.obj.SendAudioData(packet, 3), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.audio.Voices() == 1; }));
    EXPECT_EQ(hub.b.audio.events.back().who, hub.a.id);
}

// A conference that breaks is reported in whatever state it was, and the
// layer can start the next session afterwards.
TEST_F(VoiceSessionTest, ABreakInAnyStateIsReported)
{
    const LOGICSESSIONID sid = hub.session;
    // Each stage brings a new peer to one point of a session's life. A failed assertion inside
    // reach leaves just that function, not the test.
    struct Stage
    {
        const char* name;
        std::function<void(WirePeer&)> reach;
    };
    const std::vector<Stage> stages = {
        {"creation asked", [&](WirePeer& p) { p.core.confResult = -999; ASSERT_EQ(p.obj.CreateAudioSession(), 0); }},
        {"creating conference present",
         [&](WirePeer& p) {
             // The conference object still arrives, since confResult is untouched, but without a
             // handler nothing follows it.
             p.core.onConfCall = nullptr; // the service never answers the creation
             ASSERT_EQ(p.obj.CreateAudioSession(), 0);
             ASSERT_TRUE(PumpUntil([&] { return p.core.Count("ConfSetParticipants") > 0; }));
         }},
        {"join asked", [&](WirePeer& p) { p.core.confResult = -999; ASSERT_EQ(p.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &p.audio), 0); }},
        {"joined conference present",
         [&](WirePeer& p) {
             // Here the joining conference is held but no entity comes, the state between the two
             // waits of a normal join.
             p.core.onConfCall = nullptr;
             ASSERT_EQ(p.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &p.audio), 0);
             ASSERT_TRUE(PumpUntil([&] { return p.probe.HasJoinedConference(); }));
         }},
        {"voice flowing",
         [&](WirePeer& p) {
             ASSERT_EQ(p.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &p.audio), 0);
             ASSERT_TRUE(PumpUntil([&] { return p.probe.HasEntity(); }));
         }},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        // A new peer for each stage starts with empty event counts, so exactly one error can be
        // expected below.
        WirePeer p(Id(1, 2, 4000), u"Dora");
        p.core.onConfCall = [&](const std::string& op, fakecore::FakeConference& conf) { hub.OnConf(p, op, conf); };
        s.reach(p);
        PumpPosted();
        Break(p, -200);
        ASSERT_EQ(p.cb.Count("OnAudioSessionError"), 1);
        EXPECT_EQ(p.cb.Last("OnAudioSessionError")->ints[0], -200);
        EXPECT_FALSE(p.probe.JoinActive());
        EXPECT_FALSE(p.probe.CreateActive());
        EXPECT_FALSE(p.probe.HasEntity());
        // Whatever was still under way is given up; the next session starts.
        p.core.confResult = 0;
        // Two of the stages removed the handler, and without it the join below would not get its
        // entity.
        p.core.onConfCall = [&](const std::string& op, fakecore::FakeConference& conf) { hub.OnConf(p, op, conf); };
        PumpPosted();
        EXPECT_EQ(p.obj.CreateAudioSession(), 0);
        // Creation and join run side by side again, which shows that the break cleared both flags.
        EXPECT_EQ(p.obj.JoinAudioSession(u"127.0.0.2", 19990, sid, &p.audio), 0);
        ASSERT_TRUE(PumpUntil([&] { return p.probe.HasEntity(); }));
    }
    // A break report that ends nothing of ours is not passed on.
    Break(hub.a, -200);
    Break(hub.a, 0);
    EXPECT_EQ(hub.a.cb.Count("OnAudioSessionError"), 0);
}

TEST_F(VoiceSessionTest, AFailedEntityEndsTheSession)
{
    hub.b.core.onConfCall = [&](const std::string& op, fakecore::FakeConference& conf) {
        // The assist pointer is copied now because the posted function runs after this handler has
        // returned, when its conf parameter is gone.
        if (op == "Join")
            hub.b.core.Post([&, assist = conf.assist] {
                hub.b.ConfFace()->CorvelLogicP2PConfManageOnP2PStubSessionJoined(0, hub.session);
                IBaseCorvelLogicP2PConfEntityObjectCallback* face = nullptr;
                // A nonzero second argument is turned down with -5 and leaves the session as it
                // was. A nonzero first argument, on the next line, is accepted with 0 but ends the
                // session.
                EXPECT_EQ(assist->OnP2PConfEntityReady(0, 1, hub.session, &hub.b.core.entity, &face), -5);
                EXPECT_EQ(assist->OnP2PConfEntityReady(1, 0, hub.session, nullptr, &face), 0);
            });
    };
    ASSERT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, hub.session, &hub.b.audio), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.cb.Count("OnAudioSessionError") == 1; }));
    // The client gets the layer's own -100, not the 1 passed in. Exactly one event also shows that
    // the call answered with -5 reported nothing.
    EXPECT_EQ(hub.b.cb.Last("OnAudioSessionError")->ints[0], -100);
    EXPECT_EQ(hub.b.core.Count("ConfLeave"), 1);
    EXPECT_FALSE(hub.b.probe.JoinActive());
    const BYTE packet[] = {1};
    EXPECT_EQ(hub.b.obj.SendAudioData(packet, 1), -5);
}

TEST_F(VoiceSessionTest, LogoutEndsTheSessionAndTheNextLoginCanJoin)
{
    Connect();
    EXPECT_EQ(hub.b.obj.Logout(), 0);
    EXPECT_EQ(hub.b.core.Count("ConfLeave"), 1);
    EXPECT_FALSE(hub.b.probe.JoinActive());
    EXPECT_FALSE(hub.b.probe.HasEntity());
    // Voice still arriving for the old session goes nowhere.
    const BYTE packet[] = {9};
    EXPECT_EQ(static_cast<IBaseCorvelLogicP2PConfEntityObjectCallback&>(hub.b.obj).OnP2PConfEntityData(
                  packet, 1, 0, 0, hub.a.id), -10);

    // Restores status, id and control unit directly, so the join can be tested without running a
    // whole login.
    hub.b.probe.SetLoggedIn(hub.b.id, u"Bob", &hub.b.core.unit);
    EXPECT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, hub.session, &hub.b.audio), 0);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.probe.HasEntity(); }));
}

TEST_F(VoiceSessionTest, ALoginAfterALostSessionStartsWithoutItsVoiceSession)
{
    Connect();
    static_cast<ICorvelLogicLayerCallback&>(hub.b.obj).OnP2PControlUnitObjectLost(-10);
    EXPECT_EQ(hub.b.cb.Last("OnLogoutByError")->ints[0], -10);
    // Leaves the login pending, so the checks below see the state right after Login has started,
    // with no later answer mixed in.
    hub.b.core.channelResult = -999;
    ASSERT_EQ(hub.b.obj.Login(u"100002", u"pw", u"127.0.0.2", 18987), 0);
    EXPECT_FALSE(hub.b.probe.JoinActive());
    EXPECT_FALSE(hub.b.probe.HasEntity());
    // Losing the control unit and starting a new login must together leave the old conference
    // once, not twice.
    EXPECT_EQ(hub.b.core.Count("ConfLeave"), 1);
}

TEST_F(VoiceSessionTest, LateConferenceObjectsAreGivenBack)
{
    hub.b.core.confResult = -999;
    ASSERT_EQ(hub.b.obj.JoinAudioSession(u"127.0.0.2", 19990, hub.session, &hub.b.audio), 0);
    EXPECT_EQ(hub.b.obj.LeaveAudioSession(), -1);
    const int releases = hub.b.core.Count("ReleaseConf");
    // The join has been given up, but the core still delivers its object. The layer answers -5 and
    // must release it, as nobody else holds it, and must not join with it.
    EXPECT_EQ(static_cast<ICorvelLogicLayerCallback&>(hub.b.obj)
                  .OnCorvelLogicP2PConfManageObjectCreated(2, 0, &hub.b.core.confJoin), -5);
    EXPECT_EQ(hub.b.core.Count("ReleaseConf"), releases + 1);
    EXPECT_EQ(hub.b.core.Count("ConfJoin"), 0);
    // A created answer nobody waits for is not reported.
    EXPECT_EQ(hub.b.ConfFace()->OnP2PConfSessionCreated(0, 0, u"127.0.0.2", 19990, hub.session), -5);
    EXPECT_EQ(hub.b.cb.Count("OnAudioSessionCreated"), 0);
}

} // namespace
