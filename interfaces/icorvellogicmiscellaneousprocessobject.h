// The service channel: carries one logic-layer message per send.
#pragma once

#include "platform/wintypes.h"

class ICorvelLogicMiscellaneousProcessObject
{
public:
    virtual int SendData(const BYTE* pData, DWORD dwLength) = 0;                                        // 0

protected:
    ~ICorvelLogicMiscellaneousProcessObject() = default;
};
