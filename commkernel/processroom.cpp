#include "commkernel/processroom.h"

#include "commkernel/highsockettcp.h"
#include "commkernel/kernellog.h"

#include <algorithm>
#include <cmath>
#include <arpa/inet.h>
#include <sys/socket.h>

namespace commkernel {

namespace {

// What is left, after `elapsedMs`, of holding counted before.
double Decay(uint32_t elapsedMs)
{
    return std::exp(-double(elapsedMs) / double(ProcessRoom::HOLDING_WINDOW_MS));
}

// Addresses whose peers that went held less than this (bytes times seconds,
// as it stands now) are forgotten when the list is swept.
constexpr double FORGOTTEN_HOLDING = 1024.0;
constexpr size_t HISTORY_SWEEP_SIZE = 1024;

} // namespace

struct ProcessRoom::Candidate {
    TCPPeerConnection* connection;
    bool vouched;
    // Backlog room: how long it would take to drain at its peer's pace,
    // and since when its peer took nothing.
    double drainMs;
    uint32_t stillFor;
    uint64_t held;
    // Frame room: what its network and its address hold now, what its
    // address and itself held over the window.
    uint64_t networkRoom;
    uint64_t addressRoom;
    double addressHolding;
    double holding;
    bool asking;
    // Backlog room: it holds more than half an even share of the room.
    bool holdsMuch;
};

ProcessRoom& ProcessRoom::Instance()
{
    // Outlives every connection, whichever static goes first.
    static ProcessRoom* room = new ProcessRoom;
    return *room;
}

void ProcessRoom::Join(TCPPeerConnection* c)
{
    std::lock_guard g(m_lock);
    if (c->m_joined)
        return;
    c->m_joined = true;
    m_members.push_back(c);
}

void ProcessRoom::Leave(TCPPeerConnection* c)
{
    std::lock_guard g(m_lock);
    if (!c->m_joined)
        return;
    c->m_joined = false;
    std::erase(m_members, c);
    const size_t counted = c->m_counted.exchange(0);
    m_backlog -= counted;
    if (c->m_countedUnvouched)
        m_unvouched -= counted;
    const uint32_t now = c->NowTick();
    Accrue(c, now);
    SetFrameRoom(c, 0);
    // What it held still counts for its address: a peer that comes back
    // anew starts with its address's holding, not with none.
    if (c->m_holding >= FORGOTTEN_HOLDING) {
        History& h = m_history[c->m_source];
        h.holding = h.holding * Decay(TickElapsed(now, h.tick)) + c->m_holding;
        h.tick = now;
    }
    c->m_holding = 0;
    if (m_history.size() > HISTORY_SWEEP_SIZE) {
        std::erase_if(m_history,
            [now](const auto& e) { return e.second.holding * Decay(TickElapsed(now, e.second.tick)) < FORGOTTEN_HOLDING; });
    }
}

void ProcessRoom::Accrue(TCPPeerConnection* c, uint32_t now)
{
    if (!c->m_holdingStarted) {
        c->m_holdingStarted = true;
        c->m_holdingTick = now;
        return;
    }
    const double kept = Decay(TickElapsed(now, c->m_holdingTick));
    // The room held since, weighed as the window weighs it.
    c->m_holding = c->m_holding * kept + double(c->m_frameRoom) * (HOLDING_WINDOW_MS / 1000.0) * (1.0 - kept);
    c->m_holdingTick = now;
}

double ProcessRoom::HistoryOf(uint32_t sourceAddress, uint32_t now) const
{
    const auto it = m_history.find(sourceAddress);
    return it == m_history.end() ? 0.0 : it->second.holding * Decay(TickElapsed(now, it->second.tick));
}

template <typename Fits>
bool ProcessRoom::GiveWayBacklog(
    const Fits& fits, size_t room, TCPPeerConnection* asking, TCPPeerConnection* locked, bool unvouchedOnly)
{
    std::vector<Candidate> candidates;
    for (TCPPeerConnection* c : m_members) {
        const uint64_t held = c->m_counted.load();
        if (c != asking && (held == 0 || c->m_givenUp.load()))
            continue;
        const bool vouched = !c->m_countedUnvouched;
        if (unvouchedOnly && vouched)
            continue;
        // The one that asks is being sent to now: what it has taken of it
        // cannot have shown its pace yet; it goes only after every other.
        const uint32_t now = c->NowTick();
        const uint32_t stillFor = c == asking ? 0 : c->StillFor(now);
        const double drainMs = c == asking ? 0.0 : c->DrainMs(now);
        candidates.push_back({ c, vouched, drainMs, stillFor, held, 0, 0, 0, 0, c == asking, false });
    }
    // Those who hold the room: more than half an even share of it among its
    // holders. One that holds less (a user whose link paused, with a little
    // waiting) never gives way for room that others hold. Those that hold
    // little hold at most half the room together, so a full room always
    // has holders that hold much.
    size_t holders = 0;
    for (const Candidate& h : candidates)
        holders += h.held > 0 ? 1 : 0;
    const uint64_t little = room / std::max<size_t>(holders, 1) / 2;
    for (Candidate& h : candidates)
        h.holdsMuch = h.held > little;
    // Peers not vouched for first; of a class, those that hold much first;
    // then whoever would hold its room the longest at the pace its peer
    // takes it (one that takes nothing first, the stillest of them first),
    // then whoever holds the most; the one that asks last.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.vouched != b.vouched)
            return !a.vouched;
        if (a.holdsMuch != b.holdsMuch)
            return a.holdsMuch;
        if (a.drainMs != b.drainMs)
            return a.drainMs > b.drainMs;
        if (a.stillFor != b.stillFor)
            return a.stillFor > b.stillFor;
        if (a.held != b.held)
            return a.held > b.held;
        return !a.asking && b.asking;
    });
    for (const Candidate& h : candidates) {
        if (fits())
            return true;
        if (h.asking)
            return false;
        TCPPeerConnection* c = h.connection;
        std::unique_lock other(c->sendLock, std::defer_lock);
        // One whose sender holds it now is passed over: the next one goes.
        if (c != locked && !other.try_lock())
            continue;
        if (c->m_detached || c->m_givenUp)
            continue;
        WriteCommonLog(nullptr, 800,
            "ProcessRoom: the send room is full; a peer %s holding %zu bytes (taking nothing for %u ms) gives way",
            h.vouched ? "vouched for" : "not vouched for", size_t(h.held), unsigned(h.stillFor));
        c->GiveUp();
    }
    return fits();
}

