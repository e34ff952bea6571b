#include "commkernel/highsocketudp.h"

#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/frameheader.h"
#include "commkernel/udpsendbatch.h"

#ifdef OXU_KERNEL_LOSS_INJECTION
#include "commkernel/datagramlossinjector.h"
#endif

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace commkernel {

CHighSocketUDP::CHighSocketUDP(IKernelClock* clock)
    : IBaseHighSocketLayer(clock)
{
    m_lastReportSent = Now();
    m_lastNoticeRecv = Now();
}

CHighSocketUDP::~CHighSocketUDP()
{
    ShutdownHighSocket();
}

int CHighSocketUDP::CreateSocket(const char* address, uint16_t port)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (address && *address) {
        if (inet_pton(AF_INET, address, &sa.sin_addr) != 1)
            return -1;
    } else {
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // No SO_REUSEADDR: callers that search for a free port rely on bind failing.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    {
        std::unique_lock g(m_guard->lock);
        m_guard->fd = fd;
    }
    m_socket = fd;
    return 0;
}

int CHighSocketUDP::StartSocket(uint32_t flags)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    m_keepAlive = (flags & UDPFLAG_KEEPALIVE) != 0;
    m_acceptReportData = (flags & UDPFLAG_ACCEPTREPORTDATA) != 0;
    m_type1 = (flags & UDPFLAG_TYPE1) != 0;
    // Linux caps the receive buffer at net.core.rmem_max by itself.
    const int recvBuffer = (flags & UDPFLAG_LARGERECVBUFFER) ? 69206016 : 131072;
    const int sendBuffer = 65536;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer) != 0
        || setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0) {
        CloseSocket();
        return -1;
    }
    // Datagrams of one size from one sender may come up as one buffer,
    // cut apart again on reading (ReadBurst); a kernel without it simply
    // hands them up one by one.
    const int coalesce = 1;
    setsockopt(fd, SOL_UDP, UDP_GRO, &coalesce, sizeof coalesce);
    m_lastReportSent = Now();
    m_lastNoticeRecv = Now();
    if (m_pumpSet && !m_pumpEntry)
        m_pumpEntry = m_pumpSet->Add(this, fd);
    StartWorkerThread();
    return 0;
}

int CHighSocketUDP::SendFrame(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port, int)
{
    if (length > UDP_MAX_FRAME)
        return -7899;
    const int fd = m_socket.load();
    if (fd < 0 || !data)
        return -1;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    if (address != 0 || port != 0) {
        sa.sin_addr.s_addr = address;
        sa.sin_port = port;
    } else {
        sa.sin_addr.s_addr = GetPeerAddressWord();
        sa.sin_port = GetPeerPortWord();
    }
    if (CUDPSendBatch* batch = CUDPSendBatch::Current()) {
        batch->Add(m_guard, data, length, sa);
        return 0;
    }
#ifdef OXU_KERNEL_LOSS_INJECTION
    return CDatagramLossInjector::Instance().Send(fd, data, length, sa);
#else
    const ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return n < 0 ? -1 : 0;
#endif
}

int CHighSocketUDP::StartKeepAliveTimers()
{
    if (!m_keepAlive)
        return 0;
    SetTimer(KEEPALIVE_TIMER_PERIOD, TIMER_KEEPALIVE_REPORT, 1);
    SetTimer(KEEPALIVE_TIMER_PERIOD, TIMER_KEEPALIVE_DEADPEER, 1);
    return 0;
}

int CHighSocketUDP::StopKeepAliveTimers()
{
    KillTimer(TIMER_KEEPALIVE_REPORT);
    KillTimer(TIMER_KEEPALIVE_DEADPEER);
    return 0;
}

int CHighSocketUDP::OnReportTimer()
{
    if (!m_keepAlive)
        return -100;
    if (GetPeerAddressWord() == 0 || GetPeerPortWord() == 0)
        return -1;
    const uint32_t now = Now();
    if (TickElapsed(now, m_lastReportSent) > REPORT_INTERVAL_MS || TickElapsed(now, m_lastNoticeRecv) > REPORT_INTERVAL_MS) {
        m_lastReportSent = now;
        SendStatusReportFrame(GetPeerAddressWord(), GetPeerPortWord(), NO_PEER_SLOT);
    }
    return 0;
}

