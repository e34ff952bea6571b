// Chat and peer data between two logic-layer objects over a fake wire: the
// cutting of long chat, its reassembly by sender, tick and index, the
// answer to every message the client kept, and the checks on what a peer
// sends.
#include "logiclayer/chatreassembly.h"
#include "tests/logiclayer/wirepeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace testsupport;
using logiclayer::CChatReassembly;
using wiretest::WireHub;
using wiretest::WirePeer;

namespace {

// Test bytes that differ from place to place and from seed to seed. Multiplying by 7 alone repeats
// every 256 bytes, so i / 251 adds a slow drift. With seed 0, byte 0 is 0 and byte 900 is (6300 +
// 3) & 0xFF = 159, so pieces joined in the wrong order don't compare equal.
std::vector<BYTE> Pattern(size_t n, int seed = 0)
{
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = BYTE((i * 7 + size_t(seed) * 13 + i / 251) & 0xFF);
    return data;
}

// Reads a big-endian word. Nothing here checks the length, so b must hold at least at + 4 bytes.
uint32_t WordAt(const std::vector<BYTE>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The payload of a 15120 or 15122 sent by "Alice" (ASCII nickname).
std::vector<BYTE> PayloadOf(const std::vector<BYTE>& message)
{
    const size_t head = 4 + 12 + 6 + 4; // type, id, "Alice\0", length
    EXPECT_EQ(WordAt(message, head - 4), message.size() - head);
    return std::vector<BYTE>(message.begin() + long(head), message.end());
}

// Only the id inside the message is set here. The sender the core vouches for is passed to Arrive
// separately, so a test can make the two agree or differ.
std::vector<BYTE> ChatMessage(const LOGICGLOBALID& claimed, const std::vector<BYTE>& payload)
{
    return Wire().u32(15120).id(claimed).str("Mallory").u32(uint32_t(payload.size())).raw(payload).b;
}

class P2PChatTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApp(); }

    // Delivers straight into B as if the core had carried it from `sender`.
    void Arrive(const LOGICGLOBALID& sender, int tag, const std::vector<BYTE>& message)
    {
        // The handler runs inside this call, so the tests that use Arrive check b's callbacks at
        // once without pumping.
        hub.b.P2PFace()->OnRecvP2PData(sender.nUnitType, sender.nClusterId, sender.nUnitID, tag, message.data(),
                                       DWORD(message.size()));
    }
    int Acks() const { return hub.b.core.Count("UnitSend"); }

    // Members are built in the order they are declared, so this runs EnsureApp before the hub
    // below is constructed. SetUp would be too late for that, as it runs after the whole fixture
    // exists.
    struct App
    {
        App() { EnsureApp(); }
    } app;
    WireHub hub;
};

TEST_F(P2PChatTest, ChatOf1801BytesArrivesOnceAndIsAnsweredOnce)
{
    const std::vector<BYTE> chat = Pattern(1801);
    ASSERT_EQ(hub.a.obj.SendChatDataToCertainUser(77, chat.data(), DWORD(chat.size()), hub.b.id), 0);
    // Waiting on a's side covers the whole round trip: b has joined the pieces and its answer has
    // come back. The extra pump gives a second delivery or answer the chance to show up in the
    // counts below.
    ASSERT_TRUE(PumpUntil([&] { return hub.a.cb.Count("OnRecvChatDataArriveResponse") == 1; }));
    PumpPosted();

    ASSERT_EQ(hub.b.cb.Count("OnRecvChatData"), 1);
    const CallbackEvent got = *hub.b.cb.Last("OnRecvChatData");
    EXPECT_EQ(got.ints, (std::vector<long long> {77, 1801, 1, 2, 3001}));
    EXPECT_EQ(got.texts[0], u"Alice");
    EXPECT_EQ(got.data, chat);

    // Header and three pieces, one answer once the chat is whole: it
    // carries the chat's tag back and is sent with -1 as its own tag.
    EXPECT_EQ(hub.a.core.Count("UnitSend"), 4);
    EXPECT_EQ(hub.b.core.Count("UnitSend"), 1);
    EXPECT_EQ(hub.a.cb.Count("OnRecvChatDataArriveResponse"), 1);
    for (const CallbackEvent& e : hub.a.cb.events)
        if (e.name == "OnRecvChatDataArriveResponse") {
            EXPECT_EQ(e.ints, (std::vector<long long> {77, 1, 2, 3002}));
            EXPECT_EQ(e.texts[0], u"Bob");
        }
    for (const fakecore::CoreCall& c : hub.b.core.calls)
        if (c.name == "UnitSend") {
            // After the tag come the three parts of the destination, here Alice's id. The chat's
            // own tag 77 travels inside the bytes, which is why the next check looks for it there.
            EXPECT_EQ(c.ints, (std::vector<long long> {-1, 1, 2, 3001}));
            EXPECT_EQ(c.bytes, Wire().u32(15121).i32(77).id(hub.b.id).str("Bob").b);
        }
}

