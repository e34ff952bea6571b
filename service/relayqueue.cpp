#include "service/relayqueue.h"

#include <algorithm>

namespace {

// How often the pipes are looked at while anything waits: a pipe of 32 KB
// so refilled carries some 3 MB a second to a receiver who reads that fast.
constexpr int PUMP_MS = 10;

} // namespace

RelayQueue::RelayQueue()
{
    m_clock.start();
    m_timer.setInterval(PUMP_MS);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Pump(); });
}

qint64 RelayQueue::WaitingFor(qint64 receiver) const
{
    const auto r = m_receivers.constFind(receiver);
    return r == m_receivers.cend() ? 0 : r->bytes;
}

RelayQueue::Receiver& RelayQueue::ReceiverOf(qint64 receiver)
{
    Receiver& r = m_receivers[receiver];
    r.id = receiver;
    return r;
}

void RelayQueue::Account(qint64 sender, qint64 bytes, Receiver& r, Lane& lane)
{
    lane.bytes += bytes;
    if (sender == SERVICE)
        return;
    r.bytes += bytes;
    m_all += bytes;
    auto s = m_senderBytes.find(sender);
    if (s == m_senderBytes.end())
        s = m_senderBytes.insert(sender, 0);
    if ((*s += bytes) <= 0)
        m_senderBytes.erase(s);
    QHash<qint64, qint64>& where = m_senderIn[sender];
    if ((where[r.id] += bytes) <= 0)
        where.remove(r.id);
    if (where.isEmpty())
        m_senderIn.remove(sender);
}

bool RelayQueue::MakeOwnRoom(qint64 sender, qint64 receiver, qint64 own, qint64 cost)
{
    while (m_senderBytes.value(sender) + cost > m_limits.senderAll) {
        // Her newest message where she keeps the most gives way, unless
        // that is where this one goes: then she is refused.
        qint64 top = 0, topBytes = 0;
        const QHash<qint64, qint64> where = m_senderIn.value(sender);
        for (auto it = where.cbegin(); it != where.cend(); ++it)
            if (it.value() > topBytes)
                top = it.key(), topBytes = it.value();
        if (topBytes == 0 || top == receiver || own + cost > topBytes)
            return false;
        const auto r = m_receivers.find(top);
        if (r == m_receivers.end())
            return false;
        const auto lane
            = std::find_if(r->lanes.begin(), r->lanes.end(), [sender](const Lane& l) { return l.sender == sender; });
        if (lane == r->lanes.end() || lane->messages.empty())
            return false;
        DropNewest(*r, *lane);
        if (lane->messages.empty())
            r->lanes.erase(lane);
        if (r->lanes.empty())
            m_receivers.erase(r);
    }
    return true;
}

void RelayQueue::DropNewest(Receiver& r, Lane& lane)
{
    const Message m = std::move(lane.messages.back());
    lane.messages.pop_back();
    Account(lane.sender, -m.cost, r, lane);
    if (refuse)
        refuse(lane.sender, m.tag);
}

bool RelayQueue::MakeRoom(qint64 sender, qint64 receiver, qint64 cost)
{
    const auto laneOf = [](Receiver& r, qint64 who) -> Lane* {
        for (Lane& lane : r.lanes)
            if (lane.sender == who)
                return &lane;
        return nullptr;
    };
    const auto dropEmpty = [](Receiver& r) {
        std::erase_if(r.lanes, [](const Lane& lane) { return lane.messages.empty(); });
    };
    // The receiver's queue: the sender holding most of it gives way.
    Receiver& r = ReceiverOf(receiver);
    while (r.bytes + cost > m_limits.perReceiver) {
        Lane* largest = nullptr;
        for (Lane& lane : r.lanes)
            if (lane.sender != SERVICE && !lane.messages.empty() && (!largest || lane.bytes > largest->bytes))
                largest = &lane;
        const Lane* own = laneOf(r, sender);
        const qint64 mine = (own ? own->bytes : 0) + cost;
        if (!largest || largest->sender == sender || mine > largest->bytes)
            return false;
        DropNewest(r, *largest);
        dropEmpty(r);
    }
    // The relay's: the sender holding most of all that waits gives way.
    while (m_all + cost > m_limits.all) {
        qint64 top = SERVICE, topBytes = 0;
        for (auto s = m_senderBytes.cbegin(); s != m_senderBytes.cend(); ++s)
            if (s.value() > topBytes)
                top = s.key(), topBytes = s.value();
        const qint64 mine = m_senderBytes.value(sender) + cost;
        if (top == SERVICE || top == sender || mine > topBytes)
            return false;
        // His newest message where he keeps the most.
        Receiver* where = nullptr;
        Lane* lane = nullptr;
        for (Receiver& other : m_receivers) {
            Lane* his = laneOf(other, top);
            if (his && !his->messages.empty() && (!lane || his->bytes > lane->bytes))
                where = &other, lane = his;
        }
        if (!lane)
            return false;
        DropNewest(*where, *lane);
        dropEmpty(*where);
    }
    return true;
}

