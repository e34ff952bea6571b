// The client logic layer with our core-logic library against a running
// service: logic-cli signs in and prints the lists; refused sign-ins carry
// the service's codes; a second sign-in or an admin kick ends the first.
// Also the library on its own: notifications arrive later, never inside the
// call that caused them; the own profile reaches watchers as a notice; a
// conference member takes voice only from the service.
#include "tests/outside/clidriver.h"

#include "interfaces/corvelcorelogic.h"
#include "interfaces/ibasecorvellogicp2pconfentityobjectcallback.h"
#include "interfaces/icorvellogicp2pconfmanageobject_assist_callback.h"
#include "interfaces/icorvellogicp2pconfmanageobjectcallback.h"
#include "platform/libraryloader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace servicetest;

namespace {

class SignInTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        s_service = new RunningService(QStringLiteral("127.0.1.3"));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_service->Stop(), 0);
        delete s_service;
    }
    static RunningService* s_service;
};

RunningService* SignInTest::s_service = nullptr;

TEST_F(SignInTest, PrintsTheGroupsFriendsAndServiceCentres)
{
    const CliRun run = RunCli(s_service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"),
        { QStringLiteral("--broadcast") });
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* line : { "signed in: 10001 \"Alice\" id=1/1/1", "group: 2 \"Work\"", "group: 3 \"Family\"",
             "friend: 10002 \"Bob\" id=1/1/2 group=2", "friend: 10003 \"Carol\" id=1/1/3 group=0",
             "centre: 90000 \"Help Desk\" id=1/1/5", "broadcast: \"Welcome\" result 0" })
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(line))) << line << "\n" << run.output.toStdString();
}

// What the client asks at every sign-in, read by the real logic layer:
// stored offline and verification messages arrive once.
TEST_F(SignInTest, LoginChainReadsStoredMessages)
{
    {
        ChannelClient alice;
        ASSERT_TRUE(alice.Connect(s_service->Address()));
        ASSERT_EQ(alice.SignIn(QStringLiteral("10001"), QStringLiteral("alpha-pass")), 0);
        WireWriter offline;
        offline.U32(15150).Id(1, 1, alice.ownId).Int(1).Int(42).Int(1).Id(1, 1, 3);
        offline.Str(QStringLiteral("2026-12-13 10:00"), 40).Id(1, 1, 3).Str(QStringLiteral("are you there?"), 1800);
        WireReader o(alice.Ask(offline.Data()));
        o.U32();
        ASSERT_EQ(o.Int(), 0);
        WireWriter verify;
        verify.U32(15160).Id(1, 1, alice.ownId).Int(2).Id(1, 1, 3).Str(QStringLiteral("2026-12-13 10:01"), 40);
        verify.Str(QStringLiteral("please add me"), 1800).Int(1);
        WireReader v(alice.Ask(verify.Data()));
        v.U32();
        ASSERT_EQ(v.Int(), 0);
    }
    const CliRun run = RunCli(s_service->Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass"),
        { QStringLiteral("--login-chain"), QStringLiteral("--stay"), QStringLiteral("1") });
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* line :
        { "offline message: chat 42 from 1 (1 receivers, 1 in all) at \"2026-12-13 10:00\": \"are you there?\" result 0",
            "verify message: from 10001 at \"2026-12-13 10:01\": \"please add me\" type 1 result 0",
            "privacy: id=3 visibility 2 verify 0 result 0", "phone book: 0 result 0", "balance: 0 price -1 result 0" })
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(line))) << line << "\n" << run.output.toStdString();
    const CliRun again = RunCli(s_service->Address(), QStringLiteral("10003"), QStringLiteral("charlie-pass"),
        { QStringLiteral("--login-chain"), QStringLiteral("--stay"), QStringLiteral("1") });
    EXPECT_TRUE(again.output.contains(QStringLiteral("offline message: chat 0 from 0"))) << again.output.toStdString();
    EXPECT_FALSE(again.output.contains(QStringLiteral("verify message:"))) << again.output.toStdString();
}

