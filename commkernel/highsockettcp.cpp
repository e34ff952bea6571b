#include "commkernel/highsockettcp.h"

#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/kernellog.h"
#include "commkernel/processroom.h"
#include "commkernel/tcpsendbatch.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <limits>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace commkernel {

namespace {

// 2048 peers need more descriptors than Linux gives a process by default.
void RaiseOpenFileLimit(rlim_t wanted)
{
    rlimit rl {};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= wanted)
        return;
    rl.rlim_cur = std::min(wanted, rl.rlim_max);
    setrlimit(RLIMIT_NOFILE, &rl);
}

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

uint64_t EventKey(int slot, uint32_t generation)
{
    return (uint64_t(generation) << 32) | uint32_t(slot);
}

// Bytes the peer sent that the worker has not read yet.
bool HasUnreadBytes(const TCPPeerConnection* connection)
{
    int unread = 0;
    return connection && ::ioctl(connection->nSocket, FIONREAD, &unread) == 0 && unread > 0;
}

constexpr uint64_t STOP_KEY = 0xFFFFFFFFu;
constexpr uint64_t WAKE_KEY = 0xFFFFFFFEu;

} // namespace

size_t TCPPeerConnection::RoomHeld() { return ProcessRoom::Instance().BacklogHeld(); }

size_t TCPPeerConnection::UnvouchedRoomHeld() { return ProcessRoom::Instance().UnvouchedBacklogHeld(); }

TCPPeerConnection::~TCPPeerConnection()
{
    if (m_keepsBacklog)
        ProcessRoom::Instance().Leave(this);
    if (nSocket >= 0)
        ::close(nSocket);
}

int TCPPeerConnection::Send(const uint8_t* data, uint32_t length)
{
    CTCPSendBatch* batch = CTCPSendBatch::Current();
    std::lock_guard sending(sendLock);
    if (m_detached || m_givenUp)
        return -110;
    if (batch && m_held.size() + length <= MAX_HELD_BYTES) {
        if (m_held.empty())
            batch->Enlist(shared_from_this());
        m_held.insert(m_held.end(), data, data + length);
        return 0;
    }
    if (!m_held.empty()) {
        m_held.insert(m_held.end(), data, data + length);
        std::vector<uint8_t> all;
        all.swap(m_held);
        return Write(all.data(), all.size());
    }
    return Write(data, length);
}

int TCPPeerConnection::Flush()
{
    std::lock_guard sending(sendLock);
    if (m_held.empty())
        return 0;
    std::vector<uint8_t> all;
    all.swap(m_held);
    if (m_detached || m_givenUp)
        return -110;
    return Write(all.data(), all.size());
}

void TCPPeerConnection::KeepBacklog(
    int epoll, uint64_t eventKey, const IKernelClock* clock, uint32_t sourceAddress, platform::WakeEvent* worker)
{
    std::lock_guard sending(sendLock);
    m_keepsBacklog = true;
    m_worker = worker;
    m_epoll = epoll;
    m_eventKey = eventKey;
    m_clock = clock;
    m_source = sourceAddress;
    m_countedUnvouched = !m_vouched;
    ProcessRoom::Instance().Join(this);
}

uint32_t TCPPeerConnection::NowTick() const
{
    return (m_clock ? m_clock : DefaultKernelClock())->NowMs();
}

void TCPPeerConnection::SetVouched(bool vouched)
{
    std::lock_guard sending(sendLock);
    m_vouched = vouched;
    // What it holds moves in or out of the share of peers not vouched for.
    if (m_keepsBacklog)
        ProcessRoom::Instance().SetVouched(this, vouched);
}

bool TCPPeerConnection::ReportFrameRoom(uint32_t room, uint64_t body)
{
    return !m_keepsBacklog ? true : ProcessRoom::Instance().ReportFrameRoom(this, room, body);
}

void TCPPeerConnection::FrameDropped(uint32_t room)
{
    if (m_keepsBacklog)
        ProcessRoom::Instance().FrameDropped(this, room);
}

namespace {

// What the kernel reports of a connection, as far as the bytes the peer
// acknowledged (Linux 4.1 on); the C library's record ends before them.
struct TcpInfoWithAcked {
    tcp_info base;
    uint64_t pacingRate;
    uint64_t maxPacingRate;
    uint64_t bytesAcked;
};

// Bytes of the stream the peer acknowledged; false when the kernel does not
// tell.
bool BytesAcked(int fd, uint64_t& acked)
{
    TcpInfoWithAcked info {};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < sizeof info)
        return false;
    acked = info.bytesAcked;
    return true;
}

} // namespace

void TCPPeerConnection::StartStillness()
{
    uint64_t acked = 0;
    if (BytesAcked(nSocket, acked))
        m_acked = acked;
    m_ackedAtStart = m_acked.load();
    const uint32_t now = NowTick();
    m_startedAt = now;
    m_movedAt = std::max<uint32_t>(now, 1); // 0 means nothing waits
}

void TCPPeerConnection::NoteMoved(uint32_t now)
{
    // Only while something waits: a backlog dropped meanwhile stays so.
    uint32_t movedAt = m_movedAt.load();
    if (movedAt != 0)
        m_movedAt.compare_exchange_strong(movedAt, std::max<uint32_t>(now, 1));
}

uint32_t TCPPeerConnection::StillFor(uint32_t now)
{
    if (m_movedAt.load() == 0)
        return 0;
    uint64_t acked = 0;
    if (BytesAcked(nSocket, acked)) {
        uint64_t known = m_acked.load();
        while (acked > known) {
            if (m_acked.compare_exchange_weak(known, acked)) {
                NoteMoved(now);
                break;
            }
        }
    }
    const uint32_t movedAt = m_movedAt.load();
    return movedAt == 0 ? 0 : TickElapsed(now, movedAt);
}

double TCPPeerConnection::DrainMs(uint32_t now)
{
    // Brings what the peer acknowledged up to date.
    StillFor(now);
    if (m_movedAt.load() == 0)
        return 0;
    const uint64_t took = m_acked.load() - m_ackedAtStart.load();
    if (took == 0)
        return std::numeric_limits<double>::infinity();
    const double waited = std::max<uint32_t>(TickElapsed(now, m_startedAt.load()), 1);
    return double(m_counted.load()) * waited / double(took);
}

size_t TCPPeerConnection::BacklogBytes()
{
    std::lock_guard sending(sendLock);
    return WaitingBytes();
}

size_t TCPPeerConnection::WaitingBytes() const
{
    // What the chunks hold unwritten, not the room they take.
    size_t waiting = m_held.size();
    for (const std::vector<uint8_t>& chunk : m_backlog)
        waiting += chunk.size();
    return waiting - std::min(waiting, m_backlogStart);
}

size_t TCPPeerConnection::UnreadBytes()
{
    std::lock_guard sending(sendLock);
    int inSystem = 0;
    if (m_detached || ::ioctl(nSocket, SIOCOUTQ, &inSystem) != 0 || inSystem < 0)
        inSystem = 0;
    return WaitingBytes() + size_t(inSystem);
}

size_t TCPPeerConnection::UntakenBytes()
{
    std::lock_guard sending(sendLock);
    int inSystem = 0;
    if (m_detached || ::ioctl(nSocket, FIONREAD, &inSystem) != 0 || inSystem < 0)
        inSystem = 0;
    return size_t(inSystem);
}

void TCPPeerConnection::Recount()
{
    if (m_keepsBacklog)
        ProcessRoom::Instance().Recount(this);
}

