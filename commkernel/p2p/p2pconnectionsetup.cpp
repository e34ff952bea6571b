/*
 * Drives one P2P comm item from first contact to a connected socket. One track exchanges steps and
 * keys through the conf server and finishes with direct PDUs on socket 0; the other, LuckyTry,
 * probes from extra sockets and is started when a transfer boolean is set. Start sends the opening
 * requests, received PDUs move the tracks on, and OnTimer repeats what is still unanswered.
 * SetP2PNecessaryInfo must run before Start, because it supplies the config and the key of this
 * end's own attempt. The first success on either track sets m_bConnected under the socket lock and
 * reports completion.
 */
#include "commkernel/p2p/p2pconnectionsetup.h"

#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/p2p/p2paboutparseclass.h"

#include <cstring>

namespace commkernel {

namespace {

constexpr int P2P_LOG_LEVEL = 3569;

// DealwithConnectToThatMan branches on these: 1 advances the step, 2 asks only for a packet
// towards the sender, 3 opens the LAN probe, and 4 and 5 bring ports for the crazy scout. The
// direct success PDUs use the same field with a meaning of their own, see SendSuccessDirectly.
enum AssistFlag : uint32_t {
    ASSISTFLAG_NORMAL = 1,
    ASSISTFLAG_ASSIST = 2,
    ASSISTFLAG_RUDELANCONNECT = 3,
    ASSISTFLAG_FROMDESTALLSIDE = 4,
    ASSISTFLAG_BYMAINHIGHSOCKETLAYER = 5,
};

// The bytes are placed by shifting, so the result does not depend on the machine's byte order:
// 0x1234 is stored as 0x12, 0x34.
uint16_t ToNetOrder(uint16_t hostOrder)
{
    const uint8_t b[2] = { uint8_t(hostOrder >> 8), uint8_t(hostOrder) };
    uint16_t v;
    std::memcpy(&v, b, 2);
    return v;
}

uint16_t ToHostOrder(uint16_t netOrder)
{
    uint8_t b[2];
    std::memcpy(b, &netOrder, 2);
    return uint16_t((b[0] << 8) | b[1]);
}

bool IsStrategy52Or53(int code) { return code == 52 || code == 53; }

} // namespace

CP2PConnectionSetup::CP2PConnectionSetup(IP2PSetupPort& port)
    : m_port(port)
{
    m_step.Reset(m_InitialGlobalIDPasswd, m_port.Now());
}

void CP2PConnectionSetup::SetP2PNecessaryInfo(const Config& config)
{
    m_cfg = config;
    // Requests carry this info with zero ports; the peer takes the ports from nLocalPortNetOrder
    // and nSeenPortNetOrder of the relayed PDU instead.
    m_cfg.myInfo.nWANPortNetOrder = 0;
    m_cfg.myInfo.nLANPortNetOrder = 0;
    const uint32_t now = m_port.Now();
    // The tick is part of the key, so attempts begun at different ticks by the same member are
    // told apart and a late PDU of an older one does not pass as the current attempt.
    m_InitialGlobalIDPasswd = GlobalIDPasswd { m_cfg.own.id, int32_t(now) };
    m_step.Reset(m_InitialGlobalIDPasswd, now);
    m_bNeedPrepareP2PTransferUnit = 0;
    // An item without a transfer boolean can still come to need a unit later, through the reset
    // branch of OnTimer.
    if (m_cfg.bMustByTransfer || m_cfg.bByTransferAndTryP2P)
        UpdateNeedPrepare();
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO SetP2PNecessaryInfo: m_bNeedPrepareP2PTransferUnit=%d and m_bInSameLAN=%d",
        m_bNeedPrepareP2PTransferUnit, m_cfg.bInSameLAN);
}

// A send item consults; an item for both directions only when its GlobalID
// is the smaller, so that one end of the pair asks.
void CP2PConnectionSetup::UpdateNeedPrepare()
{
    // The flag is raised here and not cleared, so a call for a receive-only item leaves an earlier
    // result standing.
    const bool send = m_cfg.nCommItemFlags & P2PITEM_SEND;
    const bool recv = m_cfg.nCommItemFlags & P2PITEM_RECV;
    if ((send && !recv) || (send && recv && OwnIDSmaller()))
        m_bNeedPrepareP2PTransferUnit = 1;
}

CLastActionStepInfo::Parties CP2PConnectionSetup::Parties() const
{
    // The level is worked out anew on each call because DealwithConnectToYouNow can replace the
    // peer's address in destInfo, which may change the same-LAN result.
    return CLastActionStepInfo::Parties { m_cfg.own.id, m_cfg.destUser.id, m_cfg.nSetupMode,
        CP2PAboutParseClass::CompareConnectionLevel(m_cfg.myInfo, m_cfg.destInfo) };
}

int CP2PConnectionSetup::ChangeStep(int step, const GlobalIDPasswd& key)
{
    return m_step.ChangeOrReplace(step, key, Parties(), m_port.Now());
}

