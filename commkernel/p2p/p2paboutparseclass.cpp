/*
 * Turns the NAT status words and addresses of two ends into decisions that each end can work out
 * alone. A status word becomes a strategy code; comparing the two codes settles who waits, and the
 * same pair decides how far a transfer unit is needed. On both paths the same-LAN test comes first
 * and the low status bits second, so the codes count only when neither applies.
 */
#include "commkernel/p2p/p2paboutparseclass.h"

#include "commkernel/kernellog.h"

namespace commkernel {

namespace {

constexpr int P2P_LOG_LEVEL = 3569;

int CodeForProtection(uint32_t protection, int level1, int level2, int level3, int level4)
{
    switch (protection) {
    case 0x10000:
        return level1;
    case 0x20000:
        return level2;
    case 0x30000:
        return level3;
    case 0x40000:
        return level4;
    default:
        return 0;
    }
}

} // namespace

int CP2PAboutParseClass::JudgeWhetherInSameLAN(const NetAboutInfo& own, const NetAboutInfo& peer)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO CP2PAboutParseClass::JudgeWhetherInSameLAN--ulWANAddrNetOrder(%u-%u)--ulLANAddrNetOrder(%u-%u)--"
        "ulAddrNetMaskNetOrder(%u-%u)",
        own.ulWANAddrNetOrder, peer.ulWANAddrNetOrder, own.ulLANAddrNetOrder, peer.ulLANAddrNetOrder,
        own.ulAddrNetMaskNetOrder, peer.ulAddrNetMaskNetOrder);
    if (own.ulWANAddrNetOrder != peer.ulWANAddrNetOrder)
        return -5;
    if ((own.ulLANAddrNetOrder & own.ulAddrNetMaskNetOrder) != (peer.ulLANAddrNetOrder & peer.ulAddrNetMaskNetOrder))
        return -10;
    return 0;
}

int CP2PAboutParseClass::GetConnectionStrategyCode(uint32_t natStatus)
{
    const uint32_t presence = natStatus & 0xF0;
    const uint32_t mapping = natStatus & 0xFF00;
    const uint32_t protection = natStatus & 0xFF0000;
    // Status 0x20120 has presence 0x20, mapping 0x100 and protection 0x20000, which gives 16;
    // 0x30220 fails this test and gets 53 from the mapping 0x200 branch.
    if (presence == 0x10 || (presence == 0x20 && mapping == 0x100))
        return CodeForProtection(protection, 12, 16, 52, 14);
    if (presence != 0x20)
        return 0;
    if (mapping == 0x200)
        return CodeForProtection(protection, 0, 0, 53, 0);
    if (mapping == 0x300 || mapping == 0x400 || mapping == 0x500)
        return CodeForProtection(protection, 51, 90, 90, 90);
    return 0;
}

int CP2PAboutParseClass::CompareConnectionLevel(const NetAboutInfo& own, const NetAboutInfo& peer)
{
    if (JudgeWhetherInSameLAN(own, peer) == 0)
        return 0;
    // Counting as equal here leaves the choice of the waiter to the GlobalIDs alone.
    if (own.LowBits() || peer.LowBits())
        return 0;
    const int m = GetConnectionStrategyCode(own.nNatStatus);
    const int d = GetConnectionStrategyCode(peer.nNatStatus);
    WriteCommonLog(nullptr, 130, "OOOOOOOO CompareConnectionLevel return MyRetStrategy=%d and DestRetStrategy=%d", m, d);
    return m > d ? 1 : (m < d ? -1 : 0);
}

void CP2PAboutParseClass::JudgeTransferByStrategyCodes(int m, int d, TransferDecision& out)
{
    // The caller has cleared out, so returning early means that no transfer unit is needed.
    if (m < 50 || d < 50)
        return;
    // The pairs 52/52, 52/53 and 53/52 go without a transfer unit; 53/53 is not among them and
    // reaches the last two lines.
    if ((m == 52 && (d == 52 || d == 53)) || (d == 52 && (m == 52 || m == 53)))
        return;
    // With 51 against 90 this end must send by transfer, while its receiving booleans stay 0; 51
    // against 51 only separates the directions.
    if (m == 51) {
        out.bShouldSeperateSendAndRecv = 1;
        if (d != 51)
            out.bSendMustByTransfer = 1;
        return;
    }
    if (d == 51) {
        out.bRecvMustByTransfer = 1;
        out.bShouldSeperateSendAndRecv = 1;
        return;
    }
    out.bSendByTransferAndTryP2P = 1;
    out.bRecvByTransferAndTryP2P = 1;
}

int CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(
    const NetAboutInfo& own, const NetAboutInfo& peer, TransferDecision& out)
{
    out = TransferDecision {};
    if (JudgeWhetherInSameLAN(own, peer) == 0) {
        out.bInSameLAN = 1;
        return 0;
    }
    if (own.LowBits() || peer.LowBits()) {
        out.bSendMustByTransfer = 1;
        out.bRecvMustByTransfer = 1;
        return 0;
    }
    JudgeTransferByStrategyCodes(GetConnectionStrategyCode(own.nNatStatus), GetConnectionStrategyCode(peer.nNatStatus), out);
    return 0;
}

int CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(
    const NetAboutInfo& own, const NetAboutInfo& peer, const GlobalID& ownID, const GlobalID& peerID)
{
    const int c = CompareConnectionLevel(own, peer);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO WhetherShouldLetDestToConnectToMe----CompareConnectionLevel return %d", c);
    // Swapping the ends flips the sign of c and the order of the ids, so two ends with the same
    // data and different ids get opposite answers.
    return (c < 0 || (c == 0 && ownID < peerID)) ? 1 : 0;
}

} // namespace commkernel
