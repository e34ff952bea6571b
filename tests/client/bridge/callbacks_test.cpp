#include "tests/client/bridge/bridgetestsupport.h"

#include "client/shell/bytestream.h"

#include <QSqlQuery>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using Events = std::vector<std::string>;

LOGICGLOBALID Id(int t, int c, int u)
{
    LOGICGLOBALID id;
    id.nUnitType = t;
    id.nClusterId = c;
    id.nUnitID = u;
    return id;
}

class CallbacksTest : public BridgeTest
{
};

TEST_F(CallbacksTest, UserInfoAnswersAreRoutedByTheirFlag)
{
    StructFriendInfo info = MakeRecord(u"5", 5);
    const std::pair<int, std::string> rows[] = {
        {0, "signal_UserInfo_Contact(0)"},     {1, "signal_UserInfo_Contact(1)"},
        {100, "signal_UserInfo_Session(100)"}, {102, "signal_UserInfo_Session(102)"},
        {101, "signal_UserInfo_History(101)"}, {200, ""},
        {-1, "signal_UserInfo_Chat(-1)"},      {300, "signal_UserInfo_Chat(300)"},
    };
    for (const auto& [flag, expected] : rows) {
        events.clear();
        EXPECT_EQ(mgr->OnGetCertainUserInfoByGlobalID(flag, 0, &info), 0);
        EXPECT_EQ(events, expected.empty() ? Events{} : Events{expected}) << flag;
    }
    events.clear();
    EXPECT_EQ(mgr->OnGetCertainUserInfoByGlobalID(0, 3, &info), -1);
    EXPECT_TRUE(events.empty());
}

TEST_F(CallbacksTest, SignedInGatesDropEarlyAnswers)
{
    CLogicGlobalIDArray receivers(1);
    StructFriendInfo sender = MakeRecord(u"9", 9);
    CPhoneBookItemArray book;
    const std::vector<std::function<int()>> gated = {
        [&] { return mgr->OnFriendStatusChanged(Id(1, 1, 3), 3); },
        [&] { return mgr->OnCheckBalance(0, 0, 10, -1); },
        [&] { return mgr->OnGetPhonebook(0, 0, &book); },
        [&] { return mgr->OnRecvOfflineMsg(0, 0, 1, &receivers, u"t", Id(1, 1, 9), u"x", 1); },
        [&] { return mgr->OnGetSystemBroadcast(0, 0, u"news"); },
        [&] { return mgr->OnRecvOfflineVerifyMsg(0, 0, u"t", &sender, u"x", 1); },
        [&] { return mgr->OnRecvChatDataArriveResponse(0, Id(1, 1, 3), nullptr); },
        [&] { return mgr->OnRecvDataArriveResponse(0, Id(1, 1, 3), nullptr); },
    };
    for (int state : {0, 1}) {
        Pentagon::GetSharedState()->SetValue(state);
        for (size_t i = 0; i < gated.size(); ++i)
            EXPECT_EQ(gated[i](), -1) << "state " << state << " row " << i;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(CallbacksTest, HubUpdatingAnswersWhenSignedIn)
{
    LoginFully();
    events.clear();
    EXPECT_EQ(mgr->OnFriendStatusChanged(Id(1, 1, 3), 0), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetFriendStatus(Id(1, 1, 3)), 1);
    EXPECT_EQ(mgr->OnSendDataFailed(-20, 7), 0);
    EXPECT_EQ(mgr->OnQueryPersonalUrl(0, 5, u"http://127.0.0.2/u/"), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetWebBaseUrl(), QStringLiteral("http://127.0.0.2/u/"));
    EXPECT_EQ(mgr->OnGetPrivacy(-1, 0, Id(1, 1, 77), 1, 112), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPrivacy(), 112);
    EXPECT_EQ(mgr->OnGetPrivacy(0, 0, Id(1, 1, 5), 0, 2), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPrivacy(), 112);
    CLogicGlobalIDArray receivers(1);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(3, 0, 2001, &receivers, u"t", Id(1, 1, 9), u"hey", 1), 0);
    CLogicGlobalIDArray none;
    EXPECT_EQ(mgr->OnRecvOfflineMsg(3, 0, 2001, &none, u"t", Id(1, 1, 9), u"hey", 1), -1);
    // The server holds nothing: passed on, so the chat manager forgets the
    // last batch; a refusal is not.
    EXPECT_EQ(mgr->OnRecvOfflineMsg(5, 0, 0, &none, u"", LOGICGLOBALID(), u"", 0), 0);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(5, -2, 0, &none, u"", LOGICGLOBALID(), u"", 0), -1);
    EXPECT_EQ(mgr->OnCheckIsCertainUserContact(4, 0, Id(1, 1, 5), 0, 2, 1), 0);
    EXPECT_EQ(mgr->OnCheckIsCertainUserContact(4, 9, Id(1, 1, 5), 0, 2, 1), -1);
    const Events expected = {
        "signal_OnFriendStatusChanged(1/1/3,1)",
        "signal_SendDataIncludeVerifyDataFailed(-20,7)",
        "signal_SendDataIncludeChatDataFailed(-20,7)",
        "signal_OnGetPrivacy(-1,0,1/1/77,1,112)",
        "signal_OnGetPrivacy(0,0,1/1/5,0,2)",
        "signal_RecvOfflineMsg(3,0,2001,1,1/1/9,1/1/77,hey,1)",
        "signal_RecvOfflineMsg(5,0,0,0,0/0/0,1/1/77,,0)",
        "signal_OnCheckIsCertainUserContact(4,0,1/1/5,0,2,1)",
    };
    EXPECT_EQ(events, expected);
}

