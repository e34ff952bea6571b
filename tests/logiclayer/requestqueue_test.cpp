// Requests made while no service channel exists wait in a queue, are sent in
// the order they were made when the channel arrives, and the channel goes
// when the last answer has come.
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

using namespace testsupport;
using logiclayer::CSendalMainCallObject;
using logiclayer::SendalMainCallObjectProbe;

namespace {

// Each test starts logged in with state 4 and no channel, against a fake core that records the
// calls and messages the object makes. The fake reports a channel only when ArriveChannel is
// called, so a test can look at the queue, the use counter and the recorded messages both before
// and after that moment.
class RequestQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        PointProgramDirAt(FakeCoreDir());
        obj = std::make_unique<CSendalMainCallObject>();
        ASSERT_EQ(obj->Init(&cb), 0);
        fake = lib.Last();
        ASSERT_NE(fake, nullptr);
        // This has to be in place before Login is called: it answers the 15100 message, and
        // without that answer OnLogined would not come and the wait below would fail.
        fake->onServerMessage = [this](const std::vector<BYTE>& m) {
            if (TypeOf(m) == 15100)
                fake->FireServerData(LoginAnswer(0));
        };
        ASSERT_EQ(obj->Login(u"100001", u"secret", u"127.0.0.2", 18987), 0);
        ASSERT_TRUE(PumpUntil([&] { return cb.Count("OnLogined") > 0; }));
        ASSERT_EQ(Probe().State(), 4);
        ASSERT_FALSE(Probe().HasChannel());
        // From here the test decides when a channel arrives.
        fake->channelResult = -999;
        // The login exchange is over, so its handler goes and its messages are wiped. Tests can
        // then index serverMessages from 0 and see only their own requests.
        fake->onServerMessage = nullptr;
        fake->serverMessages.clear();
    }
    void TearDown() override { obj.reset(); }

    SendalMainCallObjectProbe Probe() { return SendalMainCallObjectProbe {*obj}; }

    // The channel's arrival is finished by posted work, so the pump has to run before a test looks
    // at the queue or at what was sent. Answer below works the same way.
    void ArriveChannel()
    {
        fake->FireChannel(0);
        PumpPosted();
    }
    void Answer(const std::vector<BYTE>& message)
    {
        fake->FireServerData(message);
        PumpPosted();
    }

    // Members are destroyed in reverse order, so the library and the callback outlive obj, which
    // uses both. TearDown already drops obj earlier, while the whole fixture still stands.
    FakeCoreLibrary lib;
    RecordingCallback cb;
    std::unique_ptr<CSendalMainCallObject> obj;
    fakecore::FakeCorvelCore* fake = nullptr;
};

TEST_F(RequestQueueTest, QueuedRequestsGoOutInTheOrderTheyWereMade)
{
    // SetUp may have left calls of the same name in the record, so the tests compare differences
    // and not totals.
    const int asksBefore = fake->Count("CreateChannel");
    EXPECT_EQ(obj->GetFriendList(11), 0);
    EXPECT_EQ(obj->CheckBalance(12), 0);
    EXPECT_EQ(obj->GetGroupList(13), 0);
    EXPECT_TRUE(fake->serverMessages.empty());
    EXPECT_EQ(Probe().QueueKinds(), (std::vector<int> {logiclayer::REQ_GET_FRIEND_LIST, logiclayer::REQ_CHECK_BALANCE,
                                                       logiclayer::REQ_GET_GROUP_LIST}));
    EXPECT_EQ(Probe().ChannelUse(), 3);
    // Every queued request asks for the channel, with the login's address.
    EXPECT_EQ(fake->Count("CreateChannel") - asksBefore, 3);
    EXPECT_EQ(fake->Last("CreateChannel")->text, u"127.0.0.2");
    EXPECT_EQ(fake->Last("CreateChannel")->ints[0], 18987);

    ArriveChannel();
    ASSERT_EQ(fake->serverMessages.size(), 3u);
    const LOGICGLOBALID own = Id(1, 2, 3001);
    EXPECT_EQ(fake->serverMessages[0], Wire().u32(15102).id(own).i32(11).b);
    // Balance carries the own id cluster first.
    EXPECT_EQ(fake->serverMessages[1], Wire().u32(15114).i32(2).i32(1).i32(3001).i32(12).b);
    EXPECT_EQ(fake->serverMessages[2], Wire().u32(15126).id(own).i32(13).b);
    EXPECT_EQ(Probe().QueueSize(), 0u);
    EXPECT_TRUE(Probe().HasChannel());
    // The counter stands for answers still owed, not for queued entries. Sending empties the queue
    // but leaves the 3 untouched.
    EXPECT_EQ(Probe().ChannelUse(), 3);
}

