// The caller's face of one stand-alone connection.
#pragma once

#include "interfaces/ibasecommitemfunccomponent.h"

namespace commkernel {

class IBaseCommItemInterface;

// Forwards to a comm item it does not own: the destructor leaves the item alone, so the item must
// outlive the last call made through this object.
class CCommItemFuncComponent : public IBaseCommItemFuncComponent {
public:
    explicit CCommItemFuncComponent(IBaseCommItemInterface* item)
        : m_item(item)
    {
    }
    virtual ~CCommItemFuncComponent() = default;

    int DealwithConnectionData(const uint8_t* pData, uint32_t dwLength) override;
    int SendApplicationData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulDestAddress, uint16_t nDestPort) override;

private:
    // May be null; both calls then answer -1.
    IBaseCommItemInterface* m_item;
};

} // namespace commkernel
