/*
 * Cuts a received frame into a type, its first four bytes read high byte first, and a copied
 * payload: 00 00 00 05 41 gives type 5 and one byte. Shorter frames are dropped.
 */
#include "outside/corelogic/alonechannel.h"

int AloneChannel::OnCommItemChannelRecvDataCallback(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
    uint32_t, uint16_t)
{
    if (!pData || dwLength < 4 || !onFrame)
        return 0;
    const uint32_t type = (uint32_t(pData[0]) << 24) | (uint32_t(pData[1]) << 16) | (uint32_t(pData[2]) << 8)
        | uint32_t(pData[3]);
    onFrame(type, QByteArray(reinterpret_cast<const char*>(pData + 4), qsizetype(dwLength - 4)), nPeerSlot);
    return 0;
}
