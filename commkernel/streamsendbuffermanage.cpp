#include "commkernel/streamsendbuffermanage.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/pumpsocketset.h"
#include "commkernel/tcpsendbatch.h"
#include "commkernel/udpsendbatch.h"

#include <algorithm>
#include <chrono>

namespace commkernel {

namespace {
// Bytes of the block header that follows the kind word.
constexpr uint32_t BLOCK_HEADER_WORDS = 5;
// Announcements of types 1 and 3 have no acknowledgement: they go out this
// often so one lost datagram does not leave a receiver without its start.
constexpr int ANNOUNCEMENT_COPIES = 3;
}

CStreamSendBufferManage::CStreamSendBufferManage(IKernelClock* clock)
    : m_clock(clock ? clock : DefaultKernelClock())
{
}

CStreamSendBufferManage::~CStreamSendBufferManage()
{
    WriteCommonLog(nullptr, 10, "~CStreamSendBufferManage 000000000");
    // A worker waiting for a window slot or a putter waiting for a free
    // record gives up now.
    m_bStopping.store(true, std::memory_order_release);
    {
        std::lock_guard g(m_windowLock);
        m_windowFreed.notify_all();
    }
    {
        std::lock_guard g(m_queueStateLock);
        m_queueFreed.notify_all();
    }
    bool first = true;
    for (auto& assistant : m_assistants) {
        if (!assistant)
            continue;
        assistant->StopAssistant();
        assistant.reset();
        if (first)
            WriteCommonLog(nullptr, 10, "~CStreamSendBufferManage 111111111");
        first = false;
    }
    WriteCommonLog(nullptr, 10, "~CStreamSendBufferManage 22222222");
}

int CStreamSendBufferManage::SendBufferManageInitialize(const GlobalID& own, ISendDataManageComponent* entity,
    int transferType, int registrationIndex, int registrationCheckNum, const SessionID& sessionID, int channel, int,
    int memberIndex)
{
    if (transferType < 1 || transferType > 3)
        return -1;
    m_own = own;
    m_entity = entity;
    m_nTransferType = transferType;
    m_nRegistrationIndex = registrationIndex;
    m_nRegistrationCheckNum = registrationCheckNum;
    m_sessionID = sessionID;
    m_nChannel = channel;
    m_nMemberIndex = memberIndex;
    if (transferType != 3 && channel >= 2 && channel <= 8) {
        // Record buffers grow on first use and are kept for reuse.
        m_queue.assign(QUEUE_RECORDS, QueueRecord {});
        m_assistants[0] = std::make_unique<CSendBufferManageAssistantClass>(this, TIMER_SENDWINDOW_1, m_clock);
        if (m_assistants[0]->StartMessageQueueThread(2) == 0)
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
    }
    if (transferType == 2) {
        WriteCommonLog(nullptr, 10, "CStreamSendBufferManage::SendBufferManageInitialize---11111111111111");
        m_window.assign(channel == 0 ? 2048 : 1024, WindowSlot {});
        // Run by the session group's assist environment of kind 3, whose
        // tick is this timer's expiry.
        m_assistants[1] = std::make_unique<CSendBufferManageAssistantClass>(this, TIMER_SENDWINDOW_2, m_clock);
        m_assistants[1]->SetTimer(WINDOW_PERIOD_MS, TIMER_SENDWINDOW_2, 1);
    }
    if (transferType == 3) {
        m_assistants[2] = std::make_unique<CSendBufferManageAssistantClass>(this, TIMER_SENDWINDOW_3, m_clock);
        m_assistants[2]->SetTimer(CLEAN_PERIOD_MS, TIMER_SENDWINDOW_3, 1);
    }
    m_nLastClean = Now();
    return 0;
}

bool CStreamSendBufferManage::BeginFrame(std::vector<uint8_t>& frame, const std::vector<MemberEntry>& dests,
    const uint8_t* extra, uint32_t extraLength, bool ownSenderPart, uint32_t kind) const
{
    const uint64_t size = FRAME_HEADER_SIZE + 16 + 4 + 16ull * dests.size() + 4 + extraLength + (ownSenderPart ? 20 : 0);
    if (size > SESSION_FRAME_BUFFER)
        return false;
    frame.clear();
    frame.reserve(SESSION_FRAME_BUFFER);
    frame.assign(FRAME_HEADER_SIZE, 0);
    for (int w : m_sessionID.w)
        AppendBE32(frame, uint32_t(w));
    AppendDestList(frame, dests);
    AppendBE32(frame, extraLength);
    if (extra && extraLength)
        frame.insert(frame.end(), extra, extra + extraLength);
    if (ownSenderPart) {
        AppendBE32(frame, uint32_t(m_own.nUnitType));
        AppendBE32(frame, uint32_t(m_own.nClusterID));
        AppendBE32(frame, uint32_t(m_own.nUnitID));
        AppendBE32(frame, uint32_t(m_nChannel));
        AppendBE32(frame, kind);
    }
    return true;
}

void CStreamSendBufferManage::WriteHeader(std::vector<uint8_t>& frame, uint32_t sequence) const
{
    const uint32_t payload = uint32_t(frame.size() - FRAME_HEADER_SIZE);
    const uint32_t words[20] = { FRAME_MAGIC, 66, 66 + FRAME_MAGIC, 66 + FRAME_MAGIC - 80, FRAMECLASS_SESSIONDATA, 1,
        m_nTransferType == 2 ? 1u : 0u, uint32_t(m_nRegistrationIndex), uint32_t(m_nRegistrationCheckNum),
        uint32_t(m_sessionID.w[0]), uint32_t(m_sessionID.w[1]), uint32_t(m_sessionID.w[2]), uint32_t(m_sessionID.w[3]),
        uint32_t(m_nChannel), sequence, uint32_t(m_own.nUnitType), uint32_t(m_own.nClusterID), uint32_t(m_own.nUnitID),
        uint32_t(m_nMemberIndex), payload };
    for (int i = 0; i < 20; ++i)
        StoreBE32(frame.data() + 4 * i, words[i]);
}

int CStreamSendBufferManage::SendFrameData(std::vector<uint8_t>& frame, const std::vector<MemberSendItem>& members,
    const GlobalID& storeSource, int storeChannel, const BlockInfo* block, bool wait,
    const ResendRequestRoute* route)
{
    if (frame.size() > SESSION_FRAME_BUFFER)
        return -7;
    uint32_t sequence = 0;
    if (m_nTransferType == 2) {
        std::unique_lock g(m_windowLock);
        const auto slotOf = [&] { return &m_window[m_nSendCounter % m_window.size()]; };
        // The window is full while the slot of the next number still waits
        // for acknowledgements; an acknowledgement or the worker frees it.
        uint32_t limit = MAX_IN_FLIGHT;
        const auto hasRoom = [&] {
            return m_bStopping.load(std::memory_order_relaxed)
                || (slotOf()->state == SlotState::FREE && m_nInFlight < limit);
        };
        if (!hasRoom() && !wait)
            return WINDOW_FULL;
        if (!hasRoom()) {
            // Frames this thread holds back for a TCP batch may be the ones
            // the acknowledgements wait for.
            g.unlock();
            CTCPSendBatch::FlushCurrent();
            CUDPSendBatch::FlushCurrent();
            // The acknowledgements may wait on sockets that this thread's
            // pump would read: their workers read them meanwhile.
            CPumpSocketSet::ReleaseForBlockingWait();
            g.lock();
            // A full window is refilled in one go once half of it has been
            // acknowledged, not one frame per acknowledgement.
            limit = RESUME_IN_FLIGHT + 1;
            ++m_nWindowWaiters;
            const bool room = m_windowFreed.wait_for(g, std::chrono::milliseconds(WINDOW_WAIT_MS), hasRoom);
            --m_nWindowWaiters;
            if (!room)
                return -500;
        }
        if (m_bStopping.load(std::memory_order_relaxed))
            return -500;
        WindowSlot& slot = *slotOf();
        sequence = m_nSendCounter++;
        WriteHeader(frame, sequence);
        slot.state = SlotState::AWAITING_ACK;
        // The window's thread sleeps until the oldest frame's resend is due;
        // with none waiting it looks again every RESEND_AFTER_MS while
        // frames went out lately, and sleeps for good after that. The first
        // frame after such a quiet spell wakes it, whichever thread sends it.
        const uint32_t sendTick = Now();
        const bool wakeWindowThread = m_nInFlight == 0
            && (m_nLastWindowSend == 0 || TickElapsed(sendTick, m_nLastWindowSend) >= WINDOW_ACTIVE_MS);
        m_nLastWindowSend = std::max<uint32_t>(sendTick, 1);
        ++m_nInFlight;
        slot.nSequence = sequence;
        slot.pending = members;
        slot.bAnyAck = members.empty();
        slot.frame.assign(frame.begin(), frame.end());
        // Sent at once rather than on the worker's next run: the worker only
        // repeats what stays unacknowledged.
        slot.nSendCount = 1;
        slot.nLastSendTick = Now();
        g.unlock();
        if (m_entity) {
            m_entity->SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr);
            if (wakeWindowThread)
                m_entity->AnnounceAssistWork(3);
        }
        return 0;
    }
    {
        std::lock_guard g(m_windowLock);
        sequence = m_nSendCounter++;
    }
    WriteHeader(frame, sequence);
    if (m_nTransferType == 3 && block) {
        std::lock_guard g(m_resendLock);
        if (auto* store = GetResendAssistant(storeSource, storeChannel, true)) {
            if (route)
                store->PrepareDataAndCheckLost(block->nDataIndex, block->nPieceCount, block->nPieceIndex, frame.data(),
                    uint32_t(frame.size()), members, *route, Now());
            else
                store->StorePreparedData(block->nDataIndex, block->nPieceCount, block->nPieceIndex, frame.data(),
                    uint32_t(frame.size()), members);
        }
    }
    if (!m_entity)
        return -100;
    return m_entity->SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr) == 0 ? 0 : -100;
}