TEST_F(P2PChatTest, ChatIsCutAtNineHundredBytes)
{
    struct Case
    {
        DWORD size;
        std::vector<DWORD> pieces; // empty: sent whole
    };
    // The edge is at 900: 899 bytes go whole, while exactly 900 already take a header and one
    // piece. 1801 leaves a last piece of one byte, and 2700 divides evenly and must not add an
    // empty fourth piece.
    const Case cases[] = {{1, {}}, {899, {}}, {900, {900}}, {1801, {900, 900, 1}}, {2700, {900, 900, 900}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        hub.a.core.calls.clear();
        const std::vector<BYTE> chat = Pattern(c.size);
        ASSERT_EQ(hub.a.obj.SendChatDataToCertainUser(5, chat.data(), c.size, hub.b.id), 0);
        std::vector<std::vector<BYTE>> sent;
        for (const fakecore::CoreCall& call : hub.a.core.calls) {
            ASSERT_EQ(call.name, "UnitSend");
            EXPECT_EQ(call.ints, (std::vector<long long> {5, 1, 2, 3002}));
            EXPECT_EQ(WordAt(call.bytes, 0), 15120u);
            sent.push_back(PayloadOf(call.bytes));
        }
        if (c.pieces.empty()) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], chat);
            continue;
        }
        ASSERT_EQ(sent.size(), c.pieces.size() + 1);
        ASSERT_EQ(sent[0].size(), 16u);
        // The tick can't be known beforehand, so it is taken from the header and then required in
        // that header's pieces too.
        const uint32_t tick = WordAt(sent[0], 4);
        EXPECT_EQ(sent[0], Wire().u32(9999).u32(tick).u32(uint32_t(c.pieces.size())).u32(c.size).b);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::vector<BYTE> bytes(chat.begin() + long(i * 900), chat.begin() + long(i * 900 + c.pieces[i]));
            EXPECT_EQ(sent[i + 1], Wire().u32(9998).u32(tick).u32(uint32_t(i)).u32(c.pieces[i]).raw(bytes).b);
        }
    }
    PumpPosted();
}

TEST_F(P2PChatTest, ShuffledAndRepeatedPiecesAreRebuiltByIndex)
{
    const std::vector<BYTE> chat = Pattern(3333, 1);
    hub.hold = true;
    ASSERT_EQ(hub.a.obj.SendChatDataToCertainUser(9, chat.data(), DWORD(chat.size()), hub.b.id), 0);
    ASSERT_EQ(hub.held.size(), 5u); // header and four pieces
    hub.hold = false;
    // held[0] is the header and held[i] is piece i - 1, so the pieces arrive as 2, 0, 2, 3, 1.
    // After held[4] four pieces have come in but piece 1 is still missing: code that only counted
    // arrivals would finish the chat there with a hole in it.
    for (size_t i : {0, 3, 1, 3, 4, 2}) // the header first, then any order, one piece twice
        hub.Deliver(hub.held[i]);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.cb.Count("OnRecvChatData") > 0; }));
    PumpPosted();
    ASSERT_EQ(hub.b.cb.Count("OnRecvChatData"), 1);
    EXPECT_EQ(hub.b.cb.Last("OnRecvChatData")->data, chat);
    EXPECT_EQ(hub.b.probe.ReassemblyEntries(), 0u);
    EXPECT_EQ(Acks(), 1); // the whole chat, not its pieces, is answered
}