TEST_F(CallbacksTest, FriendAndGroupChangesKeepHubAndDatabase)
{
    LoginFully();
    QSqlQuery q;
    ASSERT_TRUE(q.exec("insert into stranger (stranger_loginid, stranger_globalid_unittype, "
                       "stranger_globalid_clusterid, stranger_globalid_unitid) values ('31', 1, 1, 31)"));
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, msg) values ('31', 'a'), "
                       "('32', 'b')"));
    events.clear();
    StructFriendInfo newFriend = MakeRecord(u"31", 31);
    EXPECT_EQ(mgr->OnAddNewFriend(0, 0, &newFriend), 0);
    EXPECT_TRUE(Pentagon::GetCurrentUser()->IsFriend(31));
    ASSERT_TRUE(q.exec("select count(*) from stranger"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);

    LOGICGLOBALID id31 = Id(1, 1, 31);
    EXPECT_EQ(mgr->OnChangeUserGroup(0, 0, &id31, 0, 6), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetFriendInfo(31).nGroupIndex, 6);
    EXPECT_EQ(mgr->OnRemoveCertainFriend(0, 0, id31, u"31"), 0);
    EXPECT_FALSE(Pentagon::GetCurrentUser()->IsFriend(31));
    ASSERT_TRUE(q.exec("select chat_participant_loginid from base_chat_history"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("32"));
    EXPECT_FALSE(q.next());
    // A failed removal still reports, and changes nothing.
    EXPECT_EQ(mgr->OnRemoveCertainFriend(0, 5, Id(1, 1, 32), u"32"), 0);

    EXPECT_EQ(mgr->OnCreateCustomGroup(0, 0, 8, u"Team"), 0);
    EXPECT_EQ(mgr->OnRenameGroup(0, 0, 8, u"Crew"), 0);
    bool found = false;
    for (const StructGroupInfo& g : Pentagon::GetCurrentUser()->GetGroupList())
        found = found || (g.nGroupIndex == 8 && std::u16string(g.szGroupName) == u"Crew");
    EXPECT_TRUE(found);
    EXPECT_EQ(mgr->OnDelGroup(0, 0, 8), 0);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetGroupList().size(), 0u);

    const Events expected = {
        "signal_OnAddNewFriend(0,0,31)",  "reloadChatContacts",
        "reloadChatContacts",             "reloadChatContacts",
        "signal_OnRemoveCertainFriend(0,0,1/1/31)",
        "signal_OnRemoveCertainFriend(0,5,1/1/32)",
        "signal_OnCreateCustomGroup(0,0,8)", "reloadChatContacts",
        "reloadChatContacts",             "reloadChatContacts",
    };
    EXPECT_EQ(events, expected);
}

