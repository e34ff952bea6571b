// The peer-message dispatcher against a recording logic layer: golden bytes
// of every message the client writes, and a table of received messages with
// the client state, privacy and friendship they meet.
#include "tests/client/bridge/peer/peertestsupport.h"

#include <QFile>
#include <QFileInfo>

#include <random>

namespace {

using Events = std::vector<std::string>;

// Golden payloads (hex). Session words 0 to 3 are 0x11, 0x22, 0x33, 0x44;
// the participant is login "7", nickname "Al", picture 5, initiator 1, unit
// type 1, cluster 2, unit 3.
const char* const kCallRequest = "00000000 3132372e302e302e3200 4e16 00000044 00000022 00000011 00000033 00000001"
                                 " 3700 416c00 00000005 00000001 00000002 00000001 00000003";
// The same request with type 0x1e (30) in place of 0. The rest matches kCallRequest byte for byte,
// so the received-message tables can show where privacy treats the two types differently.
const char* const kCallRequestOpen = "0000001e 3132372e302e302e3200 4e16 00000044 00000022 00000011 00000033 00000001"
                                     " 3700 416c00 00000005 00000001 00000002 00000001 00000003";
// Here the participant's identity is written unit type, cluster, unit (1, 2, 3), while the call
// request writes cluster, unit type, unit (2, 1, 3). Bringing the two layouts into line would
// break the wire format.
const char* const kAddParticipants = "00000007 00000001 3700 416c00 00000005 00000001 00000001 00000002 00000003";
// The identity again has its cluster first: 2, 1, 3 stands for unit type 1, cluster 2, unit 3.
const char* const kKickOut = "00000004 00000002 00000001 00000003";
// Own login "12345", nickname "Me", picture 7.
const char* const kFlashScreen = "0000001c 313233343500 4d6500 00000007 00000001";
// After the own card come the text "hi" with its zero byte (686900) and then the kind, 3.
const char* const kVerifyRequest = "0000001d 313233343500 4d6500 00000007 686900 00000003";
// A word (0x63) stands before the participant count, and the participant uses the cluster-first
// layout of the call request.
const char* const kUnusedParticipants = "00000008 00000063 00000001 3700 416c00 00000005 00000001 00000002 00000001 00000003";
const char* const kUnusedWord = "00000009 00000063";
// Type 0x10 is 16, followed by the text "1" and its zero byte.
const char* const kChoice = "00000010 3100";
// Type 0x13 is 19, followed by the text "555123" and its zero byte.
const char* const kNumber = "00000013 35353531323300";

// A request as it is received: the sender (login "9", nickname "Bo", unit
// 1/1/9) is in the call after the one who started it.
const char* const kReceivedCall = "00000000 3132372e302e302e3200 4e16 00000044 00000022 00000011 00000033 00000002"
                                  " 3700 416c00 00000005 00000001 00000002 00000001 00000003"
                                  " 3900 426f00 00000005 00000000 00000001 00000001 00000009";
// Same list as kReceivedCall, sender included, under type 0x1e. Without the sender in the list the
// request would be refused before privacy could matter.
const char* const kReceivedCallOpen = "0000001e 3132372e302e302e3200 4e16 00000044 00000022 00000011 00000033 00000002"
                                      " 3700 416c00 00000005 00000001 00000002 00000001 00000003"
                                      " 3900 426f00 00000005 00000000 00000001 00000001 00000009";
// Handed on with the sender first.
const std::string kIncoming = "signal_IncomingCall(127.0.0.2,19990,17,34,51,68,2,9:Bo:5:0:1/1/9,7:Al:5:1:1/2/3)";
// The recorded line gives the tag, the size in bytes and the receiver as unit type/cluster/unit.
// It does not show the bytes, so tests that expect it compare Sent() as well.
const std::string kBusySent = "SendDataToCertainUser(0,4,1/1/9)";

// Fills the participant that the golden payloads spell out. Unit type, cluster and unit are 1, 2
// and 3, all different, so an exchanged pair shows up in the bytes.
CONCISEINFO Participant()
{
    CONCISEINFO p;
    platform::WideCopy(p.szLoginID, LOGIN_ID_LEN, u"7");
    platform::WideCopy(p.szNickName, NICKNAME_LEN, u"Al");
    p.nPictureIndex = 5;
    p.nInitiator = 1;
    p.globalID.nUnitType = 1;
    p.globalID.nClusterId = 2;
    p.globalID.nUnitID = 3;
    return p;
}

// Puts a dispatcher on the base fixture's recording call object. Sends, signals and sounds all
// land in one event list, so a test can check their order as well as their content.
class PeerDispatcherTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // A manager whose notices put each sound into the event list.
        mgr.reset();
        // The manager is built on a plain pointer to the notices. The old manager therefore goes
        // first, and the new notices must exist before the new manager.
        notices = std::make_unique<SoundNotices>(&events, "");
        mgr = std::make_unique<CommMgr>(call.get(), notices.get());
        RecordSignals();
        // With this prefix a busy answer is listed as "signal_Busy(...)", the form the expected
        // events use.
        RecordPeerSignals(mgr.get(), &events, "signal_");
        // The two refer to each other: the dispatcher takes the manager here, and the manager
        // learns of the dispatcher through the call that follows.
        dispatcher = std::make_unique<PeerMessageDispatcher>(mgr.get(), &clock);
        mgr->SetPeerMessageLayer(dispatcher.get());
        // The own card that outgoing messages carry. Login, nickname and picture must match the
        // bytes in kFlashScreen and kVerifyRequest.
        StructFriendInfo own = MakeRecord(u"12345", 77);
        platform::WideCopy(own.szNickName, NICKNAME_LEN, u"Me");
        own.nPictureIndex = 7;
        Pentagon::GetCurrentUser()->SetUserInfo(own);
        Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("12345"));
        // Drops whatever the setup itself recorded, so a test's first event has index 0.
        events.clear();
    }

    void TearDown() override
    {
        // The manager outlives the dispatcher here, so it must let go of its plain pointer before
        // the dispatcher is destroyed.
        mgr->SetPeerMessageLayer(nullptr);
        dispatcher.reset();
        BridgeTest::TearDown();
    }

    // Feeds a payload to the manager as its logic layer would and returns the verdict: 0 for
    // handled or ignored, -1 for refused. The default sender, 1/1/9, is also the identity of the
    // friend record the tests add.
    int Receive(const QByteArray& payload, LOGICGLOBALID from = PeerId(9), LPTSTR nickname = nullptr)
    {
        // The callback takes a pointer to writable bytes, so it gets a copy and the caller's
        // payload stays as it was.
        QByteArray copy = payload;
        return mgr->OnRecvData(reinterpret_cast<LPBYTE>(copy.data()), DWORD(copy.size()), from, nickname);
    }

    // Holds the latest payload alone. After a message to two receivers this is the one sent to the
    // second.
    QByteArray Sent() const { return QByteArray(reinterpret_cast<const char*>(call->lastPayload.data()), qsizetype(call->lastPayload.size())); }

    // Stands still unless a test advances it, which none of the tests here does.
    FakePeerClock clock;
    std::unique_ptr<PeerMessageDispatcher> dispatcher;
};

