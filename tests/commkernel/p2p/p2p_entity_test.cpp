// The P2P session entity on its own: members and their comm items, links
// made ready by the set-up or by a transfer unit, the relation roster, the
// route header writer, and what it refuses from peers.
#include "tests/commkernel/manualclock.h"
#include "commkernel/p2p/p2pmainlogicunitsessionentity.h"
#include "tests/commkernel/p2p/p2pnode.h"

#include "commkernel/bytestream.h"
#include "commkernel/commitemfactory.h"
#include "commkernel/framedefs.h"
#include "commkernel/ownidentityblock.h"

#include <gtest/gtest.h>

#include <random>

using namespace commkernel;
using p2ptest::Addr;
using p2ptest::PutBE32;

namespace {

constexpr uint32_t OPEN_NAT = 0x10110;   // code 12
constexpr uint32_t CODE51_NAT = 0x10320; // code 51: send and receive items apart

using Link = CP2PMainLogicUnitSessionEntity::P2PLinkEntry;

class EntityFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        identity.SetGlobalID(GlobalID { 1, 1, 500 });
        identity.SetD(ownNat);
        identity.SetA(Addr("127.0.0.70"));
        identity.SetBC(Addr("127.0.0.70"), 0xFFFFFFFFu);
        entity.SetCommItemFactory(&factory);
        entity.InitSessionEntity(&identity, 0, 9, SessionID { { 5, 6, 7, 8 } }, 30, 4, 1, 0, nullptr, 2, nullptr);
        entity.CreateNewCommItemInstance(2, "127.0.0.70", 0, nullptr, 0);
    }
    void TearDown() override { entity.SessionEntityDestroyPrepare(); }

    static NetAboutInfo PeerInfo(uint32_t nat, int n)
    {
        NetAboutInfo i;
        i.nNatStatus = nat;
        i.ulWANAddrNetOrder = Addr(("127.0.1." + std::to_string(n)).c_str());
        i.ulLANAddrNetOrder = i.ulWANAddrNetOrder;
        i.ulAddrNetMaskNetOrder = 0xFFFFFFFFu;
        return i;
    }
    static GlobalIDExt Member(int unit, int ext = 0) { return GlobalIDExt { GlobalID { 1, 1, unit }, ext }; }
    int Add(int unit, uint32_t nat = OPEN_NAT, int ext = 0)
    {
        return entity.FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(1, Member(unit, ext), PeerInfo(nat, unit % 200));
    }
    void Links(int unit, std::vector<Link>& send, std::vector<Link>& recv)
    {
        ASSERT_TRUE(entity.GetMemberLinks(GlobalID { 1, 1, unit }, send, recv));
    }
    // The direct path of a member (all its P2P items) is up.
    void MakeDirectReady(int unit, int memberIndex, int ext = 0)
    {
        std::vector<Link> send, recv;
        Links(unit, send, recv);
        ASSERT_EQ(entity.P2PConnectionSetupComplete(0, Member(unit, ext), memberIndex, send[0].nCommItemIndex, 6), 0);
        if (recv[0].nCommItemIndex != send[0].nCommItemIndex) {
            ASSERT_EQ(entity.P2PConnectionSetupComplete(0, Member(unit, ext), memberIndex, recv[0].nCommItemIndex, 6), 0);
        }
    }
    int Command(const std::vector<uint8_t>& c) { return entity.DealwithSessionChannelData(c.data(), uint32_t(c.size())); }
    static TransferUnitInfo Unit(int word, int port)
    {
        TransferUnitInfo u;
        u.nUnitWord = uint32_t(word);
        u.nIdentity[0] = 7;
        u.nIdentity[1] = 7;
        u.nIdentity[2] = word;
        u.TransferUnitAddrNetOrder = Addr("127.0.0.71");
        u.nTransferUnitPort = htons(uint16_t(port));
        for (int i = 0; i < 4; ++i)
            u.nSessionWords[i] = 5 + i;
        return u;
    }
    void AddUnit(const TransferUnitInfo& u) { Command(p2ptest::TransferUnitCommand(u)); }
    std::vector<uint8_t> Roster(int key, const std::vector<int>& units, uint32_t tag = 1)
    {
        std::vector<p2ptest::Peer> peers;
        for (int u : units)
            peers.push_back(p2ptest::Peer { u, 0, PeerInfo(OPEN_NAT, u % 200) });
        return p2ptest::RosterCommand(key, peers, tag);
    }

    uint32_t ownNat = OPEN_NAT;
    ManualClock clock;
    OwnIdentityBlock identity;
    CCommItemFactory factory { &clock };
    CP2PMainLogicUnitSessionEntity entity { &clock };
};

