// An owner of high sockets that records every callback, for tests.
#pragma once

#include "commkernel/commitemcallbackforhighsocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Records what a high socket reports to its owner, one RecordedEvent for each OnHighSocket
// callback, with fields the callback does not carry left at their defaults. The callbacks copy
// their payloads and hand the event to Add, which appends it under one mutex and wakes waiters. A
// test thread can therefore block in WaitFor while other threads record, then read through Count
// or Events. The answers given back to the socket are atomics that a test may change meanwhile.
struct RecordedEvent {
    // 0 is frame data, 1 an acknowledgement, 2 session feedback, 3 a status report, 4 a status
    // notice and 5 a lost connection.
    int kind = -1; // callback slot 0..5
    uint32_t frameClass = 0;
    int socketNumber = -1;
    commkernel::GlobalID sender;
    int32_t memberIndex = 0;
    int32_t word7 = 0;
    int32_t word8 = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> payload2;
    // Set by kinds 0 and 5 only; -2 marks an event that carries no slot.
    int peerSlot = -2;
    uint32_t address = 0;
    uint16_t port = 0;
    int reason = 0;
    uint32_t checkNum = 0;
    uint32_t roundTripTime = 0;
    int32_t channel = 0;
    int32_t sequence = 0;
    int type1Flag = -1;
};

class RecordingOwner : public commkernel::ICommItemCallbackForHighSocket {
public:
    // Returned by OnHighSocketStatusReport; the other recording callbacks return 0.
    std::atomic<int> reportAnswer { 0 };
    // What IsDeliveryFull answers.
    std::atomic<bool> deliveryFull { false };

    bool IsDeliveryFull() const override
    {
        // Loaded once, so the zero test and the comparison see the same value. With 3 the answer
        // turns true at the third frame and stays so while the threshold is unchanged, as m_frames
        // never goes down.
        const size_t after = fullAfterFrames.load();
        return deliveryFull.load() || (after > 0 && m_frames.load() >= after);
    }
    // When not 0, IsDeliveryFull answers true too once as many frames came.
    std::atomic<size_t> fullAfterFrames { 0 };
    // What IsDeliveryOverfull answers: as IsDeliveryFull unless set (0 or 1).
    std::atomic<int> deliveryOverfull { -1 };
    bool IsDeliveryOverfull() const override
    {
        // When negative, the answer follows the deliveryFull flag alone: reaching fullAfterFrames
        // makes IsDeliveryFull true but not this.
        const int overfull = deliveryOverfull.load();
        return overfull < 0 ? deliveryFull.load() : overfull != 0;
    }

