// NAT strategy codes, same-LAN test, transfer decision, roles, the step
// conflict rules and the LuckyTry scan and role tables.
#include "commkernel/p2p/lastactionstepinfo.h"
#include "commkernel/p2p/luckytryrules.h"
#include "commkernel/p2p/p2paboutparseclass.h"
#include "commkernel/p2p/piercercalculate.h"

#include "tests/commkernel/p2p/netorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace commkernel;

namespace {

NetAboutInfo At(uint32_t status, uint32_t wan, uint32_t lan, uint32_t mask = NetAddr(255, 255, 255, 0))
{
    NetAboutInfo i;
    i.nNatStatus = status;
    i.ulWANAddrNetOrder = wan;
    i.ulLANAddrNetOrder = lan;
    i.ulAddrNetMaskNetOrder = mask;
    return i;
}

// Two different public addresses. Giving both ends kWanA lets the same-LAN test go on to the
// masks, while kWanA against kWanB ends it with -5.
const uint32_t kWanA = NetAddr(198, 51, 100, 1);
const uint32_t kWanB = NetAddr(203, 0, 113, 9);

// Behind NAT with mapping class m and protection level p.
uint32_t Nat(uint32_t m, uint32_t p) { return 0x20 | (m << 8) | (p << 16); }

} // namespace