int CHighSocketUDP::OnDeadPeerTimer()
{
    if (!m_keepAlive)
        return -100;
    if (m_dead || TickElapsed(Now(), m_lastNoticeRecv) <= DEAD_PEER_MS)
        return 0;
    m_dead = true;
    WakeWorker();
    WaitWorkerEnded();
    // Nobody reads it any more: it leaves the caller's handle too, which
    // would otherwise stay readable.
    if (m_pumpEntry) {
        m_pumpSet->Remove(m_pumpEntry, m_socket.load());
        m_pumpEntry.reset();
    }
    KillTimer(TIMER_KEEPALIVE_REPORT);
    KillTimer(TIMER_KEEPALIVE_DEADPEER);
    if (auto* owner = Owner())
        owner->OnHighSocketConnectionLost(SocketNumber(), -1, CONNLOST_DEADPEER);
    return 0;
}

size_t CHighSocketUDP::CoalescedSegmentSize(const msghdr& message)
{
    for (const cmsghdr* c = CMSG_FIRSTHDR(&message); c;
         c = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO || c->cmsg_len < CMSG_LEN(sizeof(int)))
            continue;
        int size = 0;
        std::memcpy(&size, CMSG_DATA(c), sizeof size);
        return size > 0 ? size_t(size) : 0;
    }
    return 0;
}

std::unique_ptr<uint8_t[]> CHighSocketUDP::MakeBurstBuffer()
{
    return std::unique_ptr<uint8_t[]>(new uint8_t[RECV_BURST * RECV_SLOT]);
}