int CP2PConnectionSetup::Start()
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter CP2PMainLogicUnitCommItemInst::StartCommItemInstanceAction");
    m_port.ProbeConfServer(0);
    // Must be set before BeginActive, which picks both the first step and the first request by it.
    m_bWhetherShouldLetDestToConnectToMe = CP2PAboutParseClass::WhetherShouldLetDestToConnectToMe(
        m_cfg.myInfo, m_cfg.destInfo, m_cfg.own.id, m_cfg.destUser.id);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Set m_bWhetherShouldLetDestToConnectToMe=%d and m_nP2PConnectionSetupMode=%d",
        m_bWhetherShouldLetDestToConnectToMe, m_cfg.nSetupMode);
    // Both codes are kept because the sending functions test them for 51, 52 and 53.
    m_nMyRetStrategy = CP2PAboutParseClass::GetConnectionStrategyCode(m_cfg.myInfo.nNatStatus);
    m_nDestRetStrategy = CP2PAboutParseClass::GetConnectionStrategyCode(m_cfg.destInfo.nNatStatus);
    // A transfer boolean selects LuckyTry whatever the set-up mode is. A passive end without one
    // starts neither track and waits for the peer's PDUs.
    if (m_cfg.bMustByTransfer || m_cfg.bByTransferAndTryP2P)
        BeginTryCreateLuckyP2PConnection();
    else if (m_cfg.nSetupMode == 1)
        BeginActive();
    if (m_bNeedPrepareP2PTransferUnit) {
        // The unit info has to be fetched first, since SendConsultTransferUnit copies
        // m_TransferUnitInfo into the request.
        m_port.GetTransferUnitInfo(m_TransferUnitInfo);
        if (!IsConnected() && !m_bTransferUnitPrepared)
            SendConsultTransferUnit(PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST);
    }
    return 0;
}

void CP2PConnectionSetup::BeginActive()
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter BeginP2PConnectionSetup_Active and m_bWhetherShouldLetDestToConnectToMe=%d",
        m_bWhetherShouldLetDestToConnectToMe);
    // A waiting end shows its info at step 4. A connecting end asks at step 2, and the waiter's
    // info then takes it to step 6.
    const int step = m_bWhetherShouldLetDestToConnectToMe ? CLastActionStepInfo::STEP_SHOWED_MY_INFO
                                                          : CLastActionStepInfo::STEP_ASKED_WAITER_INFO;
    const int r = ChangeStep(step, m_InitialGlobalIDPasswd);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "************************BeginP2PConnectionSetup_Active: ChangeOrReplaceLastActionStep to %d and return %d", step, r);
    // The step is recorded before anything is sent, so a quick reply finds it in place. A refusal
    // means that another attempt holds the record or that this one is further on, and then nothing
    // goes out.
    if (r != 0)
        return;
    if (m_bWhetherShouldLetDestToConnectToMe)
        SendShowYouMyInfo(ASSISTFLAG_NORMAL, 0, m_InitialGlobalIDPasswd);
    else
        SendTellMeYourInfo(m_InitialGlobalIDPasswd);
}

bool CP2PConnectionSetup::IsConnected() const
{
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    return m_bConnected;
}

int CP2PConnectionSetup::ChosenHighSocket() const
{
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    return m_nChosenHighSocket;
}

uint32_t CP2PConnectionSetup::PeerAddr() const
{
    // PeerAddr and PeerPort must choose by the same flag, or a LAN address would be paired with a
    // WAN port.
    return m_cfg.bInSameLAN ? m_cfg.destInfo.ulLANAddrNetOrder : m_cfg.destInfo.ulWANAddrNetOrder;
}

uint16_t CP2PConnectionSetup::PeerPort() const
{
    return m_cfg.bInSameLAN ? m_cfg.destInfo.nLANPortNetOrder : m_cfg.destInfo.nWANPortNetOrder;
}

// ---- Sending ----

CP2PPdu::SetupRequest CP2PConnectionSetup::Block(uint32_t type) const
{
    // Fills what the set-up requests have in common; each sender adds the key, assist flag or unit
    // its type needs. The flags are the item flags unless SendConsultTransferUnit overwrites them.
    CP2PPdu::SetupRequest r;
    r.type = type;
    r.confSessionID = m_cfg.confSessionID;
    r.dest = m_cfg.destUser;
    r.check = m_cfg.check;
    r.flags = uint32_t(m_cfg.nCommItemFlags);
    r.sender = m_cfg.own;
    r.info = m_cfg.myInfo;
    return r;
}

int CP2PConnectionSetup::SendToConfServer(int socketNumber, const CP2PPdu::SetupRequest& r)
{
    // The target is fixed but the socket still matters: the port the server sees belongs to the
    // sending socket, and the peer receives it as nSeenPortNetOrder.
    return m_port.SendPdu(socketNumber, CP2PPdu::SetupRequestPdu(r), m_cfg.ulConfSvrAddrNetOrder, m_cfg.nConfSvrPortNetOrder);
}

void CP2PConnectionSetup::SendTellMeYourInfo(const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter SendTellMeYourInfoAndIWantToConnectYou_Request");
    CP2PPdu::SetupRequest r = Block(PDUTYPE_P2PCONNECTION_TELLMEYOURINFOANDIWANTTOCONNECTYOU_REQUEST);
    r.key = key;
    SendToConfServer(0, r);
}

void CP2PConnectionSetup::SendShowYouMyInfo(uint32_t assistFlag, int socketNumber, const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter SendShowYouMyInfoAndIWaitYourConnection_Request: -- nAssistFlag=%d", int(assistFlag));
    // A code-53 end lets the first two assist requests pass unsent.
    if (assistFlag == ASSISTFLAG_ASSIST && m_nMyRetStrategy == 53 && ++m_nAssist2Count <= 2)
        return;
    CP2PPdu::SetupRequest r = Block(PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST);
    r.key = key;
    r.nAssistFlag = assistFlag;
    // This is the port of the socket the request leaves from. For the rude-LAN socket it is the
    // port the peer will probe on the LAN.
    r.nLocalPortNetOrder = m_port.LocalPortNetOrder(socketNumber);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO SendShowYouMyInfoAndIWaitYourConnection_Request: -- nMyLanPortNetOrder=%d",
        int(r.nLocalPortNetOrder));
    SendToConfServer(socketNumber, r);
}

