// A TCP high socket: a listening socket serving up to 2048 accepted peers
// (with optional admission rules against peers that hoard them; when every
// slot is held, one who holds the room gives way, never the newcomer who
// asks: see LISTEN_SLOTS), or one client connection. One epoll worker
// thread reads every peer and cuts its byte stream back into frames, and
// writes out what waits for room on a listening socket's peers; a listen
// thread accepts new peers.
#pragma once

#include "commkernel/basehighsocketlayer.h"
#include "commkernel/frameassembler.h"
#include "commkernel/kernelclock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/epoll.h>

namespace commkernel {

class ProcessRoom;

// One peer connection's socket; closed when the last user lets go of it, so
// a sender never writes to a descriptor that was closed and reused meanwhile.
//
// An accepted peer of a listening socket is written without waiting: what
// its socket cannot take now waits in the connection's backlog, and the
// worker writes it out, in order, when the socket has room again. A peer
// whose backlog would pass MAX_BACKLOG_BYTES does not read what it is sent:
// it is given up (shut down, its backlog dropped) and the worker closes its
// slot. The one connection of a client keeps waiting for room instead: its
// owner relies on a send that returns having been written.
//
// The backlogs of every listening socket's peers share the process's room
// (MAX_PROCESS_BACKLOG_BYTES), and those of peers their owner has not
// vouched for a share of it (MAX_UNVOUCHED_BACKLOG_BYTES); both are caps,
// kept by ProcessRoom, which also says who gives way when one is full. A
// peer is vouched for while its slot is trusted: the owner's TrustPeer
// grants it (the service: a sign-in, a relay registration, a conference
// membership, a valid call); DistrustPeer, DistrustHolder, a newer vouch of
// its holder past the holder's limit, and the close end it. A backlog whose
// peer took nothing for MAX_BACKLOG_STILL_MS is not read: its peer is
// closed.
struct TCPPeerConnection : std::enable_shared_from_this<TCPPeerConnection> {
    // A batch holds back at most this much per connection; more is written
    // at once.
    static constexpr size_t MAX_HELD_BYTES = 256 * 1024;
    // Beyond what the kernel buffers: four full batches, or sixteen frames
    // of the largest size; a peer that reads, even slowly, drains it long
    // before, while one that does not costs no more than this.
    static constexpr size_t MAX_BACKLOG_BYTES = 1024 * 1024;
    // What every peer of the process's listening sockets may keep waiting
    // together: a crowd of peers that each stay under their own bound, on
    // however many ports, must not add up to more.
    static constexpr size_t MAX_PROCESS_BACKLOG_BYTES = 32 * 1024 * 1024;
    // Of it, what peers not vouched for may keep waiting together.
    static constexpr size_t MAX_UNVOUCHED_BACKLOG_BYTES = 4 * 1024 * 1024;
    // How long a peer with a backlog may take nothing before it is closed:
    // as long as the listener lets a peer say nothing (it may send but never
    // read). An outage a client survives (it gives up after hearing nothing
    // for DEAD_PEER_CLIENT_MS) does not close its connection here: after an
    // outage TCP's retransmission back-off may bring the first
    // acknowledgement many seconds after the link is back, later than the
    // outage itself lasted.
    static constexpr uint32_t MAX_BACKLOG_STILL_MS = 70000;

    explicit TCPPeerConnection(int fd)
        : nSocket(fd)
    {
    }
    ~TCPPeerConnection();
    TCPPeerConnection(const TCPPeerConnection&) = delete;
    TCPPeerConnection& operator=(const TCPPeerConnection&) = delete;

    // Writes a whole frame, or holds it back for the send batch open on the
    // calling thread; what was held back goes out before anything later.
    // 0, or -110 when the peer took nothing for SEND_WAIT_MS (a peer with a
    // backlog: when it would pass its own bound, or the peer was given up).
    int Send(const uint8_t* data, uint32_t length);
    // Writes what was held back for a batch.
    int Flush();