int CStreamSendBufferManage::SendStreamFrames(bool start, uint32_t total, const uint8_t* prefix,
    uint32_t prefixLength, const uint8_t* data, uint32_t length, const uint8_t* extra, uint32_t extraLength,
    const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members, uint32_t* sent, bool wait)
{
    const uint64_t size = uint64_t(prefixLength) + length;
    uint64_t offset = sent ? *sent : 0;
    while (offset < size) {
        const uint32_t n = uint32_t(std::min<uint64_t>(SESSION_PIECE_SIZE, size - offset));
        std::vector<uint8_t> frame;
        if (!BeginFrame(frame, dests, extra, extraLength, true, SESSIONDATA_KIND_DATA))
            return -7;
        const bool first = start && offset == 0;
        AppendBE32(frame, first ? 1 : 0);
        {
            std::lock_guard w(m_windowLock);
            AppendBE32(frame, m_nSendCounter);
        }
        if (first)
            AppendBE32(frame, total);
        const uint64_t end = offset + n;
        uint64_t i = offset;
        for (; i < std::min<uint64_t>(end, prefixLength); ++i)
            frame.push_back(prefix[size_t(i)]);
        if (i < end)
            frame.insert(frame.end(), data + (i - prefixLength), data + (end - prefixLength));
        // A type-1 receiver that misses a frame resynchronises at the next
        // message; type 2 waits here only while the window is full.
        const int r = SendFrameData(frame, members, m_own, m_nChannel, nullptr, wait);
        if (r == -500 || r == WINDOW_FULL)
            return r;
        offset = end;
        if (sent)
            *sent = uint32_t(offset);
    }
    return 0;
}

