// Decisions that two members of a P2P session take from their network
// positions before they try to reach each other: same LAN, strategy codes,
// who waits and who connects, and whether the data must (or may at first) go
// through a transfer unit. Pure functions; they keep no state.
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/p2p/netaboutinfo.h"

namespace commkernel {

class CP2PAboutParseClass {
public:
    struct TransferDecision {
        int bSendMustByTransfer = 0;
        int bSendByTransferAndTryP2P = 0;
        int bRecvMustByTransfer = 0;
        int bRecvByTransferAndTryP2P = 0;
        int bShouldSeperateSendAndRecv = 0;
        int bInSameLAN = 0;
        friend bool operator==(const TransferDecision&, const TransferDecision&) = default;
    };

    // 0 same LAN; -5 the WAN addresses differ; -10 the LANs differ (each
    // address masked with its own side's mask).
    static int JudgeWhetherInSameLAN(const NetAboutInfo& own, const NetAboutInfo& peer);
    // 0, 12, 14, 16, 51, 52, 53 or 90 from a NAT status word.
    static int GetConnectionStrategyCode(uint32_t natStatus);
    // 1 own code larger, -1 smaller, 0 equal, same LAN, or a status word with
    // low bits set.
    static int CompareConnectionLevel(const NetAboutInfo& own, const NetAboutInfo& peer);
    // Always 0; the decision goes to `out`.
    static int HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(
        const NetAboutInfo& own, const NetAboutInfo& peer, TransferDecision& out);
    // The code-pair rule alone (own code m, peer code d).
    static void JudgeTransferByStrategyCodes(int m, int d, TransferDecision& out);
    // 1 when this end waits for the peer's connection, 0 when it connects:
    // the lower level waits, and on equal levels the smaller GlobalID.
    static int WhetherShouldLetDestToConnectToMe(
        const NetAboutInfo& own, const NetAboutInfo& peer, const GlobalID& ownID, const GlobalID& peerID);
};

} // namespace commkernel
