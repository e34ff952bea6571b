// A transfer unit (relay server) as the caller configures it and the two
// ends of a P2P link agree on it. The kernel only stores, sends and compares
// the words; the address and port are in network order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace commkernel {

struct TransferUnitInfo {
    uint32_t nUnitWord = 0;
    int32_t nIdentity[3] = {0, 0, 0};
    uint32_t TransferUnitAddrNetOrder = 0;
    uint16_t nTransferUnitPort = 0;
    uint32_t nFurtherWord = 0;
    int32_t nSessionWords[4] = {0, 0, 0, 0};

    friend bool operator==(const TransferUnitInfo&, const TransferUnitInfo&) = default;

    static constexpr size_t WIRE_SIZE = 42;
};

} // namespace commkernel