uint32_t CStreamSendBufferManage::PutStreamData(uint32_t messageWord, const uint8_t* data, uint32_t length,
    const uint8_t* extra, uint32_t extraLength, const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    if (length > MAX_STREAM_MESSAGE || (m_nTransferType != 1 && m_nTransferType != 2))
        return 0;
    if (length && !data)
        return 0;
    std::lock_guard g(m_queueLock);
    uint8_t head[4];
    StoreBE32(head, messageWord);
    const uint32_t total = length + 4;
    if (m_queue.empty()) {
        // Channels 0 and 1 have no queue: the frames go from here.
        AnnounceIfChanged(dests, members);
        return SendStreamFrames(true, total, head, 4, data, length, extra, extraLength, dests, members, nullptr, true) == 0
            ? length
            : 0;
    }
    // A frame that could not carry this destination list and extra data is
    // refused here rather than by the worker.
    if (uint64_t(FRAME_HEADER_SIZE) + 16 + 4 + 16ull * dests.size() + 4 + extraLength + 20 + 12 + SESSION_PIECE_SIZE
        > SESSION_FRAME_BUFFER)
        return 0;
    uint32_t offset = 0;
    bool first = true;
    while (first || offset < length) {
        std::unique_lock s(m_queueStateLock);
        QueueRecord& r = m_queue[m_nQueueWrite];
        // A full queue waits for the worker to send its oldest record.
        if (r.state != RecordState::FREE && !m_bStopping.load(std::memory_order_relaxed)) {
            s.unlock();
            CPumpSocketSet::ReleaseForBlockingWait();
            s.lock();
        }
        m_queueFreed.wait(s, [&] { return r.state == RecordState::FREE || m_bStopping.load(std::memory_order_relaxed); });
        if (m_bStopping.load(std::memory_order_relaxed))
            return 0;
        s.unlock();
        const uint32_t n = std::min(QUEUE_RECORD_DATA, length - offset);
        r.bStart = first;
        r.nTotalLength = first ? total : 0;
        r.dests = dests;
        r.members = members;
        r.extra.assign(extra, extra + (extra ? extraLength : 0));
        r.piece.clear();
        r.nSent = 0;
        if (first)
            r.piece.insert(r.piece.end(), head, head + 4);
        if (n)
            r.piece.insert(r.piece.end(), data + offset, data + offset + n);
        offset += n;
        first = false;
        s.lock();
        r.state = RecordState::QUEUED;
        m_nQueueWrite = (m_nQueueWrite + 1) % QUEUE_RECORDS;
    }
    // While no worker is busy and the window has room the caller sends
    // itself, which saves a thread hand-off per message. What a full window
    // holds back goes as acknowledgements free it (OnRecvFrameAck), or on
    // the queue thread's timer; an announcement that must wait for the
    // window, or a record another drainer may have missed, is left to the
    // queue's thread at once.
    const int drained = DrainQueue(false);
    if (drained != 0) {
        // The fallback while records wait (a drainer that finds the queue
        // empty stops it).
        if (!m_assistants[0]->HasTimer(TIMER_SENDWINDOW_1))
            m_assistants[0]->SetTimer(QUEUE_PERIOD_MS, TIMER_SENDWINDOW_1, 0);
        if (drained == DRAIN_BUSY || drained == ANNOUNCEMENT_WAITS)
            m_assistants[0]->PostWork();
    }
    return length;
}

int CStreamSendBufferManage::RunQueue()
{
    if (m_queue.empty())
        return -5;
    // Without waiting for window room while holding the drain: the thread
    // that takes the acknowledgements sends on as they free the window.
    int r = DrainQueue(false);
    if (r == ANNOUNCEMENT_WAITS || r == DRAIN_BUSY)
        r = DrainQueue(true);
    return r == 0 || r == WINDOW_FULL ? 0 : -1;
}

bool CStreamSendBufferManage::HasQueuedRecord() const
{
    if (m_queue.empty())
        return false;
    std::lock_guard s(m_queueStateLock);
    return m_queue[m_nQueueRead].state == RecordState::QUEUED;
}

