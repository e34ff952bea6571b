// Implemented by the user for each connection of a simple-call main object:
// its application data (type 10101, without the type), delivered during the
// main object's tick on its thread.
#pragma once

#include <cstdint>

class IWendmarkSimpleCallConnectionAboutCallback {
public:
    // TCP: the peer slot (0 for a client), address and port 0. UDP: slot
    // -1, the sender's address and port in network order.
    virtual int FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulPeerAddress, uint16_t nPeerPort) = 0;

protected:
    ~IWendmarkSimpleCallConnectionAboutCallback() = default;
};
