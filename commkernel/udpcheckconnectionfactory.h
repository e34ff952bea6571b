// The UDP-check factory the kernel library gives its session groups: the
// check server and client items behind the group's connection interface.
#pragma once

#include "commkernel/aloneudpcheckfactory.h"

namespace commkernel {

class CUDPCheckConnectionFactory : public IAloneUDPCheckFactory {
public:
    std::unique_ptr<IAloneUDPCheckConnection> CreateServer(OwnIdentityBlock* identity, IKernelClock* clock,
        const char* localAddress, uint16_t mainPort, uint16_t linkPort, uint16_t checkBasePort, int checkSocketCount,
        const std::vector<std::pair<std::string, uint16_t>>& otherServers) override;
    std::unique_ptr<IAloneUDPCheckConnection> CreateClient(OwnIdentityBlock* identity, IKernelClock* clock,
        const char* localAddress, uint16_t localPort, const char* serverAddress, uint16_t serverPort) override;
};

} // namespace commkernel
