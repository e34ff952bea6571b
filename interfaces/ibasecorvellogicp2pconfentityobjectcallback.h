// The face on which a conference entity delivers received voice data.
#pragma once

#include "interfaces/logicrecords.h"

class IBaseCorvelLogicP2PConfEntityObjectCallback
{
public:
    virtual int OnP2PConfEntityData(const BYTE* pData, int nLength, int nValue1, int nValue2,
                                    LOGICGLOBALID sender) = 0;                                          // 0

protected:
    ~IBaseCorvelLogicP2PConfEntityObjectCallback() = default;
};