int CStreamSendBufferManage::DrainQueue(bool wait)
{
    std::unique_lock d(m_drainLock, std::defer_lock);
    if (wait) {
        d.lock();
    } else if (!d.try_lock()) {
        // Another drainer is busy; the worker makes sure nothing just queued
        // is left behind should that one be about to stop.
        return DRAIN_BUSY;
    }
    // The frames of a run leave in bursts rather than one call each.
    CUDPSendBatch batch;
    for (;;) {
        QueueRecord* r = nullptr;
        {
            std::lock_guard s(m_queueStateLock);
            r = &m_queue[m_nQueueRead];
            if (r->state != RecordState::QUEUED || m_bStopping.load(std::memory_order_relaxed)) {
                // Nothing waits: no timer wakes the thread until a record does.
                if (r->state != RecordState::QUEUED)
                    m_assistants[0]->KillTimer(TIMER_SENDWINDOW_1);
                return 0;
            }
        }
        if (r->bStart && r->nSent == 0) {
            std::vector<GlobalID> ids;
            for (const auto& e : r->dests)
                ids.push_back(e.id);
            // An announcement may have to wait for the window: the worker's.
            if (!wait && !MemberSetUnchanged(ids))
                return ANNOUNCEMENT_WAITS;
            AnnounceIfChanged(r->dests, r->members);
        }
        // A record the window never took (-500) is dropped like one whose
        // frames were lost: the receiver's -749 handling takes over.
        if (SendStreamFrames(r->bStart, r->nTotalLength, nullptr, 0, r->piece.data(), uint32_t(r->piece.size()),
                r->extra.data(), uint32_t(r->extra.size()), r->dests, r->members, &r->nSent, wait)
            == WINDOW_FULL)
            return WINDOW_FULL;
        std::lock_guard s(m_queueStateLock);
        r->state = RecordState::FREE;
        r->piece.clear();
        r->dests.clear();
        r->members.clear();
        r->extra.clear();
        r->nSent = 0;
        m_nQueueRead = (m_nQueueRead + 1) % QUEUE_RECORDS;
        m_queueFreed.notify_all();
    }
}

size_t CStreamSendBufferManage::QueuedRecords() const
{
    std::lock_guard s(m_queueStateLock);
    return size_t(std::count_if(m_queue.begin(), m_queue.end(), [](const QueueRecord& r) { return r.state == RecordState::QUEUED; }));
}

int CStreamSendBufferManage::OnAssistantTimer(uint32_t timerID)
{
    switch (timerID) {
    case TIMER_SENDWINDOW_1:
        return RunQueue();
    case TIMER_SENDWINDOW_2:
        if (m_nTransferType != 2)
            return -5;
        RunWindow();
        return 0;
    case TIMER_SENDWINDOW_3:
        ProbeNewestItem();
        CleanResendAssistants();
        return 0;
    default:
        return -1;
    }
}

const CSendBufferManageAssistantClass* CStreamSendBufferManage::Assistant(uint32_t timerID) const
{
    for (const auto& a : m_assistants)
        if (a && a->TimerID() == timerID)
            return a.get();
    return nullptr;
}

int CStreamSendBufferManage::PutBlockData(uint32_t word, const uint8_t* data, uint32_t length, const uint8_t* extra,
    uint32_t extraLength, int priority, const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    if (m_nTransferType != 3)
        return -5;
    std::lock_guard g(m_queueLock);
    const uint64_t total = uint64_t(length) + 4;
    const uint32_t count = uint32_t((total + SESSION_PIECE_SIZE - 1) / SESSION_PIECE_SIZE);
    if (count > uint32_t(CAssistFunctionForResendRequest::PIECE_SLOTS))
        return -5;
    AnnounceIfChanged(dests, members);
    std::vector<uint8_t> head(4);
    StoreBE32(head.data(), word);
    int result = 0;
    const int32_t dataIndex = int32_t(m_nGlobalDataIndex);
    for (uint32_t v = 0; v < count; ++v) {
        std::vector<uint8_t> frame;
        if (!BeginFrame(frame, dests, extra, extraLength, true, SESSIONDATA_KIND_DATA))
            return -100;
        AppendBE32(frame, uint32_t(priority));
        AppendBE32(frame, uint32_t(total));
        AppendBE32(frame, uint32_t(dataIndex));
        AppendBE32(frame, count);
        AppendBE32(frame, v);
        // Piece 0 carries the caller's word and 1084 data bytes.
        const uint64_t begin = uint64_t(v) * SESSION_PIECE_SIZE;
        const uint64_t end = std::min<uint64_t>(begin + SESSION_PIECE_SIZE, total);
        uint64_t i = begin;
        for (; i < std::min<uint64_t>(end, 4); ++i)
            frame.push_back(head[size_t(i)]);
        if (i < end)
            frame.insert(frame.end(), data + (i - 4), data + (end - 4));
        const BlockInfo block { dataIndex, int32_t(count), int32_t(v) };
        if (SendFrameData(frame, members, m_own, m_nChannel, &block) != 0)
            result = -100;
    }
    {
        std::lock_guard w(m_resendLock);
        ++m_nGlobalDataIndex;
        m_nLastBlockTick = Now();
        m_nProbes = 0;
    }
    return result;
}