void CP2PConnectionSetup::SendSuccessAnnouncementByConfSvr(const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter SendSuccessAnnouncementByConfSvr_Request");
    CP2PPdu::SetupRequest r = Block(PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_REQUEST);
    r.key = key;
    SendToConfServer(0, r);
}

void CP2PConnectionSetup::SendConsultTransferUnit(uint32_t type)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        type == PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST ? "OOOOOOOO Enter SendConsultTransferUnitInfoRequest"
                                                                       : "OOOOOOOO Enter SendConsultTransferUnitInfoResponse");
    CP2PPdu::SetupRequest r = Block(type);
    r.flags = type == PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST ? 1 : 16;
    // A response carries the unit taken from the request, and the asking end compares it with its
    // own proposal.
    r.unit = m_TransferUnitInfo;
    SendToConfServer(0, r);
}

void CP2PConnectionSetup::SendConnectToYouNow(const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO SendConnectToYouNow_Request and ulDestAddrNetOrder=%d--nDestPortNetOrder=%d",
        int(PeerAddr()), int(PeerPort()));
    // This PDU goes straight to the peer from socket 0. It carries the key so that the receiver
    // can apply the step rules to it, and the receiver learns the address to answer from the
    // packet's source.
    CP2PPdu::Direct d;
    d.type = PDUTYPE_P2PCONNECTION_CONNECTTOYOUNOW_REQUEST;
    d.check = m_cfg.check;
    d.sender = m_cfg.own;
    d.key = key;
    m_port.SendPdu(0, CP2PPdu::DirectPdu(d), PeerAddr(), PeerPort());
}

void CP2PConnectionSetup::SendSuccessDirectly(int socketNumber, bool announcement, uint32_t addr, uint16_t port,
    uint32_t assistFlag, const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO Enter SendSuccessOrSuccessAnnouncementDirectly_Request-----bIsAnnouncement=%d and ulRemoteAddrNetOrder=%u and "
        "nRemotePortNetOrder=%u",
        int(announcement), addr, unsigned(port));
    CP2PPdu::Direct d;
    d.type = announcement ? PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTDIRECTLY_REQUEST : PDUTYPE_P2PCONNECTION_SUCCESSDIRECTLY_REQUEST;
    d.check = m_cfg.check;
    d.sender = m_cfg.own;
    d.key = key;
    // The receiver tells the tracks apart by this value: 0 sends the key through the step rules, 1
    // marks LuckyTry and skips them.
    d.nAssistFlag = assistFlag;
    m_port.SendPdu(socketNumber, CP2PPdu::DirectPdu(d), addr, port);
}

int CP2PConnectionSetup::SendCrazyScoutConnect(int socketNumber, uint32_t addr, uint16_t port, uint32_t mode)
{
    // TryCrazyScout goes through all ten lucky socket numbers, including those that could not be
    // made, and relies on this check to pass over them.
    if (!m_port.HasSocket(socketNumber))
        return -5;
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGGG SendCrazyScoutConnect and ulDestAddrNetOrder=%d--nDestPort=%d", int(addr), int(port));
    CP2PPdu::Direct d;
    d.type = PDUTYPE_P2PCONNECTION_CRAZYSCOUTCONNECT;
    d.check = m_cfg.check;
    d.sender = m_cfg.own;
    d.nMode = mode;
    const auto pdu = CP2PPdu::DirectPdu(d);
    // The same PDU is sent twice with one pause between, so a burst over ten sockets makes up to
    // 20 sends and ten pauses.
    m_port.SendPdu(socketNumber, pdu, addr, port);
    m_port.Pause(69);
    m_port.SendPdu(socketNumber, pdu, addr, port);
    return 0;
}

void CP2PConnectionSetup::SendAnyData(uint16_t portNetOrder)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO SendAnyDataToDestUserIPPort ulDestAddrNetOrder=%u and nDestPortNetOrder=%u",
        PeerAddr(), unsigned(portNetOrder));
    // What counts is that a packet leaves for the peer: a NAT or firewall on this side may then
    // let packets from that address and port come in.
    m_port.SendPdu(0, CP2PPdu::AnyDataPdu(), PeerAddr(), portNetOrder);
}

void CP2PConnectionSetup::DoSomeThingBeforeSendConnectToYou(bool fromTimer, const GlobalIDPasswd& key)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter CP2PMainLogicUnitCommItemInst::DoSomeThingBeforeSendConnectToYou_Request");
    // With codes 52 or 53 on both ends the peer is asked for help first; its answer to an assist
    // request is a packet sent this way. A pair such as 12 and 52 skips this.
    if (IsStrategy52Or53(m_nMyRetStrategy) && IsStrategy52Or53(m_nDestRetStrategy))
        SendShowYouMyInfo(ASSISTFLAG_ASSIST, 0, key);
    // On the same LAN the help is requested with the timer's repeats and not with the first
    // connect.
    if (fromTimer && m_cfg.bInSameLAN)
        SendShowYouMyInfo(ASSISTFLAG_ASSIST, 0, key);
}

