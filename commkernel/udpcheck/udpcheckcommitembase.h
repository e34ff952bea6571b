// What the UDP check server and client share as comm items (kinds 3 and 4):
// the comm-item base with its queue (timer 301 and the control PDUs the
// sockets deliver as command 2301), the owner queue they report to, and one
// way out for every PDU they send.
//
// Every handler and the timer run on the item's one queue thread. Frames of
// other classes than 1 mean nothing to a check item.
//
// Life cycle: construct, open the sockets (the kind's own operations; the
// factories below do this and start the queue thread), SetOwnerQueue,
// StartCommItemInstanceAction; StopCommItem (or StopCommItemInstanceAction)
// before deletion, never from inside a handler or callback of the item.
#pragma once

#include "commkernel/ibasecommiteminterface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace commkernel {

class CHighSocketUDP;

class CUDPCheckCommItemBase : public IBaseCommItemInterface {
public:
    enum SocketType { SOCKETTYPE_UDP = 2 };

    CUDPCheckCommItemBase(OwnIdentityBlock* identity, int kind, IKernelClock* clock);
    ~CUDPCheckCommItemBase() override;

    // One received control PDU: its type, the payload after the type word,
    // the socket number that received it and its source (network order).
    int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length, int socketNumber,
        uint32_t sourceAddress, uint16_t sourcePort, int peerSlot) override = 0;
    int HandleConnectionCloseNotice(int, int, int) override { return -1000; }

    // Starts the item's queue thread (once).
    int StartQueueThread();

protected:
    // Sends one PDU (payload with its type word) in a class-1 frame from the
    // socket with that number. Tests replace this to see what goes out.
    virtual int SendPdu(int socketNumber, const std::vector<uint8_t>& payload, uint32_t address, uint16_t port);
    // The socket with that number, or null.
    virtual CHighSocketUDP* SocketByNumber(int socketNumber) = 0;

    // A UDP socket bound to the dotted address (any when empty) and the port
    // in host order, started; null when binding fails. Freeing it shuts it
    // down.
    std::unique_ptr<CHighSocketUDP> MakeSocket(const char* address, uint16_t port, int socketNumber);
    // Makes the main socket, kept by the comm-item base; null on failure.
    CHighSocketUDP* MakeMainSocket(const char* address, uint16_t port, int socketNumber);
    CHighSocketUDP* MainUdpSocket() const;
    void ShutdownMainSocket();

    OwnIdentityBlock* Identity() const { return m_pOwnIdentity; }
    uint32_t NowTick() const { return Clock()->NowMs(); }
    IMsgQueueManage* OwnerQueue() const { return m_pOwnerQueue; }
    int32_t ConnectionIndex() const { return m_nConnectionIndex; }
    int32_t ConnectionCheckNum() const { return m_nConnectionCheckNum; }

private:
    bool m_queueThreadStarted = false;
};

} // namespace commkernel