int CStreamSendBufferManage::SendOneFrameData(const uint8_t* tail, uint32_t tailLength, const uint8_t* extra,
    uint32_t extraLength, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members,
    const ResendRequestRoute* route)
{
    if (m_nChannel != 0)
        return -100;
    std::lock_guard g(m_queueLock);
    std::vector<uint8_t> frame;
    if (!BeginFrame(frame, dests, extra, extraLength, false, 0))
        return -100;
    if (tail && tailLength)
        frame.insert(frame.end(), tail, tail + tailLength);
    // A relayed block piece is kept under its source so the receivers can
    // ask this relay for it again.
    GlobalID source;
    BlockInfo block;
    const BlockInfo* pBlock = nullptr;
    int sourceChannel = 0;
    if (m_nTransferType == 3) {
        CByteStream s(tail, tailLength);
        uint32_t kind = 0, priority = 0, total = 0;
        s.ReadInt(source.nUnitType);
        s.ReadInt(source.nClusterID);
        s.ReadInt(source.nUnitID);
        s.ReadInt(sourceChannel);
        s.ReadDWORD(kind);
        if (kind == SESSIONDATA_KIND_HISTORY) {
            // A member-set announcement holds one item of the source's
            // numbering: the one before the next number it gives.
            uint32_t announcement = 0, next = 0;
            s.ReadDWORD(announcement);
            s.ReadDWORD(next);
            block = BlockInfo { int32_t(next - 1), 1, 0 };
        } else {
            s.ReadDWORD(priority);
            s.ReadDWORD(total);
            s.ReadInt(block.nDataIndex);
            s.ReadInt(block.nPieceCount);
            s.ReadInt(block.nPieceIndex);
        }
        if (!s.IsFailed() && (kind == SESSIONDATA_KIND_DATA || kind == SESSIONDATA_KIND_HISTORY)
            && block.nPieceCount >= 1 && block.nPieceCount <= CAssistFunctionForResendRequest::PIECE_SLOTS
            && block.nPieceIndex >= 0 && block.nPieceIndex < block.nPieceCount)
            pBlock = &block;
    }
    // The request goes to the source's channel.
    ResendRequestRoute toSource;
    if (route) {
        toSource = *route;
        toSource.nWord13 = sourceChannel;
    }
    const int r = SendFrameData(frame, members, source, sourceChannel, pBlock, true, route ? &toSource : nullptr);
    return r == 0 ? 0 : -100;
}

int CStreamSendBufferManage::OnRecvFrameAck(const GlobalID& member, int32_t sequence)
{
    if (m_nTransferType != 2)
        return -5;
    std::unique_lock g(m_windowLock);
    if (m_window.empty())
        return -5;
    WindowSlot& slot = m_window[uint32_t(sequence) % m_window.size()];
    if (slot.state != SlotState::AWAITING_ACK || slot.nSequence != uint32_t(sequence))
        return 0;
    if (!slot.bAnyAck) {
        auto it = std::find_if(slot.pending.begin(), slot.pending.end(), [&](const MemberSendItem& m) { return m.id == member; });
        if (it == slot.pending.end())
            return 0;
        slot.pending.erase(it);
        if (!slot.pending.empty())
            return 0;
    }
    const uint32_t now = Now();
    // Only a frame sent once tells how long the way there and back takes.
    if (slot.nSendCount == 1)
        TakeRttSample(TickElapsed(now, slot.nLastSendTick));
    const bool nextSlot = &slot == &m_window[m_nSendCounter % m_window.size()];
    FreeSlot(slot);
    --m_nInFlight;
    if (m_nWindowWaiters > 0 && (m_nInFlight <= RESUME_IN_FLIGHT || nextSlot))
        m_windowFreed.notify_all();
    // Half the window free again: queued records go now, from this thread.
    const bool drain = m_nInFlight <= RESUME_IN_FLIGHT;
    while (m_nAckCursor != m_nSendCounter && m_window[m_nAckCursor % m_window.size()].state == SlotState::FREE)
        ++m_nAckCursor;
    // Frames three or more numbers older than the one acknowledged, sent
    // once and longer ago than the way there and back, were lost: the
    // reliable stream waits for them, so they go again at once. One already
    // sent again goes once more only after the resend timeout, as the window
    // worker would send it, so its sendings are never used up faster; the
    // acknowledgement merely comes sooner than the worker's next run.
    const uint32_t quiet = std::max(FAST_RESEND_MS, m_bRttSampled ? m_nSmoothedRtt : 0u);
    const uint32_t timeout = ResendTimeoutLocked();
    std::vector<std::pair<std::vector<MemberSendItem>, std::vector<uint8_t>>> resend;
    for (uint32_t seq = m_nAckCursor; int32_t(uint32_t(sequence) - seq) >= 3 && int(resend.size()) < MAX_FAST_RESENDS;
         ++seq) {
        WindowSlot& lost = m_window[seq % m_window.size()];
        if (lost.state != SlotState::AWAITING_ACK || lost.nSequence != seq || lost.nSendCount >= MAX_SENDS
            || TickElapsed(now, lost.nLastSendTick) < (lost.nSendCount == 1 ? quiet : timeout))
            continue;
        ++lost.nSendCount;
        StoreBE32(lost.frame.data() + 4 * 5, lost.nSendCount);
        lost.nLastSendTick = now;
        resend.emplace_back(lost.pending, lost.frame);
    }
    g.unlock();
    if (m_entity) {
        for (const auto& [to, frame] : resend)
            m_entity->SendFrameToMembers(to, 0, 0, frame.data(), uint32_t(frame.size()), nullptr);
    }
    if (drain && HasQueuedRecord()) {
        // The frames of the run leave with the other answers of this
        // thread's burst.
        const int drained = DrainQueue(false);
        if (drained == ANNOUNCEMENT_WAITS)
            m_assistants[0]->PostWork();
    }
    return 0;
}

