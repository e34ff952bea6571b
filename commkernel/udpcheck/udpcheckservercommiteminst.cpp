#include "commkernel/udpcheck/udpcheckservercommiteminst.h"

#include "commkernel/framedefs.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/kernellog.h"

#include <arpa/inet.h>
#include <chrono>
#include <thread>

namespace commkernel {

namespace {
constexpr int LOGLEVEL = 100;
using Pdu = CUDPCheckPdu;
} // namespace

CUDPCheckServerCommItemInst::CUDPCheckServerCommItemInst(OwnIdentityBlock* identity, IKernelClock* clock)
    : CUDPCheckCommItemBase(identity, COMMITEM_UDPCHECKSERVER, clock)
{
}

CUDPCheckServerCommItemInst::~CUDPCheckServerCommItemInst()
{
    StopCommItemInstanceAction();
}

std::unique_ptr<CUDPCheckServerCommItemInst> CUDPCheckServerCommItemInst::CreateNewUDPCheckServerCommItem(
    OwnIdentityBlock* identity, const std::string& localAddress, uint16_t mainPort, uint16_t linkPort,
    uint16_t checkBasePort, int checkSocketCount, const std::vector<PeerAddress>& otherServers, IKernelClock* clock)
{
    WriteCommonLog(nullptr, LOGLEVEL, "*************Enter CreateNewUDPCheckServerCommItem*******************");
    auto item = std::make_unique<CUDPCheckServerCommItemInst>(identity, clock);
    if (item->CreateNewHighSocketLayerInst(SOCKETTYPE_UDP, localAddress.c_str(), mainPort) != 0)
        return nullptr;
    WriteCommonLog(nullptr, LOGLEVEL, "*************CreateNewUDPCheckServerCommItem--Call CreateNewUDPCheckHighSockets*******************");
    if (item->CreateNewUDPCheckHighSockets(localAddress.c_str(), checkBasePort, checkSocketCount) != 0)
        return nullptr;
    WriteCommonLog(nullptr, LOGLEVEL,
        "*************CreateNewUDPCheckServerCommItem--Call CreateNewConnectOtherHighSocket*********nConnectToOtherUDPPort=%d**********",
        int(linkPort));
    item->CreateNewConnectOtherHighSocket(localAddress.c_str(), linkPort);
    if (!item->m_linkSocket)
        return nullptr;
    WriteCommonLog(nullptr, LOGLEVEL,
        "*************CreateNewUDPCheckServerCommItem--Call ConnectToOtherUDPCheckServer and nCount=%d*******************",
        int(otherServers.size()));
    for (size_t i = 0; i < otherServers.size(); ++i) {
        WriteCommonLog(nullptr, LOGLEVEL,
            "*************CreateNewUDPCheckServerCommItem--Call ConnectToOtherUDPCheckServer and index=%d*****port=%d**************",
            int(i), int(otherServers[i].linkPort));
        item->ConnectToOtherUDPCheckServer(otherServers[i].address.c_str(), otherServers[i].linkPort);
    }
    // Last, so the queue thread finds every socket in place; what arrived
    // meanwhile waits in the queue.
    item->StartQueueThread();
    return item;
}

int CUDPCheckServerCommItemInst::CreateNewHighSocketLayerInst(int socketKind, const char* localAddress, uint16_t port)
{
    if (socketKind != SOCKETTYPE_UDP)
        return -100;
    if (MainUdpSocket() || m_linkSocket)
        return -200;
    if (!MakeMainSocket(localAddress, port, SOCKETNUMBER_MAIN))
        return -5;
    std::lock_guard g(m_peerLock);
    m_peers.assign(PEER_TABLE_SIZE, OtherUDPCheckServerInfo {});
    return 0;
}

int CUDPCheckServerCommItemInst::CreateNewHighSocketLayerInst(int socketType, const char* localAddress,
    uint16_t localPort, int, int, const char*, uint16_t)
{
    return CreateNewHighSocketLayerInst(socketType, localAddress, localPort);
}

int CUDPCheckServerCommItemInst::CreateNewUDPCheckHighSockets(const char* localAddress, uint16_t basePort, int count)
{
    if (count < 2)
        return -1;
    std::lock_guard g(m_checkSocketLock);
    uint32_t port = basePort;
    for (int i = 0; i < count; ++i) {
        // The port just taken is tried again first, as the search always
        // did; the search is bounded so a bad address cannot hang creation.
        std::unique_ptr<CHighSocketUDP> socket;
        for (int step = 0; step <= MAX_PORT_SEARCH_STEPS && port <= 65535; ++step) {
            socket = MakeSocket(localAddress, uint16_t(port), SOCKETNUMBER_FIRSTCHECK + i);
            if (socket)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(PORT_SEARCH_PAUSE_MS));
            ++port;
        }
        if (!socket)
            return -1;
        const uint16_t localPort = socket->GetLocalPort();
        m_checkSockets.push_back(UDPCheckHighSocketInfo { std::move(socket), localPort });
    }
    return 0;
}