TEST_F(SignInTest, RefusedSignInsCarryTheServiceCodes)
{
    CliRun run = RunCli(s_service->Address(), QStringLiteral("10004"), QStringLiteral("wrong"));
    EXPECT_EQ(run.exitCode, 1);
    // The codes are explained in words.
    EXPECT_TRUE(run.output.contains(QStringLiteral("sign-in failed: -16 (wrong password)"))) << run.output.toStdString();
    run = RunCli(s_service->Address(), QStringLiteral("77777"), QStringLiteral("x"));
    EXPECT_TRUE(run.output.contains(QStringLiteral("sign-in failed: -15 (no account with this login id)")))
        << run.output.toStdString();
    for (int i = 0; i < 5; ++i) // six wrong ones in all
        RunCli(s_service->Address(), QStringLiteral("10004"), QStringLiteral("wrong"));
    run = RunCli(s_service->Address(), QStringLiteral("10004"), QStringLiteral("delta-pass"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("sign-in failed: -44 (too many wrong passwords"))) << run.output.toStdString();
}

// Faults the core-logic library is told to show reach the client as the
// sign-in stage's failure code.
TEST_F(SignInTest, CoreFaultsFailTheirStage)
{
    const struct {
        const char* fault;
        const char* line;
    } cases[] = { { "channel", "sign-in failed: -10" }, { "nat", "sign-in failed: -30" },
        { "keepalive", "sign-in failed: -40" } };
    for (const auto& c : cases) {
        const CliRun run = RunCli(s_service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"), {},
            QString::fromLatin1(c.fault));
        EXPECT_EQ(run.exitCode, 1) << c.fault;
        EXPECT_TRUE(run.output.contains(QString::fromLatin1(c.line))) << c.fault << "\n" << run.output.toStdString();
    }
}