    // Before the connection is shared: sends never wait, and a backlog is
    // watched for room under the key in the epoll set; the connection takes
    // part in the process's room as a peer of the source address (network
    // order), and its waits are timed on the clock. `worker` wakes the
    // socket's worker (it outlives the connection's part in the room).
    void KeepBacklog(int epoll, uint64_t eventKey, const IKernelClock* clock, uint32_t sourceAddress = 0,
        platform::WakeEvent* worker = nullptr);
    // The worker, when the socket has room: writes what waits; false when
    // the peer failed.
    bool WriteBacklog();
    // Its slot let go of it: nothing more is kept or written.
    void Detach();
    // Its backlog passed the bound: the worker closes the slot.
    bool IsGivenUp() const { return m_givenUp.load(); }
    // The owner vouches (or no longer vouches) for the peer.
    void SetVouched(bool vouched);
    // Milliseconds, at `now`, since the peer last took some of what it is
    // sent while a backlog waited for it (or since the backlog began); 0
    // when nothing waits. Looks at what the peer acknowledged so far.
    uint32_t StillFor(uint32_t now);
    // Milliseconds the backlog would take to drain at the pace its peer took
    // it so far (what it holds, times how long it has waited, over what the
    // peer took meanwhile); infinite when the peer took none of it. Looks at
    // what the peer acknowledged so far.
    double DrainMs(uint32_t now);
    // Bytes the backlog holds, as they count against its bound.
    size_t BacklogBytes();
    // The socket's worker: the room the peer's unfinished frame (the body
    // numbered `body` by its assembler) holds now; false when the peer gave
    // way (its room was needed).
    bool ReportFrameRoom(uint32_t room, uint64_t body);
    // The room of the peer's unfinished frame was needed, and the peer is
    // one its owner vouched for: that frame (the number of its body; 0:
    // none) is to be dropped, not the peer.
    uint64_t FrameDropAsked() const { return m_dropBody.load(); }
    // The socket's worker dropped that frame, or found it ended: the peer's
    // frame holds `room` now.
    void FrameDropped(uint32_t room);
    // Bytes of what the peer was sent that it has not yet acknowledged:
    // those the backlog keeps, exactly, and those the system holds, sent or
    // not.
    size_t UnreadBytes();
    // Bytes the peer sent that the system holds for this side, not read yet.
    size_t UntakenBytes();
    // Bytes every backlog of the process's listening sockets holds, and of
    // them those of peers not vouched for.
    static size_t RoomHeld();
    static size_t UnvouchedRoomHeld();