// Each row calls one sending function, then compares the last payload with its golden bytes and
// the last recorded send with its tag, size and receiver.
TEST_F(PeerDispatcherTest, SendingSlotsWriteTheGoldenBytes)
{
    CParticipantsArray participants{Participant()};
    // Rows that send to the whole list expect unit 10, because the comparison looks at the last
    // send.
    CLogicGlobalIDArray receivers{PeerId(9), PeerId(10)};
    LOGICSESSIONID session;
    session.nID[0] = 0x11;
    session.nID[1] = 0x22;
    session.nID[2] = 0x33;
    session.nID[3] = 0x44;
    CONCISEINFO peer;
    peer.globalID = PeerId(9);

    struct Row
    {
        const char* name;
        std::function<void()> send;
        const char* golden;
        // Tag expected as the first argument of the send. The verify request hands its 41 through,
        // whereas the 5 given to the busy response does not appear there.
        int flag; // -1: the call-request counter's
        int receiverUnit;
    };
    const Row rows[] = {
        {"call request", [&] { mgr->slot_SendCallRequest(0, receivers, participants, u"127.0.0.2", 19990, session); },
         kCallRequest, -1, 10},
        {"add participants", [&] { mgr->slot_SendAddParticipantsAnnouncement(receivers, participants); },
         kAddParticipants, 0, 10},
        {"end session", [&] { mgr->slot_SendEndSessionAnnouncement(receivers); }, "00000003", 0, 10},
        {"kick out", [&] { mgr->slot_SendKickOutCertainUserAnnouncement(PeerId(9), Participant().globalID); }, kKickOut,
         0, 9},
        {"forward menu", [&] { mgr->slot_SendStartForwardVoiceMenu(peer); }, "0000000c", 0, 9},
        {"typing", [&] { mgr->slot_ShowInputNowTip(PeerId(9)); }, "0000001b", 0, 9},
        {"flash screen", [&] { mgr->slot_FlashScreen(PeerId(9), 1); }, kFlashScreen, 0, 9},
        {"verify request", [&] { mgr->slot_SendVerifyIdentifyMsg(41, PeerId(9), u"hi", 3); }, kVerifyRequest, 41, 9},
        {"busy", [&] { dispatcher->SendBusyResponse(5, PeerId(9)); }, "00000002", 0, 9},
        {"forward choice", [&] { dispatcher->SendForwardStep(PeerId(9), 16, QStringLiteral("1")); }, kChoice, 0, 9},
        {"forward number", [&] { dispatcher->SendForwardStep(PeerId(9), 19, QStringLiteral("555123")); }, kNumber, 0, 9},
    };
    for (const Row& row : rows) {
        events.clear();
        row.send();
        ASSERT_FALSE(events.empty()) << row.name;
        // Both sides pass through HexOf, so the grouping blanks in the constants do not count:
        // fromHex skips them and toHex puts one blank between bytes.
        EXPECT_EQ(HexOf(Sent()), HexOf(Hex(row.golden))) << row.name;
        if (row.flag >= 0) {
            // The size comes from the golden bytes. The flash screen message has 4 + 6 + 3 + 4 + 4
            // = 21 bytes, so its line reads "SendDataToCertainUser(0,21,1/1/9)".
            EXPECT_EQ(events.back(), "SendDataToCertainUser(" + std::to_string(row.flag) + ","
                                         + std::to_string(Hex(row.golden).size()) + ",1/1/"
                                         + std::to_string(row.receiverUnit) + ")")
                << row.name;
        }
    }
}

