// Send side of one session channel. Stream sessions (types 1 and 2) cut each
// message into frames of up to 1088 bytes; block sessions with resend
// (type 3) cut each item into pieces. Type-2 frames wait in a send window
// until every destination has acknowledged them and are sent again until
// then (39 sendings at most, then -749 names the silent members). Type-3
// pieces are kept in a resend store per source so receivers can ask for
// lost items; the newest item is probed again after a pause so a lost tail
// is noticed. A changed member set is announced before the data that uses it.
// Stream channels 2 to 8 queue their messages in records of up to 5440 bytes:
// the caller does not wait for the window. The caller sends what the window
// takes at once; what it holds back goes from the thread that takes the
// acknowledgements once half the window is free, and timer 202 of the
// queue's assistant thread stays as the fallback while records wait.
#pragma once

#include "commkernel/assistfunctionforresendrequest.h"
#include "commkernel/globalid.h"
#include "commkernel/kernelclock.h"
#include "commkernel/sendbuffermanageassistantclass.h"
#include "commkernel/senddatamanagecomponent.h"
#include "commkernel/sessiondataframe.h"
#include "commkernel/sessionid.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace commkernel {

class CStreamSendBufferManage {
public:
    static constexpr uint32_t MAX_STREAM_MESSAGE = 0x550000;
    static constexpr uint32_t MAX_SENDS = 39;
    static constexpr int ERROR_NOT_ACKNOWLEDGED = -749;
    static constexpr int ERROR_MEMBERSET_TOO_LARGE = -747;
    // A frame not acknowledged after the resend timeout is sent again. The
    // timeout follows the round-trip time measured from acknowledgements of
    // frames sent once (smoothed time plus four times its variation),
    // between MIN_RESEND_MS and RESEND_AFTER_MS; RESEND_AFTER_MS until the
    // first measurement.
    static constexpr uint32_t RESEND_AFTER_MS = 40;
    static constexpr uint32_t MIN_RESEND_MS = 10;
    // Unacknowledged frames sent again at once per acknowledgement that
    // shows them lost.
    static constexpr int MAX_FAST_RESENDS = 4;
    static constexpr uint32_t WINDOW_WAIT_MS = 10000;
    // After the window's last frame went out, its thread keeps looking every
    // RESEND_AFTER_MS for this long, so a sender need not wake it.
    static constexpr uint32_t WINDOW_ACTIVE_MS = 2000;
    // Frames unacknowledged at once: a burst of the whole window would
    // overrun the receiver's socket buffer and be lost there.
    static constexpr uint32_t MAX_IN_FLIGHT = 64;
    // A sender that found the window full goes on once no more than this
    // many frames wait.
    static constexpr uint32_t RESUME_IN_FLIGHT = MAX_IN_FLIGHT / 2;
    static constexpr int WINDOW_FULL = -501;
    // DrainQueue without waiting: another thread drains right now, or the
    // next record needs a member-set announcement that may wait for room.
    static constexpr int DRAIN_BUSY = -502;
    static constexpr int ANNOUNCEMENT_WAITS = -503;
    // An unacknowledged frame sent once is sent again at once when frames
    // three or more numbers later are acknowledged and it went out at least
    // this long ago (or the smoothed round-trip time, when longer): it was
    // lost, and the reliable stream waits for it.
    static constexpr uint32_t FAST_RESEND_MS = 1;
    static constexpr uint32_t MAX_HISTORY_SIZE = 1087;
    static constexpr uint32_t PROBE_INTERVAL_MS = 60;
    static constexpr int MAX_PROBES = 20;
    static constexpr uint32_t CLEAN_PERIOD_MS = 300000;
    static constexpr uint32_t ASSISTANT_IDLE_MS = 30000;
    // The message queue of stream channels 2 to 8.
    static constexpr uint32_t QUEUE_RECORDS = 1024;
    static constexpr uint32_t QUEUE_RECORD_DATA = 5440;
    static constexpr uint32_t QUEUE_PERIOD_MS = 5;
    static constexpr uint32_t WINDOW_PERIOD_MS = 10;
    // A window resend goes with the pacing flag while its send count is
    // from 1 to this.
    static constexpr uint32_t PACED_SENDS = 32;

    explicit CStreamSendBufferManage(IKernelClock* clock = nullptr);
    ~CStreamSendBufferManage();