size_t TCPPeerConnection::GrowthToKeep(size_t length) const
{
    if (!m_backlog.empty() && m_backlog.back().capacity() - m_backlog.back().size() >= length)
        return 0;
    return std::max(length, BACKLOG_CHUNK_BYTES);
}

void TCPPeerConnection::Keep(const uint8_t* data, size_t length)
{
    if (const size_t growth = GrowthToKeep(length); growth > 0) {
        m_backlog.emplace_back();
        m_backlog.back().reserve(growth);
        m_backlogHeld += m_backlog.back().capacity();
    }
    m_backlog.back().insert(m_backlog.back().end(), data, data + length);
    if (m_movedAt.load() == 0)
        StartStillness();
}

void TCPPeerConnection::DropBacklog()
{
    std::deque<std::vector<uint8_t>>().swap(m_backlog);
    m_backlogStart = 0;
    m_backlogHeld = 0;
    m_movedAt = 0;
    Recount();
}

int TCPPeerConnection::Write(const uint8_t* data, size_t length)
{
    return m_keepsBacklog ? WriteOrKeep(data, length) : WriteAll(data, length);
}

TCPPeerConnection::SendResult TCPPeerConnection::SendSome(const uint8_t* data, size_t length, size_t& sent)
{
    while (sent < length) {
        const ssize_t n = ::send(nSocket, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? SendResult::NoRoom : SendResult::Failed;
    }
    return SendResult::AllSent;
}

int TCPPeerConnection::WriteOrKeep(const uint8_t* data, size_t length)
{
    size_t sent = 0;
    // Behind a backlog, nothing may overtake it.
    const bool waiting = !m_backlog.empty();
    if (!waiting) {
        const SendResult result = SendSome(data, length, sent);
        if (result == SendResult::AllSent)
            return 0;
        // The worker sees the failed socket and closes the slot.
        if (result == SendResult::Failed)
            return -110;
    }
    const size_t growth = GrowthToKeep(length - sent);
    if (m_backlogHeld + growth > MAX_BACKLOG_BYTES) {
        WriteCommonLog(nullptr, 800,
            "TCPPeerConnection: a peer does not read what it is sent (%zu bytes held); closing it", m_backlogHeld);
        GiveUp();
        return -110;
    }
    // The room the process's peers share is full and this peer is the one
    // that gives way: what it is sent would be its alone to keep.
    if (growth > 0 && !ProcessRoom::Instance().TakeBacklogRoom(this, growth)) {
        WriteCommonLog(nullptr, 800,
            "TCPPeerConnection: the send room is full and a peer holding %zu bytes gives way; closing it",
            m_backlogHeld);
        GiveUp();
        return -110;
    }
    Keep(data + sent, length - sent);
    Recount();
    if (!waiting)
        WatchForRoom(true);
    return 0;
}

bool TCPPeerConnection::WriteBacklog()
{
    std::lock_guard sending(sendLock);
    if (m_detached || m_givenUp)
        return true;
    while (!m_backlog.empty()) {
        std::vector<uint8_t>& first = m_backlog.front();
        const size_t before = m_backlogStart;
        const SendResult result = SendSome(first.data(), first.size(), m_backlogStart);
        // The kernel took more of it: the peer took what went before.
        if (m_backlogStart > before)
            NoteMoved(NowTick());
        if (result != SendResult::AllSent) {
            Recount();
            return result == SendResult::NoRoom;
        }
        // A written chunk's room goes back at once.
        m_backlogHeld -= first.capacity();
        m_backlog.pop_front();
        m_backlogStart = 0;
    }
    // Drained: the worker no longer watches for room.
    DropBacklog();
    WatchForRoom(false);
    return true;
}

void TCPPeerConnection::WatchForRoom(bool watch)
{
    epoll_event ev {};
    ev.events = EPOLLIN | (watch ? EPOLLOUT : 0u);
    ev.data.u64 = m_eventKey;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, nSocket, &ev);
}

void TCPPeerConnection::GiveUp()
{
    m_givenUp = true;
    DropBacklog();
    std::vector<uint8_t>().swap(m_held);
    ShutDownNow();
}

void TCPPeerConnection::ShutDownNow()
{
    // What the kernel still holds for it is dropped with the socket; the
    // shutdown wakes the worker, which closes the slot.
    const linger abort { 1, 0 };
    setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::shutdown(nSocket, SHUT_RDWR);
}

void TCPPeerConnection::Detach()
{
    // A client's sender may be waiting for room under the send lock; its
    // connection keeps nothing to drop.
    if (!m_keepsBacklog)
        return;
    std::lock_guard sending(sendLock);
    m_detached = true;
    DropBacklog();
    ProcessRoom::Instance().Leave(this);
}

int TCPPeerConnection::WriteAll(const uint8_t* data, size_t length)
{
    size_t sent = 0;
    for (int waitedMs = 0;; waitedMs += 100) {
        const SendResult result = SendSome(data, length, sent);
        if (result == SendResult::AllSent)
            return 0;
        if (result == SendResult::Failed || waitedMs >= CHighSocketTCP::SEND_WAIT_MS)
            return -110;
        // Wait for room instead of spinning; a peer that never reads makes
        // the send fail after a bounded time.
        pollfd p { nSocket, POLLOUT, 0 };
        ::poll(&p, 1, 100);
    }
}

CHighSocketTCP::CHighSocketTCP(IKernelClock* clock)
    : IBaseHighSocketLayer(clock)
{
}

CHighSocketTCP::~CHighSocketTCP()
{
    ShutdownHighSocket();
}

int CHighSocketTCP::CreateSocket(const char* address, uint16_t port)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (address && *address) {
        if (inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
            WriteCommonLog(nullptr, 10, "CHighSocketTCP::CreateSocket Error");
            return -1;
        }
    } else {
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A restarted listener must not wait for old connections in TIME_WAIT.
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        WriteCommonLog(nullptr, 10, "CHighSocketTCP::CreateSocket Error");
        ::close(fd);
        return -1;
    }
    m_socket = fd;
    return 0;
}

int CHighSocketTCP::StartSocket(uint32_t flags)
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    {
        std::lock_guard g(m_slotLock);
        for (auto& s : m_slots)
            SetLargeRoom(s, 0);
    }
    m_listening = (flags & TCPFLAG_LISTEN) != 0;
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return -1;
    m_epoll = ep;
    {
        std::lock_guard g(m_slotLock);
        m_slots.clear();
        m_slots.resize(m_listening ? LISTEN_SLOTS : 1);
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_slots[i].nIndex = int(i);
    }

    if (m_listening) {
        RaiseOpenFileLimit(rlim_t(LISTEN_SLOTS) + 1024);
        // Hundreds may come at once (an office signing in behind one
        // address): the queue of connections waiting to be accepted holds a
        // quarter of the table, so that they are not turned away before the
        // admission rules see them, while a flood still waits its turn.
        if (::listen(fd, LISTEN_SLOTS / 4) != 0 || !SetNonBlocking(fd))
            return -1;
        if (CreateTheNewThread(THREADPRIORITY_TIMECRITICAL, [this] {
                ThreadStartHook();
                ListenThreadHelper();
                ThreadEndHook();
            })
            == 0)
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
        SetTimer(KEEPALIVE_TIMER_PERIOD, TIMER_KEEPALIVE_DEADPEER, 1);
        StartWorkerThread();
        return 0;
    }

    // Closing a client aborts its connection at once.
    const linger lin { 1, 0 };
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lin, sizeof lin) != 0) {
        CloseSocket();
        return -1;
    }
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = GetPeerAddressWord();
    peer.sin_port = GetPeerPortWord();
    if (peer.sin_addr.s_addr == 0 || peer.sin_port == 0 || !SetNonBlocking(fd))
        return -5;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS)
            return -5;
        pollfd p { fd, POLLOUT, 0 };
        int err = 0;
        socklen_t len = sizeof err;
        if (::poll(&p, 1, CONNECT_WAIT_MS) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return -5;
    }
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || RegisterPeerSocket(own) != 0)
        return -10;
    StartWorkerThread();
    return 0;
}