// Receivers of one request share a tag, and the next request gets a tag two higher.
TEST_F(PeerDispatcherTest, CallRequestsGoToEveryReceiverWithATagRisingByTwo)
{
    CLogicGlobalIDArray receivers{PeerId(9), PeerId(10)};
    CParticipantsArray participants{Participant()};
    mgr->slot_SendCallRequest(0, receivers, participants, u"127.0.0.2", 19990, LOGICSESSIONID());
    ASSERT_EQ(events.size(), 2u);
    // The counter's starting value is not assumed. The tag is read from the first line, where stoi
    // stops at the comma after the number.
    const int first = std::stoi(events[0].substr(events[0].find('(') + 1));
    EXPECT_EQ(first % 2, 0);
    // The 61 bytes are type 4, address 10, port 2, session 16, count 4 and participant 25 (texts 2
    // + 3, five words of 4).
    EXPECT_EQ(events[0], "SendDataToCertainUser(" + std::to_string(first) + ",61,1/1/9)");
    EXPECT_EQ(events[1], "SendDataToCertainUser(" + std::to_string(first) + ",61,1/1/10)");
    // The tag rises whether or not the first request reached anyone.
    mgr->slot_SendCallRequest(0, CLogicGlobalIDArray{PeerId(9)}, participants, u"127.0.0.2", 19990, LOGICSESSIONID());
    // The list was not cleared in between, so the second request's send is the third entry.
    EXPECT_EQ(events[2], "SendDataToCertainUser(" + std::to_string(first + 2) + ",61,1/1/9)");
}

