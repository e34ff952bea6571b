// What the P2P set-up needs of the comm item around it: its sockets by
// number (0 main, 96 rude LAN, 99 scout, 100-109 lucky), the owner entity's
// callbacks and the clock. The comm item implements it over its high
// sockets; tests implement it with recorders and a manual clock.
#pragma once

#include "commkernel/p2p/transferunitinfo.h"

#include <cstdint>
#include <vector>

namespace commkernel {

class IP2PSetupPort {
public:
    virtual ~IP2PSetupPort() = default;

    virtual bool HasSocket(int socketNumber) = 0;
    // Creates and starts a UDP socket on any local address and port.
    virtual bool MakeSocket(int socketNumber) = 0;
    virtual void CloseSocket(int socketNumber) = 0;
    // 0 when the socket cannot tell.
    virtual uint16_t LocalPortNetOrder(int socketNumber) = 0;
    // One control frame around `pdu` through the socket; 0 when sent.
    virtual int SendPdu(int socketNumber, const std::vector<uint8_t>& pdu, uint32_t addrNetOrder, uint16_t portNetOrder) = 0;
    // The 64-byte probe that opens the socket's mapping towards the
    // conference server.
    virtual void ProbeConfServer(int socketNumber) = 0;
    // The socket's peer, and its keep-alive towards that peer.
    virtual void SetSocketPeer(int socketNumber, uint32_t addrNetOrder, uint16_t portNetOrder) = 0;
    virtual void StartKeepAlive(int socketNumber) = 0;
    virtual void Pause(uint32_t ms) = 0;
    virtual uint32_t Now() = 0;

    // Owner entity.
    virtual void P2PConnectionSetupComplete() = 0;
    virtual int P2PTransferUnitPrepareNow(const TransferUnitInfo& unit, int sendBit, int recvBit) = 0;
    virtual int GetTransferUnitInfo(TransferUnitInfo& unit) = 0;
};

} // namespace commkernel