TEST_F(RequestQueueTest, ChannelIsReleasedAfterTheLastAnswerNotTheFirst)
{
    ASSERT_EQ(obj->CheckBalance(1), 0);
    ASSERT_EQ(obj->GetGroupList(2), 0);
    ArriveChannel();
    ASSERT_EQ(fake->serverMessages.size(), 2u);
    const int releasesBefore = fake->Count("ReleaseChannel");

    Answer(Wire().u32(15115).i32(0).i32(1).i32(500).i32(100).b);
    ASSERT_EQ(cb.Count("OnCheckBalance"), 1);
    // The answer has the result first and the request number second (0, 1), while the callback
    // gets them the other way round (1, 0), followed by 500 and 100.
    EXPECT_EQ(cb.Last("OnCheckBalance")->ints, (std::vector<long long> {1, 0, 500, 100}));
    EXPECT_EQ(fake->Count("ReleaseChannel"), releasesBefore);
    EXPECT_TRUE(Probe().HasChannel());
    EXPECT_EQ(Probe().ChannelUse(), 1);

    Answer(Wire().u32(15127).i32(0).i32(2).u32(2).u32(2).lstr("Work").u32(3).lstr("Fam\u00edlia").b);
    ASSERT_EQ(cb.Count("OnGetGroupList"), 1);
    const CallbackEvent& groups = *cb.Last("OnGetGroupList");
    EXPECT_EQ(groups.ints, (std::vector<long long> {2, 0}));
    ASSERT_EQ(groups.groups.size(), 2u);
    EXPECT_EQ(groups.groups[0].nGroupIndex, 2);
    EXPECT_EQ(std::u16string(groups.groups[0].szGroupName), u"Work");
    EXPECT_EQ(std::u16string(groups.groups[1].szGroupName), u"Fam\u00edlia");
    // The first answer took the counter from 2 to 1 and kept the channel. This one takes it to 0,
    // and that is what gives the channel back.
    EXPECT_EQ(fake->Count("ReleaseChannel"), releasesBefore + 1);
    EXPECT_FALSE(Probe().HasChannel());
    EXPECT_EQ(Probe().ChannelUse(), 0);

    // The next request after a quiet spell asks for a new channel.
    const int asks = fake->Count("CreateChannel");
    ASSERT_EQ(obj->GetGroupList(3), 0);
    EXPECT_EQ(fake->Count("CreateChannel"), asks + 1);
    EXPECT_EQ(Probe().QueueSize(), 1u);
}

TEST_F(RequestQueueTest, RequestsWhileTheChannelIsOpenGoAtOnce)
{
    ASSERT_EQ(obj->GetGroupList(1), 0);
    ArriveChannel();
    const int asks = fake->Count("CreateChannel");
    ASSERT_EQ(obj->CheckBalance(2), 0);
    EXPECT_EQ(fake->Count("CreateChannel"), asks);
    EXPECT_EQ(fake->serverMessages.size(), 2u);
    EXPECT_EQ(Probe().ChannelUse(), 2);
}

TEST_F(RequestQueueTest, AStrayAnswerNeitherReleasesEarlyNorDrivesTheCounterBelowZero)
{
    // No request is open, so the counter must stay at 0. Had it dropped to -1, the two requests
    // below would bring it to 1 instead of 2, and the first of their answers would already close
    // the channel.
    Answer(Wire().u32(15115).i32(0).i32(9).i32(1).i32(1).b);
    EXPECT_EQ(Probe().ChannelUse(), 0);
    ASSERT_EQ(obj->GetGroupList(1), 0);
    ASSERT_EQ(obj->GetGroupList(2), 0);
    EXPECT_EQ(Probe().ChannelUse(), 2);
}

TEST_F(RequestQueueTest, AChannelArrivingWithNothingQueuedIsGivenBack)
{
    const int releases = fake->Count("ReleaseChannel");
    ArriveChannel();
    EXPECT_FALSE(Probe().HasChannel());
    EXPECT_EQ(fake->Count("ReleaseChannel"), releases + 1);
}

TEST_F(RequestQueueTest, LogoutDiscardsTheQueueAndResetsTheCounter)
{
    ASSERT_EQ(obj->GetFriendList(1), 0);
    ASSERT_EQ(obj->CheckBalance(2), 0);
    ASSERT_EQ(obj->GetGroupList(3), 0);
    ASSERT_EQ(Probe().ChannelUse(), 3);
    const int releases = fake->Count("ReleaseChannel");
    const int unitReleases = fake->Count("ReleaseP2PUnit");

    EXPECT_EQ(obj->Logout(), 0);
    EXPECT_EQ(Probe().QueueSize(), 0u);
    EXPECT_EQ(Probe().ChannelUse(), 0);
    EXPECT_EQ(Probe().State(), 0);
    // No channel had arrived yet, but logging out still makes one ReleaseChannel call for the
    // channel that was asked for.
    EXPECT_EQ(fake->Count("ReleaseChannel"), releases + 1);
    EXPECT_EQ(fake->Count("ReleaseP2PUnit"), unitReleases + 1);

    // A channel that still arrives for the discarded requests carries nothing.
    ArriveChannel();
    EXPECT_TRUE(fake->serverMessages.empty());
}

TEST_F(RequestQueueTest, ALoggedInUserCanSetPresenceThroughTheKeepAliveUnit)
{
    EXPECT_EQ(obj->SetMyStatus(3), 0);
    ASSERT_NE(fake->Last("UnitPresence"), nullptr);
    EXPECT_EQ(fake->Last("UnitPresence")->ints[0], 3);
}

} // namespace