bool RelayQueue::Put(qint64 sender, int tag, qint64 receiver, uint32_t type, const QByteArray& payload)
{
    if (sender == SERVICE)
        return false;
    const qint64 cost = payload.size() + KERNEL_FRAME_BYTES;
    const auto existing = m_receivers.constFind(receiver);
    qint64 own = 0;
    if (existing != m_receivers.cend())
        for (const Lane& lane : existing->lanes)
            if (lane.sender == sender)
                own = lane.bytes;
    // His share of her queue: he holds it, he is refused. His share of all
    // queues: his message where he keeps the most gives way.
    if (own + cost > m_limits.perSender || !MakeOwnRoom(sender, receiver, own, cost))
        return false;
    if (!MakeRoom(sender, receiver, cost)) {
        const auto r = m_receivers.find(receiver);
        if (r != m_receivers.end() && r->lanes.empty())
            m_receivers.erase(r);
        return false;
    }
    Receiver& r = ReceiverOf(receiver);
    auto lane = std::find_if(r.lanes.begin(), r.lanes.end(), [sender](const Lane& l) { return l.sender == sender; });
    if (lane == r.lanes.end()) {
        r.lanes.push_back(Lane { sender, {}, 0, 0, false, isFriend && isFriend(receiver, sender) });
        lane = std::prev(r.lanes.end());
    }
    lane->messages.push_back(Message { tag, type, payload, cost, m_clock.elapsed() });
    Account(sender, cost, r, *lane);
    if (!Feed(receiver, r))
        Forget(receiver);
    else if (r.lanes.empty())
        m_receivers.remove(receiver);
    Arm();
    return true;
}

void RelayQueue::PutNotice(qint64 receiver, uint32_t type, const QByteArray& payload)
{
    Receiver& r = ReceiverOf(receiver);
    for (const Lane& lane : r.lanes)
        if (lane.sender == SERVICE)
            return;
    r.lanes.push_back(Lane { SERVICE, {}, 0, 0, false, true });
    r.lanes.back().messages.push_back(Message { 0, type, payload, 0, m_clock.elapsed() });
    if (!Feed(receiver, r))
        Forget(receiver);
    else if (r.lanes.empty())
        m_receivers.remove(receiver);
    Arm();
}

void RelayQueue::StartTurnOfClass(Receiver& r)
{
    if (r.lanes.front().inTurn || r.lanes.front().friendly == r.friendsNext)
        return;
    const auto first = std::find_if(
        r.lanes.begin(), r.lanes.end(), [&r](const Lane& lane) { return lane.friendly == r.friendsNext; });
    if (first == r.lanes.end())
        return;
    // Only that lane moves: it was its class's next, and every lane keeps
    // its place among those of its class.
    Lane next = std::move(*first);
    r.lanes.erase(first);
    r.lanes.push_front(std::move(next));
}

bool RelayQueue::Feed(qint64 receiver, Receiver& r)
{
    const int slot = slotOf ? slotOf(receiver) : -1;
    if (slot < 0)
        return false;
    while (!r.lanes.empty()) {
        // The sender whose turn it is sends up to a quantum of bytes (what
        // he could not send in earlier turns carried over), then waits for
        // the others' turns: turns are fair in bytes, whatever sizes each
        // sends. A turn of the friends' class and one of the strangers' come
        // in turn.
        StartTurnOfClass(r);
        Lane& lane = r.lanes.front();
        if (!lane.inTurn) {
            lane.inTurn = true;
            lane.deficit += QUANTUM;
            r.friendsNext = !lane.friendly;
        }
        if (lane.messages.front().cost > lane.deficit) {
            lane.inTurn = false;
            r.lanes.push_back(std::move(lane));
            r.lanes.pop_front();
            continue;
        }
        const int waiting = unread ? unread(slot) : -1;
        if (waiting < 0)
            return false;
        // Her frames wait to be read, and as many of what she was relayed
        // as may wait unanswered: nothing new until they are read.
        if (untaken && untaken(slot) > m_limits.untaken && (!unanswered || unanswered(slot) >= m_limits.unanswered))
            break;
        // What the connection holds, and the message that goes next, stay
        // within the pipe (one larger than it goes alone).
        if (waiting > 0 && waiting + lane.messages.front().cost > m_limits.pipe)
            break;
        const Message m = std::move(lane.messages.front());
        lane.messages.pop_front();
        lane.deficit -= m.cost;
        Account(lane.sender, -m.cost, r, lane);
        if (lane.messages.empty())
            r.lanes.pop_front();
        if (send)
            send(slot, m.type, m.payload);
    }
    return true;
}

void RelayQueue::DropExpired(Receiver& r, qint64 now)
{
    for (Lane& lane : r.lanes) {
        if (lane.sender == SERVICE)
            continue;
        while (!lane.messages.empty() && now - lane.messages.front().at > m_limits.maxWaitMs) {
            const Message m = std::move(lane.messages.front());
            lane.messages.pop_front();
            Account(lane.sender, -m.cost, r, lane);
            if (refuse)
                refuse(lane.sender, m.tag);
        }
    }
    std::erase_if(r.lanes, [](const Lane& lane) { return lane.messages.empty(); });
}

void RelayQueue::Forget(qint64 receiver)
{
    auto it = m_receivers.find(receiver);
    if (it == m_receivers.end())
        return;
    Receiver r = std::move(*it);
    m_receivers.erase(it);
    for (Lane& lane : r.lanes) {
        while (!lane.messages.empty()) {
            const Message m = std::move(lane.messages.front());
            lane.messages.pop_front();
            Account(lane.sender, -m.cost, r, lane);
            if (lane.sender != SERVICE && refuse)
                refuse(lane.sender, m.tag);
        }
    }
    Arm();
}

void RelayQueue::Pump()
{
    const qint64 now = m_clock.elapsed();
    QList<qint64> gone;
    for (auto it = m_receivers.begin(); it != m_receivers.end();) {
        DropExpired(*it, now);
        if (!Feed(it.key(), *it)) {
            gone.append(it.key());
            ++it;
        } else if (it->lanes.empty()) {
            it = m_receivers.erase(it);
        } else {
            ++it;
        }
    }
    for (qint64 receiver : gone)
        Forget(receiver);
    Arm();
}

void RelayQueue::Arm()
{
    if (m_receivers.isEmpty())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}