int CHighSocketTCP::RegisterPeerSocket(int fd, uint32_t sourceAddress)
{
    std::unique_lock g(m_slotLock);
    if (m_listening && m_rules.nPerSourceLimit > 0 && sourceAddress != 0)
        GiveWayWithinSource(sourceAddress);
    const auto freeSlot = [this] {
        return std::find_if(m_slots.begin(), m_slots.end(), [](const TCPPeerSlot& s) { return !s.bInUse; });
    };
    const auto closing = [this] {
        return std::any_of(
            m_slots.begin(), m_slots.end(), [](const TCPPeerSlot& s) { return s.bInUse && s.nPendingCloseReason != 0; });
    };
    auto it = freeSlot();
    // The table is full and nothing in it is closing: whoever holds the
    // room gives way, not the newcomer.
    if (it == m_slots.end() && m_listening && !closing())
        MakeRoomForNewcomer(sourceAddress);
    // Slots kept free for newcomers may still be waiting for the worker to
    // close their peers (a flood takes them as fast as they free): the
    // newcomer waits for one a short while rather than being turned away.
    for (int i = 0; it == m_slots.end() && i < REGISTER_WAIT_ROUNDS && !IsStopRequested() && closing(); ++i) {
        WakeWorker();
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g.lock();
        it = freeSlot();
    }
    if (it == m_slots.end()) {
        ::close(fd);
        return -5;
    }
    if (!SetNonBlocking(fd)) {
        ::close(fd);
        return -50;
    }
    // Frames are small and written whole (a pump's together): none of them
    // should wait for the peer's delayed acknowledgement.
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    TCPPeerSlot& slot = *it;
    slot.nGeneration++;
    slot.connection = std::make_shared<TCPPeerConnection>(fd);
    // Many peers share the owner's thread: none of them may hold it up.
    if (m_listening)
        slot.connection->KeepBacklog(
            m_epoll.load(), EventKey(slot.nIndex, slot.nGeneration), Clock(), sourceAddress, &m_workerWake);
    if (!slot.assembler)
        slot.assembler = std::make_unique<CFrameAssembler>(TCP_MAX_BODY);
    slot.assembler->Reset();
    slot.nLastRecv = Now();
    slot.nLastReportSent = slot.nLastRecv;
    slot.nPendingCloseReason = 0;
    slot.nSourceAddress = sourceAddress;
    slot.nOpenedTick = slot.nLastRecv;
    slot.bTrusted = false;
    slot.nHolder = 0;
    slot.bInProgress = false;
    slot.nDeliveredTick = 0;
    slot.bReading = false;
    slot.bSentFrame = false;
    slot.nPartialSince = 0;
    slot.nOwedReads = 0;
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.u64 = EventKey(slot.nIndex, slot.nGeneration);
    if (epoll_ctl(m_epoll.load(), EPOLL_CTL_ADD, fd, &ev) != 0) {
        slot.connection.reset();
        return -50;
    }
    slot.bInUse = true;
    if (m_listening)
        KeepReservedSlotsFree(slot.nIndex);
    return PeerNumber(slot.nIndex, slot.nGeneration);
}

int CHighSocketTCP::PeerNumber(int slot, uint32_t generation) const
{
    if (!m_listening)
        return slot;
    // The first use of a slot is its index; the count of uses wraps before
    // the number would turn negative.
    constexpr uint32_t USES = uint32_t(INT32_MAX / PEER_USE_STEP) + 1;
    return slot + int(((generation - 1) % USES) * uint32_t(PEER_USE_STEP));
}

TCPPeerSlot* CHighSocketTCP::PeerSlotOf(int peerNumber)
{
    return const_cast<TCPPeerSlot*>(std::as_const(*this).PeerSlotOf(peerNumber));
}

const TCPPeerSlot* CHighSocketTCP::PeerSlotOf(int peerNumber) const
{
    if (peerNumber < 0)
        return nullptr;
    const int index = m_listening ? peerNumber % PEER_USE_STEP : peerNumber;
    if (size_t(index) >= m_slots.size())
        return nullptr;
    const TCPPeerSlot& slot = m_slots[size_t(index)];
    if (!slot.bInUse || PeerNumber(index, slot.nGeneration) != peerNumber)
        return nullptr;
    return &slot;
}

void CHighSocketTCP::GiveWayWithinSource(uint32_t sourceAddress)
{
    // The address's newest comer is never shut out by what it already holds.
    if (m_rules.nPerSourceLimit > 0)
        TrimSource(sourceAddress, m_rules.nPerSourceLimit - 1);
}

void CHighSocketTCP::TrimSource(uint32_t sourceAddress, uint32_t keep)
{
    // Only peers nobody vouched for count against the address's share: many
    // users behind one address may all be signed in. A peer whose request
    // is in progress (or whose frame its owner is reading) is not idle: it
    // neither counts nor gives way, so that many signing in at once behind
    // one address all get their answers; how many may be busy at once is
    // bounded apart.
    if (!m_listening || m_rules.nPerSourceLimit == 0 || sourceAddress == 0)
        return;
    const uint32_t now = Now();
    const auto idler = [now](const TCPPeerSlot& a, const TCPPeerSlot& b) {
        const bool aIdle = a.nPartialSince == 0, bIdle = b.nPartialSince == 0;
        if (aIdle != bIdle)
            return aIdle;
        return TickElapsed(now, a.nLastRecv) > TickElapsed(now, b.nLastRecv);
    };
    const auto counts = [&](const TCPPeerSlot& s) {
        return s.bInUse && !s.bTrusted && s.nPendingCloseReason == 0 && s.nSourceAddress == sourceAddress
            && !IsBusy(s, now);
    };
    // A peer whose bytes wait for the worker or are being read (many came
    // at once) is not idle either: the next idlest goes instead, if any.
    const auto reading = [](const TCPPeerSlot& s) { return s.bReading || HasUnreadBytes(s.connection.get()); };
    for (size_t round = 0; round < m_slots.size(); ++round) {
        uint32_t held = 0;
        TCPPeerSlot* idlest = nullptr;
        for (auto& s : m_slots) {
            if (!counts(s))
                continue;
            ++held;
            if (!idlest || idler(s, *idlest))
                idlest = &s;
        }
        if (held <= keep || !idlest)
            return;
        if (reading(*idlest)) {
            TCPPeerSlot* next = nullptr;
            for (auto& s : m_slots)
                if (counts(s) && &s != idlest && (!next || idler(s, *next)) && !reading(s))
                    next = &s;
            idlest = next;
        }
        if (!idlest)
            return;
        // The one longest without a whole frame (one in the middle of a
        // frame only when none is idle) gives way. The worker closes it: it
        // alone reads the slots' streams.
        idlest->nPendingCloseReason = CONNLOST_DEADPEER;
        WakeWorker();
    }
}