void CStreamSendBufferManage::FreeSlot(WindowSlot& slot)
{
    // The frame's buffer stays for the next frame of this slot.
    slot.state = SlotState::FREE;
    slot.nSequence = 0;
    slot.nLastSendTick = 0;
    slot.nSendCount = 0;
    slot.pending.clear();
    slot.bAnyAck = false;
    slot.frame.clear();
}

void CStreamSendBufferManage::TakeRttSample(uint32_t sample)
{
    // The smoothing of TCP's retransmission timer (gains 1/8 and 1/4).
    if (!m_bRttSampled) {
        m_bRttSampled = true;
        m_nSmoothedRtt = sample;
        m_nRttVariation = sample / 2;
        return;
    }
    const uint32_t deviation = sample > m_nSmoothedRtt ? sample - m_nSmoothedRtt : m_nSmoothedRtt - sample;
    m_nRttVariation = (3 * m_nRttVariation + deviation) / 4;
    m_nSmoothedRtt = (7 * m_nSmoothedRtt + sample) / 8;
}

uint32_t CStreamSendBufferManage::ResendTimeoutLocked() const
{
    if (!m_bRttSampled)
        return RESEND_AFTER_MS;
    return std::clamp(m_nSmoothedRtt + 4 * m_nRttVariation, MIN_RESEND_MS, RESEND_AFTER_MS);
}

uint32_t CStreamSendBufferManage::ResendTimeoutMs() const
{
    std::lock_guard g(m_windowLock);
    return ResendTimeoutLocked();
}

void CStreamSendBufferManage::RunWindow()
{
    struct Resend {
        uint32_t nSequence;
        uint32_t nSendCount; // sendings so far
        uint32_t nElapsed;
        std::vector<MemberSendItem> to;
        std::vector<uint8_t> frame;
    };
    std::vector<std::vector<MemberSendItem>> silent;
    std::vector<Resend> resend;
    {
        std::lock_guard g(m_windowLock);
        const uint32_t now = Now();
        const uint32_t timeout = ResendTimeoutLocked();
        for (uint32_t seq = m_nAckCursor; seq != m_nSendCounter; ++seq) {
            WindowSlot& slot = m_window[seq % m_window.size()];
            if (slot.state != SlotState::AWAITING_ACK || slot.nSequence != seq)
                continue;
            if (slot.nSendCount >= MAX_SENDS) {
                silent.push_back(slot.pending);
                FreeSlot(slot);
                --m_nInFlight;
                continue;
            }
            if (TickElapsed(now, slot.nLastSendTick) < timeout)
                continue;
            Resend r { seq, slot.nSendCount, TickElapsed(now, slot.nLastSendTick), slot.pending, slot.frame };
            StoreBE32(r.frame.data() + 4 * 5, slot.nSendCount + 1);
            resend.push_back(std::move(r));
        }
        while (m_nAckCursor != m_nSendCounter && m_window[m_nAckCursor % m_window.size()].state == SlotState::FREE)
            ++m_nAckCursor;
        if (!silent.empty())
            m_windowFreed.notify_all();
    }
    // Early resends are paced by the member's round-trip time; a frame the
    // pacing held back keeps its count and goes at a later run.
    CUDPSendBatch batch;
    for (auto& r : resend) {
        const int pacing = r.nSendCount >= 1 && r.nSendCount <= PACED_SENDS ? 1 : 0;
        if (!m_entity
            || m_entity->SendFrameToMembers(r.to, pacing, r.nElapsed, r.frame.data(), uint32_t(r.frame.size()), nullptr)
                != 0)
            continue;
        std::lock_guard g(m_windowLock);
        WindowSlot& slot = m_window[r.nSequence % m_window.size()];
        if (slot.state != SlotState::AWAITING_ACK || slot.nSequence != r.nSequence || slot.nSendCount != r.nSendCount)
            continue;
        ++slot.nSendCount;
        StoreBE32(slot.frame.data() + 4 * 5, slot.nSendCount);
        slot.nLastSendTick = Now();
    }
    for (const auto& members : silent) {
        std::vector<uint8_t> report;
        AppendBE32(report, uint32_t(members.size()));
        for (const auto& m : members) {
            AppendBE32(report, uint32_t(m.id.nUnitType));
            AppendBE32(report, uint32_t(m.id.nClusterID));
            AppendBE32(report, uint32_t(m.id.nUnitID));
            AppendBE32(report, uint32_t(m.nRecordIndex));
        }
        if (m_entity)
            m_entity->OnSendBufferError(ERROR_NOT_ACKNOWLEDGED, report.data(), uint32_t(report.size()));
    }
}

