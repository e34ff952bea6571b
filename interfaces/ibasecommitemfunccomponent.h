// A stand-alone connection's face to its caller: valid until the connection
// is destroyed or reported closed.
#pragma once

#include <cstdint>

class IBaseCommItemFuncComponent {
public:
    // Pass parameters to the connection.
    virtual int DealwithConnectionData(const uint8_t* pData, uint32_t dwLength) = 0;
    // Sends an application-data frame of a type of 10000 or more (-3
    // otherwise). UDP: to the address and port (network order), or the
    // connection's peer when both are 0. TCP: to the peer slot (0 for a
    // client).
    virtual int SendApplicationData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
        int nPeerSlot, uint32_t ulDestAddress, uint16_t nDestPort) = 0;

protected:
    ~IBaseCommItemFuncComponent() = default;
};
