/*
 * Ties the P2P set-up logic to real sockets, the item's message queue and timer, and the session
 * entity. The start command and relayed PDUs pass through the queue to m_setup, which calls back
 * through the IP2PSetupPort methods to send, open sockets or report success. The main socket stays
 * for the item's life, while extra sockets sit in a table under m_socketTableLock. A closed extra
 * socket is first parked and shut down later. SetP2PNecessaryInfo has to run before the start, and
 * stopping drops m_pLiveMarker, after which queued commands do nothing.
 */
#include "commkernel/p2p/p2pmainlogicunitcommiteminst.h"

#include "commkernel/bytestream.h"
#include "commkernel/frameformat.h"
#include "commkernel/framedefs.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/kernellog.h"
#include "commkernel/p2p/p2pmainlogicunitsessionentity.h"
#include "commkernel/sessiondataframe.h"

#include <arpa/inet.h>

#include <chrono>
#include <thread>

namespace commkernel {

namespace {

constexpr int P2P_LOG_LEVEL = 3569;

// Decides which numbers MakeSocket may create and SendDataByChosenHighSocket may send through; for
// other numbers the first refuses and the second returns 0.
bool IsExtraSocketNumber(int n)
{
    return n == CLuckyTryRules::SOCKET_RUDELAN || n == CLuckyTryRules::SOCKET_SCOUT || CLuckyTryRules::IsLuckySocket(n);
}

} // namespace

// m_setup gets this item as its port while the item is still being constructed, so its constructor
// may keep the reference but must not call through it.
CP2PMainLogicUnitCommItemInst::CP2PMainLogicUnitCommItemInst(IKernelClock* clock)
    : IBaseCommItemInterface(clock)
    , m_setup(*this)
    , m_pLiveMarker(std::make_unique<int>(1))
{
}

// Stopping happens here because after this destructor the sockets and m_setup are gone and virtual
// calls no longer reach this class.
CP2PMainLogicUnitCommItemInst::~CP2PMainLogicUnitCommItemInst()
{
    StopCommItem();
}

void CP2PMainLogicUnitCommItemInst::SetP2PNecessaryInfo(const NecessaryInfo& info)
{
    m_pEntity = info.pEntity;
    m_destUser = info.setup.destUser;
    m_nCommItemFlags = info.setup.nCommItemFlags;
    m_nMemberIndexInP2PSessionEntity = info.nMemberIndexInP2PSessionEntity;
    m_nFurtherWord = info.nFurtherWord;
    m_ulConfSvrAddrNetOrder = info.setup.ulConfSvrAddrNetOrder;
    m_nConfSvrPortNetOrder = info.setup.nConfSvrPortNetOrder;
    m_setup.SetP2PNecessaryInfo(info.setup);
}

// Returns -100 if there already is a main socket, and 0 without making one for types other than 1
// and 2. The flags and local address are kept because MakeSocket opens the extra sockets with the
// same ones.
int CP2PMainLogicUnitCommItemInst::CreateNewHighSocketLayerInst(int socketType, const char* localAddress,
    uint16_t localPort, int, int, const char*, uint16_t)
{
    if (m_pMainSocket)
        return -100;
    if (socketType != 1 && socketType != 2)
        return 0;
    m_nSocketType = socketType;
    m_nSocketFlags = socketType == 1 ? 0x111 : 0x11;
    m_localAddress = localAddress ? localAddress : "";
    auto socket = std::make_unique<CHighSocketUDP>(Clock());
    socket->SetOwner(m_pOwnIdentity, this, CLuckyTryRules::SOCKET_MAIN);
    if (socket->CreateSocket(localAddress, localPort) != 0)
        return -1;
    if (socket->StartSocket(m_nSocketFlags) != 0)
        return -1;
    // Stored only after both create and start succeeded, so a failed call leaves m_pMainSocket
    // empty and may be repeated.
    m_pMainSocket = std::move(socket);
    return 0;
}

int CP2PMainLogicUnitCommItemInst::StartCommItemInstanceAction()
{
    if (!m_pLiveMarker)
        return -10;
    if (!m_pEntity)
        return -50;
    // The set-up runs on this item's queue thread only.
    AddEventToMessageQueue(COMMAND_START, nullptr, 0, nullptr, 0);
    return 0;
}

// The marker is dropped before the table is emptied, so MakeSocket already refuses and cannot
// refill it. Both open and parked sockets are collected under the lock but shut down after its
// release, so ShutdownHighSocket never runs with the table locked.
int CP2PMainLogicUnitCommItemInst::StopCommItemInstanceAction()
{
    KillTimer(TIMER_COMMITEM);
    m_pLiveMarker.reset();
    std::vector<std::shared_ptr<IBaseHighSocketLayer>> sockets;
    {
        std::lock_guard g(m_socketTableLock);
        for (auto& [n, s] : m_extraSockets)
            sockets.push_back(s);
        m_extraSockets.clear();
        sockets.insert(sockets.end(), m_closedSockets.begin(), m_closedSockets.end());
        m_closedSockets.clear();
    }
    for (auto& s : sockets)
        s->ShutdownHighSocket();
    return 0;
}

int CP2PMainLogicUnitCommItemInst::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1,
    uint32_t length1, const uint8_t* data2, uint32_t length2)
{
    const int r = IBaseCommItemInterface::HandleMessageOnCommand(command, subValue, data1, length1, data2, length2);
    // Sockets closed during the command are shut down only now, when its handler has returned and
    // no longer uses them.
    ShutDownClosedSockets();
    return r;
}