bool CStreamSendBufferManage::MemberSetUnchanged(const std::vector<GlobalID>& members) const
{
    if (m_history.empty())
        return false;
    const auto& newest = m_history.back().ids;
    return newest.size() == members.size()
        && std::all_of(newest.begin(), newest.end(),
            [&](const GlobalID& id) { return std::find(members.begin(), members.end(), id) != members.end(); });
}

int CStreamSendBufferManage::CheckMemberSetChange(const std::vector<GlobalID>& members)
{
    if (MemberSetUnchanged(members))
        return -1;
    uint32_t base = 0;
    {
        std::lock_guard g(m_windowLock);
        base = m_nTransferType == 3 ? m_nGlobalDataIndex : m_nSendCounter;
    }
    if (!m_history.empty())
        m_history.back().nLast = int32_t(base);
    m_history.push_back(MemberSet { m_nMemberSetCounter, base + 1, -1, members });
    m_nHistorySize += 12 * uint32_t(members.size()) + 16;
    while (m_nHistorySize > MAX_HISTORY_SIZE) {
        if (m_history.size() == 1) {
            if (m_entity)
                m_entity->OnSendBufferError(ERROR_MEMBERSET_TOO_LARGE, nullptr, 0);
            break;
        }
        m_nHistorySize -= 12 * uint32_t(m_history.front().ids.size()) + 16;
        m_history.erase(m_history.begin());
    }
    ++m_nMemberSetCounter;
    return 0;
}

void CStreamSendBufferManage::AnnounceIfChanged(const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    std::vector<GlobalID> ids;
    for (const auto& d : dests)
        ids.push_back(d.id);
    if (CheckMemberSetChange(ids) == 0)
        SendMemberSetAnnouncement(dests, members);
}

int CStreamSendBufferManage::SendMemberSetAnnouncement(const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    std::vector<uint8_t> frame;
    if (!BeginFrame(frame, dests, nullptr, 0, true, SESSIONDATA_KIND_HISTORY))
        return -7;
    uint32_t base = 0;
    {
        std::lock_guard g(m_windowLock);
        base = m_nTransferType == 3 ? m_nGlobalDataIndex : m_nSendCounter;
    }
    AppendBE32(frame, m_nMemberSetCounter - 1);
    AppendBE32(frame, base + 1);
    AppendBE32(frame, uint32_t(m_history.size() - 1));
    for (size_t i = m_history.size() - 1; i-- > 0;) {
        const MemberSet& set = m_history[i];
        AppendBE32(frame, set.nCounter);
        AppendBE32(frame, set.nFirst);
        AppendBE32(frame, uint32_t(set.nLast));
        AppendBE32(frame, uint32_t(set.ids.size()));
        for (const auto& id : set.ids) {
            AppendBE32(frame, uint32_t(id.nUnitType));
            AppendBE32(frame, uint32_t(id.nClusterID));
            AppendBE32(frame, uint32_t(id.nUnitID));
        }
    }
    if (m_nTransferType == 2)
        return SendFrameData(frame, members, m_own, m_nChannel, nullptr);
    const BlockInfo block { int32_t(base), 1, 0 };
    int r = SendFrameData(frame, members, m_own, m_nChannel, m_nTransferType == 3 ? &block : nullptr);
    for (int i = 1; i < ANNOUNCEMENT_COPIES && m_entity; ++i)
        m_entity->SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr);
    if (m_nTransferType == 3) {
        std::lock_guard g(m_resendLock);
        ++m_nGlobalDataIndex;
    }
    return r;
}

CAssistFunctionForResendRequest* CStreamSendBufferManage::GetResendAssistant(const GlobalID& source, int channel,
    bool create)
{
    for (auto it = m_resendAssistants.rbegin(); it != m_resendAssistants.rend(); ++it) {
        if (it->source == source && it->nChannel == channel) {
            it->nLastUse = Now();
            return it->assistant.get();
        }
    }
    if (!create)
        return nullptr;
    ResendEntry e { source, channel, Now(), std::make_unique<CAssistFunctionForResendRequest>() };
    e.assistant->ResendAssistInitialize(channel, source, m_entity);
    m_resendAssistants.push_back(std::move(e));
    return m_resendAssistants.back().assistant.get();
}

int CStreamSendBufferManage::OnRecvResendRequest(const uint8_t* request, uint32_t length, const GlobalID& requester)
{
    if (m_nTransferType != 3)
        return -5;
    CByteStream s(request, length);
    GlobalID source;
    int32_t channel = 0;
    uint32_t runs = 0;
    s.ReadInt(source.nUnitType);
    s.ReadInt(source.nClusterID);
    s.ReadInt(source.nUnitID);
    s.ReadInt(channel);
    s.ReadDWORD(runs);
    if (s.IsFailed() || uint64_t(runs) * 8 > s.Remaining())
        return -3;
    std::lock_guard g(m_resendLock);
    // A request never creates a store: only data we sent can be asked for.
    CAssistFunctionForResendRequest* store = GetResendAssistant(source, channel, false);
    if (!store)
        return -10;
    std::vector<std::pair<int32_t, int32_t>> wanted(runs);
    for (auto& [first, count] : wanted) {
        s.ReadInt(first);
        s.ReadInt(count);
    }
    int sent = 0;
    for (uint32_t i = 0; i < runs && sent <= CAssistFunctionForResendRequest::MAX_RESENDS_PER_REQUEST; ++i)
        store->DoActionResendData(wanted[i].first, requester, wanted[i].second, sent);
    // A relay passes on what it never got whole to the source.
    store->AskSourceForMissing(wanted, Now());
    return 0;
}