    int OnHighSocketFrameData(int type1Flag, uint32_t frameClass, int socketNumber, const commkernel::GlobalID& sender,
        int32_t senderMemberIndex, int32_t word7, int32_t word8, const uint8_t* payload, uint32_t payloadLength,
        int peerSlot, uint32_t sourceAddress, uint16_t sourcePort) override
    {
        RecordedEvent e;
        e.kind = 0;
        e.type1Flag = type1Flag;
        e.frameClass = frameClass;
        e.socketNumber = socketNumber;
        e.sender = sender;
        e.memberIndex = senderMemberIndex;
        e.word7 = word7;
        e.word8 = word8;
        if (payload)
            e.payload.assign(payload, payload + payloadLength);
        e.peerSlot = peerSlot;
        e.address = sourceAddress;
        e.port = sourcePort;
        Add(std::move(e));
        // Runs after Add has released m_lock, so the function may call Count or Events without
        // deadlock and finds this frame already there. onFrame itself is not guarded, so set it
        // before frames can arrive.
        if (onFrame)
            onFrame(peerSlot);
        return 0;
    }
    // Called on the socket's worker after each frame is recorded.
    std::function<void(int peerSlot)> onFrame;
    int OnHighSocketFrameAck(const commkernel::GlobalID& sender, int32_t word7, int32_t word8,
        const commkernel::SessionID&, int32_t channel, int32_t sequence) override
    {
        RecordedEvent e;
        e.kind = 1;
        e.sender = sender;
        e.word7 = word7;
        e.word8 = word8;
        e.channel = channel;
        e.sequence = sequence;
        Add(std::move(e));
        return 0;
    }
    int OnHighSocketSessionFeedback(const commkernel::GlobalID& sender, int32_t word7, int32_t word8,
        const commkernel::SessionID&, int32_t channel, const uint8_t* payload, uint32_t payloadLength) override
    {
        RecordedEvent e;
        e.kind = 2;
        e.sender = sender;
        e.word7 = word7;
        e.word8 = word8;
        e.channel = channel;
        if (payload)
            e.payload.assign(payload, payload + payloadLength);
        Add(std::move(e));
        return 0;
    }
    int OnHighSocketStatusReport(int socketNumber, const commkernel::SessionID&, const commkernel::GlobalID& sender,
        int32_t memberIndex, uint32_t sourceAddress, uint16_t sourcePort, uint32_t memberCheckNum,
        uint32_t roundTripTime, const uint8_t* reportData1, uint32_t length1, const uint8_t* reportData2,
        uint32_t length2) override
    {
        RecordedEvent e;
        e.kind = 3;
        e.socketNumber = socketNumber;
        e.sender = sender;
        e.memberIndex = memberIndex;
        e.address = sourceAddress;
        e.port = sourcePort;
        e.checkNum = memberCheckNum;
        e.roundTripTime = roundTripTime;
        if (reportData1)
            e.payload.assign(reportData1, reportData1 + length1);
        if (reportData2)
            e.payload2.assign(reportData2, reportData2 + length2);
        Add(std::move(e));
        return reportAnswer;
    }
    int OnHighSocketStatusNotice(int socketNumber, const commkernel::SessionID&, const commkernel::GlobalID& sender,
        int32_t memberIndex, uint32_t memberCheckNum, uint32_t roundTripTime, uint32_t) override
    {
        RecordedEvent e;
        e.kind = 4;
        e.socketNumber = socketNumber;
        e.sender = sender;
        e.memberIndex = memberIndex;
        e.checkNum = memberCheckNum;
        e.roundTripTime = roundTripTime;
        Add(std::move(e));
        return 0;
    }
    int OnHighSocketConnectionLost(int socketNumber, int peerSlot, int reason) override
    {
        RecordedEvent e;
        e.kind = 5;
        e.socketNumber = socketNumber;
        e.peerSlot = peerSlot;
        e.reason = reason;
        Add(std::move(e));
        return 0;
    }

    // Waits (bounded) until `count` events of the kind arrived.
    bool WaitFor(int kind, size_t count, int timeoutMs = 3000)
    {
        std::unique_lock lock(m_lock);
        // The predicate is checked first and after each wake, so events of other kinds do not end
        // the wait. Counts run from construction: after WaitFor(0, 1), waiting for one more frame
        // takes a count of 2.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return CountLocked(kind) >= count; });
    }
    size_t Count(int kind)
    {
        std::lock_guard g(m_lock);
        return CountLocked(kind);
    }
    // Returns copies, since a later Add may reallocate m_events while the caller is still reading.
    std::vector<RecordedEvent> Events(int kind)
    {
        std::lock_guard g(m_lock);
        std::vector<RecordedEvent> out;
        for (const auto& e : m_events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

private:
    // The caller must hold m_lock. Locking here would deadlock, because std::mutex is not
    // recursive.
    size_t CountLocked(int kind) const
    {
        size_t n = 0;
        for (const auto& e : m_events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    void Add(RecordedEvent e)
    {
        {
            std::lock_guard g(m_lock);
            // Only kind 0 counts. The counter is atomic because IsDeliveryFull reads it without
            // taking m_lock.
            m_frames += e.kind == 0 ? 1 : 0;
            m_events.push_back(std::move(e));
        }
        // Wakes all waiters, as each may wait for a different kind, and does so after the lock is
        // released so that they can take it at once.
        m_cv.notify_all();
    }

    std::atomic<size_t> m_frames { 0 };
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<RecordedEvent> m_events;
};
