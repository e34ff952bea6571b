// Addresses and ports in network order, as the socket layer hands them over.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t NetAddr(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const uint8_t bytes[4] = { a, b, c, d };
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

inline uint16_t NetPort(uint16_t hostOrder)
{
    const uint8_t bytes[2] = { uint8_t(hostOrder >> 8), uint8_t(hostOrder) };
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    return v;
}
