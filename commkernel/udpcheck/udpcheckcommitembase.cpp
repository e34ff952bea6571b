/*
 * Holds what the check items have in common: opening UDP sockets, starting the queue thread once,
 * and framing outgoing PDUs. A derived item supplies SocketByNumber, and SendPdu uses it to pick
 * the socket that a control frame leaves from.
 */
#include "commkernel/udpcheck/udpcheckcommitembase.h"

#include "commkernel/framedefs.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/kernellog.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

namespace commkernel {

CUDPCheckCommItemBase::CUDPCheckCommItemBase(OwnIdentityBlock* identity, int kind, IKernelClock* clock)
    : IBaseCommItemInterface(clock)
{
    // A check item always stands alone: it reports to the session group
    // itself and serves no session.
    m_pOwnIdentity = identity;
    m_nKind = kind;
    m_bStandAlone = true;
}

CUDPCheckCommItemBase::~CUDPCheckCommItemBase() = default;

int CUDPCheckCommItemBase::StartQueueThread()
{
    if (m_queueThreadStarted)
        return 0;
    // Set before the call, so a repeated call returns 0 without running InitCommItem again.
    m_queueThreadStarted = true;
    return InitCommItem(m_pOwnIdentity, m_nKind, -1, 1, 1);
}

int CUDPCheckCommItemBase::SendPdu(int socketNumber, const std::vector<uint8_t>& payload, uint32_t address,
    uint16_t port)
{
    CHighSocketUDP* socket = SocketByNumber(socketNumber);
    // An unknown or not yet made socket gives -5 before any frame is built.
    if (!socket)
        return -5;
    const std::vector<uint8_t> frame = CUDPCheckPdu::ControlFrame(payload, OwnGlobalID());
    return socket->SendFrame(frame.data(), uint32_t(frame.size()), address, port, -1);
}

std::unique_ptr<CHighSocketUDP> CUDPCheckCommItemBase::MakeSocket(const char* address, uint16_t port,
    int socketNumber)
{
    auto socket = std::make_unique<CHighSocketUDP>(Clock());
    if (socket->CreateSocket(address, port) != 0)
        return nullptr;
    // Owner and number are set before the start, so a running socket already knows whom to report
    // to. On either failure the unique_ptr frees the half-made socket.
    socket->SetOwner(m_pOwnIdentity, this, socketNumber);
    if (socket->StartSocket(0) != 0)
        return nullptr;
    return socket;
}

CHighSocketUDP* CUDPCheckCommItemBase::MakeMainSocket(const char* address, uint16_t port, int socketNumber)
{
    std::unique_ptr<CHighSocketUDP> socket = MakeSocket(address, port, socketNumber);
    CHighSocketUDP* made = socket.get();
    // A failed attempt leaves an earlier main socket in place. The returned pointer is only
    // borrowed.
    if (socket) {
        m_pMainSocket = std::move(socket);
        m_nSocketType = SOCKETTYPE_UDP;
    }
    return made;
}

CHighSocketUDP* CUDPCheckCommItemBase::MainUdpSocket() const
{
    // The unchecked cast relies on m_pMainSocket holding a CHighSocketUDP, as MakeMainSocket
    // stores; null stays null.
    return static_cast<CHighSocketUDP*>(m_pMainSocket.get());
}

void CUDPCheckCommItemBase::ShutdownMainSocket()
{
    if (m_pMainSocket)
        m_pMainSocket->ShutdownHighSocket();
}

} // namespace commkernel
