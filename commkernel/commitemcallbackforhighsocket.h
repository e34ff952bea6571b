// What a high socket hands to its owner (a comm item). Called on the socket's
// worker thread (or its queue thread for a lost peer): the owner must not
// block here and queues real work to its own message queue.
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstdint>

namespace commkernel {

class ICommItemCallbackForHighSocket {
public:
    virtual ~ICommItemCallbackForHighSocket() = default;

    // 0: a frame of class 1, 2 or 3. Addresses and ports in network order;
    // peer slot -1 for UDP, address and port 0 for TCP.
    virtual int OnHighSocketFrameData(int type1Flag, uint32_t frameClass, int socketNumber,
        const GlobalID& sender, int32_t senderMemberIndex, int32_t word7, int32_t word8,
        const uint8_t* payload, uint32_t payloadLength, int peerSlot, uint32_t sourceAddress,
        uint16_t sourcePort) = 0;
    // 1: class-7 acknowledgement of a class-3 frame.
    virtual int OnHighSocketFrameAck(const GlobalID& sender, int32_t word7, int32_t word8,
        const SessionID& sessionID, int32_t channel, int32_t sequence) = 0;
    // 2: class-8 feedback to a sender's channel.
    virtual int OnHighSocketSessionFeedback(const GlobalID& sender, int32_t word7, int32_t word8,
        const SessionID& sessionID, int32_t channel, const uint8_t* payload, uint32_t payloadLength) = 0;
    // 3: class-4 status report; answering 0 accepts it (a notice goes back).
    virtual int OnHighSocketStatusReport(int socketNumber, const SessionID& sessionID, const GlobalID& sender,
        int32_t memberIndex, uint32_t sourceAddress, uint16_t sourcePort, uint32_t memberCheckNum,
        uint32_t roundTripTime, const uint8_t* reportData1, uint32_t length1, const uint8_t* reportData2,
        uint32_t length2) = 0;
    // 4: class-5 notice answering our report.
    virtual int OnHighSocketStatusNotice(int socketNumber, const SessionID& sessionID, const GlobalID& sender,
        int32_t memberIndex, uint32_t memberCheckNum, uint32_t roundTripTime, uint32_t thirdWord) = 0;
    // 5: connection lost (reasons: 1 wait failed, 2 dead peer, 3 bad header,
    // 4 receive failed).
    virtual int OnHighSocketConnectionLost(int socketNumber, int peerSlot, int reason) = 0;
    // True while what the owner was handed waits undelivered beyond its
    // bound: the socket reads nothing more until it is not, so that peers
    // sending faster than the owner works push back on themselves instead
    // of piling up in memory.
    virtual bool IsDeliveryFull() const { return false; }
    // True while it waits undelivered beyond twice its bound: a turn of
    // frames read ahead for a peer (answers the owner is owed, see
    // CHighSocketTCP::OweReads) ends only here, so that a peer's answers
    // keep up while the owner is busy.
    virtual bool IsDeliveryOverfull() const { return IsDeliveryFull(); }
};

} // namespace commkernel