// A sign-in ended from outside prints the code it ended with: a second
// sign-in of the account and a service shutdown say so (-15), an admin kick
// carries its own code, a vanished service is a broken connection (-10).
TEST(SignInEnded, PrintsTheCodeItEndedWith)
{
    EnsureApp();
    const struct {
        const char* by;
        const char* code;
        std::function<void(RunningService&)> end;
    } cases[] = {
        { "a second sign-in", "-15",
            [](RunningService& service) {
                EXPECT_EQ(service.Admin(QStringLiteral("online 10001")), QStringLiteral("yes"));
                const CliRun second = RunCli(service.Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"));
                EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
            } },
        { "an admin kick", "-20",
            [](RunningService& service) {
                EXPECT_EQ(service.Admin(QStringLiteral("kick 10001 -20")), QStringLiteral("ok"));
                EXPECT_EQ(service.Admin(QStringLiteral("kick 10001 -20")), QStringLiteral("error not signed in"));
            } },
        { "a service shutdown", "-15", [](RunningService& service) { EXPECT_EQ(service.Stop(), 0); } },
        { "a vanished service", "-10", [](RunningService& service) { service.Kill(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        RunningService service(QStringLiteral("127.0.1.13"));
        ASSERT_TRUE(service.Start()) << service.Output().toStdString();
        Cli cli;
        cli.Start(service.Address(), { QStringLiteral("--stay"), QStringLiteral("30") }, QStringLiteral("10001"),
            QStringLiteral("alpha-pass"));
        ASSERT_TRUE(cli.WaitForText(QStringLiteral("service centres"))) << cli.output.toStdString();
        c.end(service);
        const CliRun ended = cli.Finish();
        EXPECT_EQ(ended.exitCode, 3);
        const QString line = QStringLiteral("signed out: ") + QLatin1String(c.code);
        EXPECT_TRUE(ended.output.contains(line)) << ended.output.toStdString();
    }
}

// The library alone, with a layer face that notes whether it is being
// called from inside one of its own calls into the library.
class Face : public ICorvelLogicLayerCallback, public ICorvelLogicMiscellaneousProcessObjectCallback
{
public:
    bool inCall = false;
    bool calledInside = false;
    int channelResults = 0;
    int lastChannelResult = 1;
    ICorvelLogicMiscellaneousProcessObject* channel = nullptr;
    int natResults = 0;
    int lastNat = 1;

    int OnCorvelLogicReserved0(int, int, int) override { return 0; }
    int OnCorvelLogicReserved1(int, int) override { return 0; }
    int OnMiscellaneousProcessObjectCreated(int nResult, ICorvelLogicMiscellaneousProcessObject* p) override
    {
        calledInside |= inCall;
        ++channelResults;
        lastChannelResult = nResult;
        channel = p;
        return 0;
    }
    int OnCorvelLogicNatStatusExploreResult(int nResult) override
    {
        calledInside |= inCall;
        ++natResults;
        lastNat = nResult;
        return 0;
    }
    int OnP2PControlUnitObjectCreated(int, ICorvelLogicP2PControlUnitObject*) override { return 0; }
    int OnP2PControlUnitObjectLost(int) override { return 0; }
    int OnLoginLost(int) override { return 0; }
    int OnCorvelLogicP2PConfManageObjectCreated(int, int, ICorvelLogicP2PConfManageObject*) override { return 0; }
    int OnRecvServerData(const BYTE* pData, DWORD dwLength) override
    {
        calledInside |= inCall;
        answers.append(QByteArray(reinterpret_cast<const char*>(pData), qsizetype(dwLength)));
        return 0;
    }
    QList<QByteArray> answers;
    int OnMiscellaneousProcessReserved1(int, int, int, int, int, int, int) override { return 0; }
};

// Our core-logic library, loaded from the program folder as the layer does.
struct CoreLibrary {
    CoreLibrary()
    {
        if (!lib.Load("CorvelCoreLogicLayer.dll", ProgramDir().toStdString()))
            return;
        create = reinterpret_cast<PFN_CreateCorvelLogicObject>(lib.Symbol("CreateCorvelLogicObject"));
        destroy = reinterpret_cast<PFN_DestroyCorvelLogicObject>(lib.Symbol("DestroyCorvelLogicObject"));
    }
    bool Loaded() const { return create && destroy; }
    platform::Library lib;
    PFN_CreateCorvelLogicObject create = nullptr;
    PFN_DestroyCorvelLogicObject destroy = nullptr;
};

TEST(CoreLogicLibrary, NotificationsArriveLaterOnTheCallersThread)
{
    EnsureApp();
    CoreLibrary core_;
    ASSERT_TRUE(core_.Loaded()) << core_.lib.ErrorString();
    auto create = core_.create;
    auto destroy = core_.destroy;
    ICorvelLogicLayer* core = create();
    Face face;
    ASSERT_EQ(core->CorvelLogicInitialize(&face), 0);

    // Bad addresses are refused at once.
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"", 18987, &face), -1);
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.1.1.1.1.1", 18987, &face), -1);
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"host.example", 18987, &face), -1);

    // Nothing listens on this one: the failure arrives once, later.
    face.inCall = true;
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.9", 18987, &face), 0);
    face.inCall = false;
    EXPECT_EQ(face.channelResults, 0);
    ASSERT_TRUE(PumpUntil([&] { return face.channelResults > 0; }, 15000));
    EXPECT_NE(face.lastChannelResult, 0);
    EXPECT_EQ(face.channel, nullptr);
    EXPECT_FALSE(face.calledInside);

    // A running service: two requests while the connection is pending share
    // one object, each with its own arrival.
    RunningService service(QStringLiteral("127.0.1.7"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    face.channelResults = 0;
    face.inCall = true;
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.7", 18987, &face), 0);
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.7", 18987, &face), 0);
    face.inCall = false;
    ASSERT_TRUE(PumpUntil([&] { return face.channelResults == 2; }));
    EXPECT_EQ(face.lastChannelResult, 0);
    EXPECT_NE(face.channel, nullptr);
    EXPECT_FALSE(face.calledInside);
    WireWriter signIn;
    signIn.U32(15100).Str(QStringLiteral("10001"), 161).Str(QStringLiteral("alpha-pass"), 161);
    EXPECT_EQ(face.channel->SendData(reinterpret_cast<const BYTE*>(signIn.Data().constData()), DWORD(signIn.Size())), 0);
    ASSERT_TRUE(PumpUntil([&] { return face.answers.size() == 1; }));
    EXPECT_EQ(core->CorvelLogicReleaseMiscellaneousProcessObject(), 0);

    // Released and asked for again at once: the same connection comes back,
    // still known to the service as the signed-in account.
    ICorvelLogicMiscellaneousProcessObject* first = face.channel;
    face.channelResults = 0;
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.7", 18987, &face), 0);
    ASSERT_TRUE(PumpUntil([&] { return face.channelResults == 1; }));
    EXPECT_EQ(face.channel, first);
    WireWriter groups;
    groups.U32(15126).Id(1, 1, 1).Int(5);
    EXPECT_EQ(face.channel->SendData(reinterpret_cast<const BYTE*>(groups.Data().constData()), DWORD(groups.Size())), 0);
    ASSERT_TRUE(PumpUntil([&] { return face.answers.size() == 2; }));
    WireReader g(face.answers.at(1));
    EXPECT_EQ(g.U32(), 15127u);
    EXPECT_EQ(g.Int(), 0);
    EXPECT_EQ(core->CorvelLogicReleaseMiscellaneousProcessObject(), 0);
    EXPECT_FALSE(face.calledInside);

    // The NAT exploration against the service's check server answers later.
    face.inCall = true;
    EXPECT_EQ(core->CorvelLogicNatStatusExplore(u"127.0.1.7", 22186), 0);
    face.inCall = false;
    ASSERT_TRUE(PumpUntil([&] { return face.natResults == 1; }, 30000));
    EXPECT_EQ(face.lastNat, 0);
    EXPECT_FALSE(face.calledInside);
    EXPECT_EQ(core->CorvelLogicReleaseNatStatusExplore(), 0);

    // Uninitialising drops whatever is still undelivered.
    face.channelResults = 0;
    EXPECT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.7", 18987, &face), 0);
    EXPECT_EQ(core->CorvelLogicUninitialize(), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(face.channelResults, 0);
    EXPECT_EQ(destroy(core), 0);
    EXPECT_EQ(service.Stop(), 0);
}

// A channel that the layer still holds when the service goes away is
// reported as refused, so the layer ends the sign-in instead of waiting.
TEST(CoreLogicLibrary, HeldChannelLostIsReportedAsRefused)
{
    EnsureApp();
    CoreLibrary core_;
    ASSERT_TRUE(core_.Loaded()) << core_.lib.ErrorString();
    auto create = core_.create;
    auto destroy = core_.destroy;
    RunningService service(QStringLiteral("127.0.1.10"));
    ASSERT_TRUE(service.Start()) << service.Output().toStdString();
    ICorvelLogicLayer* core = create();
    Face face;
    ASSERT_EQ(core->CorvelLogicInitialize(&face), 0);
    ASSERT_EQ(core->CorvelLogicCreateMiscellaneousProcessObject(u"127.0.1.10", 18987, &face), 0);
    ASSERT_TRUE(PumpUntil([&] { return face.channelResults == 1; }));
    ASSERT_EQ(face.lastChannelResult, 0);
    EXPECT_EQ(service.Stop(), 0);
    ASSERT_TRUE(PumpUntil([&] { return face.channelResults == 2; }, 15000));
    EXPECT_EQ(face.lastChannelResult, -10);
    EXPECT_EQ(face.channel, nullptr);
    EXPECT_EQ(core->CorvelLogicReleaseMiscellaneousProcessObject(), 0);
    EXPECT_EQ(core->CorvelLogicUninitialize(), 0);
    EXPECT_EQ(destroy(core), 0);
}

// The P2P unit of the library and the own profile: what the unit sends
// reaches those who watch the user as a notice, and a notice for a watched
// user reaches the unit's face as slot 3 (id, 1, size).
class UnitFace : public Face, public ICorvelLogicP2PControlUnitObjectCallback
{
public:
    ICorvelLogicP2PControlUnitObject* unit = nullptr;
    int unitResults = 0;
    QList<QPair<LOGICGLOBALID, QPair<int, int>>> notices;

    int OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* p) override
    {
        ++unitResults;
        unit = nResult == 0 ? p : nullptr;
        return 0;
    }
    int OnRecvP2PData(int, int, int, int, const BYTE*, DWORD) override { return 0; }
    int OnP2PSendFailed(int, int) override { return 0; }
    int OnP2PPeerStatus(LOGICGLOBALID, int, int) override { return 0; }
    int OnP2PPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2) override
    {
        notices.append({ peer, { nValue1, nValue2 } });
        return 0;
    }
    ICorvelLogicP2PConfManageObject* conference = nullptr;
    int conferenceResults = 0;
    int OnCorvelLogicP2PConfManageObjectCreated(int, int nResult, ICorvelLogicP2PConfManageObject* p) override
    {
        ++conferenceResults;
        conference = nResult == 0 ? p : nullptr;
        return 0;
    }
};

// The faces of one conference object: created, joined, the entity and the
// voice that reaches it.
class ConferenceFace : public ICorvelLogicP2PConfManageObjectCallback,
                       public ICorvelLogicP2PConfManageObject_Assist_Callback,
                       public IBaseCorvelLogicP2PConfEntityObjectCallback
{
public:
    int created = 1;
    LOGICSESSIONID id;
    int joined = 1;
    int errors = 0;
    ICorvelLogicP2PConfEntityObject* entity = nullptr;
    QList<QPair<int, QByteArray>> voice; // sender's unit id, bytes
    QList<int> members;                  // unit ids of the members reported as come

    int OnP2PConfSessionCreated(int nResult, int, LPCTSTR, unsigned short, LOGICSESSIONID sessionID) override
    {
        created = nResult;
        id = sessionID;
        return 0;
    }
    int OnP2PConfReserved1(int, int, int, int, int, int, int) override { return 0; }
    int CorvelLogicP2PConfManageOnP2PStubSessionJoined(int nResult, LOGICSESSIONID) override
    {
        joined = nResult;
        return 0;
    }
    int OnP2PConfSessionError(int, int, int, int, int, int) override
    {
        ++errors;
        return 0;
    }
    int OnP2PConfEntityReady(int, int, LOGICSESSIONID, ICorvelLogicP2PConfEntityObject* pEntity,
        IBaseCorvelLogicP2PConfEntityObjectCallback** ppFace) override
    {
        entity = pEntity;
        if (ppFace)
            *ppFace = this;
        return 0;
    }
    int OnP2PConfParticipantEvent(int nEvent, LOGICGLOBALID member, int, const BYTE*, DWORD, int) override
    {
        if (nEvent == 1)
            members.append(member.nUnitID);
        return 0;
    }
    int OnP2PConfEntityData(const BYTE* pData, int nLength, int, int, LOGICGLOBALID sender) override
    {
        voice.append({ sender.nUnitID, QByteArray(reinterpret_cast<const char*>(pData), nLength) });
        return 0;
    }
};

// The library signed in as Alice, with her P2P unit, against a service of
// its own on the address.
struct AliceCore {
    explicit AliceCore(const QString& address)
        : service(address)
        , wide(address.toStdU16String())
    {
    }
    ~AliceCore() { Finish(); }

    bool Start()
    {
        EnsureApp();
        if (!lib.Loaded() || !service.Start())
            return false;
        core = lib.create();
        const char16_t* address = wide.c_str();
        if (core->CorvelLogicInitialize(&face) != 0
            || core->CorvelLogicCreateMiscellaneousProcessObject(address, 18987, &face) != 0
            || !PumpUntil([&] { return face.channel != nullptr; }))
            return false;
        WireWriter signIn;
        signIn.U32(15100).Str(QStringLiteral("10001"), 161).Str(QStringLiteral("alpha-pass"), 161);
        if (face.channel->SendData(reinterpret_cast<const BYTE*>(signIn.Data().constData()), DWORD(signIn.Size())) != 0
            || !PumpUntil([&] { return face.answers.size() == 1; }))
            return false;
        WireReader answer(face.answers.at(0));
        answer.U32();
        if (answer.Int() != 0)
            return false;
        ChannelClient::LStrs(answer, 10);
        for (int i = 0; i < 5; ++i)
            answer.U32();
        id = int(answer.U32());
        if (!answer.Ok())
            return false;
        // As the logic layer does after a sign-in.
        core->CorvelLogicSetMyGlobalID(LOGICGLOBALID { corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, id });
        const BYTE blob[] = { 0, 0, 0, 1, 'A', 0, 0, 0, 1, 'A' };
        return core->CorvelLogicCreateP2PControlUnitObject(address, 18998, blob, sizeof(blob), 0, 0, &face) == 0
            && PumpUntil([&] { return face.unitResults > 0; }) && face.unit;
    }
    // Uninitialises and destroys the library's object.
    void Finish()
    {
        if (!core)
            return;
        EXPECT_EQ(core->CorvelLogicUninitialize(), 0);
        EXPECT_EQ(lib.destroy(core), 0);
        core = nullptr;
    }

    CoreLibrary lib;
    RunningService service;
    std::u16string wide;
    ICorvelLogicLayer* core = nullptr;
    UnitFace face;
    int id = 0;
};

TEST(CoreLogicLibrary, OwnProfileReachesWatchersAsANotice)
{
    AliceCore alice(QStringLiteral("127.0.1.30"));
    ASSERT_TRUE(alice.Start()) << alice.service.Output().toStdString();
    RunningService& service = alice.service;
    UnitFace& face = alice.face;
    const int aliceId = alice.id;

    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    const LOGICGLOBALID bobId { corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, bob.Id() };
    ASSERT_EQ(face.unit->WatchUser(bobId), 0);
    bob.relay.Send(corelink::FRAME_RELAY_WATCH, WireWriter().Id(1, 1, aliceId).Data());
    PumpUntil([] { return false; }, 300);

    // Bob's new profile reaches Alice's face; Alice's reaches Bob.
    bob.relay.Send(corelink::FRAME_RELAY_PROFILE, QByteArray(1026, 'b'));
    ASSERT_TRUE(PumpUntil([&] { return !face.notices.isEmpty(); }));
    EXPECT_EQ(face.notices.at(0).first, bobId);
    EXPECT_EQ(face.notices.at(0).second, qMakePair(1, 1026));
    const QByteArray profile(1026, 'a');
    EXPECT_EQ(face.unit->UpdateMyProfile(reinterpret_cast<const BYTE*>(profile.constData()), DWORD(profile.size())), 0);
    const QByteArray notice = bob.relay.TakeFrame(corelink::FRAME_RELAY_PROFILE_NOTICE);
    EXPECT_EQ(WordAt(notice, 2), aliceId);
    EXPECT_EQ(WordAt(notice, 3), 1026);

    alice.Finish();
    EXPECT_EQ(service.Stop(), 0);
}

// Alice creates a conference on her service and joins it; the join's
// answer must come within `joinMs`.
void CreateAndJoin(AliceCore& alice, ConferenceFace& conference, int joinMs)
{
    const std::u16string address = alice.wide;
    const BYTE nickname[] = "Alice";
    ASSERT_EQ(alice.core->CorvelLogicCreateP2PConfManageObject(1, address.c_str(), 19990, &conference, u"", u"",
                  nickname, sizeof(nickname), CLogicGlobalIDArray()),
        0);
    ASSERT_TRUE(PumpUntil([&] { return alice.face.conferenceResults > 0; }));
    ASSERT_NE(alice.face.conference, nullptr);
    CORVELCONFPARTICIPANT records[4];
    ASSERT_EQ(alice.face.conference->P2PConfSetParticipants(100, 4, records, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return conference.created != 1; }));
    ASSERT_EQ(conference.created, 0);
    ASSERT_EQ(alice.face.conference->P2PConfJoinSession(address.c_str(), 19990, conference.id, &conference), 0);
    ASSERT_TRUE(PumpUntil([&] { return conference.joined != 1 && conference.entity; }, joinMs))
        << "joined " << conference.joined;
    ASSERT_EQ(conference.joined, 0);
}