uint32_t CStreamSendBufferManage::ProbeIntervalLocked() const
{
    // Probes back off: 60 ms, then twice as long each time, at most 2 s.
    return std::min<uint32_t>(PROBE_INTERVAL_MS << std::min(m_nProbes, 5), 2000);
}

void CStreamSendBufferManage::ProbeNewestItem()
{
    std::lock_guard g(m_resendLock);
    const uint32_t wait = ProbeIntervalLocked();
    if (m_nGlobalDataIndex == 0 || m_nProbes >= MAX_PROBES || TickElapsed(Now(), m_nLastBlockTick) < wait)
        return;
    ++m_nProbes;
    m_nLastBlockTick = Now();
    for (uint32_t back = 1; back <= 2 && back <= m_nGlobalDataIndex; ++back) {
        if (auto* store = GetResendAssistant(m_own, m_nChannel, false))
            if (store->ResendLastPiece(int32_t(m_nGlobalDataIndex - back)))
                break;
    }
}

void CStreamSendBufferManage::CleanResendAssistants()
{
    std::lock_guard g(m_resendLock);
    const uint32_t now = Now();
    if (TickElapsed(now, m_nLastClean) < CLEAN_PERIOD_MS)
        return;
    m_nLastClean = now;
    for (int looked = 0; looked < 30 && !m_resendAssistants.empty(); ++looked) {
        if (m_nCleanCursor == 0 || m_nCleanCursor > m_resendAssistants.size())
            m_nCleanCursor = m_resendAssistants.size();
        --m_nCleanCursor;
        if (TickElapsed(now, m_resendAssistants[m_nCleanCursor].nLastUse) >= ASSISTANT_IDLE_MS)
            m_resendAssistants.erase(m_resendAssistants.begin() + int64_t(m_nCleanCursor));
    }
}

bool CStreamSendBufferManage::HasAssistantWork(int kind, int transferType)
{
    // A type-2 session runs the window on its kind-3 environment, a type-3
    // session its probe and cleaner on its kind-4 environment.
    return (kind == 3 && transferType == 2) || (kind == 4 && transferType == 3);
}

uint32_t CStreamSendBufferManage::NextAssistantWaitMs(int kind, uint32_t idle) const
{
    if (!HasAssistantWork(kind, m_nTransferType))
        return idle;
    const uint32_t now = Now();
    const auto until = [now](uint32_t since, uint32_t period) {
        const uint32_t gone = TickElapsed(now, since);
        return gone >= period ? 0u : period - gone;
    };
    uint32_t wait = idle;
    // A test's clock moves without waking anybody: look at it often.
    if (m_clock != DefaultKernelClock())
        wait = std::min<uint32_t>(wait, 20);
    if (kind == 3) {
        std::lock_guard g(m_windowLock);
        if (m_nInFlight == 0) {
            // A sender gives no notice while frames went out lately.
            if (m_nLastWindowSend != 0 && TickElapsed(now, m_nLastWindowSend) < WINDOW_ACTIVE_MS)
                wait = std::min(wait, RESEND_AFTER_MS);
            return wait;
        }
        const uint32_t timeout = ResendTimeoutLocked();
        for (uint32_t seq = m_nAckCursor; seq != m_nSendCounter && wait > 0; ++seq) {
            const WindowSlot& slot = m_window[seq % m_window.size()];
            if (slot.state != SlotState::AWAITING_ACK || slot.nSequence != seq)
                continue;
            wait = std::min(wait, slot.nSendCount >= MAX_SENDS ? 0u : until(slot.nLastSendTick, timeout));
        }
        return wait;
    }
    std::lock_guard g(m_resendLock);
    if (m_nGlobalDataIndex != 0 && m_nProbes < MAX_PROBES)
        wait = std::min(wait, until(m_nLastBlockTick, ProbeIntervalLocked()));
    return std::min(wait, until(m_nLastClean, CLEAN_PERIOD_MS));
}

int CStreamSendBufferManage::RunAssistant(int kind)
{
    if (!HasAssistantWork(kind, m_nTransferType))
        return 0;
    // The environment's tick is the expiry of the assistant's timer.
    const auto& assistant = m_assistants[size_t(kind - 2)];
    if (assistant)
        assistant->HandleMessageOnCommand(MSGQUEUE_COMMANDID_TIMER, int32_t(assistant->TimerID()), nullptr, 0, nullptr, 0);
    return 0;
}

size_t CStreamSendBufferManage::PendingFrames() const
{
    std::lock_guard g(m_windowLock);
    return size_t(std::count_if(m_window.begin(), m_window.end(), [](const WindowSlot& s) { return s.state == SlotState::AWAITING_ACK; }));
}

size_t CStreamSendBufferManage::ResendAssistantCount() const
{
    std::lock_guard g(m_resendLock);
    return m_resendAssistants.size();
}

} // namespace commkernel