bool ProcessRoom::TakeBacklogRoom(TCPPeerConnection* c, size_t growth)
{
    std::lock_guard g(m_lock);
    if (!c->m_joined)
        return true;
    const bool unvouched = c->m_countedUnvouched;
    const auto shareFits = [&] {
        return !unvouched || m_unvouched.load() + growth <= TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES;
    };
    const auto allFits = [&] { return m_backlog.load() + growth <= TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES; };
    // The share of peers not vouched for is made room in among them alone;
    // the process's room among all, those not vouched for first.
    if (!shareFits() && !GiveWayBacklog(shareFits, TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES, c, c, true))
        return false;
    if (!allFits() && !GiveWayBacklog(allFits, TCPPeerConnection::MAX_PROCESS_BACKLOG_BYTES, c, c, false))
        return false;
    m_backlog += growth;
    if (unvouched)
        m_unvouched += growth;
    c->m_counted += growth;
    return true;
}

void ProcessRoom::Recount(TCPPeerConnection* c)
{
    std::lock_guard g(m_lock);
    if (!c->m_joined)
        return;
    const size_t held = c->m_backlogHeld;
    const size_t counted = c->m_counted.exchange(held);
    if (held >= counted) {
        m_backlog += held - counted;
        if (c->m_countedUnvouched)
            m_unvouched += held - counted;
    } else {
        m_backlog -= counted - held;
        if (c->m_countedUnvouched)
            m_unvouched -= counted - held;
    }
}

void ProcessRoom::SetVouched(TCPPeerConnection* c, bool vouched)
{
    std::lock_guard g(m_lock);
    if (c->m_countedUnvouched == !vouched)
        return;
    c->m_countedUnvouched = !vouched;
    if (!c->m_joined)
        return;
    const size_t counted = c->m_counted.load();
    if (vouched) {
        m_unvouched -= counted;
        return;
    }
    m_unvouched += counted;
    // Its backlog came into the share: the share stays within its cap.
    const auto shareFits
        = [&] { return m_unvouched.load() <= TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES; };
    if (!shareFits())
        GiveWayBacklog(shareFits, TCPPeerConnection::MAX_UNVOUCHED_BACKLOG_BYTES, nullptr, c, true);
}

uint64_t ProcessRoom::FrameRoomHeld(uint32_t sourceAddress) const
{
    std::lock_guard g(m_lock);
    const auto it = m_frameRoomBySource.find(sourceAddress);
    return it == m_frameRoomBySource.end() ? 0 : it->second;
}

void ProcessRoom::SetFrameRoom(TCPPeerConnection* c, uint32_t room)
{
    if (room == c->m_frameRoom)
        return;
    const uint32_t source = c->m_source;
    if (room > c->m_frameRoom) {
        m_frameRoom += room - c->m_frameRoom;
        m_frameRoomBySource[source] += room - c->m_frameRoom;
    } else {
        m_frameRoom -= c->m_frameRoom - room;
        auto it = m_frameRoomBySource.find(source);
        if (it != m_frameRoomBySource.end() && (it->second -= c->m_frameRoom - room) == 0)
            m_frameRoomBySource.erase(it);
    }
    c->m_frameRoom = room;
}

bool ProcessRoom::FrameRoomGoing(const TCPPeerConnection* c)
{
    return c->m_givenUp.load() || c->m_dropBody.load() != 0;
}

uint64_t ProcessRoom::LiveFrameRoom(uint32_t sourceAddress) const
{
    uint64_t held = 0;
    for (const TCPPeerConnection* c : m_members)
        if (!FrameRoomGoing(c) && (sourceAddress == 0 || c->m_source == sourceAddress))
            held += c->m_frameRoom;
    return held;
}