TEST(P2PAboutParse, StrategyCodeTable)
{
    // The rows vary one part of the status at a time. With low byte 0x10 the mapping class has no
    // effect: 0x10010 and 0x10110 both give 12. With 0x20 it does: at level 3, class 1 gives 52,
    // class 2 gives 53 and class 0 or 6 gives 0. Low byte 0x30 or 0x00 gives 0 even where 0x20
    // would give 52.
    struct Row {
        uint32_t status;
        int code;
    } rows[] = {
        { 0x30120, 52 }, { 0x30220, 53 }, { 0x10320, 51 }, { 0x20320, 90 }, { 0x10110, 12 }, { 0x1000000, 0 },
        { 0x10010, 12 }, { 0x20010, 16 }, { 0x30510, 52 }, { 0x40010, 14 }, { 0x50010, 0 }, { 0x10, 0 },
        { 0x10120, 12 }, { 0x20120, 16 }, { 0x40120, 14 }, { 0x50120, 0 },
        { 0x10220, 0 }, { 0x20220, 0 }, { 0x40220, 0 },
        { 0x10420, 51 }, { 0x20520, 90 }, { 0x40320, 90 }, { 0x50320, 0 },
        { 0x30020, 0 }, { 0x30620, 0 }, { 0x30130, 0 }, { 0x30100, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CP2PAboutParseClass::GetConnectionStrategyCode(row.status), row.code) << std::hex << row.status;
}

TEST(P2PAboutParse, SameLANTable)
{
    const uint32_t m24 = NetAddr(255, 255, 255, 0);
    const uint32_t m16 = NetAddr(255, 255, 0, 0);
    struct Row {
        NetAboutInfo own, peer;
        int result;
    } rows[] = {
        { At(0, kWanA, NetAddr(10, 0, 0, 5), m24), At(0, kWanA, NetAddr(10, 0, 0, 9), m24), 0 },
        { At(0, kWanA, NetAddr(10, 0, 0, 5), m24), At(0, kWanB, NetAddr(10, 0, 0, 9), m24), -5 },
        { At(0, kWanA, NetAddr(10, 0, 0, 5), m24), At(0, kWanA, NetAddr(10, 0, 1, 9), m24), -10 },
        // Each side masks with its own mask.
        { At(0, kWanA, NetAddr(10, 0, 0, 5), m16), At(0, kWanA, NetAddr(10, 0, 1, 9), m16), 0 },
        { At(0, kWanA, NetAddr(10, 0, 0, 5), m16), At(0, kWanA, NetAddr(10, 0, 1, 9), m24), -10 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CP2PAboutParseClass::JudgeWhetherInSameLAN(row.own, row.peer), row.result);
}

TEST(P2PAboutParse, CompareLevelAndWaiter)
{
    const GlobalID small { 1, 1, 1 }, large { 1, 1, 2 };
    const NetAboutInfo hard = At(Nat(3, 2), kWanA, NetAddr(10, 0, 0, 5)); // 90
    const NetAboutInfo easy = At(Nat(1, 1), kWanB, NetAddr(10, 0, 0, 9)); // 12
    // The sign follows the strategy codes, own against peer: 90 against 12 gives 1, and swapping
    // the arguments gives -1.
    EXPECT_EQ(CP2PAboutParseClass::CompareConnectionLevel(hard, easy), 1);
    EXPECT_EQ(CP2PAboutParseClass::CompareConnectionLevel(easy, hard), -1);
    // The lower level waits whatever the GlobalIDs.
    EXPECT_EQ(CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(easy, hard, large, small), 1);
    // A result of 1 means this end waits and the peer connects. Here code 90 faces code 12, so
    // this end connects even though it has the smaller GlobalID.
    EXPECT_EQ(CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(hard, easy, small, large), 0);
    // Equal codes, one LAN, or low bits: the smaller GlobalID waits.
    const NetAboutInfo easy2 = At(Nat(1, 1), kWanA, NetAddr(10, 0, 0, 7));
    const NetAboutInfo sameLan = At(Nat(3, 2), kWanB, NetAddr(10, 0, 0, 3));
    const NetAboutInfo lowBit = At(Nat(1, 1) | 1, kWanA, NetAddr(10, 0, 0, 3));
    for (const NetAboutInfo& peer : { easy2, sameLan }) {
        EXPECT_EQ(CP2PAboutParseClass::CompareConnectionLevel(easy, peer), 0);
        // Swapping the two GlobalIDs must flip the answer. Both ends decide on their own, so a tie
        // rule that gave both the same answer would leave two waiters or two connectors.
        EXPECT_EQ(CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(easy, peer, small, large), 1);
        EXPECT_EQ(CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(easy, peer, large, small), 0);
    }
    EXPECT_EQ(CP2PAboutParseClass::CompareConnectionLevel(hard, lowBit), 0);
}

TEST(P2PAboutParse, TransferDecisionTable)
{
    using D = CP2PAboutParseClass::TransferDecision;
    // send-must, send-try, recv-must, recv-try, separate, same LAN
    struct Row {
        // m is this end's code and d the peer's. Code 51 facing 52, 53 or 90 makes a transfer
        // compulsory in one direction: sending when 51 is this end, receiving when it is the peer.
        // Two 51s set only the separate flag. A pair with a code below 51 sets nothing.
        int m, d;
        D expected;
    } rows[] = {
        { 0, 90, D {} }, { 12, 90, D {} }, { 16, 51, D {} }, { 14, 53, D {} },
        { 52, 52, D {} }, { 52, 53, D {} }, { 53, 52, D {} },
        { 53, 53, D { 0, 1, 0, 1, 0, 0 } }, { 52, 90, D { 0, 1, 0, 1, 0, 0 } }, { 90, 90, D { 0, 1, 0, 1, 0, 0 } },
        { 90, 53, D { 0, 1, 0, 1, 0, 0 } },
        { 51, 51, D { 0, 0, 0, 0, 1, 0 } }, { 51, 90, D { 1, 0, 0, 0, 1, 0 } }, { 51, 52, D { 1, 0, 0, 0, 1, 0 } },
        { 90, 51, D { 0, 0, 1, 0, 1, 0 } }, { 53, 51, D { 0, 0, 1, 0, 1, 0 } },
    };
    for (const Row& row : rows) {
        // A fresh result for each row, so a flag set by one pair of codes can't make the next row
        // pass or fail.
        D out;
        CP2PAboutParseClass::JudgeTransferByStrategyCodes(row.m, row.d, out);
        EXPECT_EQ(out, row.expected) << row.m << "/" << row.d;
    }
}

TEST(P2PAboutParse, TransferDecisionFromRecords)
{
    using D = CP2PAboutParseClass::TransferDecision;
    // One result object serves all three calls on purpose: the try flags from the first must be
    // gone after the second, and the same-LAN flag after the third.
    D out;
    // 53 (mapping 2, level 3) against 90.
    EXPECT_EQ(CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(
                  At(Nat(2, 3), kWanA, NetAddr(10, 0, 0, 1)), At(Nat(4, 2), kWanB, NetAddr(10, 0, 0, 2)), out),
        0);
    EXPECT_EQ(out, (D { 0, 1, 0, 1, 0, 0 }));
    // Same LAN wins over everything, and clears earlier outputs.
    CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(
        At(Nat(4, 2) | 1, kWanA, NetAddr(10, 0, 0, 1)), At(Nat(4, 2), kWanA, NetAddr(10, 0, 0, 2)), out);
    EXPECT_EQ(out, (D { 0, 0, 0, 0, 0, 1 }));
    // A low bit on either end: both must-by-transfer, whatever the codes.
    CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(
        At(Nat(1, 1), kWanA, NetAddr(10, 0, 0, 1)), At(Nat(1, 1) | 8, kWanB, NetAddr(10, 0, 0, 2)), out);
    EXPECT_EQ(out, (D { 1, 0, 1, 0, 0, 0 }));
}

TEST(LuckyTry, RoleTable)
{
    using R = CLuckyTryRules::Role;
    const GlobalID small { 0, 0, 1 }, large { 0, 0, 2 };
    const uint32_t class1 = Nat(1, 3), class3 = Nat(3, 2);
    struct Row {
        // With unlike mapping classes the GlobalIDs don't matter: the class 1 end gets { 2, 1 }
        // and the class 3 end { 3, 0 } in either order. With class 3 at both ends the IDs decide
        // only the second value, which is 1 for the smaller.
        uint32_t own, peer;
        GlobalID ownID, peerID;
        R expected;
    } rows[] = {
        { class1, class3, small, large, R { 2, 1 } },
        { class1, class3, large, small, R { 2, 1 } },
        { class3, class1, small, large, R { 3, 0 } },
        { class3, class1, large, small, R { 3, 0 } },
        { class1, class1, large, small, R { 3, 1 } },
        { class3, class3, small, large, R { 4, 1 } },
        { class3, class3, large, small, R { 4, 0 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CLuckyTryRules::ChooseRole(row.own, row.peer, row.ownID, row.peerID), row.expected);
    EXPECT_EQ(CLuckyTryRules::LuckySocketCount(2), 0);
    EXPECT_EQ(CLuckyTryRules::LuckySocketCount(3), 10);
}

namespace {
// Returns at most count ports, fewer if the scan ends first. The size is tested before
// NextScoutPort is called, so no port is drawn and then thrown away.
std::vector<int> Scan(uint16_t base, size_t count)
{
    CLuckyTryRules::ScanState s;
    CLuckyTryRules::StartScan(s, base);
    std::vector<int> ports;
    uint16_t port = 0;
    while (ports.size() < count && CLuckyTryRules::NextScoutPort(s, port))
        ports.push_back(port);
    return ports;
}
} // namespace

TEST(LuckyTry, ScanOrderTable)
{
    // Each port comes twice, the lower neighbour before the upper, with the distance growing by
    // one: 1000 gives 999, 1001, 998, 1002.
    EXPECT_EQ(Scan(1000, 12), (std::vector<int> { 999, 999, 1001, 1001, 998, 998, 1002, 1002, 997, 997, 1003, 1003 }));
    // From 700 these first ports all lie above the base; 699 is not offered.
    EXPECT_EQ(Scan(700, 8), (std::vector<int> { 701, 701, 702, 702, 703, 703, 704, 704 }));
    // The upper side stops at 65368. At distance 4 the scan would need 65369, so after 65361 it
    // carries on downwards alone with 65360 and 65359.
    EXPECT_EQ(Scan(65365, 18),
        (std::vector<int> { 65364, 65364, 65366, 65366, 65363, 65363, 65367, 65367, 65362, 65362, 65368, 65368,
            65361, 65361, 65360, 65360, 65359, 65359 }));
}

TEST(LuckyTry, ScanEndsAtOffsetLimitAndStaysInRange)
{
    // The bases sit at and near the ends of the port range, where 16-bit arithmetic could wrap,
    // with 1000 and 30000 as ordinary cases.
    for (uint16_t base : { uint16_t(0), uint16_t(1), uint16_t(699), uint16_t(1000), uint16_t(30000),
             uint16_t(65368), uint16_t(65535) }) {
        SCOPED_TRACE(base);
        CLuckyTryRules::ScanState s;
        CLuckyTryRules::StartScan(s, base);
        uint16_t port = 0;
        int calls = 0;
        while (CLuckyTryRules::NextScoutPort(s, port)) {
            ++calls;
            // Stops the test if the scan never finishes. Two sides of about 300 distances, two
            // calls each, make roughly 1200 calls, well under this limit.
            ASSERT_LT(calls, 2000);
            EXPECT_NE(port, 0);
            // Also catches wrap-around: 1 - 2 in 16 bits is 65535, which is 65534 away from base
            // 1.
            EXPECT_LE(std::abs(int(port) - int(base)), 301);
            // The 65368 limit binds only ports above the base. From 65535 the scan goes downwards
            // through ports that are higher than 65368 and still valid.
            if (port > base) {
                EXPECT_LE(port, 65368);
            }
        }
        EXPECT_EQ(s.bFinished, 1);
        EXPECT_FALSE(CLuckyTryRules::NextScoutPort(s, port));
        // 600 is one side alone: 300 distances, each offered twice. A base near either end of the
        // range has just that one side.
        EXPECT_GE(calls, 600);
    }
}

TEST(LuckyTry, RudeLANTriesAndSocketAddresses)
{
    int tries = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(CLuckyTryRules::TakeRudeLANTry(tries));
    // The sixth try is refused and must leave the counter at 5, so refused calls don't keep
    // counting up.
    EXPECT_FALSE(CLuckyTryRules::TakeRudeLANTry(tries));
    EXPECT_EQ(tries, 5);
    struct Row {
        int socket, kind;
    } rows[] = { { 0, 0 }, { 96, 1 }, { 99, 2 }, { 100, 2 }, { 109, 2 }, { 110, 0 }, { 97, 0 }, { -1, 0 } };
    for (const Row& row : rows)
        EXPECT_EQ(CLuckyTryRules::PeerAddressKindForSocket(row.socket), row.kind) << row.socket;
}

TEST(LastActionStep, ConflictRuleTable)
{
    const GlobalID own { 1, 1, 1 }, peer { 1, 1, 2 };
    // A key is a GlobalID plus a number, and both must match for it to be the same attempt. mine
    // equals the held key in the rows where own is this end; { peer, 7 } differs from a held {
    // peer, 100 } by the number alone.
    const GlobalIDPasswd mine { own, 100 }, theirs { peer, 200 }, stranger { GlobalID { 9, 9, 9 }, 1 };
    struct Row {
        int heldStep;
        int mode;
        // The level comparison, this end against the peer. At 1 the peer is the waiter, at -1 this
        // end is, and at 0 the smaller GlobalID is. The refusal codes follow the same cases: -20,
        // -30, then -40 when this end waits and -50 when the peer does.
        int level;
        GlobalID ownID, peerID;
        GlobalIDPasswd key;
        int newStep;
        int result;
        int stepAfter;
    } rows[] = {
        // The held attempt moves forward, never back.
        { 4, 1, 0, own, peer, mine, 4, 0, 4 },
        { 4, 1, 0, own, peer, mine, 14, 0, 14 },
        { 6, 1, 0, own, peer, mine, 4, -10, 6 },
        // A passive item at step 0 takes any attempt.
        { 0, 2, 1, own, peer, stranger, 4, 0, 4 },
        // Conflicts: only the waiter's attempt.
        { 2, 1, 1, own, peer, theirs, 4, 0, 4 },
        { 2, 1, 1, own, peer, stranger, 4, -20, 2 },
        { 4, 1, -1, own, peer, theirs, 4, -30, 4 },
        { 4, 2, -1, peer, own, GlobalIDPasswd { peer, 7 }, 14, 0, 14 },
        { 4, 1, 0, own, peer, theirs, 4, -40, 4 },
        { 2, 1, 0, peer, own, GlobalIDPasswd { own, 7 }, 4, 0, 4 },
        { 2, 1, 0, peer, own, stranger, 4, -50, 2 },
    };
    for (const Row& row : rows) {
        CLastActionStepInfo info;
        const GlobalIDPasswd held { row.ownID, 100 };
        info.Reset(held, 1);
        // Reset leaves the item at step 0, so only other starting steps need a first move. It uses
        // the held key itself and so raises no conflict, which is why empty parties will do.
        if (row.heldStep != 0) {
            ASSERT_EQ(info.ChangeOrReplace(row.heldStep, held, {}, 2), 0);
        }
        CLastActionStepInfo::Parties parties { row.ownID, row.peerID, row.mode, row.level };
        EXPECT_EQ(info.ChangeOrReplace(row.newStep, row.key, parties, 3), row.result) << row.heldStep << "/" << row.level;
        const auto snap = info.Get();
        EXPECT_EQ(snap.nActionStep, row.stepAfter);
        // A refused attempt must change neither the step nor the key; an accepted one brings its
        // own key with it.
        EXPECT_EQ(snap.key, row.result == 0 ? row.key : held);
    }
}

TEST(LastActionStep, PassiveTakeOverKeepsTheTick)
{
    CLastActionStepInfo info;
    info.Reset(GlobalIDPasswd { GlobalID { 1, 1, 1 }, 5 }, 42);
    // Mode 2 is passive. At level 0 this end has the smaller GlobalID and would refuse the peer's
    // key as a conflict, so the take-over below succeeds only because the item is still at step 0.
    CLastActionStepInfo::Parties parties { GlobalID { 1, 1, 1 }, GlobalID { 2, 2, 2 }, 2, 0 };
    ASSERT_EQ(info.ChangeOrReplace(4, GlobalIDPasswd { GlobalID { 2, 2, 2 }, 9 }, parties, 99), 0);
    // The take-over passed 99, yet the tick from Reset stays. The next step under the same key
    // does store its own tick, 120.
    EXPECT_EQ(info.Get().nTick, 42u);
    ASSERT_EQ(info.ChangeOrReplace(6, GlobalIDPasswd { GlobalID { 2, 2, 2 }, 9 }, parties, 120), 0);
    EXPECT_EQ(info.Get().nTick, 120u);
}

TEST(PiercerCalculate, DigitTable)
{
    struct Row {
        int32_t key;
        // Counts how many base-4 digits above the lowest equal it without a break. 21 is 111 in
        // base 4, giving 2; 16 is 100, giving 1. Sixteen digits allow at most 15, as for 0.
        // 0x15555555 has 0 as its top digit and stops at 14. Negative keys give 15 outright.
        int count;
    } rows[] = { { 0, 15 }, { 1, 0 }, { 5, 1 }, { -1, 15 }, { INT32_MIN, 15 }, { 21, 2 }, { 0x55555555, 15 },
        { 0x15555555, 14 }, { 16, 1 } };
    for (const Row& row : rows)
        EXPECT_EQ(CPiercerCalculate::CountEqualLowDigits(row.key), row.count) << row.key;
    int digits[16];
    EXPECT_EQ(CPiercerCalculate::SplitIntoBase4Digits(-5, digits), -1);
    ASSERT_EQ(CPiercerCalculate::SplitIntoBase4Digits(INT32_MAX, digits), 0);
    // Digits are stored lowest first. INT32_MAX has 31 one-bits, so the top pair holds only one of
    // them and gives 1, while the pairs below give 3.
    EXPECT_EQ(digits[15], 1);
    EXPECT_EQ(digits[14], 3);
    ASSERT_EQ(CPiercerCalculate::SplitIntoBase4Digits(6, digits), 0);
    EXPECT_EQ(digits[0], 2);
    EXPECT_EQ(digits[1], 1);
    // The array still held 3 here from INT32_MAX, so a 0 shows that the unused higher digits are
    // written too.
    EXPECT_EQ(digits[2], 0);
}