    int nSocket;
    // Frames of different threads must not interleave on the stream.
    std::mutex sendLock;

private:
    friend class ProcessRoom;
    // Under the send lock.
    int Write(const uint8_t* data, size_t length);
    int WriteAll(const uint8_t* data, size_t length);
    int WriteOrKeep(const uint8_t* data, size_t length);
    // Sends from `sent` on, without waiting, until all is sent, the socket
    // has no room, or it failed; `sent` counts what went.
    enum class SendResult { AllSent, NoRoom, Failed };
    SendResult SendSome(const uint8_t* data, size_t length, size_t& sent);
    void WatchForRoom(bool watch);
    void GiveUp();
    // Aborts the connection; the worker sees it and closes the slot.
    void ShutDownNow();
    // Brings the process room's counts to what the backlog holds now.
    void Recount();
    // Appends to the last chunk of the backlog while it has room, else to a
    // new one of BACKLOG_CHUNK_BYTES (or of the data's size, when larger).
    void Keep(const uint8_t* data, size_t length);
    // What keeping `length` more bytes would add to what the backlog holds.
    size_t GrowthToKeep(size_t length) const;
    void DropBacklog();
    // Under the send lock: bytes held back or kept, not yet written.
    size_t WaitingBytes() const;
    uint32_t NowTick() const;
    // The backlog begins: it moved now.
    void StartStillness();
    // The peer took more of what it is sent.
    void NoteMoved(uint32_t now);
    std::vector<uint8_t> m_held;
    bool m_keepsBacklog = false;
    bool m_detached = false;
    std::atomic<bool> m_givenUp { false };
    std::atomic<bool> m_vouched { false };
    int m_epoll = -1;
    uint64_t m_eventKey = 0;
    const IKernelClock* m_clock = nullptr;
    // The backlog is kept in chunks, each let go of once written, and it
    // counts what its chunks hold (written or not): the bounds are on the
    // memory it takes, not only on the bytes that wait.
    static constexpr size_t BACKLOG_CHUNK_BYTES = 64 * 1024;
    std::deque<std::vector<uint8_t>> m_backlog;
    size_t m_backlogStart = 0; // bytes of the first chunk already written
    size_t m_backlogHeld = 0; // room of all chunks
    // While a backlog waits: when the peer last took some of what it is
    // sent (or the backlog began), and how much of the stream it had
    // acknowledged when last looked at; 0: nothing waits.
    std::atomic<uint32_t> m_movedAt { 0 };
    std::atomic<uint64_t> m_acked { 0 };
    // When the backlog began, and how much of the stream was acknowledged
    // then.
    std::atomic<uint32_t> m_startedAt { 0 };
    std::atomic<uint64_t> m_ackedAtStart { 0 };
    // Kept by ProcessRoom, under its lock: of the backlog, what is in its
    // counts (and whether in the count of peers not vouched for); whether
    // it takes part; the peer's source address; the room its unfinished
    // frame holds, and that room held over time (bytes times seconds,
    // weighed over the room's window) as of a tick.
    std::atomic<size_t> m_counted { 0 };
    std::atomic<bool> m_countedUnvouched { false };
    bool m_joined = false;
    // The body being read as last reported, and the one to drop (0: none).
    uint64_t m_body = 0;
    std::atomic<uint64_t> m_dropBody { 0 };
    platform::WakeEvent* m_worker = nullptr;
    uint32_t m_source = 0;
    uint32_t m_frameRoom = 0;
    double m_holding = 0;
    uint32_t m_holdingTick = 0;
    bool m_holdingStarted = false;
};

struct TCPPeerSlot {
    bool bInUse = false;
    int nIndex = 0;
    // Counts the slot's uses: with the index it makes the number the owner
    // knows the peer by.
    uint32_t nGeneration = 0;
    uint32_t nLastReportSent = 0;
    uint32_t nLastRecv = 0;
    // Admission (listening only): the peer's address (network order), when
    // it came, whether its owner vouched for it (for which holder, and in
    // which order), whether it delivered a whole frame, and since when a
    // frame of it is incomplete (0: none).
    uint32_t nSourceAddress = 0;
    uint32_t nOpenedTick = 0;
    bool bTrusted = false;
    uint32_t nHolder = 0;
    uint64_t nTrustOrder = 0;
    // A request of the peer is being worked on by the owner; or since when
    // the owner reads a frame it delivered (0: none).
    bool bInProgress = false;
    uint32_t nDeliveredTick = 0;
    // The worker is reading the peer's bytes (they may have left the socket
    // before the frame they make is delivered).
    bool bReading = false;
    bool bSentFrame = false;
    uint32_t nPartialSince = 0;
    // Room of a large frame the worker holds for the peer (0: none; left
    // over from a peer that went, until given back).
    uint32_t nLargeRoom = 0;
    // Frames of the peer that answer what its owner sent it, read in its
    // turn ahead of a busy port's one-frame turns (see OweReads).
    uint32_t nOwedReads = 0;
    // A close asked for by the timer thread, carried out by the worker.
    int nPendingCloseReason = 0;
    std::shared_ptr<TCPPeerConnection> connection;
    // Read only by the worker thread.
    std::unique_ptr<CFrameAssembler> assembler;
};

// Limits a listening socket may apply to its peers; all off (0) unless
// its owner sets them.
struct TCPAdmissionRules {
    // Peers not vouched for one source address may hold at once; a
    // newcomer beyond them closes the idlest.
    uint32_t nPerSourceLimit = 0;
    // Slots kept free for newcomers: when fewer are free, the oldest peer
    // its owner has not vouched for is closed.
    uint32_t nReservedSlots = 0;
    // A frame must be complete this long after its first byte arrived.
    uint32_t nFrameWaitMs = 0;
    // A peer its owner has not vouched for this long after it came is closed
    // (not while a request of it is in progress).
    uint32_t nUnprovenWaitMs = 0;
    // Peers one holder may have vouched for at once; a newer vouch ends the
    // oldest's.
    uint32_t nPerHolderLimit = 0;
    // How long a peer that delivered a frame is spared while its owner reads
    // it, unless the owner says sooner whether a request is in progress.
    uint32_t nOwnerReadMs = 0;
};

// A listening socket names each peer to its owner by a number made of the
// slot's index and how often the slot was taken: the first peer of a slot
// is its index, a later one the index plus a multiple of PEER_USE_STEP. So a
// number its owner still holds for a peer that went (an answer to a request
// read before the close, a check that ended after it) never names the
// newcomer that took the slot: what is sent to it, or said of it, reaches
// nobody. A client's one peer is 0.
class CHighSocketTCP : public IBaseHighSocketLayer {
public:
    enum StartFlags : uint32_t { TCPFLAG_LISTEN = 0x1 };

