// The send face of a connection made by a simple-call main object; valid
// until the connection is closed or reported closed. Owner thread only.
#pragma once

#include <cstdint>

class IWendmarkSimpleCallConnectionAboutSendComponent {
public:
    // Sends the bytes as application data of type 10101. TCP: to the peer
    // slot (0 for a client). UDP: to the address and port (network order),
    // or the connection's peer when both are 0. -999 when the connection is
    // gone; otherwise the kernel's result.
    virtual int SendData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulDestAddress,
        uint16_t nDestPort) = 0;

protected:
    ~IWendmarkSimpleCallConnectionAboutSendComponent() = default;
};
