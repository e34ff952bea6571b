// Every service request the client sends, byte for byte, and every answer
// the service gives, parsed into the client's callbacks.
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;
using logiclayer::CSendalMainCallObject;
using logiclayer::SendalMainCallObjectProbe;

namespace {

// The third argument of Id is the unit number, 3001 here. In the messages, id() and idCF() differ
// in order: idCF puts the cluster, the second argument, first, so kOwn goes out as 2, 1, 3001.
const LOGICGLOBALID kOwn = Id(1, 2, 3001);
const LOGICGLOBALID kPeer = Id(1, 2, 88);

// Tests the message layer without a login or a loaded library. The probe puts the object straight
// into a logged-in state with an open channel, requests land in core.serverMessages, and answers
// are fed to OnRecvServerData by hand. Callbacks are recorded during that call, so nothing here
// has to pump posted work.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        core.channelResult = core.natResult = core.unitResult = -999;
        probe.Attach(&core, &cb);
        probe.SetLoggedIn(kOwn, u"Alice", &core.unit);
        probe.SetChannel(&core.channel);
        probe.SetChannelUse(100); // answers must not close the channel under the test
    }

    // OnRecvServerData is expected to return 0 for refused, broken and unknown answers too, so a
    // bad message shows up in the callbacks and the counter, not in this return value. A failing
    // ASSERT in here leaves this helper but not the test that called it.
    void Answer(const std::vector<BYTE>& message)
    {
        ASSERT_EQ(obj.OnRecvServerData(message.data(), DWORD(message.size())), 0);
    }
    int Calls(const std::string& name) const { return core.Count(name); }

    // The order matters: obj is destroyed before the callback and the core it was attached to, and
    // probe is built from obj, so it has to be declared after it.
    fakecore::FakeCorvelCore core;
    RecordingCallback cb;
    CSendalMainCallObject obj;
    SendalMainCallObjectProbe probe {obj};
};

// ---------------------------------------------------------------------------
// Requests

struct RequestCase
{
    const char* name;
    // The value QueueKinds must report while the request waits for a channel. It is separate from
    // the message type: GetFriendList is kind 1 but goes out as type 15102.
    int kind;
    std::function<int(CSendalMainCallObject&)> call;
    // The complete message, starting with its type. The same bytes are expected whether the
    // request is sent at once or replayed from the queue.
    std::vector<BYTE> golden;
};

