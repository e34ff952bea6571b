// The call object's binding of the core library and the login stages,
// driven against the scriptable fake core through the event loop.
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

using namespace testsupport;
using logiclayer::CSendalMainCallObject;
using logiclayer::SendalMainCallObjectProbe;

namespace {

const char16_t kAccount[] = u"100001";
const char16_t kPassword[] = u"secret";
// Compared as text with the address the core receives. The fake core opens no connection, so
// nothing has to listen there.
const char16_t kServer[] = u"127.0.0.2";

// Runs the call object against a fake core that answers by itself up to the end of the login.
// Tests change the script before calling Login and then read both sides: cb for what the client
// was told, fake->calls for what the core was asked.
class LoginStagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        // Must come before Init, which looks for the core library in the program directory.
        PointProgramDirAt(FakeCoreDir());
        obj = std::make_unique<CSendalMainCallObject>();
        ASSERT_EQ(obj->Init(&cb), 0);
        // Init creates the core object, so the newest one in the library is the one this call
        // object uses.
        fake = lib.Last();
        ASSERT_NE(fake, nullptr);
        // The scripted service answers the login request.
        fake->onServerMessage = [this](const std::vector<BYTE>& m) {
            // Only the login request is answered here. Replies to any other request have to be
            // fired by the test itself.
            if (TypeOf(m) != 15100)
                return;
            std::vector<BYTE> answer = LoginAnswer(loginAnswerResult);
            // Cuts five bytes off the end, so the answer still has its type and result but its
            // body stops early.
            if (truncateLoginAnswer)
                answer.resize(answer.size() - 5);
            fake->FireServerData(answer);
        };
    }
    // Destroys the call object while the callback and the library handle it works with still
    // exist.
    void TearDown() override { obj.reset(); }

    SendalMainCallObjectProbe Probe() { return SendalMainCallObjectProbe {*obj}; }

    // Logs in and waits for the one OnLogined of the stages.
    void LoginAndWait()
    {
        // A failed ASSERT leaves only this helper, and the calling test carries on after it.
        ASSERT_EQ(obj->Login(kAccount, kPassword, kServer, 18987), 0);
        ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") > 0; }));
        // Delivers what is still queued, so that a wrongly repeated report is already counted when
        // a test checks for exactly one.
        PumpPosted();
    }

    // Members are destroyed in reverse order, so obj goes before cb and lib even if TearDown has
    // not run. Keep lib first.
    FakeCoreLibrary lib;
    RecordingCallback cb;
    std::unique_ptr<CSendalMainCallObject> obj;
    fakecore::FakeCorvelCore* fake = nullptr;
    // Read when the login request reaches the hook, so a test must set it before the login gets
    // that far.
    int loginAnswerResult = 0;
    bool truncateLoginAnswer = false;
};