int CUDPCheckServerCommItemInst::CreateNewConnectOtherHighSocket(const char* localAddress, uint16_t linkPort)
{
    if (!m_linkSocket)
        m_linkSocket = MakeSocket(localAddress, linkPort, SOCKETNUMBER_LINK);
    return 0;
}

int CUDPCheckServerCommItemInst::ConnectToOtherUDPCheckServer(const char* address, uint16_t linkPort)
{
    in_addr a {};
    if (!address || inet_pton(AF_INET, address, &a) != 1)
        return -1;
    OtherUDPCheckServerInfo entry;
    int index = -1;
    {
        std::lock_guard g(m_peerLock);
        for (const auto& p : m_peers) {
            if (p.state != PEER_FREE && p.addrNetOrder == a.s_addr)
                return -100;
        }
        for (int i = 0; i < int(m_peers.size()); ++i) {
            if (m_peers[size_t(i)].state == PEER_FREE) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return -110;
        auto& p = m_peers[size_t(index)];
        p.state = PEER_LINKING;
        p.addrNetOrder = a.s_addr;
        p.linkPortNetOrder = htons(linkPort);
        p.tick = NowTick();
        entry = p;
    }
    SendLinkAnnounce(entry, index);
    return 0;
}

int CUDPCheckServerCommItemInst::StartCommItemInstanceAction()
{
    SetTimer(TIMER_PERIOD_MS, TIMER_COMMITEM, 1);
    return 0;
}

int CUDPCheckServerCommItemInst::StopCommItemInstanceAction()
{
    KillTimer(TIMER_COMMITEM);
    // The queue thread first, as it sends through the sockets; the socket
    // threads only add to the queue, which outlives them.
    StopAllThreads();
    std::vector<UDPCheckHighSocketInfo> sockets;
    {
        std::lock_guard g(m_checkSocketLock);
        sockets.swap(m_checkSockets);
    }
    sockets.clear();
    m_linkSocket.reset();
    ShutdownMainSocket();
    std::lock_guard g(m_peerLock);
    for (auto& p : m_peers)
        p.checkPorts.clear();
    return 0;
}

CHighSocketUDP* CUDPCheckServerCommItemInst::SocketByNumber(int socketNumber)
{
    if (socketNumber == SOCKETNUMBER_MAIN)
        return MainUdpSocket();
    if (socketNumber == SOCKETNUMBER_LINK)
        return m_linkSocket.get();
    if (socketNumber < SOCKETNUMBER_FIRSTCHECK)
        return nullptr;
    std::lock_guard g(m_checkSocketLock);
    const size_t index = size_t(socketNumber - SOCKETNUMBER_FIRSTCHECK);
    return index < m_checkSockets.size() ? m_checkSockets[index].socket.get() : nullptr;
}

int CUDPCheckServerCommItemInst::CheckIndexOfSocket(int socketNumber) const
{
    if (socketNumber < SOCKETNUMBER_FIRSTCHECK)
        return -1;
    std::lock_guard g(m_checkSocketLock);
    const int index = socketNumber - SOCKETNUMBER_FIRSTCHECK;
    return index < int(m_checkSockets.size()) ? index : -1;
}

bool CUDPCheckServerCommItemInst::TakeScoutRequest(uint32_t addrNetOrder)
{
    const uint32_t now = NowTick();
    ScoutSource* oldest = nullptr;
    for (auto& e : m_scoutSources) {
        if (e.addr == addrNetOrder) {
            if (TickElapsed(now, e.windowStart) >= SCOUT_REQUEST_WINDOW_MS) {
                e.windowStart = now;
                e.count = 0;
            }
            return ++e.count <= SCOUT_REQUESTS_PER_SOURCE;
        }
        if (!oldest || TickElapsed(now, e.windowStart) > TickElapsed(now, oldest->windowStart))
            oldest = &e;
    }
    if (m_scoutSources.size() < SCOUT_SOURCE_TABLE_SIZE)
        m_scoutSources.push_back(ScoutSource { addrNetOrder, now, 1 });
    else
        *oldest = ScoutSource { addrNetOrder, now, 1 };
    return true;
}

uint32_t CUDPCheckServerCommItemInst::MyAddress() const
{
    return Identity() ? Identity()->GetB() : 0;
}

int CUDPCheckServerCommItemInst::SelectOneUDPCheckSocket(int excludedIndex, uint16_t* portNetOrder)
{
    std::lock_guard g(m_checkSocketLock);
    const uint32_t count = uint32_t(m_checkSockets.size());
    if (count == 0)
        return -1;
    ++m_checkSocketCounter;
    int index = int(m_checkSocketCounter % count);
    if (index == excludedIndex) {
        ++m_checkSocketCounter;
        index = int(m_checkSocketCounter % count);
        if (index == excludedIndex)
            return -1;
    }
    if (portNetOrder)
        *portNetOrder = m_checkSockets[size_t(index)].portNetOrder;
    return index;
}

int CUDPCheckServerCommItemInst::SelectOtherIPUDPCheckSocketConnectToOtherInfo(uint32_t& addrNetOrder,
    uint16_t& linkPortNetOrder)
{
    std::lock_guard g(m_peerLock);
    if (m_peers.empty())
        return -1;
    for (int i = 0; i < PEER_TABLE_SIZE; ++i) {
        ++m_peerCounter;
        const auto& p = m_peers[m_peerCounter % m_peers.size()];
        if (p.state == PEER_LINKED) {
            addrNetOrder = p.addrNetOrder;
            linkPortNetOrder = p.linkPortNetOrder;
            return int(m_peerCounter % m_peers.size());
        }
    }
    return -1;
}

int CUDPCheckServerCommItemInst::SelectOtherServerCheckSocket(uint32_t& addrNetOrder, uint16_t& portNetOrder)
{
    std::lock_guard g(m_peerLock);
    if (m_peers.empty())
        return -1;
    for (int i = 0; i < PEER_TABLE_SIZE; ++i) {
        ++m_peerCounter;
        auto& p = m_peers[m_peerCounter % m_peers.size()];
        if (p.state != PEER_LINKED)
            continue;
        ++p.useCounter;
        if (p.checkPorts.empty())
            return -5;
        addrNetOrder = p.addrNetOrder;
        portNetOrder = p.checkPorts[p.useCounter % p.checkPorts.size()];
        return 0;
    }
    return -1;
}

int CUDPCheckServerCommItemInst::FindLinkedPeer(uint32_t addrNetOrder, uint16_t portNetOrder) const
{
    std::lock_guard g(m_peerLock);
    for (size_t i = 0; i < m_peers.size(); ++i) {
        const auto& p = m_peers[i];
        if (p.state == PEER_LINKED && p.addrNetOrder == addrNetOrder && p.linkPortNetOrder == portNetOrder)
            return int(i);
    }
    return -1;
}

std::vector<CUDPCheckServerCommItemInst::OtherUDPCheckServerInfo> CUDPCheckServerCommItemInst::PeerTable() const
{
    std::lock_guard g(m_peerLock);
    return m_peers;
}

std::vector<uint16_t> CUDPCheckServerCommItemInst::CheckSocketPorts() const
{
    std::lock_guard g(m_checkSocketLock);
    std::vector<uint16_t> ports;
    for (const auto& s : m_checkSockets)
        ports.push_back(s.portNetOrder);
    return ports;
}

int CUDPCheckServerCommItemInst::ReadyPeerCount() const
{
    std::lock_guard g(m_peerLock);
    int n = 0;
    for (const auto& p : m_peers)
        n += (p.state == PEER_LINKED && !p.checkPorts.empty()) ? 1 : 0;
    return n;
}

void CUDPCheckServerCommItemInst::SendLinkAnnounce(const OtherUDPCheckServerInfo& entry, int32_t memberIndex)
{
    const GlobalID own = Identity() ? Identity()->GetGlobalID() : GlobalID {};
    SendPdu(SOCKETNUMBER_LINK, Pdu::LinkAnnouncePdu(own, memberIndex), entry.addrNetOrder, entry.linkPortNetOrder);
}

int CUDPCheckServerCommItemInst::HandleCommItemTimer()
{
    struct Outgoing {
        OtherUDPCheckServerInfo entry;
        bool announce = false;
        bool askPorts = false;
        int index = 0;
    };
    std::vector<Outgoing> outgoing;
    {
        std::lock_guard g(m_peerLock);
        for (size_t i = 0; i < m_peers.size(); ++i) {
            auto& p = m_peers[i];
            const uint32_t now = NowTick();
            if (p.state == PEER_LINKED && TickElapsed(now, p.tick) >= RELINK_AFTER_MS) {
                WriteCommonLog(nullptr, LOGLEVEL,
                    "NNNNNNNNNNNNNNNNNNNNNNN connect to other timeout i=%d and nRemotePortNetOrder=%u", int(i),
                    unsigned(p.linkPortNetOrder));
                const uint32_t addr = p.addrNetOrder;
                const uint16_t port = p.linkPortNetOrder;
                p = OtherUDPCheckServerInfo {};
                p.state = PEER_LINKING;
                p.addrNetOrder = addr;
                p.linkPortNetOrder = port;
                p.tick = now;
            } else if (p.state == PEER_LINKING && TickElapsed(now, p.tick) >= REANNOUNCE_AFTER_MS) {
                outgoing.push_back(Outgoing { p, true, false, int(i) });
            } else if (p.state == PEER_LINKED && m_timerTickCounter == 0) {
                outgoing.push_back(Outgoing { p, false, true, int(i) });
            }
        }
        m_timerTickCounter = (m_timerTickCounter + 1) % PORTS_REQUEST_EVERY;
    }
    for (const auto& o : outgoing) {
        if (o.announce) {
            SendLinkAnnounce(o.entry, -1);
        } else {
            Pdu::ServerPorts r;
            r.echo[0] = uint32_t(o.entry.globalID.nUnitType);
            r.echo[1] = uint32_t(o.entry.globalID.nClusterID);
            r.echo[2] = uint32_t(o.entry.globalID.nUnitID);
            r.echo[3] = uint32_t(o.index);
            SendPdu(SOCKETNUMBER_LINK, Pdu::ServerPortsRequestPdu(r), o.entry.addrNetOrder, o.entry.linkPortNetOrder);
        }
    }
    return 0;
}

int CUDPCheckServerCommItemInst::HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* p, uint32_t n,
    int socketNumber, uint32_t from, uint16_t fromPort, int)
{
    if (pduType != PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST && pduType != PDUTYPE_UDPCHECK_SERVERPORTS_RESPONSE)
        WriteCommonLog(nullptr, LOGLEVEL,
            "******************Enter CUDPCheckServerCommItemInst::HandleParticularControlLevelPDU and nPDUType=%d********************",
            int(pduType));
    switch (pduType) {
    case PDUTYPE_MEMBERINFOANNOUNCE_REQUEST:
        DealwithLinkAnnounce(p, n, from, fromPort);
        break;
    case PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE:
        DealwithLinkAnswer(p, n, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST:
        DealwithServerPortsRequest(p, n, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_SERVERPORTS_RESPONSE:
        DealwithServerPortsResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_RESOURCE_REQUEST:
        DealwithUDPCheckResourceRequest(from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_WANIPCHECK_REQUEST:
        WriteCommonLog(nullptr, LOGLEVEL,
            "*********CUDPCheckServerCommItemInst::DealwithUDPCheckWANIPCheckRequest*********");
        DealwithSeenSourceRequest(PairedPduType(pduType), socketNumber, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_SECONDCHECK_REQUEST:
    case PDUTYPE_UDPCHECK_THIRDCHECK_REQUEST:
        DealwithSeenSourceRequest(PairedPduType(pduType), socketNumber, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST:
        DealwithNatProtectLevelDiffIPUDPCheck(p, n, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_TELLDIFFIPUDPCHECKSENDRESPONSE:
        WriteCommonLog(nullptr, LOGLEVEL,
            "$$$$$---Recv PDUTYPE_UDPCHECK_NATPROTECTLEVEL_TELLDIFFIPUDPCHECKSENDRESPONSE---$$$$$$$");
        if (FindLinkedPeer(from, fromPort) >= 0)
            SendNatProtectLevelDiffIPUDPCheckResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_REQUEST:
        DealWithNatProtectLevelOtherUDPCheck(PairedPduType(pduType), p, n, socketNumber, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_REQUEST:
        WriteCommonLog(nullptr, LOGLEVEL,
            "-----------Enter CUDPCheckServerCommItemInst::DealWithNatProtectLevelOtherUDPCheck1 and nHighSocketDiffFlag=%d---------",
            socketNumber);
        DealWithNatProtectLevelOtherUDPCheck(PairedPduType(pduType), p, n, socketNumber, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_REQUEST:
        DealwithExtCheckTellDiffIPUDPCheckToSendScoutRequest(p, n, socketNumber, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_REQUEST:
        if (FindLinkedPeer(from, fromPort) >= 0)
            DealwithExtCheckSendScoutDataToCertainIPPortRequest(p, n, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_RESPONSE:
        if (FindLinkedPeer(from, fromPort) >= 0)
            DealwithExtCheckSendScoutDataToCertainIPPortResponse(p, n);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_REQUEST:
        DealwithExtCheckGetWANPortAfterScoutRequest(p, n, from, fromPort);
        break;
    case PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_INFOBETWEENNATEXPLORE:
        if (FindLinkedPeer(from, fromPort) >= 0)
            DealwithExtCheckGetWANPortAfterScoutInfoBetweenNatExplore(p, n);
        break;
    default:
        break;
    }
    return 0;
}

void CUDPCheckServerCommItemInst::DealwithLinkAnnounce(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort)
{
    Pdu::LinkAnnounce a;
    if (!Pdu::ReadLinkAnnounce(p, n, a) || a.word2 != 2)
        return;
    const GlobalID own = Identity() ? Identity()->GetGlobalID() : GlobalID {};
    SendPdu(SOCKETNUMBER_LINK, Pdu::LinkAnswerPdu(a.sessionID, own), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithLinkAnswer(const uint8_t* p, uint32_t n, uint32_t from, uint16_t fromPort)
{
    Pdu::LinkAnswer a;
    if (!Pdu::ReadLinkAnswer(p, n, a) || a.result != 0 || a.lastWord != 2)
        return;
    Pdu::ServerPorts ask;
    {
        std::lock_guard g(m_peerLock);
        size_t i = 0;
        while (i < m_peers.size()
            && (m_peers[i].state == PEER_FREE || m_peers[i].addrNetOrder != from
                || m_peers[i].linkPortNetOrder != fromPort))
            ++i;
        if (i == m_peers.size() || m_peers[i].state != PEER_LINKING)
            return;
        auto& e = m_peers[i];
        e.state = PEER_LINKED;
        e.globalID = a.server;
        e.index = int32_t(i);
        e.tick = NowTick();
        ask.echo[0] = uint32_t(e.globalID.nUnitType);
        ask.echo[1] = uint32_t(e.globalID.nClusterID);
        ask.echo[2] = uint32_t(e.globalID.nUnitID);
        ask.echo[3] = uint32_t(i);
    }
    // Ask for the new peer's ports now rather than at the next 31st timer
    // run, so the resource answer can name it without a long wait.
    SendPdu(SOCKETNUMBER_LINK, Pdu::ServerPortsRequestPdu(ask), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithServerPortsRequest(const uint8_t* p, uint32_t n, uint32_t from,
    uint16_t fromPort)
{
    Pdu::ServerPorts r;
    if (!Pdu::ReadServerPortsRequest(p, n, r) || r.first != 2)
        return;
    r.ports = CheckSocketPorts();
    SendPdu(SOCKETNUMBER_LINK, Pdu::ServerPortsResponsePdu(r), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithServerPortsResponse(const uint8_t* p, uint32_t n)
{
    Pdu::ServerPorts r;
    if (!Pdu::ReadServerPortsResponse(p, n, r) || r.first != 2)
        return;
    const uint32_t index = r.echo[3];
    std::lock_guard g(m_peerLock);
    if (index >= m_peers.size())
        return;
    auto& e = m_peers[index];
    const GlobalID echoed { int32_t(r.echo[0]), int32_t(r.echo[1]), int32_t(r.echo[2]) };
    if (e.state != PEER_LINKED || !(e.globalID == echoed))
        return;
    e.tick = NowTick();
    e.checkPorts = std::move(r.ports);
}

void CUDPCheckServerCommItemInst::DealwithUDPCheckResourceRequest(uint32_t from, uint16_t fromPort)
{
    WriteCommonLog(nullptr, LOGLEVEL, "Enter CUDPCheckServerCommItemInst::DealwithUDPCheckResourceRequest*****");
    Pdu::ResourceResponse r;
    uint16_t first = 0, second = 0;
    if (SelectOneUDPCheckSocket(-1, &first) < 0) {
        r.result = -5;
    } else if (SelectOneUDPCheckSocket(-1, &second) < 0) {
        r.result = -10;
    } else if (SelectOtherServerCheckSocket(r.diffIpUdpCheck.addr, r.diffIpUdpCheck.port) != 0) {
        r.result = -15;
    } else {
        const uint32_t me = MyAddress();
        WriteCommonLog(nullptr, LOGLEVEL, "ulMyIPNetOrder=%d", int(me));
        r.udpCheck = { me, first };
        r.otherUdpCheck = { me, second };
    }
    if (r.result != 0)
        r.diffIpUdpCheck = {};
    WriteCommonLog(nullptr, LOGLEVEL,
        "SendResourceResponse and nResult=%d and ulUDPCheckIPNetOrder=%d nPortUDPCheckNetOrder=%d ulOtherUDPCheckIPNetOrder=%d nPortOtherUDPCheckNetOrder=%d ulDiffIPUDPCheckIPNetOrder=%d nPortDiffIPUDPCheckNetOrder=%d*****",
        r.result, int(r.udpCheck.addr), int(r.udpCheck.port), int(r.otherUdpCheck.addr), int(r.otherUdpCheck.port),
        int(r.diffIpUdpCheck.addr), int(r.diffIpUdpCheck.port));
    SendPdu(SOCKETNUMBER_MAIN, Pdu::ResourceResponsePdu(r), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithSeenSourceRequest(uint32_t answerType, int socketNumber, uint32_t from,
    uint16_t fromPort)
{
    // Only a check socket answers: the answer must come from the socket the
    // client asked.
    if (CheckIndexOfSocket(socketNumber) < 0)
        return;
    SendPdu(socketNumber, Pdu::SeenSourcePdu(answerType, { from, fromPort }), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithNatProtectLevelDiffIPUDPCheck(const uint8_t* p, uint32_t n, uint32_t from,
    uint16_t fromPort)
{
    WriteCommonLog(nullptr, LOGLEVEL, "-----------------------------------------------");
    WriteCommonLog(nullptr, LOGLEVEL,
        "************Enter CUDPCheckServerCommItemInst::DealwithNatProtectLevelDiffIPUDPCheck and ulRemoteAddrNetOrder=%d and nRemotePortNetOrder=%d***************",
        int(from), int(fromPort));
    Pdu::TryRequest t;
    if (!Pdu::ReadTryRequest(p, n, t))
        return;
    uint32_t peerAddr = 0;
    uint16_t peerPort = 0;
    const int found = SelectOtherIPUDPCheckSocketConnectToOtherInfo(peerAddr, peerPort);
    WriteCommonLog(nullptr, LOGLEVEL,
        "************TellDiffIPSendNatProtectLevelCheckResponse--SelectOtherIPUDPCheckSocketConnectToOtherInfo return %d,ulDiffIPConnectToAddrNetOrder=%d,nDiffIPConnectToPort=%d***************",
        found, int(peerAddr), int(peerPort));
    if (found >= 0) {
        Pdu::TellDiffIpSendResponse r { t.tryNumber, { from, fromPort }, { from, fromPort } };
        SendPdu(SOCKETNUMBER_LINK, Pdu::TellDiffIpSendPdu(r), peerAddr, peerPort);
        return;
    }
    Pdu::ProtectLevelResponse r;
    r.result = -5;
    SendPdu(SOCKETNUMBER_MAIN, Pdu::DiffIpResponsePdu(r), from, fromPort);
}

void CUDPCheckServerCommItemInst::SendNatProtectLevelDiffIPUDPCheckResponse(const uint8_t* p, uint32_t n)
{
    WriteCommonLog(nullptr, LOGLEVEL, "Enter CUDPCheckServerCommItemInst::SendNatProtectLevelDiffIPUDPCheckResponse");
    Pdu::TellDiffIpSendResponse t;
    if (!Pdu::ReadTellDiffIpSend(p, n, t))
        return;
    const int index = SelectOneUDPCheckSocket(-1);
    WriteCommonLog(nullptr, LOGLEVEL,
        "SendNatProtectLevelDiffIPUDPCheckResponse----SelectOneUDPCheckSocket return %d and ulRemoteClientAddrNetOrder=%d and nRemoteClientPortNetOrder=%d",
        index, int(t.client.addr), int(t.client.port));
    if (index < 0)
        return;
    Pdu::ProtectLevelResponse r { 0, t.tryNumber, t.client };
    SendPdu(SOCKETNUMBER_FIRSTCHECK + index, Pdu::DiffIpResponsePdu(r), t.answerTo.addr, t.answerTo.port);
}

void CUDPCheckServerCommItemInst::DealWithNatProtectLevelOtherUDPCheck(uint32_t answerType, const uint8_t* p,
    uint32_t n, int socketNumber, uint32_t from, uint16_t fromPort)
{
    const bool second = answerType == PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_RESPONSE;
    if (second)
        WriteCommonLog(nullptr, LOGLEVEL,
            "-----------Enter CUDPCheckServerCommItemInst::SendNatProtectLevelOtherUDPCheck1Response---------");
    Pdu::TryRequest t;
    if (!Pdu::ReadTryRequest(p, n, t))
        return;
    const int receiving = CheckIndexOfSocket(socketNumber);
    const int other = SelectOneUDPCheckSocket(receiving);
    if (second)
        WriteCommonLog(nullptr, LOGLEVEL,
            "-----------SendNatProtectLevelOtherUDPCheck1Response:nRet=%d---------", other);
    Pdu::ProtectLevelResponse r;
    if (other < 0) {
        r.result = -5;
        SendPdu(socketNumber, Pdu::OtherCheckResponsePdu(answerType, r), from, fromPort);
        return;
    }
    r = Pdu::ProtectLevelResponse { 0, t.tryNumber, { from, fromPort } };
    SendPdu(SOCKETNUMBER_FIRSTCHECK + other, Pdu::OtherCheckResponsePdu(answerType, r), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithExtCheckTellDiffIPUDPCheckToSendScoutRequest(const uint8_t* p, uint32_t n,
    int socketNumber, uint32_t from, uint16_t fromPort)
{
    Pdu::TryRequest t;
    if (!Pdu::ReadTryRequest(p, n, t) || !TakeScoutRequest(from))
        return;
    uint32_t peerAddr = 0;
    uint16_t peerPort = 0;
    const int found = CheckIndexOfSocket(socketNumber) < 0
        ? -1
        : SelectOtherIPUDPCheckSocketConnectToOtherInfo(peerAddr, peerPort);
    WriteCommonLog(nullptr, LOGLEVEL,
        "************DealwithExtCheckTellDiffIPUDPCheckToSendScoutRequest--SelectOtherIPUDPCheckSocketConnectToOtherInfo return %d,ulDiffIPConnectToAddrNetOrder=%d,nDiffIPConnectToPort=%d***************",
        found, int(peerAddr), int(peerPort));
    if (found >= 0) {
        Pdu::SendScoutRequest r { socketNumber, t.tryNumber, peerAddr, { from, fromPort } };
        SendPdu(SOCKETNUMBER_LINK, Pdu::SendScoutRequestPdu(r), peerAddr, peerPort);
        return;
    }
    // No peer, or the request reached a socket the later answers could not
    // come from: the client hears a failure at once.
    Pdu::TellSendScoutResponse r;
    r.result = -5;
    r.tryNumber = t.tryNumber;
    SendPdu(socketNumber, Pdu::TellSendScoutResponsePdu(r), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithExtCheckSendScoutDataToCertainIPPortRequest(const uint8_t* p, uint32_t n,
    uint32_t from, uint16_t fromPort)
{
    WriteCommonLog(nullptr, LOGLEVEL, "KKKKKKK Enter DealwithExtCheckSendScoutDataToCertainIPPortRequest");
    Pdu::SendScoutRequest q;
    if (!Pdu::ReadSendScoutRequest(p, n, q))
        return;
    uint16_t scoutPort = 0;
    const int index = SelectOneUDPCheckSocket(-1, &scoutPort);
    WriteCommonLog(nullptr, LOGLEVEL, "KKKKKKK 00000---DealwithExtCheckSendScoutDataToCertainIPPortRequest and nIndexUDPCheck=%d",
        index);
    if (index < 0)
        return;
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK 11111---DealwithExtCheckSendScoutDataToCertainIPPortRequest SendScoutData ulRemoteClientAddrNetOrder=%d and nRemoteClientPort=%d",
        int(q.client.addr), int(q.client.port));
    for (int i = 0; i < SCOUT_COUNT && !IsStopRequested(); ++i) {
        SendPdu(SOCKETNUMBER_FIRSTCHECK + index, Pdu::ScoutDataPdu(q.tryNumber), q.client.addr, q.client.port);
        SleepUnlessStopped(SCOUT_PAUSE_MS);
    }
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK 22222---DealwithExtCheckSendScoutDataToCertainIPPortRequest Call SendExtCheckSendScoutDataToCertainIPPortResponse");
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK SendExtCheckSendScoutDataToCertainIPPortResponse ulRemoteAddrNetOrder=%d and nRemotePort=%d", int(from),
        int(fromPort));
    Pdu::SendScoutResponse r { q.socketNumber, q.tryNumber, q.peerAddr, scoutPort, q.client, { from, fromPort } };
    SendPdu(SOCKETNUMBER_LINK, Pdu::SendScoutResponsePdu(r), from, fromPort);
}

void CUDPCheckServerCommItemInst::DealwithExtCheckSendScoutDataToCertainIPPortResponse(const uint8_t* p, uint32_t n)
{
    Pdu::SendScoutResponse q;
    if (!Pdu::ReadSendScoutResponse(p, n, q))
        return;
    // The socket number came back from the peer: it must name a check socket.
    if (CheckIndexOfSocket(q.socketNumber) < 0)
        return;
    Pdu::TellSendScoutResponse r;
    r.result = 0;
    r.tryNumber = q.tryNumber;
    r.client = q.client;
    r.peerScout = { q.peerAddr, q.scoutPort };
    r.firstLink = q.firstServer;
    r.socketNumber = q.socketNumber;
    SendPdu(q.socketNumber, Pdu::TellSendScoutResponsePdu(r), q.client.addr, q.client.port);
}

void CUDPCheckServerCommItemInst::DealwithExtCheckGetWANPortAfterScoutRequest(const uint8_t* p, uint32_t n,
    uint32_t from, uint16_t fromPort)
{
    WriteCommonLog(nullptr, LOGLEVEL, "KKKKKKK Enter CUDPCheckServerCommItemInst::DealwithExtCheckGetWANPortAfterScoutRequest");
    Pdu::GetWanPortRequest q;
    if (!Pdu::ReadGetWanPortRequest(p, n, q))
        return;
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK Enter CUDPCheckServerCommItemInst::SendExtCheckGetWANPortAfterScoutInfoBetweenNatExplore");
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK SendExtCheckGetWANPortAfterScoutInfoBetweenNatExplore---ulAddrNetOrderNeedBetweenNatExploreSvr=%d and nPortNeedBetweenNatExploreSvr=%d",
        int(q.firstLink.addr), int(q.firstLink.port));
    // The client names the server to tell: only a linked peer is told.
    if (FindLinkedPeer(q.firstLink.addr, q.firstLink.port) < 0)
        return;
    Pdu::GetWanPortInfo r { q.tryNumber, q.socketNumber, q.client, { from, fromPort } };
    SendPdu(SOCKETNUMBER_LINK, Pdu::GetWanPortInfoPdu(r), q.firstLink.addr, q.firstLink.port);
}

void CUDPCheckServerCommItemInst::DealwithExtCheckGetWANPortAfterScoutInfoBetweenNatExplore(const uint8_t* p,
    uint32_t n)
{
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK Enter CUDPCheckServerCommItemInst::DealwithExtCheckGetWANPortAfterScoutInfoBetweenNatExplore");
    Pdu::GetWanPortInfo q;
    if (!Pdu::ReadGetWanPortInfo(p, n, q))
        return;
    WriteCommonLog(nullptr, LOGLEVEL, "KKKKKKK Enter CUDPCheckServerCommItemInst::SendExtCheckGetWANPortAfterScoutResponse");
    WriteCommonLog(nullptr, LOGLEVEL, "KKKKKKK 00000---SendExtCheckGetWANPortAfterScoutResponse--nIndex=%d",
        int(uint32_t(q.socketNumber) - uint32_t(SOCKETNUMBER_FIRSTCHECK)));
    if (CheckIndexOfSocket(q.socketNumber) < 0)
        return;
    WriteCommonLog(nullptr, LOGLEVEL,
        "KKKKKKK 11111---SendExtCheckGetWANPortAfterScoutResponse--ulRemoteClientAddrNetOrder=%d and nRemoteClientPort=%d",
        int(q.clientAtFirst.addr), int(q.clientAtFirst.port));
    Pdu::GetWanPortResponse r { q.tryNumber, q.clientAtPeer };
    SendPdu(q.socketNumber, Pdu::GetWanPortResponsePdu(r), q.clientAtFirst.addr, q.clientAtFirst.port);
}

} // namespace commkernel
