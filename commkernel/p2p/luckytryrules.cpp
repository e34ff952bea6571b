#include "commkernel/p2p/luckytryrules.h"

namespace commkernel {

CLuckyTryRules::Role CLuckyTryRules::ChooseRole(
    uint32_t ownNatStatus, uint32_t peerNatStatus, const GlobalID& own, const GlobalID& peer)
{
    Role r;
    if ((ownNatStatus & 0xFF00) == 0x100) {
        r.nCrazyScoutFlag = SCOUTFLAG_SCAN;
        r.bActive = 1;
    }
    if ((peerNatStatus & 0xFF00) == 0x100)
        r.nCrazyScoutFlag = SCOUTFLAG_BURST;
    if (r.nCrazyScoutFlag == SCOUTFLAG_NONE && own < peer)
        r.bActive = 1;
    return r;
}

int CLuckyTryRules::LuckySocketCount(int crazyScoutFlag)
{
    return crazyScoutFlag == SCOUTFLAG_SCAN ? 0 : LUCKY_SOCKET_COUNT;
}

void CLuckyTryRules::StartScan(ScanState& s, uint16_t basePortHostOrder)
{
    s.nBasePort = basePortHostOrder;
    s.nOffset = 0;
    s.nDirection = 0;
    s.nRepeat = 0;
}

bool CLuckyTryRules::NextScoutPort(ScanState& s, uint16_t& portHostOrder)
{
    if (s.bFinished)
        return false;
    if (s.nOffset >= SCAN_MAX_OFFSET) {
        s.bFinished = 1;
        return false;
    }
    // Each candidate is probed in two consecutive rounds, alternating below
    // and above the base, one port further out after each pair of sides.
    // Computed without 16-bit wrap: near either end of the port range a
    // wrapped candidate would land at the other end (or on port 0).
    const int base = s.nBasePort;
    int offset = s.nOffset;
    if (s.nRepeat >= 2) {
        if (s.nDirection == 1) {
            ++offset;
            s.nDirection = 0;
        } else {
            s.nDirection = 1;
        }
        s.nRepeat = 0;
    }
    int port;
    if (s.nDirection == 1) {
        port = base + offset + 1;
        if (port > SCAN_HIGHEST_PORT) {
            ++offset;
            s.nDirection = 0;
            s.nRepeat = 0;
            port = base - offset - 1;
        }
    } else {
        port = base - offset - 1;
        if (port < SCAN_LOWEST_PORT) {
            s.nDirection = 1;
            s.nRepeat = 0;
            port = base + offset + 1;
        }
    }
    s.nOffset = uint16_t(offset);
    ++s.nRepeat;
    portHostOrder = uint16_t(port);
    return true;
}

bool CLuckyTryRules::TakeRudeLANTry(int& tries)
{
    if (tries >= RUDELAN_MAX_TRIES)
        return false;
    ++tries;
    return true;
}

bool CLuckyTryRules::IsLuckySocket(int socketNumber)
{
    return socketNumber >= SOCKET_LUCKY_FIRST && socketNumber < SOCKET_LUCKY_FIRST + LUCKY_SOCKET_COUNT;
}

int CLuckyTryRules::PeerAddressKindForSocket(int socketNumber)
{
    if (socketNumber == SOCKET_RUDELAN)
        return 1;
    if (socketNumber == SOCKET_SCOUT || IsLuckySocket(socketNumber))
        return 2;
    return 0;
}

} // namespace commkernel