    // Peers a listening socket serves at once. A newcomer that finds none
    // free (and none closing) takes the slot of a peer that gives way: one
    // of a network (the address's first three bytes) holding more slots
    // than the newcomer's own, so that a newcomer of the most crowded
    // network is turned away and nobody pushes out another network's peers
    // by asking. Peers nobody vouched for go first; while one of them can
    // go, no vouched peer does, and a vouched peer only of a network that
    // holds more than NETWORK_SHARE slots: users signed in behind one
    // network (an office) are never signed out for newcomers of others
    // while they hold no more than that, however many sign in from thin
    // networks. Then the network holding the most, its address holding the
    // most, and there the peer idle the longest.
    static constexpr int LISTEN_SLOTS = 2048;
    static constexpr uint32_t NETWORK_SHARE = LISTEN_SLOTS / 4;
    static constexpr int PEER_USE_STEP = 4096;
    static constexpr uint32_t REPORT_INTERVAL_MS = 6699;
    static constexpr uint32_t DEAD_PEER_LISTEN_MS = 70000;
    static constexpr uint32_t DEAD_PEER_CLIENT_MS = 35000;
    // A peer that takes nothing for this long makes a send fail.
    static constexpr int SEND_WAIT_MS = 5000;
    static constexpr int CONNECT_WAIT_MS = 10000;
    // Whole frames one peer's turn at reading delivers at most when it is
    // the only peer ready (one while others are).
    static constexpr int MAX_FRAMES_PER_TURN = 8;
    // Frames a peer's turn delivers at most, whatever is ready, while its
    // owner is owed reads of it, and bytes past which such a turn ends
    // (about one frame of the largest size: answers are small); and how many
    // reads may be owed to a peer.
    static constexpr int MAX_OWED_FRAMES_PER_TURN = 256;
    static constexpr size_t MAX_OWED_BYTES_PER_TURN = 64 * 1024;
    static constexpr uint32_t MAX_OWED_READS = 256;
    // What the turns of reads owed to peers deliver together in one round
    // of ready peers: the peers owed reads share it as they are owed, so a
    // peer with nothing owed waits behind this much however many are owed
    // reads (each still gets a frame a turn), and one owed much among many
    // owed little keeps most of it.
    static constexpr int MAX_OWED_FRAMES_PER_ROUND = 2 * MAX_OWED_FRAMES_PER_TURN;
    static constexpr size_t MAX_OWED_BYTES_PER_ROUND = 2 * MAX_OWED_BYTES_PER_TURN;
    // How many milliseconds a newcomer may wait for a slot whose close is
    // pending, when none is free.
    static constexpr int REGISTER_WAIT_ROUNDS = 200;
    // A peer this new is spared as one whose request is in progress: its
    // first frame may not have come, or not been read, while the table
    // fills. Among such peers, those of the most crowded network go first.
    static constexpr uint32_t NEWCOMER_GRACE_MS = 2000;
    // Peers of one address that may be spared at once because a request of
    // theirs is in progress or being read.
    static constexpr uint32_t MAX_BUSY_PER_SOURCE = LISTEN_SLOTS / 2;
    // Room that unfinished large frames may hold, of one source address, and
    // in all, on the process's listening sockets. A frame's room grows only
    // as its bytes arrive; past a bound, whoever holds the room gives way
    // (see ProcessRoom): a user's frame that arrives at its own pace,
    // however slow his link and however long it takes, outlasts frames that
    // wait for their end, however often those are sent afresh. One
    // address's share holds 32 frames of the largest body at once, the
    // process's 256 (eight addresses' shares): however many ports are held
    // full, they cost a process 16 MB.
    static constexpr uint64_t MAX_LARGE_ROOM_PER_SOURCE = 2u << 20;
    static constexpr uint64_t MAX_LARGE_ROOM = 16u << 20;