TEST_F(EntityFixture, MembersAreFoundReplacedAndRefusedWhenTheTableIsFull)
{
    EXPECT_EQ(Add(601), 0);
    std::vector<Link> send, recv, send2, recv2;
    Links(601, send, recv);
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].nCommItemIndex, recv[0].nCommItemIndex); // one item for both directions
    EXPECT_EQ(send[0].nReadyStatus, CP2PMainLogicUnitSessionEntity::READYSTATUS_PREPARE);
    // The same four words: the same record and comm items.
    EXPECT_EQ(Add(601), 0);
    Links(601, send2, recv2);
    EXPECT_EQ(send2[0].nCommItemIndex, send[0].nCommItemIndex);
    // The same GlobalID with another index replaces the record.
    EXPECT_EQ(Add(601, OPEN_NAT, 4), 0);
    EXPECT_EQ(entity.MemberRecordCount(), 1);
    // Never a path to ourselves.
    EXPECT_EQ(entity.FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(1, Member(500), PeerInfo(OPEN_NAT, 1)), -5);
    // Thirty records, then -5.
    for (int u = 602; u < 631; ++u)
        ASSERT_EQ(Add(u), u - 601);
    EXPECT_EQ(Add(631), -5);
    // A member that leaves frees its record at the top.
    EXPECT_EQ(entity.DealwithMemberLeftP2PMainLogicSession(Member(630)), 0);
    EXPECT_EQ(Add(632), 29);
}

TEST_F(EntityFixture, SeparateItemsNeverOverrunTheCommItemTable)
{
    identity.SetD(CODE51_NAT);
    // Two items per member: 25 members fill the 50 records.
    for (int u = 700; u < 725; ++u) {
        ASSERT_EQ(Add(u, CODE51_NAT), u - 700);
        std::vector<Link> send, recv;
        Links(u, send, recv);
        EXPECT_NE(send[0].nCommItemIndex, recv[0].nCommItemIndex);
    }
    EXPECT_EQ(Add(725, CODE51_NAT), -5);
    EXPECT_EQ(entity.MemberRecordCount(), 25);
}

TEST_F(EntityFixture, SetupCompleteChecksItsArgumentsAndDropsRelaysOfItsDirectionOnly)
{
    identity.SetD(CODE51_NAT);
    ASSERT_EQ(Add(801, CODE51_NAT), 0);
    std::vector<Link> send, recv;
    Links(801, send, recv);
    EXPECT_EQ(entity.P2PConnectionSetupComplete(0, Member(801), -1, send[0].nCommItemIndex, 6), -5);
    EXPECT_EQ(entity.P2PConnectionSetupComplete(0, Member(801), 30, send[0].nCommItemIndex, 6), -5);
    EXPECT_EQ(entity.P2PConnectionSetupComplete(0, Member(802), 0, send[0].nCommItemIndex, 6), -10);
    EXPECT_EQ(entity.P2PConnectionSetupComplete(0, Member(801), 0, 49, 6), -15);
    EXPECT_EQ(entity.P2PConnectionSetupComplete(0, Member(801), 0, -3, 6), -15);

    // A relay through a transfer unit for both directions.
    TransferUnitInfo unknown = Unit(1, 40000);
    EXPECT_EQ(entity.P2PTransferUnitPrepareNow(0, Member(801), unknown, 1, 1), -10);
    AddUnit(Unit(1, 40000));
    EXPECT_EQ(entity.P2PTransferUnitPrepareNow(0, Member(999), Unit(1, 40000), 1, 1), -5);
    ASSERT_EQ(entity.P2PTransferUnitPrepareNow(0, Member(801), Unit(1, 40000), 1, 1), 0);
    Links(801, send, recv);
    ASSERT_EQ(send.size(), 2u);
    ASSERT_EQ(recv.size(), 2u);
    // The unit confirms the peer: both relay links are ready with its index there.
    std::vector<uint8_t> answer;
    for (uint32_t w : { 9u, 0u, 1u, 1u, 801u, 3u })
        PutBE32(answer, w);
    Command(answer);
    Links(801, send, recv);
    EXPECT_EQ(send[1].nReadyStatus, CP2PMainLogicUnitSessionEntity::READYSTATUS_READY);
    EXPECT_EQ(send[1].nMemberIndexOnUnit, 3);
    EXPECT_EQ(recv[1].nReadyStatus, CP2PMainLogicUnitSessionEntity::READYSTATUS_READY);

    // The direct receive path comes up: only receive relays go.
    ASSERT_EQ(entity.P2PConnectionSetupComplete(0, Member(801), 0, recv[0].nCommItemIndex, 6), 0);
    Links(801, send, recv);
    EXPECT_EQ(recv.size(), 1u);
    EXPECT_EQ(recv[0].nReadyStatus, CP2PMainLogicUnitSessionEntity::READYSTATUS_READY);
    EXPECT_EQ(send.size(), 2u);
}