// Three limits are tested: own names at full field length must go out whole, an overlong verify
// text is cut, and an overlong forwarding text is refused.
TEST_F(PeerDispatcherTest, LongTextsAreSizedOrCutNeverOverrun)
{
    StructFriendInfo own;
    // Fills the field up to its last place, which stays zero as the end of the text. Three-byte
    // characters make the encoded size far larger than the character count.
    for (int i = 0; i < LOGIN_ID_LEN - 1; ++i)
        own.szLoginID[i] = u'\x4e2d'; // three UTF-8 bytes each
    for (int i = 0; i < NICKNAME_LEN - 1; ++i)
        own.szNickName[i] = u'\x6587';
    Pentagon::GetCurrentUser()->SetUserInfo(own);
    mgr->slot_FlashScreen(PeerId(9), 2);
    // Type 4, login 98 * 3 + 1 = 295, nickname 50 * 3 + 1 = 151, then picture and value 8: 458
    // bytes. A buffer sized by characters would be too small.
    EXPECT_EQ(Sent().size(), 4 + (98 * 3 + 1) + (50 * 3 + 1) + 8);
    const QString longText(2000, QLatin1Char('v'));
    mgr->slot_SendVerifyIdentifyMsg(0, PeerId(9), reinterpret_cast<LPCTSTR>(longText.utf16()), 1);
    // Cut to what the receiver's field holds, then accepted there.
    Pentagon::GetSharedState()->SetValue(2);
    events.clear();
    EXPECT_EQ(Receive(Sent()), 0);
    ASSERT_EQ(events.size(), 1u);
    // The commas on both sides make the count exact: of the 2000 characters precisely 899 arrive,
    // and the kind 1 behind them is still read correctly.
    EXPECT_NE(events[0].find("," + std::string(899, 'v') + ",1)"), std::string::npos);
    // A forwarding text that does not fit is not sent at all.
    events.clear();
    EXPECT_EQ(dispatcher->SendForwardStep(PeerId(9), 19, QString(98, QLatin1Char('1'))), -1);
    // Type 12 is refused although its text would fit, because it is a prompt and not one of the
    // keypad's answers.
    EXPECT_EQ(dispatcher->SendForwardStep(PeerId(9), 12, QStringLiteral("1")), -1);
    EXPECT_TRUE(events.empty());
}

// One received message with the situation it meets and everything that must follow from it.
struct ReceiveRow
{
    const char* name;
    // Client state before the message: 0 signed out, 1 signing in, 2 idle, 3 line taken.
    int state;
    // Of the values used here, 100, 110 and 112 keep a stranger's ordinary call out, while 0, 2
    // and 10 let it through. Friends and open calls pass even at 100.
    int privacy;
    bool fromFriend;
    const char* payload;
    // What the callback returns. A call answered with busy still counts as refused, -1.
    int result;
    Events events;
    // An accepted call takes the line by itself, moving the state from 2 to 3. The other rows
    // leave the state as it was.
    int stateAfter;
};

