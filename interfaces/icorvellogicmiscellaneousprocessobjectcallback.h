// The face on which the service channel delivers the service's answers, one
// call per service message.
#pragma once

#include "platform/wintypes.h"

class ICorvelLogicMiscellaneousProcessObjectCallback
{
public:
    virtual int OnRecvServerData(const BYTE* pData, DWORD dwLength) = 0;                                // 0
    virtual int OnMiscellaneousProcessReserved1(int nValue1, int nValue2, int nValue3, int nValue4, int nValue5,
                                                int nValue6, int nValue7) = 0;                          // 1

protected:
    ~ICorvelLogicMiscellaneousProcessObjectCallback() = default;
};