TEST_F(EntityFixture, TransferUnitInfoIsGivenOnlyWhenExactlyOneIsConfigured)
{
    TransferUnitInfo out;
    EXPECT_EQ(entity.GetTransferUnitInfo(out), -5);
    AddUnit(Unit(1, 40001));
    EXPECT_EQ(entity.GetTransferUnitInfo(out), 0);
    EXPECT_EQ(out, Unit(1, 40001));
    AddUnit(Unit(2, 40002));
    TransferUnitInfo none;
    EXPECT_EQ(entity.GetTransferUnitInfo(none), 0);
    EXPECT_EQ(none, TransferUnitInfo {});
}

TEST_F(EntityFixture, RosterKeepsRetiresAndPurgesRelations)
{
    ASSERT_EQ(Command(Roster(1, { 901 })), 0);
    ASSERT_EQ(Command(Roster(1, { 901, 902 })), 0);
    EXPECT_EQ(entity.LiveRelationCount(), 1u);
    EXPECT_EQ(entity.MemberRecordCount(), 2);
    ASSERT_EQ(Command(Roster(2, { 902 })), 0);
    EXPECT_EQ(entity.LiveRelationCount(), 1u);
    EXPECT_EQ(entity.RetiredRelationCount(), 1u);
    entity.HandleSessionEntityMainTimerLoop(TIMER_P2PSTEP_1);
    EXPECT_EQ(entity.RetiredRelationCount(), 1u);
    clock.Advance(60);
    entity.HandleSessionEntityMainTimerLoop(TIMER_P2PSTEP_1);
    EXPECT_EQ(entity.RetiredRelationCount(), 0u);
}

TEST_F(EntityFixture, RouteHeaderNamesAtMostFourHopsAndOneDestinationPerTransferUnit)
{
    CP2PRouteHeader header;
    std::vector<CP2PMainLogicUnitSessionEntity::Destination> dests;
    ASSERT_EQ(Command(Roster(1, { 1001, 1002, 1003, 1004, 1005 })), 0);
    // Nothing ready: no header, and nothing is sent.
    EXPECT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 0, header, dests), -100);
    const uint8_t data[] = { 'x' };
    EXPECT_EQ(entity.CallSendData(10000, data, 1, 0, {}, 1, 0), -50);
    EXPECT_EQ(entity.CallSendData(10000, data, 1, 0, {}, 9, 0), -100);
    for (int i = 0; i < 5; ++i)
        MakeDirectReady(1001 + i, i);
    ASSERT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 0, header, dests), 0);
    EXPECT_EQ(header.hops.size(), 4u);
    EXPECT_EQ(dests.size(), 4u);
    EXPECT_EQ(header.origin, (GlobalID { 1, 1, 500 }));
    EXPECT_EQ(header.hops[0].member, (GlobalID { 1, 1, 1001 }));
    // Mode 1 reads lists B and C (empty here); mode 3 must fill the budget
    // from them; an unknown mode is refused.
    EXPECT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 1, header, dests), -100);
    EXPECT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 3, header, dests), -5);
    EXPECT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 5, header, dests), -5);
    // The origin itself is skipped.
    ASSERT_EQ(entity.WriteP2PRouteHeader(GlobalID { 1, 1, 1001 }, 2, header, dests), 0);
    EXPECT_EQ(header.hops[0].member, (GlobalID { 1, 1, 1002 }));
}