TEST_F(P2PChatTest, PiecesOfTwoSendersWithOneTickStayApart)
{
    const LOGICGLOBALID carol = Id(1, 2, 3003);
    const std::vector<BYTE> fromAlice = Pattern(1000, 2);
    const std::vector<BYTE> fromCarol = Pattern(1000, 3);
    // Both senders announce the same tick 4242 and the same 1000 bytes in two pieces, so only the
    // sender's id can tell the transfers apart.
    const auto header = Wire().u32(9999).u32(4242).u32(2).u32(1000).b;
    const auto piece = [](const std::vector<BYTE>& chat, uint32_t i) {
        const uint32_t n = i == 0 ? 900 : 100;
        return Wire().u32(9998).u32(4242).u32(i).u32(n).raw({chat.begin() + i * 900, chat.begin() + i * 900 + n}).b;
    };
    const auto from = [](const LOGICGLOBALID& id, const std::vector<BYTE>& payload) {
        return Wire().u32(15120).id(id).str("x").u32(uint32_t(payload.size())).raw(payload).b;
    };
    Arrive(hub.a.id, 1, from(hub.a.id, header));
    Arrive(carol, 2, from(carol, header));
    Arrive(carol, 2, from(carol, piece(fromCarol, 1)));
    // Carol's piece 1 and this piece 0 would together make a full chat of 1000 bytes if the table
    // looked at the tick alone.
    Arrive(hub.a.id, 1, from(hub.a.id, piece(fromAlice, 0)));
    Arrive(carol, 2, from(carol, piece(fromCarol, 0)));
    Arrive(hub.a.id, 1, from(hub.a.id, piece(fromAlice, 1)));
    ASSERT_EQ(hub.b.cb.Count("OnRecvChatData"), 2);
    EXPECT_EQ(hub.b.cb.events[0].data, fromCarol);
    EXPECT_EQ(hub.b.cb.events[0].ints[4], 3003);
    EXPECT_EQ(hub.b.cb.events[1].data, fromAlice);
    EXPECT_EQ(hub.b.cb.events[1].ints[4], 3001);
}

TEST_F(P2PChatTest, ChatIdsOf9998And9999AreDeliveredWhole)
{
    // A chat payload begins with its chat id; ids 9998 and 9999 occur.
    const std::vector<std::vector<BYTE>> payloads = {
        Wire().u32(9999).str("100009").str("Nine").u32(1).u32(0).idCF(hub.a.id).u32(1).id(hub.b.id).str("hi").b,
        Wire().u32(9998).str("100009").str("Nine").u32(1).u32(0).idCF(hub.a.id).u32(1).id(hub.b.id).str("hi").b,
        // Shaped like a piece (its length word fits), but no transfer announced it.
        Wire().u32(9998).u32(1).u32(0).u32(11).raw(std::vector<BYTE>(11, 'z')).b,
        // Shaped like a header but longer than one.
        Wire().u32(9999).u32(1).u32(2).u32(1000).u32(0).b,
    };
    for (const std::vector<BYTE>& p : payloads)
        Arrive(hub.a.id, 3, Wire().u32(15120).id(hub.a.id).str("Alice").u32(uint32_t(p.size())).raw(p).b);
    ASSERT_EQ(hub.b.cb.Count("OnRecvChatData"), int(payloads.size()));
    for (size_t i = 0; i < payloads.size(); ++i)
        EXPECT_EQ(hub.b.cb.events[i].data, payloads[i]);

    // Even while a transfer of the same sender and tick is open, a payload
    // that is not exactly that transfer's piece is whole data.
    Arrive(hub.a.id, 3, ChatMessage(hub.a.id, Wire().u32(9999).u32(1).u32(2).u32(1000).b));
    // The open transfer has 1000 bytes in two pieces, so its piece 0 must be 900 bytes long. This
    // one has the right sender, tick and index but only 11 bytes, and so is handed over whole.
    const std::vector<BYTE> lookalike = Wire().u32(9998).u32(1).u32(0).u32(11).raw(std::vector<BYTE>(11, 'y')).b;
    Arrive(hub.a.id, 3, ChatMessage(hub.a.id, lookalike));
    EXPECT_EQ(hub.b.cb.Last("OnRecvChatData")->data, lookalike);
    EXPECT_EQ(hub.b.probe.ReassemblyEntries(), 1u);
}