TEST_F(LoginStagesTest, StagesZeroToFourGiveOneSuccessfulLoginWithTheUserRecord)
{
    EXPECT_EQ(Probe().State(), 0);
    EXPECT_TRUE(Probe().HasTimer());
    LoginAndWait();

    EXPECT_EQ(Probe().State(), 4);
    ASSERT_EQ(cb.Count("OnLogined"), 1);
    const CallbackEvent& e = *cb.Last("OnLogined");
    EXPECT_EQ(e.ints[0], 0);
    EXPECT_EQ(std::u16string(e.record.szLoginID), u"100001");
    // The accented letter checks text conversion in both directions: here as read from the answer,
    // and again below in the blob written for the keep-alive unit.
    EXPECT_EQ(std::u16string(e.record.szNickName), u"Alice \u00e9");
    EXPECT_EQ(std::u16string(e.record.szEmail), u"a@example.org");
    EXPECT_EQ(std::u16string(e.record.szHomepage), u"http://home.example.org");
    EXPECT_EQ(std::u16string(e.record.szIntro), u"about me");
    EXPECT_EQ(e.record.nPictureIndex, 7);
    EXPECT_EQ(e.record.nAge, 33);
    EXPECT_EQ(e.record.nGender, 1);
    EXPECT_EQ(e.record.nStatus, 0);
    EXPECT_EQ(e.record.nGroupIndex, 0);
    EXPECT_EQ(e.record.globalID, Id(1, 2, 3001));
    EXPECT_EQ(Probe().MyID(), Id(1, 2, 3001));

    // The core saw the stages in order, with the fixed ports.
    const std::vector<std::string> expected = {"Initialize", "CreateChannel", "ChannelSend", "SetMyGlobalID",
                                               "ReleaseChannel", "NatExplore", "ReleaseNat", "CreateP2PUnit"};
    // The whole sequence is compared, so an extra call fails as well. The indices below count in
    // this list: 1 is CreateChannel, 3 SetMyGlobalID, 5 NatExplore and 7 CreateP2PUnit.
    EXPECT_EQ(fake->Names(), expected);
    EXPECT_EQ(fake->calls[1].ints[0], 18987);
    EXPECT_EQ(fake->calls[1].text, kServer);
    EXPECT_EQ(fake->calls[3].ints, (std::vector<long long> {1, 2, 3001}));
    // Login was given only port 18987, which the channel uses. The exploration and the keep-alive
    // unit use ports of their own on the same server.
    EXPECT_EQ(fake->calls[5].ints[0], 22186);
    EXPECT_EQ(fake->calls[5].text, kServer);
    EXPECT_EQ(fake->calls[7].ints, (std::vector<long long> {18998, 0, 0}));
    // Keep-alive blob: account and own nickname as str.
    const std::vector<BYTE> blob = Wire().str("100001").str("Alice \u00e9").b;
    EXPECT_EQ(fake->calls[7].bytes, blob);
    // The login request: u32 15100, str account, str password.
    ASSERT_EQ(fake->serverMessages.size(), 1u);
    EXPECT_EQ(fake->serverMessages[0], Wire().u32(15100).str("100001").str("secret").b);

    // Every callback ran on the thread that created the object.
    for (const CallbackEvent& ev : cb.events)
        EXPECT_EQ(ev.thread, std::this_thread::get_id()) << ev.name;

    // Late or repeated stage events change nothing.
    EXPECT_EQ(obj->OnCorvelLogicNatStatusExploreResult(0), -5);
    EXPECT_EQ(obj->OnP2PControlUnitObjectCreated(0, &fake->unit), -5);
    EXPECT_EQ(obj->Login(kAccount, kPassword, u"10.9.9.9", 1), -10);
    EXPECT_EQ(cb.Count("OnLogined"), 1);
    EXPECT_EQ(Probe().State(), 4);
    // The refused login did not redirect the session's channel requests.
    ASSERT_EQ(obj->GetGroupList(0), 0);
    // The login's channel was released after its answer, so the group request needs a new one.
    // Last finds the newest request, which must still carry the address and port of the accepted
    // login.
    EXPECT_EQ(fake->Last("CreateChannel")->text, kServer);
    EXPECT_EQ(fake->Last("CreateChannel")->ints[0], 18987);

    // Teardown stops the timer window and ends the core object.
    obj->Teardown();
    // The arrival posted for the group request has not been delivered yet. Pumping after the
    // teardown shows that it leads to no further login report.
    EXPECT_FALSE(Probe().HasTimer());
    EXPECT_FALSE(Probe().HasCore());
    PumpPosted();
    EXPECT_EQ(cb.Count("OnLogined"), 1);
}

// The point at which a row makes the login fail. A truncated answer is separate from a refused one
// because it reports success but cannot be read to its end.
enum class FailAt
{
    Channel,
    LoginAnswer,
    TruncatedLoginAnswer,
    Nat,
    KeepAlive,
};

struct FailureRow
{
    const char* name;
    FailAt at;
    int code;          // result the core or service gives
    // A refusal by the service passes through unchanged, for example 7 as 7. Failures of the
    // core's stages get the layer's own code instead: -10 for the channel, -30 for the
    // exploration, -40 for the keep-alive unit.
    int reported;      // OnLogined result
    // Tells how far the login came: 0 without a channel, 1 without a good answer, 2 without the
    // exploration, 3 without the keep-alive unit.
    int stateAfter;
    const char* releaseCall; // a release the failure must make, or null
};

class LoginFailureTest : public LoginStagesTest, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(LoginFailureTest, ReportsOnceWithItsCodeAndAZeroRecord)
{
    const FailureRow& row = GetParam();
    // Spoils just one stage and leaves the others successful, so the login reaches that stage and
    // stops there. The truncation case ignores row.code.
    switch (row.at) {
    case FailAt::Channel: fake->channelResult = row.code; break;
    case FailAt::LoginAnswer: loginAnswerResult = row.code; break;
    case FailAt::TruncatedLoginAnswer: truncateLoginAnswer = true; break;
    case FailAt::Nat: fake->natResult = row.code; break;
    case FailAt::KeepAlive: fake->unitResult = row.code; break;
    }
    LoginAndWait();