TEST_F(EntityFixture, TwoMembersBehindOneTransferUnitShareOneDestination)
{
    AddUnit(Unit(1, 40003));
    ASSERT_EQ(Command(Roster(1, { 1101, 1102 })), 0);
    for (int u : { 1101, 1102 })
        ASSERT_EQ(entity.P2PTransferUnitPrepareNow(0, Member(u), Unit(1, 40003), 1, 0), 0);
    for (uint32_t u : { 1101u, 1102u }) {
        std::vector<uint8_t> answer;
        for (uint32_t w : { 9u, 0u, 1u, 1u, u, u - 1100 })
            PutBE32(answer, w);
        Command(answer);
    }
    CP2PRouteHeader header;
    std::vector<CP2PMainLogicUnitSessionEntity::Destination> dests;
    ASSERT_EQ(entity.WriteP2PRouteHeader(GlobalID {}, 0, header, dests), 0);
    ASSERT_EQ(header.hops.size(), 2u);
    EXPECT_EQ(header.hops[0].indexOnTransferUnit, 1);
    EXPECT_EQ(header.hops[1].indexOnTransferUnit, 2);
    ASSERT_EQ(dests.size(), 1u);
    EXPECT_EQ(dests[0].id, (GlobalID { 7, 7, 1 }));
}

// Data frames whose route header does not come from a member, or names
// nobody here, are not relayed.
TEST_F(EntityFixture, ForgedOrForeignRouteHeadersAreNotRelayed)
{
    ASSERT_EQ(Command(Roster(1, { 1201, 1202 })), 0);
    MakeDirectReady(1201, 0);
    MakeDirectReady(1202, 1);
    std::vector<Link> send, recv;
    Links(1201, send, recv);
    auto frameBody = [](const CP2PRouteHeader& h) {
        std::vector<uint8_t> body;
        PutBE32(body, 0);
        const auto extra = h.Write();
        PutBE32(body, uint32_t(extra.size()));
        body.insert(body.end(), extra.begin(), extra.end());
        body.insert(body.end(), { 1, 2, 3, 4 });
        return body;
    };
    CP2PRouteHeader forged;
    forged.origin = GlobalID { 6, 6, 6 };
    forged.hops.push_back(CP2PRouteHeader::Hop { 1, GlobalID { 1, 1, 500 }, 0 });
    auto body = frameBody(forged);
    EXPECT_EQ(entity.RelayMemberData(GlobalID { 6, 6, 6 }, -1, body.data(), uint32_t(body.size()), send[0].nCommItemIndex,
                  0, 0, 0, 0, -1),
        -100);
    // Written by a member, but sent on another member's path.
    CP2PRouteHeader spoofed = forged;
    spoofed.origin = GlobalID { 1, 1, 1202 };
    body = frameBody(spoofed);
    EXPECT_EQ(entity.RelayMemberData(GlobalID { 1, 1, 1201 }, -1, body.data(), uint32_t(body.size()),
                  send[0].nCommItemIndex, 0, 0, 0, 0, -1),
        -100);
    // A genuine header that names another member only.
    CP2PRouteHeader other;
    other.origin = GlobalID { 1, 1, 1201 };
    other.hops.push_back(CP2PRouteHeader::Hop { 1, GlobalID { 1, 1, 1202 }, 0 });
    body = frameBody(other);
    EXPECT_EQ(entity.RelayMemberData(GlobalID { 1, 1, 1201 }, -1, body.data(), uint32_t(body.size()),
                  send[0].nCommItemIndex, 0, 0, 0, 0, -1),
        -100);
    // Truncated and oversized counts.
    for (size_t cut : { size_t(3), size_t(9), body.size() - 5 }) {
        EXPECT_EQ(entity.RelayMemberData(GlobalID { 1, 1, 1201 }, -1, body.data(), uint32_t(cut), send[0].nCommItemIndex,
                      0, 0, 0, 0, -1),
            -100)
            << cut;
    }
    // Data on a path from someone who is not a member is not taken.
    EXPECT_NE(entity.AcceptSessionData(send[0].nCommItemIndex, GlobalID { 6, 6, 6 }, GlobalID { 6, 6, 6 }), 0);
    EXPECT_EQ(entity.AcceptSessionData(send[0].nCommItemIndex, GlobalID { 1, 1, 1201 }, GlobalID { 1, 1, 1201 }), 0);
}

