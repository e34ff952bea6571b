/*
 * Checks a caller's plain arguments, turns them into the kernel's own types and passes the call on
 * to the session entity. Without an entity a call returns -1 and does nothing else. With one, the
 * entity's result comes back as it is, apart from the option bits, which report 0, and the
 * argument errors of a send.
 */
#include "commkernel/sessionentityfunccomponent.h"

#include "commkernel/framedefs.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/kernellog.h"

namespace commkernel {

int CSessionEntityFuncComponent::SetSessionOptionBits(int nValue, int nMask)
{
    if (!m_entity)
        return -1;
    m_entity->SetOptionBits(nValue, nMask);
    return 0;
}

int CSessionEntityFuncComponent::SessionReserved1(int a, int b, int c, int d, int e)
{
    return m_entity ? m_entity->Reserved11(a, b, c, d, e) : -1;
}

int CSessionEntityFuncComponent::SessionReserved2(int a, int b, int c, int d, int e)
{
    return m_entity ? m_entity->Reserved12(a, b, c, d, e) : -1;
}

int CSessionEntityFuncComponent::SessionReserved3(int a, int b, int c, int d, int e, int f)
{
    return m_entity ? m_entity->Reserved13(a, b, c, d, e, f) : -1;
}

int CSessionEntityFuncComponent::DealwithSessionChannelData(const uint8_t* pData, uint32_t dwLength)
{
    return m_entity ? m_entity->DealwithSessionChannelData(pData, dwLength) : -1;
}

int CSessionEntityFuncComponent::GetCertainMemberWANAboutInfo(int nUnitType, int nClusterID, int nUnitID,
    int nMemberIndex, uint32_t* pulAddress, uint16_t* pnPort)
{
    if (!m_entity)
        return -1;
    WriteCommonLog(nullptr, 100,
        "Enter CSessionEntityFuncComponent::GetCertainMemberWANAboutInfo GlobalIDMember(%d,%d,%d,%d)&&&&&&&&&&",
        nUnitType, nClusterID, nUnitID, nMemberIndex);
    uint32_t address = 0;
    uint16_t port = 0;
    const int r = m_entity->CallGetCertainMemberWANAboutInfo(GlobalID { nUnitType, nClusterID, nUnitID }, nMemberIndex,
        address, port);
    // Both outputs are written whatever the result is, so after a failure they hold 0 unless the
    // entity filled them. Only the missing entity above leaves them untouched.
    if (pulAddress)
        *pulAddress = address;
    if (pnPort)
        *pnPort = port;
    return r;
}

int CSessionEntityFuncComponent::SendSessionData(uint32_t dwApplicationType, const uint8_t* pData, uint32_t dwLength,
    int nPriority, const CommFuncMemberEntry* pDests, int nDestCount, int nChannel, int nFlags)
{
    if (!m_entity)
        return -1;
    if (dwApplicationType < APPLICATION_TYPE_MIN)
        return -3;
    // This has to come before the reserve: a count of -1 cast to size_t would ask for an enormous
    // vector. An empty list and empty data are accepted, with null pointers.
    if (nDestCount < 0 || (nDestCount > 0 && !pDests) || (dwLength && !pData))
        return -5;
    std::vector<MemberEntry> dests;
    dests.reserve(size_t(nDestCount));
    for (int i = 0; i < nDestCount; ++i)
        dests.push_back(MemberEntry { GlobalID { pDests[i].nUnitType, pDests[i].nClusterID, pDests[i].nUnitID },
            pDests[i].nExtInfo });
    return m_entity->CallSendData(dwApplicationType, pData, dwLength, nPriority, dests, nChannel, nFlags);
}

} // namespace commkernel
