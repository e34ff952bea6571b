// Implemented by the caller for each stand-alone connection: data received on
// it, called inside CommFuncObjectTimerPump on the caller's thread.
#pragma once

#include <cstdint>

class IMainCommItemChannelCallback {
public:
    // data: the 32-bit big-endian application type, then the application's
    // bytes. UDP: peer slot -1, the datagram's source address and port in
    // network order. TCP: the peer slot, address and port 0.
    virtual int OnCommItemChannelRecvDataCallback(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulPeerAddress, uint16_t nPeerPort) = 0;
    // Not called by the kernel; kept for the slot layout.
    virtual int OnCommItemChannelReserved(int nValue1, int nValue2) = 0;

protected:
    ~IMainCommItemChannelCallback() = default;
};
