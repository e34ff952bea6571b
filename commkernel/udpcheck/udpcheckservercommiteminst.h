// A UDP check server (comm item kind 3): answers check clients from its main
// socket (number 1) and its check sockets (5, 6, ...), and links through its
// server-link socket (2) to the other check servers it is given, so that a
// client can be answered from a second address.
//
// Messages between servers (1410, 1417, 1419, 1422) are accepted only from
// the address and link port of a linked peer, and the 1422 a client asks for
// goes only to a linked peer: the server cannot be used to send datagrams to
// addresses a stranger names.
#pragma once

#include "commkernel/udpcheck/udpcheckcommitembase.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

#include <memory>
#include <string>
#include <vector>

namespace commkernel {

class CUDPCheckServerCommItemInst : public CUDPCheckCommItemBase {
public:
    static constexpr int SOCKETNUMBER_MAIN = 1;
    static constexpr int SOCKETNUMBER_LINK = 2;
    static constexpr int SOCKETNUMBER_FIRSTCHECK = 5;
    static constexpr int PEER_TABLE_SIZE = 10;
    static constexpr uint32_t TIMER_PERIOD_MS = 1000;
    static constexpr uint32_t RELINK_AFTER_MS = 150000;
    static constexpr uint32_t REANNOUNCE_AFTER_MS = 1500;
    static constexpr uint32_t PORTS_REQUEST_EVERY = 31; // timer runs
    // Ports a check socket tries beyond its start before creation gives up.
    static constexpr int MAX_PORT_SEARCH_STEPS = 64;
    static constexpr uint32_t PORT_SEARCH_PAUSE_MS = 100;
    static constexpr int SCOUT_COUNT = 6;
    static constexpr uint32_t SCOUT_PAUSE_MS = 39;
    // Scout requests (1416) taken from one address per window: a check
    // sends at most four, and each makes a peer send six scouts to the
    // address the request came from.
    static constexpr uint32_t SCOUT_REQUESTS_PER_SOURCE = 8;
    static constexpr uint32_t SCOUT_REQUEST_WINDOW_MS = 10000;
    static constexpr size_t SCOUT_SOURCE_TABLE_SIZE = 256;

    // Another check server: no record, announced and waiting for its
    // answer, or linked.
    enum class PeerState : int { PEER_FREE = 0, PEER_LINKING = 1, PEER_LINKED = 2 };
    using enum PeerState;

    // One other check server as this one knows it.
    struct OtherUDPCheckServerInfo {
        PeerState state = PEER_FREE;
        GlobalID globalID;
        int32_t index = -1;
        uint32_t addrNetOrder = 0;
        uint16_t linkPortNetOrder = 0;
        std::vector<uint16_t> checkPorts; // network order, from 1902
        uint32_t useCounter = 0;
        uint32_t tick = 0;
    };

    struct UDPCheckHighSocketInfo {
        std::unique_ptr<CHighSocketUDP> socket;
        uint16_t portNetOrder = 0;
    };

    // Another server to link to: dotted address and link port (host order).
    struct PeerAddress {
        std::string address;
        uint16_t linkPort = 0;
    };

    CUDPCheckServerCommItemInst(OwnIdentityBlock* identity, IKernelClock* clock = nullptr);
    ~CUDPCheckServerCommItemInst() override;

    // Builds, opens, equips and links a check server with its queue thread
    // running; the owner then starts it. Null when any socket cannot be
    // made. Ports in host order.
    static std::unique_ptr<CUDPCheckServerCommItemInst> CreateNewUDPCheckServerCommItem(OwnIdentityBlock* identity,
        const std::string& localAddress, uint16_t mainPort, uint16_t linkPort, uint16_t checkBasePort,
        int checkSocketCount, const std::vector<PeerAddress>& otherServers, IKernelClock* clock = nullptr);