int CP2PMainLogicUnitCommItemInst::HandleRemainingCommand(int32_t command, int32_t, const uint8_t* data1,
    uint32_t length1, const uint8_t*, uint32_t)
{
    // Commands still queued when the item was stopped end here.
    if (!m_pLiveMarker)
        return 0;
    if (command == COMMAND_START) {
        m_setup.Start();
        // Set after Start, so the role is decided before the first tick reaches OnTimer.
        SetTimer(SETUP_TIMER_MS, TIMER_COMMITEM, 1);
        return 0;
    }
    // The two leading words take 8 bytes: an entry of 20 bytes hands 12 on, and one of exactly 8
    // hands on an empty field area.
    if (command == COMMAND_RELAYEDPDU && data1 && length1 >= 8) {
        // [7][type][fields from the flags word on]
        m_setup.OnRelayedPdu(LoadBE32(data1 + 4), data1 + 8, length1 - 8);
    }
    return 0;
}

// Calls m_setup without queueing, so the caller must already be on the queue thread.
int CP2PMainLogicUnitCommItemInst::HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload,
    uint32_t length, int socketNumber, uint32_t address, uint16_t port, int)
{
    if (m_pLiveMarker)
        m_setup.OnDirectPdu(pduType, payload, length, socketNumber, address, port);
    return 0;
}

int CP2PMainLogicUnitCommItemInst::HandleCommItemTimer()
{
    if (m_pLiveMarker)
        m_setup.OnTimer();
    return 0;
}

// May be called on another thread, hence it only queues. Data not starting with the word 7 is
// ignored with 0; a length of 4 to 7 is queued but then dropped by HandleRemainingCommand.
int CP2PMainLogicUnitCommItemInst::DealwithConnectionData(const uint8_t* data, uint32_t length)
{
    if (!data || length < 4 || LoadBE32(data) != 7)
        return 0;
    return AddEventToMessageQueue(COMMAND_RELAYEDPDU, data, length, nullptr, 0);
}

int CP2PMainLogicUnitCommItemInst::OnHighSocketStatusReport(int socketNumber, const SessionID&,
    const GlobalID& sender, int32_t, uint32_t sourceAddress, uint16_t sourcePort, uint32_t, uint32_t,
    const uint8_t*, uint32_t, const uint8_t*, uint32_t)
{
    // Only the peer's reports are answered and may move the socket's peer.
    if (!(sender == m_destUser.id)) {
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "Status report dropped: sender (%d,%d,%d) is not the peer (%d,%d,%d) of socket %d", sender.nUnitType,
            sender.nClusterID, sender.nUnitID, m_destUser.id.nUnitType, m_destUser.id.nClusterID,
            m_destUser.id.nUnitID, socketNumber);
        return -1;
    }
    m_setup.OnStatusReport(socketNumber, sender, sourceAddress, sourcePort);
    return 0;
}

int CP2PMainLogicUnitCommItemInst::DealwithStatusNotice(const SessionID&, const GlobalID& sender, int32_t,
    uint32_t, uint32_t roundTripTime, uint32_t)
{
    // The item's flags go along so that the entity can tell this path's round trip from one
    // reported with P2PITEM_TRANSFERUNIT.
    if (m_pEntity && sender == m_destUser.id)
        m_pEntity->UpdateLinkRoundTripTime(m_destUser.id, roundTripTime, m_nCommItemFlags);
    return 0;
}

