// The caller's face of one session: forwards to the session entity.
#pragma once

#include "interfaces/ibasesessionentityfunccomponent.h"

namespace commkernel {

class IBaseSessionEntity;

// Wraps an entity so that callers get a narrow interface of plain integers and pointers instead of
// the entity itself. The session group manager keeps it in the same record as the entity and hands
// it out when the session is prepared.
class CSessionEntityFuncComponent : public IBaseSessionEntityFuncComponent {
public:
    explicit CSessionEntityFuncComponent(IBaseSessionEntity* entity)
        : m_entity(entity)
    {
    }
    virtual ~CSessionEntityFuncComponent() = default;

    int SetSessionOptionBits(int nValue, int nMask) override;
    int SessionReserved1(int a, int b, int c, int d, int e) override;
    int SessionReserved2(int a, int b, int c, int d, int e) override;
    int SessionReserved3(int a, int b, int c, int d, int e, int f) override;
    int DealwithSessionChannelData(const uint8_t* pData, uint32_t dwLength) override;
    int GetCertainMemberWANAboutInfo(int nUnitType, int nClusterID, int nUnitID, int nMemberIndex,
        uint32_t* pulAddress, uint16_t* pnPort) override;
    int SendSessionData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength, int nPriority,
        const CommFuncMemberEntry* pDests, int nDestCount, int nChannel, int nFlags) override;

private:
    // Borrowed, not owned: the component is of no use once the entity is deleted, so whoever
    // removes the session drops both.
    IBaseSessionEntity* m_entity;
};

} // namespace commkernel
