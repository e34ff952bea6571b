// One member's end of a direct path to one other member of a P2P session:
// the main UDP socket and the extra sockets of the hole punching, the set-up
// exchange (run by CP2PConnectionSetup on this item's queue thread) and the
// path that application frames take once the set-up has chosen a socket.
#pragma once

#include "commkernel/ibasecommiteminterface.h"
#include "commkernel/p2p/ip2psetupport.h"
#include "commkernel/p2p/p2pconnectionsetup.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace commkernel {

class CHighSocketUDP;
class CP2PMainLogicUnitSessionEntity;

class CP2PMainLogicUnitCommItemInst : public IBaseCommItemInterface, public IP2PSetupPort {
public:
    static constexpr uint32_t SETUP_TIMER_MS = 1500;
    static constexpr uint32_t CONFSERVER_PROBE_SIZE = 64;

    explicit CP2PMainLogicUnitCommItemInst(IKernelClock* clock = nullptr);
    ~CP2PMainLogicUnitCommItemInst() override;

    // The values the owner entity knows of the peer and of itself.
    struct NecessaryInfo {
        CP2PConnectionSetup::Config setup;
        CP2PMainLogicUnitSessionEntity* pEntity = nullptr;
        int nMemberIndexInP2PSessionEntity = -1;
        uint32_t nFurtherWord = 0;
    };
    void SetP2PNecessaryInfo(const NecessaryInfo& info);

    int GetCommItemKind() const override { return COMMITEM_P2PMAINLOGICUNIT; }
    int StopCommItemInstanceAction() override;
    int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort, int reportFlag,
        int itemValue, const char* remoteAddress, uint16_t remotePort) override;
    int StartCommItemInstanceAction() override;
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t address, uint16_t port, int peerSlot) override;
    int HandleRemainingCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;
    int HandleConnectionCloseNotice(int, int, int) override { return 0; }
    int OnHighSocketStatusReport(int socketNumber, const SessionID& sessionID, const GlobalID& sender,
        int32_t memberIndex, uint32_t sourceAddress, uint16_t sourcePort, uint32_t memberCheckNum,
        uint32_t roundTripTime, const uint8_t* reportData1, uint32_t length1, const uint8_t* reportData2,
        uint32_t length2) override;
    int DealwithStatusNotice(const SessionID& sessionID, const GlobalID& sender, int32_t memberIndex,
        uint32_t checkNum, uint32_t roundTripTime, uint32_t thirdWord) override;
    int HandleCommItemTimer() override;
    // [7][PDU type][relayed PDU from its flags word on]; handled on this
    // item's queue thread.
    int DealwithConnectionData(const uint8_t* data, uint32_t length) override;
    int SendDataByChosenHighSocket(const uint8_t* frame, uint32_t length, int peerSlot, uint32_t address,
        uint16_t port) override;
    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    bool IsConnected() const { return m_setup.IsConnected(); }
    int ChosenHighSocket() const { return m_setup.ChosenHighSocket(); }
    const GlobalIDExt& DestUser() const { return m_destUser; }
    int CommItemFlags() const { return m_nCommItemFlags; }
    // Where application frames to the peer go: the chosen socket's peer.
    bool PeerOfChosenSocket(uint32_t& address, uint16_t& port) const;

    // IP2PSetupPort
    bool HasSocket(int socketNumber) override;
    bool MakeSocket(int socketNumber) override;
    void CloseSocket(int socketNumber) override;
    uint16_t LocalPortNetOrder(int socketNumber) override;
    int SendPdu(int socketNumber, const std::vector<uint8_t>& pdu, uint32_t addrNetOrder,
        uint16_t portNetOrder) override;
    void ProbeConfServer(int socketNumber) override;
    void SetSocketPeer(int socketNumber, uint32_t addrNetOrder, uint16_t portNetOrder) override;
    void StartKeepAlive(int socketNumber) override;
    void Pause(uint32_t ms) override;
    uint32_t Now() override;
    void P2PConnectionSetupComplete() override;
    int P2PTransferUnitPrepareNow(const TransferUnitInfo& unit, int sendBit, int recvBit) override;
    int GetTransferUnitInfo(TransferUnitInfo& unit) override;

protected:
    // Session frames on a direct path come only from the peer, and once the
    // path is up only from the address and port it was set up with.
    bool AcceptSessionFrameFrom(const GlobalID& sender, uint32_t address, uint16_t port) const override;

private:
    static constexpr int32_t COMMAND_START = 2401;
    static constexpr int32_t COMMAND_RELAYEDPDU = 2402;

    // The main socket (0) or an extra one; null when missing.
    std::shared_ptr<IBaseHighSocketLayer> Socket(int socketNumber) const;
    // Sockets closed by the set-up are shut down here, on the queue thread
    // and outside every lock: a socket's worker may be sending through this
    // item at that moment.
    void ShutDownClosedSockets();

    CP2PConnectionSetup m_setup;
    CP2PMainLogicUnitSessionEntity* m_pEntity = nullptr;
    GlobalIDExt m_destUser;
    int m_nCommItemFlags = 0;
    int m_nMemberIndexInP2PSessionEntity = -1;
    uint32_t m_nFurtherWord = 0;
    uint32_t m_ulConfSvrAddrNetOrder = 0;
    uint16_t m_nConfSvrPortNetOrder = 0;
    uint32_t m_nSocketFlags = 0x11;
    std::string m_localAddress;

    mutable std::mutex m_socketTableLock;
    std::map<int, std::shared_ptr<IBaseHighSocketLayer>> m_extraSockets;
    std::vector<std::shared_ptr<IBaseHighSocketLayer>> m_closedSockets;
    // Present until the item is stopped.
    std::unique_ptr<int> m_pLiveMarker;
};

} // namespace commkernel