// One row for each request, shared by the direct test and the queue test. The request numbers run
// from 11 to 40 without repeats, so a number that ends up in the wrong message shows in the bytes.
// Most of the messages put the own id before the request number, but some, such as AddContact, put
// the number first, and the searches carry no own id.
std::vector<RequestCase> RequestCases()
{
    // These are static because the lambdas that use them capture nothing and run after this
    // function has returned. The block holds 0x00 and 0xFF in its middle to show that it is copied
    // as raw bytes and not cut at a zero. No length goes with it in the message.
    static const std::vector<BYTE> block = {0x10, 0x00, 0xFF, 0x20, 0x7F};
    static StructFriendInfo profile;
    static CLogicGlobalIDArray receivers = {kPeer, Id(1, 2, 89)};
    // This one is an ordinary local, so the lambdas that need it capture it by value. A reference
    // would dangle once the table is returned.
    const LOGICGLOBALID other = Id(1, 2, 99);
    using O = CSendalMainCallObject;
    return {
        {"GetFriendList", 1, [](O& o) { return o.GetFriendList(11); }, Wire().u32(15102).id(kOwn).i32(11).b},
        {"GetCertainUserInfoByGlobalID", 14, [other](O& o) { return o.GetCertainUserInfoByGlobalID(12, other); },
         Wire().u32(15104).i32(12).idCF(other).b},
        {"SearchUserByLoginID", 2, [](O& o) { return o.SearchUserByLoginID(13, u"100002"); },
         Wire().u32(15106).i32(13).str("100002").b},
        {"GetCertainUserInfoByLoginID", 3, [](O& o) { return o.GetCertainUserInfoByLoginID(14, u"100003"); },
         Wire().u32(15108).i32(14).str("100003").b},
        {"UpdateProfile", 7,
         [](O& o) { return o.UpdateProfile(15, block.data(), DWORD(block.size()), profile); },
         Wire().u32(15110).id(kOwn).i32(15).raw(block).b},
        {"UpdatePasswd", 6, [](O& o) { return o.UpdatePasswd(16, u"old", u"n\u00e9w"); },
         Wire().u32(15112).id(kOwn).i32(16).str("old").str("n\xc3\xa9w").b},
        {"CheckBalance", 8, [](O& o) { return o.CheckBalance(17); }, Wire().u32(15114).idCF(kOwn).i32(17).b},
        {"AddContact", 4, [](O& o) { return o.AddContact(18, kPeer); }, Wire().u32(15116).i32(18).id(kOwn).id(kPeer).b},
        {"RemoveCertainFriend", 5, [](O& o) { return o.RemoveCertainFriend(19, kPeer); },
         Wire().u32(15118).i32(19).id(kOwn).id(kPeer).b},
        {"AdvancedSearch", 16, [](O& o) { return o.AdvancedSearch(20, block.data(), DWORD(block.size())); },
         Wire().u32(15124).i32(20).raw(block).b},
        {"GetGroupList", 9, [](O& o) { return o.GetGroupList(21); }, Wire().u32(15126).id(kOwn).i32(21).b},
        {"CreateNewGroup", 10, [](O& o) { return o.CreateNewGroup(22, block.data(), DWORD(block.size())); },
         Wire().u32(15128).id(kOwn).i32(22).raw(block).b},
        {"DelGroup", 11, [](O& o) { return o.DelGroup(23, 5); }, Wire().u32(15130).id(kOwn).i32(23).i32(5).b},
        {"RenameGroup", 12, [](O& o) { return o.RenameGroup(24, block.data(), DWORD(block.size())); },
         Wire().u32(15132).id(kOwn).i32(24).raw(block).b},
        {"ChangeUserGroup", 13, [other](O& o) { return o.ChangeUserGroup(25, 2, 3, other); },
         Wire().u32(15134).id(kOwn).i32(25).i32(2).i32(3).id(other).b},
        {"QueryCertainUser", 15, [other](O& o) { return o.QueryCertainUser(26, other); },
         Wire().u32(15136).id(kOwn).i32(26).id(other).b},
        {"GetPhoneBook", 17, [](O& o) { return o.GetPhoneBook(27); }, Wire().u32(15140).id(kOwn).i32(27).b},
        {"AddPhoneNumber", 18, [](O& o) { return o.AddPhoneNumber(28, block.data(), DWORD(block.size())); },
         Wire().u32(15142).id(kOwn).i32(28).raw(block).b},
        {"DelPhoneNumber", 19, [](O& o) { return o.DelPhoneNumber(29, 4); }, Wire().u32(15144).id(kOwn).i32(29).i32(4).b},
        {"UpdateCertainNumberInfo", 20,
         [](O& o) { return o.UpdateCertainNumberInfo(30, block.data(), DWORD(block.size())); },
         Wire().u32(15146).id(kOwn).i32(30).raw(block).b},
        {"GetOfflineMsg", 21, [](O& o) { return o.GetOfflineMsg(31); }, Wire().u32(15148).id(kOwn).i32(31).b},
        {"SaveOfflineMsg", 22,
         [](O& o) {
             // Id(9, 9, 9) appears nowhere in the expected bytes: the message carries the own id
             // of the login, whatever the caller passes here. The two receivers become a count of
             // 2 and their ids, and the accented letter goes out as two UTF-8 bytes.
             // SendVerifyIdentifyOfflineMsg treats its Id(9, 9, 9) the same way.
             return o.SaveOfflineMsg(32, 700, receivers, u"2026-12-13 10:00:00", Id(9, 9, 9), kPeer, u"hello \u00e9");
         },
         Wire().u32(15150).id(kOwn).i32(32).i32(700).u32(2).id(kPeer).id(Id(1, 2, 89)).str("2026-12-13 10:00:00")
             .id(kPeer).str("hello \xc3\xa9").b},
        {"QueryPersonalUrl", 23, [](O& o) { return o.QueryPersonalUrl(33); }, Wire().u32(15152).id(kOwn).i32(33).b},
        {"GetSystemBroadcast", 24, [](O& o) { return o.GetSystemBroadcast(34); },
         Wire().u32(15154).id(kOwn).i32(34).b},
        {"SetUserPrivacy", 25, [](O& o) { return o.SetUserPrivacy(35, 1, 101); },
         Wire().u32(15156).id(kOwn).i32(35).i32(1).i32(101).b},
        {"GetUserPrivacy", 26, [other](O& o) { return o.GetUserPrivacy(36, other); },
         Wire().u32(15158).id(kOwn).i32(36).id(other).b},
        {"SendVerifyIdentifyOfflineMsg", 27,
         [](O& o) { return o.SendVerifyIdentifyOfflineMsg(37, u"12:00", Id(9, 9, 9), kPeer, u"let me in", 3); },
         Wire().u32(15160).id(kOwn).i32(37).id(kPeer).str("12:00").str("let me in").i32(3).b},
        {"GetVerifyIdentifyOfflineMsg", 28, [](O& o) { return o.GetVerifyIdentifyOfflineMsg(38); },
         Wire().u32(15162).id(kOwn).i32(38).b},
        {"GetServiceCenter", 29, [](O& o) { return o.GetServiceCenter(39); }, Wire().u32(15164).id(kOwn).i32(39).b},
        {"CheckIsCertainUserContact", 30, [other](O& o) { return o.CheckIsCertainUserContact(40, other); },
         Wire().u32(15166).id(kOwn).i32(40).id(other).b},
    };
}

TEST_F(ServiceTest, EveryRequestGoesOutAsItsGoldenBytes)
{
    const std::vector<RequestCase> cases = RequestCases();
    // Guards the table itself: a row lost in an edit would otherwise make the test pass with less
    // covered.
    ASSERT_EQ(cases.size(), 30u);
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        core.serverMessages.clear();
        EXPECT_EQ(c.call(obj), 0);
        ASSERT_EQ(core.serverMessages.size(), 1u);
        EXPECT_EQ(core.serverMessages[0], c.golden);
    }
}

// Takes the channel away, makes the request, checks that it waits under its kind, then hands the
// channel over and expects the golden bytes. It calls the channel notification directly, so the
// replay has happened by the time that call returns.
TEST_F(ServiceTest, EveryRequestQueuesUnderItsKindAndReplaysUnchanged)
{
    for (const RequestCase& c : RequestCases()) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because the end of the previous round gave the object a channel
        // again and the next request would go out at once.
        probe.SetChannel(nullptr);
        core.serverMessages.clear();
        EXPECT_EQ(c.call(obj), 0);
        EXPECT_TRUE(core.serverMessages.empty());
        // Comparing with a list of exactly one kind also shows that the replay of the round before
        // left nothing in the queue.
        EXPECT_EQ(probe.QueueKinds(), std::vector<int> {c.kind});
        obj.OnMiscellaneousProcessObjectCreated(0, &core.channel);
        ASSERT_EQ(core.serverMessages.size(), 1u);
        EXPECT_EQ(core.serverMessages[0], c.golden);
    }
}

