// How the session group makes its stand-alone UDP-check connections. The
// check items live in their own library part; the kernel library hands the
// group a factory for them, so the group does not depend on their classes.
#pragma once

#include "commkernel/kernelclock.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/ownidentityblock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace commkernel {

class IAloneUDPCheckConnection {
public:
    virtual ~IAloneUDPCheckConnection() = default;
    // The item reports to this queue (result command 2106) as this connection.
    virtual int SetOwnerQueue(IMsgQueueManage* queue, int connectionIndex, int connectionCheckNum) = 0;
    virtual int Start() = 0;
    // Threads end and sockets close; before deletion.
    virtual void Stop() = 0;
    // Network order; -1 when unknown.
    virtual int GetLocalAddress(uint32_t& address, uint32_t& netmask) const = 0;
    virtual int GetLocalPort(uint16_t& port) const = 0;
};

class IAloneUDPCheckFactory {
public:
    virtual ~IAloneUDPCheckFactory() = default;
    // Ports in host order. Null when a socket cannot be made.
    virtual std::unique_ptr<IAloneUDPCheckConnection> CreateServer(OwnIdentityBlock* identity, IKernelClock* clock,
        const char* localAddress, uint16_t mainPort, uint16_t linkPort, uint16_t checkBasePort, int checkSocketCount,
        const std::vector<std::pair<std::string, uint16_t>>& otherServers)
        = 0;
    virtual std::unique_ptr<IAloneUDPCheckConnection> CreateClient(OwnIdentityBlock* identity, IKernelClock* clock,
        const char* localAddress, uint16_t localPort, const char* serverAddress, uint16_t serverPort)
        = 0;
};

} // namespace commkernel
