/*
 * Passes the caller's data to the comm item behind it, wrapping application data in a frame first,
 * and answers with the item's own result or a negative code.
 */
#include "commkernel/commitemfunccomponent.h"

#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/ibasecommiteminterface.h"

namespace commkernel {

int CCommItemFuncComponent::DealwithConnectionData(const uint8_t* pData, uint32_t dwLength)
{
    return m_item ? m_item->DealwithConnectionData(pData, dwLength) : -1;
}

int CCommItemFuncComponent::SendApplicationData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
    int nPeerSlot, uint32_t ulDestAddress, uint16_t nDestPort)
{
    if (!m_item)
        return -1;
    if (dwApplicationType < APPLICATION_TYPE_MIN)
        return -3;
    // A null pointer is accepted with length 0, which sends a frame without data.
    if (dwLength && !pData)
        return -5;
    const std::vector<uint8_t> frame = BuildApplicationFrame(dwApplicationType, pData, dwLength);
    return m_item->SendApplicationFrame(frame.data(), uint32_t(frame.size()), nPeerSlot, ulDestAddress, nDestPort);
}

} // namespace commkernel