// The chat history window's group pages read base_friend_info: it holds the
// hub's friends and service centres, each in its group, after every answer
// that changes them.
TEST_F(CallbacksTest, FriendTableFollowsTheFriendList)
{
    auto rows = [] {
        QSqlQuery q(QStringLiteral("select friend_loginid, friend_nickname, friend_group_index, "
                                   "friend_globalid_unitid from base_friend_info order by friend_globalid_unitid"));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1/%2:%3:%4")
                       .arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toInt());
        return out;
    };
    LoginUpToGroups();
    CGroupInfoArray groups;
    mgr->OnGetGroupList(0, 0, &groups);
    EXPECT_TRUE(rows().isEmpty());
    CFriendInfoArray friends;
    friends.Add(MakeRecord(u"ann", 21));
    friends.Add(MakeRecord(u"bo'b", 22));
    friends.Add(MakeRecord(u"cy", 23, 6));
    ASSERT_EQ(mgr->OnGetFriendList(0, 0, &friends), 0);
    EXPECT_EQ(rows(), (QStringList{"ann/ann:0:21", "bo'b/bo'b:0:22", "cy/cy:6:23"}));

    CFriendInfoArray centres;
    centres.Add(MakeRecord(u"help", 10000));
    ASSERT_EQ(mgr->OnGetServiceCenter(0, 0, &centres), 0);
    StructFriendInfo dee = MakeRecord(u"dee", 24);
    ASSERT_EQ(mgr->OnAddNewFriend(0, 0, &dee), 0);
    LOGICGLOBALID ann = Id(1, 1, 21);
    ASSERT_EQ(mgr->OnChangeUserGroup(0, 0, &ann, 0, 6), 0);
    ASSERT_EQ(mgr->OnRemoveCertainFriend(0, 0, Id(1, 1, 22), u"bo'b"), 0);
    EXPECT_EQ(rows(), (QStringList{"ann/ann:6:21", "cy/cy:6:23", "dee/dee:0:24", "help/help:1:10000"}));

    // The next sign-in's list replaces the table's rows.
    mgr->slot_DoLogout();
    Pentagon::GetCurrentUser()->ClearContacts();
    LoginUpToGroups();
    mgr->OnGetGroupList(0, 0, &groups);
    CFriendInfoArray later;
    later.Add(MakeRecord(u"eve", 25));
    ASSERT_EQ(mgr->OnGetFriendList(0, 0, &later), 0);
    EXPECT_EQ(rows(), QStringList{"eve/eve:0:25"});
}

TEST_F(CallbacksTest, ProfileChangeAppliesOnlyOnSuccess)
{
    LoginFully();
    StructFriendInfo profile = MakeRecord(u"12345", 0);
    platform::WideCopy(profile.szNickName, NICKNAME_LEN, u"NewName");
    mgr->slot_UpdateProfile(0, nullptr, 0, profile);
    events.clear();
    EXPECT_EQ(mgr->OnModifiedMyInfo(0, 3), -1);
    EXPECT_TRUE(events.empty());
    mgr->slot_UpdateProfile(0, nullptr, 0, profile);
    EXPECT_EQ(mgr->OnModifiedMyInfo(2, 0), 0);
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    EXPECT_EQ(std::u16string(own.szNickName), u"NewName");
    EXPECT_EQ(own.globalID.nUnitID, 77); // the identity stays
}

TEST_F(CallbacksTest, AudioSessionErrorsReachTheSessionInEveryActiveState)
{
    const std::pair<int, Events> rows[] = {
        {0, {}},
        {1, {}},
        {2, {"box(Sorry, you have joined the audio session)", "signal_AudioSessionError(-100)"}},
        {3, {"signal_AudioSessionError(-100)"}},
    };
    for (const auto& [state, expected] : rows) {
        Pentagon::GetSharedState()->SetValue(state);
        events.clear();
        EXPECT_EQ(mgr->OnAudioSessionError(-100), expected.empty() ? -1 : 0) << state;
        EXPECT_EQ(events, expected) << state;
    }
}

