// The P2P control unit: peer messages, presence and watching other users.
// Slot 0 is not used by the logic layer.
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PControlUnitObject
{
public:
    virtual int P2PControlUnitReserved0() = 0;                                                          // 0
    virtual int SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID receiver) = 0; // 1
    virtual int SetMyPresence(int nPresence) = 0;                                                       // 2
    virtual int UpdateMyProfile(const BYTE* pData, DWORD dwLength) = 0;                                 // 3
    virtual int WatchUser(LOGICGLOBALID user) = 0;                                                      // 4
    virtual int UnwatchUser(LOGICGLOBALID user) = 0;                                                    // 5

protected:
    ~ICorvelLogicP2PControlUnitObject() = default;
};
