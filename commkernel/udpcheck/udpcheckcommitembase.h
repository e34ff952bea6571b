// What the UDP check server and client share as comm items: their own
// message queue (timer 301 and the control PDUs the sockets deliver), the
// owner queue they report to, and one way out for every PDU they send.
//
// Received class-1 frames are moved from the socket threads onto the item's
// queue as command 2301, so every handler and the timer run on the item's
// one queue thread. Frames of other classes mean nothing to a check item and
// are dropped.
//
// Life cycle: construct, open the sockets (the kind's own operations),
// StartQueueThread, StartCommItemInstanceAction; StopCommItemInstanceAction
// before deletion, never from inside a handler or callback of the item.
#pragma once

#include "commitemcallbackforhighsocket.h"
#include "msgqueuemanage.h"
#include "ownidentityblock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace commkernel {

class CHighSocketUDP;

class CUDPCheckCommItemBase : public IMsgQueueManage, public ICommItemCallbackForHighSocket {
public:
    enum CommItemKind { COMMITEMKIND_UDPCHECKSERVER = 3, COMMITEMKIND_UDPCHECKCLIENT = 4 };
    enum SocketType { SOCKETTYPE_UDP = 2 };

    CUDPCheckCommItemBase(OwnIdentityBlock* identity, IKernelClock* clock);
    ~CUDPCheckCommItemBase() override;

    virtual int GetCommItemKind() const = 0;
    virtual int StartCommItemInstanceAction() = 0;
    // Removes the timer, stops the queue thread and closes every socket.
    virtual int StopCommItemInstanceAction() = 0;
    // One received control PDU: its type, the payload after the type word,
    // the socket number that received it and its source (network order).
    virtual int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length,
        int socketNumber, uint32_t sourceAddress, uint16_t sourcePort) = 0;
    virtual int HandleCommItemTimer() = 0;

    // Where the item reports (the session group's queue) and the connection
    // it is there; without an owner queue nothing is posted.
    int SetOwnerQueue(IMsgQueueManage* ownerQueue, int32_t connectionIndex, int32_t connectionCheckNum);
    int StartQueueThread();

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    // ICommItemCallbackForHighSocket.
    int OnHighSocketFrameData(int type1Flag, uint32_t frameClass, int socketNumber, const GlobalID& sender,
        int32_t senderMemberIndex, int32_t word7, int32_t word8, const uint8_t* payload, uint32_t payloadLength,
        int peerSlot, uint32_t sourceAddress, uint16_t sourcePort) override;
    int OnHighSocketFrameAck(const GlobalID&, int32_t, int32_t, const SessionID&, int32_t, int32_t) override { return 0; }
    int OnHighSocketSessionFeedback(const GlobalID&, int32_t, int32_t, const SessionID&, int32_t, const uint8_t*,
        uint32_t) override
    {
        return 0;
    }
    int OnHighSocketStatusReport(int, const SessionID&, const GlobalID&, int32_t, uint32_t, uint16_t, uint32_t,
        uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override
    {
        return 0;
    }
    int OnHighSocketStatusNotice(int, const SessionID&, const GlobalID&, int32_t, uint32_t, uint32_t, uint32_t) override
    {
        return 0;
    }
    int OnHighSocketConnectionLost(int, int, int) override { return -1000; }

protected:
    // Sends one PDU (payload with its type word) in a class-1 frame from the
    // socket with that number. Tests replace this to see what goes out.
    virtual int SendPdu(int socketNumber, const std::vector<uint8_t>& payload, uint32_t address, uint16_t port);
    // The socket with that number, or null.
    virtual CHighSocketUDP* SocketByNumber(int socketNumber) = 0;

    // A UDP socket bound to the dotted address (any when empty) and the port
    // in host order, owned by this item and started; null when binding fails.
    CHighSocketUDP* MakeSocket(const char* address, uint16_t port, int socketNumber);
    static void DestroySocket(CHighSocketUDP*& socket);

    OwnIdentityBlock* Identity() const { return m_identity; }
    uint32_t NowTick() const { return Clock()->NowMs(); }
    IMsgQueueManage* OwnerQueue() const { return m_ownerQueue.load(); }
    int32_t ConnectionIndex() const { return m_connectionIndex.load(); }
    int32_t ConnectionCheckNum() const { return m_connectionCheckNum.load(); }

private:
    OwnIdentityBlock* m_identity;
    std::atomic<IMsgQueueManage*> m_ownerQueue { nullptr };
    std::atomic<int32_t> m_connectionIndex { -1 };
    std::atomic<int32_t> m_connectionCheckNum { -1 };
    std::atomic<bool> m_queueThreadStarted { false };
};

} // namespace commkernel
