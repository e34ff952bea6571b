// The room every peer of the process's listening sockets shares, and the
// one place that says whether a peer may take more of it and who gives way
// when it is full. Two kinds of room are held by peer connections:
//
// - backlog room: what waits to be sent to a peer its socket could not take
//   yet (TCPPeerConnection's backlog). The process's peers may hold
//   TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES together, and those nobody
//   vouched for MAX_UNVOUCHED_BACKLOG_BYTES of it. Both are caps: a growth
//   that does not fit makes holders give way, peers not vouched for first;
//   of a class, those holding more than half an even share of the room
//   among its holders first (a user whose link paused with a little waiting for her
//   never goes for room that others hold), then whoever would hold its room
//   the longest at the pace its peer took it so far (what it holds times
//   how long it waited, over what its peer took meanwhile): a peer that
//   takes nothing first, the stillest first, then a slow reader that holds
//   much before a fast one or one that holds little. The peer whose send
//   asks for the room goes only after every other of its class: when it is
//   the next to go, its send is refused and it is closed. So a vouched peer
//   never gives way to the share of peers not vouched for, and neither room
//   ever holds more than its cap.
//
// - frame room: what the unfinished frame a socket's worker reads from a
//   peer holds (CFrameAssembler's body room). One source address may hold
//   CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE of it, the process
//   CHighSocketTCP::MAX_LARGE_ROOM. Past a bound, whoever holds the room
//   gives way: peers not vouched for first, then whoever holds the most of
//   it now: of the network (an address's first three bytes) holding the
//   most, so that frames sent at once from many fresh addresses give way
//   before one arriving at its own pace elsewhere; in it, of the address
//   holding the most; at it, the frame holding the most. Of those holding
//   as much now, those of the address that held the most room the longest,
//   counted as bytes held times the time they were held over the last
//   HOLDING_WINDOW_MS (what an address's peers that went held still
//   counts), then the peer that held the most of it itself. A frame is
//   judged over that window, not by its last step: a frame sent afresh,
//   however often, holds as much room as one that waits,
//   while a frame arriving at its own pace holds little of it (its room
//   grows with what came) and only while it arrives.
//
// The connections report what they hold. A backlog holder that gives way
// is shut down at once and closed by its socket's worker, which alone reads
// its stream. A frame holder that gives way is closed so too when nobody
// vouched for its peer; when its owner vouched for it (a signed-in user, or
// a stranger's own account: the room cannot tell them apart), only its
// frame is dropped by the worker, and the peer, and the user's sign-in,
// stay.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace commkernel {

struct TCPPeerConnection;

class ProcessRoom {
public:
    // Holding is weighed over about this long: far longer than a frame sent
    // afresh stays unfinished, about as long as a frame may take.
    static constexpr uint32_t HOLDING_WINDOW_MS = 10000;

    static ProcessRoom& Instance();

    // A listening socket's peer connection takes part, until it leaves
    // (before it goes).
    void Join(TCPPeerConnection* connection);
    void Leave(TCPPeerConnection* connection);

    // Under the connection's send lock: before its backlog grows by `growth`
    // bytes. True when the room was taken (counted as the connection's);
    // false when the connection is the one that gives way.
    bool TakeBacklogRoom(TCPPeerConnection* connection, size_t growth);
    // Under the connection's send lock: its counts follow what its backlog
    // holds now (it shrank, or rounding left it a little off).
    void Recount(TCPPeerConnection* connection);
    // Under the connection's send lock: its backlog moves into the share of
    // peers not vouched for, or out of it; past the share, holders give way.
    void SetVouched(TCPPeerConnection* connection, bool vouched);
    size_t BacklogHeld() const { return m_backlog.load(); }
    size_t UnvouchedBacklogHeld() const { return m_unvouched.load(); }

    // The socket's worker, after reading the connection's peer: the room its
    // unfinished frame holds now. False when the connection gave way (now or
    // before); others that give way are shut down.
    bool ReportFrameRoom(TCPPeerConnection* connection, uint32_t room, uint64_t body);
    // The socket's worker dropped the connection's unfinished frame, as
    // asked when its room was needed (FrameDropAsked), or found it ended:
    // its frame holds `room` now.
    void FrameDropped(TCPPeerConnection* connection, uint32_t room);
    uint64_t FrameRoomHeld() const { return m_frameRoom.load(); }
    uint64_t FrameRoomHeld(uint32_t sourceAddress) const;

private:
    ProcessRoom() = default;
    struct Candidate;
    // Under the lock: brings the connection's holding up to `now`.
    static void Accrue(TCPPeerConnection* connection, uint32_t now);
    // Under the lock: the holding of the address's peers that went, as of
    // `now`.
    double HistoryOf(uint32_t sourceAddress, uint32_t now) const;
    // Under the lock: gives way backlog holders of `room` until `fits`
    // holds; the connection `asking` (may be null) is refused when it is the
    // next to go; `locked` is one whose send lock this thread holds. False
    // when it still does not fit.
    template <typename Fits>
    bool GiveWayBacklog(
        const Fits& fits, size_t room, TCPPeerConnection* asking, TCPPeerConnection* locked, bool unvouchedOnly);
    // Under the lock: frame room held, leaving out those that gave way.
    uint64_t LiveFrameRoom(uint32_t sourceAddress) const;
    // Under the lock: the connection's frame holds `room` now.
    void SetFrameRoom(TCPPeerConnection* connection, uint32_t room);
    // Under the lock: its frame's room is on its way back (the peer gave
    // way, or its frame is to be dropped); it is no longer counted as held.
    static bool FrameRoomGoing(const TCPPeerConnection* connection);
    void FrameGivesWay(TCPPeerConnection* connection);

    mutable std::recursive_mutex m_lock;
    std::vector<TCPPeerConnection*> m_members;
    std::atomic<size_t> m_backlog { 0 };
    std::atomic<size_t> m_unvouched { 0 };
    std::atomic<uint64_t> m_frameRoom { 0 };
    std::unordered_map<uint32_t, uint64_t> m_frameRoomBySource;
    struct History {
        double holding = 0;
        uint32_t tick = 0;
    };
    std::unordered_map<uint32_t, History> m_history;
};

} // namespace commkernel
