// What the relay holds for receivers until their connections take it.
//
// A receiver's connection is fed only while what it has not acknowledged
// (the port's backlog and what the system holds for it) and the next
// message fit in a small pipe (a larger message goes alone); the rest waits
// here, one queue per sender, and the senders take turns of QUANTUM bytes
// each (a larger message waits for the turns it needs). So whatever one
// sender keeps waiting, another's message waits behind at most the pipe
// (or one message) and one small turn of each sender with something
// waiting, never behind a sender's whole share, and a sender of small
// messages gets as many bytes through as one of large ones. Those she lists
// as friends (and the service's notices) and strangers take turns as two
// classes, a turn of one class after a turn of the other while both have
// something waiting: however many strangers send to her, a friend's message
// waits behind as many strangers' turns as friends' turns, never behind
// every stranger's. Within a class senders take turns alike: a friend may
// flood as well as a stranger, and shares the friends' turns with the
// others she lists.
//
// A receiver is fed only while what she sent here waits little to be read
// (her answers and acknowledgements): while more than `untaken` bytes of
// hers wait and `unanswered` messages relayed to her are not yet matched
// by as many frames of hers read here, she is given nothing new, so what
// she is sent never outruns what of hers is read, however many send to
// her, and her own messages wait behind few of her answers. Her own
// messages alone never stop her being fed: each message relayed to her
// has one frame of hers read ahead of a busy port's turns (see
// ServiceHost), so while she sends much herself she is still fed a few at
// a time, and what she sent is read with her answers.
//
// Bounds, in bytes with the frame around each message: one sender's share
// of one receiver's queue, and of all receivers' queues; a receiver's
// queue; the whole relay's. A message past its sender's share of its
// receiver's queue is refused to him. Past his share of all queues, his
// newest message where he keeps the most gives way (so that what receivers
// who read nothing keep of his never stops his message to one who reads),
// or he is refused when that is where it goes. When a receiver's queue, or
// the whole relay's, is full, the sender holding the most of it gives way
// (his newest waiting message is refused), never another who asks next; he
// himself is refused when his new message would make him that sender. A message that waited past
// MAX_WAIT_MS is refused too, so its sender learns its fate while its
// client still waits for an answer (and leaves it with the service).
//
// A refused message is answered to its sender as for a receiver who is
// gone: his chat then leaves it with the service, which tells the receiver
// that messages wait for her (see ServiceHost).
//
// Event thread only.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>

class RelayQueue
{
public:
    // Limits, in bytes (each message counted with its kernel frame).
    struct Limits {
        qint64 pipe = 32 * 1024;
        qint64 untaken = 8 * 1024;
        // Messages relayed to her whose answers may wait unread while more
        // than `untaken` of hers waits (her own messages in between).
        int unanswered = 128;
        qint64 perSender = 256 * 1024;
        qint64 perReceiver = 512 * 1024;
        qint64 senderAll = 1024 * 1024;
        qint64 all = 32 * 1024 * 1024;
        int maxWaitMs = 5000;
    };
    static constexpr int KERNEL_FRAME_BYTES = 84;
    // Bytes a sender sends in one turn (a larger message waits for the
    // turns it needs): small, so that a round of many senders' turns is
    // short on a slow link.
    static constexpr qint64 QUANTUM = 512;
    // The sender of the service's own notices.
    static constexpr qint64 SERVICE = 0;

    RelayQueue();
    RelayQueue(const RelayQueue&) = delete;
    RelayQueue& operator=(const RelayQueue&) = delete;

    // The receiver's relay slot (-1 when he is gone).
    std::function<int(qint64 receiver)> slotOf;
    // Bytes the slot's peer has not acknowledged yet (-1 when gone).
    std::function<int(int slot)> unread;
    // Bytes the slot's peer sent that wait to be read here (-1 when gone).
    std::function<int(int slot)> untaken;
    // Messages relayed to the slot's peer not yet matched by a frame of
    // hers read here (-1 when gone; unset: not counted).
    std::function<int(int slot)> unanswered;
    // Sends a frame of `type` to the slot.
    std::function<void(int slot, uint32_t type, const QByteArray& payload)> send;
    // Tells the sender his message with `tag` did not reach its receiver.
    std::function<void(qint64 sender, int tag)> refuse;
    // Whether the receiver lists the sender as a friend (asked when a
    // sender starts to keep something waiting for her; none when unset).
    std::function<bool(qint64 receiver, qint64 sender)> isFriend;

    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& GetLimits() const { return m_limits; }

    // Takes a message of the sender for the receiver: sent at once when the
    // receiver's pipe has room and nobody waits, else queued. False when it
    // is refused now (the caller answers the sender).
    bool Put(qint64 sender, int tag, qint64 receiver, uint32_t type, const QByteArray& payload);
    // Queues a notice of the service for the receiver, at most one at a
    // time; it takes its turn as a sender's message does.
    void PutNotice(qint64 receiver, uint32_t type, const QByteArray& payload);
    // The receiver is gone: what waits for him is refused to its senders.
    void Forget(qint64 receiver);
    // Feeds every receiver's pipe; runs on a timer while anything waits.
    void Pump();

    qint64 WaitingBytes() const { return m_all; }
    qint64 WaitingFor(qint64 receiver) const;

private:
    struct Message {
        int tag = 0;
        uint32_t type = 0;
        QByteArray payload;
        qint64 cost = 0;
        qint64 at = 0;
    };
    struct Lane {
        qint64 sender = 0;
        std::deque<Message> messages;
        qint64 bytes = 0;
        // Bytes it may still send in its turn, and whether its turn runs.
        qint64 deficit = 0;
        bool inTurn = false;
        // A friend of the receiver's, or the service: the friends' class.
        bool friendly = false;
    };
    struct Receiver {
        // Senders with something waiting, in the order of their turns.
        std::deque<Lane> lanes;
        qint64 bytes = 0;
        // The class whose turn comes next, when both have something waiting.
        bool friendsNext = true;
        qint64 id = 0;
    };

    // Sends what the receiver's pipe takes; false when he is gone.
    bool Feed(qint64 receiver, Receiver& r);
    // Before a new turn: brings the first lane of the class whose turn it
    // is to the front, when that class has one (each class's turns keep
    // their order).
    static void StartTurnOfClass(Receiver& r);
    // Refuses the newest message of a lane (not the service's).
    void DropNewest(Receiver& r, Lane& lane);
    // The receiver's queue, made when none waits yet.
    Receiver& ReceiverOf(qint64 receiver);
    // Frees room in the sender's share of all queues for `cost` more (he
    // keeps `own` for the receiver): his newest message where he keeps the
    // most gives way; false when that is where this one goes.
    bool MakeOwnRoom(qint64 sender, qint64 receiver, qint64 own, qint64 cost);
    void Account(qint64 sender, qint64 bytes, Receiver& r, Lane& lane);
    // Frees room for `cost` more in the receiver's queue and the relay's;
    // false when the asker is the one to give way.
    bool MakeRoom(qint64 sender, qint64 receiver, qint64 cost);
    // Refuses what waited past the limit.
    void DropExpired(Receiver& r, qint64 now);
    void Arm();

    Limits m_limits;
    QHash<qint64, Receiver> m_receivers;
    QHash<qint64, qint64> m_senderBytes; // sender -> bytes he keeps waiting, all receivers
    QHash<qint64, QHash<qint64, qint64>> m_senderIn; // sender -> receiver -> bytes he keeps waiting there
    qint64 m_all = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