// Chat header: chat id, login id, nickname, picture, initiator, sender
// (cluster first), count, participants (unit type first), then the body.
std::vector<BYTE> ChatPayload(const char* loginId, DWORD count, DWORD declaredCount, const char* body,
                              DWORD cluster = 1, DWORD unitType = 1, DWORD unitId = 9)
{
    CByteStream out(4096, true);
    out.WriteDWORD(5003);
    out.WriteBytes(loginId, DWORD(strlen(loginId) + 1));
    out.WriteBytes("Nick", 5);
    out.WriteDWORD(4).WriteDWORD(1).WriteDWORD(cluster).WriteDWORD(unitType).WriteDWORD(unitId);
    out.WriteDWORD(declaredCount);
    for (DWORD i = 0; i < count; ++i)
        out.WriteDWORD(1).WriteDWORD(2).WriteDWORD(100 + i);
    out.WriteBytes(body, DWORD(strlen(body)));
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

TEST_F(CallbacksTest, ChatHeaderIsParsedWithinItsLength)
{
    LoginFully();
    struct Seen
    {
        int flag = 0, chatId = 0;
        std::string body;
        StructFriendInfo sender;
        CLogicGlobalIDArray participants;
        int count = 0;
    } seen;
    // A chat manager that keeps every chat it is handed.
    QObject::connect(mgr.get(), &CommMgr::signal_RecvChatData,
                     [&seen, this](int f, LPBYTE d, DWORD n, StructFriendInfo s, int chat, CLogicGlobalIDArray p) {
                         mgr->slot_RecvChatDataKept(f, s.globalID, true);
                         seen.flag = f;
                         seen.chatId = chat;
                         seen.body.assign(reinterpret_cast<const char*>(d), n);
                         seen.sender = s;
                         seen.participants = p;
                         ++seen.count;
                     });
    std::vector<BYTE> good = ChatPayload("31", 2, 2, "hello");
    EXPECT_EQ(mgr->OnRecvChatData(11, good.data(), DWORD(good.size()), Id(1, 1, 9), nullptr), 0);
    ASSERT_EQ(seen.count, 1);
    EXPECT_EQ(seen.flag, 11);
    EXPECT_EQ(seen.chatId, 5003);
    EXPECT_EQ(seen.body, "hello");
    EXPECT_EQ(std::u16string(seen.sender.szLoginID), u"31");
    EXPECT_EQ(seen.sender.nPictureIndex, 4);
    EXPECT_EQ(IdText(seen.sender.globalID), "1/1/9");
    ASSERT_EQ(seen.participants.size(), 2u);
    EXPECT_EQ(IdText(seen.participants[1]), "1/2/101");

    std::vector<BYTE> empty = ChatPayload("31", 0, 0, "x");
    EXPECT_EQ(mgr->OnRecvChatData(1, empty.data(), DWORD(empty.size()), Id(0, 0, 0), nullptr), 0);
    EXPECT_EQ(seen.body, "x");
    EXPECT_TRUE(seen.participants.empty());

    // Malformed or foreign payloads are dropped without a signal.
    const std::string longId(99, '1');
    struct Bad
    {
        const char* name;
        std::vector<BYTE> bytes;
        LOGICGLOBALID sender;
    };
    std::vector<Bad> bad = {
        {"count past the data", ChatPayload("31", 1, 1000000, ""), Id(1, 1, 9)},
        {"login id too long", ChatPayload(longId.c_str(), 0, 0, ""), Id(1, 1, 9)},
        {"claims another sender", ChatPayload("31", 0, 0, "x", 1, 1, 10), Id(1, 1, 9)},
    };
    std::vector<BYTE> truncated = ChatPayload("31", 0, 0, "");
    truncated.resize(truncated.size() - 6);
    bad.push_back({"truncated", truncated, Id(1, 1, 9)});
    for (Bad& b : bad)
        EXPECT_EQ(mgr->OnRecvChatData(1, b.bytes.data(), DWORD(b.bytes.size()), b.sender, nullptr), -1) << b.name;
    EXPECT_EQ(seen.count, 2);
}

TEST_F(CallbacksTest, AChatIsAnsweredAsArrivedOnlyWhenTheChatManagerKeptIt)
{
    LoginFully();
    const LOGICGLOBALID from = Id(1, 1, 9);
    // What the chat manager says while the chat is handed over.
    struct Case
    {
        const char* name;
        bool speaks;
        int flag;
        LOGICGLOBALID sender;
        bool kept;
        int result;
    };
    const Case cases[] = {
        {"kept", true, 21, from, true, 0},
        {"not kept", true, 21, from, false, -1},
        {"no word", false, 21, from, true, -1},
        {"word on another chat", true, 22, from, true, -1},
        {"word on another sender", true, 21, Id(1, 1, 10), true, -1},
    };
    const Case* current = nullptr;
    QObject::connect(mgr.get(), &CommMgr::signal_RecvChatData,
                     [&current, this](int, LPBYTE, DWORD, StructFriendInfo, int, CLogicGlobalIDArray) {
                         if (current->speaks)
                             mgr->slot_RecvChatDataKept(current->flag, current->sender, current->kept);
                     });
    std::vector<BYTE> chat = ChatPayload("31", 1, 1, "hello");
    for (const Case& c : cases) {
        current = &c;
        EXPECT_EQ(mgr->OnRecvChatData(21, chat.data(), DWORD(chat.size()), from, nullptr), c.result) << c.name;
    }
    // A word after the hand-over is too late to count.
    mgr->slot_RecvChatDataKept(21, from, true);
    current = &cases[2];
    EXPECT_EQ(mgr->OnRecvChatData(21, chat.data(), DWORD(chat.size()), from, nullptr), -1);
}

TEST_F(CallbacksTest, OfflineMessagesAreAskedForUntilABatchIsNotKept)
{
    LoginFully();
    const auto asked = [this] {
        return int(std::count(events.begin(), events.end(), std::string("GetOfflineMsg(0)")));
    };
    ASSERT_EQ(asked(), 1); // the sign-in's own request
    // Each kept batch asks for the next, once the answer is handed out.
    mgr->slot_OfflineMsgKept(true);
    EXPECT_EQ(asked(), 1);
    QCoreApplication::sendPostedEvents();
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);
    mgr->slot_OfflineMsgKept(true);
    QTest::qWait(20);
    EXPECT_EQ(asked(), 3);
    // A batch that was not kept is left for the next sign-in to get again.
    mgr->slot_OfflineMsgKept(false);
    QTest::qWait(20);
    EXPECT_EQ(asked(), 3);

    // The asking is bounded.
    for (int i = 0; i < CommMgr::MaxOfflineRequests + 5; ++i) {
        mgr->slot_OfflineMsgKept(true);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
    }
    QTest::qWait(20);
    EXPECT_EQ(asked(), CommMgr::MaxOfflineRequests);

    // Nothing is asked for a signed-out client, nor for a sign-in that
    // ended while the request waited.
    events.clear();
    LoginFully();
    ASSERT_EQ(asked(), 1);
    mgr->slot_OfflineMsgKept(true);
    mgr->slot_DoLogout();
    LoginFully();
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);
    mgr->slot_DoLogout();
    mgr->slot_OfflineMsgKept(true);
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);
}

