// The face on which the conference object of a joined session hands over its
// entity and reports participants. The participant blob holds the member's
// nickname as a zero-terminated UTF-8 text; its length comes with it.
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PConfEntityObject;
class IBaseCorvelLogicP2PConfEntityObjectCallback;

class ICorvelLogicP2PConfManageObject_Assist_Callback
{
public:
    virtual int OnP2PConfEntityReady(int nFailed, int nFlag, LOGICSESSIONID sessionID,
                                     ICorvelLogicP2PConfEntityObject* pEntity,
                                     IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback) = 0; // 0
    virtual int OnP2PConfParticipantEvent(int nEvent, LOGICGLOBALID participant, int nValue, const BYTE* pBlob,
                                          DWORD dwBlobLen, int nValue2) = 0;                            // 1

protected:
    ~ICorvelLogicP2PConfManageObject_Assist_Callback() = default;
};