void CP2PConnectionSetup::SendStepAnnouncement(const GlobalIDPasswd& key)
{
    // The equality is deliberate in effect: an item with both the send and the receive flag does
    // not match and announces directly, even with code 51.
    if (m_cfg.nCommItemFlags == P2PITEM_RECV && m_nMyRetStrategy == 51)
        SendSuccessAnnouncementByConfSvr(key);
    else
        SendSuccessDirectly(0, true, PeerAddr(), PeerPort(), 0, key);
}

// ---- Timer ----

void CP2PConnectionSetup::OnTimer()
{
    // The count grows by one for each repeat in steps 2, 4, 6 and 14. Past the limit the attempt
    // is given up and the record goes back to this end's own key.
    if (m_nResendCount > RESETS_AFTER_RESENDS) {
        // After the transfer booleans were judged too optimistic, a send
        // item consults a transfer unit anyway.
        UpdateNeedPrepare();
        if (m_bNeedPrepareP2PTransferUnit)
            m_port.GetTransferUnitInfo(m_TransferUnitInfo);
        // Back at step 0, a passive end can again take up a key that it would have refused while
        // another attempt was under way.
        m_step.Reset(m_InitialGlobalIDPasswd, m_port.Now());
        m_nResendCount = 0;
    }
    // One copy serves the whole switch, so the key sent belongs to the step chosen even if a PDU
    // changes the record meanwhile.
    const auto snap = m_step.Get();
    switch (snap.nActionStep) {
    case CLastActionStepInfo::STEP_ASKED_WAITER_INFO:
        SendTellMeYourInfo(snap.key);
        ++m_nResendCount;
        break;
    case CLastActionStepInfo::STEP_SHOWED_MY_INFO:
        SendShowYouMyInfo(ASSISTFLAG_NORMAL, 0, snap.key);
        // At this protection level the waiting end also sends a packet of its own towards the
        // peer. The port is converted because SendAnyData takes network order.
        if (m_cfg.myInfo.ProtectionPart() == 0x20000)
            SendAnyData(ToNetOrder(ANYDATA_PORT));
        ++m_nResendCount;
        break;
    case CLastActionStepInfo::STEP_CONNECTING:
        DoSomeThingBeforeSendConnectToYou(true, snap.key);
        SendConnectToYouNow(snap.key);
        ++m_nResendCount;
        break;
    case CLastActionStepInfo::STEP_ANNOUNCING:
        SendStepAnnouncement(snap.key);
        ++m_nResendCount;
        break;
    // Steps 0 and 16 have nothing to repeat.
    default:
        break;
    }
    // The test stands after the switch, so step repeats go on until the step itself moves, while
    // probing and consulting below stop with the connection.
    if (IsConnected())
        return;
    // An active end repeats its opening requests until the peer's ports arrive;
    // DealwithConnectToThatMan then sets the two started flags.
    if (m_role.bActive) {
        if (!m_bRudeLANStarted)
            PrepareRudeLANHighSocket(true);
        if (m_role.nCrazyScoutFlag != CLuckyTryRules::SCOUTFLAG_NONE && !m_bCrazyScoutStarted)
            GiveDestMyPortInfo_LuckyTry(true);
    }
    // Once a scout PDU has been taken up, probing ends and the active end repeats its announcement
    // on that socket instead.
    if (!m_bGotScout) {
        if (m_bRudeLANStarted)
            TryRudeLANConnect();
        if (m_bCrazyScoutStarted)
            TryCrazyScout();
    } else if (m_role.bActive) {
        LuckyTrySendSuccessOrSuccessAnnouncement(true);
    }
    if (!m_bTransferUnitPrepared && m_bNeedPrepareP2PTransferUnit)
        SendConsultTransferUnit(PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST);
}

// ---- LuckyTry ----

bool CP2PConnectionSetup::EnsureSocket(int socketNumber, bool probe)
{
    // Test and creation share one hold of the lock, so two threads cannot both make the same
    // socket. The mutex is recursive, which lets a caller that already holds it come in.
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    if (m_port.HasSocket(socketNumber))
        return true;
    if (!m_port.MakeSocket(socketNumber))
        return false;
    // Reached only for a new socket, so the timer's repeated calls add no probes.
    if (probe)
        m_port.ProbeConfServer(socketNumber);
    return true;
}

void CP2PConnectionSetup::BeginTryCreateLuckyP2PConnection()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_socketLock);
        // If the own mapping part is 0x100 and the peer's is 0x300, this end scans and is active.
        // The peer computes with the ends swapped and gets burst and inactive.
        m_role = CLuckyTryRules::ChooseRole(m_cfg.myInfo.nNatStatus, m_cfg.destInfo.nNatStatus, m_cfg.own.id, m_cfg.destUser.id);
    }
    // An inactive end sends nothing here; it answers with its own requests when those of the
    // active end arrive.
    if (m_role.bActive) {
        PrepareRudeLANHighSocket(true);
        GiveDestMyPortInfo_LuckyTry(true);
    }
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "GGGGGG BeginTryCreateLuckyP2PConnection and m_bNeedStartTryLuckP2PConnectionActive=%d----m_nCrazyScoutFlag=%d",
        m_role.bActive, m_role.nCrazyScoutFlag);
}

void CP2PConnectionSetup::PrepareRudeLANHighSocket(bool forced)
{
    if (m_bRudeLANStarted && !forced)
        return;
    // The request leaves from the rude-LAN socket itself so that it reports that socket's port.
    // The socket is made once, while the request goes out on each call.
    if (EnsureSocket(CLuckyTryRules::SOCKET_RUDELAN, true))
        SendShowYouMyInfo(ASSISTFLAG_RUDELANCONNECT, CLuckyTryRules::SOCKET_RUDELAN, m_InitialGlobalIDPasswd);
}

