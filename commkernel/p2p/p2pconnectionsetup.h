// One member's end of the set-up of a direct UDP path to one other member of
// a P2P session: the exchange of addresses through the conference server,
// the hole punching, the success handshake and the transfer-unit consult.
// It owns no sockets and no timer: the comm item hands it its timer ticks,
// the relayed and direct PDUs it receives and its status reports, and lends
// it sockets through IP2PSetupPort.
//
// Threading: Start, OnTimer, OnRelayedPdu, OnDirectPdu and OnStatusReport
// run on one thread, the comm item's queue thread; relayed PDUs that arrive
// on another thread are queued to it first. IsConnected and
// ChosenHighSocket may be called from any thread. No lock is held while the
// owner entity is called.
#pragma once

#include "commkernel/p2p/ip2psetupport.h"
#include "commkernel/p2p/lastactionstepinfo.h"
#include "commkernel/p2p/luckytryrules.h"
#include "commkernel/p2p/netaboutinfo.h"
#include "commkernel/p2p/p2pidentities.h"
#include "commkernel/p2p/p2ppdu.h"
#include "commkernel/p2p/transferunitinfo.h"

#include <cstdint>
#include <mutex>

namespace commkernel {

// What a P2P comm item carries for its member (its flags, which also travel
// in the set-up PDUs' flags word): sending, receiving, or both.
constexpr int P2PITEM_SEND = 1;
constexpr int P2PITEM_RECV = 16;
constexpr int P2PITEM_SEND_RECV = P2PITEM_SEND | P2PITEM_RECV;
// The flags with which a transfer unit's client item reports a round trip.
constexpr int P2PITEM_TRANSFERUNIT = -1;

class CP2PConnectionSetup {
public:
    struct Config {
        GlobalIDExt destUser;          // the peer
        NetAboutInfo destInfo;
        GlobalIDExt own;               // own GlobalID and nExtInfo
        NetAboutInfo myInfo;           // ports are ignored
        uint32_t ulConfSvrAddrNetOrder = 0;
        uint16_t nConfSvrPortNetOrder = 0;
        SessionID confSessionID;
        P2PSessionCheckWords check;
        int nSetupMode = 1;            // 1 active, 2 passive
        int nCommItemFlags = P2PITEM_SEND_RECV;
        int bInSameLAN = 0;
        int bMustByTransfer = 0;
        int bByTransferAndTryP2P = 0;
    };

    static constexpr int RESETS_AFTER_RESENDS = 36;
    static constexpr uint16_t ANYDATA_PORT = 17899;

    explicit CP2PConnectionSetup(IP2PSetupPort& port);

    // Stores the configuration and starts a new attempt key.
    void SetP2PNecessaryInfo(const Config& config);
    // 0; decides the role and starts the exchange or the LuckyTry.
    int Start();
    // The periodic work (every 1500 ms).
    void OnTimer();
    // A relayed PDU from the flags word on (1504, 1506, 1511, 1514, 1516).
    int OnRelayedPdu(uint32_t type, const uint8_t* data, size_t length);
    // A direct PDU (1507, 1508, 1509, 1512), payload after the type word.
    int OnDirectPdu(uint32_t type, const uint8_t* payload, size_t length, int socketNumber, uint32_t srcAddr,
        uint16_t srcPort);
    // A status report on a socket: the socket's peer follows a new source
    // only when the report comes from the peer this item serves.
    int OnStatusReport(int socketNumber, const GlobalID& reportSender, uint32_t srcAddr, uint16_t srcPort);
    // The socket application frames go through: -1 the main socket.
    int ChosenHighSocket() const;

    bool IsConnected() const;
    int ActionStep() const { return m_step.Get().nActionStep; }
    int WaiterRole() const { return m_bWhetherShouldLetDestToConnectToMe; }
    int NeedPrepareTransferUnit() const { return m_bNeedPrepareP2PTransferUnit; }
    int TransferUnitPrepared() const { return m_bTransferUnitPrepared; }
    int ResendCount() const { return m_nResendCount; }
    CLuckyTryRules::Role LuckyRole() const { return m_role; }
    const NetAboutInfo& DestInfo() const { return m_cfg.destInfo; }

private:
    CLastActionStepInfo::Parties Parties() const;
    int ChangeStep(int step, const GlobalIDPasswd& key);
    bool SenderIsPeer(const GlobalIDExt& sender) const { return sender == m_cfg.destUser; }
    int CheckDirect(const CP2PPdu::Direct& d) const;
    uint32_t PeerAddr() const;
    uint16_t PeerPort() const;
    bool OwnIDSmaller() const { return m_cfg.own.id < m_cfg.destUser.id; }
    void UpdateNeedPrepare();