    explicit CHighSocketTCP(IKernelClock* clock = nullptr);
    ~CHighSocketTCP() override;

    int GetSocketKind() const override { return SOCKETKIND_TCP; }
    int CreateSocket(const char* address, uint16_t port) override;
    int StartSocket(uint32_t flags) override;
    int SendFrame(const uint8_t* data, uint32_t length, uint32_t address, uint16_t port, int peerSlot) override;
    int StartKeepAliveTimers() override;
    int StopKeepAliveTimers() override;
    int OnReportTimer() override;
    int OnDeadPeerTimer() override;
    int WorkerLoop() override;
    int CloseSocket() override;

    // Peer of a slot, network order: -5 slot below 0, -10 beyond the table,
    // -15 not in use (or another peer's now), -20 no socket, -30 the lookup
    // failed.
    int GetPeerAddress(int peerSlot, uint32_t& address, uint16_t& port) const;

    bool IsListening() const { return m_listening; }
    int SlotsInUse() const;
    // Bytes of large-frame room held for the socket's peers, of one source
    // address (network order), or of all when 0.
    uint64_t LargeRoomHeld(uint32_t sourceAddress = 0) const;
    // Bytes of large-frame room held on every listening socket of the process.
    static uint64_t ProcessLargeRoomHeld();
    // Bytes every peer of the process's listening sockets keeps waiting for
    // room to be sent.
    static size_t BacklogHeld() { return TCPPeerConnection::RoomHeld(); }