    ASSERT_EQ(cb.Count("OnLogined"), 1);
    const CallbackEvent& e = *cb.Last("OnLogined");
    EXPECT_EQ(e.ints[0], row.reported);
    const StructFriendInfo zero;
    // Compares the whole record byte by byte, so text left behind a terminator would be noticed
    // too.
    EXPECT_EQ(std::memcmp(&e.record, &zero, sizeof(StructFriendInfo)), 0);
    EXPECT_EQ(Probe().State(), row.stateAfter);
    // In the last two rows the login answer had already set an ID, so this also checks that a
    // later failure clears it again.
    EXPECT_EQ(Probe().MyID(), LOGICGLOBALID());
    if (row.releaseCall) {
        EXPECT_GE(fake->Count(row.releaseCall), 1) << row.releaseCall;
    }
    EXPECT_FALSE(Probe().HasP2PUnit());

    // The client logs out before it logs in again; only then is Login taken.
    if (row.stateAfter != 0) {
        EXPECT_EQ(obj->Login(kAccount, kPassword, kServer, 18987), -10);
    }
    EXPECT_EQ(obj->Logout(), 0);
    EXPECT_EQ(Probe().State(), 0);
}

// The client logs out from inside the failure report, as its login chain
// does: every failure still leaves state 0, and the next login succeeds.
TEST_P(LoginFailureTest, ClientLoggingOutInsideTheReportThenLogsInAgain)
{
    const FailureRow& row = GetParam();
    switch (row.at) {
    case FailAt::Channel: fake->channelResult = row.code; break;
    case FailAt::LoginAnswer: loginAnswerResult = row.code; break;
    case FailAt::TruncatedLoginAnswer: truncateLoginAnswer = true; break;
    case FailAt::Nat: fake->natResult = row.code; break;
    case FailAt::KeepAlive: fake->unitResult = row.code; break;
    }
    // Runs inside the callback, so Logout enters the object again while it is still reporting.
    // What the object does after the report must not bring back the old state.
    cb.onEvent = [this](const CallbackEvent& e) {
        if (e.name == "OnLogined" && e.ints[0] != 0)
            obj->Logout();
    };
    LoginAndWait();
    EXPECT_EQ(cb.Count("OnLogined"), 1);
    EXPECT_EQ(Probe().State(), 0);
    // The channel: the failing stage's (or the login answer's) release, then
    // the logout's; the unit: the failed keep-alive's, then the logout's.
    EXPECT_EQ(fake->Count("ReleaseChannel"), 2);
    EXPECT_EQ(fake->Count("ReleaseP2PUnit"), row.at == FailAt::KeepAlive ? 2 : 1);
    // And a fresh login goes through.
    cb.onEvent = nullptr;
    // Resets every stage, since the row may have spoiled any of them. The results are read per
    // request, so this takes effect with the login below.
    fake->channelResult = fake->natResult = fake->unitResult = 0;
    loginAnswerResult = 0;
    truncateLoginAnswer = false;
    ASSERT_EQ(obj->Login(kAccount, kPassword, kServer, 18987), 0);
    // The callback still holds the failed report, so the successful one is the second.
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") == 2; }));
    EXPECT_EQ(cb.Last("OnLogined")->ints[0], 0);
    EXPECT_EQ(Probe().State(), 4);
}