// The sender's GlobalID must always match. The source address is compared only once connected and
// when the chosen socket has a known peer. With that peer at port 4000, a frame from port 4001
// passes before the connection and is dropped after it.
bool CP2PMainLogicUnitCommItemInst::AcceptSessionFrameFrom(const GlobalID& sender, uint32_t address, uint16_t port) const
{
    uint32_t peerAddress = 0;
    uint16_t peerPort = 0;
    const bool fromPeer = sender == m_destUser.id
        && (!IsConnected() || !PeerOfChosenSocket(peerAddress, peerPort) || (peerAddress == address && peerPort == port));
    // The logged peer address is 0:0 when the GlobalID already failed or the item is not
    // connected, since the peer is then not looked up.
    if (!fromPeer)
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "Session frame dropped: sender (%d,%d,%d) at %u:%u is not the peer (%d,%d,%d) at %u:%u", sender.nUnitType,
            sender.nClusterID, sender.nUnitID, address, unsigned(port), m_destUser.id.nUnitType, m_destUser.id.nClusterID,
            m_destUser.id.nUnitID, peerAddress, unsigned(peerPort));
    return fromPeer;
}

// 100 means sent, -100 a failed send, -200 that the chosen socket is gone, and -7899 a frame of
// SESSION_FRAME_BUFFER bytes or more. 0 means nothing was sent because no extra socket is chosen,
// which leaves the main socket to the caller.
int CP2PMainLogicUnitCommItemInst::SendDataByChosenHighSocket(const uint8_t* frame, uint32_t length, int peerSlot,
    uint32_t address, uint16_t port)
{
    if (length >= SESSION_FRAME_BUFFER)
        return -7899;
    const int chosen = m_setup.ChosenHighSocket();
    if (!IsExtraSocketNumber(chosen))
        return 0;
    auto socket = Socket(chosen);
    if (!socket)
        return -200;
    return socket->SendFrame(frame, length, address, port, peerSlot) == 0 ? 100 : -100;
}

bool CP2PMainLogicUnitCommItemInst::PeerOfChosenSocket(uint32_t& address, uint16_t& port) const
{
    const int chosen = m_setup.ChosenHighSocket();
    // A negative choice stands for the main socket, looked up as number 0.
    auto socket = Socket(chosen < 0 ? 0 : chosen);
    if (!socket)
        return false;
    address = socket->GetPeerAddressWord();
    port = socket->GetPeerPortWord();
    // A half-known peer counts as unknown, and AcceptSessionFrameFrom then relies on the GlobalID
    // alone.
    return address != 0 && port != 0;
}

std::shared_ptr<IBaseHighSocketLayer> CP2PMainLogicUnitCommItemInst::Socket(int socketNumber) const
{
    if (socketNumber == CLuckyTryRules::SOCKET_MAIN) {
        // The main socket lives as long as the item: a handle without owner.
        return m_pMainSocket ? std::shared_ptr<IBaseHighSocketLayer>(m_pMainSocket.get(), [](IBaseHighSocketLayer*) {})
                             : nullptr;
    }
    // The copy made under the lock keeps an extra socket alive for the caller even if CloseSocket
    // removes it meanwhile.
    std::lock_guard g(m_socketTableLock);
    auto it = m_extraSockets.find(socketNumber);
    return it == m_extraSockets.end() ? nullptr : it->second;
}

void CP2PMainLogicUnitCommItemInst::ShutDownClosedSockets()
{
    std::vector<std::shared_ptr<IBaseHighSocketLayer>> closed;
    {
        std::lock_guard g(m_socketTableLock);
        // Swapping empties the list under the lock, so a socket closed during the shutdowns below
        // waits for the next pass.
        closed.swap(m_closedSockets);
    }
    for (auto& s : closed)
        s->ShutdownHighSocket();
}

// ---- IP2PSetupPort ----

bool CP2PMainLogicUnitCommItemInst::HasSocket(int socketNumber)
{
    return Socket(socketNumber) != nullptr;
}

bool CP2PMainLogicUnitCommItemInst::MakeSocket(int socketNumber)
{
    if (!IsExtraSocketNumber(socketNumber) || !m_pLiveMarker)
        return false;
    // Asking again for an open socket succeeds and keeps it, along with its local port.
    if (HasSocket(socketNumber))
        return true;
    auto socket = std::make_shared<CHighSocketUDP>(Clock());
    socket->SetOwner(m_pOwnIdentity, this, socketNumber);
    // Port 0 lets the system pick a free port, which LocalPortNetOrder reports afterwards. A
    // socket that fails here never enters the table.
    if (socket->CreateSocket(m_localAddress.c_str(), 0) != 0 || socket->StartSocket(m_nSocketFlags) != 0) {
        socket->ShutdownHighSocket();
        return false;
    }
    std::lock_guard g(m_socketTableLock);
    m_extraSockets[socketNumber] = socket;
    return true;
}