// A joined member's voice reaches the library only through the service:
// what another member pushes straight through the kernel session, with a
// made-up sender, is not taken.
TEST(CoreLogicLibrary, ConferenceVoiceIsTakenOnlyFromTheService)
{
    AliceCore alice(QStringLiteral("127.0.1.31"));
    ASSERT_TRUE(alice.Start()) << alice.service.Output().toStdString();
    RunningService& service = alice.service;
    UnitFace& face = alice.face;
    ICorvelLogicLayer* core = alice.core;
    ConferenceFace conference;
    ASSERT_NO_FATAL_FAILURE(CreateAndJoin(alice, conference, 10000));

    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    WireWriter id;
    for (uint32_t w : conference.id.nID)
        id.U32(w);
    ConferenceMember b;
    ASSERT_TRUE(b.Connect(service.Address(), id.Data(), bob.Id(), bob.channel.token));
    ASSERT_EQ(b.Join(bob.channel.token, QByteArray("Bob", 4)), 0);
    // Shaped as the service's voice, claiming to come from someone else.
    const QByteArray forged = WireWriter().Id(1, 1, 4242).Int(1).Data() + QByteArray("forged");
    ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, forged, false));
    ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(2).Data() + QByteArray("genuine")));
    ASSERT_TRUE(PumpUntil([&] { return !conference.voice.isEmpty(); }));
    PumpUntil([] { return false; }, 500);
    ASSERT_EQ(conference.voice.size(), 1);
    EXPECT_EQ(conference.voice.at(0).first, bob.Id());
    EXPECT_EQ(conference.voice.at(0).second, QByteArray("genuine"));
    EXPECT_EQ(conference.errors, 0);

    EXPECT_EQ(face.conference->P2PConfLeaveSession(conference.id, 0), 0);
    EXPECT_EQ(core->CorvelLogicReleaseP2PConfManageObject(1), 0);
    alice.Finish();
    EXPECT_EQ(service.Stop(), 0);
}