    // Listening only; -1 on a client.
    int SetAdmissionRules(const TCPAdmissionRules& rules);
    // The owner vouches for the peer (it signed in) for the holder (0: none):
    // admission rules for unproven peers spare it. Past the holder's limit
    // its oldest vouched peer is no longer. -1 when the slot is not in use.
    int TrustPeer(int peerSlot, uint32_t holder = 0);
    // The owner no longer vouches for the peer (its sign-in ended). -1 when
    // the slot is not in use.
    int DistrustPeer(int peerSlot);
    // Nor for any peer of the holder; how many were.
    int DistrustHolder(uint32_t holder);
    // A request of the peer is (or no longer is) being worked on: it does
    // not give way to its address's newcomers meanwhile. -1 when the slot is
    // not in use, or when its address already has its most busy peers.
    int MarkInProgress(int peerSlot, bool inProgress);
    // Whether the slot's peer is vouched for (false when not in use).
    bool IsTrusted(int peerSlot) const;
    // Bytes the slot's peer keeps waiting in its backlog, exactly (what its
    // chunks hold unwritten); -1 when the slot is not in use.
    int PeerBacklog(int peerSlot) const;
    // Bytes the slot's peer was sent and has not acknowledged yet: its
    // backlog's and those the system holds for it; -1 when not in use.
    int PeerUnread(int peerSlot) const;
    // Bytes the slot's peer sent that wait to be read here; -1 when not in
    // use.
    int PeerUntaken(int peerSlot) const;
    // The owner sent the peer `frames` frames that the peer answers (a
    // relayed message it acknowledges): as many frames of the peer are read
    // in its turns ahead of the one-frame turns every peer gets while
    // others are ready too (MAX_OWED_FRAMES_PER_TURN a turn, no more than
    // MAX_OWED_BYTES_PER_TURN), so its answers keep up with what it is sent
    // however many others keep the port busy, while large frames of its own
    // take turns as anybody's. At most MAX_OWED_READS are owed at once. A
    // negative count cancels as many (the peer sent something that is not
    // an answer). The reads owed now, or -1 when the slot is not in use.
    int OweReads(int peerSlot, int32_t frames);

private:
    int ListenThreadHelper();
    // Takes a free slot for a connected socket (its source address's idlest
    // unproven peer giving way when the address holds its share; when the
    // table is full, another peer giving way, see LISTEN_SLOTS); the slot
    // index, -5 when none is free, -50 when it cannot be watched.
    int RegisterPeerSocket(int fd, uint32_t sourceAddress = 0);
    // Under the slot lock, when no slot is free and none is closing: marks
    // for closing the peer that gives way to a newcomer from the address
    // (see LISTEN_SLOTS), if any.
    void MakeRoomForNewcomer(uint32_t sourceAddress);
    // Under the slot lock, before a newcomer from the address takes a slot:
    // when the address holds its share of unproven peers, marks the idlest
    // of them for closing.
    void GiveWayWithinSource(uint32_t sourceAddress);
    // Under the slot lock: while the address holds more than `keep` unproven
    // peers that are not busy, marks the idlest of them for closing.
    void TrimSource(uint32_t sourceAddress, uint32_t keep);
    // Under the slot lock: marks unproven peers (not the newcomer) for
    // closing, the idlest first, while fewer slots than reserved are free
    // and they hold more than their share (all but the reserve, or half of
    // what signed-in peers leave once they hold some of it).
    void KeepReservedSlotsFree(int newcomer);
    // Under the slot lock: a request of the peer is in progress, or its
    // owner is still reading a frame it delivered.
    bool IsBusy(const TCPPeerSlot& s, uint32_t now) const;
    // Under the slot lock: busy peers of the address, but for `except`.
    uint32_t BusyOfSource(uint32_t sourceAddress, int except, uint32_t now) const;
    // The number the owner knows the peer of that use of the slot by.
    int PeerNumber(int slot, uint32_t generation) const;
    // Under the slot lock: the slot of the peer the owner's number names,
    // when that peer is still there; nullptr else.
    TCPPeerSlot* PeerSlotOf(int peerNumber);
    const TCPPeerSlot* PeerSlotOf(int peerNumber) const;
    // What `count` says of the peer's connection, capped to an int; -1 when
    // the slot holds no such peer.
    int PeerBytes(int peerSlot, size_t (TCPPeerConnection::*count)()) const;
    // Frees the slot when it still holds that generation; 0, else -1.
    int ClosePeerSlot(int slot, uint32_t generation);
    void ReportLostAndClose(int slot, uint32_t generation, int reason);
    // Listening: closes the slot of a peer given up for not reading, or
    // writes its backlog when its socket has room; false when the slot was
    // closed.
    bool WritePeer(int slot, uint32_t generation, bool hasRoom);
    // Waits while what the owner was handed is undelivered beyond its bound
    // (for reads owed to the peer, beyond the larger one); false when the
    // socket stops meanwhile.
    bool WaitForDeliveryRoom(bool owed);
    bool IsOwnerBehind(bool owed) const;
    // What a round's ready peers are owed, each up to a turn's bound (at
    // least 1).
    uint32_t OwedAmong(const epoll_event* events, int n) const;
    // Reads what the peer sent; false when the slot was closed. Reads owed
    // to it take its share of the round's (`roundOwed` is what the round's
    // peers are owed).
    bool ReadPeer(int slot, uint32_t generation, int framesPerTurn, uint32_t roundOwed = 1);
    // Worker only, after reading the slot's peer: notes the large-frame room
    // it holds now; past a bound, peers give way. False when the slot's own
    // peer was one of them (it is closed).
    bool NoteLargeRoom(int slot, uint32_t generation, uint32_t room, uint64_t body);
    bool DispatchFrame(
        int slot, uint32_t generation, const CFrameHeader& header, const uint8_t* payload, uint32_t length);
    void RunPendingCloses();
    // The worker: drops the unfinished frame of the slot's peer when the
    // process's room asked for it.
    void DropFrameIfAsked(int slotIndex, uint32_t generation);

    std::atomic<bool> m_listening { false };
    std::atomic<int> m_epoll { -1 };
    mutable std::recursive_mutex m_slotLock;
    std::vector<TCPPeerSlot> m_slots;
    TCPAdmissionRules m_rules; // guarded by the slot lock
    // Sets a slot's large-frame room, and the process's count with it when
    // the socket listens.
    void SetLargeRoom(TCPPeerSlot& slot, uint32_t room);
    // Under the slot lock: the slot's peer is vouched for, or no longer; its
    // connection's backlog counts so.
    void SetTrusted(TCPPeerSlot& slot, bool trusted);
    uint64_t m_nTrustOrder = 0; // guarded by the slot lock
};

} // namespace commkernel
