// The entity of a joined conference: carries voice data. Its send may be
// called from the sound engine's thread.
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PConfEntityObject
{
public:
    virtual int SendConfData(const BYTE* pData, int nLength, int nParam1, const CLogicGlobalIDArray& receivers,
                             int nParam2, int nParam3) = 0;                                             // 0

protected:
    ~ICorvelLogicP2PConfEntityObject() = default;
};