void CHighSocketTCP::KeepReservedSlotsFree(int newcomer)
{
    if (m_rules.nReservedSlots == 0)
        return;
    // Slots whose close is pending are as good as free.
    uint32_t free = 0, vouched = 0, unvouched = 0;
    for (const auto& s : m_slots) {
        if (!s.bInUse || s.nPendingCloseReason != 0)
            ++free;
        else if (s.bTrusted)
            ++vouched;
        else
            ++unvouched;
    }
    // Peers nobody vouched for give way while fewer slots than reserved are
    // free. Signed-in users may hold some of the reserve themselves: then
    // those not signed in still keep half of what the signed-in leave, so
    // that sign-ins under way are not closed one by the next because the
    // rest cannot be kept free, and the other half stays free, so that a
    // newcomer of any network finds a slot.
    const uint32_t reserved = m_rules.nReservedSlots;
    const auto left = int64_t(LISTEN_SLOTS) - vouched;
    const auto share
        = uint32_t(std::max<int64_t>(left - reserved, vouched >= LISTEN_SLOTS / 2 ? left / 2 : 0));
    if (free >= reserved || unvouched <= share)
        return;
    const uint32_t now = Now();
    // Peers that come and go faster than the worker reads them make every
    // peer that stays a moment the idlest: one whose request still waits to
    // be read (its sender still there) goes only when every other one left
    // does too, active or not. Only the few idlest are looked at so (a look
    // is a system call); past them the idlest goes as before.
    constexpr size_t LOOKED_AT = 8;
    std::vector<int> spared;
    const auto awaitsReading = [](const TCPPeerSlot& s) {
        if (s.bReading)
            return true;
        if (!s.connection)
            return false;
        pollfd p { s.connection->nSocket, POLLIN | POLLRDHUP, 0 };
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && !(p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    };
    // Peers of the network (the address's first three bytes) that holds
    // the most slots go first: thousands of addresses of a few networks do
    // not push out the peers of another.
    std::unordered_map<uint32_t, uint32_t> crowd;
    const auto networkOf = [](const TCPPeerSlot& s) { return ntohl(s.nSourceAddress) >> 8; };
    for (const auto& s : m_slots)
        if (s.bInUse && !s.bTrusted && s.nPendingCloseReason == 0)
            ++crowd[networkOf(s)];
    // Which goes before which: a peer that sent no whole frame for its grace
    // (since it came, or since its last one) and is not busy; then the
    // network holding the most; then one whose request is not in progress;
    // then the one idle the longest. A stranger's connections that never
    // speak are idler than a user in the middle of signing in.
    struct Rank {
        bool active;
        uint32_t crowd;
        bool inProgress;
        uint32_t idle;
    };
    const auto rankOf = [&](const TCPPeerSlot& s) {
        const uint32_t idle = TickElapsed(now, s.nLastRecv);
        return Rank { IsBusy(s, now) || idle < NEWCOMER_GRACE_MS, crowd[networkOf(s)], s.bInProgress, idle };
    };
    const auto before = [](const Rank& a, const Rank& b) {
        if (a.active != b.active)
            return !a.active;
        if (a.crowd != b.crowd)
            return a.crowd > b.crowd;
        if (a.inProgress != b.inProgress)
            return !a.inProgress;
        return a.idle > b.idle;
    };
    while (free < reserved && unvouched > share) {
        // An active peer only when no other is left.
        TCPPeerSlot* idlest = nullptr;
        Rank idlestRank {};
        for (auto& s : m_slots) {
            if (!s.bInUse || s.bTrusted || s.nPendingCloseReason != 0 || s.nIndex == newcomer
                || std::find(spared.begin(), spared.end(), s.nIndex) != spared.end())
                continue;
            const Rank r = rankOf(s);
            if (!idlest || before(r, idlestRank)) {
                idlest = &s;
                idlestRank = r;
            }
        }
        if (idlest && spared.size() < LOOKED_AT && awaitsReading(*idlest)) {
            spared.push_back(idlest->nIndex);
            continue;
        }
        if (!idlest && !spared.empty()) {
            // Every one left waits to be read: the first of them goes.
            idlest = &m_slots[size_t(spared.front())];
            spared.erase(spared.begin());
        }
        if (!idlest)
            return;
        // The worker closes it: it alone reads the slots' streams.
        idlest->nPendingCloseReason = CONNLOST_DEADPEER;
        --crowd[networkOf(*idlest)];
        WakeWorker();
        ++free;
        --unvouched;
    }
}

void CHighSocketTCP::MakeRoomForNewcomer(uint32_t sourceAddress)
{
    if (sourceAddress == 0)
        return;
    // Slots held per network (the address's first three bytes) and per
    // address; none is closing.
    const auto networkOf = [](uint32_t address) { return ntohl(address) >> 8; };
    std::unordered_map<uint32_t, uint32_t> perNetwork, perAddress;
    for (const auto& s : m_slots) {
        if (s.bInUse) {
            ++perNetwork[networkOf(s.nSourceAddress)];
            ++perAddress[s.nSourceAddress];
        }
    }
    const auto own = perNetwork.find(networkOf(sourceAddress));
    const uint32_t ownHeld = own == perNetwork.end() ? 0 : own->second;
    // Only a peer of a network holding more than the newcomer's own gives
    // way: a newcomer of the most crowded network is turned away, so that
    // asking never pushes out another network's peers. Peers nobody vouched
    // for go first (busy or new ones after the others); a vouched peer only
    // when none of them is left, and only of a network holding more than
    // its share. Then the network holding the most, its
    // address holding the most, and there the peer idle the longest (it
    // loses least).
    const uint32_t now = Now();
    const auto rank = [&](const TCPPeerSlot& s) {
        const bool busy = IsBusy(s, now) || TickElapsed(now, s.nOpenedTick) < NEWCOMER_GRACE_MS;
        return std::tuple(s.bTrusted ? 0 : busy ? 1 : 2, perNetwork[networkOf(s.nSourceAddress)],
            perAddress[s.nSourceAddress], TickElapsed(now, s.nLastRecv));
    };
    TCPPeerSlot* yields = nullptr;
    for (auto& s : m_slots) {
        const uint32_t held = perNetwork[networkOf(s.nSourceAddress)];
        if (s.bInUse && held > ownHeld && (!s.bTrusted || held > NETWORK_SHARE) && (!yields || rank(s) > rank(*yields)))
            yields = &s;
    }
    if (!yields)
        return;
    WriteCommonLog(nullptr, 800,
        "CHighSocketTCP: every slot is held; a%s peer of a network holding %u gives way to a newcomer of one holding %u",
        yields->bTrusted ? " vouched" : "n unvouched", perNetwork[networkOf(yields->nSourceAddress)], ownHeld);
    // The worker closes it: it alone reads the slots' streams.
    yields->nPendingCloseReason = CONNLOST_DEADPEER;
    WakeWorker();
}

int CHighSocketTCP::SetAdmissionRules(const TCPAdmissionRules& rules)
{
    if (!m_listening)
        return -1;
    std::lock_guard g(m_slotLock);
    m_rules = rules;
    return 0;
}

int CHighSocketTCP::TrustPeer(int peerSlot, uint32_t holder)
{
    std::lock_guard g(m_slotLock);
    // Only a peer that has sent a whole frame can have earned it; this also
    // spares a newcomer that took over the slot of one that just left.
    TCPPeerSlot* peer = PeerSlotOf(peerSlot);
    if (!peer || !peer->bSentFrame)
        return -1;
    TCPPeerSlot& slot = *peer;
    if (!slot.bTrusted || slot.nHolder != holder)
        slot.nTrustOrder = ++m_nTrustOrder;
    SetTrusted(slot, true);
    slot.nHolder = holder;
    slot.bInProgress = false;
    slot.nDeliveredTick = 0;
    if (holder == 0 || m_rules.nPerHolderLimit == 0)
        return 0;
    // One holder is vouched for on a bounded number of peers: past it, its
    // oldest is an ordinary peer again.
    for (;;) {
        uint32_t held = 0;
        TCPPeerSlot* oldest = nullptr;
        for (auto& s : m_slots) {
            if (!s.bInUse || !s.bTrusted || s.nHolder != holder)
                continue;
            ++held;
            if (&s != peer && (!oldest || s.nTrustOrder < oldest->nTrustOrder))
                oldest = &s;
        }
        if (held <= m_rules.nPerHolderLimit || !oldest)
            return 0;
        SetTrusted(*oldest, false);
        oldest->nHolder = 0;
        TrimSource(oldest->nSourceAddress, m_rules.nPerSourceLimit);
    }
}

int CHighSocketTCP::DistrustPeer(int peerSlot)
{
    std::lock_guard g(m_slotLock);
    TCPPeerSlot* peer = PeerSlotOf(peerSlot);
    if (!peer)
        return -1;
    const bool was = peer->bTrusted;
    SetTrusted(*peer, false);
    peer->nHolder = 0;
    // It counts against its address's share again.
    if (was)
        TrimSource(peer->nSourceAddress, m_rules.nPerSourceLimit);
    return 0;
}

int CHighSocketTCP::DistrustHolder(uint32_t holder)
{
    std::lock_guard g(m_slotLock);
    int ended = 0;
    if (holder == 0)
        return 0;
    std::vector<uint32_t> sources;
    for (auto& s : m_slots) {
        if (s.bInUse && s.bTrusted && s.nHolder == holder) {
            SetTrusted(s, false);
            s.nHolder = 0;
            sources.push_back(s.nSourceAddress);
            ++ended;
        }
    }
    for (uint32_t source : sources)
        TrimSource(source, m_rules.nPerSourceLimit);
    return ended;
}

void CHighSocketTCP::SetTrusted(TCPPeerSlot& slot, bool trusted)
{
    slot.bTrusted = trusted;
    // Its backlog takes its room in the share of peers not vouched for, or
    // no longer.
    if (slot.connection)
        slot.connection->SetVouched(trusted);
}

bool CHighSocketTCP::IsBusy(const TCPPeerSlot& s, uint32_t now) const
{
    return s.bInProgress
        || (s.nDeliveredTick != 0 && m_rules.nOwnerReadMs > 0
            && TickElapsed(now, s.nDeliveredTick) < m_rules.nOwnerReadMs);
}

uint32_t CHighSocketTCP::BusyOfSource(uint32_t sourceAddress, int except, uint32_t now) const
{
    uint32_t busy = 0;
    for (const auto& s : m_slots)
        if (s.bInUse && !s.bTrusted && s.nIndex != except && s.nSourceAddress == sourceAddress && IsBusy(s, now))
            ++busy;
    return busy;
}

int CHighSocketTCP::MarkInProgress(int peerSlot, bool inProgress)
{
    std::lock_guard g(m_slotLock);
    TCPPeerSlot* peer = PeerSlotOf(peerSlot);
    if (!peer)
        return -1;
    TCPPeerSlot& slot = *peer;
    const uint32_t now = Now();
    const bool wasBusy = !slot.bTrusted && IsBusy(slot, now);
    // The owner has read what the peer sent.
    slot.nDeliveredTick = 0;
    if (!inProgress || slot.bTrusted) {
        slot.bInProgress = false;
        // Idle again, it counts against its address's share: past it, the
        // idlest gives way, so that peers spared while busy do not stay
        // beyond the share.
        if (wasBusy)
            TrimSource(slot.nSourceAddress, m_rules.nPerSourceLimit);
        return 0;
    }
    // Requests in progress spare their peers up to a bound per address, so
    // that they never hold the address's connections without end.
    if (!slot.bInProgress && BusyOfSource(slot.nSourceAddress, slot.nIndex, now) >= MAX_BUSY_PER_SOURCE)
        return -1;
    slot.bInProgress = true;
    return 0;
}

int CHighSocketTCP::PeerBytes(int peerSlot, size_t (TCPPeerConnection::*count)()) const
{
    std::shared_ptr<TCPPeerConnection> connection;
    {
        std::lock_guard g(m_slotLock);
        const TCPPeerSlot* peer = PeerSlotOf(peerSlot);
        if (!peer)
            return -1;
        connection = peer->connection;
    }
    return connection ? int(std::min<size_t>(((*connection).*count)(), INT32_MAX)) : 0;
}

int CHighSocketTCP::PeerBacklog(int peerSlot) const
{
    return PeerBytes(peerSlot, &TCPPeerConnection::BacklogBytes);
}

int CHighSocketTCP::PeerUnread(int peerSlot) const
{
    return PeerBytes(peerSlot, &TCPPeerConnection::UnreadBytes);
}

int CHighSocketTCP::PeerUntaken(int peerSlot) const
{
    return PeerBytes(peerSlot, &TCPPeerConnection::UntakenBytes);
}

int CHighSocketTCP::OweReads(int peerSlot, int32_t frames)
{
    std::lock_guard g(m_slotLock);
    TCPPeerSlot* peer = m_listening ? PeerSlotOf(peerSlot) : nullptr;
    if (!peer)
        return -1;
    const auto change = std::clamp<int64_t>(frames, -int64_t(MAX_OWED_READS), MAX_OWED_READS);
    peer->nOwedReads = uint32_t(std::clamp<int64_t>(int64_t(peer->nOwedReads) + change, 0, MAX_OWED_READS));
    return int(peer->nOwedReads);
}

bool CHighSocketTCP::IsTrusted(int peerSlot) const
{
    std::lock_guard g(m_slotLock);
    const TCPPeerSlot* peer = PeerSlotOf(peerSlot);
    return peer && peer->bTrusted;
}

int CHighSocketTCP::ClosePeerSlot(int slotIndex, uint32_t generation)
{
    std::lock_guard g(m_slotLock);
    if (slotIndex < 0 || size_t(slotIndex) >= m_slots.size())
        return -1;
    TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
    if (!slot.bInUse || slot.nGeneration != generation)
        return -1;
    if (slot.connection) {
        slot.connection->Detach();
        epoll_ctl(m_epoll.load(), EPOLL_CTL_DEL, slot.connection->nSocket, nullptr);
        ::shutdown(slot.connection->nSocket, SHUT_RDWR);
        slot.connection.reset();
    }
    // Only the worker closes slots, and it alone reads their streams: a
    // large frame left half read gives its room back now, whichever way
    // the peer went, not when the slot is next taken.
    if (slot.assembler)
        slot.assembler->GiveBackRoom();
    SetLargeRoom(slot, slot.assembler ? slot.assembler->BodyRoom() : 0);
    slot.bInUse = false;
    slot.bTrusted = false;
    slot.nHolder = 0;
    slot.bInProgress = false;
    slot.nPendingCloseReason = 0;
    return 0;
}

void CHighSocketTCP::ReportLostAndClose(int slotIndex, uint32_t generation, int reason)
{
    {
        std::lock_guard g(m_slotLock);
        if (slotIndex < 0 || size_t(slotIndex) >= m_slots.size())
            return;
        const TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation)
            return;
    }
    if (auto* owner = Owner())
        owner->OnHighSocketConnectionLost(SocketNumber(), PeerNumber(slotIndex, generation), reason);
    ClosePeerSlot(slotIndex, generation);
}