void ProcessRoom::FrameDropped(TCPPeerConnection* c, uint32_t room)
{
    std::lock_guard g(m_lock);
    if (c->m_joined) {
        Accrue(c, c->NowTick());
        SetFrameRoom(c, room);
    }
    c->m_dropBody = 0;
}

void ProcessRoom::FrameGivesWay(TCPPeerConnection* c)
{
    // A peer its owner vouched for (a user signed in, or a stranger's own
    // account: the room cannot tell them apart) loses only its frame, never
    // its connection and with it the user's sign-in. Its worker drops the
    // frame; until then its room counts as given back.
    if (c->m_vouched.load()) {
        WriteCommonLog(nullptr, 800,
            "ProcessRoom: unfinished frames hold too much room; the frame of a peer vouched for, holding %u bytes, is dropped",
            unsigned(c->m_frameRoom));
        c->m_dropBody = std::max<uint64_t>(c->m_body, 1);
        if (c->m_worker)
            c->m_worker->Raise();
        return;
    }
    WriteCommonLog(nullptr, 800, "ProcessRoom: unfinished frames hold too much room; a peer holding %u bytes gives way",
        unsigned(c->m_frameRoom));
    // The worker that reads it sees it given up and closes its slot, which
    // gives its frame's room back.
    std::unique_lock sending(c->sendLock, std::try_to_lock);
    if (sending.owns_lock()) {
        c->GiveUp();
        return;
    }
    c->m_givenUp = true;
    c->ShutDownNow();
}

bool ProcessRoom::ReportFrameRoom(TCPPeerConnection* c, uint32_t room, uint64_t body)
{
    std::lock_guard g(m_lock);
    c->m_body = body;
    if (!c->m_joined)
        return !c->m_givenUp;
    const uint32_t now = c->NowTick();
    Accrue(c, now);
    SetFrameRoom(c, room);
    if (room == 0 || FrameRoomGoing(c))
        return !c->m_givenUp;

    const auto giveWay = [&](uint32_t source, uint64_t bound) {
        uint64_t held = LiveFrameRoom(source);
        if (held <= bound)
            return;
        std::vector<Candidate> candidates;
        std::unordered_map<uint32_t, double> addresses;
        std::unordered_map<uint32_t, uint64_t> addressRooms;
        std::unordered_map<uint32_t, uint64_t> networks;
        const auto networkOf = [](const TCPPeerConnection* m) { return ntohl(m->m_source) >> 8; };
        for (TCPPeerConnection* m : m_members) {
            if (m->m_frameRoom == 0 || FrameRoomGoing(m) || (source != 0 && m->m_source != source))
                continue;
            Accrue(m, m->NowTick());
            addresses[m->m_source] += m->m_holding;
            addressRooms[m->m_source] += m->m_frameRoom;
            networks[networkOf(m)] += m->m_frameRoom;
            candidates.push_back(
                { m, m->m_vouched.load(), 0, 0, m->m_frameRoom, 0, 0, 0, m->m_holding, m == c, false });
        }
        for (auto& [address, holding] : addresses)
            holding += HistoryOf(address, now);
        for (Candidate& h : candidates) {
            h.networkRoom = networks[networkOf(h.connection)];
            h.addressRoom = addressRooms[h.connection->m_source];
            h.addressHolding = addresses[h.connection->m_source];
        }
        // Peers not vouched for first; then whoever holds the most room now:
        // of the network (an address's first three bytes) that holds the
        // most, so that frames sent at once from many fresh addresses, each
        // of which held little yet, give way before a frame that arrives at
        // its own pace elsewhere; in it, of the address that holds the most,
        // so that a few addresses beside hers filled to their bound give way
        // before her; at it, the frame that holds the most, so that a
        // neighbour behind her address who sends frames all but whole gives
        // way before her frame that stands still halfway. Of those that hold
        // as much now, those of the address that held the most room the
        // longest, the one that held the most first; of two that held as
        // much, the one being read last.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.vouched != b.vouched)
                return !a.vouched;
            if (a.networkRoom != b.networkRoom)
                return a.networkRoom > b.networkRoom;
            if (a.addressRoom != b.addressRoom)
                return a.addressRoom > b.addressRoom;
            if (a.held != b.held)
                return a.held > b.held;
            if (a.addressHolding != b.addressHolding)
                return a.addressHolding > b.addressHolding;
            if (a.holding != b.holding)
                return a.holding > b.holding;
            return !a.asking && b.asking;
        });
        for (const Candidate& h : candidates) {
            if (held <= bound)
                break;
            held -= h.held;
            FrameGivesWay(h.connection);
        }
    };
    const uint32_t source = c->m_source;
    if (const auto it = m_frameRoomBySource.find(source);
        source != 0 && it != m_frameRoomBySource.end() && it->second > CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE)
        giveWay(source, CHighSocketTCP::MAX_LARGE_ROOM_PER_SOURCE);
    if (m_frameRoom.load() > CHighSocketTCP::MAX_LARGE_ROOM)
        giveWay(0, CHighSocketTCP::MAX_LARGE_ROOM);
    return !c->m_givenUp;
}

} // namespace commkernel