TEST_F(ServiceTest, RequestsThatCannotBeCarriedAreRefusedAndNothingIsSent)
{
    // The digits are ASCII, so 51 characters take 51 bytes, one more than fits.
    const std::u16string longId(51, u'1'); // the message leaves room for 50 bytes
    const std::u16string longText(921, u'x');
    // The block really holds 8 bytes, while two of the cases claim far more. Those lengths must be
    // refused before anything is copied, or the read would run past the vector. 0xFFFFFFF0 also
    // tests the sum: adding 20 bytes of header to it in 32 bits wraps round to 4, which would look
    // like a small message.
    const std::vector<BYTE> block(8, 1);
    StructFriendInfo profile;
    const std::vector<std::pair<const char*, std::function<int()>>> cases = {
        {"login id", [&] { return obj.SearchUserByLoginID(1, longId.c_str()); }},
        {"passwords", [&] { return obj.UpdatePasswd(1, u"0123456789012345678", u"0123456789012345678"); }},
        {"missing block", [&] { return obj.CreateNewGroup(1, nullptr, 8); }},
        {"huge block", [&] { return obj.AdvancedSearch(1, block.data(), 0x7FFFFFFF); }},
        {"huge profile", [&] { return obj.UpdateProfile(1, block.data(), 0xFFFFFFF0u, profile); }},
        {"offline text", [&] { return obj.SaveOfflineMsg(1, 1, {}, u"t", kPeer, kPeer, longText.c_str()); }},
        {"verify text", [&] { return obj.SendVerifyIdentifyOfflineMsg(1, u"t", kPeer, kPeer, longText.c_str(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second(), -1);
    }
    EXPECT_TRUE(core.serverMessages.empty());
    // A refused request will get no answer, so it must not be counted. If it were, the counter
    // could not return to 0 and the channel would stay open.
    EXPECT_EQ(probe.ChannelUse(), 100);
    // Exactly at the limit still goes.
    EXPECT_EQ(obj.SearchUserByLoginID(1, std::u16string(50, u'1').c_str()), 0);
}

// ---------------------------------------------------------------------------
// Answers

std::vector<BYTE> FriendRecord(const std::string& loginId, int unit, int group)
{
    // The text fields are lstr, a 32-bit length followed by the bytes, with the login id first and
    // the nickname built from it. Then come the picture index, fixed at 3, the group and the id.
    // Order and widths have to match what the layer reads, since nothing in the record marks where
    // a field begins.
    return Wire().lstr(loginId).lstr("Nick" + loginId).lstr("555").lstr("666").lstr("intro").u32(3).u32(group)
        .id(Id(1, 2, unit)).b;
}

std::vector<BYTE> UserRecord(const std::string& loginId, int unit)
{
    // A fuller record than FriendRecord, with the address and web fields as well, but without a
    // group. The layer leaves nGroupIndex at 0 for it.
    return Wire().lstr(loginId).lstr("Bob").lstr("Land").lstr("Prov").lstr("Town").lstr("b@example.org")
        .lstr("555").lstr("666").lstr("http://b.example.org").lstr("hi").u32(4).u32(30).u32(1).id(Id(1, 2, unit)).b;
}

// One answer from the service and the single callback it must lead to. The table test runs through
// these and compares the name, the numbers, the list size and, where given, the texts.
struct AnswerCase
{
    const char* name;
    std::vector<BYTE> message;
    const char* callback;
    // The numbers in the callback's order: request number, then result, then the values of the
    // answer. The message has the first two the other way round, so i32(0).i32(7) becomes {7, 0}.
    // An id in an answer is added as its three parts, for example 1, 2, 88.
    std::vector<long long> ints;
    // An empty list here means the texts are not compared. A row that expects an empty text has to
    // say so with {u""}.
    std::vector<std::u16string> texts;
    size_t listSize;
};

// The messages start with type, result and request number, and the payload follows. Two kinds of
// text occur: str, which ends with a terminator, and lstr, which starts with its length. Which one
// is used depends on the answer type, so a row has to use the right one or the layer will misread
// it.
std::vector<AnswerCase> AnswerCases()
{
    const LOGICGLOBALID p = kPeer;
    // The add-contact answer uses terminated texts where UserRecord uses lengths, and it writes
    // the id cluster first, with the group after it.
    const std::vector<BYTE> contact = Wire().str("100088").str("Carol").str("Land").str("Prov").str("Town")
                                          .str("c@example.org").str("1").str("2").str("http://c").str("about")
                                          .u32(5).u32(40).u32(2).idCF(p).u32(0).b;
    // A refused answer may stop after the request number, and the callback then gets defaults: an
    // empty list, an empty text, or -1, -1 and a zero id for privacy. Balance is different, as its
    // two values are read even when refused. In the last rows the message says result 0 but its
    // bytes do not hold what it promises. The layer then reports -1 and drops what it had already
    // read, so the group "Work" of the cut list does not reach the client.
    return {
        {"friend list in one packet", Wire().u32(15103).i32(0).i32(7).u32(2).u32(1).raw(FriendRecord("100088", 88, 0))
             .raw(FriendRecord("100089", 89, 3)).b, "OnGetFriendList", {7, 0}, {}, 2},
        {"friend list empty", Wire().u32(15103).i32(0).i32(7).u32(0).b, "OnGetFriendList", {7, 0}, {}, 0},
        {"friend list refused", Wire().u32(15103).i32(9).i32(7).b, "OnGetFriendList", {7, 9}, {}, 0},
        {"user by global id", Wire().u32(15105).i32(0).i32(100).raw(UserRecord("100088", 88)).b,
         "OnGetCertainUserInfoByGlobalID", {100, 0}, {}, 0},
        {"user by global id refused", Wire().u32(15105).i32(-1).i32(100).b, "OnGetCertainUserInfoByGlobalID",
         {100, -1}, {}, 0},
        {"search single", Wire().u32(15107).i32(0).i32(5).u32(1).raw(UserRecord("100088", 88)).b,
         "OnSearchUserByLoginID", {5, 0, 1}, {}, 1},
        {"search none", Wire().u32(15107).i32(0).i32(5).u32(0).b, "OnSearchUserByLoginID", {5, 0, 0}, {}, 0},
        {"user by login id", Wire().u32(15109).i32(0).i32(6).raw(UserRecord("100088", 88)).b,
         "OnGetCertainUserInfoByLoginID", {6, 0}, {}, 0},
        {"profile refused", Wire().u32(15111).i32(3).i32(8).b, "OnModifiedMyInfo", {8, 3}, {}, 0},
        {"password", Wire().u32(15113).i32(-7).i32(9).b, "OnModifiedPassword", {9, -7}, {}, 0},
        {"balance", Wire().u32(15115).i32(0).i32(10).i32(1234).i32(-1).b, "OnCheckBalance", {10, 0, 1234, -1}, {}, 0},
        {"balance refused reads its values", Wire().u32(15115).i32(2).i32(10).i32(5).i32(6).b, "OnCheckBalance",
         {10, 2, 5, 6}, {}, 0},
        {"add contact", Wire().u32(15117).i32(0).i32(11).raw(contact).b, "OnAddNewFriend", {11, 0}, {}, 0},
        {"remove friend", Wire().u32(15119).i32(0).i32(12).str("100088").id(p).b, "OnRemoveCertainFriend",
         {12, 0, 1, 2, 88}, {u"100088"}, 0},
        {"advanced search", Wire().u32(15125).i32(0).i32(13).u32(2).lstr("100088").lstr("Carol").u32(1).id(p)
             .lstr("100089").lstr("Dan").u32(2).id(Id(1, 2, 89)).b, "OnAdvancedSearch", {13, 0, 2}, {}, 2},
        {"advanced search refused", Wire().u32(15125).i32(4).i32(13).b, "OnAdvancedSearch", {13, 4, 0}, {}, 0},
        {"group list", Wire().u32(15127).i32(0).i32(14).u32(2).u32(2).lstr("Work").u32(3).lstr("Golf").b,
         "OnGetGroupList", {14, 0}, {}, 2},
        {"create group", Wire().u32(15129).i32(0).i32(15).u32(4).str("Band").b, "OnCreateCustomGroup", {15, 0, 4},
         {u"Band"}, 0},
        {"create group refused", Wire().u32(15129).i32(1).i32(15).b, "OnCreateCustomGroup", {15, 1, 0}, {u""}, 0},
        {"delete group", Wire().u32(15131).i32(0).i32(16).u32(4).b, "OnDelGroup", {16, 0, 4}, {}, 0},
        {"rename group", Wire().u32(15133).i32(0).i32(17).u32(4).str("B\xc3\xa4nd").b, "OnRenameGroup", {17, 0, 4},
         {u"B\u00e4nd"}, 0},
        {"change group", Wire().u32(15135).i32(0).i32(18).id(p).u32(0).u32(3).b, "OnChangeUserGroup",
         {18, 0, 0, 3, 1, 2, 88}, {}, 0},
        {"query user", Wire().u32(15137).i32(0).i32(19).u32(3).b, "OnQueryCertainUser", {19, 0, 3}, {}, 0},
        {"phone book empty", Wire().u32(15141).i32(0).i32(20).u32(0).b, "OnGetPhonebook", {20, 0}, {}, 0},
        {"add phone", Wire().u32(15143).i32(0).i32(21).u32(6).b, "OnAddPhoneNumber", {21, 0, 6}, {}, 0},
        {"delete phone", Wire().u32(15145).i32(0).i32(22).b, "OnDelPhoneNumber", {22, 0}, {}, 0},
        {"update phone", Wire().u32(15147).i32(0).i32(23).b, "OnUpdateCertainNumberInfo", {23, 0}, {}, 0},
        {"offline none", Wire().u32(15149).i32(0).i32(24).u32(0).b, "OnRecvOfflineMsg", {24, 0, 0, 0, 0, 0, 0},
         {u"", u""}, 0},
        {"offline refused", Wire().u32(15149).i32(5).i32(24).b, "OnRecvOfflineMsg", {24, 5, 0, 0, 0, 0, 0},
         {u"", u""}, 0},
        {"save offline", Wire().u32(15151).i32(0).i32(25).b, "OnSaveOfflineMsg", {25, 0}, {}, 0},
        {"personal url", Wire().u32(15153).i32(0).i32(26).str("http://me.example.org/").b, "OnQueryPersonalUrl",
         {26, 0}, {u"http://me.example.org/"}, 0},
        {"broadcast", Wire().u32(15155).i32(0).i32(27).str("Maintenance at 22:00").b, "OnGetSystemBroadcast",
         {27, 0}, {u"Maintenance at 22:00"}, 0},
        {"broadcast refused", Wire().u32(15155).i32(1).i32(27).b, "OnGetSystemBroadcast", {27, 1}, {u""}, 0},
        {"set privacy", Wire().u32(15157).i32(0).i32(28).b, "OnSetPrivacy", {28, 0}, {}, 0},
        {"get privacy", Wire().u32(15159).i32(0).i32(-1).id(p).u32(1).u32(110).b, "OnGetPrivacy",
         {-1, 0, 1, 110, 1, 2, 88}, {}, 0},
        {"get privacy refused", Wire().u32(15159).i32(2).i32(29).b, "OnGetPrivacy", {29, 2, -1, -1, 0, 0, 0}, {}, 0},
        {"verify message sent", Wire().u32(15161).i32(0).i32(30).b, "OnSendOfflineVerifyMsg", {30, 0}, {}, 0},
        {"verify messages refused", Wire().u32(15163).i32(3).i32(31).b, "OnRecvOfflineVerifyMsg", {31, 3, -1},
         {u"", u""}, 0},
        {"service centres", Wire().u32(15165).i32(0).i32(32).u32(1).str("900001").str("Help").u32(9).str("1")
             .str("2").id(Id(1, 2, 900)).b, "OnGetServiceCenter", {32, 0}, {}, 1},
        {"service centres refused", Wire().u32(15165).i32(-3).i32(32).b, "OnGetServiceCenter", {32, -3}, {}, 0},
        {"is contact", Wire().u32(15167).i32(0).i32(33).id(p).u32(2).u32(11).u32(1).b, "OnCheckIsCertainUserContact",
         {33, 0, 2, 11, 1, 1, 2, 88}, {}, 0},
        // Broken answers reach the client refused, and are still counted.
        {"group list cut short", Wire().u32(15127).i32(0).i32(14).u32(2).u32(2).lstr("Work").u32(3).b,
         "OnGetGroupList", {14, -1}, {}, 0},
        {"group count beyond the bytes", Wire().u32(15127).i32(0).i32(14).u32(1000000).u32(2).lstr("W").b,
         "OnGetGroupList", {14, -1}, {}, 0},
        {"lstr beyond the bytes", Wire().u32(15109).i32(0).i32(6).u32(0x7FFFFFFF).raw({'a', 'b'}).b,
         "OnGetCertainUserInfoByLoginID", {6, -1}, {}, 0},
        {"text without its end", Wire().u32(15153).i32(0).i32(26).raw({'h', 't', 't', 'p'}).b, "OnQueryPersonalUrl",
         {26, -1}, {u""}, 0},
    };
}

// Refused and broken answers count like good ones, because each of them ends a request that was
// counted when it was made. An answer that went uncounted would hold the channel open.
TEST_F(ServiceTest, EveryAnswerReachesItsCallbackAndIsCountedOnce)
{
    for (const AnswerCase& c : AnswerCases()) {
        SCOPED_TRACE(c.name);
        cb.events.clear();
        // Read again for each row, since the counter falls by one per answer and is not reset. The
        // table has to stay below 100 rows, or the counter would reach 0 and the channel would be
        // released halfway.
        const int before = probe.ChannelUse();
        Answer(c.message);
        // This has to be an ASSERT, as the next line reads the first event and would go out of
        // range without one.
        ASSERT_EQ(cb.events.size(), 1u);
        const CallbackEvent& e = cb.events[0];
        EXPECT_EQ(e.name, c.callback);
        EXPECT_EQ(e.ints, c.ints);
        if (!c.texts.empty()) {
            EXPECT_EQ(e.texts, c.texts);
        }
        EXPECT_EQ(e.listSize, c.listSize);
        EXPECT_EQ(probe.ChannelUse(), before - 1);
    }
}

// The table test looks at numbers and list sizes, so this one checks that the texts and numbers of
// a record land in the right fields. It covers four layouts: a friend list entry, an added
// contact, a looked-up user and a service centre.
TEST_F(ServiceTest, RecordsAreReadFieldByFieldInTheirOwnOrder)
{
    Answer(Wire().u32(15103).i32(0).i32(7).u32(1).u32(1).raw(FriendRecord("100089", 89, 3)).b);
    ASSERT_EQ(cb.Count("OnGetFriendList"), 1);
    const StructFriendInfo& f = cb.Last("OnGetFriendList")->friends.at(0);
    EXPECT_EQ(std::u16string(f.szLoginID), u"100089");
    EXPECT_EQ(std::u16string(f.szNickName), u"Nick100089");
    EXPECT_EQ(std::u16string(f.szPhone), u"555");
    EXPECT_EQ(std::u16string(f.szCellphone), u"666");
    EXPECT_EQ(std::u16string(f.szIntro), u"intro");
    EXPECT_EQ(f.nPictureIndex, 3);
    EXPECT_EQ(f.nGroupIndex, 3);
    EXPECT_EQ(f.globalID, Id(1, 2, 89));
    // The answer carries no status, so a listed friend starts at 0.
    EXPECT_EQ(f.nStatus, 0);

    // The add-contact answer carries the id cluster first, then the group.
    Answer(Wire().u32(15117).i32(0).i32(11).str("100088").str("Carol").str("Land").str("Prov").str("Town")
               .str("c@example.org").str("1").str("2").str("http://c").str("about").u32(5).u32(40).u32(2)
               .idCF(kPeer).u32(6).b);
    const StructFriendInfo& c = cb.Last("OnAddNewFriend")->record;
    EXPECT_EQ(std::u16string(c.szHomepage), u"http://c");
    EXPECT_EQ(std::u16string(c.szIntro), u"about");
    EXPECT_EQ(c.nAge, 40);
    EXPECT_EQ(c.nGender, 2);
    EXPECT_EQ(c.globalID, kPeer);
    EXPECT_EQ(c.nGroupIndex, 6);

    Answer(Wire().u32(15105).i32(0).i32(100).raw(UserRecord("100088", 88)).b);
    const StructFriendInfo& u = cb.Last("OnGetCertainUserInfoByGlobalID")->record;
    EXPECT_EQ(std::u16string(u.szEmail), u"b@example.org");
    EXPECT_EQ(std::u16string(u.szCity), u"Town");
    EXPECT_EQ(u.globalID, Id(1, 2, 88));
    // The user record has no group field, and the value must be 0, not something left over from
    // the answer before.
    EXPECT_EQ(u.nGroupIndex, 0);

    Answer(Wire().u32(15165).i32(0).i32(32).u32(1).str("900001").str("Help").u32(9).str("1").str("2")
               .id(Id(1, 2, 900)).b);
    // A service centre comes as a shorter record (login id, name, picture index, two numbers and
    // the id) but is delivered in the same struct as a friend.
    const StructFriendInfo& s = cb.Last("OnGetServiceCenter")->friends.at(0);
    EXPECT_EQ(std::u16string(s.szNickName), u"Help");
    EXPECT_EQ(std::u16string(s.szCellphone), u"2");
    EXPECT_EQ(s.nPictureIndex, 9);
}

// A long friend list is spread over several packets of the same type. The layer has to collect
// them and make one callback with the 25 friends in the order they came.
TEST_F(ServiceTest, FriendListInThreePacketsIsDeliveredOnceWithEveryFriend)
{
    const auto packet = [](int first, int n) {
        Wire w;
        // After the request number come the total (25), the number of packets (3) and the records
        // in this packet. That last count is present only when there is more than one packet: the
        // single-packet lists elsewhere go straight from the packet number to the records.
        w.u32(15103).i32(0).i32(7).u32(25).u32(3).u32(uint32_t(n));
        for (int i = 0; i < n; ++i)
            w.raw(FriendRecord(std::to_string(100100 + first + i), 100 + first + i, 0));
        return w.b;
    };
    const int before = probe.ChannelUse();
    Answer(packet(0, 10));
    Answer(packet(10, 10));
    EXPECT_EQ(cb.Count("OnGetFriendList"), 0);
    // Packets that leave the list unfinished must not lower the counter. If they did, the channel
    // could be released while the rest of the list was still on its way.
    EXPECT_EQ(probe.ChannelUse(), before);
    Answer(packet(20, 5));
    ASSERT_EQ(cb.Count("OnGetFriendList"), 1);
    const CallbackEvent& e = *cb.Last("OnGetFriendList");
    EXPECT_EQ(e.ints, (std::vector<long long> {7, 0}));
    ASSERT_EQ(e.friends.size(), 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(e.friends[size_t(i)].globalID.nUnitID, 100 + i);
    EXPECT_EQ(probe.ChannelUse(), before - 1);
    // The collected records are handed over and the buffer is emptied, so a later list does not
    // start with old friends in it.
    EXPECT_EQ(probe.FriendListCollected(), 0u);
    // Every delivered friend is watched, before the client hears of the list.
    EXPECT_EQ(Calls("UnitWatch"), 25);
}

// A friend list is taken whole however long it is (an account past any
// fixed number of friends still signs in), but never beyond the total the
// answer announces.
TEST_F(ServiceTest, FriendListIsTakenWholeUpToItsAnnouncedTotal)
{
    struct Case
    {
        const char* name;
        uint32_t announced;
        int sent;
        int result;
    };
    // In the second case 60 records go out in packets of 40 and 20 against a total of 50. The
    // first packet still fits, the second would make 60, so the list is refused with -1 and the
    // client gets none of it, not even the first 40.
    const Case cases[] = {
        {"10 001 friends in packets of 40", 10001, 10001, 0},
        {"more records than announced", 50, 60, -1},
    };
    constexpr int PER_PACKET = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cb.events.clear();
        // The watch calls are counted per case, so those of the previous case have to go.
        core.calls.clear();
        // Rounds up: 10001 records give (10001 + 39) / 40 = 251 packets, and 60 give 99 / 40 = 2.
        const uint32_t packets = uint32_t((c.sent + PER_PACKET - 1) / PER_PACKET);
        // Stops as soon as the callback has come. A packet sent after that would begin a new
        // collection and upset the checks on the buffer.
        for (int first = 0; first < c.sent && cb.Count("OnGetFriendList") == 0; first += PER_PACKET) {
            const int n = std::min(PER_PACKET, c.sent - first);
            Wire w;
            w.u32(15103).i32(0).i32(7).u32(c.announced).u32(packets).u32(uint32_t(n));
            for (int i = first; i < first + n; ++i)
                w.raw(FriendRecord(std::to_string(200000 + i), 1000 + i, i % 3));
            Answer(w.b);
        }
        ASSERT_EQ(cb.Count("OnGetFriendList"), 1);
        const CallbackEvent& e = *cb.Last("OnGetFriendList");
        EXPECT_EQ(e.ints, (std::vector<long long> {7, c.result}));
        EXPECT_EQ(e.friends.size(), c.result == 0 ? size_t(c.sent) : 0u);
        if (c.result == 0) {
            EXPECT_EQ(e.friends.back().globalID.nUnitID, 1000 + c.sent - 1);
        }
        // No friend of a refused list may be watched, so watching has to wait until the list is
        // complete and accepted.
        EXPECT_EQ(Calls("UnitWatch"), c.result == 0 ? c.sent : 0);
        EXPECT_EQ(probe.FriendListCollected(), 0u);
    }
}

// Searches and the phone book repeat the total in every message and carry one record in each. The
// callback comes when as many records have arrived as the total says, and the counter drops once
// per finished answer: from 100 to 99 for three search messages, then to 98 for two phone book
// messages.
TEST_F(ServiceTest, OneRecordPerMessageAnswersCollectUntilTheirTotal)
{
    for (int i = 0; i < 3; ++i)
        Answer(Wire().u32(15107).i32(0).i32(5).u32(3).raw(UserRecord(std::to_string(100 + i), 100 + i)).b);
    ASSERT_EQ(cb.Count("OnSearchUserByLoginID"), 1);
    EXPECT_EQ(cb.Last("OnSearchUserByLoginID")->ints, (std::vector<long long> {5, 0, 3}));
    EXPECT_EQ(cb.Last("OnSearchUserByLoginID")->listSize, 3u);
    EXPECT_EQ(probe.ChannelUse(), 99);

    for (int i = 0; i < 2; ++i)
        Answer(Wire().u32(15141).i32(0).i32(20).u32(2).u32(uint32_t(i)).lstr("Home").lstr("555-0100").lstr("CN")
                   .lstr("86").u32(7).b);
    ASSERT_EQ(cb.Count("OnGetPhonebook"), 1);
    const CallbackEvent& e = *cb.Last("OnGetPhonebook");
    ASSERT_EQ(e.phones.size(), 2u);
    EXPECT_EQ(std::u16string(e.phones[1].szPhoneNumber), u"555-0100");
    EXPECT_EQ(std::u16string(e.phones[1].szCountryCode), u"86");
    // The index is taken from the message, where the second entry carries 1.
    EXPECT_EQ(e.phones[1].nPhoneIndex, 1);
    EXPECT_EQ(e.phones[1].nCode, 7);
    EXPECT_EQ(probe.ChannelUse(), 98);
}

// One offline answer can hold several messages, and the client gets a callback for each. The count
// of 3 is repeated in every call, so the client can tell when it has them all, while the channel
// counter drops just once for the whole answer.
TEST_F(ServiceTest, OfflineMessagesAreReportedOncePerMessageWithTheirCount)
{
    Wire w;
    w.u32(15149).i32(0).i32(24).u32(1).i32(7001).u32(3);
    // Each message is a receiver count, the receiver ids, the time, the sender and the text. The
    // one receiver turns up in the event's ids, and the sender in the last three numbers, 1, 2,
    // 88.
    for (int i = 0; i < 3; ++i)
        w.u32(1).id(kOwn).str("2026-12-13 09:0" + std::to_string(i)).id(kPeer).str("text " + std::to_string(i));
    Answer(w.b);
    ASSERT_EQ(cb.Count("OnRecvOfflineMsg"), 3);
    for (int i = 0; i < 3; ++i) {
        const CallbackEvent& e = cb.events[size_t(i)];
        EXPECT_EQ(e.ints, (std::vector<long long> {24, 0, 7001, 3, 1, 2, 88}));
        EXPECT_EQ(e.texts[1], u"text " + std::u16string(1, char16_t(u'0' + i)));
        ASSERT_EQ(e.ids.size(), 1u);
        EXPECT_EQ(e.ids[0], kOwn);
    }
    EXPECT_EQ(probe.ChannelUse(), 99);

    // Verification messages: none is no call, but the answer counts.
    cb.events.clear();
    Answer(Wire().u32(15163).i32(0).i32(31).u32(0).b);
    EXPECT_TRUE(cb.events.empty());
    // An answer with no verification messages makes no call, but it still ends its request.
    // Counting inside the callback loop would miss it and keep the channel open.
    EXPECT_EQ(probe.ChannelUse(), 98);
    // Each entry has its time and text first, and the sender's login id, nickname, picture index
    // and id later. Checking the second entry shows that the first was read to its exact end.
    Answer(Wire().u32(15163).i32(0).i32(31).u32(2).str("10:00").str("add me").u32(1).str("100088").str("Carol")
               .u32(5).id(kPeer).str("10:01").str("please").u32(2).str("100089").str("Dan").u32(6).id(Id(1, 2, 89)).b);
    ASSERT_EQ(cb.Count("OnRecvOfflineVerifyMsg"), 2);
    EXPECT_EQ(cb.events[1].ints, (std::vector<long long> {31, 0, 2}));
    EXPECT_EQ(cb.events[1].texts, (std::vector<std::u16string> {u"10:01", u"please"}));
    EXPECT_EQ(std::u16string(cb.events[1].record.szNickName), u"Dan");
    EXPECT_EQ(cb.events[1].record.globalID, Id(1, 2, 89));
    EXPECT_EQ(cb.events[1].record.nPictureIndex, 6);
}

// The recorded calls are not cleared between steps, so the expected counts are running totals.
TEST_F(ServiceTest, AnswersWatchAndUnwatchUsersOnTheP2PUnit)
{
    Answer(Wire().u32(15119).i32(3).i32(12).str("100088").id(kPeer).b); // refused: unwatched all the same
    EXPECT_EQ(Calls("UnitUnwatch"), 1);
    EXPECT_EQ(core.Last("UnitUnwatch")->ints, (std::vector<long long> {1, 2, 88}));

    // The blank texts still take up their terminators in the message, so the numbers behind them
    // are found in the right place.
    const std::vector<BYTE> contact = Wire().str("100088").str("Carol").str("").str("").str("").str("").str("")
                                          .str("").str("").str("").u32(5).u32(40).u32(2).idCF(kPeer).u32(0).b;
    Answer(Wire().u32(15117).i32(1).i32(11).raw(contact).b);
    // A refused contact arrives with a full record here, and it is the result that must keep the
    // user from being watched.
    EXPECT_EQ(Calls("UnitWatch"), 0);
    Answer(Wire().u32(15117).i32(0).i32(11).raw(contact).b);
    EXPECT_EQ(Calls("UnitWatch"), 1);

    Answer(Wire().u32(15165).i32(0).i32(32).u32(2).str("900001").str("Help").u32(9).str("").str("")
               .id(Id(1, 2, 900)).str("900002").str("Desk").u32(9).str("").str("").id(Id(1, 2, 901)).b);
    // One watch for the added contact and one for each of the two centres.
    EXPECT_EQ(Calls("UnitWatch"), 3);
    EXPECT_EQ(core.Last("UnitWatch")->ints, (std::vector<long long> {1, 2, 901}));
}

// The server gets the caller's block, and the profile struct is kept until the answer comes. When
// the change is accepted, the layer writes that profile out field by field and passes it to the
// P2P unit, so peers do not hear of a change that was refused.
TEST_F(ServiceTest, AcceptedProfileChangeHandsTheProfileToPeers)
{
    StructFriendInfo profile;
    platform::WideCopy(profile.szLoginID, LOGIN_ID_LEN, u"100001");
    platform::WideCopy(profile.szNickName, NICKNAME_LEN, u"Alice");
    platform::WideCopy(profile.szCity, AREA_LEN, u"Town");
    platform::WideCopy(profile.szHomepage, LONG_FIELD_LEN, u"http://a");
    platform::WideCopy(profile.szPhone, LONG_FIELD_LEN, u"555");
    profile.nPictureIndex = 7;
    profile.nAge = 33;
    profile.nGender = 1;
    const BYTE data[] = {1, 2};
    ASSERT_EQ(obj.UpdateProfile(8, data, 2, profile), 0);
    profile.nAge = 99; // the layer kept its own copy

    Answer(Wire().u32(15111).i32(0).i32(8).b);
    ASSERT_EQ(cb.Count("OnModifiedMyInfo"), 1);
    ASSERT_EQ(Calls("UnitProfile"), 1);
    // The fields the test left unset go out as empty texts and keep their place. The age is 33,
    // the value at the time of the request. The id is the one of the login, in cluster-first
    // order, although the profile was given none.
    EXPECT_EQ(core.Last("UnitProfile")->bytes, Wire().str("100001").str("Alice").str("").str("").str("Town").str("")
                                                   .str("http://a").str("").str("555").str("").u32(7).u32(33).u32(1)
                                                   .idCF(kOwn).b);

    // Refused, or without a P2P unit: the client hears of it and nothing else.
    Answer(Wire().u32(15111).i32(2).i32(8).b);
    // The next answer is accepted, so the missing unit is the one reason why nothing is passed on.
    // The client is told all the same, which makes three callbacks against one UnitProfile call.
    probe.SetP2PUnit(nullptr);
    Answer(Wire().u32(15111).i32(0).i32(8).b);
    EXPECT_EQ(cb.Count("OnModifiedMyInfo"), 3);
    EXPECT_EQ(Calls("UnitProfile"), 1);
}

// Leaves three answers unfinished, each with one record received of a larger total: 20 friends, 2
// search hits and 2 phone numbers. Logout must empty all three buffers, otherwise the records
// would be mixed into the first answers after the next login and make their totals come out wrong.
TEST_F(ServiceTest, LogoutForgetsHalfReceivedAnswers)
{
    Answer(Wire().u32(15103).i32(0).i32(7).u32(20).u32(2).u32(1).raw(FriendRecord("100100", 100, 0)).b);
    Answer(Wire().u32(15107).i32(0).i32(5).u32(2).raw(UserRecord("100", 100)).b);
    Answer(Wire().u32(15141).i32(0).i32(20).u32(2).u32(0).lstr("a").lstr("1").lstr("").lstr("").u32(0).b);
    EXPECT_EQ(probe.FriendListCollected(), 1u);
    EXPECT_EQ(probe.SearchCollected(), 1u);
    EXPECT_EQ(probe.PhoneBookCollected(), 1u);
    EXPECT_EQ(obj.Logout(), 0);
    EXPECT_EQ(probe.FriendListCollected(), 0u);
    EXPECT_EQ(probe.SearchCollected(), 0u);
    EXPECT_EQ(probe.PhoneBookCollected(), 0u);
}

// The types 15121, 15123 and 15139 lie among those of the answers, 15100 is one the client itself
// sends at login, and 15168 is just past the last answer. Counting such a message would use up the
// place of a real answer and could release the channel too early.
TEST_F(ServiceTest, UnknownTypesAreDroppedAndNotCounted)
{
    for (uint32_t type : {15121u, 15123u, 15139u, 15100u, 15168u, 15000u})
        Answer(Wire().u32(type).i32(0).i32(1).b);
    EXPECT_TRUE(cb.events.empty());
    EXPECT_EQ(probe.ChannelUse(), 100);
}

} // namespace