    int GetCommItemKind() const override { return COMMITEM_UDPCHECKSERVER; }
    // Socket kind 2 (UDP) only: -100 otherwise, -200 when the main or link
    // socket exists, -5 when the main socket cannot bind.
    int CreateNewHighSocketLayerInst(int socketKind, const char* localAddress, uint16_t port);
    // The comm-item form: the remaining values are not used.
    int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort, int reportFlag,
        int itemValue, const char* remoteAddress, uint16_t remotePort) override;
    // -1 for fewer than 2 sockets or when no free port is found within the
    // search bound.
    int CreateNewUDPCheckHighSockets(const char* localAddress, uint16_t basePort, int count);
    int CreateNewConnectOtherHighSocket(const char* localAddress, uint16_t linkPort);
    // -100 when the address is already in the table, -110 when it is full,
    // -1 for an address that is not dotted IPv4 text.
    int ConnectToOtherUDPCheckServer(const char* address, uint16_t linkPort);
    int StartCommItemInstanceAction() override;
    int StopCommItemInstanceAction() override;
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t sourceAddress, uint16_t sourcePort, int peerSlot) override;
    int HandleCommItemTimer() override;

    // Round-robin helpers; -1 when nothing can be chosen.
    int SelectOneUDPCheckSocket(int excludedIndex, uint16_t* portNetOrder = nullptr);
    int SelectOtherIPUDPCheckSocketConnectToOtherInfo(uint32_t& addrNetOrder, uint16_t& linkPortNetOrder);
    // A linked peer's check socket for the resource answer: -1 no linked
    // peer, -5 its port list is empty.
    int SelectOtherServerCheckSocket(uint32_t& addrNetOrder, uint16_t& portNetOrder);

    // For hosts and tests.
    std::vector<OtherUDPCheckServerInfo> PeerTable() const;
    std::vector<uint16_t> CheckSocketPorts() const; // network order
    // Peers linked and with a known port list.
    int ReadyPeerCount() const;

protected:
    CHighSocketUDP* SocketByNumber(int socketNumber) override;

private:
    void SendLinkAnnounce(const OtherUDPCheckServerInfo& entry, int32_t memberIndex);
    // The linked peer sending from this address and port, or -1.
    int FindLinkedPeer(uint32_t addrNetOrder, uint16_t portNetOrder) const;
    uint32_t MyAddress() const;

    void DealwithLinkAnnounce(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort);
    void DealwithLinkAnswer(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort);
    void DealwithServerPortsRequest(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort);
    void DealwithServerPortsResponse(const uint8_t* p, uint32_t n);
    void DealwithUDPCheckResourceRequest(uint32_t from, uint16_t fromPort);
    void DealwithSeenSourceRequest(uint32_t answerType, int socketNumber, uint32_t from, uint16_t fromPort);
    void DealwithNatProtectLevelDiffIPUDPCheck(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort);
    void SendNatProtectLevelDiffIPUDPCheckResponse(const uint8_t* p, uint32_t n);
    void DealWithNatProtectLevelOtherUDPCheck(uint32_t answerType, const uint8_t* p, uint32_t n, int socketNumber,
        uint32_t from, uint16_t fromPort);
    void DealwithExtCheckTellDiffIPUDPCheckToSendScoutRequest(const uint8_t* p, uint32_t n, int socketNumber,
        uint32_t from, uint16_t fromPort);
    void DealwithExtCheckSendScoutDataToCertainIPPortRequest(const uint8_t* p, uint32_t n, uint32_t from,
        uint16_t fromPort);
    void DealwithExtCheckSendScoutDataToCertainIPPortResponse(const uint8_t* p, uint32_t n);
    void DealwithExtCheckGetWANPortAfterScoutRequest(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort);
    void DealwithExtCheckGetWANPortAfterScoutInfoBetweenNatExplore(const uint8_t* p, uint32_t n);

    // Check socket index of a socket number, or -1.
    int CheckIndexOfSocket(int socketNumber) const;
    // False once the address has used up its scout requests in this window.
    bool TakeScoutRequest(uint32_t addrNetOrder);

    struct ScoutSource {
        uint32_t addr = 0;
        uint32_t windowStart = 0;
        uint32_t count = 0;
    };
    std::vector<ScoutSource> m_scoutSources; // queue thread only

    std::unique_ptr<CHighSocketUDP> m_linkSocket;

    mutable std::mutex m_checkSocketLock;
    std::vector<UDPCheckHighSocketInfo> m_checkSockets;
    uint32_t m_checkSocketCounter = 0;

    mutable std::mutex m_peerLock;
    std::vector<OtherUDPCheckServerInfo> m_peers;
    uint32_t m_peerCounter = 0;
    uint32_t m_timerTickCounter = 0;
};

} // namespace commkernel