// A relayed set-up request from a member we have no record of makes a
// passive item for it, but only once the session parameters (own index,
// conference session and server) are known: an item made before them could
// never reach the server, and the peer resends its request anyway.
TEST_F(EntityFixture, RelayedRequestsBeforeTheSessionParametersMakeNoItem)
{
    std::vector<uint8_t> relayed;
    for (uint32_t w : { 7u, 1504u, 17u, 1u, 1u, 1401u, 3u, OPEN_NAT })
        PutBE32(relayed, w);
    p2ptest::PutAddr(relayed, Addr("127.0.1.41"));
    p2ptest::PutPort(relayed, 0);
    p2ptest::PutAddr(relayed, Addr("127.0.1.41"));
    p2ptest::PutPort(relayed, 0);
    p2ptest::PutAddr(relayed, 0xFFFFFFFFu);
    relayed.resize(relayed.size() + 16);
    EXPECT_EQ(Command(relayed), 0);
    EXPECT_EQ(entity.MemberRecordCount(), 0);

    std::vector<uint8_t> params;
    for (uint32_t w : { 6u, 2u, 0u, 1u, 2u, 3u, 4u })
        PutBE32(params, w);
    p2ptest::PutAddr(params, Addr("127.0.0.72"));
    p2ptest::PutPort(params, htons(20000));
    ASSERT_EQ(Command(params), 0);
    EXPECT_EQ(Command(relayed), 0);
    EXPECT_EQ(entity.MemberRecordCount(), 1);
    std::vector<Link> send, recv;
    Links(1401, send, recv);
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].nReadyStatus, CP2PMainLogicUnitSessionEntity::READYSTATUS_PREPARE);
}

// Commands cut short anywhere, or full of random words, are refused or
// applied in part without reading past their bytes.
TEST_F(EntityFixture, MalformedCommandsAreRefusedWithoutHarm)
{
    std::vector<std::vector<uint8_t>> valid;
    valid.push_back(Roster(3, { 1301, 1302 }));
    valid.push_back(p2ptest::TransferUnitCommand(Unit(1, 40010)));
    std::vector<uint8_t> params;
    for (uint32_t w : { 6u, 0u, 0u, 1u, 2u, 3u, 4u, 0x0100007Fu })
        PutBE32(params, w);
    params.insert(params.end(), { 0x4E, 0x20 });
    valid.push_back(params);
    std::vector<uint8_t> left;
    for (uint32_t w : { 3u, 1u, 1u, 1u, 1301u, 0u })
        PutBE32(left, w);
    valid.push_back(left);
    std::vector<uint8_t> relayed;
    for (uint32_t w : { 7u, 1504u, 17u, 1u, 1u, 1302u, 0u, 0x10110u })
        PutBE32(relayed, w);
    relayed.resize(relayed.size() + 40);
    valid.push_back(relayed);
    std::vector<uint8_t> answer;
    for (uint32_t w : { 9u, 0u, 1u, 1u, 1301u, 2u })
        PutBE32(answer, w);
    valid.push_back(answer);
    for (const auto& c : valid)
        for (size_t cut = 0; cut <= c.size(); ++cut)
            EXPECT_EQ(entity.DealwithSessionChannelData(cut ? c.data() : nullptr, uint32_t(cut)), 0);

    std::mt19937 rng(20261213);
    const uint32_t commands[] = { 2, 3, 4, 6, 7, 9, 10, 11 };
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> c;
        PutBE32(c, commands[rng() % 8]);
        const size_t n = std::uniform_int_distribution<size_t>(0, 120)(rng);
        for (size_t k = 0; k < n; ++k)
            c.push_back(uint8_t(rng()));
        // Counts now and then small enough to be taken.
        if (c.size() >= 8 && rng() % 2)
            StoreBE32(c.data() + 4, rng() % 3);
        EXPECT_EQ(entity.DealwithSessionChannelData(c.data(), uint32_t(c.size())), 0);
    }
    EXPECT_LE(entity.MemberRecordCount(), CP2PMainLogicUnitSessionEntity::MEMBER_RECORD_COUNT);
}

} // namespace