void CHighSocketTCP::RunPendingCloses()
{
    struct Pending {
        int slot;
        uint32_t generation;
        int reason;
    };
    std::vector<Pending> pending, drops;
    {
        std::lock_guard g(m_slotLock);
        for (const auto& s : m_slots) {
            if (s.bInUse && s.nPendingCloseReason != 0)
                pending.push_back({ s.nIndex, s.nGeneration, s.nPendingCloseReason });
            else if (s.bInUse && s.connection && s.connection->FrameDropAsked() != 0)
                drops.push_back({ s.nIndex, s.nGeneration, 0 });
        }
    }
    for (const auto& p : pending)
        ReportLostAndClose(p.slot, p.generation, p.reason);
    for (const auto& p : drops)
        DropFrameIfAsked(p.slot, p.generation);
}

void CHighSocketTCP::DropFrameIfAsked(int slotIndex, uint32_t generation)
{
    std::shared_ptr<TCPPeerConnection> connection;
    uint32_t room = 0;
    {
        std::lock_guard g(m_slotLock);
        if (slotIndex < 0 || size_t(slotIndex) >= m_slots.size())
            return;
        TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation || !slot.connection || !slot.assembler)
            return;
        const uint64_t asked = slot.connection->FrameDropAsked();
        if (asked == 0)
            return;
        // The worker alone reads the stream: the rest of the frame is read
        // and thrown away from here on. A frame that ended meanwhile was
        // delivered; the next one is not the one asked for.
        if (!slot.assembler->InHeaderMode() && slot.assembler->BodyNumber() == asked)
            slot.assembler->DropFrame();
        room = slot.assembler->BodyRoom();
        SetLargeRoom(slot, room);
        connection = slot.connection;
    }
    connection->FrameDropped(room);
}

