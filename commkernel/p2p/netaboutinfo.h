// One end's network position as the P2P set-up exchanges it. Addresses,
// ports and the mask are kept in network order, as the socket layer hands
// them over.
#pragma once

#include <cstdint>

namespace commkernel {

struct NetAboutInfo {
    uint32_t nNatStatus = 0;
    uint32_t ulWANAddrNetOrder = 0;
    uint16_t nWANPortNetOrder = 0;
    uint32_t ulLANAddrNetOrder = 0;
    uint16_t nLANPortNetOrder = 0;
    uint32_t ulAddrNetMaskNetOrder = 0;

    friend bool operator==(const NetAboutInfo&, const NetAboutInfo&) = default;

    // Parts of the NAT status word.
    uint32_t PresencePart() const { return nNatStatus & 0xF0; }
    uint32_t MappingPart() const { return nNatStatus & 0xFF00; }
    uint32_t ProtectionPart() const { return nNatStatus & 0xFF0000; }
    uint32_t LowBits() const { return nNatStatus & 0xF; }
};

} // namespace commkernel
