// The face on which the P2P control unit delivers peer messages and events.
// Slot 0's first three words carry the sender's id as the core knows it
// (unit type, cluster id, unit id).
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PControlUnitObjectCallback
{
public:
    virtual int OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID, int nDiffFlag,
                              const BYTE* pData, DWORD dwLength) = 0;                                   // 0
    virtual int OnP2PSendFailed(int nValueA, int nValueB) = 0;                                          // 1
    virtual int OnP2PPeerStatus(LOGICGLOBALID peer, int nPresence, int nValue) = 0;                     // 2
    virtual int OnP2PPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2) = 0;                      // 3

protected:
    ~ICorvelLogicP2PControlUnitObjectCallback() = default;
};