void CP2PConnectionSetup::GiveDestMyPortInfo_LuckyTry(bool forced)
{
    if (m_role.nCrazyScoutFlag == CLuckyTryRules::SCOUTFLAG_NONE || (m_bCrazyScoutStarted && !forced))
        return;
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG GiveDestMyPortInfo_LuckyTry 1111111111");
    // A scanning end sends from the scout socket, so that the peer learns the port its burst must
    // hit. A bursting end sends from the main socket, whose seen port becomes the base of the
    // peer's scan.
    if (m_role.nCrazyScoutFlag == CLuckyTryRules::SCOUTFLAG_SCAN) {
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG GiveDestMyPortInfo_LuckyTry 2222222222");
        if (EnsureSocket(CLuckyTryRules::SOCKET_SCOUT, false))
            SendShowYouMyInfo(ASSISTFLAG_FROMDESTALLSIDE, CLuckyTryRules::SOCKET_SCOUT, m_InitialGlobalIDPasswd);
    } else {
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG GiveDestMyPortInfo_LuckyTry 3333333333");
        SendShowYouMyInfo(ASSISTFLAG_BYMAINHIGHSOCKETLAYER, 0, m_InitialGlobalIDPasswd);
    }
}

void CP2PConnectionSetup::LuckyTryDoSomeThingAfterGotDestPortInfo()
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG Enter LuckyTryDoSomeThingAfterGotDestPortInfo");
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    // Repeated port PDUs find the sockets already made and stop here.
    if (m_nLuckySockets != 0)
        return;
    const int n = CLuckyTryRules::LuckySocketCount(m_role.nCrazyScoutFlag);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG LuckyTryDoSomeThingAfterGotDestPortInfo and nCreateCount=%d", n);
    // For a scanning end n is 0. Only sockets really made are counted, so if all fail the count
    // stays 0 and the next PDU tries again.
    for (int i = 0; i < n; ++i)
        if (m_port.MakeSocket(CLuckyTryRules::SOCKET_LUCKY_FIRST + i))
            ++m_nLuckySockets;
}

void CP2PConnectionSetup::TryRudeLANConnect()
{
    // Tries from the timer and from arriving PDUs share one count, so they stop at
    // RUDELAN_MAX_TRIES, which is 5, taken together.
    if (CLuckyTryRules::TakeRudeLANTry(m_nRudeLANTries))
        SendCrazyScoutConnect(CLuckyTryRules::SOCKET_RUDELAN, m_cfg.destInfo.ulLANAddrNetOrder, m_nDestRudeLANPort, 1);
}

void CP2PConnectionSetup::TryCrazyScout()
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGG Enter TryCrazyScout");
    // The timer and the PDU handler both advance m_scan, so the lock covers taking a port and
    // sending to it.
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    if (m_scan.bFinished || m_role.nCrazyScoutFlag == CLuckyTryRules::SCOUTFLAG_NONE)
        return;
    if (m_role.nCrazyScoutFlag == CLuckyTryRules::SCOUTFLAG_SCAN) {
        uint16_t port = 0;
        // One call yields one port. From base 5000 successive calls give 4999 twice, 5001 twice,
        // 4998 twice, then 5002 twice.
        if (!CLuckyTryRules::NextScoutPort(m_scan, port))
            return;
        // The scan counts in host order, while the socket layer takes the port in network order.
        SendCrazyScoutConnect(CLuckyTryRules::SOCKET_SCOUT, m_cfg.destInfo.ulWANAddrNetOrder, ToNetOrder(port), 2);
        return;
    }
    // A burst needs the port the server saw from the peer's scout socket.
    if (m_nReferenceWANPortDestAllOnOtherSide == 0)
        return;
    // All ten sockets aim at that single port, so the scanning peer has up to ten source ports
    // that its walk may hit.
    for (int i = 0; i < CLuckyTryRules::LUCKY_SOCKET_COUNT; ++i)
        SendCrazyScoutConnect(CLuckyTryRules::SOCKET_LUCKY_FIRST + i, m_cfg.destInfo.ulWANAddrNetOrder,
            m_nReferenceWANPortDestAllOnOtherSide, 2);
}

void CP2PConnectionSetup::LuckyTrySendSuccessOrSuccessAnnouncement(bool announcement)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGGGG Enter LuckyTrySendSuccessOrSuccessAnnouncement");
    int socketNumber;
    uint16_t port;
    {
        // Socket and port are copied in one hold of the lock, because a received announcement can
        // replace both.
        std::lock_guard<std::recursive_mutex> guard(m_socketLock);
        socketNumber = m_nScoutSocket;
        port = m_nScoutPeerPort;
    }
    // Socket 96 answers at the LAN address and sockets 99 to 109 at the WAN address; for the main
    // socket the kind is 0 and nothing is sent.
    const int kind = CLuckyTryRules::PeerAddressKindForSocket(socketNumber);
    if (kind == 0)
        return;
    const uint32_t addr = kind == 1 ? m_cfg.destInfo.ulLANAddrNetOrder : m_cfg.destInfo.ulWANAddrNetOrder;
    SendSuccessDirectly(socketNumber, announcement, addr, port, 1, m_InitialGlobalIDPasswd);
}

// ---- Received PDUs ----