int CHighSocketTCP::ListenThreadHelper()
{
    const int fd = m_socket.load();
    if (fd < 0)
        return -1;
    WriteCommonLog(nullptr, 10, "*****Begin Listening******");
    while (!IsStopRequested()) {
        pollfd p[2] = { { fd, POLLIN, 0 }, { StopEventHandle(), POLLIN, 0 } };
        const int r = ::poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents == 0)
            continue;
        sockaddr_in source {};
        socklen_t sourceLength = sizeof source;
        const int peer
            = ::accept4(fd, reinterpret_cast<sockaddr*>(&source), &sourceLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            // Running out of descriptors or a peer that gave up before it was
            // accepted does not end listening.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                SleepUnlessStopped(IMsgQueueManage::QUEUE_POLL_MS);
                continue;
            }
            break;
        }
        // A peer beyond the last slot, or beyond its address's share, is
        // accepted and closed at once.
        RegisterPeerSocket(peer, source.sin_family == AF_INET ? source.sin_addr.s_addr : 0);
    }
    WriteCommonLog(nullptr, 10, "*****Leave ListenThreadHelper******");
    return 0;
}

int CHighSocketTCP::WorkerLoop()
{
    const int ep = m_epoll.load();
    if (ep < 0)
        return -1;
    // The stop and wake events share the epoll set under keys no slot has.
    for (const auto& [handle, key] : { std::pair { StopEventHandle(), STOP_KEY }, std::pair { m_workerWake.Handle(), WAKE_KEY } }) {
        epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.u64 = key;
        if (handle >= 0)
            epoll_ctl(ep, EPOLL_CTL_ADD, handle, &ev);
    }
    epoll_event events[64];
    while (!IsStopRequested() && !m_dead) {
        RunPendingCloses();
        const int n = epoll_wait(ep, events, 64, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "GetQueuedCompletionStatus impossible case AAA");
            return -1;
        }
        // The acknowledgements a burst asks for leave together.
        CTCPSendBatch batch;
        // While other peers are ready too, a peer's turn is one frame, so a
        // lone request waits one frame of each busy peer, not a burst of
        // each (the ready peers come round in turns, wake-up after wake-up).
        const int ready = int(std::count_if(events, events + n, [](const epoll_event& e) {
            return e.data.u64 != STOP_KEY && e.data.u64 != WAKE_KEY && (e.events & EPOLLIN);
        }));
        const int framesPerTurn = ready > 1 ? 1 : MAX_FRAMES_PER_TURN;
        const uint32_t roundOwed = OwedAmong(events, n);
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == STOP_KEY)
                continue;
            if (events[i].data.u64 == WAKE_KEY) {
                m_workerWake.Clear();
                continue;
            }
            const int slot = int(uint32_t(events[i].data.u64));
            const uint32_t generation = uint32_t(events[i].data.u64 >> 32);
            bool alive = !m_listening || WritePeer(slot, generation, (events[i].events & EPOLLOUT) != 0);
            if (alive && (events[i].events & EPOLLIN)) {
                alive = ReadPeer(slot, generation, framesPerTurn, roundOwed);
            } else if (alive && (events[i].events & (EPOLLERR | EPOLLHUP))) {
                ReportLostAndClose(slot, generation, CONNLOST_WAITFAILED);
                alive = false;
            }
            if (!alive && !m_listening)
                return 0;
        }
    }
    return 0;
}

bool CHighSocketTCP::WritePeer(int slotIndex, uint32_t generation, bool hasRoom)
{
    std::shared_ptr<TCPPeerConnection> connection;
    {
        std::lock_guard g(m_slotLock);
        if (slotIndex < 0 || size_t(slotIndex) >= m_slots.size())
            return true;
        const TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation)
            return true;
        connection = slot.connection;
    }
    if (!connection)
        return true;
    if (connection->IsGivenUp()) {
        ReportLostAndClose(slotIndex, generation, CONNLOST_DEADPEER);
        return false;
    }
    if (hasRoom && !connection->WriteBacklog()) {
        ReportLostAndClose(slotIndex, generation, CONNLOST_WAITFAILED);
        return false;
    }
    return true;
}

uint32_t CHighSocketTCP::OwedAmong(const epoll_event* events, int n) const
{
    std::lock_guard g(m_slotLock);
    uint32_t owed = 0;
    for (int i = 0; i < n; ++i) {
        if (events[i].data.u64 == STOP_KEY || events[i].data.u64 == WAKE_KEY || !(events[i].events & EPOLLIN))
            continue;
        const auto slot = size_t(uint32_t(events[i].data.u64));
        const auto generation = uint32_t(events[i].data.u64 >> 32);
        if (slot < m_slots.size() && m_slots[slot].bInUse && m_slots[slot].nGeneration == generation
            && m_slots[slot].nOwedReads > 0)
            owed += std::min<uint32_t>(m_slots[slot].nOwedReads, MAX_OWED_FRAMES_PER_TURN);
    }
    return std::max<uint32_t>(owed, 1);
}