TEST_F(PeerDispatcherTest, ReceivedMessagesTable)
{
    const std::string from = "1/1/9";
    // A call kept out by privacy ends in silence, while one that meets a taken line is answered
    // with busy. Unknown types return 0 without an event, so newer messages do no harm. A
    // participant count of -1 gives an empty list, but 0x7fffffff with few bytes behind it is
    // refused.
    const ReceiveRow rows[] = {
        {"call, idle stranger", 2, 0, false, kReceivedCall, 0, {kIncoming}, 3},
        {"call, busy", 3, 0, false, kReceivedCall, -1, {kBusySent}, 3},
        {"call, stranger, privacy 100", 2, 100, false, kReceivedCall, -1, {}, 2},
        {"call, stranger, privacy 110", 2, 110, false, kReceivedCall, -1, {}, 2},
        {"call, stranger, privacy 112", 2, 112, false, kReceivedCall, -1, {}, 2},
        {"call, stranger, privacy 10", 2, 10, false, kReceivedCall, 0, {kIncoming}, 3},
        {"call, stranger, privacy 2", 2, 2, false, kReceivedCall, 0, {kIncoming}, 3},
        {"call, friend, privacy 100", 2, 100, true, kReceivedCall, 0, {kIncoming}, 3},
        {"open call, stranger, privacy 100", 2, 100, false, kReceivedCallOpen, 0, {kIncoming}, 3},
        {"open call, stranger, privacy 112", 2, 112, false, kReceivedCallOpen, 0, {kIncoming}, 3},
        {"open call, stranger, privacy 110, busy", 3, 110, false, kReceivedCallOpen, -1, {kBusySent}, 3},
        {"open call, friend, privacy 100", 2, 100, true, kReceivedCallOpen, 0, {kIncoming}, 3},
        {"open call, stranger, privacy 0", 2, 0, false, kReceivedCallOpen, 0, {kIncoming}, 3},
        {"open call, busy", 3, 0, false, kReceivedCallOpen, -1, {kBusySent}, 3},
        // A request whose sender is not in the call it rings for.
        {"call from someone not in it", 2, 0, false, kCallRequest, -1, {}, 2},
        {"call from someone not in it, friend", 2, 0, true, kCallRequest, -1, {}, 2},
        {"open call from someone not in it", 2, 0, false, kCallRequestOpen, -1, {}, 2},
        {"busy, idle", 2, 0, false, "00000002", -1, {}, 2},
        {"busy, in session", 3, 0, false, "00000002", 0, {"signal_Busy(" + from + ",Bo)"}, 3},
        {"hang-up, idle", 2, 0, false, "00000003", -1, {}, 2},
        {"hang-up, in session", 3, 0, false, "00000003", 0, {"signal_Hangup(" + from + ")"}, 3},
        {"kick-out, idle", 2, 0, false, kKickOut, -1, {}, 2},
        {"kick-out, in session", 3, 0, false, kKickOut, 0, {"signal_KickedOut(" + from + ",1/2/3)"}, 3},
        {"add participants, idle", 2, 0, false, kAddParticipants, -1, {}, 2},
        {"add participants, in session", 3, 0, false, kAddParticipants, 0, {"signal_AddParticipants(" + from + ",1,7:1/2/3)"}, 3},
        {"add participants, count -1", 3, 0, false, "00000007 ffffffff", 0, {"signal_AddParticipants(" + from + ",0)"}, 3},
        {"unused 8", 2, 0, false, kUnusedParticipants, 0, {}, 2},
        {"unused 9", 3, 0, false, kUnusedWord, 0, {}, 3},
        {"type 1", 2, 0, false, "00000001", 0, {}, 2},
        {"type 31", 2, 0, false, "0000001f", 0, {}, 2},
        {"type 0xffffffff", 3, 0, false, "ffffffff 0102", 0, {}, 3},
        {"typing, signing in", 1, 0, false, "0000001b", -1, {}, 1},
        {"typing, signed out", 0, 0, false, "0000001b", -1, {}, 0},
        {"typing", 2, 0, false, "0000001b", 0, {"signal_Typing(" + from + ")"}, 2},
        {"flash screen", 3, 0, false, kFlashScreen, 0, {"signal_FlashScreen(12345,Me,7," + from + ",1)"}, 3},
        {"verify request", 2, 0, false, kVerifyRequest, 0, {"signal_VerifyRequest(12345,Me,7," + from + ",hi,3)"}, 2},
        {"choice outside a dialogue", 3, 0, false, kChoice, -1, {}, 3},
        {"number outside a dialogue", 3, 0, false, kNumber, -1, {}, 3},
        {"empty payload", 2, 0, false, "", -1, {}, 2},
        {"address of 16 characters", 2, 0, false,
         "00000000 3132333435363738393031323334353600 4e16 00000044 00000022 00000011 00000033 00000000", -1, {}, 2},
        {"participant count beyond the bytes", 3, 0, false, "00000007 7fffffff 3700 416c00", -1, {}, 3},
        {"text without its zero", 2, 0, false, "0000001c 3132", -1, {}, 2},
    };
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    // A writable array, as the callback takes a non-const text pointer. The name comes back in the
    // busy signal.
    WCHAR nickname[] = u"Bo";
    for (const ReceiveRow& row : rows) {
        // Contacts outlast a row, so a friend added for one would otherwise make the next row's
        // stranger a friend.
        hub->ClearContacts();
        if (row.fromFriend)
            hub->AddFriend(MakeRecord(u"friend", 9));
        hub->SetPrivacy(row.privacy);
        Pentagon::GetSharedState()->SetValue(row.state);
        events.clear();
        EXPECT_EQ(Receive(Hex(row.payload), PeerId(9), nickname), row.result) << row.name;
        EXPECT_EQ(events, row.events) << row.name;
        EXPECT_EQ(State(), row.stateAfter) << row.name;
        // The event shows a size of 4 but not the content, so the bytes are checked here: type 2,
        // high byte first.
        if (row.events.size() == 1 && row.events[0] == kBusySent) {
            EXPECT_EQ(HexOf(Sent()), "00 00 00 02") << row.name;
        }
    }
}