TEST_F(P2PChatTest, OnlyAChatTheClientKeptIsAnswered)
{
    // The client's answer to the arrival decides: a chat it did not keep
    // stays unanswered, so its sender resends it or leaves it offline.
    const struct
    {
        const char* name;
        int clientResult;
        size_t size;
        int answers;
    } cases[] = {{"kept", 0, 40, 1}, {"not kept", -1, 40, 0}, {"long, kept", 0, 1801, 1},
                 {"long, not kept", -1, 1801, 0}};
    int tag = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.b.cb.chatResult = c.clientResult;
        hub.b.core.calls.clear();
        hub.a.cb.events.clear();
        // The tag doubles as a seed so that each case has its own bytes. b's events aren't cleared
        // between cases, and the wait below would otherwise be met at once by an equal 40-byte
        // chat from the case before.
        const std::vector<BYTE> chat = Pattern(c.size, tag);
        ASSERT_EQ(hub.a.obj.SendChatDataToCertainUser(++tag, chat.data(), DWORD(chat.size()), hub.b.id), 0);
        // The wait is for the arrival at b, since in the cases without an answer nothing comes
        // back to a.
        ASSERT_TRUE(PumpUntil([&] {
            const CallbackEvent* got = hub.b.cb.Last("OnRecvChatData");
            return got && got->data == chat;
        }));
        PumpPosted();
        EXPECT_EQ(Acks(), c.answers);
        EXPECT_EQ(hub.a.cb.Count("OnRecvChatDataArriveResponse"), c.answers);
        if (c.answers) {
            EXPECT_EQ(hub.b.core.Last("UnitSend")->bytes, Wire().u32(15121).i32(tag).id(hub.b.id).str("Bob").b);
        }
    }
}

TEST_F(P2PChatTest, MessagesClaimingAnotherSenderAreDropped)
{
    const LOGICGLOBALID mallory = Id(1, 2, 6666);
    const std::vector<BYTE> chat = Pattern(40);
    // The core reports Mallory as the sender while the message names Alice. Content and answers
    // are both tried, because a false answer would tell b's client that Alice had received
    // something.
    Arrive(mallory, 1, ChatMessage(hub.a.id, chat));
    Arrive(mallory, 1, Wire().u32(15122).id(hub.a.id).str("Mallory").u32(3).raw({1, 2, 3}).b);
    Arrive(mallory, 1, Wire().u32(15121).i32(7).id(hub.a.id).str("Mallory").b);
    Arrive(mallory, 1, Wire().u32(15123).i32(7).id(hub.a.id).str("Mallory").b);
    EXPECT_TRUE(hub.b.cb.events.empty());
    EXPECT_EQ(Acks(), 0);

    // The same messages from the sender they name are taken.
    Arrive(mallory, 1, ChatMessage(mallory, chat));
    Arrive(mallory, 1, Wire().u32(15122).id(mallory).str("Mallory").u32(3).raw({1, 2, 3}).b);
    EXPECT_EQ(hub.b.cb.Count("OnRecvChatData"), 1);
    EXPECT_EQ(hub.b.cb.Count("OnRecvData"), 1);
    EXPECT_EQ(Acks(), 2);
}

TEST_F(P2PChatTest, AnnouncedTotalsAreCheckedBeforeAnythingIsKept)
{
    const struct
    {
        // In turn: both words at their maximum; 3000000 bytes, which would need 3334 pieces, not
        // 4; one byte over the limit; 1801 bytes, which need 3 pieces, not 2; 899 bytes, which a
        // sender doesn't cut; and nothing at all.
        uint32_t pieces, total;
    } refused[] = {{0xFFFFFFFF, 0xFFFFFFFF}, {4, 3000000}, {73, CChatReassembly::MAX_CHAT_TOTAL + 1},
                   {2, 1801}, {1, 899}, {0, 0}};
    uint32_t tick = 100;
    for (const auto& r : refused)
        Arrive(hub.a.id, 1, ChatMessage(hub.a.id, Wire().u32(9999).u32(tick++).u32(r.pieces).u32(r.total).b));
    EXPECT_EQ(hub.b.probe.ReassemblyEntries(), 0u);
    EXPECT_TRUE(hub.b.cb.events.empty());
    EXPECT_EQ(Acks(), 0);

    // One sender cannot fill the table.
    for (uint32_t t = 0; t < 50; ++t)
        Arrive(hub.a.id, 1, ChatMessage(hub.a.id, Wire().u32(9999).u32(1000 + t).u32(1).u32(900).b));
    // The 50 headers are sound and use different ticks, so the limit for one sender is what stops
    // them.
    EXPECT_EQ(hub.b.probe.ReassemblyEntries(), CChatReassembly::MAX_ENTRIES_PER_SENDER);

    // Broken messages are dropped without an answer.
    const int acks = Acks();
    Arrive(hub.a.id, 1, Wire().u32(15120).id(hub.a.id).str("Alice").u32(1000).raw({1, 2, 3}).b);
    Arrive(hub.a.id, 1, Wire().u32(15120).id(hub.a.id).raw({'A', 'l'}).b);
    // The length is so near the top of 32 bits that adding the 26 bytes before the payload would
    // wrap round to 10.
    Arrive(hub.a.id, 1, Wire().u32(15122).id(hub.a.id).str("Alice").u32(0xFFFFFFF0).b);
    EXPECT_EQ(Acks(), acks);

    EXPECT_EQ(hub.b.obj.Logout(), 0);
    EXPECT_EQ(hub.b.probe.ReassemblyEntries(), 0u);
}