bool CHighSocketTCP::ReadPeer(int slotIndex, uint32_t generation, int framesPerTurn, uint32_t roundOwed)
{
    std::shared_ptr<TCPPeerConnection> connection;
    CFrameAssembler* assembler = nullptr;
    int owedTurn = framesPerTurn;
    bool owed = false;
    size_t owedBytes = 0;
    {
        std::lock_guard g(m_slotLock);
        if (slotIndex < 0 || size_t(slotIndex) >= m_slots.size())
            return true;
        TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation)
            return true;
        connection = slot.connection;
        assembler = slot.assembler.get();
        slot.bReading = true;
        // Reads its owner owes it come in this turn, up to a bound: its
        // share of what the round's owed reads may deliver, as much of it as
        // it is owed of what the round's peers are.
        const uint64_t own = std::min<uint32_t>(slot.nOwedReads, MAX_OWED_FRAMES_PER_TURN);
        const uint64_t round = std::max<uint64_t>(roundOwed, own);
        const auto owedFrames = std::min<uint64_t>(own, std::max<uint64_t>(own * MAX_OWED_FRAMES_PER_ROUND / round, 1));
        owedTurn = std::max(framesPerTurn, int(owedFrames));
        owedBytes = size_t(std::min<uint64_t>(MAX_OWED_BYTES_PER_TURN, own * MAX_OWED_BYTES_PER_ROUND / round));
        owed = slot.nOwedReads > 0;
    }
    int frames = 0;
    size_t bytes = 0;
    // Whatever way the read ends, the slot is no longer being read.
    struct ReadEnd {
        CHighSocketTCP* self;
        int slot;
        uint32_t generation;
        ~ReadEnd()
        {
            std::lock_guard g(self->m_slotLock);
            if (size_t(slot) >= self->m_slots.size())
                return;
            TCPPeerSlot& s = self->m_slots[size_t(slot)];
            if (s.bInUse && s.nGeneration == generation)
                s.bReading = false;
        }
    } readEnd { this, slotIndex, generation };
    if (!connection || !assembler)
        return true;
    if (connection->FrameDropAsked() != 0)
        DropFrameIfAsked(slotIndex, generation);
    const auto sink = [&](const CFrameHeader& header, const uint8_t* payload, uint32_t length) {
        ++frames;
        return DispatchFrame(slotIndex, generation, header, payload, length);
    };
    // Notes since when a frame has been incomplete, for the frame wait.
    const auto noteProgress = [&] {
        std::lock_guard g(m_slotLock);
        TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation)
            return;
        if (assembler->IsBetweenFrames())
            slot.nPartialSince = 0;
        else if (slot.nPartialSince == 0)
            slot.nPartialSince = std::max<uint32_t>(Now(), 1); // 0 means none
    };
    // Bounded per wake-up so one busy peer does not starve the others: a
    // peer's turn ends after a few frames, or when its owner has no room
    // for more (the next turn, maybe another peer's, waits for it). So a
    // peer that pipelines many requests gets them read in turns with
    // everybody else's, not all ahead of them.
    // Reads owed to it wait only past the owner's larger bound.
    if (!WaitForDeliveryRoom(owed)) {
        noteProgress();
        return true;
    }
    // (A small frame takes two reads: its header, then its body.)
    // Frames owed past its own turn stop once the turn read its bytes' bound.
    const auto turnGoesOn = [&] {
        return frames < framesPerTurn || (frames < owedTurn && bytes < owedBytes);
    };
    for (int i = 0; i < std::max(64, 2 * owedTurn) && turnGoesOn(); ++i) {
        if (i > 0 && IsOwnerBehind(owed))
            break;
        const ssize_t n = ::recv(connection->nSocket, assembler->WritePointer(), assembler->Needed(), MSG_DONTWAIT);
        if (n > 0) {
            bytes += size_t(n);
            const int r = assembler->Commit(size_t(n), sink);
            if (r == CFrameAssembler::ASSEMBLE_BADHEADER || r == CFrameAssembler::ASSEMBLE_TOOLONG) {
                ReportLostAndClose(slotIndex, generation, CONNLOST_BADHEADER);
                return false;
            }
            if (r == CFrameAssembler::ASSEMBLE_STOPPED)
                return false;
            continue;
        }
        if (n == 0) {
            // The peer closed its side: nothing more will come.
            ReportLostAndClose(slotIndex, generation, CONNLOST_WAITFAILED);
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            noteProgress();
            return NoteLargeRoom(slotIndex, generation, assembler->BodyRoom(), assembler->BodyNumber());
        }
        ReportLostAndClose(slotIndex, generation, CONNLOST_WAITFAILED);
        return false;
    }
    noteProgress();
    return NoteLargeRoom(slotIndex, generation, assembler->BodyRoom(), assembler->BodyNumber());
}

bool CHighSocketTCP::NoteLargeRoom(int slotIndex, uint32_t generation, uint32_t room, uint64_t body)
{
    std::shared_ptr<TCPPeerConnection> connection;
    {
        std::lock_guard g(m_slotLock);
        TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        if (!slot.bInUse || slot.nGeneration != generation)
            return true;
        SetLargeRoom(slot, room);
        connection = slot.connection;
    }
    // The process's room says who gives way past a bound; the others are
    // shut down, and their workers close them (this one among them).
    if (!connection)
        return true;
    if (connection->ReportFrameRoom(room, body)) {
        if (connection->FrameDropAsked() != 0)
            DropFrameIfAsked(slotIndex, generation);
        return true;
    }
    ReportLostAndClose(slotIndex, generation, CONNLOST_DEADPEER);
    return false;
}

uint64_t CHighSocketTCP::ProcessLargeRoomHeld()
{
    return ProcessRoom::Instance().FrameRoomHeld();
}

void CHighSocketTCP::SetLargeRoom(TCPPeerSlot& slot, uint32_t room)
{
    slot.nLargeRoom = room;
}

uint64_t CHighSocketTCP::LargeRoomHeld(uint32_t sourceAddress) const
{
    std::lock_guard g(m_slotLock);
    uint64_t sum = 0;
    for (const auto& s : m_slots)
        if (sourceAddress == 0 || (s.bInUse && s.nSourceAddress == sourceAddress))
            sum += s.nLargeRoom;
    return sum;
}

bool CHighSocketTCP::IsOwnerBehind(bool owed) const
{
    const ICommItemCallbackForHighSocket* owner = Owner();
    return owner && (owed ? owner->IsDeliveryOverfull() : owner->IsDeliveryFull());
}

bool CHighSocketTCP::WaitForDeliveryRoom(bool owed)
{
    while (IsOwnerBehind(owed)) {
        if (IsStopRequested() || m_dead)
            return false;
        SleepUnlessStopped(2);
    }
    return true;
}