TEST_F(CallbacksTest, StoredVerificationMessagesAreAskedForUntilAnAnswerBringsNone)
{
    LoginFully();
    const auto asked = [this] {
        return int(std::count(events.begin(), events.end(), std::string("GetVerifyIdentifyOfflineMsg(0)")));
    };
    ASSERT_EQ(asked(), 1); // the sign-in's own request
    StructFriendInfo sender = MakeRecord(u"9", 9);
    // An answer of three messages asks once for the next, after the last.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mgr->OnRecvOfflineVerifyMsg(0, 0, u"t", &sender, u"x", 1), 0);
    EXPECT_EQ(asked(), 1);
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);
    // An answer that brings none calls nothing and asks nothing; a failed
    // answer asks nothing either.
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);
    mgr->OnRecvOfflineVerifyMsg(0, -1, nullptr, &sender, nullptr, -1);
    QTest::qWait(20);
    EXPECT_EQ(asked(), 2);

    // The asking is bounded.
    for (int i = 0; i < CommMgr::MaxVerifyRequests + 5; ++i) {
        mgr->OnRecvOfflineVerifyMsg(0, 0, u"t", &sender, u"x", 1);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
    }
    QTest::qWait(20);
    EXPECT_EQ(asked(), CommMgr::MaxVerifyRequests);

    // A sign-in that ended while the request waited asks nothing more.
    events.clear();
    LoginFully();
    ASSERT_EQ(asked(), 1);
    mgr->OnRecvOfflineVerifyMsg(0, 0, u"t", &sender, u"x", 1);
    mgr->slot_DoLogout();
    QTest::qWait(20);
    EXPECT_EQ(asked(), 1);
}