TEST_F(P2PChatTest, UnfinishedTransfersExpire)
{
    // The table is used directly because it takes the time as an argument, so expiry can be tested
    // without waiting.
    CChatReassembly table;
    std::vector<BYTE> joined;
    const LOGICGLOBALID alice = Id(1, 2, 3001);
    const std::vector<BYTE> header = Wire().u32(9999).u32(5).u32(2).u32(1000).b;
    const std::vector<BYTE> piece0 = Wire().u32(9998).u32(5).u32(0).u32(900).raw(std::vector<BYTE>(900, 1)).b;
    const std::vector<BYTE> piece1 = Wire().u32(9998).u32(5).u32(1).u32(100).raw(std::vector<BYTE>(100, 2)).b;
    EXPECT_EQ(table.Accept(alice, header.data(), DWORD(header.size()), 1000, joined),
              CChatReassembly::Outcome::Consumed);
    EXPECT_EQ(table.Accept(alice, piece0.data(), DWORD(piece0.size()), 2000, joined),
              CChatReassembly::Outcome::Consumed);
    // The lifetime counts from the header at 1000, not from the last piece at 2000. At this moment
    // that piece is still 999 ms short of the lifetime, so if pieces renewed the entry, the
    // transfer would still be open.
    const uint64_t late = 1000 + CChatReassembly::ENTRY_LIFETIME_MS + 1;
    // This piece would have completed the chat. With its transfer expired it belongs to nothing
    // and counts as whole data.
    EXPECT_EQ(table.Accept(alice, piece1.data(), DWORD(piece1.size()), late, joined),
              CChatReassembly::Outcome::WholeData);
    EXPECT_EQ(table.Size(), 0u);
}

TEST_F(P2PChatTest, TwoLongChatsInOneMillisecondKeepApartTicks)
{
    const std::vector<BYTE> first = Pattern(900, 4);
    const std::vector<BYTE> second = Pattern(950, 5);
    hub.hold = true;
    hub.a.obj.SendChatDataToCertainUser(1, first.data(), DWORD(first.size()), hub.b.id);
    hub.a.obj.SendChatDataToCertainUser(2, second.data(), DWORD(second.size()), hub.b.id);
    ASSERT_EQ(hub.held.size(), 5u);
    // One sender's chats are told apart by tick alone, so the ticks must differ even when the
    // clock hasn't moved between the two sends.
    EXPECT_NE(WordAt(PayloadOf(hub.held[0].bytes), 4), WordAt(PayloadOf(hub.held[2].bytes), 4));
    hub.hold = false;
    // Both headers go in, then the second chat's 50-byte tail before the first chat's only piece.
    // The first is complete at held[1], the second at held[3].
    for (size_t i : {0, 2, 4, 1, 3})
        hub.Deliver(hub.held[i]);
    ASSERT_TRUE(PumpUntil([&] { return hub.b.cb.Count("OnRecvChatData") == 2; }));
    EXPECT_EQ(hub.b.cb.events[0].data, first);
    EXPECT_EQ(hub.b.cb.events[1].data, second);
}

