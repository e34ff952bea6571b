// A stand-alone kernel connection's receiving face: splits each received
// application frame into its type and payload and hands them on.
#pragma once

#include "interfaces/imaincommitemchannelcallback.h"

#include <QByteArray>

#include <functional>

class AloneChannel : public IMainCommItemChannelCallback
{
public:
    virtual ~AloneChannel() = default;

    // Called inside the kernel pump on the owner's thread.
    std::function<void(uint32_t dwType, const QByteArray& payload, int nPeerSlot)> onFrame;

    int OnCommItemChannelRecvDataCallback(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulPeerAddress, uint16_t nPeerPort) override;
    int OnCommItemChannelReserved(int, int) override { return 0; }
};