// While a call only rings here and the session manager let it give the line
// up, a friend's call takes the line (once); anyone else, a friend while no
// call gave way, or a broken request hears busy or is dropped, and the line
// stays given up for the next friend.
TEST_F(PeerDispatcherTest, AFriendsCallTakesTheLineOnlyFromARingThatGaveItUp)
{
    struct Row
    {
        const char* name;
        // Whether the ringing call has been marked as ready to give up the line before the message
        // arrives.
        bool givesWay;
        bool fromFriend;
        const char* payload;
        int result;
        Events events;
        // Whether that mark is still there afterwards. An accepted friend's call uses it up; a
        // refused request leaves it as it was.
        bool givesWayAfter;
    };
    // The last two rows guard the order of steps: a friend's request must be read whole and name
    // its sender before the mark is taken, or a broken message would use it up.
    const Row rows[] = {
        {"friend, ring gives way", true, true, kReceivedCall, 0, {kIncoming}, false},
        {"friend, open call, ring gives way", true, true, kReceivedCallOpen, 0, {kIncoming}, false},
        {"friend, line held", false, true, kReceivedCall, -1, {kBusySent}, false},
        {"stranger, ring gives way", true, false, kReceivedCall, -1, {kBusySent}, true},
        {"stranger, open call, ring gives way", true, false, kReceivedCallOpen, -1, {kBusySent}, true},
        {"friend not in the call he rings for", true, true, kCallRequest, -1, {}, true},
        {"friend, request cut short", true, true, "00000000 3132", -1, {}, true},
    };
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    CriticalSectionValue* line = Pentagon::GetSharedState();
    for (const Row& row : rows) {
        hub->ClearContacts();
        if (row.fromFriend)
            hub->AddFriend(MakeRecord(u"friend", 9));
        // Privacy 0 lets strangers through, so a stranger's refusal here comes from the taken line
        // alone.
        hub->SetPrivacy(0);
        // The state has to be set before the mark, because setting the state clears it.
        line->SetValue(3);
        line->SetRingGivesWay(row.givesWay);
        events.clear();
        EXPECT_EQ(Receive(Hex(row.payload), PeerId(9)), row.result) << row.name;
        EXPECT_EQ(events, row.events) << row.name;
        // The state stays 3 in the accepted rows too: the line passes from one call to the other
        // without a moment of being idle.
        EXPECT_EQ(State(), 3) << row.name;
        EXPECT_EQ(line->RingGivesWay(), row.givesWayAfter) << row.name;
    }
    // Any change of the client state ends the grant.
    for (int state : {0, 2, 3}) {
        line->SetValue(3);
        line->SetRingGivesWay(true);
        // Even setting 3 over 3 ends the mark, so a new call on the line never inherits it from
        // the one before.
        line->SetValue(state);
        EXPECT_FALSE(line->RingGivesWay()) << state;
    }
    // Only a call holding the line can give it up.
    line->SetValue(2);
    line->SetRingGivesWay(true);
    EXPECT_FALSE(line->TakeRingGivingWay());
}

// Every cut of a well-formed message is refused whole: no signal, no answer,
// no change of the client state.
TEST_F(PeerDispatcherTest, TruncatedMessagesAreRefusedWhole)
{
    // Each message is paired with a state that suits its type. Kick-out and add-participants need
    // 3; at 2 they would be refused for the state, and the cut would prove nothing.
    const std::pair<const char*, int> messages[] = {
        {kCallRequest, 2}, {kCallRequestOpen, 2}, {kAddParticipants, 3}, {kKickOut, 3}, {kFlashScreen, 2},
        {kVerifyRequest, 2}, {kUnusedParticipants, 2}, {kUnusedWord, 2}, {kChoice, 3}, {kNumber, 3},
    };
    for (const auto& [payload, state] : messages) {
        const QByteArray whole = Hex(payload);
        // Starts with the empty payload and stops one byte short of the whole. Cuts below 4 bytes
        // do not even hold a full type.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            Pentagon::GetSharedState()->SetValue(state);
            events.clear();
            EXPECT_EQ(Receive(whole.left(n)), -1) << payload << " cut at " << n;
            EXPECT_TRUE(events.empty()) << payload << " cut at " << n;
            EXPECT_EQ(State(), state);
        }
    }
}