TEST_F(P2PChatTest, PeerDataArrivesAndIsAnsweredWithItsTag)
{
    const std::vector<BYTE> data = Pattern(300, 6);
    ASSERT_EQ(hub.a.obj.SendDataToCertainUser(31, data.data(), DWORD(data.size()), hub.b.id), 0);
    EXPECT_EQ(hub.a.core.Last("UnitSend")->bytes,
              Wire().u32(15122).id(hub.a.id).str("Alice").u32(300).raw(data).b);
    ASSERT_TRUE(PumpUntil([&] { return hub.a.cb.Count("OnRecvDataArriveResponse") == 1; }));
    ASSERT_EQ(hub.b.cb.Count("OnRecvData"), 1);
    EXPECT_EQ(hub.b.cb.Last("OnRecvData")->data, data);
    // Unlike a chat, data reaches the client without its tag, so the tag 31 is only seen in the
    // answer.
    EXPECT_EQ(hub.b.cb.Last("OnRecvData")->ints, (std::vector<long long> {300, 1, 2, 3001}));
    EXPECT_EQ(hub.b.core.Last("UnitSend")->ints, (std::vector<long long> {-1, 1, 2, 3001}));
    EXPECT_EQ(hub.b.core.Last("UnitSend")->bytes, Wire().u32(15123).i32(31).id(hub.b.id).str("Bob").b);
    EXPECT_EQ(hub.a.cb.Last("OnRecvDataArriveResponse")->ints, (std::vector<long long> {31, 1, 2, 3002}));
}

TEST_F(P2PChatTest, SendingChecksItsStateAndInput)
{
    const std::vector<BYTE> data = Pattern(10);
    hub.a.probe.SetP2PUnit(nullptr);
    EXPECT_EQ(hub.a.obj.SendChatDataToCertainUser(1, data.data(), 10, hub.b.id), -10);
    EXPECT_EQ(hub.a.obj.SendDataToCertainUser(1, data.data(), 10, hub.b.id), -10);
    hub.a.probe.SetP2PUnit(&hub.a.core.unit);
    EXPECT_EQ(hub.a.obj.SendChatDataToCertainUser(1, nullptr, 10, hub.b.id), 0);
    EXPECT_EQ(hub.a.obj.SendChatDataToCertainUser(1, data.data(), 0, hub.b.id), 0);
    // The buffer holds only 10 bytes, so the size must be refused before the data is read.
    EXPECT_EQ(hub.a.obj.SendChatDataToCertainUser(1, data.data(), CChatReassembly::MAX_CHAT_TOTAL + 1, hub.b.id), -1);
    EXPECT_EQ(hub.a.obj.SendDataToCertainUser(1, nullptr, 10, hub.b.id), -1);
    EXPECT_EQ(hub.a.core.Count("UnitSend"), 0);
    hub.a.probe.SetState(0);
    EXPECT_EQ(hub.a.obj.SendChatDataToCertainUser(1, data.data(), 10, hub.b.id), -5);
    EXPECT_EQ(hub.a.obj.SendDataToCertainUser(1, data.data(), 10, hub.b.id), -5);
    EXPECT_EQ(hub.a.obj.SetMyStatus(3), -5);
}

TEST_F(P2PChatTest, LongNicknamesAreCutToTheirRoom)
{
    // The 20 characters take 60 bytes in UTF-8. 16 of them end at byte 48 and a 17th would end at
    // 51, so cutting at exactly 50 would leave part of a character.
    std::u16string nick;
    for (int i = 0; i < 20; ++i)
        nick += u"\u4e2d"; // three UTF-8 bytes each
    WirePeer cathy(Id(1, 2, 3004), nick.c_str());
    const std::vector<BYTE> data = Pattern(5);
    ASSERT_EQ(cathy.obj.SendDataToCertainUser(1, data.data(), 5, hub.b.id), 0);
    const std::vector<BYTE>& sent = cathy.core.Last("UnitSend")->bytes;
    // 16 whole characters fit in 50 bytes.
    std::string cut;
    for (int i = 0; i < 16; ++i)
        cut += "\xe4\xb8\xad";
    EXPECT_EQ(sent, Wire().u32(15122).id(cathy.id).str(cut).u32(5).raw(data).b);
}

TEST_F(P2PChatTest, PeerEventsReachTheClient)
{
    // The client gets the two values in reverse order: (44, -20) is recorded as {-20, 44}.
    hub.b.P2PFace()->OnP2PSendFailed(44, -20);
    hub.b.P2PFace()->OnP2PPeerStatus(hub.a.id, 3, 0);
    hub.b.P2PFace()->OnP2PPeerNotice(hub.a.id, 5, 6);
    ASSERT_EQ(hub.b.cb.events.size(), 3u);
    EXPECT_EQ(hub.b.cb.events[0].ints, (std::vector<long long> {-20, 44}));
    EXPECT_EQ(hub.b.cb.events[1].ints, (std::vector<long long> {1, 2, 3001, 3}));
    EXPECT_EQ(hub.b.cb.events[2].ints, (std::vector<long long> {1, 2, 3001, 5, 6}));
}

} // namespace
