/*
 * Calls the communication manager's slots and checks what reaches the layer behind them. Requests
 * to the server end in the recording call object, and messages between clients end in a recording
 * peer layer; both append text lines to the fixture's events list. Tests clear that list just
 * before the calls they check, then compare it as a whole, so a missing, extra or misplaced call
 * fails. Since the lines show only the length of a buffer, the encoded bytes have a test of their
 * own.
 */
#include "tests/client/bridge/bridgetestsupport.h"

#include "client/bridge/ipeermessagelayer.h"

#include <functional>

namespace {

using Events = std::vector<std::string>;

// Takes the numbers in the order in which the recorders print them, so Id(1, 2, 3) is expected as
// "1/2/3".
LOGICGLOBALID Id(int t, int c, int u)
{
    LOGICGLOBALID id;
    id.nUnitType = t;
    id.nClusterId = c;
    id.nUnitID = u;
    return id;
}

// Adds nothing to BridgeTest, which supplies mgr, call and events; it only gives these tests their
// own suite name.
class RequestRoutingTest : public BridgeTest
{
};

TEST_F(RequestRoutingTest, EachSlotCallsItsOperationWithItsArguments)
{
    // Some rows depend on being signed in: the balance request is dropped in states 0 and 1, and
    // the verification message must carry the own id 1/1/77, which the slot is not given.
    LoginFully();
    BYTE data[7] = {1, 2, 3, 4, 5, 6, 7};
    StructFriendInfo profile = MakeRecord(u"me", 77);
    LOGICSESSIONID session;
    session.nID[0] = 42;
    // Two entries, which is the "2" in the SaveOfflineMsg row.
    CLogicGlobalIDArray receivers;
    receivers.Add(Id(1, 1, 5));
    receivers.Add(Id(1, 1, 6));
    CommMgr* m = mgr.get();

    // One slot call with the single line it must leave behind.
    struct Row
    {
        std::function<void()> invoke;
        std::string expected;
    };
    // Slots that take no request flag pass 0 as the first argument. The lengths follow from the
    // encoding, in which a number takes 4 bytes and a text takes 4 plus its own bytes. "abc" is
    // 4+3 = 7 for a new group and 4+7 = 11 with the group number in front. The phone number is
    // 8+7+9+7 for its four texts plus 4 closing bytes, 35 in all, and 39 when its index is added.
    const Row rows[] = {
        {[&] { m->slot_CreateAudioSession(); }, "CreateAudioSession"},
        {[&] { m->slot_JoinAudioSession(u"127.0.0.2", 19990, session, nullptr); },
         "JoinAudioSession(127.0.0.2,19990,42,null)"},
        {[&] { m->slot_LeaveAudioSession(); }, "LeaveAudioSession"},
        {[&] { m->slot_SendChatDataToCertainUser(9, data, 7, Id(1, 2, 3)); }, "SendChatDataToCertainUser(9,7,1/2/3)"},
        {[&] { m->slot_SaveOfflineMsg(4, 3005, receivers, u"t", Id(0, 0, 0), Id(1, 1, 5), u"hi"); },
         "SaveOfflineMsg(4,3005,2,t,0/0/0,1/1/5,hi)"},
        {[&] { m->slot_GetCertainUserInfo_byGlobalID(101, Id(1, 1, 8)); }, "GetCertainUserInfoByGlobalID(101,1/1/8)"},
        {[&] { m->slot_UpdateProfile(3, data, 7, profile); }, "UpdateProfile(3,7,me)"},
        {[&] { m->slot_UpdatePasswd(2, u"old", u"new"); }, "UpdatePasswd(2,old,new)"},
        {[&] { m->slot_RemoveCertainFriend(1, Id(1, 1, 9)); }, "RemoveCertainFriend(1,1/1/9)"},
        {[&] { m->slot_AddContact(0, Id(1, 1, 10)); }, "AddContact(0,1/1/10)"},
        {[&] { m->slot_ChangeUserGroup(0, 4, Id(1, 1, 11)); }, "ChangeUserGroup(0,0,4,1/1/11)"},
        {[&] { m->slot_CreateNewGroup(QStringLiteral("abc")); }, "CreateNewGroup(0,7)"},
        {[&] { m->slot_DelGroup(6); }, "DelGroup(0,6)"},
        {[&] { m->slot_RenameGroup(7, QStringLiteral("abc")); }, "RenameGroup(0,11)"},
        {[&] { m->slot_AdvancedSearch(12, data, 5); }, "AdvancedSearch(12,5)"},
        {[&] { m->slot_SendVerifyIdentifyOfflineMsg(5, Id(1, 1, 12), u"please", 2); },
         "SendVerifyIdentifyOfflineMsg(5,time,1/1/77,1/1/12,please,2)"},
        {[&] { m->slot_GetVerifyIdentifyOfflineMsg(8); }, "GetVerifyIdentifyOfflineMsg(8)"},
        {[&] { m->slot_SetUserPrivacy(0, 1, 112); }, "SetUserPrivacy(0,1,112)"},
        {[&] { m->slot_GetUserPrivacy(-999, Id(1, 1, 13)); }, "GetUserPrivacy(-999,1/1/13)"},
        {[&] { m->slot_CheckIsCertainUserContact(201, Id(1, 1, 14)); }, "CheckIsCertainUserContact(201,1/1/14)"},
        {[&] { m->slot_QueryPersonalUrl(0); }, "QueryPersonalUrl(0)"},
        {[&] { m->slot_AddPhoneNumber("home", "123", "China", "+86"); }, "AddPhoneNumber(0,35)"},
        {[&] { m->slot_UpdateCertainNumberInfo(3, "home", "123", "China", "+86"); }, "UpdateCertainNumberInfo(0,39)"},
        {[&] { m->slot_DelPhoneNumber(3); }, "DelPhoneNumber(0,3)"},
        {[&] { m->slot_RefreshPhoneBook(); }, "GetPhoneBook(0)"},
        {[&] { m->setMyStatus(4); }, "SetMyStatus(4)"},
        {[&] { m->refreshAccountBalance(7); }, "CheckBalance(7)"},
        {[&] { m->getGroupList(1); }, "GetGroupList(1)"},
        {[&] { m->getFriendList(1); }, "GetFriendList(1)"},
        {[&] { m->getServiceCenter(1); }, "GetServiceCenter(1)"},
        {[&] { m->getPhoneBook(1); }, "GetPhoneBook(1)"},
        {[&] { m->getOfflineMsg(1); }, "GetOfflineMsg(1)"},
        {[&] { m->getSystemBroadcast(1); }, "GetSystemBroadcast(1)"},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty list, so the lines of the row before, or of signing in,
        // cannot satisfy or spoil the comparison.
        events.clear();
        row.invoke();
        EXPECT_EQ(events, Events{row.expected});
    }
}

// Fixes the layout on the wire: numbers are four bytes with the highest first, and a text is its
// byte count followed by its bytes, with no terminator.
TEST_F(RequestRoutingTest, PayloadsAreByteExact)
{
    mgr->slot_RenameGroup(7, QStringLiteral("abc"));
    EXPECT_EQ(call->lastPayload, (std::vector<unsigned char>{0, 0, 0, 7, 0, 0, 0, 3, 'a', 'b', 'c'}));
    mgr->slot_CreateNewGroup(QStringLiteral("ab"));
    EXPECT_EQ(call->lastPayload, (std::vector<unsigned char>{0, 0, 0, 2, 'a', 'b'}));
    // The empty third text still takes a count of 0, so the fields after it keep their place. The
    // result is index 1, then "n", "12", the empty text, "+8" and four closing zero bytes, 29
    // bytes in all.
    mgr->slot_UpdateCertainNumberInfo(1, "n", "12", "", "+8");
    EXPECT_EQ(call->lastPayload, (std::vector<unsigned char>{0, 0, 0, 1, 0, 0, 0, 1, 'n', 0, 0, 0, 2, '1', '2', 0, 0,
                                                             0, 0, 0, 0, 0, 2, '+', '8', 0, 0, 0, 0}));
    // Texts that do not fit their field are not sent at all.
    events.clear();
    mgr->slot_CreateNewGroup(QString(51, QLatin1Char('g')));
    // 26 characters alone would be well under the 50 that a group name may have below; the name is
    // refused because its encoded bytes are counted, at 3 for each character.
    mgr->slot_RenameGroup(1, QString(26, QChar(0x4E2D))); // 78 UTF-8 bytes
    mgr->slot_AddPhoneNumber(QStringLiteral("n"), QString(99, QLatin1Char('9')), QString(), QString());
    EXPECT_TRUE(events.empty());
    // The other side of the limit: 50 bytes still give a payload, while the 51 above sent nothing.
    EXPECT_FALSE(CommMgr::BuildNewGroupPayload(QString(50, QLatin1Char('g'))).isEmpty());
}

TEST_F(RequestRoutingTest, BalanceIsAskedOnlyWhenSignedIn)
{
    // Both states must suppress the request. The state is printed on failure to tell which pass
    // went wrong.
    for (int state : {0, 1}) {
        Pentagon::GetSharedState()->SetValue(state);
        events.clear();
        mgr->refreshAccountBalance(0);
        EXPECT_TRUE(events.empty()) << state;
    }
}

// Marks its lines with "peer." so that they can be told from the call object's lines in the same
// list. It records ids, flags and counts, but not message texts, addresses or session ids, so
// those are not covered by a comparison.
class RecordingPeerLayer : public IPeerMessageLayer
{
public:
    // The list is borrowed and must outlive the layer.
    explicit RecordingPeerLayer(Events* e)
        : events(e)
    {
    }
    // The 0 matters to the test: it differs from the -1 that the manager returns when it has no
    // peer layer, so the result proves that the call was passed on.
    int OnRecvData(LPBYTE, DWORD n, LOGICGLOBALID s, LPTSTR) override
    {
        events->push_back("peer.OnRecvData(" + std::to_string(n) + "," + IdText(s) + ")");
        return 0;
    }
    void SendCallRequest(int f, const CLogicGlobalIDArray& r, const CParticipantsArray& p, LPCTSTR, unsigned short port,
                         LOGICSESSIONID) override
    {
        events->push_back("peer.SendCallRequest(" + std::to_string(f) + "," + std::to_string(r.size()) + ","
                          + std::to_string(p.size()) + "," + std::to_string(port) + ")");
    }
    void ShowInputNowTip(LOGICGLOBALID r) override { events->push_back("peer.ShowInputNowTip(" + IdText(r) + ")"); }
    void FlashScreen(LOGICGLOBALID r, int v) override
    {
        events->push_back("peer.FlashScreen(" + IdText(r) + "," + std::to_string(v) + ")");
    }
    void SendVerifyIdentifyMsg(int f, LOGICGLOBALID r, LPCTSTR, int k) override
    {
        events->push_back("peer.SendVerifyIdentifyMsg(" + std::to_string(f) + "," + IdText(r) + "," + std::to_string(k) + ")");
    }
    void SendStartForwardVoiceMenu(const CONCISEINFO& p) override
    {
        events->push_back("peer.SendStartForwardVoiceMenu(" + IdText(p.globalID) + ")");
    }
    void SendAddParticipantsAnnouncement(const CLogicGlobalIDArray& r, const CParticipantsArray& p) override
    {
        events->push_back("peer.SendAddParticipantsAnnouncement(" + std::to_string(r.size()) + "," + std::to_string(p.size()) + ")");
    }
    void SendEndSessionAnnouncement(const CLogicGlobalIDArray& r) override
    {
        events->push_back("peer.SendEndSessionAnnouncement(" + std::to_string(r.size()) + ")");
    }
    void SendKickOutCertainUserAnnouncement(LOGICGLOBALID r, LOGICGLOBALID k) override
    {
        events->push_back("peer.SendKickOutCertainUserAnnouncement(" + IdText(r) + "," + IdText(k) + ")");
    }
    Events* events;
};

TEST_F(RequestRoutingTest, PeerMessagesGoThroughThePeerLayer)
{
    BYTE data[4] = {0, 0, 0, 27};
    // Without a peer layer a received peer message is dropped.
    EXPECT_EQ(mgr->OnRecvData(data, 4, Id(1, 1, 3), nullptr), -1);
    // Writing to the fixture's own list means that a peer message wrongly sent through the call
    // object would show up too.
    RecordingPeerLayer layer(&events);
    mgr->SetPeerMessageLayer(&layer);
    events.clear();
    // Only the sizes 2 and 3 are recorded, so the entries can stay as constructed. The sizes
    // differ so that swapped lists would be noticed.
    CLogicGlobalIDArray receivers(2);
    CParticipantsArray participants(3);
    CONCISEINFO peer;
    peer.globalID = Id(1, 1, 4);
    EXPECT_EQ(mgr->OnRecvData(data, 4, Id(1, 1, 3), nullptr), 0);
    mgr->slot_SendCallRequest(2, receivers, participants, u"127.0.0.2", 19990, LOGICSESSIONID());
    mgr->slot_ShowInputNowTip(Id(1, 1, 5));
    mgr->slot_FlashScreen(Id(1, 1, 5), 1);
    mgr->slot_SendVerifyIdentifyMsg(0, Id(1, 1, 6), u"hi", 3);
    mgr->slot_SendStartForwardVoiceMenu(peer);
    mgr->slot_SendAddParticipantsAnnouncement(receivers, participants);
    mgr->slot_SendEndSessionAnnouncement(receivers);
    mgr->slot_SendKickOutCertainUserAnnouncement(Id(1, 1, 7), Id(1, 1, 8));
    const Events expected = {
        "peer.OnRecvData(4,1/1/3)",
        "peer.SendCallRequest(2,2,3,19990)",
        "peer.ShowInputNowTip(1/1/5)",
        "peer.FlashScreen(1/1/5,1)",
        "peer.SendVerifyIdentifyMsg(0,1/1/6,3)",
        "peer.SendStartForwardVoiceMenu(1/1/4)",
        "peer.SendAddParticipantsAnnouncement(2,3)",
        "peer.SendEndSessionAnnouncement(2)",
        "peer.SendKickOutCertainUserAnnouncement(1/1/7,1/1/8)",
    };
    EXPECT_EQ(events, expected);
    // The layer is a local of this test while the manager belongs to the fixture and lives longer,
    // so the pointer has to be taken back before the layer is destroyed.
    mgr->SetPeerMessageLayer(nullptr);
}

} // namespace