    CP2PPdu::SetupRequest Block(uint32_t type) const;
    int SendToConfServer(int socketNumber, const CP2PPdu::SetupRequest& r);
    void SendTellMeYourInfo(const GlobalIDPasswd& key);
    void SendShowYouMyInfo(uint32_t assistFlag, int socketNumber, const GlobalIDPasswd& key);
    void SendSuccessAnnouncementByConfSvr(const GlobalIDPasswd& key);
    void SendConsultTransferUnit(uint32_t type);
    void SendConnectToYouNow(const GlobalIDPasswd& key);
    void SendSuccessDirectly(int socketNumber, bool announcement, uint32_t addr, uint16_t port, uint32_t assistFlag,
        const GlobalIDPasswd& key);
    int SendCrazyScoutConnect(int socketNumber, uint32_t addr, uint16_t port, uint32_t mode);
    void SendAnyData(uint16_t portNetOrder);
    void DoSomeThingBeforeSendConnectToYou(bool fromTimer, const GlobalIDPasswd& key);
    void SendStepAnnouncement(const GlobalIDPasswd& key);
    void BeginActive();

    void BeginTryCreateLuckyP2PConnection();
    void PrepareRudeLANHighSocket(bool forced);
    void GiveDestMyPortInfo_LuckyTry(bool forced);
    void LuckyTryDoSomeThingAfterGotDestPortInfo();
    void TryRudeLANConnect();
    void TryCrazyScout();
    void LuckyTrySendSuccessOrSuccessAnnouncement(bool announcement);
    bool EnsureSocket(int socketNumber, bool probe);

    int DealwithGiveThatManYourInfo(const CP2PPdu::Relayed& r);
    int DealwithConnectToThatMan(const CP2PPdu::Relayed& r);
    int DealwithSuccessAnnouncementByConfSvr(const CP2PPdu::Relayed& r);
    int DealwithUseThisTransferSvrApply(const CP2PPdu::Relayed& r);
    int DealwithUseThisTransferSvrResponse(const CP2PPdu::Relayed& r);
    int DealwithConnectToYouNow(const CP2PPdu::Direct& d, uint32_t srcAddr, uint16_t srcPort);
    int DealwithCrazyScoutConnectToYou(const CP2PPdu::Direct& d, int socketNumber, uint32_t srcAddr, uint16_t srcPort);
    int DealwithSuccessDirectly(const CP2PPdu::Direct& d, bool announcement, int socketNumber, uint32_t srcAddr,
        uint16_t srcPort);

    IP2PSetupPort& m_port;
    Config m_cfg;
    CLastActionStepInfo m_step;
    GlobalIDPasswd m_InitialGlobalIDPasswd;
    int m_bWhetherShouldLetDestToConnectToMe = 0;
    int m_nMyRetStrategy = 0;
    int m_nDestRetStrategy = 0;
    int m_nResendCount = 0;
    int m_nAssist2Count = 0;
    int m_bNeedPrepareP2PTransferUnit = 0;
    int m_bTransferUnitPrepared = 0;
    TransferUnitInfo m_TransferUnitInfo;

    // Socket lock: sockets in use, the LuckyTry state and the success choice.
    mutable std::recursive_mutex m_socketLock;
    int m_bConnected = 0;
    int m_nChosenHighSocket = -1;
    int m_nLuckySockets = 0;
    CLuckyTryRules::Role m_role;
    int m_bRudeLANStarted = 0;
    int m_bCrazyScoutStarted = 0;
    int m_nRudeLANTries = 0;
    uint16_t m_nDestRudeLANPort = 0;
    uint16_t m_nReferenceWANPortDestAllOnOtherSide = 0;
    CLuckyTryRules::ScanState m_scan;
    int m_bGotScout = 0;
    int m_nScoutSocket = -1;
    uint16_t m_nScoutPeerPort = 0;
};

} // namespace commkernel