// Socket() stops finding the number at once, and MakeSocket may use it again, while the old socket
// waits for ShutDownClosedSockets. The main socket is not in the table and so cannot be closed
// this way.
void CP2PMainLogicUnitCommItemInst::CloseSocket(int socketNumber)
{
    std::lock_guard g(m_socketTableLock);
    auto it = m_extraSockets.find(socketNumber);
    if (it == m_extraSockets.end())
        return;
    m_closedSockets.push_back(it->second);
    m_extraSockets.erase(it);
}

uint16_t CP2PMainLogicUnitCommItemInst::LocalPortNetOrder(int socketNumber)
{
    auto socket = Socket(socketNumber);
    return socket ? socket->GetLocalPort() : 0;
}

int CP2PMainLogicUnitCommItemInst::SendPdu(int socketNumber, const std::vector<uint8_t>& pdu, uint32_t addrNetOrder,
    uint16_t portNetOrder)
{
    auto socket = Socket(socketNumber);
    if (!socket || pdu.empty())
        return -5;
    // Room for the PDU plus the header that WriteControlFrame puts around it.
    CByteStream frame(pdu.size() + FRAME_HEADER_SIZE);
    WriteControlFrame(frame, pdu.data(), uint32_t(pdu.size()));
    return socket->SendFrame(frame.GetBuffer(), uint32_t(frame.GetSize()), addrNetOrder, portNetOrder, NO_PEER_SLOT);
}

void CP2PMainLogicUnitCommItemInst::ProbeConfServer(int socketNumber)
{
    auto socket = Socket(socketNumber);
    if (!socket || m_ulConfSvrAddrNetOrder == 0 || m_nConfSvrPortNetOrder == 0)
        return;
    // Goes out as bare bytes without the control frame header that SendPdu adds.
    const std::vector<uint8_t> probe(CONFSERVER_PROBE_SIZE, 0x12);
    socket->SendFrame(probe.data(), uint32_t(probe.size()), m_ulConfSvrAddrNetOrder, m_nConfSvrPortNetOrder, NO_PEER_SLOT);
}

void CP2PMainLogicUnitCommItemInst::SetSocketPeer(int socketNumber, uint32_t addrNetOrder, uint16_t portNetOrder)
{
    auto socket = Socket(socketNumber);
    if (!socket)
        return;
    // SetPeer is called only on a real change of address or port, so repeating the same peer has
    // no effect on the socket.
    if (socket->GetPeerAddressWord() != addrNetOrder || socket->GetPeerPortWord() != portNetOrder)
        socket->SetPeer(addrNetOrder, portNetOrder);
}

void CP2PMainLogicUnitCommItemInst::StartKeepAlive(int socketNumber)
{
    if (auto socket = Socket(socketNumber))
        socket->StartKeepAliveTimers();
}

// Blocks the calling thread; on the queue thread, queued commands wait as well, so pauses must
// stay short.
void CP2PMainLogicUnitCommItemInst::Pause(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t CP2PMainLogicUnitCommItemInst::Now()
{
    return Clock()->NowMs();
}

void CP2PMainLogicUnitCommItemInst::P2PConnectionSetupComplete()
{
    if (m_pEntity)
        m_pEntity->P2PConnectionSetupComplete(0, m_destUser, m_nMemberIndexInP2PSessionEntity, m_nItemIndex,
            COMMITEM_P2PMAINLOGICUNIT);
}

// Without an entity the answer is -1 here and -5 in GetTransferUnitInfo, where unit is then left
// untouched.
int CP2PMainLogicUnitCommItemInst::P2PTransferUnitPrepareNow(const TransferUnitInfo& unit, int sendBit, int recvBit)
{
    return m_pEntity ? m_pEntity->P2PTransferUnitPrepareNow(0, m_destUser, unit, sendBit, recvBit) : -1;
}

int CP2PMainLogicUnitCommItemInst::GetTransferUnitInfo(TransferUnitInfo& unit)
{
    return m_pEntity ? m_pEntity->GetTransferUnitInfo(unit) : -5;
}

} // namespace commkernel