TEST_F(CallbacksTest, RandomChatPayloadsNeverReadPastTheirLength)
{
    LoginFully();
    int delivered = 0;
    QObject::connect(mgr.get(), &CommMgr::signal_RecvChatData,
                     [&delivered](int, LPBYTE, DWORD, StructFriendInfo, int, CLogicGlobalIDArray) { ++delivered; });
    std::vector<BYTE> base = ChatPayload("31", 2, 2, "body");
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        // Cut the good payload short and flip a few bytes: each copy is exactly
        // as long as the length handed over, so a read past it is an error.
        const size_t n = next() % (base.size() + 1);
        std::vector<BYTE> bytes(base.begin(), base.begin() + long(n));
        for (int flips = int(next() % 4); flips > 0 && n > 0; --flips)
            bytes[next() % n] = BYTE(next());
        const int r = mgr->OnRecvChatData(0, bytes.data(), DWORD(bytes.size()), Id(0, 0, 0), nullptr);
        EXPECT_TRUE(r == 0 || r == -1);
    }
    EXPECT_GT(delivered, 0);
}

TEST_F(CallbacksTest, CallbackFromAnotherThreadRunsOnTheGuiThread)
{
    LoginFully();
    QThread* emittedOn = nullptr;
    QObject::connect(mgr.get(), &CommMgr::signal_OnCheckBalance,
                     [&emittedOn](int, int, int, int) { emittedOn = QThread::currentThread(); });
    std::atomic<int> result{1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = mgr->OnCheckBalance(0, 0, 50, -1);
        done = true;
    });
    // The hand-over needs this thread's event loop.
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(emittedOn, QThread::currentThread());
}

} // namespace

// The service tells a signed-in user that messages were left for her (one
// relayed to her found no room): she asks for them at once, or, while an
// asking is under way, once it ends (two never run at once, since the
// server forgets a batch when asked again). Other notices ask nothing, nor
// does the notice for a signed-out client; a batch not kept holds the
// asking only until the next notice, or until it is kept after all.
TEST_F(CallbacksTest, ANoticeThatMessagesWaitAsksForThemWhileSignedIn)
{
    const auto asked = [this] {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        return int(std::count(events.begin(), events.end(), std::string("GetOfflineMsg(0)")));
    };
    const LOGICGLOBALID service = Id(2, 1, 1);
    CLogicGlobalIDArray none;
    CLogicGlobalIDArray receivers(1);
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), -1);
    EXPECT_EQ(asked(), 0);

    LoginFully();
    ASSERT_EQ(asked(), 1); // the sign-in's own request
    // Told while the sign-in's asking is under way: asked again once it ends.
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 2001, &receivers, u"t", Id(1, 1, 9), u"hey", 1), 0);
    mgr->slot_OfflineMsgKept(true);
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 0, &none, u"", LOGICGLOBALID(), u"", 0), 0);
    EXPECT_EQ(asked(), 3);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 0, &none, u"", LOGICGLOBALID(), u"", 0), 0);
    EXPECT_EQ(asked(), 3);
    // Told with nothing under way: asked at once.
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
    EXPECT_EQ(asked(), 4);
    // A refused answer ends the asking too.
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(0, -1, 0, &none, u"", LOGICGLOBALID(), u"", 0), -1);
    EXPECT_EQ(asked(), 5);
    EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 0, &none, u"", LOGICGLOBALID(), u"", 0), 0);
    // A profile notice asks nothing.
    EXPECT_EQ(mgr->OnPeerNotice(Id(1, 1, 9), 1, 300), 0);
    EXPECT_EQ(asked(), 5);
    // A batch not kept holds the asking, until the service says more wait
    // or the batch is kept after all.
    for (const bool byNotice : {true, false}) {
        SCOPED_TRACE(byNotice ? "more wait" : "kept after all");
        const int before = asked();
        EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
        EXPECT_EQ(asked(), before + 1);
        EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 2001, &receivers, u"t", Id(1, 1, 9), u"hey", 1), 0);
        mgr->slot_OfflineMsgKept(false);
        EXPECT_EQ(asked(), before + 1);
        if (byNotice)
            EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), 0);
        else
            mgr->slot_OfflineMsgKept(true);
        EXPECT_EQ(asked(), before + 2);
        // Asking on till an answer brings nothing.
        EXPECT_EQ(mgr->OnRecvOfflineMsg(0, 0, 0, &none, u"", LOGICGLOBALID(), u"", 0), 0);
        EXPECT_EQ(asked(), before + 2);
    }
    // Signed out: nothing.
    const int before = asked();
    mgr->slot_DoLogout();
    EXPECT_EQ(mgr->OnPeerNotice(service, 2, 0), -1);
    EXPECT_EQ(asked(), before);
}
