// Addresses and ports are held in network order, as the socket layer hands
// them over, and written into PDUs as big-endian values like every other
// field, so their bytes appear reversed on the wire (10.1.2.3 goes out as
// 03 02 01 0A, port 0x1234 as 34 12). These helpers do the reversal
// explicitly, independent of the host's byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace commkernel {

struct NetOrderField {
    static void AddrToWire(uint32_t netOrder, uint8_t out[4])
    {
        uint8_t b[4];
        std::memcpy(b, &netOrder, 4);
        out[0] = b[3];
        out[1] = b[2];
        out[2] = b[1];
        out[3] = b[0];
    }
    static void PortToWire(uint16_t netOrder, uint8_t out[2])
    {
        uint8_t b[2];
        std::memcpy(b, &netOrder, 2);
        out[0] = b[1];
        out[1] = b[0];
    }
    static uint32_t AddrFromWire(const uint8_t in[4])
    {
        const uint8_t b[4] = { in[3], in[2], in[1], in[0] };
        uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }
    static uint16_t PortFromWire(const uint8_t in[2])
    {
        const uint8_t b[2] = { in[1], in[0] };
        uint16_t v;
        std::memcpy(&v, b, 2);
        return v;
    }
};

} // namespace commkernel