TEST_F(PeerDispatcherTest, CallingSidePlaysEachPromptAndAsksTheKeypad)
{
    const std::string peer = "1/1/9";
    // Order within a row matters: type 12 plays its sound before the signal, while the password
    // and number prompts signal first. Types 21 and 24 ask again for password kind 0 and 1 with
    // another sound.
    const std::pair<int, Events> rows[] = {
        {12, {"sound tip1.wav", "signal_Prepare(" + peer + ",Bo)"}},
        {13, {"signal_NeedPasswd(0," + peer + ")", "sound tip2.wav"}},
        {14, {"signal_NeedPasswd(1," + peer + ")", "sound tip2.wav"}},
        {15, {"signal_NeedNumber(" + peer + ")", "sound tip11.wav"}},
        {20, {"sound tip3.wav"}},
        {21, {"signal_NeedPasswd(0," + peer + ")", "sound tip7.wav"}},
        {22, {"sound tip10.wav"}},
        {23, {"sound tip8.wav"}},
        {24, {"signal_NeedPasswd(1," + peer + ")", "sound tip7.wav"}},
        {25, {"sound tip4.wav"}},
        {26, {"sound tip6.wav"}},
    };
    WCHAR nickname[] = u"Bo";
    // The prompts must work in both signed-in states, so the whole table runs once idle and once
    // with the line taken.
    for (int state : {2, 3}) {
        Pentagon::GetSharedState()->SetValue(state);
        for (const auto& [type, expected] : rows) {
            events.clear();
            EXPECT_EQ(Receive(PeerMessageCodec::BuildTypeOnly(DWORD(type)), PeerId(9), nickname), 0) << type;
            EXPECT_EQ(events, expected) << type;
        }
    }
    // The sounds live in the program folder's "sound" folder.
    EXPECT_EQ(notices->sounds.last(), programDir.path() + QStringLiteral("/sound/tip6.wav"));
}

} // namespace

namespace {

// The client's own manager (the one that loads the logic layer) brings its
// dispatcher along.
TEST_F(PeerDispatcherTest, TheClientsManagerDispatchesPeerMessagesItself)
{
    // Built without a call object or notices, unlike the fixture's manager, and no dispatcher is
    // attached by hand.
    CommMgr own;
    ASSERT_NE(own.GetPeerMessageLayer(), nullptr);
    // The separate prefix tells this manager's signals from those of the fixture's manager, which
    // go into the same list.
    RecordPeerSignals(&own, &events, "own_");
    Pentagon::GetSharedState()->SetValue(2);
    // Type 27 (0x1b), high byte first: the typing message, which has nothing behind its type.
    BYTE typing[4] = {0, 0, 0, 27};
    EXPECT_EQ(own.OnRecvData(typing, 4, PeerId(9), nullptr), 0);
    EXPECT_EQ(events, Events{"own_Typing(1/1/9)"});
}

} // namespace

namespace {

// Random bytes behind every type, in both signed-in states: each message is
// handled or refused, never read past its end (the sanitizer build checks).
TEST_F(PeerDispatcherTest, RandomPayloadsAreHandledSafely)
{
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        // Types 0 to 32, which reaches past the highest one in the tables, 30, into unknown ones.
        const DWORD type = DWORD(random() % 33);
        QByteArray payload = PeerMessageCodec::BuildTypeOnly(type);
        const int extra = int(random() % 64);
        // About a quarter of the bytes are zero. Texts end at a zero byte, so more of them end
        // early and the fields behind them get read too.
        for (int i = 0; i < extra; ++i)
            payload.append(char(random() % 4 == 0 ? 0 : random() % 256));
        // Set anew in each round, since an accepted call would leave the state at 3 for the rounds
        // after it.
        Pentagon::GetSharedState()->SetValue(2 + int(random() % 2));
        const int result = Receive(payload);
        EXPECT_TRUE(result == 0 || result == -1) << type;
    }
}

} // namespace
