// The arithmetic of hole punching by LuckyTry: which end scans, bursts or
// only tries the LAN, the order in which the scout walks the peer's ports,
// and which peer address each probing socket talks to. Pure functions over a
// small state the comm item keeps under its socket lock.
#pragma once

#include "commkernel/globalid.h"

#include <cstdint>

namespace commkernel {

class CLuckyTryRules {
public:
    // m_nCrazyScoutFlag values.
    static constexpr int SCOUTFLAG_SCAN = 2;
    static constexpr int SCOUTFLAG_BURST = 3;
    static constexpr int SCOUTFLAG_NONE = 4;

    static constexpr int SOCKET_MAIN = 0;
    static constexpr int SOCKET_RUDELAN = 96;
    static constexpr int SOCKET_SCOUT = 99;
    static constexpr int SOCKET_LUCKY_FIRST = 100;
    static constexpr int LUCKY_SOCKET_COUNT = 10;

    static constexpr int RUDELAN_MAX_TRIES = 5;
    static constexpr uint16_t SCAN_MAX_OFFSET = 300;
    static constexpr int SCAN_LOWEST_PORT = 700;    // ports below are not probed downwards
    static constexpr int SCAN_HIGHEST_PORT = 65368; // ports above are not probed upwards

    struct Role {
        int nCrazyScoutFlag = SCOUTFLAG_NONE;
        int bActive = 0;
        friend bool operator==(const Role&, const Role&) = default;
    };

    struct ScanState {
        uint16_t nBasePort = 0; // host order
        uint16_t nOffset = 0;
        int nDirection = 0;     // 0 below the base, 1 above
        int nRepeat = 0;
        int bFinished = 0;
    };

    // The role from both NAT status words and GlobalIDs: an end of mapping
    // class 1 scans and is active; an end whose peer has mapping class 1
    // bursts; with neither, the smaller GlobalID is active.
    static Role ChooseRole(uint32_t ownNatStatus, uint32_t peerNatStatus, const GlobalID& own, const GlobalID& peer);
    // Lucky sockets made once the peer's port information arrives.
    static int LuckySocketCount(int crazyScoutFlag);
    // Restarts the scan around a base port (host order).
    static void StartScan(ScanState& s, uint16_t basePortHostOrder);
    // The next port to probe (host order); false, and the scan marked
    // finished, once the offset reached its limit.
    static bool NextScoutPort(ScanState& s, uint16_t& portHostOrder);
    // True (and the count grown) while a rude-LAN probe may still go out.
    static bool TakeRudeLANTry(int& tries);
    static bool IsLuckySocket(int socketNumber);
    // Which of the peer's addresses a probing socket answers at: 1 LAN (the
    // rude-LAN socket), 2 WAN (scout and lucky sockets), 0 none.
    static int PeerAddressKindForSocket(int socketNumber);
};

} // namespace commkernel