int CHighSocketUDP::ReadBurst(uint8_t* buffer)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    mmsghdr msgs[RECV_BURST];
    iovec iov[RECV_BURST];
    sockaddr_in from[RECV_BURST];
    alignas(cmsghdr) char control[RECV_BURST][CMSG_SPACE(sizeof(int))];
    int handled = 0;
    // A burst is read in a few calls, but bounded so the stop flag is seen.
    for (int round = 0; round < 4 && !IsStopRequested() && !m_dead; ++round) {
        for (unsigned i = 0; i < RECV_BURST; ++i) {
            iov[i] = iovec { buffer + i * RECV_SLOT, RECV_SLOT };
            msgs[i] = mmsghdr {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = control[i];
            msgs[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int n = ::recvmmsg(fd, msgs, RECV_BURST, MSG_DONTWAIT, nullptr);
        if (n < 0) {
            // A port-unreachable answer to an earlier send, or nothing
            // left to read: the socket stays usable.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
                break;
            return -1;
        }
        {
            // The acknowledgements (and any other answers) of the burst
            // leave together once it has been handled.
            CUDPSendBatch batch;
            for (int i = 0; i < n; ++i) {
                // A datagram longer than a slot is no frame of ours.
                if (msgs[i].msg_hdr.msg_flags & MSG_TRUNC)
                    continue;
                const uint8_t* data = buffer + size_t(i) * RECV_SLOT;
                const size_t length = msgs[i].msg_len;
                // Coalesced datagrams: each but the last has the given size.
                const size_t segment = CoalescedSegmentSize(msgs[i].msg_hdr);
                for (size_t offset = 0; offset < length; offset += segment ? segment : length) {
                    const size_t part = segment ? std::min(segment, length - offset) : length;
                    HandleDatagram(data + offset, part, from[i].sin_addr.s_addr, from[i].sin_port);
                    ++handled;
                }
            }
        }
        if (unsigned(n) < RECV_BURST)
            break;
    }
    return handled;
}

int CHighSocketUDP::WorkerLoop()
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    std::unique_ptr<uint8_t[]> buffer = MakeBurstBuffer();
    // Asleep without watching the socket, until stopped, woken or `ms` passed.
    const auto sleepAwayFromSocket = [this](uint32_t ms) {
        pollfd q[2] = { { StopEventHandle(), POLLIN, 0 }, { m_workerWake.Handle(), POLLIN, 0 } };
        if (::poll(q, 2, int(ms)) > 0 && (q[1].revents & POLLIN))
            m_workerWake.Clear();
    };
    while (!IsStopRequested() && !m_dead) {
        // While the caller's pump takes the traffic, the datagrams wake the
        // pump alone: the worker looks again once the pump could be late (or
        // hands the socket back).
        if (const uint32_t busy = m_pumpEntry ? m_pumpSet->PumpTakesTrafficMs() : 0) {
            sleepAwayFromSocket(busy);
            continue;
        }
        // Asleep until a datagram comes, or the socket is stopped or dead.
        pollfd p[3] = { { fd, POLLIN, 0 }, { StopEventHandle(), POLLIN, 0 }, { m_workerWake.Handle(), POLLIN, 0 } };
        const int r = ::poll(p, 3, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[2].revents & POLLIN)
            m_workerWake.Clear();
        // Data, or an error the read below reports.
        if (p[0].revents == 0)
            continue;
        if (m_pumpEntry) {
            // A caller that watches the group's handle was woken by the same
            // datagram and reads it in its pump: the worker looks again only
            // once the pump could be late (or hands the socket back).
            if (const uint32_t left = m_pumpSet->PumpGraceLeftMs()) {
                sleepAwayFromSocket(left);
                continue;
            }
            std::unique_lock g(m_pumpEntry->lock, std::try_to_lock);
            if (!g.owns_lock()) {
                // The pump reads it right now.
                sleepAwayFromSocket(1);
                continue;
            }
            if (ReadBurst(buffer.get()) < 0)
                return -1;
            continue;
        }
        if (ReadBurst(buffer.get()) < 0)
            return -1;
    }
    return 0;
}

void CHighSocketUDP::HandleDatagram(const uint8_t* data, size_t length, uint32_t sourceAddress, uint16_t sourcePort)
{
    CFrameHeader h;
    if (!h.Parse(data, length) || !h.IsValid())
        return;
    const uint8_t* payload = data + FRAME_HEADER_SIZE;
    const uint32_t payloadLength = uint32_t(length - FRAME_HEADER_SIZE);
    const uint32_t frameClass = h.FrameClass();
    ICommItemCallbackForHighSocket* owner = Owner();

    if (frameClass == FRAMECLASS_SESSIONDATA && h.Word(6) == 1)
        SendBlockAckFrame(data, sourceAddress, sourcePort);

    switch (frameClass) {
    case FRAMECLASS_CONTROLPDU:
    case FRAMECLASS_APPDATA:
    case FRAMECLASS_SESSIONDATA:
        if (owner)
            owner->OnHighSocketFrameData(m_type1 ? 1 : 0, frameClass, SocketNumber(), h.GetSender(), h.IntWord(18),
                h.IntWord(7), h.IntWord(8), payloadLength ? payload : nullptr, payloadLength, -1, sourceAddress,
                sourcePort);
        break;
    case FRAMECLASS_FRAMEACK:
        if (owner)
            owner->OnHighSocketFrameAck(h.GetSender(), h.IntWord(7), h.IntWord(8), h.GetSessionID(), h.IntWord(13),
                h.IntWord(14));
        break;
    case FRAMECLASS_SESSIONFEEDBACK:
        if (owner)
            owner->OnHighSocketSessionFeedback(h.GetSender(), h.IntWord(7), h.IntWord(8), h.GetSessionID(),
                h.IntWord(13), payloadLength ? payload : nullptr, payloadLength);
        break;
    case FRAMECLASS_STATUSREPORT: {
        if (!m_acceptReportData) {
            if (payloadLength < 4)
                return;
            SendNoticeFrame(sourceAddress, LoadBE32(payload), sourcePort, NO_PEER_SLOT);
            break;
        }
        StatusReportFields f;
        if (!ParseStatusReportPayload(payload, payloadLength, f))
            return;
        if (owner
            && owner->OnHighSocketStatusReport(SocketNumber(), h.GetSessionID(), h.GetSender(), h.IntWord(18),
                   sourceAddress, sourcePort, f.nMemberCheckNum, f.nRoundTripTime, f.pReportData1,
                   f.nReportData1Length, f.pReportData2, f.nReportData2Length)
                == 0)
            SendNoticeFrame(sourceAddress, f.nSenderTick, sourcePort, NO_PEER_SLOT);
        break;
    }
    case FRAMECLASS_STATUSNOTICE: {
        NoticeFields f;
        if (!ParseNoticePayload(payload, payloadLength, f))
            return;
        const uint32_t now = Now();
        m_lastNoticeRecv = now;
        SetRoundTripTime(TickElapsed(now, f.nCopiedTick));
        if (owner)
            owner->OnHighSocketStatusNotice(SocketNumber(), h.GetSessionID(), h.GetSender(), h.IntWord(18),
                f.nMemberCheckNum, GetRoundTripTime(), f.nThirdWord);
        break;
    }
    default:
        break;
    }
}

int CHighSocketUDP::CloseSocket()
{
    // A pump handling this socket's frames finishes first, before the lock
    // below that its acknowledgements may wait for.
    if (m_pumpEntry) {
        m_pumpSet->Remove(m_pumpEntry, m_socket.load());
        m_pumpEntry.reset();
    }
    // Waits for a batch sending on the descriptor right now.
    std::unique_lock g(m_guard->lock);
    m_guard->fd = -1;
    const int fd = m_socket.exchange(-1);
#ifdef OXU_KERNEL_LOSS_INJECTION
    if (fd >= 0)
        CDatagramLossInjector::Instance().Forget(fd);
#endif
    if (fd >= 0)
        ::close(fd);
    return 0;
}

} // namespace commkernel