    int SendBufferManageInitialize(const GlobalID& own, ISendDataManageComponent* entity, int transferType,
        int registrationIndex, int registrationCheckNum, const SessionID& sessionID, int channel, int maxMembers,
        int memberIndex);
    // The whole length, or 0 (too long, not a stream type, or a frame that
    // could not be built or placed).
    uint32_t PutStreamData(uint32_t messageWord, const uint8_t* data, uint32_t length, const uint8_t* extra,
        uint32_t extraLength, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    // 0; -5 not a block buffer; -100 a piece could not be sent.
    int PutBlockData(uint32_t word, const uint8_t* data, uint32_t length, const uint8_t* extra, uint32_t extraLength,
        int priority, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    // Relay of one received frame: channel 0 only. `tail` starts with the
    // source GlobalID, channel and kind. With a route, a relayed block item
    // (or member-set announcement) goes through the source's store, which
    // asks the source along the route for pieces this relay never got.
    int SendOneFrameData(const uint8_t* tail, uint32_t tailLength, const uint8_t* extra, uint32_t extraLength,
        const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members,
        const ResendRequestRoute* route = nullptr);
    int OnRecvFrameAck(const GlobalID& member, int32_t sequence);
    int OnRecvResendRequest(const uint8_t* request, uint32_t length, const GlobalID& requester);
    // Timers of the assist threads: kind 3 the window worker, kind 4 the
    // probe of the newest block item and the cleaner of resend stores.
    int RunAssistant(int kind);
    // An expiry (or posted work) of the assistant holding `timerID`.
    int OnAssistantTimer(uint32_t timerID);
    // The queue worker: sends every queued record in order. Run by the
    // queue's assistant thread; tests may call it too.
    int RunQueue();
    // The assistant holding timer 202, 203 or 204; null where the buffer has
    // no such timer.
    const CSendBufferManageAssistantClass* Assistant(uint32_t timerID) const;
    bool HasMessageQueue() const { return !m_queue.empty(); }
    // Records queued and not yet sent.
    size_t QueuedRecords() const;
    // Whether RunAssistant(kind) does anything for a session of this
    // transfer type (kind 2 never has work).
    static bool HasAssistantWork(int kind, int transferType);
    // Milliseconds until RunAssistant(kind) has something to do, at most
    // `idle`: the next resend of a frame in the window, the next probe or
    // cleaning. Work that a send adds comes with a wake of the assist thread.
    uint32_t NextAssistantWaitMs(int kind, uint32_t idle) const;
    // -1 unchanged, 0 a new set was recorded.
    int CheckMemberSetChange(const std::vector<GlobalID>& members);

    // The resend timeout now, in ms.
    uint32_t ResendTimeoutMs() const;

    // For tests: frames in the window and resend stores held.
    size_t PendingFrames() const;
    size_t ResendAssistantCount() const;

private:
    // A window slot is free or holds a frame that waits for acknowledgements.
    enum class SlotState : int { FREE = 1, AWAITING_ACK = 2 };
    struct WindowSlot {
        SlotState state = SlotState::FREE;
        uint32_t nSequence = 0;
        uint32_t nLastSendTick = 0;
        uint32_t nSendCount = 0;
        // Members still to acknowledge; a member towards its server has an
        // empty list and any acknowledgement settles the frame.
        std::vector<MemberSendItem> pending;
        bool bAnyAck = false;
        std::vector<uint8_t> frame;
    };
    enum class RecordState : int { FREE = 1, QUEUED = 2 };
    struct QueueRecord {
        RecordState state = RecordState::FREE;
        bool bStart = false;
        uint32_t nTotalLength = 0;
        std::vector<MemberEntry> dests;
        std::vector<MemberSendItem> members;
        std::vector<uint8_t> extra;
        // The message word (first record only) and up to 5440 data bytes.
        std::vector<uint8_t> piece;
        // Bytes of the piece already sent.
        uint32_t nSent = 0;
    };
    struct MemberSet {
        uint32_t nCounter = 0;
        uint32_t nFirst = 0;
        int32_t nLast = -1;
        std::vector<GlobalID> ids;
    };
    struct ResendEntry {
        GlobalID source;
        int nChannel = 0;
        uint32_t nLastUse = 0;
        std::unique_ptr<CAssistFunctionForResendRequest> assistant;
    };
    struct BlockInfo {
        int32_t nDataIndex = 0;
        int32_t nPieceCount = 1;
        int32_t nPieceIndex = 0;
    };

    uint32_t Now() const { return m_clock->NowMs(); }
    bool BeginFrame(std::vector<uint8_t>& frame, const std::vector<MemberEntry>& dests, const uint8_t* extra,
        uint32_t extraLength, bool ownSenderPart, uint32_t kind) const;
    void WriteHeader(std::vector<uint8_t>& frame, uint32_t sequence) const;
    // Places (type 2), stores (type 3) and sends one frame; 0, -7 too long,
    // -100 not sent, -500 no window slot in time.
    int SendFrameData(std::vector<uint8_t>& frame, const std::vector<MemberSendItem>& members,
        const GlobalID& storeSource, int storeChannel, const BlockInfo* block, bool wait = true,
        const ResendRequestRoute* route = nullptr);
    // Cuts `prefix` (0 or 4 bytes) followed by `data` into frames of 1088
    // bytes and sends them from `*sent` on (null: from the start), advancing
    // it; the first one carries the start flag and total length when
    // `start`. 0, -500 when the window stayed full, WINDOW_FULL when it was
    // full and `wait` was not set.
    int SendStreamFrames(bool start, uint32_t total, const uint8_t* prefix, uint32_t prefixLength,
        const uint8_t* data, uint32_t length, const uint8_t* extra, uint32_t extraLength,
        const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members, uint32_t* sent, bool wait);
    // Sends queued records in order. Without `wait` it sends only what the
    // window takes at once and answers WINDOW_FULL when it stopped short
    // (DRAIN_BUSY, ANNOUNCEMENT_WAITS: see there).
    int DrainQueue(bool wait);
    bool HasQueuedRecord() const;
    bool MemberSetUnchanged(const std::vector<GlobalID>& members) const;
    void AnnounceIfChanged(const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    int SendMemberSetAnnouncement(const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    CAssistFunctionForResendRequest* GetResendAssistant(const GlobalID& source, int channel, bool create);
    void RunWindow();
    void ProbeNewestItem();
    void CleanResendAssistants();

    IKernelClock* m_clock;
    std::mutex m_queueLock;
    // The record ring: states and the read position under the state lock;
    // the write position under the queue lock; one worker at a time.
    std::vector<QueueRecord> m_queue;
    uint32_t m_nQueueWrite = 0;
    uint32_t m_nQueueRead = 0;
    mutable std::mutex m_queueStateLock;
    std::condition_variable m_queueFreed;
    std::mutex m_drainLock;
    std::atomic<bool> m_bStopping { false };
    // Timers 202, 203 and 204.
    std::array<std::unique_ptr<CSendBufferManageAssistantClass>, 3> m_assistants;
    GlobalID m_own;
    ISendDataManageComponent* m_entity = nullptr;
    int m_nTransferType = 0;
    int m_nRegistrationIndex = -1;
    int m_nRegistrationCheckNum = -1;
    SessionID m_sessionID;
    int m_nChannel = 0;
    int m_nMemberIndex = -1;
    // Sequence numbers and data indices are handed out under the window lock.
    uint32_t m_nSendCounter = 0;
    uint32_t m_nGlobalDataIndex = 0;

    mutable std::mutex m_windowLock;
    std::condition_variable m_windowFreed;
    std::vector<WindowSlot> m_window;
    uint32_t m_nAckCursor = 0;
    uint32_t m_nInFlight = 0;
    // When a frame last entered the window (0: never).
    uint32_t m_nLastWindowSend = 0;
    int m_nWindowWaiters = 0;
    // Round-trip estimate under the window lock; no sample yet while
    // m_bRttSampled is false.
    bool m_bRttSampled = false;
    uint32_t m_nSmoothedRtt = 0;
    uint32_t m_nRttVariation = 0;
    void TakeRttSample(uint32_t sample);
    static void FreeSlot(WindowSlot& slot);
    uint32_t ResendTimeoutLocked() const;
    uint32_t ProbeIntervalLocked() const;

    std::vector<MemberSet> m_history;
    uint32_t m_nHistorySize = 0;
    uint32_t m_nMemberSetCounter = 0;

    mutable std::mutex m_resendLock;
    std::vector<ResendEntry> m_resendAssistants;
    size_t m_nCleanCursor = 0;
    uint32_t m_nLastClean = 0;
    uint32_t m_nLastBlockTick = 0;
    int m_nProbes = MAX_PROBES;
};

} // namespace commkernel
