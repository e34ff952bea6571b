/*
 * Holds what socket layers share: owner, peer, session and report data, the message queue that
 * delivers timer events, and one worker thread. SetOwner starts the queue; the send methods gather
 * the shared state, build a frame and pass it to SendFrame. Values used across threads are atomics
 * or have their own mutex, and no such lock is held while sending. ShutdownHighSocket ends timers
 * and threads before the socket.
 */
#include "commkernel/basehighsocketlayer.h"

#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/kernellog.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace commkernel {

IBaseHighSocketLayer::IBaseHighSocketLayer(IKernelClock* clock)
    : IMsgQueueManage(clock)
{
}

IBaseHighSocketLayer::~IBaseHighSocketLayer() = default;

int IBaseHighSocketLayer::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t,
    const uint8_t*, uint32_t)
{
    if (command != MSGQUEUE_COMMANDID_TIMER)
        return 0;
    if (uint32_t(subValue) == TIMER_KEEPALIVE_REPORT)
        OnReportTimer();
    else if (uint32_t(subValue) == TIMER_KEEPALIVE_DEADPEER)
        OnDeadPeerTimer();
    return 0;
}

int IBaseHighSocketLayer::SetOwner(OwnIdentityBlock* identity, ICommItemCallbackForHighSocket* owner, int socketNumber)
{
    // Identity and owner are stored before the queue thread starts, so its handlers find them set.
    // Later calls replace the values without starting a second thread.
    m_identity.store(identity);
    m_owner.store(owner);
    m_socketNumber.store(socketNumber);
    if (!m_queueStarted) {
        m_queueStarted = true;
        if (StartMessageQueueThread(THREADPRIORITY_NORMAL) == 0)
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
    }
    return 0;
}

int IBaseHighSocketLayer::SetPeer(uint32_t address, uint16_t port)
{
    // A refused call leaves the previous peer in place.
    if (address == 0 || port == 0)
        return -1;
    m_peerAddress.store(address);
    m_peerPort.store(port);
    return 0;
}

// Null data or length 0 clears the block; a block that is too long is refused and the old one
// stays.
int IBaseHighSocketLayer::SetReportData2(uint32_t length, const uint8_t* data)
{
    if (length > MAX_REPORT_DATA)
        return -5;
    std::lock_guard g(m_reportData2Lock);
    if (data && length)
        m_reportData2.assign(data, data + length);
    else
        m_reportData2.clear();
    return 0;
}

void IBaseHighSocketLayer::SetSessionID(const SessionID& id)
{
    std::lock_guard g(m_sessionLock);
    m_sessionID = id;
}

SessionID IBaseHighSocketLayer::GetSessionID() const
{
    std::lock_guard g(m_sessionLock);
    return m_sessionID;
}

// Answers in network byte order. 0 means no IPv4 socket, but also a socket bound to the wildcard
// address.
uint32_t IBaseHighSocketLayer::GetLocalAddress() const
{
    const int fd = m_socket.load();
    if (fd < 0)
        return 0;
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return 0;
    return sa.sin_addr.s_addr;
}

uint16_t IBaseHighSocketLayer::GetLocalPort() const
{
    const int fd = m_socket.load();
    if (fd < 0)
        return 0;
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return 0;
    // Still in network order: callers need ntohs for the usual number.
    return sa.sin_port;
}

// Finds the interface that carries the socket's own address and takes its mask, in network order.
// A socket without a specific address normally matches no interface and gives 0.
uint32_t IBaseHighSocketLayer::GetNetmask() const
{
    const uint32_t local = GetLocalAddress();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    uint32_t mask = 0;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr != local)
            continue;
        mask = it->ifa_netmask ? reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr : 0;
        // A missing or zero mask becomes a single-host mask, which keeps 0 free to mean that
        // nothing was found.
        if (mask == 0)
            mask = 0xFFFFFFFFu;
        break;
    }
    freeifaddrs(list);
    return mask;
}