int CP2PConnectionSetup::OnRelayedPdu(uint32_t type, const uint8_t* data, size_t length)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO DealwithParaDataToCommItemInst_PassP2PAboutData_DuringConnect and nPDUType=%d", int(type));
    CP2PPdu::Relayed r;
    // Data that cannot be read ends here with -1, before any state has changed.
    if (!CP2PPdu::ReadRelayedFromFlags(type, data, length, r))
        return -1;
    switch (type) {
    case PDUTYPE_P2PCONNECTION_GIVETHATMANYOURINFO_REQUEST:
        return DealwithGiveThatManYourInfo(r);
    case PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST:
        return DealwithConnectToThatMan(r);
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_NOTICE:
        return DealwithSuccessAnnouncementByConfSvr(r);
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_APPLY:
        return DealwithUseThisTransferSvrApply(r);
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_RESPONSE:
        return DealwithUseThisTransferSvrResponse(r);
    default:
        return 0;
    }
}

int CP2PConnectionSetup::DealwithGiveThatManYourInfo(const CP2PPdu::Relayed& r)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithGiveThatManYourInfoRequest");
    if (!SenderIsPeer(r.sender))
        return -10;
    // The key is that of the asking end. A passive end still at step 0 takes it up, while an
    // active end that itself waits refuses it and goes on with its own attempt; the refused
    // request is dropped without an error.
    const int ret = ChangeStep(CLastActionStepInfo::STEP_SHOWED_MY_INFO, r.key);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO DealwithGiveThatManYourInfoRequest nRetValue=%d", ret);
    if (ret == 0) {
        SendShowYouMyInfo(ASSISTFLAG_NORMAL, 0, r.key);
        if (m_cfg.myInfo.ProtectionPart() == 0x20000)
            SendAnyData(ToNetOrder(ANYDATA_PORT));
    }
    return 0;
}

int CP2PConnectionSetup::DealwithConnectToThatMan(const CP2PPdu::Relayed& r)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithConnectToThatManRequest");
    if (!SenderIsPeer(r.sender))
        return -10;
    switch (r.nAssistFlag) {
    case ASSISTFLAG_NORMAL: {
        // The same key at step 6 is accepted again, so a repeated PDU renews the ports and sends
        // another connect. At step 14 or 16 that key gets -10 and the PDU is ignored.
        const int ret = ChangeStep(CLastActionStepInfo::STEP_CONNECTING, r.key);
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "************************DealwithConnectToThatManRequest Call ChangeOrReplaceLastActionStep return %d", ret);
        if (ret != 0)
            return 0;
        // Both ports are stored before the connect is sent, because PeerPort reads one of them
        // depending on bInSameLAN.
        m_cfg.destInfo.nLANPortNetOrder = r.nLocalPortNetOrder;
        m_cfg.destInfo.nWANPortNetOrder = r.nSeenPortNetOrder;
        DoSomeThingBeforeSendConnectToYou(false, r.key);
        SendConnectToYouNow(r.key);
        return 0;
    }
    // A request for help: the ports are renewed and a packet goes back to the peer, while the step
    // stays as it is.
    case ASSISTFLAG_ASSIST:
        m_cfg.destInfo.nLANPortNetOrder = r.nLocalPortNetOrder;
        m_cfg.destInfo.nWANPortNetOrder = r.nSeenPortNetOrder;
        SendAnyData(PeerPort());
        return 0;
    case ASSISTFLAG_RUDELANCONNECT:
        // Kept apart from destInfo, whose LAN port belongs to the peer's main socket.
        m_nDestRudeLANPort = r.nLocalPortNetOrder;
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "GGGGGG CrazyScoutConnect-RudeLANConnect process GetRemoteInfo nLANPort=%d---",
            int(ToHostOrder(m_nDestRudeLANPort)));
        // The active end has sent this request already. Only the inactive end answers with its
        // own, otherwise the two would keep answering each other.
        if (!m_role.bActive)
            PrepareRudeLANHighSocket(true);
        // Probing needs the peer's port, so the flag is raised only now. It also stops the timer
        // from repeating the opening request.
        m_bRudeLANStarted = 1;
        TryRudeLANConnect();
        return 0;
    case ASSISTFLAG_FROMDESTALLSIDE:
    case ASSISTFLAG_BYMAINHIGHSOCKETLAYER:
        {
            std::lock_guard<std::recursive_mutex> guard(m_socketLock);
            // Flag 4 gives a bursting end its single target port; flag 5 gives a scanning end the
            // base port of its walk.
            if (r.nAssistFlag == ASSISTFLAG_FROMDESTALLSIDE) {
                m_nReferenceWANPortDestAllOnOtherSide = r.nSeenPortNetOrder;
            } else {
                m_cfg.destInfo.nLANPortNetOrder = r.nLocalPortNetOrder;
                m_cfg.destInfo.nWANPortNetOrder = r.nSeenPortNetOrder;
                CLuckyTryRules::StartScan(m_scan, ToHostOrder(r.nSeenPortNetOrder));
            }
        }
        if (!m_role.bActive)
            GiveDestMyPortInfo_LuckyTry(true);
        m_bCrazyScoutStarted = 1;
        // The lucky sockets must exist before TryCrazyScout, whose burst sends from them; without
        // them each send would end with -5.
        LuckyTryDoSomeThingAfterGotDestPortInfo();
        TryCrazyScout();
        return 0;
    default:
        return 0;
    }
}