bool CHighSocketTCP::DispatchFrame(
    int slotIndex, uint32_t generation, const CFrameHeader& h, const uint8_t* payload, uint32_t length)
{
    const uint32_t now = Now();
    const int peerNumber = PeerNumber(slotIndex, generation);
    {
        // Only a whole frame shows the peer alive.
        std::lock_guard g(m_slotLock);
        TCPPeerSlot& slot = m_slots[size_t(slotIndex)];
        slot.nLastRecv = now;
        slot.bSentFrame = true;
        // Each frame pays one read owed to the peer, before the owner hears
        // it: what the frame makes the owner send back is owed for frames
        // still to come.
        slot.nOwedReads -= std::min<uint32_t>(slot.nOwedReads, 1);
        // The owner reads it before it can say whether a request of the peer
        // is in progress: meanwhile the peer does not give way. Only a frame
        // that carries an application type reaches the owner.
        if (m_listening && h.FrameClass() == FRAMECLASS_APPDATA && length >= 4 && !slot.bTrusted
            && m_rules.nOwnerReadMs > 0
            && (IsBusy(slot, now) || BusyOfSource(slot.nSourceAddress, slotIndex, now) < MAX_BUSY_PER_SOURCE))
            slot.nDeliveredTick = std::max<uint32_t>(now, 1); // 0 means none
    }
    ICommItemCallbackForHighSocket* owner = Owner();
    const uint32_t frameClass = h.FrameClass();
    switch (frameClass) {
    case FRAMECLASS_CONTROLPDU:
    case FRAMECLASS_APPDATA:
    case FRAMECLASS_SESSIONDATA:
        // A reliable stream's sender waits for every frame to be
        // acknowledged, whatever carries it.
        if (h.Word(6) == 1) {
            uint8_t ack[FRAME_HEADER_SIZE];
            for (int i = 0; i < 20; ++i)
                StoreBE32(ack + 4 * i, h.Word(i));
            MakeBlockAckFrame(ack, OwnGlobalID());
            SendFrame(ack, sizeof ack, 0, 0, peerNumber);
        }
        if (owner)
            owner->OnHighSocketFrameData(1, frameClass, SocketNumber(), h.GetSender(), h.IntWord(18), -1, -1, payload,
                length, peerNumber, 0, 0);
        break;
    case FRAMECLASS_STATUSREPORT: {
        StatusReportFields f;
        if (!m_listening || !ParseStatusReportPayload(payload, length, f))
            break;
        if (owner
            && owner->OnHighSocketStatusReport(SocketNumber(), h.GetSessionID(), h.GetSender(), h.IntWord(18), 0, 0,
                   f.nMemberCheckNum, f.nRoundTripTime, f.pReportData1, f.nReportData1Length, f.pReportData2,
                   f.nReportData2Length)
                == 0)
            SendNoticeFrame(0, f.nSenderTick, 0, peerNumber);
        break;
    }
    case FRAMECLASS_FRAMEACK:
        if (owner)
            owner->OnHighSocketFrameAck(h.GetSender(), h.IntWord(7), h.IntWord(8), h.GetSessionID(), h.IntWord(13),
                h.IntWord(14));
        break;
    case FRAMECLASS_STATUSNOTICE: {
        NoticeFields f;
        if (m_listening || !ParseNoticePayload(payload, length, f))
            break;
        SetRoundTripTime(TickElapsed(now, f.nCopiedTick));
        if (owner)
            owner->OnHighSocketStatusNotice(SocketNumber(), h.GetSessionID(), h.GetSender(), h.IntWord(18),
                f.nMemberCheckNum, GetRoundTripTime(), f.nThirdWord);
        break;
    }
    default:
        break;
    }
    return true;
}

int CHighSocketTCP::SendFrame(const uint8_t* data, uint32_t length, uint32_t, uint16_t, int peerSlot)
{
    if (length > TCP_MAX_FRAME)
        return -7899;
    std::shared_ptr<TCPPeerConnection> connection;
    {
        std::lock_guard g(m_slotLock);
        if (peerSlot < 0 || (m_listening && size_t(peerSlot % PEER_USE_STEP) >= m_slots.size())
            || (!m_listening && peerSlot != 0))
            return -100;
        const TCPPeerSlot* peer = PeerSlotOf(peerSlot);
        if (!peer)
            return -101;
        connection = peer->connection;
    }
    if (!connection || !data)
        return -101;
    return connection->Send(data, length);
}

int CHighSocketTCP::StartKeepAliveTimers()
{
    if (m_listening)
        return 0;
    SetTimer(KEEPALIVE_TIMER_PERIOD, TIMER_KEEPALIVE_REPORT, 1);
    SetTimer(KEEPALIVE_TIMER_PERIOD, TIMER_KEEPALIVE_DEADPEER, 1);
    return 0;
}

int CHighSocketTCP::StopKeepAliveTimers()
{
    if (m_listening)
        return 0;
    KillTimer(TIMER_KEEPALIVE_REPORT);
    KillTimer(TIMER_KEEPALIVE_DEADPEER);
    return 0;
}

int CHighSocketTCP::OnReportTimer()
{
    if (m_listening)
        return -100;
    std::vector<int> due;
    {
        std::lock_guard g(m_slotLock);
        const uint32_t now = Now();
        for (auto& s : m_slots) {
            if (!s.bInUse)
                continue;
            if (TickElapsed(now, s.nLastReportSent) >= REPORT_INTERVAL_MS || TickElapsed(now, s.nLastRecv) >= REPORT_INTERVAL_MS) {
                s.nLastReportSent = now;
                due.push_back(s.nIndex);
            }
        }
    }
    for (int slot : due)
        SendStatusReportFrame(0, 0, slot);
    return 0;
}

int CHighSocketTCP::OnDeadPeerTimer()
{
    // The time is read under the slot lock: one read before it may be
    // older than what a peer did while the lock was awaited, and a peer
    // that just came or sent would look silent for ages.
    if (m_listening) {
        // The worker closes them: it alone reads the slots' streams.
        std::lock_guard g(m_slotLock);
        const uint32_t now = Now();
        for (auto& s : m_slots) {
            if (!s.bInUse || s.nPendingCloseReason != 0)
                continue;
            const bool silent = TickElapsed(now, s.nLastRecv) > DEAD_PEER_LISTEN_MS;
            const bool stalled = m_rules.nFrameWaitMs > 0 && s.nPartialSince != 0
                && TickElapsed(now, s.nPartialSince) > m_rules.nFrameWaitMs;
            const bool unproven = m_rules.nUnprovenWaitMs > 0 && !s.bTrusted && !s.bInProgress
                && TickElapsed(now, s.nOpenedTick) > m_rules.nUnprovenWaitMs;
            // What it is sent waits for it, and it takes none of it: it does
            // not read.
            const bool notReading
                = s.connection && s.connection->StillFor(now) > TCPPeerConnection::MAX_BACKLOG_STILL_MS;
            if (silent || stalled || unproven || notReading) {
                s.nPendingCloseReason = CONNLOST_DEADPEER;
                WakeWorker();
            }
        }
        return 0;
    }
    {
        std::lock_guard g(m_slotLock);
        if (m_dead || m_slots.empty() || !m_slots[0].bInUse
            || TickElapsed(Now(), m_slots[0].nLastRecv) <= DEAD_PEER_CLIENT_MS)
            return 0;
    }
    m_dead = true;
    WakeWorker();
    WaitWorkerEnded();
    KillTimer(TIMER_KEEPALIVE_REPORT);
    KillTimer(TIMER_KEEPALIVE_DEADPEER);
    if (auto* owner = Owner())
        owner->OnHighSocketConnectionLost(SocketNumber(), 0, CONNLOST_DEADPEER);
    return 0;
}

int CHighSocketTCP::GetPeerAddress(int peerSlot, uint32_t& address, uint16_t& port) const
{
    std::shared_ptr<TCPPeerConnection> connection;
    {
        std::lock_guard g(m_slotLock);
        if (peerSlot < 0)
            return -5;
        if (size_t(m_listening ? peerSlot % PEER_USE_STEP : peerSlot) >= m_slots.size())
            return -10;
        const TCPPeerSlot* peer = PeerSlotOf(peerSlot);
        if (!peer)
            return -15;
        connection = peer->connection;
    }
    if (!connection)
        return -20;
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (getpeername(connection->nSocket, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return -30;
    address = sa.sin_addr.s_addr;
    port = sa.sin_port;
    return 0;
}

int CHighSocketTCP::SlotsInUse() const
{
    std::lock_guard g(m_slotLock);
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const TCPPeerSlot& s) { return s.bInUse; }));
}

int CHighSocketTCP::CloseSocket()
{
    if (m_listening)
        KillTimer(TIMER_KEEPALIVE_DEADPEER);
    {
        std::lock_guard g(m_slotLock);
        for (auto& s : m_slots) {
            if (s.connection) {
                s.connection->Detach();
                epoll_ctl(m_epoll.load(), EPOLL_CTL_DEL, s.connection->nSocket, nullptr);
                s.connection.reset();
            }
            s.bInUse = false;
            SetLargeRoom(s, 0);
        }
        m_slots.clear();
    }
    const int ep = m_epoll.exchange(-1);
    if (ep >= 0)
        ::close(ep);
    const int fd = m_socket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    return 0;
}

} // namespace commkernel