// Repeated calls do nothing. The order matters: threads may still be using the descriptor, and a
// number closed too early could be given to another file while they do.
int IBaseHighSocketLayer::ShutdownHighSocket()
{
    if (m_shutDown)
        return 0;
    m_shutDown = true;
    StopKeepAliveTimers();
    StopAllThreads();
    CloseSocket();
    {
        std::lock_guard g(m_reportData2Lock);
        m_reportData2.clear();
    }
    return 0;
}

GlobalID IBaseHighSocketLayer::OwnGlobalID() const
{
    OwnIdentityBlock* identity = m_identity.load();
    return identity ? identity->GetGlobalID() : GlobalID {};
}

int IBaseHighSocketLayer::SendStatusReportFrame(uint32_t address, uint16_t port, int peerSlot)
{
    StatusReportFields f;
    f.nSenderTick = Now();
    f.nRoundTripTime = GetRoundTripTime();
    f.nMemberCheckNum = m_memberCheckNum.load();
    // The blocks are copied so that neither lock is held during building and sending. The field
    // struct holds bare pointers into these copies, so they must live until the frame is built.
    std::vector<uint8_t> data1, data2;
    {
        std::lock_guard g(m_reportData1Lock);
        data1 = m_reportData1;
    }
    {
        std::lock_guard g(m_reportData2Lock);
        data2 = m_reportData2;
    }
    f.pReportData1 = data1.data();
    f.nReportData1Length = uint32_t(data1.size());
    f.pReportData2 = data2.data();
    f.nReportData2Length = uint32_t(data2.size());
    // The destination word is filled for UDP alone; other socket kinds send 0 there.
    const uint32_t destinationWord = GetSocketKind() == SOCKETKIND_UDP ? address : 0;
    const std::vector<uint8_t> frame
        = BuildStatusReportFrame(destinationWord, GetSessionID(), OwnGlobalID(), m_memberIndex.load(), f);
    return SendFrame(frame.data(), uint32_t(frame.size()), address, port, peerSlot);
}

int IBaseHighSocketLayer::SendNoticeFrame(uint32_t address, uint32_t copiedTick, uint16_t port, int peerSlot)
{
    const uint32_t destinationWord = GetSocketKind() == SOCKETKIND_UDP ? address : 0;
    const std::vector<uint8_t> frame = BuildNoticeFrame(destinationWord, GetSessionID(), OwnGlobalID(),
        m_memberIndex.load(), copiedTick, m_memberCheckNum.load());
    return SendFrame(frame.data(), uint32_t(frame.size()), address, port, peerSlot);
}

// `header` must have FRAME_HEADER_SIZE readable bytes. The answer is made in a copy, so the
// received frame stays unchanged, and it carries no payload.
int IBaseHighSocketLayer::SendBlockAckFrame(const uint8_t* header, uint32_t address, uint16_t port)
{
    uint8_t ack[FRAME_HEADER_SIZE];
    std::memcpy(ack, header, sizeof ack);
    MakeBlockAckFrame(ack, OwnGlobalID());
    return SendFrame(ack, sizeof ack, address, port, NO_PEER_SLOT);
}

ThreadHandle IBaseHighSocketLayer::StartWorkerThread()
{
    {
        std::lock_guard g(m_workerLock);
        // Set before the thread exists: if the thread set it itself, WaitWorkerEnded could return
        // before the worker had begun, and a quick worker's end could be overwritten.
        m_workerRunning = true;
    }
    const ThreadHandle handle = CreateTheNewThread(THREADPRIORITY_TIMECRITICAL, [this] {
        ThreadStartHook();
        WorkerLoop();
        ThreadEndHook();
        std::lock_guard g(m_workerLock);
        m_workerRunning = false;
        m_workerEndedCv.notify_all();
    });
    if (handle == 0) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
        std::lock_guard g(m_workerLock);
        // No thread will clear the flag in this case, and WaitWorkerEnded would block forever.
        m_workerRunning = false;
    }
    m_workerThread = handle;
    return handle;
}

// Returns at once when no worker is running. It must not be called from the worker, which would
// wait for its own end.
void IBaseHighSocketLayer::WaitWorkerEnded()
{
    std::unique_lock lock(m_workerLock);
    m_workerEndedCv.wait(lock, [this] { return !m_workerRunning; });
}

} // namespace commkernel