int CP2PConnectionSetup::DealwithSuccessAnnouncementByConfSvr(const CP2PPdu::Relayed& r)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithSuccessAnnouncementByConfSvrRequest");
    if (!SenderIsPeer(r.sender))
        return -10;
    // A repeated announcement with the same key finds step 16 equal and passes, so it is answered
    // again further down.
    const int ret = ChangeStep(CLastActionStepInfo::STEP_DONE, r.key);
    if (ret != 0)
        return -15;
    bool completed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_socketLock);
        // Test and set lie in one hold of the lock, so when both tracks succeed at the same moment
        // only one of them reports completion.
        if (!m_bConnected) {
            m_bConnected = 1;
            completed = true;
            if (PeerAddr() != 0 && PeerPort() != 0)
                m_port.SetSocketPeer(0, PeerAddr(), PeerPort());
        }
    }
    // The local flag carries the result out of the lock, and the completion call is made without
    // holding it.
    if (completed) {
        m_port.P2PConnectionSetupComplete();
        m_port.StartKeepAlive(0);
    }
    // Sent for repeats too, since the peer goes on announcing until a success moves it from step
    // 14 to 16.
    SendSuccessDirectly(0, false, PeerAddr(), PeerPort(), 0, r.key);
    return 0;
}

int CP2PConnectionSetup::DealwithUseThisTransferSvrApply(const CP2PPdu::Relayed& r)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithUseThisTransferSvrApply-----");
    if (!SenderIsPeer(r.sender))
        return -10;
    m_TransferUnitInfo = r.unit;
    // The unit is prepared once, but the response goes out for each apply, because the peer
    // repeats its request until it has been answered.
    if (!m_bTransferUnitPrepared) {
        m_bTransferUnitPrepared = 1;
        m_port.P2PTransferUnitPrepareNow(m_TransferUnitInfo, (m_cfg.nCommItemFlags & P2PITEM_SEND) != 0,
            (m_cfg.nCommItemFlags & P2PITEM_RECV) != 0);
    }
    SendConsultTransferUnit(PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_RESPONSE);
    return 0;
}

int CP2PConnectionSetup::DealwithUseThisTransferSvrResponse(const CP2PPdu::Relayed& r)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithUseThisTransferSvrResponse");
    if (!SenderIsPeer(r.sender))
        return -10;
    // Only an answer naming the unit this end now proposes counts; one that names a different unit
    // changes nothing.
    if (r.unit == m_TransferUnitInfo && !m_bTransferUnitPrepared) {
        m_bTransferUnitPrepared = 1;
        m_port.P2PTransferUnitPrepareNow(m_TransferUnitInfo, (m_cfg.nCommItemFlags & P2PITEM_SEND) != 0,
            (m_cfg.nCommItemFlags & P2PITEM_RECV) != 0);
    }
    return 0;
}

int CP2PConnectionSetup::OnDirectPdu(uint32_t type, const uint8_t* payload, size_t length, int socketNumber,
    uint32_t srcAddr, uint16_t srcPort)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "XXXXXXXX Enter CP2PMainLogicUnitCommItemInst::HandleParticularControlLevelPDU and nPDUType=%d", int(type));
    CP2PPdu::Direct d;
    // Size 0 means the type is not one of the direct set-up PDUs, and it is passed over without an
    // error.
    if (CP2PPdu::DirectSize(type) == 0)
        return 0;
    if (!CP2PPdu::ReadDirect(type, payload, length, d))
        return -1;
    switch (type) {
    case PDUTYPE_P2PCONNECTION_CONNECTTOYOUNOW_REQUEST:
        return DealwithConnectToYouNow(d, srcAddr, srcPort);
    case PDUTYPE_P2PCONNECTION_CRAZYSCOUTCONNECT:
        return DealwithCrazyScoutConnectToYou(d, socketNumber, srcAddr, srcPort);
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTDIRECTLY_REQUEST:
        return DealwithSuccessDirectly(d, true, socketNumber, srcAddr, srcPort);
    default:
        return DealwithSuccessDirectly(d, false, socketNumber, srcAddr, srcPort);
    }
}

// The three handlers of direct PDUs begin with this check, before they touch any state. The result
// names the first mismatch: -5 for the session key, -10 for the session id, -15 for the sender.
int CP2PConnectionSetup::CheckDirect(const CP2PPdu::Direct& d) const
{
    if (d.check.nSessionKey != m_cfg.check.nSessionKey)
        return -5;
    if (!(d.check.sessionID == m_cfg.check.sessionID))
        return -10;
    if (!SenderIsPeer(d.sender))
        return -15;
    return 0;
}

int CP2PConnectionSetup::DealwithConnectToYouNow(const CP2PPdu::Direct& d, uint32_t srcAddr, uint16_t srcPort)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO Enter DealwithConnectToYouNowRequest and ulRemoteAddrNetOrder=%u and nRemotePortNetOrder=%u", srcAddr,
        unsigned(srcPort));
    if (const int bad = CheckDirect(d))
        return bad;
    // A waiter at step 4 moves to 14 here. A repeated connect keeps it at 14 and is announced
    // again; once step 16 is reached the same key gets -10 and nothing is sent.
    const int ret = ChangeStep(CLastActionStepInfo::STEP_ANNOUNCING, d.key);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "************************DealwithConnectToYouNowRequest Call ChangeOrReplaceLastActionStep return %d", ret);
    if (ret != 0)
        return 0;
    // The source of the packet replaces the stored address, as a NAT may have given this path
    // another port than the server saw. SendStepAnnouncement reads it next, so the order matters.
    if (m_cfg.bInSameLAN) {
        m_cfg.destInfo.ulLANAddrNetOrder = srcAddr;
        m_cfg.destInfo.nLANPortNetOrder = srcPort;
    } else {
        m_cfg.destInfo.ulWANAddrNetOrder = srcAddr;
        m_cfg.destInfo.nWANPortNetOrder = srcPort;
    }
    SendStepAnnouncement(d.key);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Leave DealwithConnectToYouNowRequest");
    return 0;
}

