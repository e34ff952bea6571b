#include "udpcheckcommitembase.h"

#include "bytestream.h"
#include "framedefs.h"
#include "highsocketudp.h"
#include "kernellog.h"
#include "udpcheckpdu.h"

namespace commkernel {

CUDPCheckCommItemBase::CUDPCheckCommItemBase(OwnIdentityBlock* identity, IKernelClock* clock)
    : IMsgQueueManage(clock)
    , m_identity(identity)
{
}

CUDPCheckCommItemBase::~CUDPCheckCommItemBase() = default;

int CUDPCheckCommItemBase::SetOwnerQueue(IMsgQueueManage* ownerQueue, int32_t connectionIndex,
    int32_t connectionCheckNum)
{
    m_connectionIndex = connectionIndex;
    m_connectionCheckNum = connectionCheckNum;
    m_ownerQueue = ownerQueue;
    return 0;
}

int CUDPCheckCommItemBase::StartQueueThread()
{
    if (m_queueThreadStarted.exchange(true))
        return 0;
    if (StartMessageQueueThread(THREADPRIORITY_NORMAL) == 0) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
        return -1;
    }
    return 0;
}

int CUDPCheckCommItemBase::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1,
    uint32_t length1, const uint8_t* data2, uint32_t length2)
{
    if (command == MSGQUEUE_COMMANDID_TIMER) {
        if (uint32_t(subValue) == TIMER_COMMITEM)
            HandleCommItemTimer();
        return 0;
    }
    if (command != MSGQUEUE_COMMANDID_CONTROLPDU || !data1 || length1 < 4)
        return 0;
    int32_t socketNumber = -1, peerSlot = -1;
    uint32_t address = 0;
    uint16_t port = 0;
    if (data2) {
        CByteStream s(data2, length2);
        s.ReadInt(socketNumber);
        s.ReadInt(peerSlot);
        s.ReadDWORD(address);
        s.ReadWORD(port);
        if (s.IsFailed())
            return 0;
    }
    HandleParticularControlLevelPDU(LoadBE32(data1), length1 > 4 ? data1 + 4 : nullptr, length1 - 4, socketNumber,
        address, port);
    return 0;
}

int CUDPCheckCommItemBase::OnHighSocketFrameData(int, uint32_t frameClass, int socketNumber, const GlobalID&,
    int32_t, int32_t, int32_t, const uint8_t* payload, uint32_t payloadLength, int peerSlot, uint32_t sourceAddress,
    uint16_t sourcePort)
{
    if (frameClass != FRAMECLASS_CONTROLPDU || !payload || payloadLength < 4)
        return 0;
    uint8_t where[14];
    CByteStream s(where, sizeof where);
    s.WriteInt(socketNumber);
    s.WriteInt(peerSlot);
    s.WriteDWORD(sourceAddress);
    s.WriteWORD(sourcePort);
    AddEventToMessageQueue(MSGQUEUE_COMMANDID_CONTROLPDU, payload, payloadLength, where, sizeof where);
    return 0;
}

int CUDPCheckCommItemBase::SendPdu(int socketNumber, const std::vector<uint8_t>& payload, uint32_t address,
    uint16_t port)
{
    CHighSocketUDP* socket = SocketByNumber(socketNumber);
    if (!socket)
        return -5;
    const GlobalID own = m_identity ? m_identity->GetGlobalID() : GlobalID {};
    const std::vector<uint8_t> frame = CUDPCheckPdu::ControlFrame(payload, own);
    return socket->SendFrame(frame.data(), uint32_t(frame.size()), address, port, -1);
}

CHighSocketUDP* CUDPCheckCommItemBase::MakeSocket(const char* address, uint16_t port, int socketNumber)
{
    auto* socket = new CHighSocketUDP(Clock());
    if (socket->CreateSocket(address, port) != 0) {
        delete socket;
        return nullptr;
    }
    socket->SetOwner(m_identity, this, socketNumber);
    if (socket->StartSocket(0) != 0) {
        socket->ShutdownHighSocket();
        delete socket;
        return nullptr;
    }
    return socket;
}

void CUDPCheckCommItemBase::DestroySocket(CHighSocketUDP*& socket)
{
    if (!socket)
        return;
    socket->ShutdownHighSocket();
    delete socket;
    socket = nullptr;
}

} // namespace commkernel