// The first answer to a join is lost: the join is asked again after a few
// seconds, well within its wait, and the service answers it again; another
// member who comes later is reported once.
TEST(CoreLogicLibrary, ConferenceJoinWhoseAnswerIsLostIsAskedAgain)
{
    qputenv("OXU_CORE_FAULTS", "lose-join-answer");
    AliceCore alice(QStringLiteral("127.0.1.32"));
    const bool started = alice.Start();
    qunsetenv("OXU_CORE_FAULTS");
    ASSERT_TRUE(started) << alice.service.Output().toStdString();
    ConferenceFace conference;
    ASSERT_NO_FATAL_FAILURE(CreateAndJoin(alice, conference, 9000));

    SignedInAccount bob;
    ASSERT_TRUE(bob.SignIn(alice.service.Address(), QStringLiteral("10002"), QStringLiteral("bravo-pass")));
    WireWriter id;
    for (uint32_t w : conference.id.nID)
        id.U32(w);
    ConferenceMember b;
    ASSERT_TRUE(b.Connect(alice.service.Address(), id.Data(), bob.Id(), bob.channel.token));
    ASSERT_EQ(b.Join(bob.channel.token, QByteArray("Bob", 4)), 0);
    ASSERT_TRUE(b.Send(corelink::FRAME_CONF_VOICE, WireWriter().Int(1).Data() + QByteArray("after")));
    ASSERT_TRUE(PumpUntil([&] { return !conference.voice.isEmpty(); }));
    EXPECT_EQ(conference.members, QList<int>({ bob.Id() }));
    EXPECT_EQ(conference.errors, 0);

    EXPECT_EQ(alice.face.conference->P2PConfLeaveSession(conference.id, 0), 0);
    EXPECT_EQ(alice.core->CorvelLogicReleaseP2PConfManageObject(1), 0);
    alice.Finish();
    EXPECT_EQ(alice.service.Stop(), 0);
    EXPECT_TRUE(alice.service.Output().contains(QLatin1String("asks to join again on the same connection")))
        << alice.service.Output().toStdString();
}

} // namespace