int CP2PConnectionSetup::DealwithCrazyScoutConnectToYou(const CP2PPdu::Direct& d, int socketNumber, uint32_t srcAddr,
    uint16_t srcPort)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "GGGGGG Enter DealwithCrazyScoutConnectToYou and ulRemoteAddrNetOrder=%d--nRemotePort=%d", int(srcAddr),
        int(srcPort));
    if (const int bad = CheckDirect(d))
        return bad;
    // Only the active end takes up a scout PDU, so one end announces and the other answers.
    if (!m_role.bActive)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_socketLock);
        // The first hit is kept. Later hits on other sockets only cause the announcement to be
        // sent again from the first one.
        if (!m_bGotScout) {
            m_bGotScout = 1;
            m_nScoutSocket = socketNumber;
            m_nScoutPeerPort = srcPort;
        }
    }
    LuckyTrySendSuccessOrSuccessAnnouncement(true);
    return 0;
}

int CP2PConnectionSetup::DealwithSuccessDirectly(const CP2PPdu::Direct& d, bool announcement, int socketNumber,
    uint32_t srcAddr, uint16_t srcPort)
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOOOOO Enter DealwithSuccessOrSuccessAnnouncementDirectlyRequest");
    if (const int bad = CheckDirect(d))
        return bad;
    // The numbers accepted are 0, 96, 99 and 100 to 109.
    const bool socketKnown = socketNumber == CLuckyTryRules::SOCKET_MAIN || socketNumber == CLuckyTryRules::SOCKET_RUDELAN
        || socketNumber == CLuckyTryRules::SOCKET_SCOUT || CLuckyTryRules::IsLuckySocket(socketNumber);
    if (!socketKnown)
        return -20;
    int r;
    // LuckyTry sends each end's own initial key, which the step rules might refuse, so flag 1
    // passes without them. Values other than 0 and 1 are refused.
    if (d.nAssistFlag == 0)
        r = ChangeStep(CLastActionStepInfo::STEP_DONE, d.key);
    else
        r = d.nAssistFlag == 1 ? 0 : -1;
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "************************DealwithSuccessOrSuccessAnnouncementDirectlyRequest: Success !!!!!! and nAssistFlag=%d and "
        "bIsAnnouncement=%d and ChangeOrReplaceLastActionStep return %d-----nHighSocketDiffFlag=%d",
        int(d.nAssistFlag), int(announcement), r, socketNumber);
    if (r != 0)
        return -20;
    bool completed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_socketLock);
        if (!m_bConnected) {
            m_bConnected = 1;
            completed = true;
            // When one lucky socket wins, the others are closed. HasSocket passes over numbers
            // that were never made.
            if (CLuckyTryRules::IsLuckySocket(socketNumber)) {
                for (int i = 0; i < CLuckyTryRules::LUCKY_SOCKET_COUNT; ++i) {
                    const int other = CLuckyTryRules::SOCKET_LUCKY_FIRST + i;
                    if (other != socketNumber && m_port.HasSocket(other))
                        m_port.CloseSocket(other);
                }
            }
            m_port.SetSocketPeer(socketNumber, srcAddr, srcPort);
            m_port.StartKeepAlive(socketNumber);
            // For the main socket the chosen number is left as it was.
            if (socketNumber != CLuckyTryRules::SOCKET_MAIN)
                m_nChosenHighSocket = socketNumber;
        }
    }
    if (completed) {
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "OOOOOOOO DealwithSuccessOrSuccessAnnouncementDirectlyRequest: Call P2PConnectionSetupComplete");
        m_port.P2PConnectionSetupComplete();
    }
    // Announcements are answered and plain successes are not, otherwise the two ends would answer
    // each other without end.
    if (announcement) {
        if (socketNumber != CLuckyTryRules::SOCKET_MAIN) {
            {
                std::lock_guard<std::recursive_mutex> guard(m_socketLock);
                // The sending function takes its socket and port from these members, so those of
                // the announcement are put there first.
                m_nScoutSocket = socketNumber;
                m_nScoutPeerPort = srcPort;
            }
            LuckyTrySendSuccessOrSuccessAnnouncement(false);
        } else {
            // Flag and key are returned as received, so the announcing end judges the answer by
            // the same rule.
            SendSuccessDirectly(0, false, srcAddr, srcPort, d.nAssistFlag, d.key);
        }
    }
    return 0;
}

int CP2PConnectionSetup::OnStatusReport(int socketNumber, const GlobalID& reportSender, uint32_t srcAddr, uint16_t srcPort)
{
    // A report from another member, or one without a full source address, leaves the socket as it
    // is.
    if (!(reportSender == m_cfg.destUser.id) || srcAddr == 0 || srcPort == 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_socketLock);
    // The socket's peer follows the source of the report, so a port changed by a NAT on the way is
    // picked up.
    if (m_port.HasSocket(socketNumber))
        m_port.SetSocketPeer(socketNumber, srcAddr, srcPort);
    return 0;
}

} // namespace commkernel