// Reading one row: for NatExplorationFails the core gives -2, the client is told -30, the state
// stays at 2 and no release is required. The last argument turns each row's name into the test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stages, LoginFailureTest,
    ::testing::Values(FailureRow {"ChannelRefused", FailAt::Channel, -3, -10, 0, "ReleaseChannel"},
                      FailureRow {"ServiceRefusesLogin", FailAt::LoginAnswer, 7, 7, 1, "ReleaseChannel"},
                      FailureRow {"WrongPassword", FailAt::LoginAnswer, -16, -16, 1, "ReleaseChannel"},
                      FailureRow {"TruncatedLoginAnswer", FailAt::TruncatedLoginAnswer, 0, -10, 1, "ReleaseChannel"},
                      FailureRow {"NatExplorationFails", FailAt::Nat, -2, -30, 2, nullptr},
                      FailureRow {"KeepAliveFails", FailAt::KeepAlive, -4, -40, 3, "ReleaseP2PUnit"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

struct LossRow
{
    const char* name;
    bool unitLost; // keep-alive unit lost, else login lost
    int code;
};

class LoginLossTest : public LoginStagesTest, public ::testing::WithParamInterface<LossRow>
{
};

TEST_P(LoginLossTest, LossWhileLoggedInReportsTheCodeAndDropsToZero)
{
    const LossRow& row = GetParam();
    LoginAndWait();
    ASSERT_EQ(Probe().State(), 4);
    // Counted before the loss, so that the difference below shows only the releases that the loss
    // itself causes.
    const int releasesBefore = fake->Count("ReleaseP2PUnit");
    if (row.unitLost)
        fake->FireUnitLost(row.code);
    else
        fake->FireLoginLost(row.code);
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogoutByError") > 0; }));

    EXPECT_EQ(cb.Last("OnLogoutByError")->ints[0], row.code);
    EXPECT_EQ(Probe().State(), 0);
    // Losing the unit makes the layer release it once, while a lost login releases no unit.
    EXPECT_EQ(fake->Count("ReleaseP2PUnit") - releasesBefore, row.unitLost ? 1 : 0);
    // A second notice of the same loss is stale.
    EXPECT_EQ(obj->OnP2PControlUnitObjectLost(row.code), -5);
    EXPECT_EQ(cb.Count("OnLogoutByError"), 1);
}

// The code is passed on as it is. -15 appears for both kinds of loss, and the two rows differ only
// in the release they expect.
INSTANTIATE_TEST_SUITE_P(Losses, LoginLossTest,
                         ::testing::Values(LossRow {"UnitLostRelogin", true, -10}, LossRow {"UnitLostServer", true, -15},
                                           LossRow {"UnitLostNetwork", true, -20},
                                           LossRow {"LoginLostServer", false, -15}),
                         [](const ::testing::TestParamInfo<LossRow>& info) { return std::string(info.param.name); });

TEST_F(LoginStagesTest, ChannelFailureWhileLoggedInReportsAndKeepsTheQueue)
{
    LoginAndWait();
    // Without an automatic arrival the request stays queued, and the test can play the failed
    // arrival itself.
    fake->channelResult = -999; // requests wait for a channel
    ASSERT_EQ(obj->GetGroupList(1), 0);
    ASSERT_EQ(Probe().QueueSize(), 1u);

    fake->FireChannel(-1);
    // A channel failure is reported through OnLogined even after a successful login, hence the
    // second event here rather than an OnLogoutByError.
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") == 2; }));
    EXPECT_EQ(cb.Last("OnLogined")->ints[0], -10);
    EXPECT_EQ(Probe().State(), 0);
    EXPECT_EQ(Probe().QueueSize(), 1u);
    EXPECT_EQ(Probe().ChannelUse(), 0);
    // The login is over, the keep-alive unit with it.
    EXPECT_FALSE(Probe().HasP2PUnit());
    // A successful login releases no unit, so this one release comes from the channel failure.
    EXPECT_EQ(fake->Count("ReleaseP2PUnit"), 1);
    EXPECT_EQ(obj->SetMyStatus(3), -5);
}

// Signing out while the session's first answers are still on their way and
// signing in again at once: the core hands the new login the channel it kept,
// with those answers ahead of the login answer. They answer nothing the new
// login asked, so they are dropped and the channel stays for the login answer.
TEST_F(LoginStagesTest, LateAnswersOfAnEndedSessionDoNotSwallowTheNextLogin)
{
    fake->dropAnswersWhileReleased = true;
    LoginAndWait();
    ASSERT_EQ(Probe().State(), 4);
    ASSERT_EQ(obj->GetGroupList(1), 0);
    ASSERT_EQ(obj->CheckBalance(2), 0);
    ASSERT_EQ(obj->GetServiceCenter(3), 0);
    // Four messages are the login request and the three requests above, so all of them have left
    // before the logout.
    ASSERT_TRUE(PumpUntil([&] { return fake->serverMessages.size() == 4; }));
    ASSERT_EQ(obj->Logout(), 0);
    // Taken after the logout, so that its release is not counted in the comparison below.
    const int releases = fake->Count("ReleaseChannel");

    ASSERT_EQ(obj->Login(kAccount, kPassword, kServer, 18987), 0);
    // Posted behind the channel's arrival and ahead of the login answer.
    fake->FireServerData(Wire().u32(15127).i32(0).i32(1).u32(1).u32(2).lstr("Work").b);
    fake->FireServerData(Wire().u32(15115).i32(0).i32(2).i32(500).i32(100).b);
    fake->FireServerData(Wire().u32(15165).i32(0).i32(3).u32(0).b);
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") == 2; })) << "the login was never reported";
    PumpPosted();

    EXPECT_EQ(cb.Last("OnLogined")->ints[0], 0);
    EXPECT_EQ(Probe().State(), 4);
    for (const char* late : {"OnGetGroupList", "OnCheckBalance", "OnGetServiceCenter"})
        EXPECT_EQ(cb.Count(late), 0) << late;
    // Only the login answer let the channel go.
    EXPECT_EQ(fake->Count("ReleaseChannel"), releases + 1);
    EXPECT_EQ(Probe().ChannelUse(), 0);
    // And the new session's own requests are answered.
    ASSERT_EQ(obj->CheckBalance(4), 0);
    // The answer is fired only after the channel has arrived, when the request is really under
    // way.
    ASSERT_TRUE(PumpUntil([&] { return Probe().HasChannel(); }));
    fake->FireServerData(Wire().u32(15115).i32(0).i32(4).i32(7).i32(1).b);
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnCheckBalance") == 1; }));
    // The callback puts the request number before the result: 0, 4, 7, 1 on the wire arrives as 4,
    // 0, 7, 1.
    EXPECT_EQ(cb.Last("OnCheckBalance")->ints, (std::vector<long long> {4, 0, 7, 1}));
    // This was the only request using the channel, so its answer also releases it.
    EXPECT_FALSE(Probe().HasChannel());
}

// An answer outside the signed-in state, or with no request of it still
// outstanding, reaches nobody and never lets the channel go.
TEST(StrayAnswerTest, OnlyAnAnswerToAnOutstandingRequestWhileSignedInReleasesTheChannel)
{
    struct Row
    {
        int state;
        int uses;
        bool reported;
        bool released;
    };
    // The columns are state, uses, reported and released. With {4, 2} the count drops to 1 and the
    // channel stays; with {4, 1} it drops to 0 and the channel goes. {4, 0} is reported but
    // releases nothing, and {0, 2} leaves the count at 2.
    const Row rows[] = {{0, 0, false, false}, {0, 2, false, false}, {1, 0, false, false}, {2, 0, false, false},
                        {3, 0, false, false}, {4, 0, true, false},  {4, 2, true, false},  {4, 1, true, true}};
    const std::vector<BYTE> answer = Wire().u32(15115).i32(0).i32(9).i32(1).i32(1).b;
    for (const Row& row : rows) {
        // Each row gets a fresh object and core, so the counts below start at zero.
        BoundCallObject bound;
        auto& [core, cb, obj, probe] = bound;
        probe.SetState(row.state);
        probe.SetChannel(&core.channel);
        probe.SetChannelUse(row.uses);

        // Returns 0 in every row, also when the answer is discarded, so the return value does not
        // tell whether the client was told.
        EXPECT_EQ(obj.OnRecvServerData(answer.data(), DWORD(answer.size())), 0);
        const std::string where = "state " + std::to_string(row.state) + ", uses " + std::to_string(row.uses);
        EXPECT_EQ(cb.Count("OnCheckBalance"), row.reported ? 1 : 0) << where;
        EXPECT_EQ(core.Count("ReleaseChannel"), row.released ? 1 : 0) << where;
        EXPECT_EQ(probe.HasChannel(), !row.released) << where;
        // Only an answer taken in state 4 lowers the count, and never below zero.
        EXPECT_EQ(probe.ChannelUse(), row.state == 4 && row.uses > 0 ? row.uses - 1 : row.uses) << where;
    }
}

TEST_F(LoginStagesTest, OverlongInputIsRefusedAndNothingIsAsked)
{
    const std::u16string longAccount(99, u'1');
    const std::u16string longPassword(20, u'p');
    // 16 characters is one more than the longest dotted IPv4 address, such as 255.255.255.255.
    // Each call below has only one argument that is too long, so each limit is tested by itself.
    const std::u16string longServer(16, u'1');
    EXPECT_EQ(obj->Login(longAccount.c_str(), kPassword, kServer, 18987), -1);
    EXPECT_EQ(obj->Login(kAccount, longPassword.c_str(), kServer, 18987), -1);
    EXPECT_EQ(obj->Login(kAccount, kPassword, longServer.c_str(), 18987), -1);
    EXPECT_EQ(fake->Count("CreateChannel"), 0);
}

TEST_F(LoginStagesTest, AChannelArrivingAfterLogoutIsNotUsedForALogin)
{
    fake->channelResult = -999;
    ASSERT_EQ(obj->Login(kAccount, kPassword, kServer, 18987), 0);
    ASSERT_EQ(obj->Logout(), 0);
    // A successful arrival for a login that has been given up. The layer must not send the account
    // and password over it.
    fake->FireChannel(0);
    PumpPosted();
    EXPECT_TRUE(fake->serverMessages.empty());
    EXPECT_EQ(Probe().State(), 0);
    EXPECT_EQ(cb.Count("OnLogined"), 0);
}

TEST_F(LoginStagesTest, EveryRequestBeforeLoginIsRefusedAndSendsNothing)
{
    const LOGICGLOBALID g = Id(1, 1, 5);
    const BYTE data[4] = {1, 2, 3, 4};
    StructFriendInfo profile;
    CLogicGlobalIDArray ids;
    ISendalLogicCallObject* o = obj.get();
    // The lambdas hold references to the locals above, so the list must not outlive them.
    const std::vector<std::function<int()>> requests = {
        [&] { return o->GetFriendList(0); },
        [&] { return o->GetCertainUserInfoByGlobalID(0, g); },
        [&] { return o->SearchUserByLoginID(0, u"1"); },
        [&] { return o->GetCertainUserInfoByLoginID(0, u"1"); },
        [&] { return o->AddContact(0, g); },
        [&] { return o->RemoveCertainFriend(0, g); },
        [&] { return o->SetMyStatus(3); },
        [&] { return o->UpdateProfile(0, data, 4, profile); },
        [&] { return o->UpdatePasswd(0, u"a", u"b"); },
        [&] { return o->SendChatDataToCertainUser(0, data, 4, g); },
        [&] { return o->SendDataToCertainUser(0, data, 4, g); },
        [&] { return o->CreateAudioSession(); },
        [&] { return o->JoinAudioSession(u"127.0.0.2", 19990, LOGICSESSIONID(), nullptr); },
        [&] { return o->CheckBalance(0); },
        [&] { return o->GetGroupList(0); },
        [&] { return o->CreateNewGroup(0, data, 4); },
        [&] { return o->DelGroup(0, 2); },
        [&] { return o->RenameGroup(0, data, 4); },
        [&] { return o->ChangeUserGroup(0, 0, 2, g); },
        [&] { return o->QueryCertainUser(0, g); },
        [&] { return o->AdvancedSearch(0, data, 4); },
        [&] { return o->GetPhoneBook(0); },
        [&] { return o->AddPhoneNumber(0, data, 4); },
        [&] { return o->DelPhoneNumber(0, 1); },
        [&] { return o->UpdateCertainNumberInfo(0, data, 4); },
        [&] { return o->GetOfflineMsg(0); },
        [&] { return o->SaveOfflineMsg(0, 1, ids, u"t", g, g, u"x"); },
        [&] { return o->QueryPersonalUrl(0); },
        [&] { return o->GetSystemBroadcast(0); },
        [&] { return o->SetUserPrivacy(0, 0, 0); },
        [&] { return o->GetUserPrivacy(0, g); },
        [&] { return o->SendVerifyIdentifyOfflineMsg(0, u"t", g, g, u"x", 1); },
        [&] { return o->GetVerifyIdentifyOfflineMsg(0); },
        [&] { return o->GetServiceCenter(0); },
        [&] { return o->CheckIsCertainUserContact(0, g); },
    };
    // The failure message gives the position in the list, counted from 0: "request 6" is
    // SetMyStatus.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i](), -5) << "request " << i;
    EXPECT_EQ(o->Reserved(), 0);
    // Initialize comes from Init in SetUp. Nothing may follow it, so a refused request does not
    // even ask for a channel.
    EXPECT_EQ(fake->Names(), std::vector<std::string> {"Initialize"});
    EXPECT_EQ(Probe().QueueSize(), 0u);
    EXPECT_EQ(Probe().ChannelUse(), 0);
}

// ---------------------------------------------------------------------------
// Binding the core library

class CoreBindingTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(CoreBindingTest, MissingCoreLibraryGivesMinusFiveAndLoginMinusFive)
{
    // An existing but empty directory, so the search for the core library finds no file. It is
    // deleted when the test ends.
    QTemporaryDir empty;
    PointProgramDirAt(empty.path().toStdString());
    RecordingCallback cb;
    CSendalMainCallObject obj;
    EXPECT_EQ(obj.Init(&cb), -5);
    EXPECT_EQ(obj.Login(kAccount, kPassword, kServer, 18987), -5);
    EXPECT_EQ(obj.Logout(), -5);
    EXPECT_FALSE(SendalMainCallObjectProbe {obj}.HasCore());
}

TEST_F(CoreBindingTest, MissingDestroyEntryGivesMinusTenAndNoCoreObject)
{
    PointProgramDirAt(FakeCoreNoDestroyDir());
    FakeCoreLibrary lib(FakeCoreNoDestroyDir());
    ASSERT_TRUE(lib.IsLoaded());
    // The count runs on across tests in the same process, so the check below compares with this
    // value instead of zero.
    const int before = lib.CreatedCount();
    RecordingCallback cb;
    CSendalMainCallObject obj;
    EXPECT_EQ(obj.Init(&cb), -10);
    // The entry points are checked before anything is created, since a core object without a
    // destroy entry could not be given back. The code -10 tells this case from a library that
    // cannot be loaded, which gives -5.
    EXPECT_EQ(lib.CreatedCount(), before);
    EXPECT_FALSE(SendalMainCallObjectProbe {obj}.HasCore());
    EXPECT_EQ(obj.Login(kAccount, kPassword, kServer, 18987), -5);
}

// Through the library's own entry points, as the client binds it.
TEST_F(CoreBindingTest, ExportsCreateInitAndDestroyInOrder)
{
    PointProgramDirAt(FakeCoreDir());
    platform::Library dll;
    ASSERT_TRUE(dll.Load(SENDAL_DLL_PATH)) << dll.ErrorString();
    auto init = reinterpret_cast<PFN_SendalLogicInitialize>(dll.Symbol("SendalLogicInitialize"));
    auto uninit = reinterpret_cast<PFN_SendalLogicUninitialize>(dll.Symbol("SendalLogicUninitialize"));
    auto create = reinterpret_cast<PFN_CreateSendalLogicCallObject>(dll.Symbol("CreateSendalLogicCallObject"));
    auto destroy = reinterpret_cast<PFN_DestroySendalLogicCallObject>(dll.Symbol("DestroySendalLogicCallObject"));
    // All four must resolve before the first call, because calling through a null pointer would
    // crash the test.
    ASSERT_TRUE(init && uninit && create && destroy);
    // Nothing else leaves the library.
    EXPECT_EQ(dll.Symbol("_ZN10logiclayer14WriteCommonLogEPKDsiPKcz"), nullptr);

    init();
    EXPECT_EQ(destroy(nullptr), -1);
    ISendalLogicCallObject* o = create();
    ASSERT_NE(o, nullptr);
    RecordingCallback cb;
    EXPECT_EQ(o->Init(&cb), 0);

    // Finds the core that Init created, which works because both sides use the same loaded copy of
    // the fake library and its list of cores.
    FakeCoreLibrary lib;
    fakecore::FakeCorvelCore* fake = lib.Last();
    ASSERT_NE(fake, nullptr);
    fake->onServerMessage = [fake](const std::vector<BYTE>& m) {
        if (TypeOf(m) == 15100)
            fake->FireServerData(LoginAnswer(0));
    };
    EXPECT_EQ(o->Login(kAccount, kPassword, kServer, 18987), 0);
    ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") > 0; }));
    EXPECT_EQ(cb.Last("OnLogined")->ints[0], 0);

    // The lifecycle log also holds earlier entries, so only those after this mark belong to the
    // destroy call.
    const size_t mark = lib.Lifecycle().size();
    EXPECT_EQ(destroy(o), 0);
    const std::vector<std::string> life = lib.Lifecycle();
    ASSERT_EQ(life.size(), mark + 2);
    // The order matters: Uninitialize is a call on the core object, so it has to come before the
    // object is destroyed.
    EXPECT_EQ(life[mark], "Uninitialize");
    EXPECT_EQ(life[mark + 1], "Destroy");
    uninit();
    PumpPosted(); // nothing left behind fires
}

} // namespace
